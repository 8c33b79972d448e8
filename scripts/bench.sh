#!/usr/bin/env bash
# Runs every benchmark of a benchmark build: the Google Benchmark binaries, then each
# bench/<sub>/run.sh, which times whole programs against their peers and prints ratios.
set -uo pipefail
build=${1:-build/bench}
status=0
while IFS= read -r binary; do
    echo "== $binary"
    "$binary" --benchmark_min_time=0.2 || status=1
done < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
for runner in bench/*/run.sh; do
    [ -f "$runner" ] || continue
    echo "== $runner"
    bash "$runner" "$build" || status=1
done
exit $status
