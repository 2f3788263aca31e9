#!/usr/bin/env bash
# Prints how many compilers, and tests, to run at once here: the processors this process
# may use (nproc follows taskset and cgroup limits), but no more than the available memory
# holds at one heaviest compile each; at least 1.
set -euo pipefail

# Memory for one job, with margin. The heaviest compile peaks at 631 MB resident
# (tests/app/WindowTest.cpp in the sanitize preset; 574 MB in default, 476 MB in tsan,
# 440 MB in a plain Release build, 222 MB with clang in fuzz; links at most 415 MB),
# measured with /usr/bin/time -f %M as the compiler and linker launcher of every build.
# Test processes stay below that but one, which peaks at 2.0 GB under the thread sanitizer
# (reading thousands of tiny chunks; 715 MB under the address sanitizer): the others are
# small enough to leave it room.
per_job_kib=$((1024 * 1024))

cpus=$(nproc)
avail_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
jobs=$cpus
if [ -n "$avail_kib" ] && [ $((avail_kib / per_job_kib)) -lt "$jobs" ]; then
  jobs=$((avail_kib / per_job_kib))
fi
[ "$jobs" -ge 1 ] || jobs=1
echo "$jobs"
