#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the project need.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libzip-dev zlib1g-dev libcli11-dev zip unzip
  sigrok-cli   # tests check that other tools open the captures we write
  libsigrok-dev   # optional: acquisition from a logic analyzer (built only when found)
  nlohmann-json3-dev   # the view tests talk to the browser in JSON
  groff-base zsh   # the man page is checked through groff, the zsh completion in zsh
  libboost-dev   # serve's HTTP server (Boost.Beast, header-only)
)
# The browser that the view tests open pages in (large): installed in CI, or on request
# with QUOBE_WITH_BROWSER=1; without it those tests are skipped.
browser=""
if [ "${CI:-}" = "true" ] || [ "${QUOBE_WITH_BROWSER:-}" = "1" ]; then
  browser=1
  packages+=(chromium fonts-dejavu-core)
  # serve's page tests drive it with puppeteer-core, from npm (pinned in its lock file).
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
# clang and its sanitizer and libFuzzer runtimes, for the fuzz preset: with QUOBE_WITH_FUZZ=1
# (the fuzz step of CI sets it).
if [ "${QUOBE_WITH_FUZZ:-}" = "1" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The node packages of the browser tests, exactly as the lock file names them.
if [ -n "$browser" ]; then
  (cd "$(dirname "$0")/../tests/serve/browser" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
