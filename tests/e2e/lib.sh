# Shared steps of the whole-program tests: a private X server, a program copy in a temporary
# folder, and waiting for windows.

e2e_setup() {
  bin=$1
  work=$(mktemp -d)
  mkdir -m 700 "$work/run"
  export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  cp "$bin" "$work/Quellnote2"
  trap e2e_cleanup EXIT
  e2e_start_xvfb
}

# Starts a private X server for "$work" and exports its DISPLAY; sets xvfb_pid.
e2e_start_xvfb() {
  # Xvfb picks a free display itself and names it: choosing one by looking for lock files
  # races with other servers started at the same moment (tests run side by side).
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  # A loaded machine may take a while to start the server; a program started before it answers
  # aborts at once, so wait for it and say so when it never comes.
  for _ in $(seq 1 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  for _ in $(seq 1 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"
}

e2e_cleanup() {
  pkill -f "$work/Quellnote2" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}

# Says what failed and shows the end of each program log, so a failure on CI can be read.
fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- ${log##*/}" >&2
    tail -n 30 "$log" >&2
  done
  exit 1
}

# Prints the id of the first visible window whose name matches, waiting up to 20 s.
wait_window() {
  local id
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Sends keys to a window after giving it the input focus (there is no window manager).
keys_to() {
  local win=$1; shift
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  sleep 0.3
  xdotool key --delay 80 "$@"
}

# wait_exit pid timeout-seconds: sets rc to the exit code, or to "timeout".
wait_exit() {
  local pid=$1 t=$2
  rc=timeout
  for _ in $(seq 1 $((t * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; rc=$?; return 0
    fi
    sleep 0.1
  done
}

# Starts openbox on the test's display: focus and window ownership need a window manager.
# On a loaded machine it may take long, or give up at once; then it is started again.
e2e_start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      openbox --sm-disable >/dev/null 2>&1 &
      wm_pid=$!
    fi
    sleep 0.1
  done
  fail "openbox did not start"
}

# wait_active id: waits up to 10 s until the window manager has made that window active.
wait_active() {
  for _ in $(seq 1 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The window a window is transient for (its owner), in decimal; empty when none.
owner_of() {
  local hex
  hex=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$hex" ] && printf '%d\n' "$hex"
}
