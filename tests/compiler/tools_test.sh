#!/usr/bin/env bash
# kx compile and kx run as a user runs them: files written, exit codes, message shapes.
#     tools_test.sh KX WORK_DIR
set -u
kx=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

cat >good.pas <<'PAS'
program Good;
var I: Integer;
begin
  for I := 1 to 3 do Write(I, ' ');
  WriteLn('done');
end.
PAS
"$kx" compile good.pas 2>compile.err
check "compile exits 0" test $? -eq 0
check "default output name" test -f good.kxs
check "magic" test "$(head -c 4 good.kxs)" = "IFPS"
"$kx" compile good.pas -o other.bin 2>/dev/null
check "-o names the output" test -f other.bin
out=$("$kx" run good.kxs)
check "runs the compiled file" test "$out" = "1 2 3 done"
out=$("$kx" run good.pas)
check "runs source" test "$out" = "1 2 3 done"

printf 'begin\n  X := 1;\n  WriteLn(Y);\nend.\n' >bad.pas
"$kx" compile bad.pas 2>bad.err
check "errors exit 2" test $? -eq 2
check "no output on errors" test ! -f bad.kxs
check "first message" grep -qx "bad.pas:2:3: error: unknown identifier 'X'" bad.err
check "second message" grep -qx "bad.pas:3:11: error: unknown identifier 'Y'" bad.err
"$kx" run bad.pas 2>/dev/null
check "run of bad source exits 2" test $? -eq 2

printf 'var A, B: Integer;\nbegin\n  B := 0;\n  A := 1 div B;\nend.\n' >fails.pas
"$kx" run fails.pas 2>fails.err
check "engine error exits 1" test $? -eq 1
check "engine error names the line" grep -qx "fails.pas:4: divide by Zero" fails.err

printf 'JUNKJUNKJUNK' >junk.kxs
printf 'IFPS' | cat - junk.kxs >truncated.kxs
"$kx" run truncated.kxs 2>junk.err
check "load error exits 2" test $? -eq 2
check "load error text" grep -qx "truncated.kxs: cannot load: Invalid Header" junk.err

# A function of the player that needs a window compiles, but does not load headless.
printf 'begin\n  SwapBuffers;\nend.\n' >window.pas
if "$kx" compile window.pas -o window.kxs 2>/dev/null; then
    "$kx" run window.kxs 2>window.err
    check "missing native exits 2" test $? -eq 2
    check "missing native named" grep -qx "window.kxs: cannot load: Cannot Import SWAPBUFFERS" window.err
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
