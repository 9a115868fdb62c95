# Sourced by the scripts that run the Windows build under wine: sets up the
# prefix inside the Windows build folder and one wineserver for the whole run.
#   source scripts/wine-prefix.sh WINDOWS-BUILD-DIR
# Leaves `wine` naming the wine program; the wineserver stops when the
# sourcing script exits.
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$(cd "$1" && pwd)/wineprefix}
# No Mono or Gecko installer prompts while the prefix is made: nothing here
# needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# The null graphics driver: the WebView2 window's tests make real windows,
# and opening an address goes through rundll32, which otherwise waits for a
# display.
# A crashed program ends at once with its backtrace on its error output. With
# the crash dialog, which nobody sees on the null driver, it would wait there
# until the test's time limit. The exit code wine then gives is not always
# the crash's, so the test runners look for wine's "Unhandled" line too.
wine_settings() {
  DISPLAY= "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
  DISPLAY= "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || true
}
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  DISPLAY= timeout 300 wineboot --init >/dev/null 2>&1 || true
  timeout 120 wineserver -w || true
  # A program's first window starts wine's desktop with the driver set at
  # that moment: a fresh prefix gets its settings in a session of its own, so
  # that the run's session starts with them.
  wine_settings
  timeout 120 wineserver -w || true
fi
# Left to itself the wineserver exits a moment after its last client, and a
# program starting in that moment fails at once with "wine client error:0:
# recvmsg: Connection reset by peer".
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wine_settings
