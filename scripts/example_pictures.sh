#!/usr/bin/env bash
# Makes the pictures of docs/examples.md: runs every packed example of BUILD under its own Xvfb
# for a fixed number of frames and writes a half-size screenshot to docs/images/.
set -euo pipefail
build=${1:-build/release}
out=docs/images
mkdir -p "$out"
display_fd_file=$(mktemp)
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$display_fd_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_fd_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_fd_file" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$display_fd_file")"
export ALSOFT_DRIVERS=null
# name and frame count: where each example shows its subject best
for entry in showcase:150 demo:30 hierarchy:30 materials:3 textures:60 shadows:60 animation:45 \
             solids:20 text:10 physics:110 sound:30; do
    name=${entry%%:*}
    frames=${entry##*:}
    shot=$(mktemp --suffix=.png)
    "$build/examples/$name/$name" --frames "$frames" --screenshot "$shot"
    /usr/bin/convert "$shot" -resize 50% -strip -colors 256 "PNG8:$out/$name.png"
    rm -f "$shot"
    echo "$out/$name.png"
done
