#!/usr/bin/env bash
# Speed and memory of the update run, each case against a reference tool in
# the same run on the same data under /tmp, served by nginx on loopback:
#  - 300-file client with 200 changed files of 24 KiB, behind a relay adding
#    40 ms per request, against aria2c -j 8 fetching the same 200 URLs with
#    their SHA-256 checked;
#  - verification of an unchanged 50,000-file client the hash cache knows,
#    page events included, against find's stat walk (find -printf '%s %T@');
#  - full check of 20,000 small files (every file hashed again), against
#    find | xargs sha256sum.
# Repeats alternate between the two sides; medians are compared.
#   bash bench/run-update.sh [BUILD_DIR]    (VDH_BENCH_REPEATS, default 5;
#   VDH_BENCH_CASES picks cases among "parallel verify full", default all)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
BUILD=${1:-build}
REPEATS=${VDH_BENCH_REPEATS:-5}
CASES=${VDH_BENCH_CASES:-parallel verify full}
wanted() { [[ " $CASES " == *" $1 "* ]]; }
cmake --build "$BUILD" --target bench_update -j 2 >/dev/null
BIN=$(cd "$BUILD" && pwd)/bin
WORK=$(mktemp -d /tmp/vdh-bench-update.XXXXXX)
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# measure CMD... : runs once, sets SECS (wall clock) and KB (peak resident set).
measure() {
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >"$WORK/out"
  read -r SECS KB <"$WORK/time"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }

# serve TREE : starts nginx on TREE, sets ORIGIN.
serve() {
  VDH_NGINX_DIR="$WORK/nginx-$(basename "$1")" bash "$root/scripts/serve-community.sh" "$1" >"$WORK/origin-$(basename "$1")" &
  PIDS+=($!)
  for _ in $(seq 100); do [[ -s "$WORK/origin-$(basename "$1")" ]] && break; sleep 0.1; done
  ORIGIN=$(head -1 "$WORK/origin-$(basename "$1")")
  [[ -n "$ORIGIN" ]] || { echo "nginx did not start" >&2; exit 1; }
}

echo "== generating data in $WORK"
python3 - "$WORK" <<'PY'
import hashlib, json, os, random, sys
work = sys.argv[1]
random.seed(11)

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

def client(base):
    write(os.path.join(base, "system/q4.exe"), b"game")
    write(os.path.join(base, "system/vdh_client.ini"), b"")

# Update run: 300 files of 24 KiB, the client holding an older copy of 200.
files, urls = [], []
client(f"{work}/client0")
for i in range(300):
    rel = f"Maps/m{i // 50}/f{i:03d}.unr"
    data = os.urandom(24 * 1024)
    write(f"{work}/www/atualizacoes/{rel}", data)
    sha = hashlib.sha256(data).hexdigest()
    files.append({"path": rel, "size": len(data), "sha256": sha})
    changed = i % 3 != 0
    write(f"{work}/client0/{rel}", os.urandom(24 * 1024) if changed else data)
    if changed:
        urls.append((rel, sha))
write(f"{work}/www/api/launcher", json.dumps({"files": files}).encode())
write(f"{work}/www/api/status", b"{}")
with open(f"{work}/aria.txt", "w") as f:
    for rel, sha in urls:
        f.write(f"@ORIGIN@/atualizacoes/{rel}\n  out={rel}\n  checksum=sha-256={sha}\n")

