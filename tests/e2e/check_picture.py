#!/usr/bin/env python3
"""Checks a screenshot of the game's window against what a screen of the game must show.

usage: check_picture.py SCENE IMAGE [UNIT...]
  SCENE  shop        the shop as it opens: frame, icons, row-1 arrows, bars for money 50
         shop-notice the shop as it opens under a notice over its top row (white letters on
                     black, which the window draws over the picture)
         shop-ready  both shop cursors on Ready (the arrows of row 7)
         keys-over   the keys over the shop: a line of white letters on black on top, the
                     shop's foot boxes dimmed under the overlay's dark panel
         battle      the battle screen at Yellow's first aiming turn, with the UNITs given
  UNIT   SIDE,SIZE,X,Y  e.g. yellow,large,80,85 (a placed unit's glyph at its centre)

The window shows the 320x200 picture at 4:3 (a game pixel is 1 wide by 1.2 high), as large as
fits and centred, with black bars on the other sides. Each game pixel is looked up at the
window pixel under its centre. Prints one line per failed check; exits 1 if any failed.
"""
import subprocess
import sys

# 6-bit VGA levels of the colours the game draws with, as 8-bit levels.
def vga(r, g, b):
    return tuple(round(v * 255 / 63) for v in (r, g, b))

BLACK = vga(0, 0, 0)
GREEN = vga(0, 42, 0)
BROWN = vga(42, 21, 0)
LIGHT_GREY = vga(42, 42, 42)
DARK_GREY = vga(21, 21, 21)
LIGHT_GREEN = vga(21, 63, 21)
YELLOW = vga(63, 63, 21)
WHITE = vga(63, 63, 63)

SHADES = {"yellow": (BROWN, YELLOW), "green": (GREEN, LIGHT_GREEN)}  # (dark, light)
HALVES = {"large": (4, 3), "medium": (3, 2), "small": (2, 1), "tiny": (1, 0)}  # (outline, fill)

TOLERANCE = 48  # per channel, for scaling blur and colour conversion


class Picture:
    def __init__(self, path):
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # P6 header: magic, width, height, maxval
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise SystemExit(f"{path}: unexpected image format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]
        # The 4:3 picture area, as large as fits, centred.
        if self.width * 3 > self.height * 4:
            self.ph = float(self.height)
            self.pw = self.height * 4 / 3
        else:
            self.pw = float(self.width)
            self.ph = self.width * 3 / 4
        self.ox = (self.width - self.pw) / 2
        self.oy = (self.height - self.ph) / 2

    def window_pixel(self, wx, wy):
        i = 3 * (wy * self.width + wx)
        return tuple(self.data[i:i + 3])

    def to_window(self, gx, gy):
        """Window pixel under the centre of game pixel (gx, gy)."""
        wx = int(self.ox + (gx + 0.5) * self.pw / 320)
        wy = int(self.oy + (gy + 0.5) * self.ph / 200)
        return wx, wy

    def game_pixel(self, gx, gy):
        return self.window_pixel(*self.to_window(gx, gy))


class Checker:
    def __init__(self, picture):
        self.pic = picture
        self.failures = []
        self.count = 0

    def expect(self, what, points, colour, tolerance=TOLERANCE):
        """Every game pixel in points shows colour (within tolerance per channel)."""
        self.count += 1
        bad = []
        for gx, gy in points:
            got = self.pic.game_pixel(gx, gy)
            if max(abs(a - b) for a, b in zip(got, colour)) > tolerance:
                bad.append(f"({gx},{gy}) is {got}")
        if bad:
            more = f" and {len(bad) - 4} more" if len(bad) > 4 else ""
            self.failures.append(f"{what}: expected {colour}, but " + ", ".join(bad[:4]) + more)

    def expect_letterbox_black(self):
        """Everything outside the picture area (1 pixel of slack) is black."""
        self.count += 1
        p = self.pic
        x0, x1 = int(p.ox) - 1, int(p.ox + p.pw) + 1
        y0, y1 = int(p.oy) - 1, int(p.oy + p.ph) + 1
        bad = []
        for wy in range(0, p.height, 2):
            for wx in range(0, p.width, 2):
                if x0 <= wx <= x1 and y0 <= wy <= y1:
                    continue
                if max(p.window_pixel(wx, wy)) > 16:
                    bad.append((wx, wy))
        if bad:
            self.failures.append(f"letterbox bars: {len(bad)} sampled window pixels are not black, "
                                 f"e.g. window pixel {bad[0]} is {p.window_pixel(*bad[0])}")

    def expect_backdrop(self, what, boxes):
        """The red mosaic outside the given boxes: tiles pure red (some bright), gaps black."""
        self.count += 1
        def covered(x, y):
            return any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in boxes)
        tiles, gaps = [], []
        for gy in range(1, 200, 3):
            for gx in range(1, 320, 2):
                if covered(gx, gy):
                    continue
                (gaps if gx % 5 == 0 or gy % 5 == 0 else tiles).append((gx, gy))
        not_red = [(pt, self.pic.game_pixel(*pt)) for pt in tiles
                   if max(self.pic.game_pixel(*pt)[1:]) > TOLERANCE]
        bright = sum(1 for pt in tiles if self.pic.game_pixel(*pt)[0] >= 96)
        lit_gaps = [(pt, self.pic.game_pixel(*pt)) for pt in gaps
                    if max(self.pic.game_pixel(*pt)) > 96]
        problems = []
        if not_red:
            problems.append(f"{len(not_red)} of {len(tiles)} tile pixels are not pure red, "
                            f"e.g. {not_red[0][0]} is {not_red[0][1]}")
        if bright * 4 < len(tiles):
            problems.append(f"only {bright} of {len(tiles)} tile pixels are a bright red")
        if len(lit_gaps) * 20 > len(gaps):
            problems.append(f"{len(lit_gaps)} of {len(gaps)} pixels between tiles are not dark, "
                            f"e.g. {lit_gaps[0][0]} is {lit_gaps[0][1]}")
        if problems:
            self.failures.append(f"{what}: " + "; ".join(problems))


