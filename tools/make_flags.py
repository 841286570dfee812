#!/usr/bin/python3
"""Makes resources/flags.png, the strip of the 212 country flag pictures.

Picture i is the flag of country code i of the lookup's code table, 18 x 12 pixels at
x = 18 * i, the flag centred on a transparent canvas. The flags are the 16 x 11 pictures of
Debian's famfamfam-flag-png package (public domain); "eu" is its europeanunion.png, "yu" its
cs.png (the same tricolour); "sov", "gg" and "je", which it lacks, are drawn here.

Needs Debian's python3-pil and famfamfam-flag-png (apt-get install python3-pil
famfamfam-flag-png); hence /usr/bin/python3 rather than whatever python3 comes first.

    tools/make_flags.py [--flags-dir DIR] [--output PATH]
"""

import argparse
import os
import re
import sys

from PIL import Image, ImageDraw

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CODE_SOURCE = os.path.join(REPO_ROOT, "core", "country", "country_lookup.cpp")
DEFAULT_FLAGS_DIR = "/usr/share/flags/countries/16x11"
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "resources", "flags.png")

WIDTH, HEIGHT = 18, 12
CODE_COUNT = 212
SOURCE_NAMES = {"eu": "europeanunion", "yu": "cs"}

RED = (204, 0, 0, 255)
YELLOW = (255, 216, 0, 255)
WHITE = (255, 255, 255, 255)
# A five-pointed star over a hammer and sickle, in the canton, as pixel rows.
SOV_EMBLEM = [
    "..#..",
    ".###.",
    "..#..",
    ".....",
    ".##.#",
    "..##.",
    ".#.#.",
    "#...#",
]


def read_codes():
    """The code table, in order, from the lookup's source: the one place it is written down."""
    with open(CODE_SOURCE, encoding="utf-8") as source:
        text = source.read()
    table = re.search(r"kCodes = \{(.*?)\};", text, re.S)
    if table is None:
        raise SystemExit(f"make_flags: no code table in {CODE_SOURCE}")
    codes = re.findall(r'"([a-z]+)"', table.group(1))
    if len(codes) != CODE_COUNT:
        raise SystemExit(f"make_flags: expected {CODE_COUNT} codes, found {len(codes)}")
    return codes


def draw_sov():
    flag = Image.new("RGBA", (16, 11), RED)
    for y, row in enumerate(SOV_EMBLEM):
        for x, cell in enumerate(row):
            if cell == "#":
                flag.putpixel((1 + x, 1 + y), YELLOW)
    return flag


def draw_gg():
    """Guernsey: a red cross on white with a gold cross inside it."""
    flag = Image.new("RGBA", (16, 11), WHITE)
    draw = ImageDraw.Draw(flag)
    draw.rectangle((6, 0, 9, 10), fill=RED)
    draw.rectangle((0, 4, 15, 6), fill=RED)
    draw.rectangle((7, 2, 8, 8), fill=YELLOW)
    draw.rectangle((4, 5, 11, 5), fill=YELLOW)
    return flag


def draw_je():
    """Jersey: a red saltire on white under a small red shield with a gold crown."""
    flag = Image.new("RGBA", (16, 11), WHITE)
    draw = ImageDraw.Draw(flag)
    draw.line((0, 0, 15, 10), fill=RED, width=2)
    draw.line((0, 10, 15, 0), fill=RED, width=2)
    draw.rectangle((7, 1, 8, 3), fill=RED)
    draw.rectangle((7, 0, 8, 0), fill=YELLOW)
    return flag


DRAWN = {"sov": draw_sov, "gg": draw_gg, "je": draw_je}


def load_flag(flags_dir, code):
    if code in DRAWN:
        return DRAWN[code]()
    path = os.path.join(flags_dir, SOURCE_NAMES.get(code, code) + ".png")
    with Image.open(path) as image:
        flag = image.convert("RGBA")
    if flag.width > WIDTH or flag.height > HEIGHT:
        raise SystemExit(f"make_flags: {path} is {flag.width} x {flag.height}, larger than the cell")
    return flag


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--flags-dir", default=DEFAULT_FLAGS_DIR,
                        help="the famfamfam 16 x 11 flags (default: %(default)s)")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="default: resources/flags.png")
    args = parser.parse_args()

    codes = read_codes()
    strip = Image.new("RGBA", (WIDTH * len(codes), HEIGHT), (0, 0, 0, 0))
    for index, code in enumerate(codes):
        try:
            flag = load_flag(args.flags_dir, code)
        except OSError as error:
            print(f"make_flags: {code}: {error}", file=sys.stderr)
            return 1
        left = WIDTH * index + (WIDTH - flag.width) // 2
        top = (HEIGHT - flag.height) // 2
        strip.paste(flag, (left, top), flag)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    strip.save(args.output, optimize=True)
    print(f"wrote {len(codes)} flags to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
