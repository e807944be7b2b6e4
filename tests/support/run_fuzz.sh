#!/usr/bin/env bash
# Builds a project of libFuzzer targets with clang (ASan, UBSan) and runs
# each target for a bounded time over its corpus (<project>/corpus/<target>).
# Fails when a target finds a crash, a leak, a timeout or runs out of memory.
#   run_fuzz.sh <project dir> <build dir> <seconds per target> <target>...
set -euo pipefail
project=$(cd "${1:?project dir}" && pwd)
build=${2:?build dir}
seconds=${3:?seconds per target}
shift 3
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" -j 2 >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  echo "building the fuzz targets failed"
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
status=0
for t in "$@"; do
  work=$(mktemp -d)
  cp "$project/corpus/$t"/* "$work"/ 2>/dev/null || true
  echo "== fuzz_$t for ${seconds}s"
  if ! "$build/fuzz_$t" "$work" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crash-$t-" -print_final_stats=1 2>"$build/fuzz_$t.log"; then
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log and $build/crash-$t-*"
    tail -40 "$build/fuzz_$t.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "$build/fuzz_$t.log" | tail -2
  fi
  rm -rf "$work"
done
exit $status
