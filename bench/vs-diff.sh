#!/usr/bin/env bash
# Times `pelmora-dispatch quick_diff` against GNU `diff -u` on the same
# generated pairs (IOS, Junos set, Junos hierarchical; about 200,000 lines a
# side), each as its own process, alternating in one run, and prints per pair
# the median of the per-round time ratios and pelmora's peak memory as a
# multiple of the two inputs' size. Given a second folder (another build,
# such as main's), that build's pelmora-dispatch runs in the same rounds too,
# and each line also gives the median of the per-round ratios of the two
# builds' times (this build / the other).
#   bench/vs-diff.sh [BIN_FOLDER [OTHER_BIN_FOLDER]]
#   (default: build/bin, which `make build` fills; ROUNDS=7)
set -euo pipefail

bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
other=""
if [[ $# -ge 2 ]]; then other=$(cd "$2" && pwd); fi
rounds=${ROUNDS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

# Runs the command once, its output discarded, and sets `ms` and `kb` (peak
# resident KiB). An exit status above OK_UP_TO stops the whole run with the
# command's own message: a failed run must never be timed as a fast one.
#   run_once OK_UP_TO COMMAND...
run_once() {
  local ok_up_to=$1 start end status=0
  shift
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>"$work/stderr" || status=$?
  end=$(date +%s%N)
  if (( status > ok_up_to )); then
    printf '%s failed with exit status %d:\n' "$*" "$status" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  ms=$(( (end - start) / 1000000 ))
  kb=$(tail -n 1 "$work/peak")
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
    # Who goes first rotates, so a burst of load hits every side alike. diff
    # exits with 1 when the files differ, as they do; only 2 is trouble.
    diff_ms=0 diff_kb=0 ours_ms=0 ours_kb=0 other_ms=0 other_kb=0
    for turn in 0 1 2; do
      case $(( (round + turn) % 3 )) in
        0) run_once 1 diff -u "$old" "$new"; diff_ms=$ms diff_kb=$kb ;;
        1) run_once 0 "$bin/pelmora-dispatch" quick_diff "$args"; ours_ms=$ms ours_kb=$kb ;;
        2) if [[ -n $other ]]; then run_once 0 "$other/pelmora-dispatch" quick_diff "$args"; other_ms=$ms other_kb=$kb; fi ;;
      esac
    done
    echo "$ours_ms $diff_ms $ours_kb $diff_kb $other_ms $other_kb" >>"$work/rows"
  done
  ratio=$(awk '{ printf "%.3f\n", ($2 ? $1 / $2 : 0) }' "$work/rows" | median)
  ours_ms=$(awk '{ print $1 }' "$work/rows" | median)
  diff_ms=$(awk '{ print $2 }' "$work/rows" | median)
  ours_kb=$(awk '{ print $3 }' "$work/rows" | sort -n | tail -n 1)
  diff_kb=$(awk '{ print $4 }' "$work/rows" | sort -n | tail -n 1)
  printf '%-11s %5d KiB in  pelmora %5d ms  diff -u %5d ms  time ratio %.2f (goal <= 0.5)  peak pelmora %6d KiB  diff -u %6d KiB  memory/inputs %.2f (goal <= 4)\n' \
    "$kind" "$input_kb" "$ours_ms" "$diff_ms" "$ratio" "$ours_kb" "$diff_kb" \
    "$(awk -v a="$ours_kb" -v b="$input_kb" 'BEGIN { printf "%.2f", a / b }')"
  if [[ -n $other ]]; then
    printf '%-11s other build: pelmora %5d ms  time ratio %.2f  peak %6d KiB  this build / other build %.3f\n' "" \
      "$(awk '{ print $5 }' "$work/rows" | median)" \
      "$(awk '{ printf "%.3f\n", ($2 ? $5 / $2 : 0) }' "$work/rows" | median)" \
      "$(awk '{ print $6 }' "$work/rows" | sort -n | tail -n 1)" \
      "$(awk '{ printf "%.3f\n", ($5 ? $1 / $5 : 0) }' "$work/rows" | median)"
  fi
done
