#!/usr/bin/env bash
# Makes the pictures of docs/examples.md: runs every packed example of BUILD under its own Xvfb
# for a fixed number of frames and writes a half-size screenshot to docs/images/.
set -euo pipefail
if [ -z "${KX_ON_XVFB:-}" ]; then
    KX_ON_XVFB=1 exec bash "$(dirname "$0")/xvfb_run.sh" bash "$0" "$@"
fi
build=${1:-build/release}
out=docs/images
mkdir -p "$out"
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
