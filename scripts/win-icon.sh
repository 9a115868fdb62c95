#!/usr/bin/env bash
# Builds the Windows icon group from the project's PNG icon images (one image
# per size: 256, 64, 48, 32 and 16 px), each entry with 32 bits per pixel.
set -euo pipefail
out=$1
shift
(($# > 0)) || { echo "win-icon.sh: no icon images given" >&2; exit 1; }
# Largest first, the order Windows' own icons use.
mapfile -t images < <(for f in "$@"; do echo "$(identify -format '%w' "$f") $f"; done | sort -rn | cut -d' ' -f2-)
convert "${images[@]}" -alpha set "$out"
