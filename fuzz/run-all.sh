#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, one after the other: fuzz/run-all.sh SECONDS
# Stops at the first target that finds a fault (its input is in BUILD/artifacts/TARGET/).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 1 ]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
for target in sigrok vcd raw settings decode; do
  echo "=== fuzz: $target, $1 s"
  "$here/run.sh" "$target" "$1"
done
