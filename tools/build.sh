#!/usr/bin/env bash
# Configures and builds Quelvio in build/ (a fixed folder, so ccache hits across clean clones).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Clang: g++ 12 miscompiles coroutines (a parameter copy destroyed twice, found with
# AddressSanitizer), and every pod operation here is a coroutine.
export CC=clang CXX=clang++
if [ -f "$root/build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$root/build/CMakeCache.txt"; then
  rm -rf "$root/build"
fi
cmake -S "$root" -B "$root/build" -G Ninja "$@" >/dev/null
ninja -C "$root/build"
