#!/usr/bin/env bash
# Runs one fuzz target for a given time: fuzz/run.sh TARGET SECONDS [libFuzzer flags...]
#   TARGET    sigrok, vcd, raw, settings or decode
#   SECONDS   the time limit (-max_total_time)
# Builds the `fuzz` preset first if its binary is missing (QUOBE_FUZZ_BUILD names another
# build directory configured with QUOBE_FUZZ=ON). New inputs go to BUILD/corpus/TARGET, the
# seeds in fuzz/corpus/TARGET stay as they are; an input that crashes, leaks or hangs is
# kept in BUILD/artifacts/TARGET/ and the script exits non-zero.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
if [ $# -lt 2 ]; then
  echo "usage: $0 sigrok|vcd|raw|settings|decode SECONDS [libFuzzer flags...]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2

case "$target" in
  sigrok)   max_len=8192;  dict=sigrok.dict ;;
  vcd)      max_len=16384; dict=vcd.dict ;;
  raw)      max_len=8192;  dict= ;;
  settings) max_len=512;   dict=settings.dict ;;
  decode)   max_len=16384; dict=vcd.dict ;;
  *) echo "$0: unknown target \"$target\" (sigrok, vcd, raw, settings, decode)" >&2; exit 2 ;;
esac

build="${QUOBE_FUZZ_BUILD:-$root/build/fuzz}"
binary="$build/bin/fuzz-$target"
if [ ! -x "$binary" ]; then
  if [ -n "${QUOBE_FUZZ_BUILD:-}" ]; then
    echo "$0: $binary is missing; build the fuzzers target in $build" >&2
    exit 2
  fi
  (cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(scripts/jobs.sh)")
fi

work="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$work" "$artifacts"
flags=(
  -max_total_time="$seconds"
  -max_len="$max_len"
  -timeout=20
  -rss_limit_mb=2048
  -print_final_stats=1
  -artifact_prefix="$artifacts/"
)
[ -n "$dict" ] && flags+=(-dict="$here/dict/$dict")

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$binary" "${flags[@]}" "$@" "$work" "$here/corpus/$target"
