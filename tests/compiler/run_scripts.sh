#!/usr/bin/env bash
# Runs every Pascal program in the scripts folder through `kx run` and compares its standard
# output with NAME.out. A program with NAME.err must end with an engine error: exit code 1 and
# the last line of standard error equal to that file (the folder left out of its file name).
# A program with NAME.status must end with that exit status (Halt). Programs named gl_* need a
# window and are left to the graphics tests.
#
# With --fpc, programs named fpc_* (the subset the two compilers share) are instead compiled
# with Free Pascal and their output compared with the same NAME.out.
#
#     run_scripts.sh KX SCRIPTS_DIR WORK_DIR [--fpc FPC]
set -u
kx=$1
dir=$2
work=$3
fpc=""
if [ "${4:-}" = "--fpc" ]; then fpc=$5; fi
mkdir -p "$work"
passed=0
failed=0

fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}

for src in "$dir"/*.pas; do
    name=$(basename "$src" .pas)
    case "$name" in gl_*) continue ;; esac
    expected="$dir/$name.out"
    [ -f "$expected" ] || continue
    if [ -n "$fpc" ]; then
        case "$name" in fpc_*) ;; *) continue ;; esac
        if ! "$fpc" -Mobjfpc -v0 -FE"$work" -o"$work/$name" "$src" >"$work/$name.fpc.log" 2>&1; then
            fail "$name" "Free Pascal does not compile it (see $work/$name.fpc.log)"
            continue
        fi
        "$work/$name" >"$work/$name.stdout" 2>/dev/null
        rc=$?
        status=0
        [ -f "$dir/$name.status" ] && status=$(cat "$dir/$name.status")
        if [ "$rc" -ne "$status" ]; then fail "$name" "exit status $rc, expected $status"; continue; fi
    else
        "$kx" run "$src" >"$work/$name.stdout" 2>"$work/$name.stderr"
        rc=$?
        if [ -f "$dir/$name.err" ]; then
            last=$(grep -v ': warning: ' "$work/$name.stderr" | tail -n 1)
            last=${last#"$dir/"}
            if [ "$rc" -ne 1 ]; then fail "$name" "exit code $rc, expected 1"; continue; fi
            if [ "$last" != "$(cat "$dir/$name.err")" ]; then
                fail "$name" "error '$last', expected '$(cat "$dir/$name.err")'"
                continue
            fi
        elif [ -f "$dir/$name.status" ]; then
            if [ "$rc" -ne "$(cat "$dir/$name.status")" ]; then
                fail "$name" "exit status $rc, expected $(cat "$dir/$name.status")"
                continue
            fi
        elif [ "$rc" -ne 0 ]; then
            fail "$name" "exit code $rc: $(tail -n 3 "$work/$name.stderr")"
            continue
        fi
    fi
    if ! diff -u "$expected" "$work/$name.stdout" >"$work/$name.diff"; then
        fail "$name" "output differs:"
        head -n 20 "$work/$name.diff"
        continue
    fi
    passed=$((passed + 1))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
