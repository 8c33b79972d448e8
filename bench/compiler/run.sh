#!/usr/bin/env bash
# The engine benchmarks written in Pascal: each program is compiled by `kx compile` once, then
# run by `kx run` in interleaved pairs against the same program in Lua 5.4
# (bench/script/NAME.lua), and by the player's hook runner with its message-pump hook against
# the same runner without it. Prints, per program, the median ratio of each pair with its
# spread (quartiles of the pairs): below 1.00 the compiled script is faster than Lua; the hook
# column is the cost of the hook (1.00: none). Usage: run.sh BUILD_DIR [PAIRS]
set -uo pipefail
build=${1:-build/bench}
pairs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
kx="$build/bin/kx"
timer="$build/bench/support/paired_runs"
runner="$build/bench/player/hook_runner"
for tool in "$kx" "$timer" "$runner"; do
    [ -x "$tool" ] || { echo "missing $tool (configure with -DKX_BUILD_BENCH=ON)"; exit 1; }
done
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# "LABEL ratio R spread L..H a A b B" -> "R (L..H)"
ratio() { awk '{printf "%5s (%s)", $3, $5}'; }
status=0
printf "%-15s %-19s %-19s %9s %9s\n" program "vs lua5.4" "hook" "kx run s" "lua s"
for src in "$here"/*.pas; do
    name=$(basename "$src" .pas)
    lua="$here/../script/$name.lua"
    [ -f "$lua" ] || continue
    compiled="$work/$name.kxs"
    "$kx" compile "$src" -o "$compiled" || { echo "$name: compile failed"; status=1; continue; }
    peer=$("$timer" --pairs "$pairs" --label "$name" -- "$kx" run "$compiled" -- lua5.4 "$lua") ||
        { status=1; continue; }
    hook=$("$timer" --pairs "$pairs" --label "$name" -- "$runner" "$compiled" --hook -- "$runner" "$compiled") ||
        { status=1; continue; }
    printf "%-15s %-19s %-19s %9s %9s\n" "$name" "$(ratio <<<"$peer")" "$(ratio <<<"$hook")" \
        "$(awk '{print $7}' <<<"$peer")" "$(awk '{print $9}' <<<"$peer")"
done
exit $status
