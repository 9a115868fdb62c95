#!/usr/bin/env bash
# Speed and memory of a client install (resumable verified download of a
# ~1 GiB package, then its extraction) against curl -o followed by bsdtar -xf,
# on the same package over loopback in the same run.
#   bash bench/run-install.sh [BUILD_DIR]
set -euo pipefail

BUILD=${1:-build}
cmake --build "$BUILD" --target bench_server bench_install -j 2 >/dev/null
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/vdh-bench-install.XXXXXX)
SERVER=""

cleanup() {
  exec 3>&- 2>/dev/null || true
  [[ -n "$SERVER" ]] && kill "$SERVER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# measure CMD... : runs once, sets SECS (wall clock) and KB (peak resident set).
measure() {
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >"$WORK/out"
  read -r SECS KB <"$WORK/time"
}
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }

echo "== building a ~1 GiB client package in $WORK"
mkdir -p "$WORK/src/Cliente/system" "$WORK/src/Cliente/maps"
head -c 512M /dev/urandom >"$WORK/src/Cliente/system/q4.exe"
: >"$WORK/src/Cliente/system/vdh_client.ini"
for i in $(seq 1 64); do head -c 8M /dev/urandom >"$WORK/src/Cliente/maps/m$i.map"; done
(cd "$WORK/src" && zip -qr1 "$WORK/pacote.zip" Cliente)
rm -rf "$WORK/src"
SIZE=$(stat -c %s "$WORK/pacote.zip")
SHA=$(openssl dgst -sha256 -r "$WORK/pacote.zip" | cut -d' ' -f1)
cat "$WORK/pacote.zip" >/dev/null

mkfifo "$WORK/ctl"
"$BIN/bench_server" "$WORK/pacote.zip" <"$WORK/ctl" >"$WORK/port" &
SERVER=$!
exec 3>"$WORK/ctl"
for _ in $(seq 50); do [[ -s "$WORK/port" ]] && break; sleep 0.1; done
URL="http://127.0.0.1:$(head -1 "$WORK/port")/file"

echo "== install of $SIZE bytes: launcher vs curl -o + bsdtar -xf"
measure "$BIN/bench_install" "$URL" "$SIZE" "$SHA" "$WORK/ours"
OURS_S=$SECS OURS_KB=$KB
[[ -f "$WORK/ours/system/q4.exe" ]] || { echo "launcher install incomplete" >&2; exit 1; }
rm -rf "$WORK/ours"

mkdir -p "$WORK/ref"
measure bash -c "curl -s -o '$WORK/ref/pacote.zip' '$URL' && bsdtar -xf '$WORK/ref/pacote.zip' -C '$WORK/ref'"
REF_S=$SECS REF_KB=$KB
rm -rf "$WORK/ref"

echo "launcher (download with SHA-256, then extraction): ${OURS_S}s, peak RSS ${OURS_KB} KiB"
echo "curl -o + bsdtar -xf (no hash check):               ${REF_S}s, peak RSS ${REF_KB} KiB"
echo "speed ratio launcher/reference: $(ratio "$REF_S" "$OURS_S")"