def outline(x0, y0, x1, y1, step=7):
    """Sample points along the border of a box: corners and every step-th pixel."""
    pts = {(x0, y0), (x1, y0), (x0, y1), (x1, y1)}
    for x in range(x0, x1 + 1, step):
        pts.update({(x, y0), (x, y1)})
    for y in range(y0, y1 + 1, step):
        pts.update({(x0, y), (x1, y)})
    return sorted(pts)


def column(x0, x1, y0, y1):
    return [(x, y) for x in range(x0, x1 + 1) for y in (y0, (y0 + y1) // 2, y1)]


NOTICE_ROWS = (0, 0, 319, 7)  # the overlay's top row of 8 x 8 cells, in game pixels


def check_notice(c):
    """The top row of cells: black backing with white letters, nothing of the backdrop."""
    c.count += 1
    x0, y0, x1, y1 = NOTICE_ROWS
    white = other = 0
    for gy in range(y0, y1 + 1):
        for gx in range(x0, x1 + 1):
            got = c.pic.game_pixel(gx, gy)
            if max(abs(a - b) for a, b in zip(got, WHITE)) <= TOLERANCE:
                white += 1
            elif max(got) > TOLERANCE:
                other += 1
    if other or white < 40:
        c.failures.append(f"notice row: {white} white pixels (letters), {other} neither black nor white")


def check_shop(c, notice=False):
    for side, dx in (("Yellow", 0), ("Green", 200)):
        c.expect(f"{side} panel border (white)", outline(20 + dx, 20, 100 + dx, 150), WHITE)
        c.expect(f"{side} foot box border (white)", outline(20 + dx, 160, 100 + dx, 180), WHITE)
        c.expect(f"{side} panel interior (black)",
                 [(25 + dx, 25), (60 + dx, 45), (60 + dx, 65), (80 + dx, 85), (50 + dx, 105),
                  (60 + dx, 122), (60 + dx, 145), (25 + dx, 165), (70 + dx, 175)], BLACK)
        dark, light = SHADES[side.lower()]
        c.expect(f"{side} Large icon outline", [(31 + dx, 31), (39 + dx, 35), (35 + dx, 39)], dark)
        c.expect(f"{side} Large icon fill", [(32 + dx, 32), (35 + dx, 35), (38 + dx, 38)], light)
        c.expect(f"{side} arrow on row 1 (white, light grey, dark grey)",
                 [(90 + dx, 35), (95 + dx, 30), (95 + dx, 40)], WHITE)
        c.expect(f"{side} arrow on row 1, middle chevron", [(91 + dx, 35), (96 + dx, 40)], LIGHT_GREY)
        c.expect(f"{side} arrow on row 1, last chevron", [(92 + dx, 35), (97 + dx, 30)], DARK_GREY)
    c.expect("Yellow bar strip border (white)", outline(110, 20, 120, 180), WHITE)
    c.expect("Green bar strip border (white)", outline(200, 20, 210, 180), WHITE)
    c.expect("Yellow money bar (yellow, x 112-114, y 128-178)", column(112, 114, 128, 178), YELLOW)
    c.expect("Green money bar (light green, x 206-208, y 128-178)", column(206, 208, 128, 178),
             LIGHT_GREEN)
    c.expect("Yellow price bar of row 1 (brown, x 116-118, y 168-178)", column(116, 118, 168, 178),
             BROWN)
    c.expect("Green price bar of row 1 (green, x 202-204, y 168-178)", column(202, 204, 168, 178),
             GREEN)
    c.expect("bar strips' empty interior (black)",
             [(113, 127), (117, 167), (111, 150), (115, 150), (119, 150), (113, 179), (117, 179),
              (113, 60), (207, 127), (203, 167), (201, 150), (205, 150), (209, 150), (207, 179),
              (203, 179), (207, 60)], BLACK)
    c.expect_backdrop("backdrop around the shop", [
        (20, 20, 100, 150), (20, 160, 100, 180), (110, 20, 120, 180),
        (200, 20, 210, 180), (220, 20, 300, 150), (220, 160, 300, 180)] + ([NOTICE_ROWS] if notice else []))
    if notice:
        check_notice(c)
    c.expect_letterbox_black()


def check_shop_ready(c, sides=("Yellow", "Green")):
    for side, dx, px in (("Yellow", 0, 117), ("Green", 200, 203)):
        if side not in sides:
            c.expect(f"{side} arrow still on row 1", [(90 + dx, 35), (95 + dx, 30)], WHITE)
            continue
        c.expect(f"{side} arrow on Ready (row 7)", [(90 + dx, 170), (95 + dx, 165)], WHITE)
        c.expect(f"{side} arrow gone from row 1", [(90 + dx, 35), (95 + dx, 30)], BLACK)
        c.expect(f"{side} price bar of Ready (y 177-178)", [(px - 1, 177), (px + 1, 178)],
                 SHADES[side.lower()][0])
        c.expect(f"{side} price bar above Ready's height (black)", [(px, 176), (px, 170)], BLACK)


def check_battle(c, units):
    c.expect("field border (20,20)-(300,150) (white)", outline(20, 20, 300, 150, 10), WHITE)
    c.expect("meter box border (100,160)-(220,180) (white)", outline(100, 160, 220, 180), WHITE)
    c.expect("meter box interior, meter not drawn yet (black)",
             [(105, 165), (130, 170), (160, 170), (190, 175), (215, 170)], BLACK)
    c.expect("launch points (21,85) and (299,85) (white)", [(21, 85), (299, 85)], WHITE)
    c.expect("around the launch points (black)",
             [(22, 85), (21, 84), (21, 86), (298, 85), (299, 84), (299, 86)], BLACK)
    c.expect("Yellow's aim marker centre (150,85)", [(150, 85)], YELLOW)
    c.expect("Yellow's aim marker ring", [(149, 85), (151, 85), (150, 84), (150, 86)], BROWN)
    c.expect("no Green aim marker (170,85)", [(170, 85), (169, 85)], BLACK)
    taken = []
    for side, size, x, y in units:
        dark, light = SHADES[side]
        h, f = HALVES[size]
        what = f"{side} {size} unit at ({x},{y})"
        c.expect(f"{what}: outline", outline(x - h, y - h, x + h, y + h, h), dark)
        c.expect(f"{what}: fill", [(x, y), (x - f, y - f), (x + f, y - f), (x - f, y + f),
                                   (x + f, y + f)], light)
        c.expect(f"{what}: black around it", outline(x - h - 1, y - h - 1, x + h + 1, y + h + 1,
                                                     h + 1), BLACK)
        taken.append((x - h - 1, y - h - 1, x + h + 1, y + h + 1))
    taken.append((148, 83, 152, 87))  # the aim marker
    free = [(gx, gy) for gx in range(25, 300, 13) for gy in range(25, 150, 11)
            if not any(x0 <= gx <= x1 and y0 <= gy <= y1 for x0, y0, x1, y1 in taken)]
    c.expect("field interior away from units (black)", free, BLACK)
    c.expect_backdrop("backdrop around the field", [(20, 20, 300, 150), (100, 160, 220, 180)])
    c.expect_letterbox_black()


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    scene, image = sys.argv[1], sys.argv[2]
    c = Checker(Picture(image))
    if scene == "shop":
        check_shop(c)
    elif scene == "shop-notice":
        check_shop(c, notice=True)
    elif scene == "shop-ready":
        check_shop_ready(c)
    elif scene == "keys-over":
        check_notice(c)
        c.expect("the foot boxes' white frames, dimmed", outline(20, 160, 100, 180) + outline(220, 160, 300, 180),
                 BLACK)
    elif scene == "shop-green-ready":
        check_shop_ready(c, ("Green",))
    elif scene == "battle":
        units = []
        for arg in sys.argv[3:]:
            side, size, x, y = arg.split(",")
            units.append((side, size, int(x), int(y)))
        check_battle(c, units)
    else:
        raise SystemExit(f"unknown scene {scene}")
    for failure in c.failures:
        print(failure)
    print(f"{scene}: {c.count - len(c.failures)} of {c.count} checks passed "
          f"({c.pic.width}x{c.pic.height} window)", file=sys.stderr)
    sys.exit(1 if c.failures else 0)


if __name__ == "__main__":
    main()
