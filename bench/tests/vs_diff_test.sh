#!/usr/bin/env bash
# bench/vs-diff.sh stops at a failing pelmora-dispatch with that command's own
# message, rather than timing the failure as a fast run.
#   vs_diff_test.sh PATH_OF_PELMORA_GENCONFIG
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT

ln -s "$1" "$bin/pelmora-genconfig"
cat >"$bin/pelmora-dispatch" <<'SCRIPT'
#!/bin/sh
echo "cannot read old.cfg: Permission denied (os error 13)" >&2
exit 1
SCRIPT
chmod +x "$bin/pelmora-dispatch"

status=0
ROUNDS=1 bash "$here/../vs-diff.sh" "$bin" >"$bin/out" 2>"$bin/err" || status=$?

fail() {
  echo "FAILED: $1 (exit status $status)"
  echo "--- stdout"; cat "$bin/out"
  echo "--- stderr"; cat "$bin/err"
  exit 1
}
[ "$status" -eq 1 ] || fail "vs-diff.sh should exit with 1"
grep -q "^$bin/pelmora-dispatch quick_diff .* failed with exit status 1:\$" "$bin/err" || fail "the failing command is not named"
[ "$(tail -n 1 "$bin/err")" = "cannot read old.cfg: Permission denied (os error 13)" ] || fail "its message is not shown"
if grep -q 'time ratio' "$bin/out"; then fail "a failed run was timed"; fi
echo "ok"
