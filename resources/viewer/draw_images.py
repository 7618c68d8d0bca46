#!/usr/bin/env python3
"""Draws the viewer's icon and image strips into the given folder.

The pictures are simple shapes on a magenta (255, 0, 255) background, which
the program masks out. Usage: draw_images.py OUTPUT_FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from imaging import MAGENTA, Canvas, bmp_bytes, ico_bytes, scaled, write  # noqa: E402

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (240, 200, 60)
DARK_YELLOW = (170, 130, 20)
BLUE = (40, 90, 200)
LIGHT_BLUE = (150, 190, 240)
GREEN = (40, 150, 70)
RED = (200, 50, 40)
GREY = (128, 128, 128)
LIGHT_GREY = (200, 200, 200)


def folder(c):
    c.frame(1, 3, 6, 5, YELLOW, DARK_YELLOW)
    c.frame(1, 5, 14, 13, YELLOW, DARK_YELLOW)


def sheet(c):
    c.frame(3, 1, 12, 14, WHITE, GREY)
    for y in (4, 6, 8, 10):
        c.rect(5, y, 10, y, LIGHT_BLUE)


def cube(c):
    c.frame(2, 2, 13, 13, LIGHT_BLUE, BLUE)
    c.rect(5, 5, 10, 10, BLUE)


def registry(c):
    for i, colour in enumerate((RED, GREEN, BLUE, YELLOW)):
        x = 2 + (i % 2) * 6
        y = 2 + (i // 2) * 6
        c.frame(x, y, x + 5, y + 5, colour, BLACK)


def drive(c):
    c.frame(1, 5, 14, 11, LIGHT_GREY, BLACK)
    c.rect(11, 8, 12, 9, GREEN)


def envelope_open(c):
    c.frame(1, 5, 14, 13, WHITE, GREY)
    c.rect(2, 4, 13, 4, GREY)
    c.rect(4, 3, 11, 3, GREY)


def envelope_closed(c):
    c.frame(1, 4, 14, 12, YELLOW, DARK_YELLOW)
    for i in range(6):
        c.rect(2 + i, 5 + i // 2, 2 + i, 5 + i // 2, DARK_YELLOW)
        c.rect(13 - i, 5 + i // 2, 13 - i, 5 + i // 2, DARK_YELLOW)


def phone(c):
    c.frame(5, 1, 10, 14, LIGHT_GREY, BLACK)
    c.rect(6, 3, 9, 6, LIGHT_BLUE)


def person(c, colour):
    c.frame(6, 2, 9, 6, YELLOW, BLACK)
    c.frame(3, 8, 12, 14, colour, BLACK)


def task(c):
    c.frame(2, 2, 13, 13, WHITE, GREY)
    c.rect(4, 8, 5, 9, GREEN)
    c.rect(6, 9, 7, 10, GREEN)
    c.rect(8, 5, 9, 8, GREEN)
    c.rect(10, 3, 11, 5, GREEN)


def arrow(c, colour, right):
    c.rect(2, 7, 11, 8, colour)
    for i in range(4):
        x = 11 - i if right else 4 + i
        c.rect(x, 4 + i, x, 11 - i, colour)


def calendar(c):
    c.frame(2, 3, 13, 13, WHITE, GREY)
    c.rect(2, 3, 13, 5, RED)
    for x in (4, 7, 10):
        for y in (7, 10):
            c.rect(x, y, x + 1, y + 1, BLUE)


def database(c):
    c.frame(3, 2, 12, 13, LIGHT_BLUE, BLUE)
    c.rect(3, 5, 12, 5, BLUE)
    c.rect(3, 9, 12, 9, BLUE)


def pim(c):
    c.frame(2, 1, 13, 14, LIGHT_GREY, BLACK)
    c.rect(4, 3, 11, 4, BLUE)
    c.rect(4, 7, 11, 8, GREEN)
    c.rect(4, 11, 11, 12, RED)


def open_file(c):
    folder(c)
    c.rect(6, 7, 13, 7, WHITE)
    c.rect(5, 8, 12, 12, YELLOW)


def extract(c):
    sheet(c)
    arrow(c, GREEN, True)


def extract_all(c):
    c.frame(1, 1, 9, 11, WHITE, GREY)
    c.frame(4, 3, 12, 13, WHITE, GREY)
    arrow(c, GREEN, True)


def blank(c):
    c.rect(6, 6, 9, 9, GREY)


TREE = [folder, sheet, cube, registry, drive, envelope_closed, pim]
LIST = [folder, cube, sheet, envelope_open, envelope_closed, phone,
        lambda c: person(c, LIGHT_BLUE), lambda c: person(c, GREEN), task,
        lambda c: arrow(c, GREEN, True), lambda c: arrow(c, BLUE, False),
        lambda c: arrow(c, RED, False), database, calendar]
TOOLBAR = [open_file, extract, blank, extract_all]


def strip(drawings, size, grey=False):
    canvas = Canvas(size * len(drawings), size)
    for i, draw in enumerate(drawings):
        canvas.paste(scaled(draw, size), i * size, 0)
    if grey:
        for row in canvas.pixels:
            for x, p in enumerate(row):
                if p != MAGENTA:
                    v = (p[0] * 3 + p[1] * 6 + p[2]) // 10
                    v = 128 + v // 2
                    row[x] = (v, v, v)
    return canvas


def main_icon(c):
    c.frame(1, 1, 14, 14, LIGHT_BLUE, BLUE)
    c.frame(4, 4, 11, 11, YELLOW, DARK_YELLOW)
    c.rect(7, 2, 8, 9, GREEN)


def ico_bytes_of(drawing, sizes):
    return ico_bytes([scaled(drawing, s) for s in sizes])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "tree_images.bmp"), bmp_bytes(strip(TREE, 16)))
    write(os.path.join(out, "list_images.bmp"), bmp_bytes(strip(LIST, 16)))
    write(os.path.join(out, "toolbar.bmp"), bmp_bytes(strip(TOOLBAR, 32)))
    write(os.path.join(out, "toolbar_disabled.bmp"), bmp_bytes(strip(TOOLBAR, 32, grey=True)))
    write(os.path.join(out, "viewer.ico"), ico_bytes_of(main_icon, [16, 32]))


if __name__ == "__main__":
    main()
