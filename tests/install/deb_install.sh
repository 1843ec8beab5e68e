#!/usr/bin/env bash
# The Debian package: built with cpack, checked with lintian (no errors), installed into this
# machine, and the installed program started from the menu's command with a fresh home. It
# must keep its settings in ~/.config/Quellnote2/ and its first memo in the documents folder.
# The package is removed again at the end, whatever happens.
# Needs root (CI runs as root); exits 77 (skipped) otherwise.
set -uo pipefail
build=$1
here=$(dirname "$0")
. "$here/../e2e/lib.sh"

if [ "$(id -u)" -ne 0 ]; then echo "SKIP: installing a package needs root"; exit 77; fi
if dpkg-query -W -f='${Status}' quellnote2 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: quellnote2 is installed on this machine already; not touching it"; exit 77
fi

work=$(mktemp -d)
installed=""
xvfb_pid=""
cleanup() {
  [ -n "${prog:-}" ] && kill "$prog" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$installed" ] &&
    apt-get purge -y -qq -o DPkg::Lock::Timeout=120 quellnote2 >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/quellnote2_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no package"; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The editor component is built into the program (its word wrap differs from the system's).
case "$depends" in *libqscintilla2*) fail "the package depends on the system's QScintilla" ;; esac
case "$depends" in *libqt6widgets6*) ;; *) fail "dpkg-shlibdeps gave no Qt dependency" ;; esac

# Lintian: errors fail the test; warnings are shown.
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

# apt waits for the package database when something else holds it.
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "installing the package failed"; }
exe=/usr/bin/Quellnote2
[ -x "$exe" ] || fail "no $exe after installing"
[ -f /usr/share/applications/io.github.quellnote2.Quellnote2.desktop ] || fail "no menu entry"

# A fresh home: no XDG variables, nothing in it.
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
e2e_start_xvfb

(cd / && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR HOME="$home" \
   XDG_RUNTIME_DIR="$work/run" "$exe") >"$work/run.log" 2>&1 &
prog=$!
notice=$(wait_window "インフォメーション") || fail "no notice about the user directory"
keys_to "$notice" Return
main=$(wait_window "^Quellnote2$") || fail "main window not shown"

xprop -id "$main" WM_CLASS | grep -q '"Quellnote2"' || fail "window class: $(xprop -id "$main" WM_CLASS)"
xprop -id "$main" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "the window has no icon"

ini="$home/.config/Quellnote2/Quellnote2.ini"
memo="$home/Documents/Quellnote2/memo.txt"
[ -f "$ini" ] || fail "no settings file $ini"
[ -f "$memo" ] || fail "no first memo $memo"
[ -f "$home/.config/Quellnote2/Complist.dat" ] || fail "no word list beside the settings file"
grep -q $'^CurFile='"$memo"$'\r$' "$ini" || fail "CurFile: $(grep CurFile "$ini")"
[ ! -e /usr/bin/Quellnote2.ini ] || fail "a settings file beside the installed executable"

keys_to "$main" alt+f
sleep 0.5
xdotool key x
wait_exit "$prog" 20
[ "$rc" = 0 ] || fail "the program exited with $rc"
prog=""
echo PASS
