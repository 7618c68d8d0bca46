"""Draws QorSetup's icons and bitmaps: the program icon, the installing
icon, the header, side and welcome bitmaps, the tree's check-state images
and their mask, and the extra products' icons.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from imaging import Canvas, bmp_bytes, ico_bytes, scaled  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (40, 90, 200)
LIGHT_BLUE = (150, 190, 240)
DARK_BLUE = (20, 50, 120)
GREEN = (40, 150, 70)
GREY = (128, 128, 128)
LIGHT_GREY = (200, 200, 200)
ORANGE = (230, 140, 30)
RED = (200, 50, 40)


def setup_icon(c):
    """A handheld with an arrow into it."""
    c.frame(5, 2, 13, 15, LIGHT_GREY, BLACK)
    c.rect(6, 4, 12, 10, LIGHT_BLUE)
    c.rect(1, 6, 6, 7, GREEN)
    c.rect(6, 5, 6, 8, GREEN)
    c.rect(7, 6, 7, 7, GREEN)


def installing_icon(c):
    c.frame(3, 1, 12, 14, LIGHT_GREY, BLACK)
    c.rect(4, 3, 11, 9, LIGHT_BLUE)
    for i in range(4):
        c.rect(7 - i, 4 + i, 8 + i, 4 + i, GREEN)
    c.rect(6, 8, 9, 11, GREEN)


def product_icon(colour):
    def draw(c):
        c.frame(1, 1, 14, 14, colour, BLACK)
        c.frame(4, 4, 11, 11, WHITE, BLACK)
        c.rect(6, 6, 9, 9, colour)
    return draw


PRODUCT_COLOURS = [ORANGE, GREEN, RED, BLUE]


def side_bitmap(width=164, height=314):
    """The welcome and finish pages' side band: a blue gradient with the
    program's handheld."""
    canvas = Canvas(width, height, DARK_BLUE)
    for y in range(height):
        shade = 60 + (140 * y) // height
        canvas.rect(0, y, width - 1, y, (20, 40 + shade // 3, 80 + shade // 2))
    canvas.frame(52, 110, 112, 210, LIGHT_GREY, BLACK)
    canvas.rect(58, 120, 106, 180, LIGHT_BLUE)
    canvas.rect(72, 190, 92, 200, GREY)
    return canvas


def header_bitmap(size=49):
    canvas = Canvas(size, size, WHITE)
    canvas.frame(14, 4, 36, 44, LIGHT_GREY, BLACK)
    canvas.rect(17, 8, 33, 32, LIGHT_BLUE)
    canvas.rect(4, 18, 20, 21, GREEN)
    return canvas


def welcome_bitmap(size=32):
    canvas = Canvas(size, size, WHITE)
    canvas.frame(2, 2, 29, 29, LIGHT_BLUE, BLUE)
    canvas.rect(8, 14, 23, 17, WHITE)
    return canvas


def state_images():
    """Four 16 x 16 check states: none, unchecked, checked, checked and
    fixed. Pixels outside the boxes are transparent in the mask."""
    canvas = Canvas(64, 16, WHITE)
    for state in (1, 2, 3):
        x = state * 16
        canvas.frame(x + 2, 2, x + 13, 13, LIGHT_GREY if state == 3 else WHITE, BLACK)
        if state >= 2:
            tick = GREY if state == 3 else BLACK
            for i in range(3):
                canvas.rect(x + 4 + i, 7 + i, x + 4 + i, 8 + i, tick)
            for i in range(5):
                canvas.rect(x + 7 + i, 9 - i, x + 7 + i, 10 - i, tick)
    return canvas


def mask_bmp_bytes(canvas):
    """A 1-bit bitmap: white (1) where canvas is transparent, that is
    outside the check boxes."""
    width, height = canvas.width, canvas.height
    row_size = ((width + 31) // 32) * 4
    rows = bytearray()
    for y in reversed(range(height)):
        bits = bytearray(row_size)
        for x in range(width):
            inside = x % 16 >= 2 and x % 16 <= 13 and 2 <= y <= 13 and x >= 16
            if not inside:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows += bits
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 0)
    offset = 14 + len(header) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return file_header + header + palette + bytes(rows)


def images():
    """Every image as (resource type, id, file name, bytes)."""
    out = [
        ("ICON", 107, "setup.ico", ico_bytes([scaled(setup_icon, s) for s in (16, 32, 48)])),
        ("ICON", 114, "installing.ico", ico_bytes([scaled(installing_icon, s) for s in (16, 32)])),
        ("BITMAP", 105, "header.bmp", bmp_bytes(header_bitmap())),
        ("BITMAP", 106, "side.bmp", bmp_bytes(side_bitmap())),
        ("BITMAP", 130, "welcome.bmp", bmp_bytes(welcome_bitmap())),
        ("BITMAP", 129, "states.bmp", bmp_bytes(state_images())),
        ("BITMAP", 128, "states_mask.bmp", mask_bmp_bytes(state_images())),
    ]
    return out


def product_icon_bytes(index):
    return ico_bytes([scaled(product_icon(PRODUCT_COLOURS[index % len(PRODUCT_COLOURS)]), 32)])

