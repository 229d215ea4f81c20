#!/usr/bin/env bash
# Installs the pinned Community Solid Server from package-lock.json into a cache folder outside the
# repository and precompiles the project's configuration (config/quelvio.json) there; prints that folder. Does nothing when the folder
# already holds an install of the same lock file. With --print-compiled, prints the compiled
# configuration's path instead.
# env: QUELVIO_POD_SERVER_HOME  install folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/quelvio/pod-server)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log() { echo "Quelvio: $*" >&2; }

command -v node >/dev/null || { log "node is missing: run tools/setup.sh"; exit 1; }
command -v npm >/dev/null || { log "npm is missing: run tools/setup.sh"; exit 1; }
node -e 'process.exit(+process.versions.node.split(".")[0] >= 18 ? 0 : 1)' \
  || { log "the pod server needs node 18 or newer, found $(node --version)"; exit 1; }

home="${QUELVIO_POD_SERVER_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/quelvio/pod-server}"
css="$home/node_modules/@solid/community-server"
lock_hash="$(sha256sum "$here/package-lock.json" | cut -c1-64)"
# The compiled configuration also depends on the script that compiles it and on the project's
# configuration. Named by that hash, so that checkouts with different configurations share the
# install without recompiling each other's.
compiled_hash="$(cat "$here/package-lock.json" "$here/lib/compile-css.cjs" "$here/config/quelvio.json" | sha256sum | cut -c1-64)"
compiled="$home/compiled-${compiled_hash:0:16}.js"

mkdir -p "$home"
# Test runs in several build folders may start at once: one installs, the others wait.
exec 9>"$home/.lock"
flock 9

if [ ! -f "$css/package.json" ] || [ "$(cat "$home/.installed" 2>/dev/null)" != "$lock_hash" ]; then
  log "installing the pod server into $home ..."
  started=$SECONDS
  rm -f "$home/.installed" "$home"/compiled*.js
  cp "$here/package.json" "$here/package-lock.json" "$home/"
  (cd "$home" && npm ci --no-audit --no-fund --loglevel=error >&2) || { log "npm ci failed"; exit 1; }
  # Written last, so an interrupted install is redone.
  echo "$lock_hash" >"$home/.installed"
  log "pod server installed in $((SECONDS - started)) s"
fi

if [ ! -s "$compiled" ]; then
  log "precompiling the pod server configuration ..."
  node "$here/lib/compile-css.cjs" "$css" "$here/config/quelvio.json" "$compiled.tmp" \
    || { rm -f "$compiled.tmp"; log "precompiling the configuration failed"; exit 1; }
  # The generated module requires the server relative to its own package: make that absolute.
  sed -i "s#require('./dist/index.js')#require('$css/dist/index.js')#g" "$compiled.tmp"
  mv "$compiled.tmp" "$compiled"
fi

if [ "${1:-}" = "--print-compiled" ]; then
  echo "$compiled"
else
  echo "$home"
fi
