#!/usr/bin/env bash
# Speed and memory of the launcher's download and hashing paths, each measured
# against a reference tool in the same run on the same data under /tmp.
#   bash bench/run.sh [BUILD_DIR] [CASE...]
# CASE is download, hash, tree or verify; all four when none is named. The
# download case alternates VDH_BENCH_REPEATS runs (default 5) of each side and
# compares their medians.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
BUILD=${1:-build}
shift || true
CASES=${*:-download hash tree verify}
REPEATS=${VDH_BENCH_REPEATS:-5}
wants() { [[ " $CASES " == *" $1 "* ]]; }
cmake --build "$BUILD" --target bench_download bench_hash -j 2 >/dev/null
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/vdh-bench.XXXXXX)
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
# best CMD... : the quicker of two runs, to soften noise from other work.
best() {
  measure "$@"
  local s1=$SECS k1=$KB
  measure "$@"
  if awk "BEGIN{exit !($s1 < $SECS)}"; then SECS=$s1 KB=$k1; fi
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
largest() { printf '%s\n' "$@" | sort -g | tail -1; }
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }
mib_s() { awk "BEGIN{printf \"%.0f\", ($2 > 0 ? $1 / 1048576 / $2 : 0)}"; }
BIG=$((1024 * 1024 * 1024))

echo "== generating data in $WORK"
if wants download || wants hash; then
  mkdir -p "$WORK/www/atualizacoes" "$WORK/www/api"
  echo '{}' >"$WORK/www/api/status"
  echo '{"files": []}' >"$WORK/www/api/launcher"
  head -c 1G /dev/urandom >"$WORK/www/atualizacoes/big1.bin"
fi
if wants hash; then
  head -c 1G /dev/urandom >"$WORK/big2.bin"
fi
if wants tree || wants verify; then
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
fi

if wants download; then
  echo "== download of 1 GiB from nginx on loopback (hashed while written) vs curl -o"
  VDH_NGINX_DIR="$WORK/nginx" bash "$root/scripts/serve-community.sh" "$WORK/www" >"$WORK/origin" &
  SERVER=$!
  for _ in $(seq 100); do [[ -s "$WORK/origin" ]] && break; sleep 0.1; done
  URL="$(head -1 "$WORK/origin")/atualizacoes/big1.bin"
  WANT=$(openssl dgst -sha256 -r "$WORK/www/atualizacoes/big1.bin" | cut -d' ' -f1)
  # Both sides leave the file's data to the system's writeback: the launcher
  # flushes a downloaded file on a thread of its own after putting it in
  # place, which nobody waits for.
  settle() { sync; sleep 1; }
  ours=() ours_kb=() theirs=() theirs_kb=()
  for _ in $(seq "$REPEATS"); do
    settle
    measure "$BIN/bench_download" "$URL" "$WANT" "$WORK/dl.bin"
    ours+=("$SECS") ours_kb+=("$KB")
    rm -f "$WORK/dl.bin"
    settle
    measure curl -s -o "$WORK/curl.bin" "$URL"
    theirs+=("$SECS") theirs_kb+=("$KB")
    rm -f "$WORK/curl.bin"
  done
  OURS_S=$(median "${ours[@]}") CURL_S=$(median "${theirs[@]}")
  echo "launcher: median ${OURS_S}s of ${ours[*]} ($(mib_s $BIG "$OURS_S") MiB/s), peak RSS $(largest "${ours_kb[@]}") KiB"
  echo "curl -o:  median ${CURL_S}s of ${theirs[*]} ($(mib_s $BIG "$CURL_S") MiB/s), peak RSS $(largest "${theirs_kb[@]}") KiB"
  echo "throughput ratio launcher/curl: $(ratio "$CURL_S" "$OURS_S")"
  kill "$SERVER" 2>/dev/null || true
  wait "$SERVER" 2>/dev/null || true
  SERVER=""
fi

if wants hash; then
  echo "== SHA-256 of two 1 GiB files: fileHash vs openssl dgst"
  BIG1="$WORK/www/atualizacoes/big1.bin"
  cat "$BIG1" "$WORK/big2.bin" >/dev/null
  best bash -c "'$BIN/bench_hash' file '$BIG1' && '$BIN/bench_hash' file '$WORK/big2.bin'"
  OURS_S=$SECS
  best openssl dgst -sha256 "$BIG1" "$WORK/big2.bin"
  REF_S=$SECS
  echo "launcher: ${OURS_S}s ($(mib_s $((2 * BIG)) "$OURS_S") MiB/s); openssl: ${REF_S}s ($(mib_s $((2 * BIG)) "$REF_S") MiB/s)"
  echo "throughput ratio launcher/openssl: $(ratio "$REF_S" "$OURS_S")"
fi

if wants tree; then
  echo "== SHA-256 of 20,000 small files on one core (the full check's own figure is in run-update.sh): fileHash vs find | xargs sha256sum"
  best "$BIN/bench_hash" tree "$WORK/small"
  OURS_S=$SECS
  best bash -c "find '$WORK/small' -type f -print0 | xargs -0 sha256sum >/dev/null"
  REF_S=$SECS
  echo "launcher: ${OURS_S}s; sha256sum: ${REF_S}s; throughput ratio launcher/sha256sum: $(ratio "$REF_S" "$OURS_S")"
fi

if wants verify; then
  echo "== verification of 20,000 unchanged files: cachedHash vs find -printf size and time"
  measure "$BIN/bench_hash" verify "$WORK/small"
  OURS_S=$(awk '{print $5}' "$WORK/out")
  best bash -c "find '$WORK/small' -type f -printf '%s %T@\n' >/dev/null"
  REF_S=$SECS
  echo "launcher (second pass): ${OURS_S}s; find -printf: ${REF_S}s; ratio launcher/find: $(ratio "$REF_S" "$OURS_S")"
fi
