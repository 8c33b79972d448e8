#!/usr/bin/env bash
# Installs the Debian packages that building, testing, the demo and the benchmarks need.
# Idempotent: only missing packages are installed, and `apt-get update` runs at most once per call.
# Works as root or through sudo. Prints one line per package group.
set -euo pipefail

declare -A groups=(
    [toolchain]="g++ clang clang-14 lld libclang-rt-14-dev cmake ninja-build make pkg-config git python3"
    [testing]="libgtest-dev libgmock-dev googletest libbenchmark-dev"
    [window]="libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils xvfb xauth libx11-dev libxtst-dev xdotool x11-apps imagemagick"
    [compression]="bzip2 libbz2-dev"
    [physics]="libode-dev"
    [sound]="libopenal-dev libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont"
    [fonts]="libfreetype-dev libfontconfig-dev fonts-dejavu-core"
    [pictures]="libstb-dev"
    [models]="libassimp-dev"
    [peers]="lua5.4 fpc libglm-dev"
)
order=(toolchain testing window compression physics sound fonts pictures models peers)

if [ "$(id -u)" -eq 0 ]; then
    as_root() { "$@"; }
elif command -v sudo >/dev/null 2>&1; then
    as_root() { sudo "$@"; }
else
    echo "setup: need root or sudo to install packages" >&2
    exit 1
fi

updated=0
missing_of() {
    local pkg missing=()
    for pkg in $1; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    echo "${missing[*]:-}"
}

for group in "${order[@]}"; do
    missing=$(missing_of "${groups[$group]}")
    if [ -z "$missing" ]; then
        echo "setup: $group: present"
        continue
    fi
    if [ "$updated" -eq 0 ]; then
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
        updated=1
    fi
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null 2>"${TMPDIR:-/tmp}/kx-setup.log" || { cat "${TMPDIR:-/tmp}/kx-setup.log" >&2; exit 1; }
    echo "setup: $group: installed $missing"
done
