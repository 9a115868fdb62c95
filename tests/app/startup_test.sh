#!/usr/bin/env bash
# One start-up case of the real launcher, run by ctest inside xvfb-run:
#   startup_test.sh <case> <launcher executable> <source dir> <build dir>
# Each case runs a copy of the executable in a fresh temp folder, with
# LOCALAPPDATA pointing into it.
set -euo pipefail
case_name=$1
exe=$2
src=$3
build=$4

work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$exe" "$work/vordhelm-launcher"
export LOCALAPPDATA="$work/appdata"
mkdir -p "$build/artifacts"

fail() {
  echo "FAIL ($case_name): $*" >&2
  [[ -f $work/err ]] && sed 's/^/  launcher: /' "$work/err" >&2
  exit 1
}

start_launcher() {
  "$work/vordhelm-launcher" >"$work/out" 2>"$work/err" &
  pid=$!
}

# The launcher's listener, found among the process's own sockets.
wait_port() {
  for _ in $(seq 300); do
    port=$(ss -ltnpH 'src 127.0.0.1' 2>/dev/null | grep "pid=$pid," |
      sed -nE 's/.*127\.0\.0\.1:([0-9]+).*/\1/p' | head -n1 || true)
    [[ -n $port ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the launcher ended before listening"
    sleep 0.1
  done
  fail "no loopback listener after 30 s"
}

# Each search walks the window tree; a window that goes away during the walk
# (the web view makes and drops some while it starts) ends that walk with
# BadWindow, so the search is repeated until the deadline.
wait_window() {
  for _ in $(seq 240); do
    wid=$(xdotool search --all --pid "$pid" --name '^Q4 Vordhelm$' 2>/dev/null | head -n1 || true)
    [[ -n $wid ]] && return 0
    sleep 0.25
  done
  fail "no window titled \"Q4 Vordhelm\""
}

# Waits until the size hints pin the window to one size. GTK may map the window
# first and publish the hints on its next layout pass, so a single read races.
wait_fixed_size_hints() {
  local hints
  for _ in $(seq 40); do
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS 2>/dev/null)
    grep -q "minimum size: $1 by $2" <<<"$hints" && grep -q "maximum size: $1 by $2" <<<"$hints" && return 0
    sleep 0.25
  done
  echo "$hints" >&2
  return 1
}

# Waits until the window shows more than a blank surface (the page has been drawn).
wait_drawn() {
  for _ in $(seq 120); do
    colours=$(import -window "$wid" png:- 2>/dev/null | convert png:- -format '%k' info: 2>/dev/null || echo 0)
    ((colours > 8)) && return 0
    sleep 0.25
  done
  fail "the window stayed blank"
}

# Asks the window to close as a window manager does (WM_DELETE_WINDOW).
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
wid = int(sys.argv[1])
ev = Event()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = wid
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, wid, 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

wait_exit() {
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      set +e
      wait "$pid"
      code=$?
      set -e
      pid=""
      return 0
    fi
    sleep 0.1
  done
  fail "the launcher did not end"
}

http() { curl -s --max-time 10 -o "$work/body" -D "$work/headers" -w '%{http_code}' "http://127.0.0.1:$port$1"; }
header() { tr -d '\r' <"$work/headers" | sed -n "s/^$1: //Ip" | head -n1; }

# Runs a command where no loopback port can be had: in a network namespace of
# its own whose ephemeral port range is two ports, both held by listeners.
without_free_ports() {
  local ns=(unshare -n)
  unshare -n true 2>/dev/null || ns=(unshare -rn)
  "${ns[@]}" true 2>/dev/null || {
    echo "SKIP: no network namespace available" >&2
    exit 77
  }
  "${ns[@]}" bash -c '
    echo "40000 40001" >/proc/sys/net/ipv4/ip_local_port_range || exit 77
    ready=$(mktemp -u)
    python3 -c "
import socket, sys, time
held = []
for port in (40000, 40001):
    s = socket.socket()
    s.bind((\"127.0.0.1\", port))
    s.listen()
    held.append(s)
open(sys.argv[1], \"w\").close()
time.sleep(120)" "$ready" &
    holder=$!
    for _ in $(seq 300); do [[ -f $ready ]] && break; sleep 0.1; done
    rm -f "$ready"
    "$@"
    code=$?
    kill $holder
    exit $code' bash "$@"
}

case $case_name in
page)
  start_launcher
  wait_port
  [[ $(http /index.html) == 301 ]] || fail "/index.html did not redirect"
  [[ $(header Location) == ./ ]] || fail "/index.html redirected to '$(header Location)'"
  [[ $(http /) == 200 ]] || fail "/ is not served"
  cmp -s "$work/body" "$src/ui/index.html" || fail "/ differs from ui/index.html"
  [[ $(header Content-Type) == "text/html; charset=utf-8" ]] || fail "content type $(header Content-Type)"
  [[ $(http /x/index.html) == 301 && $(header Location) == ./ ]] || fail "/x/index.html"
  [[ $(http /nao-existe.png) == 404 ]] || fail "missing file is not 404"
  wait_window
  read -r width height < <(xwininfo -id "$wid" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
  [[ "$width x $height" == "1100 x 660" ]] || fail "client area is $width x $height"
  read -r left top < <(xwininfo -id "$wid" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y}')
  [[ "$left,$top" == "410,210" ]] || fail "window at $left,$top, not centred"
  # Not resizable: minimum and maximum size hints both hold the fixed size.
  wait_fixed_size_hints 1100 660 || fail "window is resizable"
  icons=$(xprop -len 10000000 -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]*' | tr -dc '0-9\n' | sort -n | xargs)
  [[ $icons == "16 32 48 64 256" ]] || fail "window icons: $icons"
  wait_drawn
  import -window root "$build/artifacts/startup.png"
  [[ -d $LOCALAPPDATA/Q4Vordhelm/webview ]] || fail "no browser profile in the data folder"
  ;;
old_file)
  echo "launcher replaced by a self-update" >"$work/vordhelm-launcher.old"
  start_launcher
  wait_port
  [[ ! -e $work/vordhelm-launcher.old ]] || fail "the .old file is still there"
  ;;
data_folder)
  # Without LOCALAPPDATA: XDG_DATA_HOME, and without any of them the executable's folder.
  export LOCALAPPDATA="" XDG_DATA_HOME="$work/xdg"
  start_launcher
  wait_port
  [[ -d $work/xdg/Q4Vordhelm ]] || fail "no data folder under XDG_DATA_HOME"
  kill "$pid"
  wait_exit
  unset XDG_DATA_HOME HOME
  start_launcher
  wait_port
  [[ -d $work/Q4Vordhelm ]] || fail "no data folder beside the executable"
  ;;
close)
  start_launcher
  wait_port
  wait_window
  close_window "$wid"
  wait_exit
  ((code == 0)) || fail "exit code $code after closing the window"
  [[ -f $LOCALAPPDATA/Q4Vordhelm/arquivos.json ]] || fail "hash cache not saved on the way out"
  ;;
listener_failure)
  set +e
  without_free_ports env -u DISPLAY -u WAYLAND_DISPLAY "$work/vordhelm-launcher" \
    >"$work/out" 2>"$work/err"
  code=$?
  set -e
  ((code != 77)) || exit 77
  ((code == 1)) || fail "exit code $code"
  grep -q '^Não foi possível iniciar o launcher: .' "$work/err" || fail "no start-up message on stderr"
  ;;
listener_failure_dialog)
  (without_free_ports "$work/vordhelm-launcher" >"$work/out" 2>"$work/err") &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --name '^Q4 Vordhelm$' | head -n1) || fail "no message box"
  sleep 1
  import -window root "$build/artifacts/startup-fatal.png"
  close_window "$wid"
  wait_exit
  ((code != 77)) || exit 77
  ((code == 1)) || fail "exit code $code after the message box"
  grep -q '^Não foi possível iniciar o launcher: .' "$work/err" || fail "message text"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
