#!/usr/bin/env bash
# The engine benchmarks written in Pascal: each program is compiled by `kx compile` and run by
# `kx run`, timed against the same program in Lua 5.4 (bench/script/*.lua); prints the ratio
# (below 1: the compiled script is faster). Usage: run.sh BUILD_DIR
set -uo pipefail
build=${1:-build/bench}
here=$(cd "$(dirname "$0")" && pwd)
kx="$build/bin/kx"
[ -x "$kx" ] || { echo "missing $kx"; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || return 1
    end=$(date +%s.%N)
    awk "BEGIN{printf \"%.4f\", $end - $start}"
}
best() {
    local best=""
    for _ in 1 2 3; do
        local t
        t=$(seconds "$@") || return 1
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
status=0
printf "%-16s %10s %10s %8s\n" program compiled lua5.4 ratio
for src in "$here"/*.pas; do
    name=$(basename "$src" .pas)
    lua="$here/../script/$name.lua"
    [ -f "$lua" ] || continue
    "$kx" compile "$src" -o "$work/$name.kxs" || { echo "$name: compile failed"; status=1; continue; }
    script=$(best "$kx" run "$work/$name.kxs") || { echo "$name: run failed"; status=1; continue; }
    peer=$(best lua5.4 "$lua") || { echo "$name: lua failed"; status=1; continue; }
    awk -v n="$name" -v s="$script" -v l="$peer" 'BEGIN{printf "%-16s %10.4f %10.4f %8.2f\n", n, s, l, s / l}'
done
exit $status
