#!/usr/bin/env bash
# Configures and builds Quelvio in build/ (a fixed folder, so ccache hits across clean clones).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$root/build" -G Ninja "$@" >/dev/null
ninja -C "$root/build"
