#!/usr/bin/env bash
# Frame rate of the showcase at 800 x 600 on the software renderer (Mesa under Xvfb): the packed
# showcase runs twice, for a short and a long number of frames, and the difference of the two
# wall times is the time of the extra frames alone (start-up, loading and the first physics steps
# cancel out). The machine's load is printed with the figure, since other work slows the renderer.
# Usage: bench/showcase/run.sh [BUILD]    (the showcase must be built: examples/showcase)
set -euo pipefail
build=${1:-build/bench}
showcase="$build/examples/showcase/showcase"
short=${KX_BENCH_SHORT_FRAMES:-30}
long=${KX_BENCH_LONG_FRAMES:-330}
target=30

if [ ! -x "$showcase" ]; then
    echo "showcase bench: $showcase was not built" >&2
    exit 1
fi
if [ -z "${KX_ON_XVFB:-}" ]; then
    KX_ON_XVFB=1 exec bash "$(dirname "$0")/../../scripts/xvfb_run.sh" bash "$0" "$@"
fi

seconds() {  # wall time of a run of $1 frames
    local start end
    start=$(date +%s.%N)
    "$showcase" --frames "$1" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

seconds "$short" >/dev/null   # warm the caches once
t_short=$(seconds "$short")
t_long=$(seconds "$long")
extra=$(awk -v a="$t_short" -v b="$t_long" 'BEGIN { print b - a }')
fps=$(awk -v n="$((long - short))" -v t="$extra" 'BEGIN { print n / t }')
printf 'showcase 800x600: %.1f frames per second (%d frames in %.2f s beyond the first %d; target %d)\n' \
    "$fps" "$((long - short))" "$extra" "$short" "$target"
echo "load while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if awk -v f="$fps" -v t="$target" 'BEGIN { exit !(f < t) }'; then
    echo "showcase bench: below $target frames per second" >&2
    exit 1
fi
