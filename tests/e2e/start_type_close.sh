#!/usr/bin/env bash
# The real program under Xvfb: first start in an empty folder, typing into the memo, a
# refused second start, closing through the menu, and the files left behind.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
e2e_setup "$1"

"$work/Quellnote2" >"$work/first.log" 2>&1 &
first=$!
notice=$(wait_window "インフォメーション") || fail "no notice about the user directory"
keys_to "$notice" Return
main=$(wait_window "^Quellnote2$") || fail "main window not shown"
# Only sending mail needs libcurl (and the thirty libraries it brings): it is not loaded yet.
! grep -q libcurl "/proc/$first/maps" || fail "libcurl loaded at start-up"
sleep 0.5
xdotool windowfocus --sync "$main"; sleep 0.5
xdotool type --delay 60 "hello e2e"
sleep 0.3

# A second start while the first runs is refused with a message and exit code 1.
"$work/Quellnote2" >"$work/second.log" 2>&1 &
second=$!
refusal=$(wait_window "^エラー") || fail "second start showed no refusal"
keys_to "$refusal" Return
wait_exit "$second" 10
[ "$rc" = 1 ] || fail "second start exited with $rc, expected 1"

keys_to "$main" alt+f
sleep 0.5
xdotool key x
wait_exit "$first" 20
[ "$rc" = 0 ] || fail "first start exited with $rc after closing"

memo="$work/usr/memo.txt"
[ -f "$memo" ] || fail "no memo file"
expected=$(printf 'hello e2e\r\n' | od -An -tx1)
actual=$(od -An -tx1 <"$memo")
[ "$actual" = "$expected" ] || fail "memo bytes: $actual"
ini="$work/Quellnote2.ini"
head -c 14 "$ini" | od -An -c | grep -q '\[   Q   u   e' || fail "settings file does not start with its section"
grep -q $'^CurFile='"$work"$'/usr/memo.txt\r$' "$ini" || fail "CurFile not written"
grep -q $'^EditorSelStart=9\r$' "$ini" || fail "caret offset not written: $(grep EditorSelStart "$ini")"
[ "$(grep -c '=' "$ini")" -eq 118 ] || fail "settings file does not hold every key"
echo "PASS"
