#!/usr/bin/env bash
# A small demo community: generates a demo client, publishes it with news
# through vordhelm-publish and serves it with nginx on the loopback interface
# until interrupted.
#
#   scripts/demo-community.sh [--port N] [--dir DIR] [--build DIR] [--launcher FILE] [--key FILE] [--no-serve]
#
# --dir      where the client, the tree and nginx's files go (default demo/community)
# --launcher the launcher build to publish (the one the demo runs, so that it
#            does not replace itself); none by default
# --key      the community's release.key: the manifest is signed with it
#            (unsigned otherwise)
# --no-serve publish only
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port="" dir="$root/demo/community" build="$root/build" launcher="" key="" serve=1
while (($#)); do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --launcher) launcher=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --no-serve) serve=0; shift ;;
    *) echo "opção desconhecida: $1" >&2; exit 2 ;;
  esac
done
publish="$build/bin/vordhelm-publish"
[[ -x "$publish" ]] || { echo "Falta $publish: rode 'make build' antes." >&2; exit 1; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
client="$dir/client"

# Deterministic filler so that a second run publishes nothing new.
filler() { # file size seed
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import random, sys
path, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
r = random.Random(seed)
with open(path, "wb") as f:
    left = size
    while left:
        n = min(left, 1 << 16)
        f.write(r.randbytes(n))
        left -= n
PY
}

make_client() {
  local tmp="$client.novo"
  rm -rf "$tmp"
  mkdir -p "$tmp"/system/vdh_idioma/{pt,en}/Help "$tmp"/system/vdhtelas "$tmp"/SysTextures \
    "$tmp"/Maps "$tmp"/Sounds "$tmp"/Textures "$tmp"/Help
  cat >"$tmp/system/q4.exe" <<'GAME'
#!/bin/sh
# Stand-in for the game: shows that the launcher started it, with which
# language pack and loading screen in place.
cd "$(dirname "$0")" || exit 1
idioma=$(sed -n 's/^Idioma=//p' Core.int 2>/dev/null)
tela=$(head -c 40 ../SysTextures/VDHTelas.utx 2>/dev/null | tr -cd '[:print:]')
msg="Q4 Vordhelm (demonstração) iniciou.
Idioma: ${idioma:-?}
Tela de carregamento: ${tela:-?}"
echo "$msg"
echo "$(date '+%F %T') $msg" | tr '\n' ' ' >>../q4-demo.log
echo >>../q4-demo.log
if [ -n "${DISPLAY:-}" ] && command -v zenity >/dev/null 2>&1; then
  zenity --info --title="Q4 Vordhelm" --text="$msg" --timeout=20 &
elif [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  xmessage -center -timeout 20 "$msg" &
fi
sleep 20
GAME
  chmod 0755 "$tmp/system/q4.exe"
  printf '[Cliente]\nServidor=Q4 Vordhelm (demo)\nVersao=1\n' >"$tmp/system/vdh_client.ini"
  printf 'Idioma=Português\nBemVindo=Bem-vindo a Vordhelm\n' >"$tmp/system/Core.int"
  printf 'Idioma=Português\nBemVindo=Bem-vindo a Vordhelm\nSair=Sair\n' >"$tmp/system/vdh_idioma/pt/Core.int"
  printf 'Idioma=English\nBemVindo=Welcome to Vordhelm\nSair=Quit\n' >"$tmp/system/vdh_idioma/en/Core.int"
  printf 'Leia-me: como jogar em Vordhelm.\n' >"$tmp/system/vdh_idioma/pt/Help/LeiaMe.txt"
  printf 'Read me: how to play on Vordhelm.\n' >"$tmp/system/vdh_idioma/en/Help/LeiaMe.txt"
  printf 'Leia-me: como jogar em Vordhelm.\n' >"$tmp/Help/LeiaMe.txt"
  local i
  for i in 1 2 3; do
    { printf 'VDHTelas tela %d' "$i"; head -c 2000 /dev/zero; } >"$tmp/system/vdhtelas/Tela$i.utx"
  done
  cp "$tmp/system/vdhtelas/Tela1.utx" "$tmp/SysTextures/VDHTelas.utx"
  filler "$tmp/Maps/Vordhelm-Castelo.map" 1500000 1
  filler "$tmp/Maps/Vordhelm-Porto.map" 1200000 2
  filler "$tmp/Sounds/Ambiente.uax" 900000 3
  filler "$tmp/Textures/Pedras.utx" 700000 4
  # Same times on every generation, so a republish finds nothing changed.
  find "$tmp" -exec touch -h -d '2026-01-01 12:00:00 UTC' {} +
  rm -rf "$client"
  mv "$tmp" "$client"
}

make_news() {
  cat >"$dir/news.json" <<'NEWS'
[
  {"date": "15/12/2026", "title": "Temporada de inverno", "text": "A neve chegou a Vordhelm: novos eventos no castelo todas as noites."},
  {"date": "08/12/2026", "title": "Atualização 1.4", "text": "Mapas revisados, sons novos no porto e correções no cliente."},
  {"date": "01/12/2026", "title": "Bem-vindos ao servidor", "text": "Crie sua conta no site e junte-se à comunidade no Discord."}
]
NEWS
}

[[ -f "$client/system/q4.exe" ]] || make_client
make_news
args=(--client "$client" --out "$dir/tree" --news "$dir/news.json"
      --server-name "Q4 Vordhelm (demo)" --discord "https://discord.gg/q4vordhelm"
      --status-login true --status-game true --status-online 42)
if [[ -n "$launcher" ]]; then
  args+=(--launcher "$launcher" --launcher-name "$(basename "$launcher")")
fi
if [[ -n "$key" ]]; then
  args+=(--key "$key")
fi
"$publish" "${args[@]}"

((serve)) || exit 0
mkdir -p "$dir/nginx"
VDH_NGINX_DIR="$dir/nginx" exec bash "$root/scripts/serve-community.sh" "$dir/tree" $port
