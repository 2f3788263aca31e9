#!/usr/bin/env bash
# Installs what is needed, builds a preset (default: "default") and runs its tests, with as
# many jobs at once as this machine's processors and memory allow (scripts/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
jobs=$(scripts/jobs.sh)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
