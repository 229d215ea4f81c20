#!/usr/bin/env bash
# Rebuilds the pictures in tests/fixtures/media/ that the media tests read (they are committed, so
# tests never make or fetch them). Usage: tools/make-test-media.sh (after tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELVIO_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
nice ninja -C "$build" make_test_media
QT_QPA_PLATFORM=offscreen "$build/bin/make_test_media" "$root/tests/fixtures/media"
