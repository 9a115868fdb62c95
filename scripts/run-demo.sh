#!/usr/bin/env bash
# Placeholder until the demo community lands: starts the launcher window.
set -euo pipefail
build=${1:-build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Sem tela gráfica (DISPLAY não definido): não é possível abrir a janela do launcher." >&2
  exit 1
fi
exec "$build/bin/vordhelm-launcher"
