#!/usr/bin/env bash
# Runs the tests that start threads under ThreadSanitizer: the task queue and
# the worker pool, the update run and its gathering writer, the install with
# pause and cancel, the package download and the unpacking that follows it,
# downloads and their stall rule, cache saves, page events from many threads,
# status off the window's thread, the loopback HTTP server and the web host.
# BUILD_DIR is made with -DVDH_TSAN=ON (make build-tsan).
set -uo pipefail

build=${1:?build folder}
# Debian's libraries (curl, gtest) are not instrumented; a report from our own
# code halts the run with a failure.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

runs=(
  "pure_tests:HashCache*:GatherWriter*:TailFile*:PackageFollower*:TaskQueue*:WorkerPool*"
  "loopback_tests:UpdateRunTest.*:Bridge.*:DownloadTest.*:ParallelUpdateTest.*:BandwidthCapTest.*:LoopbackServer.*:PageServer.*"
  "system_tests:InstallFlow.*:PackageDownload.*:StallRule.*:HostileServer.*:WebHost.*"
)
failed=0
passed=0
for run in "${runs[@]}"; do
  bin=${run%%:*}
  filter=${run#*:}
  if nice -n 10 "$build/bin/$bin" --gtest_filter="$filter" >"$build/tsan-$bin.log" 2>&1; then
    echo "tsan $bin ($filter): clean"
    passed=$((passed + 1))
  else
    echo "tsan $bin ($filter): FAILED (see $build/tsan-$bin.log)"
    grep -m3 -A12 'WARNING: ThreadSanitizer' "$build/tsan-$bin.log" || tail -20 "$build/tsan-$bin.log"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
