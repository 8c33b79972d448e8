#!/usr/bin/env bash
# The engine benchmarks built directly with the compiled-script writer (the code a careful hand
# would write), run in interleaved pairs against the same program in Lua 5.4. Prints, per
# program, the median ratio of the pairs with its spread (quartiles): below 1.00 the engine is
# faster. Usage: run.sh BUILD_DIR [PAIRS]
set -uo pipefail
build=${1:-build/bench}
pairs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
runner="$build/bench/script/script_runner"
timer="$build/bench/support/paired_runs"
for tool in "$runner" "$timer"; do
    [ -x "$tool" ] || { echo "missing $tool (configure with -DKX_BUILD_BENCH=ON)"; exit 1; }
done
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed"; exit 1; }
status=0
printf "%-15s %-19s %9s %9s\n" program "vs lua5.4" "engine s" "lua s"
for name in $("$runner" --list); do
    lua="$here/$name.lua"
    [ -f "$lua" ] || continue
    line=$("$timer" --pairs "$pairs" --label "$name" -- "$runner" "$name" -- lua5.4 "$lua") ||
        { status=1; continue; }
    awk '{printf "%-15s %5s (%-11s %9s %9s\n", $1, $3, $5 ")", $7, $9}' <<<"$line"
done
exit $status
