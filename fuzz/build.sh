#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan, apart from the main
# build. Usage: fuzz/build.sh [build folder]; then, for example,
#   /tmp/build-fuzz/fuzz_turtle -dict=fuzz/turtle.dict -max_total_time=180 /tmp/corpus-turtle fuzz/corpus/turtle
# (the first corpus folder collects new inputs; fuzz/corpus holds the seeds plus the merged
# corpus of the last long runs, made with -merge=1). CI replays the corpora: tools/sanitize.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-/tmp/build-fuzz}
launcher=$(command -v ccache || true)
export CCACHE_BASEDIR="$(dirname "$here")" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher}
ninja -C "$build" -j2
