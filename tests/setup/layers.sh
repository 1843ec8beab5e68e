#!/usr/bin/env bash
# Each folder compiles with the include root of its layer: a header of a layer below it is
# found, one of a layer above it is not, so an include that runs up the layers fails the build.
set -uo pipefail
build=$1
src=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v python3 >/dev/null || fail "python3 is needed"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The compile command of one source file of the layer, with the source swapped for ours.
compile() { # layer include
    local probe="$tmp/probe.cpp"
    printf '#include "%s"\n' "$2" >"$probe"
    local cmd
    cmd=$(python3 - "$build/compile_commands.json" "$src/$1/" "$probe" <<'PY'
import json, shlex, sys
db, folder, probe = sys.argv[1], sys.argv[2], sys.argv[3]
for e in json.load(open(db)):
    if e["file"].startswith(folder) and e["file"].endswith(".cpp"):
        args = shlex.split(e["command"])
        out = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-c"):
                skip = True
                continue
            if a == e["file"]:
                continue
            out.append(a)
        print(shlex.join(out + ["-fsyntax-only", probe]))
        break
PY
)
    [ -n "$cmd" ] || fail "no compile command for a source in $1/"
    # ccache must not answer for the compiler here.
    cmd=${cmd#ccache }
    (cd "$build" && eval "$cmd") >"$tmp/log" 2>&1
}

status=0
while read -r layer include expect; do
    if compile "$layer" "$include"; then got=ok; else got=refused; fi
    if [ "$got" != "$expect" ]; then
        echo "FAIL: $layer/ including \"$include\": $got, expected $expect" >&2
        sed -n 1,5p "$tmp/log" >&2
        status=1
    fi
done <<'TABLE'
core edit/synedit.h refused
core store/scan.h refused
core platform/files.h ok
edit store/scan.h refused
edit core/appdata.h ok
store settings/apply.h refused
store edit/synedit.h ok
mail web/searchengines.h refused
settings store/filelistmodel.h ok
settings print/printing.h refused
print settings/apply.h ok
print app/mainform.h refused
TABLE
[ $status -eq 0 ] && echo "PASS"
exit $status
