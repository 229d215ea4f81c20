#!/usr/bin/env bash
# Runs a command with a throwaway HOME, so that test runs side by side keep their settings apart.
# Usage: tools/with-own-home.sh COMMAND [ARGS...]
set -euo pipefail
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
"$@"
