#!/usr/bin/env bash
# Makes the labelled pictures of the shop and the battle (docs/shop-explained.png and
# docs/battle-explained.png) from the game's own screens: tarven-picture plays a scripted
# game on the headless machine and saves its screen as F12 does, and ImageMagick writes
# the labels over it. Before it labels a picture it checks that each label's target has
# the colour of what the label names, so that a change to the game's screens, or to the
# keys below, stops it rather than labelling the wrong thing.
#
# usage: docs/make-pictures.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: docs/; BUILD_DIR holds
#        tarven-picture, as every build of the desktop game does)
# Needs ImageMagick's convert and the DejaVu fonts (Debian's imagemagick, fonts-dejavu-core).
set -euo pipefail
build="${1:?usage: make-pictures.sh BUILD_DIR [OUT_DIR]}"
here="$(cd "$(dirname "$0")" && pwd)"
out="${2:-$here}"
picture="$build/tarven-picture"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -x "$picture" ] || { echo "make-pictures: no $picture: build the project first" >&2; exit 1; }
[ -f "$font" ] || { echo "make-pictures: no $font (Debian's fonts-dejavu-core)" >&2; exit 1; }
command -v convert >/dev/null || { echo "make-pictures: needs ImageMagick's convert" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s ' "$1"; done; }

# The screenshot is 1280 x 960: a game pixel (x, y) covers 4 x 4.8 of its pixels.
px() { echo $(($1 * 4 + 2)); }
py() { echo $((($2 * 48 + 24) / 10)); }

# expect SHOT GX GY COLOUR WHAT: the game pixel (GX, GY) of SHOT has COLOUR (srgb(r,g,b)).
expect() {
  local got
  got="$(convert "$1" -format "%[pixel:p{$(px "$2"),$(py "$2" "$3")}]" info:)"
  [ "$got" = "$4" ] || { echo "make-pictures: $(basename "$1"): $5 at ($2, $3) is $got, not $4" >&2; exit 1; }
}

# The labels, gathered as ImageMagick arguments. label X Y TEXT: white text on a dark box
# with its top left at (X, Y) of the screenshot. arrow X1 Y1 X2 Y2: a white line from
# (X1, Y1) whose head points at (X2, Y2), stopping just short of it so that it hides
# nothing of what it points at. path X1 Y1 X2 Y2 X3 Y3: a dashed line from (X1, Y1) through
# (X2, Y2) to (X3, Y3), open round (X2, Y2).
args=()
label() {
  args+=(\( -background '#000000d8' -fill white -font "$font" -pointsize 26 -bordercolor '#000000d8' \
    "label:$3" -border 8 -bordercolor white -border 2 \) -geometry "+$1+$2" -composite)
}
arrow() {
  local line head
  read -r line head < <(awk -v x1="$1" -v y1="$2" -v x2="$3" -v y2="$4" 'BEGIN {
    d = sqrt((x2 - x1) ^ 2 + (y2 - y1) ^ 2); ux = (x2 - x1) / d; uy = (y2 - y1) / d
    tx = x2 - 8 * ux; ty = y2 - 8 * uy; bx = tx - 18 * ux; by = ty - 18 * uy
    printf "%d,%d,%d,%d %d,%d,%d,%d,%d,%d\n", x1, y1, bx, by, tx, ty, bx + 8 * uy, by - 8 * ux, bx - 8 * uy, by + 8 * ux }')
  IFS=, read -r a b c d <<<"$line"
  IFS=, read -r e f g h i j <<<"$head"
  args+=(-stroke black -strokewidth 7 -draw "line $a,$b $c,$d" -stroke white -strokewidth 3 -draw "line $a,$b $c,$d"
    -fill white -stroke black -strokewidth 1 -draw "polygon $e,$f $g,$h $i,$j" -stroke none)
}
path() {
  local x y
  for end in "$1 $2" "$5 $6"; do
    read -r x y <<<"$end"
    read -r x y < <(awk -v x1="$x" -v y1="$y" -v x2="$3" -v y2="$4" 'BEGIN {
      d = sqrt((x2 - x1) ^ 2 + (y2 - y1) ^ 2); printf "%d %d\n", x2 - 14 * (x2 - x1) / d, y2 - 14 * (y2 - y1) / d }')
    args+=(-fill none -stroke white -strokewidth 3 -draw "stroke-dasharray 14 10 path 'M ${end/ /,} L $x,$y'" -stroke none)
  done
}
finish() {
  convert "$1" "${args[@]}" +set date:create +set date:modify -define png:exclude-chunks=date,time "$2"
  args=()
  echo "made $2"
}

yellow=srgb\(255,255,85\) brown=srgb\(170,85,0\) green=srgb\(85,255,85\) darkgreen=srgb\(0,170,0\)
white=srgb\(255,255,255\)

# The shop: Yellow has bought a Medium unit (30 left) and its cursor stays on that row;
# Green has bought a Large one (40 left) and gone down to the Small units' row.
shop="$work/shop.png"
# shellcheck disable=SC2046
"$picture" "$shop" 1 shop x a 4 2 2
expect "$shop" 113 160 "$yellow" "Yellow's money bar"
expect "$shop" 117 170 "$brown" "Yellow's price bar"
expect "$shop" 207 150 "$green" "Green's money bar"
expect "$shop" 203 165 "$darkgreen" "Green's price bar"
expect "$shop" 90 55 "$white" "Yellow's cursor"
expect "$shop" 290 75 "$white" "Green's cursor"
expect "$shop" 60 55 "$white" "Yellow's second dot of Medium units"
expect "$shop" 35 35 "$yellow" "Yellow's Large unit"

label 500 112 "Green's half: the
same, its bars the
other way round"
label 500 400 "money"
arrow 500 425 454 730
arrow 606 425 830 670
label 500 560 "price under
the cursor"
arrow 500 600 470 780
arrow 670 600 814 770
label 214 186 "cursor"
arrow 312 214 368 258
label 170 304 "how many
you have"
arrow 222 306 230 276
label 170 394 "the four units:
large to tiny"
arrow 170 420 154 370
arrow 170 440 150 456
label 200 534 "steady aim"
arrow 200 552 154 552
label 200 606 "heavy shell"
arrow 200 624 170 624
label 84 870 "both cursors on OK and a buy key:
the battle begins"
arrow 150 872 150 848
finish "$shop" "$out/shop-explained.png"

# The battle: both sides have placed their three units and missed three times between
# them; now Green aims, twelve steps up from the centre.
battle="$work/battle.png"
# shellcheck disable=SC2046
"$picture" "$battle" 1 battle $(repeat x 6) $(repeat 2 6) a \
  $(repeat w 25) s $(repeat d 10) $(repeat x 20) s $(repeat d 40) $(repeat w 15) s \
  $(repeat 8 25) 5 $(repeat 4 30) $(repeat 2 25) 5 $(repeat 6 10) $(repeat 2 35) 5 \
  $(repeat q 5) d $(repeat 9 5) 4 $(repeat q 5) d $(repeat 8 12)
expect "$battle" 170 73 "$green" "Green's aim"
expect "$battle" 21 85 "$white" "Yellow's wall dot"
expect "$battle" 299 85 "$white" "Green's wall dot"
expect "$battle" 60 60 "$yellow" "Yellow's Medium unit"
expect "$battle" 230 110 "$green" "Green's Large unit"
expect "$battle" 135 170 srgb\(97,97,97\) "the third lit segment of the misses"
expect "$battle" 145 170 srgb\(0,0,0\) "the fourth segment, not lit"

# Green's shell starts at its wall dot and flies straight through its aim: the slope
# per column is the aim's height over the centre, over the 127 columns to the aim.
path "$(px 297)" "$(py 297 85)" "$(px 170)" "$(py 170 73)" "$(px 23)" "$(py 23 59)"
label 560 130 "Green's turn: its aim dot
(Yellow's shows left of
the middle on its turn)"
arrow 690 252 682 346
label 440 470 "Green's shell will fly from
its wall dot through its aim,
and burst every unit it passes"
arrow 820 470 1000 384
arrow 820 470 1188 414
label 96 120 "Yellow's shells start
at its wall dot"
arrow 110 208 86 400
label 110 592 "Yellow's units"
arrow 200 592 276 528
label 860 640 "Green's units"
arrow 1040 640 1072 600
label 890 790 "misses: 3 of the 10
that end the battle"
arrow 890 814 812 814
finish "$battle" "$out/battle-explained.png"
