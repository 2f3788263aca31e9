#!/usr/bin/env bash
# Runs the served page's browser tests: run.sh QUOBE-SPI CAPTURE. Exit 77 (skipped) when
# node, chromium or puppeteer-core is missing, unless in CI, where that is a failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
missing=""
command -v node >/dev/null || missing="node"
[ -x "${QUOBE_CHROMIUM:-/usr/bin/chromium}" ] || missing="${missing:+$missing, }chromium"
[ -d "$here/node_modules/puppeteer-core" ] || missing="${missing:+$missing, }puppeteer-core (npm ci in tests/serve/browser)"
if [ -n "$missing" ]; then
  echo "skipped: no $missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
QUOBE_SPI="$1" QUOBE_SAMPLE="$2" exec node --test "$here/served-page.test.mjs"
