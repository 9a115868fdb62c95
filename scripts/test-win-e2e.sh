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
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build_win/wineprefix}
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  DISPLAY= timeout 300 wineboot --init >/dev/null 2>&1 || true
  timeout 120 wineserver -w || true
fi
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
# Opening an address goes through rundll32, which waits for a display unless
# the graphics driver is the null one.
DISPLAY= "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
DISPLAY= "$wine" reg delete 'HKCU\Volatile Environment' /v LOCALAPPDATA /f >/dev/null 2>&1 || true

cd "$root/tests/e2e"
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent
VDH_BUILD_DIR="$build" VDH_WIN_BUILD_DIR="$build_win" VDH_WINE="$wine" \
  timeout 900 node --test --test-concurrency=1 win/*.test.mjs
