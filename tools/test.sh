#!/usr/bin/env bash
# Sets up the machine, builds Quelvio with its tests and benchmarks, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
cd "$root/build"
# Two at a time: most tests wait on a pod server, and each running test has a server of its own.
ctest --output-on-failure --timeout 300 --parallel 2 --resource-spec-file pod-servers.json "$@"
