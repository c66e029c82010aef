#!/usr/bin/env bash
# Times `pelmora-dispatch quick_diff` against GNU `diff -u` on the same
# generated pairs (IOS, Junos set, Junos hierarchical; about 200,000 lines a
# side), each as its own process, alternating in one run, and prints per pair
# the median of the per-round time ratios and pelmora's peak memory as a
# multiple of the two inputs' size.
#   bench/vs-diff.sh [BIN_FOLDER]     (default: build/bin; ROUNDS=7)
set -euo pipefail

bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
rounds=${ROUNDS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

# Runs the command once, its output discarded; prints "MILLISECONDS PEAK_KIB".
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  printf '%s %s\n' "$(( (end - start) / 1000000 ))" "$(tail -n 1 "$work/peak")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf 'median of %d rounds; ratio = pelmora time / diff -u time in the same round\n' "$rounds"
for kind in ios junos-set junos-hier; do
  mkdir -p "$work/$kind"
  "$bin/pelmora-genconfig" "$kind" "$work/$kind"
  old="$work/$kind/old.cfg"
  new="$work/$kind/new.cfg"
  args=$(printf '{"old":"%s","new":"%s"}' "$old" "$new")
  input_kb=$(( ($(stat -c %s "$old") + $(stat -c %s "$new")) / 1024 ))
  : >"$work/rows"
  for round in $(seq "$rounds"); do
    # Who goes first alternates, so a burst of load hits both sides alike.
    if (( round % 2 )); then
      read -r diff_ms diff_kb < <(run_once diff -u "$old" "$new")
      read -r ours_ms ours_kb < <(run_once "$bin/pelmora-dispatch" quick_diff "$args")
    else
      read -r ours_ms ours_kb < <(run_once "$bin/pelmora-dispatch" quick_diff "$args")
      read -r diff_ms diff_kb < <(run_once diff -u "$old" "$new")
    fi
    echo "$ours_ms $diff_ms $ours_kb $diff_kb" >>"$work/rows"
  done
  ratio=$(awk '{ printf "%.3f\n", ($2 ? $1 / $2 : 0) }' "$work/rows" | median)
  ours_ms=$(awk '{ print $1 }' "$work/rows" | median)
  diff_ms=$(awk '{ print $2 }' "$work/rows" | median)
  ours_kb=$(awk '{ print $3 }' "$work/rows" | sort -n | tail -n 1)
  diff_kb=$(awk '{ print $4 }' "$work/rows" | sort -n | tail -n 1)
  printf '%-11s %5d KiB in  pelmora %5d ms  diff -u %5d ms  time ratio %.2f (goal <= 0.5)  peak pelmora %6d KiB  diff -u %6d KiB  memory/inputs %.2f (goal <= 4)\n' \
    "$kind" "$input_kb" "$ours_ms" "$diff_ms" "$ratio" "$ours_kb" "$diff_kb" \
    "$(awk -v a="$ours_kb" -v b="$input_kb" 'BEGIN { printf "%.2f", a / b }')"
done
