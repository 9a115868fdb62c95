#!/usr/bin/env bash
# Draws the launcher's icon (a dark steel shield with a red "Q4") with ImageMagick
# and writes the sizes the window and the Windows icon resource use to assets/icon/.
# The PNGs are committed; run this again only to change the design.
set -euo pipefail
out=${1:-assets/icon}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

shield="M 128,10 L 232,44 C 232,136 206,198 128,246 C 50,198 24,136 24,44 Z"
inner="M 128,26 L 218,55 C 217,135 194,188 128,229 C 62,188 39,135 38,55 Z"

# Rim: brushed bronze; body: near-black steel with a soft light from above.
convert -size 256x256 gradient:'#d8b26a'-'#5a3d17' \
  \( -size 256x256 xc:black -fill white -draw "path '$shield'" \) \
  -alpha off -compose copy_opacity -composite "$tmp/rim.png"
convert -size 256x256 radial-gradient:'#3a3f4b'-'#0a0c10' -roll +0-70 \
  \( -size 256x256 xc:black -fill white -draw "path '$inner'" \) \
  -alpha off -compose copy_opacity -composite "$tmp/body.png"
convert "$tmp/rim.png" "$tmp/body.png" -compose over -composite "$tmp/shield.png"

# The letters: deep red with a darker outline and a faint glow.
convert -size 256x256 xc:none -font DejaVu-Serif-Bold -pointsize 90 -gravity center \
  -fill '#ff2a1f' -stroke '#ff2a1f' -strokewidth 10 -annotate +0+2 'Q4' \
  -channel A -blur 0x8 -evaluate multiply 0.55 +channel "$tmp/glow.png"
convert -size 256x256 xc:none -font DejaVu-Serif-Bold -pointsize 90 -gravity center \
  -fill '#d4140c' -stroke '#4a0603' -strokewidth 3 -annotate +0+2 'Q4' "$tmp/text.png"
convert "$tmp/shield.png" "$tmp/glow.png" -compose over -composite \
  "$tmp/text.png" -compose over -composite "$tmp/icon256.png"

for size in 256 64 48 32 16; do
  convert "$tmp/icon256.png" -filter Lanczos -resize ${size}x${size} \
    -depth 8 -define png:color-type=6 "$out/icon-$size.png"
done
echo "icons written to $out"
