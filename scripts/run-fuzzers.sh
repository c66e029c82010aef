#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, all at
# once, from the seed corpus in fuzz/corpus/<target>. Fails on any finding;
# the crashing input is left in build-fuzz/findings/. A fuzz/<target>.dict,
# when present, is passed as the target's dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON -DPELMORA_BUILD_APP=ON \
  -DPELMORA_WERROR="${PELMORA_WERROR:-OFF}" \
  -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_WINDOW=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=$(cd fuzz && ls *_fuzzer.cpp | sed 's/\.cpp$//')
mkdir -p "$build/findings"
pids=()
for target in $targets; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$target" ]; then cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true; fi
  dict=()
  if [ -f "fuzz/$target.dict" ]; then dict=("-dict=fuzz/$target.dict"); fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "${dict[@]}" "$work" >"$build/$target.log" 2>&1 &
  pids+=("$!:$target")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  target=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $target: FINDING" >&2
    tail -n 40 "$build/$target.log" >&2
    failed=1
  fi
done
exit "$failed"
