#!/usr/bin/env bash
# Runs the cross-built core tests under wine.
set -euo pipefail
build=${1:-build-win}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/$build/wineprefix}
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
cd "$build" && ctest --output-on-failure