# A client of `count` current files under `folder`, and the community that publishes it.
def community(folder, site, count, sub, low, high):
    files = []
    client(f"{work}/{folder}")
    for i in range(count):
        rel = f"Data/d{sub(i):03d}/f{i:05d}.dat"
        data = os.urandom(random.randint(low, high))
        write(f"{work}/{folder}/{rel}", data)
        files.append({"path": rel, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
    write(f"{work}/{site}/api/launcher", json.dumps({"files": files}).encode())
    write(f"{work}/{site}/api/status", b"{}")

# Verification: 50,000 small files, all current.
community("big", "www50k", 50000, lambda i: i // 500, 256, 4096)
# Full check: 20,000 small files.
community("small", "www20k", 20000, lambda i: i % 200, 512, 16384)
PY
# The generated files' writeback would otherwise run through the first cases.
sync

if wanted parallel; then
echo "== update run: 200 changed files of 24 KiB, 40 ms per request, vs aria2c -j 8"
serve "$WORK/www"
UPSTREAM_PORT=${ORIGIN##*:}
python3 "$here/latency_relay.py" "$UPSTREAM_PORT" 40 >"$WORK/relay-port" &
PIDS+=($!)
for _ in $(seq 50); do [[ -s "$WORK/relay-port" ]] && break; sleep 0.1; done
RELAY="http://127.0.0.1:$(head -1 "$WORK/relay-port")"
sed "s|@ORIGIN@|$RELAY|" "$WORK/aria.txt" >"$WORK/aria-list.txt"

OURS=() OURS_KB=() REF=() REF_KB=()
for r in $(seq "$REPEATS"); do
  rm -rf "$WORK/client" "$WORK/data" "$WORK/aria"
  cp -a "$WORK/client0" "$WORK/client"
  measure "$BIN/bench_update" "$RELAY" "$WORK/client" "$WORK/data" 8
  grep -q 'Atualização concluída: 200 arquivo' "$WORK/out" || { cat "$WORK/out" >&2; exit 1; }
  OURS+=("$SECS") OURS_KB+=("$KB")
  measure aria2c -q -j 8 --file-allocation=none --allow-overwrite=true --auto-file-renaming=false \
    --summary-interval=0 -d "$WORK/aria" -i "$WORK/aria-list.txt"
  REF+=("$SECS") REF_KB+=("$KB")
done
O=$(median "${OURS[@]}") A=$(median "${REF[@]}")
echo "launcher (downloads_simultaneos = 8): ${O}s median of ${OURS[*]}; peak RSS $(median "${OURS_KB[@]}") KiB"
echo "aria2c -j 8 --checksum=sha-256:       ${A}s median of ${REF[*]}; peak RSS $(median "${REF_KB[@]}") KiB"
echo "time ratio launcher/aria2c: $(ratio "$O" "$A")"
rm -rf "$WORK/client" "$WORK/data"
cp -a "$WORK/client0" "$WORK/client"
measure "$BIN/bench_update" "$RELAY" "$WORK/client" "$WORK/data" 1
echo "for comparison, one file at a time (downloads_simultaneos = 1): ${SECS}s"

fi

if wanted verify; then
echo "== verification of an unchanged 50,000-file client vs find -printf '%s %T@'"
serve "$WORK/www50k"
measure "$BIN/bench_update" "$ORIGIN" "$WORK/big" "$WORK/data50k" 8  # fills the hash cache
OURS=() OURS_KB=() REF=()
for r in $(seq "$REPEATS"); do
  measure "$BIN/bench_update" "$ORIGIN" "$WORK/big" "$WORK/data50k" 8
  grep -q 'Seu client está atualizado' "$WORK/out" || { cat "$WORK/out" >&2; exit 1; }
  OURS+=("$(awk '{print $1}' "$WORK/out")") OURS_KB+=("$KB") EVENTS=$(awk '{print $2}' "$WORK/out")
  measure find "$WORK/big" -type f -printf '%s %T@\n'
  REF+=("$SECS")
done
O=$(median "${OURS[@]}") F=$(median "${REF[@]}")
echo "launcher update run (manifest, verification, ${EVENTS} page events): ${O}s median of ${OURS[*]}; peak RSS $(median "${OURS_KB[@]}") KiB"
echo "find -printf:  ${F}s median of ${REF[*]}"
echo "time ratio launcher/find: $(ratio "$O" "$F")"
fi

if wanted full; then
echo "== full check of 20,000 small files vs find | xargs sha256sum"
serve "$WORK/www20k"
find "$WORK/small" -type f -exec cat {} + >/dev/null  # both sides read from the page cache
OURS=() OURS_KB=() REF=()
for r in $(seq "$REPEATS"); do
  measure "$BIN/bench_update" "$ORIGIN" "$WORK/small" "$WORK/data20k" 8 full
  grep -q 'Seu client está atualizado' "$WORK/out" || { cat "$WORK/out" >&2; exit 1; }
  OURS+=("$(awk '{print $1}' "$WORK/out")") OURS_KB+=("$KB")
  measure bash -c "find '$WORK/small' -type f -print0 | xargs -0 sha256sum"
  REF+=("$SECS")
done
O=$(median "${OURS[@]}") F=$(median "${REF[@]}")
echo "launcher full check on $(nproc) cores (manifest, hashing, page events): ${O}s median of ${OURS[*]}; peak RSS $(median "${OURS_KB[@]}") KiB"
echo "find | xargs sha256sum: ${F}s median of ${REF[*]}"
echo "speed ratio launcher/sha256sum: $(ratio "$F" "$O")"
fi
