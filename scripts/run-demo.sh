#!/usr/bin/env bash
# `make run`: starts the demo community on the loopback interface and the
# launcher against it, from a demo folder. The window build when a display is
# there, the web build (open its address in a browser) otherwise. Ctrl-C stops
# everything this script started. The demo's data folder and client stay
# between runs, as a player's do; `make run-fresh` starts over.
#
# The demo community signs its releases as a real one would: its key is made
# once in demo/chave (outside the published tree), the tree is signed with it
# and the launcher that runs is built with its public key. Only what the demo
# runs is compiled, in one build folder of its own (VDH_DEMO_BUILD, default
# build-demo): the publisher first, to make the key, then the launcher; a key
# added to an existing build folder recompiles one file.
#
#   scripts/run-demo.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo="$root/demo"
keys="$demo/chave"
build=${VDH_DEMO_BUILD:-$root/build-demo}
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then target=vordhelm-launcher; else target=vordhelm-launcher-web; fi

# cmake's own progress lines, one per compiled file, so a first build shows it is moving.
compile() { # step-text target
  echo "$1"
  cmake --build "$build" -j "$(nproc)" --target "$2" | grep --line-buffered -E '^\[ *[0-9]+%\] Building' || true
  [[ -x "$build/bin/$2" ]] || { echo "A compilação de $2 falhou: rode 'cmake --build $build --target $2' para ver o erro." >&2; exit 1; }
}

if [[ ! -f "$keys/release.key" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDH_TRUSTED_KEYS= \
    -DVDH_ALLOW_UNSIGNED_UPDATES=ON >/dev/null
  compile "Compilando o publicador da demonstração (só na primeira vez)…" vordhelm-publish
  "$build/bin/vordhelm-publish" keygen --out "$keys"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDH_TRUSTED_KEYS="$keys/release.pub" \
  -DVDH_ALLOW_UNSIGNED_UPDATES=OFF >/dev/null
compile "Compilando o publicador da demonstração…" vordhelm-publish
compile "Compilando o launcher da demonstração com a chave pública de $keys/release.pub…" "$target"
binary="$build/bin/$target"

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

# The server's own announcement of its origin is left out: this script names it once, below.
bash "$root/scripts/demo-community.sh" --build "$build" --port "$port" --launcher "$exe" \
  --key "$keys/release.key" > >(grep --line-buffered -vx "$origin") &
community_pid=$!
for _ in $(seq 1 300); do
  curl -fsS -o /dev/null "$origin/api/status" 2>/dev/null && break
  kill -0 "$community_pid" 2>/dev/null || { echo "A comunidade de demonstração não subiu." >&2; exit 1; }
  sleep 0.1
done
echo "Servidor da comunidade de demonstração: $origin (o launcher fala com ele; não é a página)"
if [[ $target == vordhelm-launcher-web ]]; then
  echo "Sem tela gráfica: o launcher web vai mostrar o endereço da página, para abrir num navegador desta máquina."
fi

# The web build prints its page's address on a line of its own; it is the one
# address a player opens, so it is the one labelled.
label_page() {
  while IFS= read -r line; do
    if [[ $line == http://127.0.0.1:* ]]; then
      echo
      echo ">>> Página do launcher (abra no navegador): $line"
      echo
    else
      echo "$line"
    fi
  done
}
LOCALAPPDATA="$demo/dados" XDG_DATA_HOME="$demo/dados" "$exe" > >(label_page) &
launcher_pid=$!
wait "$launcher_pid" || true
launcher_pid=""
