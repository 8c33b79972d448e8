#!/usr/bin/env bash
# Runs COMMAND [ARGS...] on a private Xvfb (Mesa's software renderer) and stops the server after
# it. -displayfd lets the server pick a free display, so several runs never share one.
set -euo pipefail
display_fd_file=$(mktemp)
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$display_fd_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_fd_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_fd_file" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$display_fd_file")"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}   # no sound device either: OpenAL's null output
"$@"
