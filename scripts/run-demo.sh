#!/usr/bin/env bash
# `make run`: starts the demo community on the loopback interface and the
# launcher against it, from a demo folder with a fresh data folder. The window
# build when a display is there, the web build (open its address in a browser)
# otherwise. Ctrl-C stops everything this script started.
#
# The demo community signs its releases as a real one would: its key is made
# once in demo/chave (outside the published tree), the tree is signed with it
# and the launcher that runs is built with its public key, in a build folder
# of its own (VDH_DEMO_BUILD, default build-demo) beside the unsigned one.
#
#   scripts/run-demo.sh [BUILD-DIR]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
build=$(cd "$build" && pwd)
demo="$root/demo"
keys="$demo/chave"

[[ -x "$build/bin/vordhelm-publish" ]] || { echo "Falta $build/bin/vordhelm-publish: rode 'make build' antes." >&2; exit 1; }
if [[ ! -f "$keys/release.key" ]]; then
  "$build/bin/vordhelm-publish" keygen --out "$keys"
fi
build_demo=${VDH_DEMO_BUILD:-$root/build-demo}
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then target=vordhelm-launcher; else target=vordhelm-launcher-web; fi
echo "Compilando o launcher da demonstração com a chave pública de $keys/release.pub…"
cmake -S "$root" -B "$build_demo" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVDH_TRUSTED_KEYS="$keys/release.pub" >/dev/null
cmake --build "$build_demo" -j "$(nproc)" --target "$target" >/dev/null

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  binary="$build_demo/bin/vordhelm-launcher"
else
  binary="$build_demo/bin/vordhelm-launcher-web"
  echo "Sem tela gráfica: usando o launcher web (abra o endereço que ele mostrar num navegador)."
fi
[[ -x "$binary" ]] || { echo "Falta $binary: a compilação do launcher da demonstração falhou." >&2; exit 1; }

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
origin="http://127.0.0.1:$port"

# The launcher as a player has it: its copy and launcher.ini side by side.
mkdir -p "$demo/launcher"
exe="$demo/launcher/Vordhelm-Launcher"
rm -f "$exe" "$exe.old" "$exe.new"
cp "$binary" "$exe"
cat >"$demo/launcher/launcher.ini" <<INI
# Demo: the community served by nginx on this machine.
servidor = $origin
pasta_instalacao = $demo/jogo
INI
# A fresh data folder: no saved choices, no hash cache.
rm -rf "$demo/dados"
mkdir -p "$demo/dados"

community_pid="" launcher_pid=""
cleanup() {
  trap - EXIT INT TERM
  [[ -n "$launcher_pid" ]] && kill "$launcher_pid" 2>/dev/null || true
  [[ -n "$community_pid" ]] && kill "$community_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

bash "$root/scripts/demo-community.sh" --build "$build" --port "$port" --launcher "$exe" \
  --key "$keys/release.key" &
community_pid=$!
for _ in $(seq 1 300); do
  curl -fsS -o /dev/null "$origin/api/status" 2>/dev/null && break
  kill -0 "$community_pid" 2>/dev/null || { echo "A comunidade de demonstração não subiu." >&2; exit 1; }
  sleep 0.1
done
echo "Comunidade de demonstração em $origin"

LOCALAPPDATA="$demo/dados" XDG_DATA_HOME="$demo/dados" "$exe" &
launcher_pid=$!
wait "$launcher_pid" || true
launcher_pid=""
