#!/usr/bin/env bash
# The main job on the bundled sample: installs what is needed, configures and builds the
# default preset, and decodes examples/reader-session.sr into its register transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quobe-spi -j "$(scripts/jobs.sh)"
exec build/default/bin/quobe-spi demo
