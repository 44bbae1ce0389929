#!/bin/sh
# Makes tarven.png: a Large unit as the game draws it (palette 6 outline around 14,
# i.e. 170,85,0 around 255,255,85), each glyph pixel 6 wide and 7 high as the 4:3
# screen showed them, centred on black; and the web app's icons, the same blown up by whole
# numbers to the sizes browsers ask an installable page for. Needs ImageMagick.
set -eu
cd "$(dirname "$0")"
convert -size 9x9 'xc:rgb(170,85,0)' -fill 'rgb(255,255,85)' -draw 'rectangle 1,1 7,7' \
  -filter point -resize '54x63!' -background black -gravity center -extent 64x64 \
  -strip -define png:color-type=2 tarven.png
for size in 192 512; do
  convert tarven.png -filter point -resize "${size}x${size}" -strip -define png:color-type=2 "tarven-$size.png"
done
