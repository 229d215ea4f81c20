#!/usr/bin/env bash
# The sanitizer pass that CI runs after tools/test.sh: builds the tests that need no display with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs them, then builds the fuzz
# targets in build-fuzz/ and replays each one's corpus once. Arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"

# -O1 with line tables only: reports keep file and line, and the build stays cheap.
QUELVIO_BUILD_DIR="$root/build-asan" QUELVIO_BUILD_TARGETS=headless_tests "$root/tools/build.sh" \
  -DQUELVIO_SANITIZE=ON -DQUELVIO_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"

# Leak checking stays off until the coroutines a test leaves waiting at its end are accounted for.
export ASAN_OPTIONS=detect_leaks=0:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Two at a time, as tools/test.sh runs them: the pod tests mostly wait on their server, and none
# depends on how fast its neighbour is.
(cd "$root/build-asan" && ctest -L headless --output-on-failure --timeout 600 --parallel 2 \
  --resource-spec-file pod-servers.json "$@")

"$root/fuzz/build.sh" "$root/build-fuzz"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for corpus in "$root"/fuzz/corpus/*; do
  name=fuzz_$(basename "$corpus")
  # -runs=0 runs every input once and stops; anything new would go to the first folder, so the
  # committed corpus stays as it is.
  mkdir "$scratch/$name"
  if ! "$root/build-fuzz/$name" -runs=0 "$scratch/$name" "$corpus" >"$scratch/$name.log" 2>&1; then
    cat "$scratch/$name.log" >&2
    echo "Quelvio: $name fails on an input of $corpus" >&2
    exit 1
  fi
  echo "$name: $(ls "$corpus" | wc -l) inputs replayed"
done
