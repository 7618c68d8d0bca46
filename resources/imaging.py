"""Pixel canvases and the BMP and ICO writers that the programs' image
scripts (resources/<program>/draw_images.py) draw with at build time.

Colours are (r, g, b) tuples; MAGENTA marks the pixels that a program masks
out (image lists) or that an icon leaves transparent.
"""
import os
import struct

MAGENTA = (255, 0, 255)


class Canvas:
    def __init__(self, width, height, background=MAGENTA):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1, y0..y1 inclusive, clipped to the canvas."""
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                self.pixels[y][x] = colour

    def frame(self, x0, y0, x1, y1, fill, edge):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def paste(self, other, x, y):
        for row in range(other.height):
            for col in range(other.width):
                self.pixels[y + row][x + col] = other.pixels[row][col]


def scaled(draw, size):
    """Runs a drawing made on a 16-pixel grid at size pixels."""
    unit = size // 16
    canvas = Canvas(size, size)

    class Scaled:
        def rect(self, x0, y0, x1, y1, colour):
            canvas.rect(x0 * unit, y0 * unit, (x1 + 1) * unit - 1, (y1 + 1) * unit - 1, colour)

        def frame(self, x0, y0, x1, y1, fill, edge):
            self.rect(x0, y0, x1, y1, edge)
            self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    draw(Scaled())
    return canvas


def bmp_bytes(canvas):
    """A 24-bit bottom-up BMP file of the canvas."""
    row_size = (canvas.width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(canvas.pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_size - len(line))
        pixels += line
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + bytes(pixels)


def icon_image(canvas):
    """One 32-bit icon image with its AND mask, bottom-up; MAGENTA is clear."""
    size = canvas.width
    xor = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for row in reversed(canvas.pixels):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p == MAGENTA:
                xor += b"\0\0\0\0"
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                xor += bytes((p[2], p[1], p[0], 255))
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(canvases):
    """An .ico file holding one square image per canvas."""
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        s = canvas.width
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def write(path, data):
    """Writes data unless the file holds it already, so users do not rebuild."""
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)
