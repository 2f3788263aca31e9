#!/usr/bin/env bash
# Holds decoding in segments to one analyzer on many random captures: the frames and
# packets (threads_tests) and the program's output forms (app_tests), on COUNT seeds from
# FIRST (default: 2000 seeds from a random first one, and a tenth of that for the program,
# whose captures are larger). Prints the first seed, so that a failure can be run again.
#   scripts/segments-differential.sh [COUNT [FIRST]] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-2000}"
first="${2:-$(( (RANDOM << 15 | RANDOM) % 1000000 + 1 ))}"
build="${3:-build/default}"
echo "seeds $first to $(( first + count - 1 ))"
QUOBE_SEGMENT_SEEDS="$count,$first" "$build/bin/threads_tests" \
  --gtest_filter='Seeds/RandomTraffic.*:SegmentedDecode.*' --gtest_brief=1
QUOBE_SEGMENT_SEEDS="$(( count / 10 > 0 ? count / 10 : 1 )),$first" "$build/bin/app_tests" \
  --gtest_filter='*SegmentedDecodeForms*:*SegmentedDecodeFollow*' --gtest_brief=1
