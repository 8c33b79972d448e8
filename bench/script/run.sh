#!/usr/bin/env bash
# Times each engine benchmark program against the same program in Lua 5.4 and prints the
# ratio (engine time / Lua time; below 1 means the engine is faster). Usage: run.sh BUILD_DIR
set -uo pipefail
build=${1:-build/bench}
here=$(cd "$(dirname "$0")" && pwd)
runner="$build/bench/script/script_runner"
[ -x "$runner" ] || { echo "missing $runner (configure with -DKX_BUILD_BENCH=ON)"; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed"; exit 1; }
best() {  # best of three runs of a command that prints its own seconds, or of a timed command
    local best=""
    for _ in 1 2 3; do
        local t
        t=$("$@") || return 1
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
lua_time() {
    local start end
    start=$(date +%s.%N)
    lua5.4 "$1" || return 1
    end=$(date +%s.%N)
    awk "BEGIN{printf \"%.4f\", $end - $start}"
}
status=0
printf "%-16s %10s %10s %10s %8s %8s\n" program engine "with hook" lua5.4 ratio "hook"
for lua in "$here"/*.lua; do
    name=$(basename "$lua" .lua)
    engine=$(best "$runner" "$name") || { echo "$name: engine run failed"; status=1; continue; }
    hooked=$(best "$runner" "$name" --hook) || { status=1; continue; }
    peer=$(best lua_time "$lua") || { echo "$name: lua run failed"; status=1; continue; }
    awk -v n="$name" -v e="$engine" -v h="$hooked" -v l="$peer" \
        'BEGIN{printf "%-16s %10.4f %10.4f %10.4f %8.2f %8.2f\n", n, e, h, l, e / l, h / l}'
done
exit $status
