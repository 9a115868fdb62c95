#!/usr/bin/env bash
# Serves a tree written by vordhelm-publish with nginx on the loopback
# interface, prints its origin and runs until interrupted; nginx stops with it.
#
#   scripts/serve-community.sh TREE [PORT]
#
# PORT defaults to a free one. VDH_NGINX_DIR names the folder for nginx's pid,
# logs (access.log, error.log) and temporary files; TREE.nginx beside the tree
# otherwise, kept after nginx stops so that its logs can be read.
# VDH_NGINX_RATE limits each package download to that many bytes a second.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=${1:?uso: serve-community.sh PASTA-PUBLICADA [PORTA]}
port=${2:-}
tree=$(cd "$tree" && pwd)
[[ -f "$tree/api/launcher" ]] || { echo "Não é uma árvore publicada: $tree (falta api/launcher)" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

if [[ -z "$port" ]]; then
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
fi

rundir=${VDH_NGINX_DIR:-$tree.nginx}
mkdir -p "$rundir/tmp"
rundir=$(cd "$rundir" && pwd)

sed -e "s|@ROOT@|$tree|g" -e "s|@LISTEN@|127.0.0.1:$port|g" -e "s|@RUNDIR@|$rundir|g" \
    -e "s|@USER@|$(id -un)|g" -e "s|@RATE@|${VDH_NGINX_RATE:-0}|g" "$here/../tools/nginx/vordhelm.conf.in" >"$rundir/nginx.conf"

nginx_pid=""
stop() {
  if [[ -n "$nginx_pid" ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
}
trap stop EXIT
trap 'exit 130' INT TERM

"$nginx_bin" -p "$rundir" -c "$rundir/nginx.conf" -e "$rundir/error.log" -g 'daemon off;' &
nginx_pid=$!

origin="http://127.0.0.1:$port"
for _ in $(seq 1 100); do
  if curl -fsS -o /dev/null "$origin/api/status" 2>/dev/null; then
    echo "$origin"
    wait "$nginx_pid"
    exit $?
  fi
  if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
echo "nginx não respondeu em $origin; veja $rundir/error.log:" >&2
cat "$rundir/error.log" >&2 || true
exit 1
