#!/usr/bin/env bash
# Speed and memory of a client install (resumable verified download of a
# ~1 GiB package of ~2,000 files, unpacked while it arrives) against curl -o
# followed by bsdtar -xf, on the same package from nginx on loopback, in the
# same run: VDH_BENCH_REPEATS alternating runs of each (default 5), medians.
#   bash bench/run-install.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
REPEATS=${VDH_BENCH_REPEATS:-5}
cmake --build "$BUILD" --target bench_install -j 2 >/dev/null
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/vdh-bench-install.XXXXXX)
SERVER=""

cleanup() {
  [[ -n "$SERVER" ]] && kill "$SERVER" 2>/dev/null || true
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
largest() { printf '%s\n' "$@" | sort -g | tail -1; }
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }

echo "== building a ~1 GiB client package of ~2,000 files in $WORK"
python3 - "$WORK/src/Cliente" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(11)
os.makedirs(os.path.join(root, "system"))
with open(os.path.join(root, "system", "q4.exe"), "wb") as f:
    f.write(os.urandom(32 << 20))
open(os.path.join(root, "system", "vdh_client.ini"), "wb").close()
# Half of each file repeats itself, so deflate has work to do as it would on
# game data; the sizes spread from a few KiB to about a MiB.
for i in range(2000):
    d = os.path.join(root, "base", "pak%02d" % (i % 40))
    os.makedirs(d, exist_ok=True)
    n = random.randint(4 << 10, 1000 << 10)
    half = os.urandom(n // 4)
    with open(os.path.join(d, "f%04d.dat" % i), "wb") as f:
        f.write(os.urandom(n // 2) + half + half)
PY
mkdir -p "$WORK/www/download" "$WORK/www/api"
echo '{}' >"$WORK/www/api/status"
echo '{"files": []}' >"$WORK/www/api/launcher"
(cd "$WORK/src" && zip -qr1 "$WORK/www/download/pacote.zip" Cliente)
rm -rf "$WORK/src"
PACKAGE=$WORK/www/download/pacote.zip
SIZE=$(stat -c %s "$PACKAGE")
SHA=$(openssl dgst -sha256 -r "$PACKAGE" | cut -d' ' -f1)
# Every run starts with nothing left for the disk to write from the one before.
settle() { sync; sleep 1; }
settle

VDH_NGINX_DIR="$WORK/nginx" bash "$root/scripts/serve-community.sh" "$WORK/www" >"$WORK/origin" &
SERVER=$!
for _ in $(seq 100); do [[ -s "$WORK/origin" ]] && break; sleep 0.1; done
URL="$(head -1 "$WORK/origin")/download/pacote.zip"

echo "== install of $SIZE bytes: launcher vs curl -o + bsdtar -xf"
ours=() ours_kb=() theirs=() theirs_kb=()
for _ in $(seq "$REPEATS"); do
  measure "$BIN/bench_install" "$URL" "$SIZE" "$SHA" "$WORK/ours"
  ours+=("$SECS") ours_kb+=("$KB")
  [[ -f "$WORK/ours/system/q4.exe" ]] || { echo "launcher install incomplete" >&2; exit 1; }
  rm -rf "$WORK/ours"
  settle
  mkdir -p "$WORK/ref"
  measure bash -c "curl -s -o '$WORK/ref/pacote.zip' '$URL' && bsdtar -xf '$WORK/ref/pacote.zip' -C '$WORK/ref'"
  theirs+=("$SECS") theirs_kb+=("$KB")
  rm -rf "$WORK/ref"
  settle
done
OURS_S=$(median "${ours[@]}") REF_S=$(median "${theirs[@]}")
echo "launcher (download with SHA-256, unpacked meanwhile): median ${OURS_S}s of ${ours[*]}, peak RSS $(largest "${ours_kb[@]}") KiB"
echo "curl -o + bsdtar -xf (no hash check):                 median ${REF_S}s of ${theirs[*]}, peak RSS $(largest "${theirs_kb[@]}") KiB"
echo "time ratio launcher/reference: $(ratio "$OURS_S" "$REF_S")"
