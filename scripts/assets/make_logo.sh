#!/usr/bin/env bash
# Paints ui/logo.webp: the "Q4 VORDHELM" wordmark in bevelled gold with a dark rim and a
# blood-red glow, on a transparent background. Drawn at twice the size it is shown (110 px
# tall) so it stays crisp on high-density screens.
# Usage: make_logo.sh OUT.webp   (needs ImageMagick, cwebp, fonts-linuxlibertine)
set -euo pipefail
out=${1:-ui/logo.webp}
font=$(fc-match -f '%{file}' 'Linux Libertine O:bold')
[[ $font == *LinLibertine_RB* ]] || { echo "fonts-linuxlibertine is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
W=1100 H=230 C=550

# White-on-black shape of everything that is gold: the name, the "Q4" crest and its rules.
convert -size ${W}x${H} xc:black -fill white -font "$font" -gravity north \
  -pointsize 140 -kerning 14 -annotate +0+58 'VORDHELM' \
  -pointsize 64 -kerning 10 -annotate +4+0 'Q4' \
  -gravity northwest \
  -draw "rectangle $((C - 200)),33 $((C - 55)),36" -draw "rectangle $((C + 55)),33 $((C + 200)),36" \
  -draw "polygon $((C - 55)),27 $((C - 45)),34.5 $((C - 55)),42 $((C - 65)),34.5" \
  -draw "polygon $((C + 55)),27 $((C + 65)),34.5 $((C + 55)),42 $((C + 45)),34.5" \
  -draw "rectangle $((C - 300)),212 $((C + 300)),214" -draw "polygon $C,205 $((C + 12)),213 $C,221 $((C - 12)),213" \
  "$tmp/mask.png"

# Metal: bright at the top of each letter, darker gold below, with a bevel from a soft light.
convert -size ${W}x$((H / 2)) gradient:'#fff0c2'-'#d6b066' \
  \( -size ${W}x$((H / 2)) gradient:'#c8a45a'-'#6e4c1b' \) -append "$tmp/gold.png"
convert "$tmp/mask.png" -blur 0x2.5 -shade 120x40 -auto-level -level 15%,100% "$tmp/bevel.png"
convert "$tmp/gold.png" "$tmp/bevel.png" -compose hardlight -composite \
  "$tmp/mask.png" -alpha off -compose copy-opacity -composite "$tmp/face.png"

# A dark rim keeps the letters apart from the background; the glow gives them heat.
convert "$tmp/mask.png" -morphology dilate disk:3 -blur 0x0.7 \
  \( +clone -fill '#1c0b07' -colorize 100 \) +swap -alpha off -compose copy-opacity -composite "$tmp/rim.png"
convert "$tmp/mask.png" -morphology dilate disk:4 -blur 0x16 -evaluate multiply 0.85 \
  \( +clone -fill '#d42a2f' -colorize 100 \) +swap -alpha off -compose copy-opacity -composite "$tmp/glow.png"
convert "$tmp/mask.png" -morphology dilate disk:3 -blur 0x6 -level 0,90% \
  \( +clone -fill black -colorize 100 \) +swap -alpha off -compose copy-opacity -composite \
  -geometry +0+5 "$tmp/shadow.png"

convert -size ${W}x${H} xc:none \
  "$tmp/glow.png" -compose over -composite \
  "$tmp/shadow.png" -geometry +0+5 -compose over -composite \
  "$tmp/rim.png" -geometry +0+0 -compose over -composite \
  "$tmp/face.png" -compose over -composite \
  -trim +repage -bordercolor none -border 18 "$tmp/logo.png"
cwebp -quiet -q 90 -alpha_q 100 -m 6 "$tmp/logo.png" -o "$out"
