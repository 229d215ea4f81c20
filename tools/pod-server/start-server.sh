#!/usr/bin/env bash
# Starts a local Community Solid Server (file storage, Web Access Control, account API, Solid-OIDC)
# on loopback only, installing it first when needed (install.sh). Prints its base URL.
#
# usage: start-server.sh [--port N|auto] [--data DIR] [--pid-file F] [--log-file F] [--base-file F]
#                        [--fault-proxy-file F] [--log-level warn|info|debug] [--fresh] [--replace]
#                        [--timeout SEC]
#   --port auto   pick a free port (and try another if it is taken before the server binds it)
#   --base-file   also write the base URL into F, once the server answers
#   --fault-proxy-file  put lib/fault-proxy.cjs on the base URL's port, in front of the server (which
#                 then listens on another port), and write the proxy's control URL into F; the
#                 proxy stops with the server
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
port=3000; data=""; pid_file=""; log_file=""; base_file=""; proxy_file=""; level=warn; fresh=0; replace=0; timeout=60
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2;;
    --data) data="$2"; shift 2;;
    --pid-file) pid_file="$2"; shift 2;;
    --log-file) log_file="$2"; shift 2;;
    --base-file) base_file="$2"; shift 2;;
    --fault-proxy-file) proxy_file="$2"; shift 2;;
    --log-level) level="$2"; shift 2;;
    --fresh) fresh=1; shift;;
    --replace) replace=1; shift;;
    --timeout) timeout="$2"; shift 2;;
    -h|--help) sed -n '2,20p' "$0"; exit 0;;
    *) echo "Quelvio: start-server.sh: unknown argument $1" >&2; exit 2;;
  esac
done
log() { echo "Quelvio: $*" >&2; }

compiled="$("$here/install.sh" --print-compiled)"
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
[ -z "$proxy_file" ] || rm -f "$proxy_file"

if [ "$fresh" = 1 ]; then rm -rf "$data"; fi
mkdir -p "$data" "$(dirname "$pid_file")" "$(dirname "$log_file")"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
proxy_log="${log_file%.log}-fault-proxy.log"
# The port the server itself listens on: the base URL's, unless the proxy takes that one.
extra=0; [ -z "$proxy_file" ] || extra=1

attempts=1; [ "$port" = auto ] && attempts=3
for attempt in $(seq "$attempts"); do
  if [ "$attempts" -gt 1 ]; then
    mapfile -t ports < <(node "$here/lib/free-port.cjs" $((1 + extra)))
  else
    mapfile -t ports < <(echo "$port"; [ "$extra" = 0 ] || node "$here/lib/free-port.cjs")
  fi
  [ "${#ports[@]}" -gt "$extra" ] || { log "no free port found"; exit 1; }
  chosen="${ports[0]}"; server_port="${ports[$extra]}"
  taken=""
  for p in "${ports[@]}"; do port_in_use "$p" && taken="$p"; done
  if [ -n "$taken" ]; then log "port $taken is already in use"; [ "$attempt" -lt "$attempts" ] && continue; exit 1; fi
  base="http://localhost:$chosen/"
  started=$(date +%s%N)
  nohup node -r "$here/lib/bind-loopback.cjs" "$here/lib/run-compiled.cjs" "$compiled" \
    "$base" "$server_port" "$data" "$level" "$pid_file" >"$log_file" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$pid_file"
  proxy_pid=""
  if [ -n "$proxy_file" ]; then
    nohup node "$here/lib/fault-proxy.cjs" --listen "$chosen" --upstream "$server_port" \
      --control-file "$proxy_file" --server-pid "$pid" >"$proxy_log" 2>&1 </dev/null &
    proxy_pid=$!
  fi
  deadline=$(( $(date +%s) + timeout ))
  ready=0
  while :; do
    if curl -fsS --noproxy '*' -o /dev/null --max-time 2 "${base}.well-known/openid-configuration" 2>/dev/null \
      && { [ -z "$proxy_file" ] || [ -s "$proxy_file" ]; }; then ready=1; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [ -n "$proxy_pid" ] && ! kill -0 "$proxy_pid" 2>/dev/null; then log "the fault proxy stopped:"; cat "$proxy_log" >&2; break; fi
    if [ "$(date +%s)" -ge "$deadline" ]; then log "the pod server did not answer within ${timeout} s"; break; fi
    sleep 0.1
  done
  if [ "$ready" = 1 ]; then
    log "pod server ready at $base in $(( ($(date +%s%N) - started) / 1000000 )) ms (pid $pid, log $log_file)"
    [ -z "$proxy_pid" ] || log "fault proxy in front of it, control at $(cat "$proxy_file") (pid $proxy_pid, log $proxy_log)"
    if [ -n "$base_file" ]; then
      mkdir -p "$(dirname "$base_file")"
      echo "$base" >"$base_file.tmp" && mv "$base_file.tmp" "$base_file"
    fi
    echo "$base"
    exit 0
  fi
  # The proxy follows the server; the data folder's locks are free once the server is gone.
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -f "$pid_file"
  # Another program may have taken a chosen port between picking and binding it.
  if { cat "$log_file"; [ -z "$proxy_pid" ] || cat "$proxy_log"; } | grep -q EADDRINUSE && [ "$attempt" -lt "$attempts" ]; then
    log "port $chosen or $server_port was taken meanwhile; trying another"
    continue
  fi
  log "the pod server did not start; the end of $log_file:"
  tail -30 "$log_file" >&2
  exit 1
done
exit 1
