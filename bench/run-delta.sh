#!/usr/bin/env bash
# Patching a large changed file: a 1 GiB client file whose new version has ten
# scattered 4 KiB overwrites, a 100-byte insertion at one third and 1 MiB
# appended, served by nginx on loopback at 25 MB/s per connection. The real
# update run (bench_update: manifest, check through a warm hash cache, patch,
# until the page's onDone) against Debian's zsync (its index made by
# zsyncmake, same nginx) and curl -o of the whole file. Prints, for each, the
# bytes nginx sent (from its access log), the time and the peak RSS (and, for
# the launcher, the peak RssAnon sampled from /proc).
#   bash bench/run-delta.sh [BUILD_DIR]    (VDH_BENCH_REPEATS, default 3)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
BUILD=${1:-build}
REPEATS=${VDH_BENCH_REPEATS:-3}
cmake --build "$BUILD" --target bench_update vordhelm-publish -j 2 >/dev/null
BIN=$(cd "$BUILD" && pwd)/bin
WORK=$(mktemp -d /tmp/vdh-bench-delta.XXXXXX)
NGINX_PID=""

cleanup() {
  [[ -n "$NGINX_PID" ]] && kill "$NGINX_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ratio() { awk "BEGIN{printf \"%.3f\", ($2 > 0 ? $1 / $2 : 0)}"; }

echo "== generating 1 GiB and its new version in $WORK"
mkdir -p "$WORK/old/system" "$WORK/new/system"
for v in old new; do
  printf 'game' >"$WORK/$v/system/q4.exe"
  : >"$WORK/$v/system/vdh_client.ini"
done
head -c $((1 << 30)) /dev/urandom >"$WORK/old/big.pak"
python3 - "$WORK/old/big.pak" "$WORK/new/big.pak" <<'PY'
import os, random, sys
src, dst = sys.argv[1:]
random.seed(7)
size = os.path.getsize(src)
insert_at = size // 3
overwrites = sorted(random.randrange(0, size - 4096) for _ in range(10))
with open(src, "rb") as i, open(dst, "wb") as o:
    at = 0
    for cut in sorted(overwrites + [insert_at]):
        while at < cut:
            block = i.read(min(1 << 20, cut - at))
            o.write(block)
            at += len(block)
        if cut == insert_at and cut not in overwrites:
            o.write(os.urandom(100))
        else:
            o.write(os.urandom(4096))
            i.seek(4096, 1)
            at += 4096
    while block := i.read(1 << 20):
        o.write(block)
    o.write(os.urandom(1 << 20))
PY
"$BIN/vordhelm-publish" --client "$WORK/old" --out "$WORK/tree-old" --no-progress >/dev/null
"$BIN/vordhelm-publish" --client "$WORK/new" --out "$WORK/tree" --no-progress >/dev/null
zsyncmake -u big.pak -o "$WORK/tree/atualizacoes/big.pak.zsync" "$WORK/new/big.pak" >/dev/null 2>&1
NEW_SHA=$(sha256sum "$WORK/new/big.pak" | cut -c1-64)

# nginx on the tree with every answer held to 25 MB/s per connection.
serve() {
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir -p "$WORK/nginx/tmp"
  sed -e "s|@ROOT@|$1|g" -e "s|@LISTEN@|127.0.0.1:$port|g" -e "s|@RUNDIR@|$WORK/nginx|g" \
      -e "s|@USER@|$(id -un)|g" -e "s|@RATE@|0|g" \
      -e "s|autoindex off;|autoindex off;\n      limit_rate 25m;|" \
      "$root/tools/nginx/vordhelm.conf.in" >"$WORK/nginx/nginx.conf"
  nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/error.log" -g 'daemon off;' &
  NGINX_PID=$!
  ORIGIN="http://127.0.0.1:$port"
  for _ in $(seq 100); do curl -fsS -o /dev/null "$ORIGIN/api/status" 2>/dev/null && return; sleep 0.1; done
  echo "nginx did not start" >&2
  exit 1
}
log_lines() { wc -l <"$WORK/nginx/access.log"; }
# Body bytes nginx sent since access.log had $1 lines.
sent_since() { tail -n +$(($1 + 1)) "$WORK/nginx/access.log" | awk '{s += $10} END {print s + 0}'; }

# Peak RssAnon (KiB) of process $1, sampled until it ends.
watch_anon() {
  local peak=0 v
  while kill -0 "$1" 2>/dev/null; do
    v=$(awk '/^RssAnon:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0)
    [[ -n "$v" && "$v" -gt "$peak" ]] && peak=$v
    sleep 0.02
  done
  echo "$peak"
}

# A client holding the old version, its hash cache warm: the cache holds for
# the folder it was made in, so every repeat puts the client back there.
serve "$WORK/tree-old"
cp -a "$WORK/old" "$WORK/client"
"$BIN/bench_update" "$ORIGIN" "$WORK/client" "$WORK/data" 8 >/dev/null
kill "$NGINX_PID"; wait "$NGINX_PID" 2>/dev/null || true
cp -a "$WORK/client" "$WORK/client0"
cp -a "$WORK/data" "$WORK/data0"
serve "$WORK/tree"
sync

OURS=() OURS_BYTES=() OURS_KB=() OURS_ANON=() Z=() Z_BYTES=() Z_KB=() C=() C_BYTES=() C_KB=()
for r in $(seq "$REPEATS"); do
  rm -rf "$WORK/client" "$WORK/data" "$WORK/z" "$WORK/whole.pak"
  cp -a "$WORK/client0" "$WORK/client"
  cp -a "$WORK/data0" "$WORK/data"
  cp -a "$WORK/old/big.pak" "$WORK/z.pak"
  sync

  before=$(log_lines)
  /usr/bin/time -f '%M' -o "$WORK/time" "$BIN/bench_update" "$ORIGIN" "$WORK/client" "$WORK/data" 8 >"$WORK/out" &
  pid=$!
  child=""
  while [[ -z "$child" ]] && kill -0 "$pid" 2>/dev/null; do child=$(pgrep -P "$pid" || true); done
  anon=$(watch_anon "${child:-$pid}")
  wait "$pid" || { cat "$WORK/out" >&2; exit 1; }
  grep -q 'Atualização concluída' "$WORK/out" || { cat "$WORK/out" >&2; exit 1; }
  [[ $(sha256sum "$WORK/client/big.pak" | cut -c1-64) == "$NEW_SHA" ]] || { echo "launcher: wrong result" >&2; exit 1; }
  OURS+=("$(awk '{print $1}' "$WORK/out")") OURS_BYTES+=("$(sent_since "$before")")
  OURS_KB+=("$(cat "$WORK/time")") OURS_ANON+=("$anon")

  before=$(log_lines)
  start=$(date +%s.%N)
  (cd "$WORK" && /usr/bin/time -f '%M' -o "$WORK/time" zsync -q -i "$WORK/z.pak" -o "$WORK/z-new.pak" "$ORIGIN/atualizacoes/big.pak.zsync" >/dev/null 2>&1)
  Z+=("$(awk "BEGIN{print $(date +%s.%N) - $start}")") Z_BYTES+=("$(sent_since "$before")") Z_KB+=("$(cat "$WORK/time")")
  [[ $(sha256sum "$WORK/z-new.pak" | cut -c1-64) == "$NEW_SHA" ]] || { echo "zsync: wrong result" >&2; exit 1; }
  rm -f "$WORK/z-new.pak" "$WORK/z.pak" "$WORK"/z-new.pak.zs-old

  before=$(log_lines)
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$WORK/time" curl -fsS -o "$WORK/whole.pak" "$ORIGIN/atualizacoes/big.pak"
  C+=("$(awk "BEGIN{print $(date +%s.%N) - $start}")") C_BYTES+=("$(sent_since "$before")") C_KB+=("$(cat "$WORK/time")")
done

O=$(median "${OURS[@]}") ZS=$(median "${Z[@]}") CU=$(median "${C[@]}")
OB=$(median "${OURS_BYTES[@]}") ZB=$(median "${Z_BYTES[@]}") CB=$(median "${C_BYTES[@]}")
echo "launcher update run (patch): ${O}s median of ${OURS[*]}; ${OB} bytes sent; peak RSS $(median "${OURS_KB[@]}") KiB, peak RssAnon $(median "${OURS_ANON[@]}") KiB"
echo "zsync -i old:                ${ZS}s median of ${Z[*]}; ${ZB} bytes sent; peak RSS $(median "${Z_KB[@]}") KiB"
echo "curl -o (whole file):        ${CU}s median of ${C[*]}; ${CB} bytes sent; peak RSS $(median "${C_KB[@]}") KiB"
echo "bytes ratio launcher/zsync: $(ratio "$OB" "$ZB") (launcher $(awk "BEGIN{printf \"%.2f\", $OB / 1048576}") MiB)"
echo "time ratio launcher/zsync: $(ratio "$O" "$ZS"); launcher/curl: $(ratio "$O" "$CU")"
