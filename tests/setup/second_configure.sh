#!/usr/bin/env bash
# A second configure of the same tree, as a second ./run.sh or ./test.sh does, must leave
# every compile flag as it was; otherwise make sees every object out of date and rebuilds all.
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

configure() {
    cmake -S "$src" -B "$tmp" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_BUILD_TESTS=OFF \
        -DQN_BUILD_BENCH=OFF >"$tmp.log" 2>&1 || { cat "$tmp.log"; fail "configure failed"; }
}
snapshot() {
    find "$tmp" -name flags.make -o -name compile_commands.json | sort | xargs cat
}

configure
first=$(snapshot)
[ -n "$first" ] || fail "no compile flags written"
configure
second=$(snapshot)
rm -f "$tmp.log"
if [ "$first" != "$second" ]; then
    diff <(echo "$first") <(echo "$second") | cut -c1-300 | head -20
    fail "the second configure changed the compile flags"
fi
echo "PASS"
