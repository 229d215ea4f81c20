#!/usr/bin/env bash
# Configures and builds Quelvio in build/ (ccache hits across clones: tools/ccache-launcher.sh).
# Usage: tools/build.sh [cmake options...]. QUELVIO_BUILD_DIR names another fixed folder and
# QUELVIO_BUILD_TARGETS the ninja targets to build there (default: all); tools/sanitize.sh uses both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELVIO_BUILD_DIR:-$root/build}
# Clang: g++ 12 miscompiles coroutines (a parameter copy destroyed twice, found with
# AddressSanitizer), and every pod operation here is a coroutine.
export CC=clang CXX=clang++
# rcc writes each resource's file time into its output, which differs between clones: a fixed time
# keeps the compiler cache hitting there too.
export QT_RCC_SOURCE_DATE_OVERRIDE=1
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
ninja -C "$build" ${QUELVIO_BUILD_TARGETS:-}
