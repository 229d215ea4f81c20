#!/usr/bin/env bash
# Sets up the machine, builds Quelvio and starts it (the demonstration library when nobody is signed in).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
exec "$root/build/bin/quelvio" "$@"
