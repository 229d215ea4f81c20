#!/usr/bin/env bash
# Stops a server that start-server.sh started: TERM, then KILL after 5 s. Only a process that is
# such a server is signalled, so a pid file naming a recycled pid harms nothing.
# usage: stop-server.sh --pid-file F [--base-file F]   stop it; remove both files
#        stop-server.sh --check PID                    succeed when PID is a running pod server
set -euo pipefail
pid=""; pid_file=""; base_file=""; check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --pid-file) pid_file="$2"; pid="$(cat "$2" 2>/dev/null || true)"; shift 2;;
    --base-file) base_file="$2"; shift 2;;
    --check) check=1; pid="$2"; shift 2;;
    *) echo "Quelvio: stop-server.sh: unknown argument $1" >&2; exit 2;;
  esac
done

is_pod_server() {
  [[ "$1" =~ ^[0-9]+$ ]] && kill -0 "$1" 2>/dev/null \
    && tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q 'lib/run-compiled\.cjs'
}

if [ "$check" = 1 ]; then is_pod_server "$pid"; exit; fi

[ -z "$base_file" ] || rm -f "$base_file"
if [ -n "$pid" ] && is_pod_server "$pid"; then
  kill -TERM "$pid" 2>/dev/null || true
  # A zombie no longer counts: its command line is empty.
  for _ in $(seq 50); do is_pod_server "$pid" || break; sleep 0.1; done
  if is_pod_server "$pid"; then
    echo "Quelvio: the pod server (pid $pid) ignored TERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
fi
[ -z "$pid_file" ] || rm -f "$pid_file"
exit 0
