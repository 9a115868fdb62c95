#!/usr/bin/env bash
# Builds the Windows icon group (256, 64, 48, 32 and 16 px, 32 bits per pixel)
# from the project's PNG icon images: one image is scaled to every size, several
# are taken as they are. Without any image a plain emblem is drawn, so that the
# build never lacks its icon resource.
set -euo pipefail
out=$1
shift
convert=$(command -v convert)
if (($# == 0)); then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  "$convert" -size 256x256 xc:none \
    -fill '#17222e' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#c9a227' -draw 'polygon 128,36 204,128 128,220 52,128' \
    -fill '#17222e' -draw 'polygon 128,84 164,128 128,172 92,128' \
    "PNG32:$tmp/emblem.png"
  set -- "$tmp/emblem.png"
fi
if (($# == 1)); then
  "$convert" "$1" -alpha set -background none -define icon:auto-resize=256,64,48,32,16 "$out"
else
  "$convert" "$@" -alpha set "$out"
fi
