#!/usr/bin/env bash
# Runs the cross-built tests under wine, in a wine prefix of their own inside
# the build folder.
set -euo pipefail
build=${1:-build-win}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/$build/wineprefix}
# No Mono or Gecko installer prompts while the prefix is made, and no windows:
# the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  DISPLAY= timeout 300 wineboot --init >/dev/null 2>&1 || true
  timeout 120 wineserver -w || true
fi
# One wineserver for the whole run. Left to itself it exits a moment after its
# last client, and a test binary starting in that moment fails at once with
# "wine client error:0: recvmsg: Connection reset by peer".
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
# Windows without a display: the null graphics driver (the WebView2 window's
# tests make real windows; rundll32 would otherwise wait for a display).
DISPLAY= "$(command -v wine64 || echo /usr/lib/wine/wine64)" reg add 'HKCU\Software\Wine\Drivers' \
  /v Graphics /d null /f >/dev/null 2>&1 || true
cd "$build" && ctest --output-on-failure --timeout 600
