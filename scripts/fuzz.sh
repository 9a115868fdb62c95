#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD_DIR (made with -DVDH_FUZZ=ON).
#   scripts/fuzz.sh BUILD_DIR smoke   each kept corpus case once (the regression
#                                     cases), then FUZZ_SMOKE_SECONDS (4) of fuzzing
#   scripts/fuzz.sh BUILD_DIR full    up to FUZZ_RUNS (10^7) executions or
#                                     FUZZ_SECONDS (1800) per target, whichever first
# New inputs go to BUILD_DIR/fuzz-work, never into the repository's corpus; a
# crash leaves its input in BUILD_DIR/fuzz-crashes and fails the run. Prints
# one line per target: executions, seconds, executions per second.
set -uo pipefail

build=${1:?build folder}
mode=${2:-smoke}
root=$(cd "$(dirname "$0")/.." && pwd)
# The targets as fuzz/CMakeLists.txt lists them.
read -r -a targets <<<"$(sed -n 's/^set(VDH_FUZZ_TARGETS \(.*\))$/\1/p' "$root/fuzz/CMakeLists.txt")"
((${#targets[@]})) || { echo "fuzz: no targets found in fuzz/CMakeLists.txt"; exit 1; }
work="$build/fuzz-work"
crashes="$build/fuzz-crashes"
mkdir -p "$work" "$crashes"

failed=0
passed=0
for t in "${targets[@]}"; do
  bin="$build/bin/${t}_fuzz"
  corpus="$root/fuzz/corpus/$t"
  mkdir -p "$work/$t"
  if [[ ! -x "$bin" ]]; then
    echo "fuzz $t: FAILED (no binary at $bin)"
    failed=$((failed + 1))
    continue
  fi
  if [[ $mode == smoke ]]; then
    # Every kept case, crashes found earlier included, must pass on its own.
    if ! "$bin" "$corpus"/* >"$work/$t.regress.log" 2>&1; then
      echo "fuzz $t: FAILED on a kept corpus case (see $work/$t.regress.log)"
      failed=$((failed + 1))
      continue
    fi
    args=(-max_total_time="${FUZZ_SMOKE_SECONDS:-4}")
  else
    args=(-runs="${FUZZ_RUNS:-10000000}" -max_total_time="${FUZZ_SECONDS:-1800}")
  fi
  start=$(date +%s.%N)
  nice -n "${FUZZ_NICE:-10}" "$bin" "${args[@]}" -print_final_stats=1 -max_len=65536 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/$t-" "$work/$t" "$corpus" \
    >"$work/$t.log" 2>&1
  rc=$?
  secs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
  rate=$(awk -v n="${execs:-0}" -v s="$secs" 'BEGIN { printf "%d", (s > 0 ? n / s : 0) }')
  if ((rc != 0)); then
    echo "fuzz $t: FAILED after ${execs:-?} executions (see $work/$t.log, $crashes)"
    failed=$((failed + 1))
  else
    echo "fuzz $t: $execs executions in $secs s ($rate/s)"
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
