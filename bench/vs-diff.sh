#!/usr/bin/env bash
# Times Pelmora against GNU `diff -u` on the same generated 200,000-line IOS
# pair, side by side in one run, and prints the ratios and peak memory.
#   bench/vs-diff.sh [BIN_FOLDER]     (default: build/bin)
set -euo pipefail

bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
rounds=${ROUNDS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/pelmora-genconfig" ios "$work"
old="$work/old.cfg"
new="$work/new.cfg"
export XDG_DATA_HOME="$work/data"
input_kb=$(( ($(stat -c %s "$old") + $(stat -c %s "$new")) / 1024 ))

# Median wall time of `rounds` runs, in milliseconds.
median_ms() {
  local times=() start end
  for _ in $(seq "$rounds"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p"
}

peak_kb() {
  { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -n 1
}

report() {
  local name=$1 ours_ms=$2 diff_ms=$3 ours_kb=$4 diff_kb=$5
  printf '%-12s pelmora %5d ms  diff -u %5d ms  ratio %s  peak pelmora %6d KiB  diff %6d KiB  inputs %6d KiB  memory/inputs %s\n' \
    "$name" "$ours_ms" "$diff_ms" "$(awk -v a="$ours_ms" -v b="$diff_ms" 'BEGIN{printf "%.2f", (b ? a/b : 0)}')" \
    "$ours_kb" "$diff_kb" "$input_kb" "$(awk -v a="$ours_kb" -v b="$input_kb" 'BEGIN{printf "%.1f", a/b}')"
}

echo "IOS pair: $(wc -l <"$old") / $(wc -l <"$new") lines, $input_kb KiB together; median of $rounds runs"

diff_ms=$(median_ms diff -u "$old" "$new")
diff_kb=$(peak_kb diff -u "$old" "$new")

compare_ms=$(median_ms "$bin/pelmora-parse-diff" "$old" "$new")
compare_kb=$(peak_kb "$bin/pelmora-parse-diff" "$old" "$new")
report "compare" "$compare_ms" "$diff_ms" "$compare_kb" "$diff_kb"

if [ -x "$bin/pelmora-dispatch" ]; then
  args=$(printf '{"old":"%s","new":"%s"}' "$old" "$new")
  e2e_ms=$(median_ms "$bin/pelmora-dispatch" quick_diff "$args")
  e2e_kb=$(peak_kb "$bin/pelmora-dispatch" quick_diff "$args")
  report "end-to-end" "$e2e_ms" "$diff_ms" "$e2e_kb" "$diff_kb"
fi
