#!/usr/bin/env bash
# Checks the memory of `pelmora-dispatch quick_diff` against the bounds of its
# heap setting (app/program_heap.h), on a two-line pair and the generated
# pairs (IOS, Junos set, Junos hierarchical; about 200,000 lines a side, or
# SCALE times that):
#   - private memory (VmData) at exit: under 64 MiB for the two-line pair,
#     under 6 x the inputs + 64 MiB for the others;
#   - under an address-space limit (prlimit --as, which makes the program
#     take glibc's sparing placement), the smallest limit that still lets the
#     comparison succeed, found by bisection to 1 MiB, against the same binary
#     with glibc's defaults (PELMORA_HEAP=glibc-defaults): at most 10% more.
# Prints one row per pair and exits 1 when a bound is broken.
#   bench/heap-memory.sh [BIN_FOLDER]     (default: build/bin; SCALE=1)
set -euo pipefail

bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
probe=$(cd "$bin/../lib" && pwd)/libpelmora_exit_memory_probe.so
scale=${SCALE:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
mib=1048576

# Runs the comparison of folder $1 with the environment words that follow;
# exits as the command does.
compare() {
  local folder=$1
  shift
  env "$@" "$bin/pelmora-dispatch" quick_diff \
    "$(printf '{"old":"%s","new":"%s"}' "$folder/old.cfg" "$folder/new.cfg")" >/dev/null 2>&1
}

# VmData in KiB at the exit of one comparison of folder $1.
private_kib_at_exit() {
  rm -f "$work/status"
  compare "$1" LD_PRELOAD="$probe" PELMORA_EXIT_MEMORY="$work/status"
  awk '/^VmData:/ { print $2 }' "$work/status"
}

# The smallest address-space limit in MiB under which folder $1 still
# compares, with the environment words that follow.
smallest_limit_mib() {
  local folder=$1 low=8 high=4096 middle
  shift
  while ((high - low > 1)); do
    middle=$(((low + high) / 2))
    if compare "$folder" "$@" prlimit --as=$((middle * mib)) --; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

mkdir -p "$work/two-line"
printf 'hostname edge1\n' >"$work/two-line/old.cfg"
printf 'hostname edge2\n' >"$work/two-line/new.cfg"
pairs=(two-line)
for kind in ios junos-set junos-hier; do
  mkdir -p "$work/$kind"
  "$bin/pelmora-genconfig" "$kind" "$work/$kind" "$scale"
  pairs+=("$kind")
done

broken=0
printf '%-11s %9s %13s %13s %24s\n' pair inputs 'private exit' bound 'address space / defaults'
for pair in "${pairs[@]}"; do
  folder="$work/$pair"
  input_kib=$((($(stat -c %s "$folder/old.cfg") + $(stat -c %s "$folder/new.cfg")) / 1024))
  if [ "$pair" = two-line ]; then bound_kib=$((64 * 1024)); else bound_kib=$((6 * input_kib + 64 * 1024)); fi
  private_kib=$(private_kib_at_exit "$folder")
  ours=$(smallest_limit_mib "$folder" PELMORA_HEAP=)
  defaults=$(smallest_limit_mib "$folder" PELMORA_HEAP=glibc-defaults)
  verdict=ok
  if ((private_kib >= bound_kib)) || ((ours * 10 > defaults * 11)); then
    verdict=BROKEN
    broken=1
  fi
  printf '%-11s %5d KiB %9d KiB %9d KiB %8d / %4d MiB (%+.1f%%)  %s\n' "$pair" "$input_kib" "$private_kib" \
    "$bound_kib" "$ours" "$defaults" "$(awk -v a="$ours" -v b="$defaults" 'BEGIN { print 100 * (a - b) / b }')" \
    "$verdict"
done
exit "$broken"
