#!/usr/bin/env bash
# The real program under a window manager: every box and dialog carries its exact caption,
# a box raised from the find dialog belongs to it, and whenever a box or dialog closes the
# keys go where the user expects (back to the dialog, or into the memo).
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
e2e_setup "$1"
e2e_start_wm

active_name() { xdotool getwindowname "$(xdotool getactivewindow)" 2>/dev/null; }
expect_active() {
  wait_active "$1" || fail "$2 (active: $(active_name))"
}

"$work/Quellnote2" >"$work/run.log" 2>&1 &
prog=$!
notice=$(wait_window "インフォメーション") || fail "no notice about the user directory"
[ "$(xdotool getwindowname "$notice")" = "インフォメーション" ] ||
  fail "notice caption: $(xdotool getwindowname "$notice")"
xdotool windowactivate --sync "$notice"; sleep 0.3
xdotool key Return
main=$(wait_window "^Quellnote2$") || fail "main window not shown"
expect_active "$main" "main window not active after start"
sleep 0.5
xdotool type --delay 60 "abc"

# Find: nothing found raises a box owned by the find dialog; closing it gives the keys back
# to the dialog, and Esc then closes the dialog.
xdotool key ctrl+f
find=$(wait_window "^検索$") || fail "find dialog not shown"
[ "$(xdotool getwindowname "$find")" = "検索" ] || fail "find caption: $(xdotool getwindowname "$find")"
expect_active "$find" "find dialog not active"
xdotool type --delay 60 "zzz"
xdotool key Return
box=$(wait_window "^インフォメーション$") || fail "no not-found box"
[ "$(xdotool getwindowname "$box")" = "インフォメーション" ] ||
  fail "box caption: $(xdotool getwindowname "$box")"
[ "$(owner_of "$box")" = "$find" ] || fail "the not-found box is not owned by the find dialog"
expect_active "$box" "not-found box not active"
xdotool key Return
expect_active "$find" "the find dialog did not get the keys back after the box"
xdotool key Escape
expect_active "$main" "main window not active after the find dialog closed"
sleep 0.3
xdotool type --delay 60 "xyz"

# A modal dialog (the version dialog) and a box of the main window.
xdotool key alt+h; sleep 0.5; xdotool key a
about=$(wait_window "^バージョン情報$") || fail "version dialog not shown"
[ "$(xdotool getwindowname "$about")" = "バージョン情報" ] ||
  fail "version caption: $(xdotool getwindowname "$about")"
expect_active "$about" "version dialog not active"
xdotool key Return
expect_active "$main" "main window not active after the version dialog"
sleep 0.3
xdotool type --delay 60 "12"
xdotool key alt+t; sleep 0.5; xdotool key o
warn=$(wait_window "^警告") || fail "no warning for an empty selection"
[ "$(xdotool getwindowname "$warn")" = "警告" ] || fail "warning caption: $(xdotool getwindowname "$warn")"
expect_active "$warn" "warning not active"
xdotool key Return
expect_active "$main" "main window not active after the warning"
sleep 0.3
xdotool type --delay 60 "q"

xdotool key alt+f; sleep 0.5; xdotool key x
wait_exit "$prog" 20
[ "$rc" = 0 ] || fail "program exited with $rc after closing"
memo=$(od -An -c <"$work/usr/memo.txt" | tr -s ' ')
expected=$(printf 'abcxyz12q\r\n' | od -An -c | tr -s ' ')
[ "$memo" = "$expected" ] || fail "memo holds $memo, expected $expected"
echo "PASS"
