# The UI pictures, drawn here rather than painted: white shapes on a clear background that
# the UI images tint, written as PNG with nothing but zlib. Shapes are sampled 3 x 3 per
# pixel so their edges are smooth at any size the UI draws them.
import math
import struct
import zlib

SIZE = 96


def _png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _draw(inside, size=SIZE, shade=None):
    """inside(x, y) with x, y in [-1, 1] (y up) -> coverage; shade(x, y) -> grey 0..1."""
    rgba = bytearray(size * size * 4)
    n = 3
    for py in range(size):
        for px in range(size):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / size) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / n) / size) * 2
                    if inside(x, y):
                        hits += 1
            if hits:
                x = ((px + 0.5) / size) * 2 - 1
                y = 1 - ((py + 0.5) / size) * 2
                g = shade(x, y) if shade else 1.0
                i = (py * size + px) * 4
                v = int(round(255 * g))
                rgba[i:i + 4] = bytes((v, v, v, int(round(255 * hits / (n * n)))))
    return _png(size, size, rgba)


def _in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _rounded(x, y, hw, hh, r):
    dx = max(abs(x) - (hw - r), 0.0)
    dy = max(abs(y) - (hh - r), 0.0)
    return dx * dx + dy * dy <= r * r and abs(x) <= hw and abs(y) <= hh


def _star(points, outer, inner, rot=math.pi / 2):
    pts = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = rot + k * math.pi / points
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def _bar(x, y, angle, half_len, half_w):
    c, s = math.cos(angle), math.sin(angle)
    u = x * c + y * s
    v = -x * s + y * c
    return abs(u) <= half_len and abs(v) <= half_w


def _hexagon(x, y, r, flat=False):
    pts = [(r * math.cos(math.radians(60 * k + (0 if flat else 30))), r * math.sin(math.radians(60 * k + (0 if flat else 30))))
           for k in range(6)]
    return _in_polygon(x, y, pts)


# The five zone colours' second cue: each colour has its own outline, the same one on the
# zone's ground, its cover, its hives' emblem and in these pictures.
SHAPES = {
    "circle": lambda x, y: x * x + y * y <= 0.86 ** 2,
    "diamond": lambda x, y: abs(x) + abs(y) <= 0.92,
    "square": lambda x, y: abs(x) <= 0.72 and abs(y) <= 0.72,
    "cross": lambda x, y: (abs(x) <= 0.3 and abs(y) <= 0.9) or (abs(y) <= 0.3 and abs(x) <= 0.9),
    "star": lambda x, y: any(_bar(x, y, math.radians(a), 0.92, 0.2) for a in (90, 30, 150)),
}


def _lock(x, y):
    body = _rounded(x, y + 0.25, 0.62, 0.45, 0.12)
    ring = 0.28 ** 2 <= x * x + (y - 0.2) ** 2 <= 0.44 ** 2 and y >= 0.2
    legs = (0.28 <= abs(x) <= 0.44) and -0.05 <= y <= 0.2
    hole = x * x + (y + 0.2) ** 2 <= 0.11 ** 2 or (abs(x) <= 0.05 and -0.5 <= y <= -0.2)
    return (body or ring or legs) and not hole


def _key(x, y):
    bow = (x + 0.45) ** 2 + y * y <= 0.4 ** 2 and not (x + 0.45) ** 2 + y * y <= 0.17 ** 2
    shaft = -0.1 <= x <= 0.9 and abs(y) <= 0.09
    bits = (0.55 <= x <= 0.68 or 0.78 <= x <= 0.9) and -0.32 <= y <= 0
    return bow or shaft or bits


def _honey(x, y):
    return _hexagon(x, y, 0.9)


def _arrow_down(x, y):
    head = _in_polygon(x, y, [(-0.75, -0.05), (0.75, -0.05), (0, -0.9)])
    shaft = abs(x) <= 0.26 and -0.1 <= y <= 0.85
    return head or shaft


def _restart(x, y):
    r2 = x * x + y * y
    ang = math.degrees(math.atan2(y, x)) % 360
    arc = 0.45 ** 2 <= r2 <= 0.7 ** 2 and not (60 <= ang <= 110)
    head = _in_polygon(x, y, [(0.05, 0.95), (0.05, 0.2), (0.55, 0.58)])
    return arc or head


def _panel(x, y):
    return _rounded(x, y, 0.98, 0.98, 0.3)


def _pill(x, y):
    return _rounded(x, y, 0.98, 0.98, 0.98)


def _disc(x, y):
    return x * x + y * y <= 0.98 ** 2


def _hand(x, y):
    # A pointing finger for the tutorial.
    finger = _rounded(x + 0.1, y - 0.35, 0.16, 0.55, 0.16)
    palm = _rounded(x + 0.05, y + 0.4, 0.5, 0.42, 0.2)
    thumb = _bar(x + 0.55, y + 0.15, math.radians(35), 0.3, 0.13)
    return finger or palm or thumb


def _gear(x, y):
    # The settings button: a wheel with eight teeth and a hole.
    r = math.hypot(x, y)
    ang = math.atan2(y, x)
    tooth = math.cos(ang * 8) > 0.3 and r <= 0.92
    return (r <= 0.7 or tooth) and r >= 0.28


def _crown(x, y):
    # The island's finale: a band with three points, unlike any colour's shape.
    band = abs(x) <= 0.8 and -0.62 <= y <= -0.25
    points = _in_polygon(x, y, [(-0.8, -0.3), (-0.8, 0.55), (-0.4, 0.05), (0, 0.75), (0.4, 0.05), (0.8, 0.55),
                                (0.8, -0.3)])
    return band or points


PICTURES = {
    "icon_crown": _crown,
    "icon_circle": SHAPES["circle"],
    "icon_diamond": SHAPES["diamond"],
    "icon_square": SHAPES["square"],
    "icon_cross": SHAPES["cross"],
    "icon_star": SHAPES["star"],
    "icon_lock": _lock,
    "icon_key": _key,
    "icon_honey": _honey,
    "icon_tip": _arrow_down,
    "icon_restart": _restart,
    "icon_hand": _hand,
    "icon_gear": _gear,
    "panel_round": _panel,
    "panel_pill": _pill,
    "disc": _disc,
}


def all_pictures():
    """{name: PNG bytes}."""
    return {name: _draw(fn) for name, fn in sorted(PICTURES.items())}
