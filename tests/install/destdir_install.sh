#!/usr/bin/env bash
# cmake --install into a temporary folder (DESTDIR): every file of an installed program is
# there, and the desktop entry and AppStream metadata pass the validators distributions use.
set -uo pipefail
build=$1
id=io.github.quellnote2.Quellnote2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$dest/install.log" 2>&1 ||
  { cat "$dest/install.log"; fail "cmake --install failed"; }
root="$dest/usr"

[ -x "$root/bin/Quellnote2" ] || fail "no executable in bin/"
desktop="$root/share/applications/$id.desktop"
metainfo="$root/share/metainfo/$id.metainfo.xml"
svg="$root/share/icons/hicolor/scalable/apps/$id.svg"
for f in "$desktop" "$metainfo" "$svg" "$root/share/man/man1/Quellnote2.1.gz" \
         "$root/share/doc/quellnote2/copyright" "$root/share/doc/quellnote2/changelog.gz"; do
  [ -f "$f" ] || fail "missing ${f#$dest}"
done
for size in 48 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "missing ${png#$dest}"
  got=$(identify -format '%w %h %m' "$png") || fail "unreadable ${png#$dest}"
  [ "$got" = "$size $size PNG" ] || fail "${png#$dest} is $got, expected $size $size PNG"
done
grep -q '<svg' "$svg" || fail "the scalable icon is not SVG"

# The entry starts the installed program and names the installed icon and the window class.
grep -qx "Exec=Quellnote2" "$desktop" || fail "Exec line: $(grep ^Exec= "$desktop")"
grep -qx "Icon=$id" "$desktop" || fail "Icon line: $(grep ^Icon= "$desktop")"
grep -qx "StartupWMClass=Quellnote2" "$desktop" || fail "no StartupWMClass"
grep -qx "Categories=Utility;TextEditor;" "$desktop" || fail "Categories line"
grep -q '^Name\[ja\]=' "$desktop" || fail "no Japanese name"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Japanese comment"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
echo PASS
