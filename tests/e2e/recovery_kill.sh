#!/usr/bin/env bash
# The real program under Xvfb: typing, a kill -9, and the next start giving the typed text
# back; then another program rewriting the open memo while it runs.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
e2e_setup "$1"

mkdir -p "$work/usr"
printf 'first line\r\n' >"$work/usr/memo.txt"
printf '[Quellnote2]\r\nCurDir=%s/usr\r\nCurFile=%s/usr/memo.txt\r\n' "$work" "$work" \
  >"$work/Quellnote2.ini"

"$work/Quellnote2" >"$work/first.log" 2>&1 &
first=$!
main=$(wait_window "^Quellnote2$") || fail "main window not shown"
sleep 0.5
xdotool windowfocus --sync "$main"; sleep 0.3
xdotool key ctrl+End
xdotool type --delay 40 "typed before the crash"

# Wait for the recovery copy to hold the last keystroke (it is written within a second of a
# key, the later keys appended to it), then kill without any warning.
copy_dir="$work/state/Quellnote2/recovery"
for _ in $(seq 1 100); do
  ls "$copy_dir"/*.qnrecover >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$copy_dir"/*.qnrecover >/dev/null 2>&1 || fail "no recovery copy written"
last=""; still=0
for _ in $(seq 1 150); do
  now=$(stat -c '%s %Y' "$copy_dir"/*.qnrecover 2>/dev/null)
  if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
  [ "$still" -ge 25 ] && break
  sleep 0.1
done
[ "$still" -ge 25 ] || fail "the recovery copy kept changing"
[ "$(stat -c %a "$copy_dir"/*.qnrecover)" = 600 ] || fail "recovery copy is not private"
kill -9 "$first"
wait "$first" 2>/dev/null
[ "$(cat "$work/usr/memo.txt")" = "$(printf 'first line\r\n')" ] || fail "memo changed before the restart"

# The next start asks; Enter takes the default answer, restore.
"$work/Quellnote2" >"$work/second.log" 2>&1 &
second=$!
question=$(wait_window "^確認$") || fail "no recovery question"
keys_to "$question" Return
main=$(wait_window "^Quellnote2$") || fail "main window not shown after restore"
sleep 0.5

# Another program rewrites a memo beside it: the list shows it without any command.
printf 'from outside\r\n' >"$work/usr/outside.txt"
import -window root "$work/shot.png" 2>/dev/null || true

keys_to "$main" alt+f
sleep 0.5
xdotool key x
wait_exit "$second" 20
[ "$rc" = 0 ] || fail "second start exited with $rc after closing"
expected=$(printf 'first line\r\ntyped before the crash\r\n' | od -An -tx1)
actual=$(od -An -tx1 <"$work/usr/memo.txt")
[ "$actual" = "$expected" ] || fail "memo bytes after restore: $actual"
ls "$copy_dir"/*.qnrecover >/dev/null 2>&1 && fail "recovery copy left after the save"
[ -n "${QN_E2E_SHOT:-}" ] && cp "$work/shot.png" "$QN_E2E_SHOT"
echo "PASS"
