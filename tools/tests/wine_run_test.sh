#!/usr/bin/env bash
# tools/wine-run (given as $1) hands the caller what the program writes and
# its exit code, and the caller's pipe closes once the program has ended,
# although a process the program started lives on with the program's Unix
# standard error, as the Wine session's processes do when the program is the
# first one of its prefix. That process runs until this script removes the
# file "hold" (or, should the script be killed, until it has counted its
# turns: minutes). The program's end is waited for a minute, as the first
# program of a prefix on a loaded machine may take half of that to start.
set -uo pipefail
wine_run=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
win=Z:${dir//\//\\}
printf '@echo out\r\n@echo err 1>&2\r\n@start /b cmd /c %s\\child.cmd >nul 2>nul\r\n@exit /b 3\r\n' "$win" >"$dir/parent.cmd"
printf '@echo off\r\nset n=0\r\n:wait\r\nset /a n+=1 >nul\r\nif exist %s\\hold if %%n%% lss 120000 goto wait\r\necho ended>%s\\ended\r\n' \
  "$win" "$win" >"$dir/child.cmd"
touch "$dir/hold"

{
  "$wine_run" cmd /c "$win\\parent.cmd"
  echo "code $?" >"$dir/code"
} 2>&1 | cat >"$dir/output" &
reader=$!
for _ in $(seq 600); do
  kill -0 "$reader" 2>/dev/null || break
  sleep 0.1
done
closed=true
kill -0 "$reader" 2>/dev/null && closed=false
child_was_running=true
[ -e "$dir/ended" ] && child_was_running=false
rm -f "$dir/hold"
wait "$reader"
for _ in $(seq 100); do
  [ -e "$dir/ended" ] && break
  sleep 0.1
done

status=0
fail() {
  echo "wine_run_test: $*"
  status=1
}
$closed || fail "the pipe stayed open while the program's child ran"
$child_was_running || fail "the program's child ended before the program"
[ -e "$dir/ended" ] || fail "the program's child did not run to its end"
[ "$(cat "$dir/code" 2>/dev/null)" = "code 3" ] || fail "exit code: $(cat "$dir/code" 2>/dev/null)"
grep -q '^out' "$dir/output" || fail "standard output lost: $(cat "$dir/output")"
grep -q '^err' "$dir/output" || fail "standard error lost: $(cat "$dir/output")"
exit $status
