#!/usr/bin/env bash
# Runs a command with a throwaway Secret Service (gnome-keyring) on the D-Bus session of
# dbus-run-session, so tests use the real secure storage without touching anyone's keyring.
# Usage: dbus-run-session -- tools/with-keyring.sh COMMAND [ARGS...]
set -euo pipefail
export HOME=$(mktemp -d)
export XDG_RUNTIME_DIR="$HOME/run"
mkdir -p "$XDG_RUNTIME_DIR"
trap 'rm -rf "$HOME"' EXIT
# An empty password would make the daemon prompt for one; nobody is there to answer.
echo -n "quelvio-test" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
"$@"
