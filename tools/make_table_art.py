#!/usr/bin/env python3
"""Draws the practice table's art into sim/art/.

Pixel fonts are drawn here by hand, one string per glyph row ('#' = ink). Shapes (suits,
the jester, the card back, the buttons) are drawn from geometry with 4 x 4 supersampling.
Masks are written as binary PGM (P5, 0..255 ink coverage), pictures as PAM (P7,
RGB_ALPHA). The table compiles these files in; run this again after changing a design and
commit the output together with the change.

    tools/make_table_art.py [--alt] [output-folder]
        (default: sim/art next to this script, or sim/art-alt with --alt)

--alt draws another skin of the same game for `quillon-table --art`: thin lettering, bold
bet digits, other suit marks, a cream card face and other colours, in the same layout and
with the same conventions (pure white token and bet digits, the same cells and sizes).
"""
import math
import os
import sys

# ---------------------------------------------------------------------------------------
# Pixel fonts

# Token count digits: 7 x 11 glyphs placed at column 1, row 1 of a 10 x 13 cell.
TOKEN_DIGITS = {
    '0': [".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
          "##...##", "##...##", "##...##", ".#####."],
    '1': ["...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..",
          "...##..", "...##..", "...##..", ".######"],
    '2': [".#####.", "##...##", ".....##", ".....##", "....##.", "...##..", "..##...",
          ".##....", "##.....", "##.....", "#######"],
    '3': [".#####.", "##...##", ".....##", ".....##", "..####.", ".....##", ".....##",
          ".....##", ".....##", "##...##", ".#####."],
    '4': ["....##.", "...###.", "..####.", ".##.##.", "##..##.", "##..##.", "#######",
          "....##.", "....##.", "....##.", "....##."],
    '5': ["#######", "##.....", "##.....", "##.....", "######.", ".....##", ".....##",
          ".....##", ".....##", "##...##", ".#####."],
    '6': ["..####.", ".##....", "##.....", "##.....", "######.", "##...##", "##...##",
          "##...##", "##...##", "##...##", ".#####."],
    '7': ["#######", ".....##", ".....##", "....##.", "....##.", "...##..", "...##..",
          "..##...", "..##...", "..##...", "..##..."],
    '8': [".#####.", "##...##", "##...##", "##...##", ".#####.", "##...##", "##...##",
          "##...##", "##...##", "##...##", ".#####."],
    '9': [".#####.", "##...##", "##...##", "##...##", "##...##", ".######", ".....##",
          ".....##", ".....##", "....##.", ".####.."],
}

