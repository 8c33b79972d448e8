#!/usr/bin/env bash
# Runs the whole test suite of a build folder and prints ctest's summary.
# Graphics tests start their own Xvfb when DISPLAY is unset.
set -uo pipefail
build=${1:-build/release}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
