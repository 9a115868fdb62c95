#!/usr/bin/env bash
# Browser tests of the Windows build: its web build runs under wine, Debian's
# Chromium drives the page, nginx serves the community (tests/e2e/win).
#
#   scripts/test-win-e2e.sh [LINUX-BUILD-DIR] [WINDOWS-BUILD-DIR]
#
# One wineserver carries the whole run: wine rewrites HKCU\Volatile Environment
# (where LOCALAPPDATA would be taken from, over the test's own value) each time
# a wineserver starts, so the value is removed once, after the start.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
build_win=$(cd "${2:-build-win}" && pwd)
source "$root/scripts/wine-prefix.sh" "$build_win"
DISPLAY= "$wine" reg delete 'HKCU\Volatile Environment' /v LOCALAPPDATA /f >/dev/null 2>&1 || true

cd "$root/tests/e2e"
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent
VDH_BUILD_DIR="$build" VDH_WIN_BUILD_DIR="$build_win" VDH_WINE="$wine" \
  timeout 900 node --test --test-concurrency=1 win/*.test.mjs
