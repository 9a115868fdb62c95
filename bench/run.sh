#!/usr/bin/env bash
# Speed and memory of the launcher's download and hashing paths, each measured
# against a reference tool in the same run on the same data under /tmp.
#   bash bench/run.sh [BUILD_DIR]
set -euo pipefail

BUILD=${1:-build}
cmake --build "$BUILD" --target bench_server bench_download bench_hash -j 2 >/dev/null
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/vdh-bench.XXXXXX)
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
# best CMD... : the quicker of two runs, to soften noise from other work.
best() {
  measure "$@"
  local s1=$SECS k1=$KB
  measure "$@"
  if awk "BEGIN{exit !($s1 < $SECS)}"; then SECS=$s1 KB=$k1; fi
}
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }
mib_s() { awk "BEGIN{printf \"%.0f\", ($2 > 0 ? $1 / 1048576 / $2 : 0)}"; }

echo "== generating data in $WORK"
head -c 1G /dev/urandom >"$WORK/big1.bin"
head -c 1G /dev/urandom >"$WORK/big2.bin"
python3 - "$WORK/small" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
for i in range(20000):
    d = os.path.join(root, "d%03d" % (i % 200))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.dat" % i), "wb") as f:
        f.write(os.urandom(random.randint(512, 16384)))
PY
BIG=$((1024 * 1024 * 1024))
cat "$WORK"/big1.bin "$WORK"/big2.bin >/dev/null
WANT=$(openssl dgst -sha256 -r "$WORK/big1.bin" | cut -d' ' -f1)

echo "== download of 1 GiB over loopback (hashed while written) vs curl -o"
mkfifo "$WORK/ctl"
"$BIN/bench_server" "$WORK/big1.bin" <"$WORK/ctl" >"$WORK/port" &
SERVER=$!
exec 3>"$WORK/ctl"
for _ in $(seq 50); do [[ -s "$WORK/port" ]] && break; sleep 0.1; done
URL="http://127.0.0.1:$(head -1 "$WORK/port")/file"

measure "$BIN/bench_download" "$URL" "$WORK/dl.bin"
OURS_S=$SECS OURS_KB=$KB
[[ "$(cat "$WORK/out")" == "$WANT" ]] || { echo "download hash mismatch" >&2; exit 1; }
rm -f "$WORK/dl.bin"
measure "$BIN/bench_download" --no-hash "$URL" "$WORK/dl.bin"
BARE_S=$SECS
rm -f "$WORK/dl.bin"
measure curl -s -o "$WORK/curl.bin" "$URL"
CURL_S=$SECS CURL_KB=$KB
rm -f "$WORK/curl.bin"
echo "launcher: ${OURS_S}s ($(mib_s $BIG "$OURS_S") MiB/s), peak RSS ${OURS_KB} KiB"
echo "curl -o:  ${CURL_S}s ($(mib_s $BIG "$CURL_S") MiB/s), peak RSS ${CURL_KB} KiB"
echo "launcher without hashing: ${BARE_S}s ($(mib_s $BIG "$BARE_S") MiB/s)"
echo "throughput ratio launcher/curl: $(ratio "$CURL_S" "$OURS_S") (without hashing: $(ratio "$CURL_S" "$BARE_S"))"
exec 3>&-
wait "$SERVER" 2>/dev/null || true
SERVER=""

echo "== SHA-256 of two 1 GiB files: fileHash vs openssl dgst"
best bash -c "'$BIN/bench_hash' file '$WORK/big1.bin' && '$BIN/bench_hash' file '$WORK/big2.bin'"
OURS_S=$SECS
best openssl dgst -sha256 "$WORK/big1.bin" "$WORK/big2.bin"
REF_S=$SECS
echo "launcher: ${OURS_S}s ($(mib_s $((2 * BIG)) "$OURS_S") MiB/s); openssl: ${REF_S}s ($(mib_s $((2 * BIG)) "$REF_S") MiB/s)"
echo "throughput ratio launcher/openssl: $(ratio "$REF_S" "$OURS_S")"

echo "== SHA-256 of 20,000 small files: fileHash vs find | xargs sha256sum"
best "$BIN/bench_hash" tree "$WORK/small"
OURS_S=$SECS
best bash -c "find '$WORK/small' -type f -print0 | xargs -0 sha256sum >/dev/null"
REF_S=$SECS
echo "launcher: ${OURS_S}s; sha256sum: ${REF_S}s; throughput ratio launcher/sha256sum: $(ratio "$REF_S" "$OURS_S")"

echo "== verification of 20,000 unchanged files: cachedHash vs find -printf size and time"
measure "$BIN/bench_hash" verify "$WORK/small"
OURS_S=$(awk '{print $5}' "$WORK/out")
best bash -c "find '$WORK/small' -type f -printf '%s %T@\n' >/dev/null"
REF_S=$SECS
echo "launcher (second pass): ${OURS_S}s; find -printf: ${REF_S}s; ratio launcher/find: $(ratio "$REF_S" "$OURS_S")"
