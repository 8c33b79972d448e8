#!/usr/bin/env bash
# Starts the showcase application built into BUILD. With no display it runs under its own Xvfb
# for a fixed number of frames and saves a screenshot.
set -euo pipefail
build=${1:-build/release}
demo="$build/examples/showcase/showcase"
frames=${KX_DEMO_FRAMES:-120}

if [ ! -x "$demo" ]; then
    echo "demo: $demo was not built: the player, the compiler or the showcase is not there yet." >&2
    echo "demo: what exists:" >&2
    for tool in bin/kx bin/kxplayer; do
        [ -x "$build/$tool" ] && echo "  $build/$tool" >&2
    done
    exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$demo"
fi

shot="$(cd "$build" && pwd)/showcase.png"
bash "$(dirname "$0")/xvfb_run.sh" "$demo" --frames "$frames" --screenshot "$shot"
echo "demo: ran $frames frames under Xvfb; screenshot: $shot"
