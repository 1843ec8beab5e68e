#!/usr/bin/env bash
# The real program under a window manager while another program rewrites the open memo every
# 0.3 s, in place and by rename as sync tools do, and the user types romaji full of "y" and
# "n" (the letters of a yes/no box): no box opens, every typed character ends in a file, and
# the other program's last text stays in its file.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
e2e_setup "$1"
e2e_start_wm
# On a failure, what there was to see.
fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/fail.png" 2>/dev/null && [ -n "${QN_E2E_SHOT:-}" ] &&
    cp "$work/fail.png" "$QN_E2E_SHOT"
  ls -la "$work/usr" >&2
  cat "$work/run.log" >&2 2>/dev/null
  exit 1
}

mkdir -p "$work/usr"
printf 'first line\r\n' >"$work/usr/memo.txt"
printf '[Quellnote2]\r\nCurDir=%s/usr\r\nCurFile=%s/usr/memo.txt\r\n' "$work" "$work" \
  >"$work/Quellnote2.ini"

"$work/Quellnote2" >"$work/run.log" 2>&1 &
prog=$!
# A first start on a loaded machine may take longer than one wait.
main=$(wait_window "^Quellnote2$" || wait_window "^Quellnote2$") || fail "main window not shown"
wait_active "$main" || xdotool windowactivate --sync "$main"
sleep 0.5
xdotool key ctrl+End

# The other program: 40 rewrites, 0.3 s apart, every other one by rename.
(
  for i in $(seq 1 40); do
    if [ $((i % 2)) = 0 ]; then
      printf 'outside %s\r\n' "$i" >"$work/usr/memo.txt"
    else
      printf 'outside %s\r\n' "$i" >"$work/usr/.memo.txt.part" &&
        mv "$work/usr/.memo.txt.part" "$work/usr/memo.txt"
    fi
    sleep 0.3
  done
) &
writer=$!

typed="youkoso nihon e yoroshiku onegai shimasu nyuuyoku yoyaku n y N Y "
sleep 0.4
for _ in 1 2 3; do
  xdotool type --delay 35 "$typed"
  # No box may open meanwhile: each would take the keys.
  for caption in 確認 インフォメーション 警告 エラー; do
    xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1 &&
      fail "a box \"$caption\" opened while typing"
  done
done
wait "$writer"
last=$(printf 'outside 40\r\n' | od -An -tx1)
sleep 1
[ "$(od -An -tx1 <"$work/usr/memo.txt")" = "$last" ] || fail "the other program's text was overwritten"
[ "$(xdotool getactivewindow)" = "$main" ] || fail "the main window lost the keys"

# Close through the menu. The edits go beside the changed memo, which is said in a box.
xdotool key alt+f
sleep 0.5
xdotool key x
box=$(wait_window "^インフォメーション$") || fail "no notice of where the edits went"
keys_to "$box" Return
wait_exit "$prog" 20
[ "$rc" = 0 ] || fail "exited with $rc"

[ "$(od -An -tx1 <"$work/usr/memo.txt")" = "$last" ] || fail "the other program's text was overwritten at close"
all="$typed$typed$typed"
found=
for f in "$work"/usr/*.txt; do
  grep -qF -- "$all" "$f" && found=$f
done
[ -n "$found" ] || {
  for f in "$work"/usr/*.txt; do echo "== $f"; cat "$f"; done
  fail "the typed text is not whole in any memo"
}
echo "typed text in $(basename "$found")"
echo "PASS"
