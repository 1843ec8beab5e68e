#!/usr/bin/env bash
# Two copies of the program, each on its own copy of one memo folder, kept in step by two
# Syncthing instances on loopback (discovery, relays and NAT off). While A has a memo open,
# B renames it, edits it and deletes it: every change sticks on both sides, no old name comes
# back and no conflict copy appears. Skipped (exit code 77) when Syncthing is missing.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
command -v syncthing >/dev/null || { echo "SKIP: syncthing is not installed"; exit 77; }
e2e_setup "$1"
e2e_start_wm

st_pids=()
cleanup_all() {
  local status=$?
  for p in "${st_pids[@]}"; do kill "$p" 2>/dev/null; done
  if [ "$status" != 0 ] && [ "$status" != 77 ]; then
    for f in "$work"/st?.log "$work"/?/program.log; do
      [ -f "$f" ] && { echo "== $f"; grep -v '^$' "$f" | tail -n 25; }
    done
  fi
  e2e_cleanup
}
trap cleanup_all EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

for side in a b; do
  mkdir -p "$work/$side/usr/.stfolder" "$work/$side/home"
  syncthing generate --home="$work/st$side" --no-default-folder >/dev/null 2>&1 ||
    fail "syncthing generate"
done
id_a=$(syncthing serve --home="$work/sta" --device-id 2>/dev/null | tail -n1)
id_b=$(syncthing serve --home="$work/stb" --device-id 2>/dev/null | tail -n1)
port_a=$(free_port); port_b=$(free_port)
# The watcher tells of new and changed files within a second, but Syncthing holds removals
# back for up to a minute (to tell renames); a short rescan finds them sooner.
st_config() { # side own-port
  cat >"$work/st$1/config.xml" <<XML
<configuration version="36">
  <folder id="memos" label="memos" path="$work/$1/usr" type="sendreceive" rescanIntervalS="2"
      fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
    <device id="$id_a"></device>
    <device id="$id_b"></device>
  </folder>
  <device id="$id_a" name="a" compression="metadata"><address>tcp://127.0.0.1:$port_a</address></device>
  <device id="$id_b" name="b" compression="metadata"><address>tcp://127.0.0.1:$port_b</address></device>
  <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:$2</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <startBrowser>false</startBrowser>
    <urAccepted>-1</urAccepted>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <crashReportingEnabled>false</crashReportingEnabled>
  </options>
</configuration>
XML
}
st_config a "$port_a"
st_config b "$port_b"

printf 'alpha\r\n' >"$work/a/usr/a.txt"
printf 'c one\r\n' >"$work/a/usr/c1.txt"
printf 'delta\r\n' >"$work/a/usr/d.txt"
for side in a b; do
  STNOUPGRADE=1 syncthing serve --home="$work/st$side" --no-browser --no-restart \
    >"$work/st$side.log" 2>&1 &
  st_pids+=($!)
done

# until "$@" holds, up to $1 seconds
within() {
  local t=$1; shift
  for _ in $(seq 1 $((t * 5))); do "$@" && return 0; sleep 0.2; done
  return 1
}
same_on_b() { [ -f "$work/b/usr/$1" ] && cmp -s "$work/a/usr/$1" "$work/b/usr/$1"; }
within 90 eval 'same_on_b a.txt && same_on_b c1.txt && same_on_b d.txt' ||
  fail "the folders did not sync at first ($(ls -A "$work/b/usr"))"

start_program() { # side memo
  cp "$work/Quellnote2" "$work/$1/home/Quellnote2"
  printf '[Quellnote2]\r\nCurDir=%s\r\nCurFile=%s\r\n' "$work/$1/usr" "$work/$1/usr/$2" \
    >"$work/$1/home/Quellnote2.ini"
  mkdir -m 700 -p "$work/$1/run"
  XDG_RUNTIME_DIR="$work/$1/run" XDG_STATE_HOME="$work/$1/state" \
    "$work/$1/home/Quellnote2" >"$work/$1/program.log" 2>&1 &
}
window_of() { # pid
  local id
  # A first start on a loaded machine may take a while.
  for _ in $(seq 1 400); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name '^Quellnote2$' 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
to_window() { xdotool windowactivate --sync "$1" 2>/dev/null; wait_active "$1"; sleep 0.3; }

start_program a c1.txt; prog_a=$!
start_program b a.txt; prog_b=$!
win_a=$(window_of "$prog_a") || fail "A's window not shown"
win_b=$(window_of "$prog_b") || fail "B's window not shown"
sleep 1

# B opens c1.txt (the next row) and renames it; A has it open.
to_window "$win_b"
xdotool key F11; sleep 0.5
xdotool key F2; sleep 0.5
xdotool key ctrl+a; xdotool type --delay 40 "c1renamed.txt"; xdotool key Return
within 10 test -f "$work/b/usr/c1renamed.txt" || fail "B did not rename"
within 60 eval '[ -f "$work/a/usr/c1renamed.txt" ] && [ ! -e "$work/a/usr/c1.txt" ]' ||
  fail "the rename did not reach A (A: $(ls -A "$work/a/usr" | tr "\n" " ") B: $(ls -A "$work/b/usr" | tr "\n" " "))"
sleep 4
for side in a b; do
  [ -e "$work/$side/usr/c1.txt" ] && fail "c1.txt came back on $side"
done

# B edits the renamed memo and saves it by switching away; A, unedited, reads it again.
to_window "$win_b"
# The keys are in the list after the rename: a click puts them into the editor.
xdotool mousemove --window "$win_b" 300 430 click 1; sleep 0.3
xdotool key ctrl+End; xdotool type --delay 40 "from b"
xdotool key F11; sleep 0.5
within 60 grep -q "from b" "$work/a/usr/c1renamed.txt" || fail "B's edit did not reach A"
sleep 3
grep -q "from b" "$work/a/usr/c1renamed.txt" || fail "B's edit was undone on A"

# B deletes it while A still has it open.
xdotool key F10; sleep 0.5
# Delete in the list deletes the open memo; a click on the list's empty part gives it the
# keys without choosing another memo.
xdotool mousemove --window "$win_b" 580 150 click 1; sleep 0.3
xdotool key Delete
box=$(wait_window "^インフォメーション$") || fail "no question before the delete"
keys_to "$box" alt+y
within 10 eval '[ ! -e "$work/b/usr/c1renamed.txt" ]' || fail "B did not delete"
within 60 eval '[ ! -e "$work/a/usr/c1renamed.txt" ]' || fail "the delete did not reach A"
sleep 4

# Both programs close; then the folders settle.
for w in "$win_a" "$win_b"; do
  to_window "$w"
  xdotool key alt+f; sleep 0.5; xdotool key x
done
wait_exit "$prog_a" 20; [ "$rc" = 0 ] || fail "A exited with $rc"
wait_exit "$prog_b" 20; [ "$rc" = 0 ] || fail "B exited with $rc"
sleep 5
for side in a b; do
  names=$(cd "$work/$side/usr" && ls)
  [ "$names" = "$(printf 'a.txt\nd.txt')" ] || fail "files on $side: $names"
done
same_on_b a.txt && same_on_b d.txt || fail "the folders differ at the end"
echo "PASS"