# Bet digits 1..5: 4 x 7 glyphs placed at column 1, row 1 of a 6 x 9 cell.
BET_DIGITS = {
    '1': ["..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###"],
    '2': [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    '3': ["###.", "...#", "...#", ".##.", "...#", "...#", "###."],
    '4': ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."],
    '5': ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
}

# Card index ranks: glyphs up to 9 x 14 placed at row 3 of a 10 x 20 cell, centred.
RANK_GLYPHS = [
    ["..####..", ".##..##.", "##....##", "......##", "......##", ".....##.", "....##..",
     "...##...", "..##....", ".##.....", "##......", "##......", "##......", "########"],
    [".######.", "##....##", "......##", "......##", "......##", ".....##.", "..####..",
     ".....##.", "......##", "......##", "......##", "##....##", "##....##", ".######."],
    [".....##.", "....###.", "...####.", "..##.##.", ".##..##.", "##...##.", "##...##.",
     "##...##.", "########", ".....##.", ".....##.", ".....##.", ".....##.", ".....##."],
    ["########", "##......", "##......", "##......", "##......", "#######.", "......##",
     "......##", "......##", "......##", "......##", "##....##", "##....##", ".######."],
    ["..#####.", ".##.....", "##......", "##......", "##......", "#######.", "##....##",
     "##....##", "##....##", "##....##", "##....##", "##....##", "##....##", ".######."],
    ["########", "......##", "......##", ".....##.", ".....##.", "....##..", "....##..",
     "...##...", "...##...", "..##....", "..##....", "..##....", "..##....", "..##...."],
    [".######.", "##....##", "##....##", "##....##", "##....##", ".##..##.", "..####..",
     ".##..##.", "##....##", "##....##", "##....##", "##....##", "##....##", ".######."],
    [".######.", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##",
     ".#######", "......##", "......##", "......##", "......##", ".....##.", ".#####.."],
    [".##..###.", "###.##.##", ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##",
     ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##",
     ".##.##.##", "####.###."],
    ["...#####", ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", ".....##.",
     ".....##.", ".....##.", ".....##.", "##...##.", "##...##.", ".##.##..", "..###..."],
    ["..####..", ".##..##.", "##....##", "##....##", "##....##", "##....##", "##....##",
     "##....##", "##....##", "##..#.##", "##...###", ".##..##.", "..#####.", "......##"],
    ["##....##", "##....##", "##...##.", "##..##..", "##.##...", "####....", "###.....",
     "####....", "##.##...", "##..##..", "##...##.", "##....##", "##....##", "##....##"],
    ["...##...", "..####..", "..####..", ".##..##.", ".##..##.", ".##..##.", "##....##",
     "##....##", "########", "##....##", "##....##", "##....##", "##....##", "##....##"],
    # the joker mark: a five-pointed star over a bell
    ["....#....", "....#....", "...###...", "...###...", "#########", ".#######.",
     "..#####..", "..#####..", ".###.###.", ".##...##.", "##.....##", ".........",
     "...###...", "..#####.."],
]

# Lettering of buttons, the HELD tag, the title and the dialog: 9 rows high, 6 or 7 wide.
BIG_FONT = {
    'A': ["..##..", ".####.", "##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##"],
    'B': ["#####.", "##..##", "##..##", "##..##", "#####.", "##..##", "##..##", "##..##", "#####."],
    'C': [".####.", "##..##", "##....", "##....", "##....", "##....", "##....", "##..##", ".####."],
    'D': ["#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "#####."],
    'E': ["######", "##....", "##....", "##....", "#####.", "##....", "##....", "##....", "######"],
    'F': ["######", "##....", "##....", "##....", "#####.", "##....", "##....", "##....", "##...."],
    'G': [".####.", "##..##", "##....", "##....", "##.###", "##..##", "##..##", "##..##", ".#####"],
    'H': ["##..##", "##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##", "##..##"],
    'I': ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"],
    'J': ["..####", "...##.", "...##.", "...##.", "...##.", "...##.", "##.##.", "##.##.", ".###.."],
    'K': ["##..##", "##.##.", "####..", "###...", "###...", "####..", "##.##.", "##..##", "##..##"],
    'L': ["##....", "##....", "##....", "##....", "##....", "##....", "##....", "##....", "######"],
    'M': ["##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "##...##",
          "##...##"],
    'N': ["##..##", "###.##", "###.##", "######", "##.###", "##.###", "##..##", "##..##", "##..##"],
    'O': [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    'P': ["#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##....", "##....", "##...."],
    'R': ["#####.", "##..##", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##", "##..##"],
    'S': [".####.", "##..##", "##....", ".##...", "..##..", "...##.", "....##", "##..##", ".####."],
    'T': ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    'U': ["##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    'V': ["##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####.", ".####.", "..##.."],
    'W': ["##...##", "##...##", "##...##", "##...##", "##.#.##", "##.#.##", "#######", "###.###",
          "##...##"],
    'X': ["##..##", "##..##", ".####.", ".####.", "..##..", ".####.", ".####.", "##..##", "##..##"],
    'Y': ["##..##", "##..##", "##..##", ".####.", "..##..", "..##..", "..##..", "..##..", "..##.."],
    '?': [".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##..", "..##.."],
    '!': ["..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "......", "..##..", "..##.."],
    ',': ["...", "...", "...", "...", "...", "...", ".##", ".##", "##."],
    '.': ["..", "..", "..", "..", "..", "..", "..", "##", "##"],
    '-': ["......", "......", "......", "......", "######", "......", "......", "......", "......"],
}
for _d, _rows in TOKEN_DIGITS.items():  # the big font's digits: the token digits, 9 rows
    BIG_FONT[_d] = [_rows[i] for i in (0, 1, 2, 4, 5, 6, 8, 9, 10)]

# Small lettering (pay table, labels, messages): 5 x 7.
SMALL_FONT = {
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'J': ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Q': [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    '-': [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    ',': [".....", ".....", ".....", ".....", ".....", "..#..", ".#..."],
    '.': [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    ':': [".....", "..#..", ".....", ".....", ".....", "..#..", "....."],
    '!': ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    '/': ["....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."],
    "'": ["..#..", "..#..", ".#...", ".....", ".....", ".....", "....."],
}

# Both lettering fonts cover ASCII 32..95 in fixed cells; unknown characters stay blank.
FONT_FIRST, FONT_LAST = 32, 95


# ---------------------------------------------------------------------------------------
# Images

class Mask:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.a = [[0] * w for _ in range(h)]

    def put_rows(self, x0, y0, rows):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch == '#':
                    self.a[y0 + y][x0 + x] = 255

    def put_cover(self, x0, y0, cover):
        for y, row in enumerate(cover):
            for x, v in enumerate(row):
                self.a[y0 + y][x0 + x] = max(self.a[y0 + y][x0 + x], int(round(v * 255)))


class Picture:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.p = [[list(fill) for _ in range(w)] for _ in range(h)]

    def paint(self, cover, colour, x0=0, y0=0):
        """Composites `colour` (rgb tuple or function (x, y) -> rgb) through a coverage grid."""
        for y, row in enumerate(cover):
            for x, c in enumerate(row):
                if c <= 0:
                    continue
                px = self.p[y0 + y][x0 + x]
                rgb = colour(x + x0, y + y0) if callable(colour) else colour
                a0 = px[3] / 255.0
                a = c + a0 * (1 - c)
                for i in range(3):
                    px[i] = (rgb[i] * c + px[i] * a0 * (1 - c)) / a if a > 0 else 0
                px[3] = a * 255

    def paint_rows(self, x0, y0, rows, colour):
        cover = [[1.0 if ch == '#' else 0.0 for ch in row] for row in rows]
        self.paint(cover, colour, x0, y0)


def cover(w, h, inside, ss=4):
    """Coverage of `inside(x, y)` (pixel coordinates, centre of the image at w/2, h/2)."""
    out = []
    for py in range(h):
        row = []
        for px in range(w):
            n = 0
            for sy in range(ss):
                for sx in range(ss):
                    if inside(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss):
                        n += 1
            row.append(n / (ss * ss))
        out.append(row)
    return out


def write_pgm(path, mask):
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (mask.w, mask.h))
        f.write(bytes(v for row in mask.a for v in row))


def write_pam(path, pic):
    with open(path, 'wb') as f:
        f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
                % (pic.w, pic.h))
        data = bytearray()
        for row in pic.p:
            for r, g, b, a in row:
                data += bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a))))
        f.write(bytes(data))


# ---------------------------------------------------------------------------------------
# Shapes, in unit coordinates (u, v): u to the right, v downwards, roughly -1..1

def heart(u, v):
    x, y = u * 1.15, -(v * 1.15) + 0.25
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0


def diamond(u, v):
    return abs(u) / 0.78 + abs(v) <= 1.0


def spade(u, v):
    if heart(u, -v * 1.05 - 0.05):
        return True
    return 0.45 <= v <= 1.0 and abs(u) <= 0.08 + (v - 0.45) * 0.55


def club(u, v):
    r = 0.34
    for cx, cy in ((0, -0.5), (-0.48, 0.1), (0.48, 0.1)):
        if (u - cx) ** 2 + (v - cy) ** 2 <= r * r:
            return True
    if abs(u) <= 0.2 and -0.5 <= v <= 0.2:
        return True
    return 0.2 <= v <= 1.0 and abs(u) <= 0.07 + (v - 0.2) * 0.45


def star(u, v, r_out=1.0, r_in=0.42):
    pts = []
    for i in range(10):
        ang = -math.pi / 2 + i * math.pi / 5
        r = r_out if i % 2 == 0 else r_in
        pts.append((r * math.cos(ang), r * math.sin(ang) + 0.1))
    return point_in_polygon(u, v, pts)


def point_in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def unit(shape, w, h, cx, cy, scale):
    """Adapts a unit shape to pixel coordinates: centre (cx, cy), `scale` pixels per unit."""
    return lambda x, y: shape((x - cx) / scale, (y - cy) / scale)


SUITS = [diamond, heart, spade, club]
CARD_FACE = (250, 250, 244)  # the renderer paints the card's marks on this same colour

# What differs between the standard skin and the alternative one (--alt).
STYLE = {
    'suit_scale': 4.9, 'big_suit_scale': 14.5, 'star_inner': 0.42,
    'medallion': lambda x, y, s: (70 + int(40 * (1 - y / s)), 20, 90 + int(50 * (1 - y / s))),
    'card_edge': (40, 40, 48),
    'back_lattice': ((70, 110, 210), (20, 45, 140)),
    'button_body': lambda t: (255, int(236 - 70 * t), int(120 - 90 * t)),
    'button_edge': (60, 40, 10), 'button_shine': (255, 250, 210), 'button_ink': (90, 20, 10),
    'held_tag': (255, 226, 90), 'held_ink': (220, 16, 24),
}
ALT_STYLE = {
    'suit_scale': 4.3, 'big_suit_scale': 13.0, 'star_inner': 0.55,
    'medallion': lambda x, y, s: (10, 80 + int(50 * (1 - y / s)), 70 + int(40 * (1 - y / s))),
    'card_edge': (90, 60, 30),
    'back_lattice': ((230, 120, 120), (140, 20, 30)),
    'button_body': lambda t: (int(150 - 60 * t), int(220 - 50 * t), 255),
    'button_edge': (10, 30, 70), 'button_shine': (225, 245, 255), 'button_ink': (10, 20, 80),
    'held_tag': (120, 220, 255), 'held_ink': (200, 20, 120),
}
ALT_CARD_FACE = (255, 246, 222)


def thin(rows):
    """A lighter cut of a glyph: every stroke two pixels wide keeps only its left pixel."""
    out = []
    for row in rows:
        r = list(row)
        x = 0
        while x < len(r):
            if r[x] == '#':
                end = x
                while end < len(r) and r[end] == '#':
                    end += 1
                if end - x == 2:
                    r[x + 1] = '.'
                x = end
            else:
                x += 1
        out.append(''.join(r))
    return out


def bold(rows):
    """A heavier cut: every ink pixel also inks its right neighbour (the glyph grows by one)."""
    return [''.join('#' if (row + '.')[x] == '#' or (x > 0 and row[x - 1] == '#') else '.'
                    for x in range(len(row) + 1)) for row in rows]


def use_alt_style():
    global CARD_FACE, RANK_GLYPHS
    STYLE.update(ALT_STYLE)
    CARD_FACE = ALT_CARD_FACE
    for d in TOKEN_DIGITS:
        TOKEN_DIGITS[d] = thin(TOKEN_DIGITS[d])
    for d in BET_DIGITS:
        BET_DIGITS[d] = bold(BET_DIGITS[d])
    RANK_GLYPHS = [thin(rows) for rows in RANK_GLYPHS]
    for ch in BIG_FONT:
        BIG_FONT[ch] = thin(BIG_FONT[ch])


def jester_parts(cx, cy, s):
    """The jester's cap: three horns on a band, with bells. Returns (shape, colour) layers."""
    def horn(tip, base_l, base_r):
        return lambda x, y: point_in_polygon(x, y, [base_l, tip, base_r])
    band_top, band_bottom = cy + 0.35 * s, cy + 0.62 * s
    base_y = band_top + 1
    layers = [
        (horn((cx - 0.95 * s, cy - 0.55 * s), (cx - 0.62 * s, base_y), (cx - 0.05 * s, base_y)),
         (200, 30, 40)),
        (horn((cx + 0.95 * s, cy - 0.55 * s), (cx + 0.05 * s, base_y), (cx + 0.62 * s, base_y)),
         (200, 30, 40)),
        (horn((cx, cy - 0.95 * s), (cx - 0.38 * s, base_y), (cx + 0.38 * s, base_y)),
         (30, 120, 60)),
        (lambda x, y: abs(x - cx) <= 0.66 * s and band_top <= y <= band_bottom, (235, 180, 40)),
    ]
    for bx, by in ((cx - 0.95 * s, cy - 0.55 * s), (cx + 0.95 * s, cy - 0.55 * s),
                   (cx, cy - 0.95 * s)):
        r = 0.14 * s
        layers.append((lambda x, y, bx=bx, by=by, r=r: (x - bx) ** 2 + (y - by) ** 2 <= r * r,
                       (250, 210, 60)))
    for i in range(-2, 3):  # diamonds on the band
        dx = cx + i * 0.26 * s
        dy = (band_top + band_bottom) / 2
        layers.append((lambda x, y, dx=dx, dy=dy: abs(x - dx) / (0.07 * s) + abs(y - dy) /
                       (0.1 * s) <= 1, (150, 20, 30)))
    return layers


def paint_outline(pic, inside, colour, width=1.0):
    """Paints a ring of `width` pixels just outside the shape `inside`."""
    def ring(x, y):
        if inside(x, y):
            return False
        for ang in range(0, 360, 30):
            if inside(x + width * math.cos(math.radians(ang)), y + width * math.sin(math.radians(ang))):
                return True
        return False
    pic.paint(cover(pic.w, pic.h, ring, 3), colour)


# ---------------------------------------------------------------------------------------
# The art

def make_token_digits():
    m = Mask(100, 13)
    for d in range(10):
        m.put_rows(10 * d + 1, 1, TOKEN_DIGITS[str(d)])
    return m


def check_token_digits():
    """A digit must match only where it is drawn: no shifted window over two neighbouring
    digits (or a digit and the empty field) may show exactly the white pixels of a digit."""
    cells = [None] + [str(d) for d in range(10)]

    def cell_pixels(d):
        px = [[0] * 10 for _ in range(13)]
        if d is not None:
            for y, row in enumerate(TOKEN_DIGITS[d]):
                for x, ch in enumerate(row):
                    px[y + 1][x + 1] = 1 if ch == '#' else 0
        return px

    glyphs = {d: cell_pixels(d) for d in cells if d is not None}
    for a in cells:
        for b in cells:
            pa, pb = cell_pixels(a), cell_pixels(b)
            for s in range(1, 10):
                window = [pa[y][s:] + pb[y][:s] for y in range(13)]
                for d, g in glyphs.items():
                    if window == g:
                        sys.exit('token digit %s reappears between %s and %s at shift %d'
                                 % (d, a, b, s))


def make_bet_digits():
    m = Mask(30, 9)
    for n in range(5):
        m.put_rows(6 * n + 1, 1, BET_DIGITS[str(n + 1)])
    return m


def make_rank_glyphs():
    m = Mask(140, 20)
    for i, rows in enumerate(RANK_GLYPHS):
        w = len(rows[0])
        m.put_rows(10 * i + (10 - w + 1) // 2, 3, rows)
    return m


def make_font(glyphs, cell_w, cell_h):
    n = FONT_LAST - FONT_FIRST + 1
    m = Mask(cell_w * n, cell_h)
    for ch, rows in glyphs.items():
        code = ord(ch)
        if FONT_FIRST <= code <= FONT_LAST:
            m.put_rows(cell_w * (code - FONT_FIRST), 0, rows)
    return m


def make_small_suits():
    m = Mask(75, 10)
    for i, shape in enumerate(SUITS):
        m.put_cover(15 * i, 0, cover(15, 10, unit(shape, 15, 10, 7.5, 5.0, STYLE['suit_scale'])))
    joker = lambda u, v: star(u, v, 1.0, STYLE['star_inner'])
    m.put_cover(60, 0, cover(15, 10, unit(joker, 15, 10, 7.5, 4.6, 5.4)))
    return m


def make_big_suits():
    m = Mask(128, 32)
    for i, shape in enumerate(SUITS):
        m.put_cover(32 * i, 0, cover(32, 32, unit(shape, 32, 32, 16, 16, STYLE['big_suit_scale'])))
    return m


def make_emblem():
    """The title emblem: the jester's cap on a purple medallion in a gold ring."""
    s = 56
    pic = Picture(s, s)
    c = s / 2
    pic.paint(cover(s, s, lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= 27.5 ** 2),
              lambda x, y: (150 + int(60 * (1 - y / s)), 110 + int(50 * (1 - y / s)), 20))
    pic.paint(cover(s, s, lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= 24.0 ** 2),
              lambda x, y: STYLE['medallion'](x, y, s))
    for shape, colour in jester_parts(c, c + 1, 19):
        pic.paint(cover(s, s, shape), colour)
    return pic


def make_jester():
    """The joker card's centre picture: the cap and the word JOKER below it."""
    w, h = 46, 50
    pic = Picture(w, h)
    for shape, colour in jester_parts(w / 2, 17, 20):
        pic.paint(cover(w, h, shape), colour)
    letter("JOKER", BIG_FONT, (w - text_width("JOKER", BIG_FONT)) // 2,
           lambda x, rows: pic.paint_rows(x, 38, rows, (120, 20, 130)))
    return pic


def advance(ch, font):
    """How far the pen moves past one character: its glyph and one pixel; a space is 4."""
    return 4 if ch == ' ' else len(font[ch][0]) + 1


def text_width(text, font):
    return sum(advance(ch, font) for ch in text) - 1


def letter(text, font, x, put):
    """Calls put(x, glyph rows) for each character of text, the first at x."""
    for ch in text:
        if ch != ' ':
            put(x, font[ch])
        x += advance(ch, font)


def rounded(w, h, r, inset=0.0):
    def inside(x, y):
        x0, y0, x1, y1 = inset, inset, w - inset, h - inset
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def make_card_back():
    w, h = 69, 92
    pic = Picture(w, h)
    pic.paint(cover(w, h, rounded(w, h, 5)), (30, 30, 40))
    pic.paint(cover(w, h, rounded(w, h, 4.5, 1)), (245, 245, 240))

    def lattice(x, y):
        t = ((x + y) % 8 < 1.4) or ((x - y) % 8 < 1.4)
        return STYLE['back_lattice'][0] if t else STYLE['back_lattice'][1]
    pic.paint(cover(w, h, rounded(w, h, 3, 4)), lattice)
    pic.paint(cover(w, h, lambda x, y: (x - w / 2) ** 2 / 16 ** 2 + (y - h / 2) ** 2 / 22 ** 2 <= 1),
              STYLE['back_lattice'][1])
    pic.paint(cover(w, h, lambda x, y: (x - w / 2) ** 2 / 14 ** 2 + (y - h / 2) ** 2 / 20 ** 2 <= 1
                    and (x - w / 2) ** 2 / 12.5 ** 2 + (y - h / 2) ** 2 / 18.5 ** 2 > 1),
              (230, 190, 60))
    pic.paint(cover(w, h, unit(star, w, h, w / 2, h / 2, 10)), (230, 190, 60))
    return pic


def make_card_face():
    w, h = 69, 92
    pic = Picture(w, h)
    pic.paint(cover(w, h, rounded(w, h, 5)), STYLE['card_edge'])
    pic.paint(cover(w, h, rounded(w, h, 4.5, 1)), CARD_FACE)
    return pic


def make_button(label, w, h, enabled):
    pic = Picture(w, h)
    pic.paint(cover(w, h, lambda x, y: True), (14, 26, 36))  # the button bar behind the corners
    pic.paint(cover(w, h, rounded(w, h, 4)), STYLE['button_edge'] if enabled else (40, 44, 50))

    def body(x, y):
        t = y / h
        if enabled:
            return STYLE['button_body'](t)
        return (int(120 - 30 * t), int(124 - 30 * t), int(130 - 30 * t))
    pic.paint(cover(w, h, rounded(w, h, 3, 1)), body)
    pic.paint(cover(w, h, lambda x, y: 2 <= y <= 3 and 4 <= x <= w - 4),
              STYLE['button_shine'] if enabled else (150, 154, 160))
    ink = STYLE['button_ink'] if enabled else (70, 72, 78)
    letter(label, BIG_FONT, (w - text_width(label, BIG_FONT)) // 2,
           lambda x, rows: pic.paint_rows(x, 5, rows, ink))
    return pic


def make_held():
    w, h = 47, 16
    pic = Picture(w, h)
    pic.paint(cover(w, h, lambda x, y: True), (20, 20, 20))
    pic.paint(cover(w, h, lambda x, y: 1 <= x <= w - 1 and 1 <= y <= h - 1), STYLE['held_tag'])
    ink = Mask(w, h)
    letter("HELD", BIG_FONT, (w - text_width("HELD", BIG_FONT)) // 2,
           lambda x, rows: ink.put_rows(x, 3, rows))
    inked = lambda px, py: 0 <= px < w and 0 <= py < h and ink.a[py][px] > 0
    outline = [[1.0 if not inked(x, y) and any(inked(x + dx, y + dy) for dx in (-1, 0, 1)
                                                  for dy in (-1, 0, 1)) else 0.0
                for x in range(w)] for y in range(h)]
    pic.paint(outline, (10, 10, 10))
    pic.paint([[1.0 if inked(x, y) else 0.0 for x in range(w)] for y in range(h)],
              STYLE['held_ink'])
    return pic


def make_answer(label):
    w, h = 29, 21
    pic = Picture(w, h)
    pic.paint(cover(w, h, lambda x, y: True), (222, 222, 226))
    pic.paint(cover(w, h, rounded(w, h, 3)), (60, 60, 70))
    pic.paint(cover(w, h, rounded(w, h, 2.5, 1)),
              lambda x, y: (int(250 - 50 * y / h), int(250 - 50 * y / h), int(252 - 40 * y / h)))
    letter(label, BIG_FONT, (w - text_width(label, BIG_FONT)) // 2,
           lambda x, rows: pic.paint_rows(x, 6, rows, (20, 20, 40)))
    return pic


def main():
    args = sys.argv[1:]
    alt = '--alt' in args
    args = [a for a in args if a != '--alt']
    if alt:
        use_alt_style()
    out = args[0] if args else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'sim', 'art-alt' if alt else 'art')
    os.makedirs(out, exist_ok=True)
    check_token_digits()
    masks = {
        'token_digits': make_token_digits(),
        'bet_digits': make_bet_digits(),
        'rank_glyphs': make_rank_glyphs(),
        'font_small': make_font(SMALL_FONT, 6, 7),
        'font_big': make_font(BIG_FONT, 8, 9),
        'suits_small': make_small_suits(),
        'suits_big': make_big_suits(),
    }
    pictures = {
        'emblem': make_emblem(),
        'jester': make_jester(),
        'card_back': make_card_back(),
        'card_face': make_card_face(),
        'button_bet_one': make_button("BET ONE", 90, 19, True),
        'button_bet_one_off': make_button("BET ONE", 90, 19, False),
        'button_bet_max': make_button("BET MAX", 90, 19, True),
        'button_bet_max_off': make_button("BET MAX", 90, 19, False),
        'button_deal': make_button("DEAL", 62, 19, True),
        'button_deal_off': make_button("DEAL", 62, 19, False),
        'button_draw': make_button("DRAW", 62, 19, True),
        'held': make_held(),
        'answer_yes': make_answer("YES"),
        'answer_no': make_answer("NO"),
    }
    for name, m in masks.items():
        write_pgm(os.path.join(out, name + '.pgm'), m)
    for name, p in pictures.items():
        write_pam(os.path.join(out, name + '.pam'), p)


if __name__ == '__main__':
    main()
