#!/usr/bin/env bash
# Starts a local Community Solid Server (file storage, Web Access Control, account API, Solid-OIDC)
# on loopback only, installing it first when needed (install.sh). Prints its base URL.
#
# usage: start-server.sh [--port N|auto] [--data DIR] [--pid-file F] [--log-file F] [--base-file F]
#                        [--log-level warn|info|debug] [--fresh] [--replace] [--timeout SEC]
#   --port auto   pick a free port (and try another if it is taken before the server binds it)
#   --base-file   also write the base URL into F, once the server answers
#   --fresh       empty the data folder first
#   --replace     stop a server still running from the same pid file instead of refusing
# Stop it with stop-server.sh --pid-file F. The server also stops itself soon after its pid file
# is removed.
#
# The base URL is always http://localhost:PORT/, never 127.0.0.1: the server's token verifier
# accepts http WebIDs and issuers only on "localhost"; on 127.0.0.1 every signed-in request is
# silently treated as anonymous.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
port=3000; data=""; pid_file=""; log_file=""; base_file=""; level=warn; fresh=0; replace=0; timeout=60
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2;;
    --data) data="$2"; shift 2;;
    --pid-file) pid_file="$2"; shift 2;;
    --log-file) log_file="$2"; shift 2;;
    --base-file) base_file="$2"; shift 2;;
    --log-level) level="$2"; shift 2;;
    --fresh) fresh=1; shift;;
    --replace) replace=1; shift;;
    --timeout) timeout="$2"; shift 2;;
    -h|--help) sed -n '2,16p' "$0"; exit 0;;
    *) echo "Quelvio: start-server.sh: unknown argument $1" >&2; exit 2;;
  esac
done
log() { echo "Quelvio: $*" >&2; }

home="$("$here/install.sh")"
[ -n "$data" ] || data="$(mktemp -d /tmp/quelvio-pod-data.XXXXXX)"
data="$(realpath -m "$data")"
pid_file="${pid_file:-$data.pid}"
log_file="${log_file:-$data.log}"

if [ -f "$pid_file" ]; then
  old="$(cat "$pid_file" 2>/dev/null || true)"
  if [ -n "$old" ] && "$here/stop-server.sh" --check "$old"; then
    [ "$replace" = 1 ] || { log "the server from $pid_file is still running (pid $old); stop it first"; exit 1; }
    log "stopping the pod server left running from an earlier run (pid $old)"
    "$here/stop-server.sh" --pid-file "$pid_file"
  fi
  rm -f "$pid_file"
fi
[ -z "$base_file" ] || rm -f "$base_file"

if [ "$fresh" = 1 ]; then rm -rf "$data"; fi
mkdir -p "$data" "$(dirname "$pid_file")" "$(dirname "$log_file")"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

attempts=1; [ "$port" = auto ] && attempts=3
for attempt in $(seq "$attempts"); do
  if [ "$attempts" -gt 1 ]; then chosen="$(node "$here/lib/free-port.cjs")"; else chosen="$port"; fi
  if port_in_use "$chosen"; then log "port $chosen is already in use"; [ "$attempt" -lt "$attempts" ] && continue; exit 1; fi
  base="http://localhost:$chosen/"
  started=$(date +%s%N)
  nohup node -r "$here/lib/bind-loopback.cjs" "$here/lib/run-compiled.cjs" "$home/compiled.js" \
    "$base" "$chosen" "$data" "$level" "$pid_file" >"$log_file" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$pid_file"
  deadline=$(( $(date +%s) + timeout ))
  ready=0
  while :; do
    if curl -fsS --noproxy '*' -o /dev/null --max-time 2 "${base}.well-known/openid-configuration" 2>/dev/null; then ready=1; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [ "$(date +%s)" -ge "$deadline" ]; then log "the pod server did not answer within ${timeout} s"; kill "$pid" 2>/dev/null || true; break; fi
    sleep 0.1
  done
  if [ "$ready" = 1 ]; then
    log "pod server ready at $base in $(( ($(date +%s%N) - started) / 1000000 )) ms (pid $pid, log $log_file)"
    if [ -n "$base_file" ]; then
      mkdir -p "$(dirname "$base_file")"
      echo "$base" >"$base_file.tmp" && mv "$base_file.tmp" "$base_file"
    fi
    echo "$base"
    exit 0
  fi
  rm -f "$pid_file"
  # Another program may have taken the chosen port between picking and binding it.
  if grep -q EADDRINUSE "$log_file" && [ "$attempt" -lt "$attempts" ]; then log "port $chosen was taken meanwhile; trying another"; continue; fi
  log "the pod server did not start; the end of $log_file:"
  tail -30 "$log_file" >&2
  exit 1
done
exit 1
