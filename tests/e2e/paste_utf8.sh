#!/usr/bin/env bash
# The real program under Xvfb: text code page 932 cannot hold pasted from the clipboard into a
# new memo, the question answered with its default (UTF-8) when closing, the bytes checked;
# then a second start edits the memo as UTF-8.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
e2e_setup "$1"

"$work/Quellnote2" >"$work/first.log" 2>&1 &
first=$!
notice=$(wait_window "インフォメーション") || fail "no notice about the user directory"
keys_to "$notice" Return
main=$(wait_window "^Quellnote2$") || fail "main window not shown"
sleep 0.5

printf '—𠮷' | xclip -selection clipboard -i
xdotool windowfocus --sync "$main"; sleep 0.5
xdotool key ctrl+v
sleep 0.5

keys_to "$main" alt+f
sleep 0.5
xdotool key x
question=$(wait_window "^確認$") || fail "no question before saving"
keys_to "$question" Return
wait_exit "$first" 20
[ "$rc" = 0 ] || fail "first start exited with $rc after closing"

memo="$work/usr/memo.txt"
expected=$(printf '—𠮷' | od -An -tx1)
actual=$(od -An -tx1 <"$memo")
[ "$actual" = "$expected" ] || fail "memo bytes after the first run: $actual"

# Second start: the memo opens as UTF-8; typing at its end and closing asks nothing.
"$work/Quellnote2" >"$work/second.log" 2>&1 &
second=$!
main=$(wait_window "^Quellnote2$") || fail "main window not shown again"
sleep 0.5
xdotool windowfocus --sync "$main"; sleep 0.5
xdotool key ctrl+End
xdotool type --delay 60 "x"
sleep 0.3
keys_to "$main" alt+f
sleep 0.5
xdotool key x
wait_exit "$second" 20
[ "$rc" = 0 ] || fail "second start exited with $rc (a question left open?)"
expected=$(printf '—𠮷x' | od -An -tx1)
actual=$(od -An -tx1 <"$memo")
[ "$actual" = "$expected" ] || fail "memo bytes after the second run: $actual"
echo "PASS"
