#!/usr/bin/env python3
"""Draws the tray program's icons and bitmaps into the given folder.

The status panel's pictures: its background (390 x 190), a separator line,
and the Sync and Backup buttons in their normal, pressed and disabled faces
(150 x 37, the left 37 pixels hold the picture, the caption is drawn by the
program to the right of it). The folder tree's two 16 x 16 pictures lie on
magenta, which the program masks out. Usage: draw_images.py OUTPUT_FOLDER
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from imaging import MAGENTA, Canvas, bmp_bytes, ico_bytes, write  # noqa: E402

HEADER = (0, 161, 231)  # the panel's header band, under the buttons
WHITE = (255, 255, 255)
DISABLED_ICON = (205, 214, 220)
YELLOW = (240, 200, 60)
DARK_YELLOW = (170, 130, 20)
NAVY = (20, 60, 120)
SCREEN = (150, 210, 245)
GREEN = (40, 170, 80)
DARK_GREEN = (20, 110, 50)

BUTTON_W, BUTTON_H = 150, 37
FACES = {
    # face: (gradient top, gradient bottom, border, picture colour, picture offset)
    "normal": ((95, 205, 248), (0, 128, 198), (205, 238, 252), WHITE, 0),
    "pressed": ((0, 100, 165), (35, 160, 222), (150, 210, 240), WHITE, 1),
    "disabled": ((160, 196, 214), (128, 164, 186), (178, 204, 218), DISABLED_ICON, 0),
}


def blend(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def in_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def fill(canvas, test, colour):
    """Sets every pixel whose centre passes test(x, y) to colour."""
    for y in range(canvas.height):
        for x in range(canvas.width):
            if test(x + 0.5, y + 0.5):
                canvas.pixels[y][x] = colour


def ring_arc(cx, cy, outer, inner, start, end):
    """A test for the part of a ring between two angles (degrees, clockwise
    from the right, as y grows downwards; end may pass 360)."""
    def test(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not inner * inner <= d2 <= outer * outer:
            return False
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return start <= angle <= end or start <= angle + 360 <= end
    return test


def arrow_head(cx, cy, radius, angle, size):
    """A triangle at the end of an arc, pointing along the clockwise turn."""
    a = math.radians(angle)
    px, py = cx + radius * math.cos(a), cy + radius * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # clockwise tangent
    nx, ny = math.cos(a), math.sin(a)
    return [(px + nx * size, py + ny * size), (px - nx * size, py - ny * size),
            (px + tx * size * 1.3, py + ty * size * 1.3)]


def sync_picture(canvas, ox, oy, scale, colour):
    """Two arrows chasing each other round a circle."""
    cx, cy = ox + 13 * scale, oy + 13 * scale
    outer, inner = 10 * scale, 7 * scale
    mid = (outer + inner) / 2
    for start, end in ((200, 330), (20, 150)):
        fill(canvas, ring_arc(cx, cy, outer, inner, start, end), colour)
        head = arrow_head(cx, cy, mid, end, 3.5 * scale)
        fill(canvas, lambda x, y, h=head: in_polygon(x, y, h), colour)


def backup_picture(canvas, ox, oy, scale, colour):
    """An arrow going down into an open box."""
    s = scale
    box = [(ox + 3 * s, oy + 15 * s), (ox + 23 * s, oy + 15 * s), (ox + 23 * s, oy + 24 * s), (ox + 3 * s, oy + 24 * s)]
    hole = [(ox + 6 * s, oy + 15 * s), (ox + 20 * s, oy + 15 * s), (ox + 20 * s, oy + 21 * s), (ox + 6 * s, oy + 21 * s)]
    shaft = [(ox + 11 * s, oy + 2 * s), (ox + 15 * s, oy + 2 * s), (ox + 15 * s, oy + 11 * s), (ox + 11 * s, oy + 11 * s)]
    head = [(ox + 7 * s, oy + 10 * s), (ox + 19 * s, oy + 10 * s), (ox + 13 * s, oy + 17 * s)]
    fill(canvas, lambda x, y: in_polygon(x, y, box) and not in_polygon(x, y, hole), colour)
    fill(canvas, lambda x, y: in_polygon(x, y, shaft) or in_polygon(x, y, head), colour)


def button(face, picture):
    top, bottom, border, colour, offset = FACES[face]
    canvas = Canvas(BUTTON_W, BUTTON_H, HEADER)
    x0, y0, x1, y1 = 0.5, 0.5, BUTTON_W - 0.5, BUTTON_H - 0.5
    for y in range(BUTTON_H):
        shade = blend(top, bottom, y / (BUTTON_H - 1))
        for x in range(BUTTON_W):
            px, py = x + 0.5, y + 0.5
            if in_round_rect(px, py, x0, y0, x1, y1, 7):
                inner = in_round_rect(px, py, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 6)
                canvas.pixels[y][x] = shade if inner else border
    picture(canvas, 6 + offset, 5 + offset, 1.0, colour)
    return canvas


def background():
    canvas = Canvas(390, 190, HEADER)
    for y in range(50, 190):
        shade = blend(WHITE, (226, 240, 250), (y - 50) / 139)
        for x in range(390):
            canvas.pixels[y][x] = shade
    # A faint handheld at the right, light enough to read text over.
    body, edge, screen = (214, 231, 244), (190, 213, 232), (238, 246, 252)
    fill(canvas, lambda x, y: in_round_rect(x, y, 322, 86, 370, 156, 7), edge)
    fill(canvas, lambda x, y: in_round_rect(x, y, 323, 87, 369, 155, 6), body)
    fill(canvas, lambda x, y: 328 <= x <= 364 and 95 <= y <= 136, screen)
    fill(canvas, lambda x, y: (x - 346) ** 2 + (y - 146) ** 2 <= 16, edge)
    return canvas


def separator():
    canvas = Canvas(360, 2, WHITE)
    for x in range(360):
        fade = min(1.0, x / 40, (359 - x) / 40)
        canvas.pixels[0][x] = blend(WHITE, (150, 200, 230), fade)
        canvas.pixels[1][x] = blend(WHITE, (215, 235, 248), fade)
    return canvas


def handheld(canvas, ox, oy, size):
    """A handheld device filling a size x size square."""
    u = size / 16
    fill(canvas, lambda x, y: in_round_rect(x, y, ox + 3 * u, oy + 0.5 * u, ox + 13 * u, oy + 15.5 * u, 1.5 * u), NAVY)
    fill(canvas, lambda x, y: ox + 4.5 * u <= x <= ox + 11.5 * u and oy + 2 * u <= y <= oy + 10 * u, SCREEN)
    fill(canvas, lambda x, y: (x - ox - 8 * u) ** 2 + (y - oy - 12.8 * u) ** 2 <= (1.2 * u) ** 2, SCREEN)


def folder(canvas, ox, oy):
    canvas.frame(ox + 1, oy + 3, ox + 6, oy + 5, YELLOW, DARK_YELLOW)
    canvas.frame(ox + 1, oy + 5, ox + 14, oy + 13, YELLOW, DARK_YELLOW)


def program_icon(size):
    """The handheld with a green sync arrow at its lower right."""
    canvas = Canvas(size, size)
    handheld(canvas, 0, 0, size)
    u = size / 16
    cx, cy = 11.5 * u, 11.5 * u
    fill(canvas, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= (4.5 * u) ** 2, DARK_GREEN)
    fill(canvas, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= (3.7 * u) ** 2, GREEN)
    fill(canvas, ring_arc(cx, cy, 2.9 * u, 1.7 * u, 200, 470), WHITE)
    head = arrow_head(cx, cy, 2.3 * u, 110, 1.3 * u)
    fill(canvas, lambda x, y: in_polygon(x, y, head), WHITE)
    return canvas


def tree_images():
    canvas = Canvas(32, 16)
    folder(canvas, 0, 0)
    handheld(canvas, 16, 0, 16)
    return canvas


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = {
        "sync_normal.bmp": button("normal", sync_picture),
        "sync_pressed.bmp": button("pressed", sync_picture),
        "sync_disabled.bmp": button("disabled", sync_picture),
        "backup_normal.bmp": button("normal", backup_picture),
        "backup_pressed.bmp": button("pressed", backup_picture),
        "backup_disabled.bmp": button("disabled", backup_picture),
        "status_background.bmp": background(),
        "separator.bmp": separator(),
        "folder_tree.bmp": tree_images(),
    }
    for name, canvas in images.items():
        write(os.path.join(out, name), bmp_bytes(canvas))
    write(os.path.join(out, "sync.ico"), ico_bytes([program_icon(s) for s in (16, 32, 48)]))
    write(os.path.join(out, "tray.ico"), ico_bytes([program_icon(16)]))


if __name__ == "__main__":
    main()
