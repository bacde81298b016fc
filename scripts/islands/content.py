# Everything the islands are made of: templates (data/prefabs/), data assets and models
# (data/assets/), UI pictures, and the three scenes built from layout.py.
import math
import random

import sprites
from layout import ISLANDS
from writer import AssetName, Choice, Ref

COLOURS = ["Yellow", "Purple", "Orange", "Green", "Blue"]

# Petals, pieces, zone rims and hive emblems. Picked to stay apart in hue and in lightness, so
# they read on the grass and on a phone in sunlight; the outline shape below tells them apart
# without colour.
ZONE_RGB = {
    "Yellow": "#F9CB2EFF",
    "Purple": "#9C5BD9FF",
    "Orange": "#F2761DFF",
    "Green": "#1F9E55FF",
    "Blue": "#3F83E6FF",
}
SHAPE_OF = {"Yellow": "circle", "Purple": "diamond", "Orange": "square", "Green": "cross", "Blue": "star"}

WATER = "#3B8FCCFF"
SHALLOW = "#6FBFDFFF"
SAND = "#E9D9A6FF"
GRASS = "#9ACD62FF"
GRASS_DARK = "#7DB24CFF"
SOIL = "#8C6142FF"
HONEY = "#F0B43CFF"
HONEY_DARK = "#C98A22FF"
WAX = "#F6D57AFF"
INK = "#3A2A1AFF"
WHITE = "#FFFFFFFF"

# The folders (and files) under data/ that this script owns and keeps in step.
OWNED_FOLDERS = [
    "prefabs/bees", "prefabs/flowers", "prefabs/effects", "prefabs/lines", "prefabs/models", "prefabs/ui",
    "assets/bees", "assets/beehives", "assets/materials", "assets/models", "assets/sprites",
    "scenes/island1.json", "scenes/island2.json", "scenes/island3.json", "scenes/build.json",
]

# Camera: pitched down 60 degrees, 30 units back from the point it looks at.
CAMERA_PITCH = 60.0
CAMERA_DISTANCE = 30.0


# ---------------------------------------------------------------- document helpers

def c(type_name, **fields):
    d = {"type": type_name}
    d.update(fields)
    return d


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, active=None, requires=None):
    d = {"name": name}
    if requires:
        d["requires"] = requires
    if active is not None:
        d["active"] = active
    if pos is not None:
        d["position"] = [float(v) for v in pos]
    if rot is not None:
        d["rotation"] = [float(v) for v in rot]
    if scale is not None:
        d["scale"] = scale if isinstance(scale, (int, float)) else [float(v) for v in scale]
    if comps:
        d["components"] = comps
    if children:
        d["children"] = children
    return d


def mesh_asset(parts):
    """parts: (primitive, position, scale, colour[, rotation])."""
    doc = {"type": "MeshAsset", "_parts": [], "_positions": [], "_rotations": [], "_scales": [], "_colors": []}
    for p in parts:
        prim, pos, scale, colour = p[:4]
        rot = p[4] if len(p) > 4 else (0, 0, 0)
        doc["_parts"].append(prim)
        doc["_positions"].append([round(float(v), 3) for v in pos])
        doc["_rotations"].append([float(v) for v in rot])
        doc["_scales"].append([round(float(v), 3) for v in scale])
        doc["_colors"].append(colour)
    return doc


def renderer(mesh=None, primitive=None, colour=None, material=None, emission=None):
    f = {}
    if primitive:
        f["_primitive"] = primitive
    if mesh:
        f["_mesh"] = AssetName(mesh, "MeshAsset")
    if material:
        f["_material"] = AssetName(material, "MaterialAsset")
    if colour:
        f["_color"] = colour
    if emission is not None:
        f["_emission"] = emission
    return c("MeshRenderer", **f)


def rect(size=None, anchor=None, anchor_min=None, anchor_max=None, pos=None, pivot=None):
    f = {}
    if anchor is not None:
        anchor_min = anchor_max = anchor
    if anchor_min is not None:
        f["_anchorMin"] = list(anchor_min)
    if anchor_max is not None:
        f["_anchorMax"] = list(anchor_max)
    if pivot is not None:
        f["_pivot"] = list(pivot)
    if size is not None:
        f["_sizeDelta"] = list(size)
    if pos is not None:
        f["_anchoredPosition"] = list(pos)
    return c("RectTransform", **f)


def image(colour=WHITE, sprite=None, raycast=None):
    f = {"_color": colour}
    if sprite:
        f["_sprite"] = AssetName(sprite, "SpriteAsset")
    if raycast is not None:
        f["_raycastTarget"] = raycast
    return c("UiImage", **f)


def text(value, size=40, colour=WHITE, align=None):
    f = {"_text": value, "_fontSize": size, "_color": colour}
    if align:
        f["_alignment"] = align
    return c("Text", **f)


# ---------------------------------------------------------------- models

def emblem_parts(shape, colour, y, size=1.0):
    s = size
    if shape == "circle":
        return [("Cylinder", (0, y, 0), (0.5 * s, 0.12, 0.5 * s), colour)]
    if shape == "diamond":
        return [("Box", (0, y, 0), (0.38 * s, 0.12, 0.38 * s), colour, (0, 45, 0))]
    if shape == "square":
        return [("Box", (0, y, 0), (0.42 * s, 0.12, 0.42 * s), colour)]
    if shape == "cross":
        return [("Box", (0, y, 0), (0.56 * s, 0.12, 0.17 * s), colour),
                ("Box", (0, y, 0), (0.17 * s, 0.12, 0.56 * s), colour)]
    if shape == "star":
        return [("Box", (0, y, 0), (0.6 * s, 0.12, 0.14 * s), colour, (0, a, 0)) for a in (0, 60, 120)]
    raise ValueError(shape)


def patch_parts(shape, colour):
    """A zone's ground: soil in the colour's outline over a rim of the colour."""
    parts = []
    for layer, (col, grow, y) in enumerate(((colour, 0.45, 0.01), (SOIL, 0.0, 0.03))):
        g = grow
        if shape == "circle":
            parts.append(("Cylinder", (0, y, 0), (3.7 + g, 0.02, 3.7 + g), col))
        elif shape == "diamond":
            parts.append(("Box", (0, y, 0), (2.75 + g, 0.02, 2.75 + g), col, (0, 45, 0)))
        elif shape == "square":
            parts.append(("Box", (0, y, 0), (3.3 + g, 0.02, 3.3 + g), col))
        elif shape == "cross":
            parts.append(("Box", (0, y, 0), (4.0 + g, 0.02, 1.6 + g), col))
            parts.append(("Box", (0, y, 0), (1.6 + g, 0.02, 4.0 + g), col))
        elif shape == "star":
            for a in (0, 60, 120):
                parts.append(("Box", (0, y, 0), (4.1 + g, 0.02, 1.3 + g), col, (0, a, 0)))
    return parts


# Where flowers may stand inside each outline: boxes well below the zone (the storage looks
# for them more than 10 units down), the first of which gives the spawn radius.
def area_boxes(shape):
    if shape == "circle":
        return [((2.5, 0.2, 2.5), 0)]
    if shape == "diamond":
        return [((2.3, 0.2, 2.3), 45)]
    if shape == "square":
        return [((2.8, 0.2, 2.8), 0)]
    if shape == "cross":
        return [((3.4, 0.2, 1.1), 0), ((1.1, 0.2, 3.4), 0)]
    if shape == "star":
        return [((3.5, 0.2, 0.9), 0), ((3.5, 0.2, 0.9), 60), ((3.5, 0.2, 0.9), 120)]
    raise ValueError(shape)


def hive_mesh(colour_name, level):
    """A straw skep that grows a ring and a size with each level, on a plinth of its colour,
    with its colour's emblem on top."""
    col = ZONE_RGB[colour_name]
    s = (1.0, 1.22, 1.45)[level - 1]
    rings = level + 1
    parts = [("Cylinder", (0, 0.03, 0), (1.7 * s, 0.06, 1.7 * s), col)]
    y = 0.06
    h = 0.32 * s
    for i in range(rings):
        w = (1.25 - 0.16 * i) * s
        tint = HONEY if i % 2 == 0 else WAX
        parts.append(("Cylinder", (0, y + h / 2, 0), (w, h, w), tint))
        y += h * 0.92
    top = (1.25 - 0.16 * rings) * s
    parts.append(("Sphere", (0, y, 0), (top + 0.1, 0.5 * s, top + 0.1), HONEY))
    parts.append(("Box", (0, 0.06 + 0.17 * s, -0.6 * s), (0.34 * s, 0.24 * s, 0.1), INK))
    emblem_y = y + 0.25 * s + 0.06
    parts += emblem_parts(SHAPE_OF[colour_name], col, emblem_y, size=1.0 + 0.25 * (level - 1))
    if level == 3:
        parts.append(("Cone", (0, emblem_y + 0.32, 0), (0.26, 0.4, 0.26), HONEY_DARK))
    return mesh_asset(parts)


def bee_mesh(level):
    # Bigger, darker and crowned with each level, so an upgrade shows on every bee.
    s = 1.25 * (1.0, 1.18, 1.36)[level - 1]
    body = ("#FFD23AFF", "#FFB020FF", "#FF9010FF")[level - 1]
    parts = [
        ("Sphere", (0, 0, 0), (0.36 * s, 0.32 * s, 0.5 * s), body),
        ("Box", (0, 0, -0.06 * s), (0.37 * s, 0.08 * s, 0.07 * s), INK),
        ("Box", (0, 0, 0.1 * s), (0.35 * s, 0.08 * s, 0.07 * s), INK),
        ("Sphere", (0, 0.02 * s, 0.27 * s), (0.2 * s, 0.2 * s, 0.2 * s), INK),
        ("Sphere", (-0.2 * s, 0.17 * s, -0.02), (0.3 * s, 0.04, 0.2 * s), "#FFFFFFD0", (0, 0, 20)),
        ("Sphere", (0.2 * s, 0.17 * s, -0.02), (0.3 * s, 0.04, 0.2 * s), "#FFFFFFD0", (0, 0, -20)),
    ]
    if level == 3:
        parts.append(("Cone", (0, 0.22 * s, 0.24 * s), (0.14, 0.16, 0.14), "#FFE9A0FF"))
    return mesh_asset(parts)


def petal_parts():
    return [("Sphere", (0, 0, 0.16), (0.17, 0.05, 0.3), WHITE)]


FINALE_GOLD = "#FFC928FF"


def crown_parts():
    """Over the island's last zone, whatever its colour: a gold crown, a shape no colour has,
    standing high enough above the zone's cover to be seen over it."""
    y, z0 = 4.4, 1.6
    parts = [("Cylinder", (0, y, z0), (2.2, 0.55, 2.2), FINALE_GOLD),
             ("Cylinder", (0, y - 0.3, z0), (2.3, 0.1, 2.3), "#C8871CFF")]
    for k in range(5):
        a = 2 * math.pi * k / 5 + math.pi / 2
        x, z = 0.92 * math.cos(a), z0 + 0.92 * math.sin(a)
        parts.append(("Cone", (round(x, 3), y + 0.75, round(z, 3)), (0.6, 1.1, 0.6), FINALE_GOLD))
        parts.append(("Sphere", (round(x, 3), y + 1.38, round(z, 3)), (0.26, 0.26, 0.26), "#FFF2B0FF"))
    # A post down to the ground, so the crown reads as standing on the zone.
    parts.append(("Cylinder", (0, y / 2, z0), (0.16, y, 0.16), "#8A5A33FF"))
    return parts


PROP_MESHES = {
    "FinaleCrown": crown_parts(),
    "Tree": [("Cylinder", (0, 0.4, 0), (0.28, 0.8, 0.28), "#8A5A33FF"),
             ("Sphere", (0, 1.35, 0), (1.5, 1.3, 1.5), "#4E9A3CFF"),
             ("Sphere", (0.35, 1.7, 0.2), (0.9, 0.8, 0.9), "#5FAE47FF")],
    "Pine": [("Cylinder", (0, 0.3, 0), (0.24, 0.6, 0.24), "#7A4E2CFF"),
             ("Cone", (0, 1.1, 0), (1.3, 1.2, 1.3), "#2F7D45FF"),
             ("Cone", (0, 1.75, 0), (0.95, 1.0, 0.95), "#3A8F50FF")],
    "Rock": [("Sphere", (0, 0.2, 0), (1.1, 0.55, 0.85), "#9C9A92FF"),
             ("Sphere", (0.45, 0.15, 0.25), (0.55, 0.35, 0.5), "#B4B2A9FF")],
    "Bush": [("Sphere", (0, 0.3, 0), (0.9, 0.6, 0.9), "#5E9E3FFF"),
             ("Sphere", (0.35, 0.25, -0.2), (0.6, 0.45, 0.6), "#6CB24AFF")],
    "Tuft": [("Cone", (0, 0.18, 0), (0.12, 0.36, 0.12), "#6FAF45FF"),
             ("Cone", (0.12, 0.14, 0.05), (0.1, 0.28, 0.1), "#6FAF45FF", (0, 0, -20)),
             ("Cone", (-0.1, 0.14, -0.04), (0.1, 0.28, 0.1), "#6FAF45FF", (0, 0, 20))],
    "Marker": [("Cylinder", (0, 0, 0), (1.6, 0.04, 1.6), "#FFFFFFB0"),
               ("Cylinder", (0, 0.01, 0), (1.0, 0.05, 1.0), "#FFF3C4FF")],
}


def sign_parts(colour_name):
    # The zone's signpost, shown while it is bought: a post with the colour's emblem standing
    # up on it, so the outline reads even where the flowers cover the ground.
    col = ZONE_RGB[colour_name]
    parts = [("Cylinder", (0, 0.6, 0), (0.12, 1.2, 0.12), "#8A5A33FF"),
             ("Cylinder", (0, 1.3, 0), (0.95, 0.08, 0.95), WHITE, (-60, 0, 0))]
    for p in emblem_parts(SHAPE_OF[colour_name], col, 0.0, size=1.5):
        prim, pos, scale, colr = p[:4]
        rot = p[4] if len(p) > 4 else (0, 0, 0)
        # Turn the flat emblem up to face the camera.
        parts.append((prim, (0, 1.32, -0.06), scale, colr, (-60, rot[1], 0)))
    return parts


# ---------------------------------------------------------------- templates

def bee_prefabs():
    files = {}
    files["prefabs/bees/Bee.json"] = ("prefab", obj("Bee", comps=[
        c("PooledObject"),
        c("Bee", _beeItemsHandle="ItemsHandle", _beeData=AssetName("BeeData", "BeeData"),
          _beeMovement=Ref(".", "BeeMovement")),
        c("BeeMovement", _bee=Ref(".", "Bee"), _xWindingZone=1.2, _zWindingZone=1.2, _windingMaxDistance=2.2,
          _xVertexRandomZone=0.7, _zVertexRandomZone=0.7),
    ], children=[obj("ItemsHandle", pos=(0, 0.3, -0.1))]))
    for level in (1, 2, 3):
        files["prefabs/models/BeeModel_%d.json" % level] = ("prefab", obj(
            "BeeModel_%d" % level, comps=[renderer(mesh="BeeMesh_%d" % level)]))
        for colour in COLOURS:
            name = "HiveModel_%s_%d" % (colour, level)
            files["prefabs/models/%s.json" % name] = ("prefab", obj(name, comps=[renderer(mesh="HiveMesh_%s_%d" % (colour, level))]))
    files["prefabs/bees/HoneyPiece.json"] = ("prefab", obj("HoneyPiece", comps=[
        c("PooledObject"), c("ResourceItem", _resourceType="Honey", _value=HONEY_PIECE_VALUE),
        renderer(primitive="Cylinder", colour=HONEY)], scale=[0.3, 0.14, 0.3]))
    # The first renderer takes the zone's petal material when a bee picks the piece.
    files["prefabs/flowers/FlowerPiece.json"] = ("prefab", obj("FlowerPiece", comps=[
        c("PooledObject"), c("ResourceItem", _resourceType="Flowers", _value=FLOWER_PIECE_VALUE)],
        children=[obj("Petal", comps=[renderer(mesh="PetalMesh", material="Petal_Yellow")],
                      rot=(0, 0, 0), scale=1.3)]))
    return files


HONEY_PIECE_VALUE = 1
FLOWER_PIECE_VALUE = 3


def flower_prefab():
    petals = []
    names = []
    for i in range(5):
        name = "Petal_%d" % (i + 1)
        names.append(name)
        petals.append(obj(name, pos=(0, 0.62, 0), rot=(-12, i * 72, 0),
                          comps=[renderer(mesh="PetalMesh", material="Petal_Yellow")]))
    return {"prefabs/flowers/Flower.json": ("prefab", obj("Flower", scale=1.7, comps=[
        c("PooledObject"),
        c("Flower", _yellow=AssetName("Petal_Yellow", "MaterialAsset"), _purple=AssetName("Petal_Purple", "MaterialAsset"),
          _orange=AssetName("Petal_Orange", "MaterialAsset"), _green=AssetName("Petal_Green", "MaterialAsset"),
          _blue=AssetName("Petal_Blue", "MaterialAsset"), _flowerPetals=names),
    ], children=[
        obj("Stem", pos=(0, 0.3, 0), scale=[0.06, 0.6, 0.06], comps=[renderer(primitive="Cylinder", colour="#3E8E3AFF")]),
        obj("Leaf", pos=(0.1, 0.22, 0), rot=(0, 0, -30), scale=[0.22, 0.04, 0.1],
            comps=[renderer(primitive="Sphere", colour="#4FA345FF")]),
    ] + petals + [
        obj("Centre", pos=(0, 0.66, 0), scale=[0.16, 0.1, 0.16], comps=[renderer(primitive="Sphere", colour="#6B4420FF")]),
    ]))}


def effect_prefabs():
    def burst(name, **f):
        return ("prefab", obj(name, comps=[c("PooledObject"), c("ParticleBurst", **f)]))
    return {
        "prefabs/effects/SpawnBeeEffect.json": burst("SpawnBeeEffect", _count=16, _color="#FFE27AFF", _speed=3.2,
                                                      _lifetime=0.6, _size=0.16, _gravity=-1.0),
        "prefabs/effects/PetalsDropEffect.json": burst("PetalsDropEffect", _count=8, _color=WHITE, _speed=1.6,
                                                        _lifetime=1.1, _size=0.14, _gravity=-2.5),
        "prefabs/effects/DustDropEffect.json": burst("DustDropEffect", _count=24, _color="#D8C9A8FF", _speed=2.8,
                                                      _lifetime=0.9, _size=0.22, _gravity=-1.5),
    }


def line_prefabs():
    # Paths between hives read as worn trails; a path into a flower zone glows gold and is
    # wider, until the zone is cleared and it is redrawn as a trail.
    return {
        "prefabs/lines/ConnectionLine.json": ("prefab", obj("ConnectionLine", comps=[
            c("LineRenderer", _width=0.4, _color="#C29A5CFF", _useWorldSpace=True, _facing="Up")])),
        "prefabs/lines/FlowerConnectionLine.json": ("prefab", obj("FlowerConnectionLine", comps=[
            c("LineRenderer", _width=0.5, _color="#FFC21CFF", _useWorldSpace=True, _facing="Up")])),
    }


def ui_prefabs():
    # Each label is its text twice: a dark copy a little below and to the right, and the bright
    # one over it, so that it reads on grass, sand, water and every zone's colour.
    def label(name, value, size, colour, box, pooled=False):
        comps = ([c("PooledObject")] if pooled else []) + [rect(size=box), text(value, size=size, colour="#2A1E12D0")]
        return ("prefab", obj(name, comps=comps, children=[
            obj("Face", comps=[rect(size=box, pos=(-3, 4)), text(value, size=size, colour=colour)])]))
    return {
        "prefabs/ui/RewardLabel.json": label("RewardLabel", "+1", 56, "#FFE27AFF", (180, 70), pooled=True),
        "prefabs/ui/LevelUpLabel.json": label("LevelUpLabel", "Level 2", 60, WHITE, (320, 80)),
        "prefabs/ui/KeysEarnedLabel.json": label("KeysEarnedLabel", "+2", 64, "#FFE27AFF", (200, 80)),
    }


def data_assets():
    files = {}
    files["assets/bees/BeeData.json"] = ("asset", {
        "type": "BeeData",
        "_modelsProgression": ["BeeModel_1", "BeeModel_2", "BeeModel_3"],
        "_capacityProgression": BEE_CAPACITY,
        "_speedProgression": BEE_LEG_SECONDS,
    })
    for colour in COLOURS:
        files["assets/beehives/BeehiveData%s.json" % colour] = ("asset", {
            "type": "BeehiveData",
            "_modelsProgression": ["HiveModel_%s_%d" % (colour, l) for l in (1, 2, 3)],
            "_costProgression": HIVE_UPGRADE_COST,
        })
        files["assets/materials/Petal_%s.json" % colour] = ("asset", {
            "type": "MaterialAsset", "_color": ZONE_RGB[colour]})
        for level in (1, 2, 3):
            files["assets/models/HiveMesh_%s_%d.json" % (colour, level)] = ("asset", hive_mesh(colour, level))
        files["assets/models/Patch_%s.json" % colour] = ("asset", mesh_asset(patch_parts(SHAPE_OF[colour], ZONE_RGB[colour])))
        files["assets/models/Sign_%s.json" % colour] = ("asset", mesh_asset(sign_parts(colour)))
    for level in (1, 2, 3):
        files["assets/models/BeeMesh_%d.json" % level] = ("asset", bee_mesh(level))
    files["assets/models/PetalMesh.json"] = ("asset", mesh_asset(petal_parts()))
    for name, parts in PROP_MESHES.items():
        files["assets/models/%s.json" % name] = ("asset", mesh_asset(parts))
    for name, png in sprites.all_pictures().items():
        files["assets/sprites/%s.png" % name] = ("sprite", png)
    return files


# Bees: pieces per trip and seconds per leg, by level (docs/balance.md).
BEE_CAPACITY = [1, 2, 3]
BEE_LEG_SECONDS = [1.5, 1.25, 1.0]
# Base honey price of the upgrade from level 1 and from level 2, times the hive's zone ratio.
HIVE_UPGRADE_COST = [15, 36]


# ---------------------------------------------------------------- island geometry

def depths(island):
    by_n = {z.n: z for z in island.zones}
    memo = {}

    def d(n):
        if n not in memo:
            z = by_n[n]
            memo[n] = 0 if not z.needs else 1 + max(d(m) for m in z.needs)
        return memo[n]

    return {z.n: d(z.n) for z in island.zones}


def zone_numbers(island, zone, depth):
    t = island.tuning
    o = zone.overrides
    last = zone.n == 14
    cost = o.get("cost", t.cost_at(depth) + (t.last_cost_bonus if last else 0))
    return {
        "pieces": o.get("pieces", t.pieces_at(depth)),
        "flowers": o.get("flowers", t.flowers_at(depth)),
        "cost": 0 if zone.bought else cost,
        "ratio": o.get("ratio", t.ratio(depth)),
    }


def hive_places(island, zone):
    """The hidden hives of a zone's group."""
    if zone.hives is not None:
        return [tuple(map(float, h)) for h in zone.hives]
    by_n = {z.n: z for z in island.zones}
    if zone.needs:
        fx, fz = by_n[zone.needs[0]].pos
    else:
        fx = sum(p[0] for p in island.start) / len(island.start)
        fz = sum(p[1] for p in island.start) / len(island.start)
    dx, dz = zone.pos[0] - fx, zone.pos[1] - fz
    ln = math.hypot(dx, dz) or 1.0
    return [(zone.pos[0] + 4.4 * dx / ln, zone.pos[1] + 4.4 * dz / ln)]


def nodes(island):
    """Every node: (name, kind, (x, z), extra) in the island graph's order."""
    out = []
    for i, p in enumerate(island.start):
        out.append(("Beehive_%d" % (i + 1), "hive", p, {"group": "Meadow", "colour": "Yellow"}))
    k = len(island.start)
    for z in island.zones:
        out.append((z.name, "zone", z.pos, {"zone": z}))
        for p in hive_places(island, z):
            k += 1
            out.append(("Beehive_%d" % k, "hive", p, {"group": "Glade_%d" % z.n, "colour": z.colour}))
    return out


def land_ellipses(island):
    """The island's own ellipses and a round of land under every node, so that the coast
    follows the map wherever the layout puts a node."""
    out = list(island.land)
    for name, kind, (x, z), _ in nodes(island):
        r = 4.6 if kind == "zone" else 3.2
        out.append((x, z, r, r))
    return out


def inside_ellipse(x, z, e, grow=0.0):
    ex, ez, rx, rz = e
    return ((x - ex) / (rx + grow)) ** 2 + ((z - ez) / (rz + grow)) ** 2 <= 1.0


def on_land(island, x, z, margin=0.0):
    if any(inside_ellipse(x, z, e, grow=0.6) for e in island.lagoons):
        return False
    return any(inside_ellipse(x, z, (e[0], e[1], e[2] - margin, e[3] - margin)) for e in land_ellipses(island))


def layout_problems():
    problems = []
    for island in ISLANDS:
        ns = nodes(island)
        names = [n[0] for n in ns]
        if len(set(names)) != len(names):
            problems.append("%s: node names repeat" % island.name)
        numbers = {z.n for z in island.zones}
        if numbers != set(range(1, len(island.zones) + 1)):
            problems.append("%s: zones are not numbered 1 to %d" % (island.name, len(island.zones)))
        for a in range(len(ns)):
            for b in range(a + 1, len(ns)):
                na, nb = ns[a], ns[b]
                d = math.dist(na[2], nb[2])
                need = {("hive", "hive"): 3.0, ("hive", "zone"): 3.9, ("zone", "hive"): 3.9,
                        ("zone", "zone"): 6.4}[(na[1], nb[1])]
                if d < need:
                    problems.append("%s: %s and %s are %.2f apart (want %.1f)" % (island.name, na[0], nb[0], d, need))
        for name, kind, (x, z), _ in ns:
            if any(inside_ellipse(x, z, e, grow=4.0 if kind == "zone" else 2.5) for e in island.lagoons):
                problems.append("%s: %s at (%g, %g) is too near the lagoon" % (island.name, name, x, z))
    return problems


def prop_places(island):
    rng = random.Random(island.seed)
    ns = nodes(island)
    xs = [e[0] - e[2] for e in land_ellipses(island)] + [e[0] + e[2] for e in land_ellipses(island)]
    zs = [e[1] - e[3] for e in land_ellipses(island)] + [e[1] + e[3] for e in land_ellipses(island)]
    placed = []
    kinds = ["Tree", "Tree", "Pine", "Bush", "Bush", "Rock", "Tuft", "Tuft", "Tuft"]
    tries = 0
    area = sum(math.pi * e[2] * e[3] for e in island.land)
    want = int(area / 14)
    while len(placed) < want and tries < 20000:
        tries += 1
        x = rng.uniform(min(xs), max(xs))
        z = rng.uniform(min(zs), max(zs))
        if not on_land(island, x, z, margin=0.5):
            continue
        kind = rng.choice(kinds)
        clear = 2.6 if kind in ("Tuft", "Bush", "Rock") else 3.2
        if any(math.dist((x, z), n[2]) < (clear + (2.2 if n[1] == "zone" else 0.4)) for n in ns):
            continue
        if any(math.dist((x, z), (p[1], p[2])) < 1.6 for p in placed):
            continue
        placed.append((kind, round(x, 2), round(z, 2), rng.randrange(0, 360), round(rng.uniform(0.8, 1.25), 2)))
    return placed


def land_bounds(island):
    es = land_ellipses(island)
    return (min(e[0] - e[2] for e in es), max(e[0] + e[2] for e in es),
            min(e[1] - e[3] for e in es), max(e[1] + e[3] for e in es))


def land_parts(island):
    parts = []
    land = land_ellipses(island)
    for e in land:
        x, z, rx, rz = e
        parts.append(("Cylinder", (x, -0.55, z), (2 * rx + 6, 0.02, 2 * rz + 6), SHALLOW))
    for e in land:
        x, z, rx, rz = e
        parts.append(("Cylinder", (x, -0.3, z), (2 * rx + 1.8, 0.5, 2 * rz + 1.8), SAND))
    for e in land:
        x, z, rx, rz = e
        parts.append(("Cylinder", (x, -0.2, z), (2 * rx, 0.4, 2 * rz), GRASS))
    for e in island.lagoons:
        x, z, rx, rz = e
        parts.append(("Cylinder", (x, 0.005, z), (2 * rx + 1.6, 0.02, 2 * rz + 1.6), SAND))
        parts.append(("Cylinder", (x, 0.02, z), (2 * rx, 0.02, 2 * rz), WATER))
    return parts


# ---------------------------------------------------------------- scenes

def start_area(island):
    """What the player starts with: the first hives, the zones bought from the start and the
    zones that open right after those are cleared, the first a player can buy."""
    out = ["/Hives/Meadow/Beehive_%d" % (i + 1) for i in range(len(island.start))]
    zones = sorted(island.zones, key=lambda z: z.n)
    bought = {z.n for z in zones if z.bought}
    out += ["/FlowerZones/%s" % z.name for z in zones if z.bought]
    out += ["/FlowerZones/%s" % z.name for z in zones
            if not z.bought and z.needs and all(m in bought for m in z.needs)]
    return out


def camera_rig(island):
    fx, fz = island.focus
    p = math.radians(CAMERA_PITCH)
    offset = (0.0, round(CAMERA_DISTANCE * math.sin(p), 3), round(-CAMERA_DISTANCE * math.cos(p), 3))
    return obj("CameraRig", pos=(fx, 0, fz), comps=[
        c("DragCamera", _camera=Ref("/CameraRig/MainCamera", "Camera"), _sensitivity=1.0, _planeHeight=0.0),
        c("CameraBounds", _maxRadius=island.max_radius, _vertexSelector=Ref("/Systems/Selector", "VertexSelector")),
        # The zoom multiplies the view's size by the pinch factor to this power: below zero,
        # fingers spreading apart bring the map closer, as on every phone.
        c("CameraZoom", _cameraToZoom=Ref("/CameraRig/MainCamera", "Camera"), _sensitivity=-1.0),
        # The island fills the view below the HUD's top row at every zoom: no drifting out to sea.
        c("CameraIslandFit", _camera=Ref("/CameraRig/MainCamera", "Camera"), _island=Ref("/Island/Ground", "BoxCollider"),
          _hud=Ref("/Hud", "Canvas"), _hudTop=285.0),
        # The first hives and the zone they farm, whole below the HUD on any screen.
        c("CameraStartView", _camera=Ref("/CameraRig/MainCamera", "Camera"), _hud=Ref("/Hud", "Canvas"),
          _targets=start_area(island), _padding=2.6, _height=2.8, _hudTop=285.0, _margin=30.0),
    ], children=[obj("MainCamera", pos=offset, rot=(CAMERA_PITCH, 0, 0), comps=[
        c("Camera", _orthographicSize=island.camera_size, _nearClipPlane=1.0, _farClipPlane=200.0, _isMain=True)])])


def hive_node(name, pos, colour, selectable):
    return obj(name, pos=(pos[0], 0, pos[1]), comps=[
        c("Vertex", _vertexType="Beehive", _isSelectable=selectable),
        c("SphereCollider", _center=[0, 0.8, 0], _radius=1.1),
        c("Beehive", _vertex=Ref(".", "Vertex"), _beehiveData=AssetName("BeehiveData" + colour, "BeehiveData")),
        c("TapSelectable"),
    ])


def zone_canvas(island, zone, nums):
    col = ZONE_RGB[zone.colour]
    icon = "icon_" + SHAPE_OF[zone.colour]
    tint = col[:7] + "E6"
    return obj("Canvas", pos=(0, 1.2, -1.0), rot=(CAMERA_PITCH, 0, 0), scale=0.01, comps=[
        c("Canvas", _renderMode="WorldSpace", _sortingOrder=0), rect(size=(420, 420))], children=[
        # The cover of a closed zone, its buy button. Price, lock and tip sit on it.
        obj("Cover", comps=[rect(size=(350, 350)), image(tint, sprite="panel_round"), c("Button")], children=[
            obj("Shape", comps=[rect(size=(160, 160), pos=(0, 60)), image("#FFFFFFF0", sprite=icon, raycast=False)]),
            obj("Lock", comps=[rect(size=(120, 120), pos=(0, -85)), image(INK, sprite="icon_lock", raycast=False)]),
            obj("Cost", comps=[rect(size=(300, 120), pos=(0, -85)), text(str(nums["cost"]), size=96, colour=WHITE)],
                children=[obj("Key", comps=[rect(size=(90, 90), anchor=(1, 0.5), pos=(-20, 0)),
                                            image(WHITE, sprite="icon_key", raycast=False)])]),
            obj("BuyTip", active=False, comps=[rect(size=(130, 130), pos=(0, 240)),
                                              image("#FFF27AFF", sprite="icon_tip", raycast=False)]),
        ] + ([obj("Crown", comps=[rect(size=(170, 170), pos=(140, 140)),
                                  image(FINALE_GOLD, sprite="icon_crown", raycast=False)])] if zone.n == 14 else [])),
        # Shown while the zone is bought: the pieces left.
        obj("Line", comps=[rect(size=(340, 70), pos=(0, 250)), image("#00000080", sprite="panel_pill", raycast=False)],
            children=[
                obj("Slider", comps=[rect(size=(320, 50), pos=(0, 0)),
                                     c("Slider", _minValue=0, _maxValue=nums["pieces"], _value=nums["pieces"],
                                       _fillRect=Ref("Fill", "RectTransform"))],
                    children=[obj("Fill", comps=[rect(size=(0, 0), anchor_min=(0, 0), anchor_max=(1, 1)),
                                                image(col, sprite="panel_pill", raycast=False)])]),
                # The count on a dark badge of its own, white on ink whatever the zone's colour,
                # growing as the camera zooms out so that it stays readable.
                obj("Badge", comps=[rect(size=(170, 84)), image("#2A1E12EE", sprite="panel_pill", raycast=False),
                                    c("UIReadableScale", _designedForSize=float(island.camera_size), _maxGrowth=3.0)],
                    children=[obj("Count", comps=[rect(size=(170, 84)),
                                                  text(str(nums["pieces"]), size=60, colour=WHITE)])]),
            ]),
    ])


def zone_node(island, zone, nums):
    shape = SHAPE_OF[zone.colour]
    areas = area_boxes(shape)
    area_children = []
    for i, (size, yaw) in enumerate(areas):
        area_children.append(obj("Area" if i == 0 else "Area_%d" % (i + 1), pos=(0, -11, 0), rot=(0, yaw, 0),
                                 comps=[c("BoxCollider", _size=list(size))]))
    neighbours = [Ref("/FlowerZones/FlowerZone_%d" % m, "Vertex") for m in zone.needs]
    return obj(zone.name, pos=(zone.pos[0], 0, zone.pos[1]), comps=[
        # A zone starts no drag and no split segment until it is cleared and becomes a hive.
        c("Vertex", _vertexType="FlowerZone", _isSelectable=False),
        c("BoxCollider", _center=[0, 0.5, 0], _size=[4.0, 1.0, 4.0]),
        c("FlowerBox", _vertex=Ref(".", "Vertex"), _zoneColor=zone.colour, _flowerPiecesNumber=nums["pieces"],
          _flowerToSpawn=nums["flowers"], _zoneCost=nums["cost"], _flowerBoxNumber=zone.n,
          _flowersStorage=Ref("Storage", "FlowersStorage"), _zoneToUnlock=Ref("/Hives/Glade_%d" % zone.n, "Zone"),
          _flowerProps="Props", _isBought=zone.bought,
          _zoneFlowersCount=Ref("Canvas/Line/Badge/Count", "Text"), _slider=Ref("Canvas/Line/Slider", "Slider"),
          _closedZone=Ref("Canvas/Cover", "UiImage"), _line=Ref("Canvas/Line", "UiImage"),
          _closedZoneCost=Ref("Canvas/Cover/Cost", "Text"), _closedZoneLocker=Ref("Canvas/Cover/Lock", "UiImage"),
          _buyTip=Ref("Canvas/Cover/BuyTip", "UiImage"), _closedZoneButton=Ref("Canvas/Cover", "Button"),
          _neighbours=neighbours),
    ], children=[
        obj("Patch", comps=[renderer(mesh="Patch_" + zone.colour)]),
        obj("Storage", comps=[c("FlowersStorage", _flowersArea=Ref("Area", "BoxCollider"))], children=area_children),
        obj("Props", children=[
            obj("Sign", pos=(1.9, 0, 1.9), comps=[renderer(mesh="Sign_" + zone.colour)]),
            obj("Tuft_1", pos=(-1.9, 0, 1.7), comps=[renderer(mesh="Tuft")]),
            obj("Tuft_2", pos=(1.8, 0, -1.8), comps=[renderer(mesh="Tuft")]),
        ]),
        zone_canvas(island, zone, nums),
    ] + ([obj("FinaleCrown", comps=[renderer(mesh="FinaleCrown")])] if zone.n == 14 else []))


def pool_storage():
    return obj("Pools", comps=[c(
        "PoolStorage",
        _beeTemplate="Bee", _beeStartCount=24, _beeSpawnParent="/Systems/Pools/Bees",
        _honeyPieceTemplate="HoneyPiece", _honeyPiecesStartCount=24, _honeyPiecesSpawnParent="/Systems/Pools/Pieces",
        _flowerPieceTemplate="FlowerPiece", _flowerPiecesStartCount=48,
        _flowerPiecesSpawnParent="/Systems/Pools/Pieces",
        _flowersTemplate="Flower", _flowersStartCount=40, _flowersSpawnParent="/Systems/Pools/Flowers",
        _honeyUITemplate="RewardLabel", _honeyUIStartCount=12, _honeyUISpawnParent="/Hud/Feedback",
        _spawnBeeEffectTemplate="SpawnBeeEffect", _spawnBeeEffectStartCount=6,
        _spawnBeeEffectSpawnParent="/Systems/Pools/Effects",
        _petalsDropEffectTemplate="PetalsDropEffect", _petalsDropEffectStartCount=12,
        _petalsDropEffectSpawnParent="/Systems/Pools/Effects",
        _dustDropEffectTemplate="DustDropEffect", _dustDropEffectStartCount=4,
        _dustDropEffectSpawnParent="/Systems/Pools/Effects")],
        children=[obj("Bees"), obj("Pieces"), obj("Flowers"), obj("Effects")])


def next_first_connection(island):
    """The next island's cheapest first farming drag (a starting hive to a zone bought in the scene)
    as zone ratio times length, before the price factor: the next-island button asks for at least
    this much times the factor, so nobody arrives without the honey for a first bee."""
    import balance  # it builds on this module
    # From level 4 on every level is the first island again: its button may lead to the second
    # island (level 1) or to itself, and asks for the dearer of the two.
    return round(max(balance.Sim(f).first_connection_base() for f in following_islands(island)), 4)


def following_islands(island):
    """The islands the next-island button may lead to: the next one, and from level 4 on (every
    level played on the first island) the first island itself."""
    i = ISLANDS.index(island)
    following = [ISLANDS[i + 1]] if i + 1 < len(ISLANDS) else [ISLANDS[0]]
    if i == 0:
        following.append(ISLANDS[0])
    return following


def next_koeff_cap(island):
    """The highest price factor the next island can start with: the dearer of the caps of the
    islands the button may lead to."""
    return max(f.koeff_cap for f in following_islands(island))


def is_last_island(island):
    return ISLANDS.index(island) == len(ISLANDS) - 1


def switcher_screens(island):
    f = {"_islandTitle": island.title, "_roundLabel": Ref("/Hud/Goal/Round", "Text")}
    if is_last_island(island):
        f.update(_closingScreen="/Hud/Closing", _closingGoOn=Ref("/Hud/Closing/Box/GoOn", "Button"),
                 _closingTime=Ref("/Hud/Closing/Box/Time/Value", "Text"),
                 _closingHoney=Ref("/Hud/Closing/Box/Honey/Value", "Text"),
                 _closingIslands=Ref("/Hud/Closing/Box/Islands/Value", "Text"))
    return f


def systems(island, vertex_paths):
    sel = Ref("/Systems/Selector", "VertexSelector")
    children = [
        obj("Graph", comps=[c("IslandGraph", _maxAngleBetweenVertexes=MAX_ANGLE, _vertexSelector=sel,
                              _connectionSpawner=Ref("/Systems/Lines", "ConnectionSpawner"),
                              _connectionPreparing=Ref("/Systems/Preview", "ConnectionPreparing"),
                              _vertexes=[Ref(p, "Vertex") for p in vertex_paths])]),
        obj("Selector", comps=[c("VertexSelector", _islandGraph=Ref("/Systems/Graph", "IslandGraph"),
                                 _uIConnectPopup=Ref("/Hud/ConnectPopup", "UIConnectPopup"),
                                 _startKoeffCap=island.koeff_cap)]),
        obj("Preview", comps=[c("ConnectionPreparing", _vertexSelector=sel,
                                _newConnectionLine=Ref("Ghost", "LineRenderer"), _newConnectionCircle="Marker",
                                _pointsCountPerLenght=24)],
            children=[obj("Ghost", comps=[c("LineRenderer", _width=0.3, _color="#FFFFFFB3", _useWorldSpace=True,
                                             _facing="Up")]),
                      obj("Marker", comps=[renderer(mesh="Marker")])]),
        obj("Lines", comps=[c("ConnectionSpawner", _defaultConnectionLineTemplate="ConnectionLine",
                              _flowerConnectionLineTemplate="FlowerConnectionLine")]),
        pool_storage(),
        obj("Popups", comps=[c("UIPopups", _connectionPopup=Ref("/Hud/ConnectPopup", "UIConnectPopup"),
                               _beehiveUpgradePopup=Ref("/Hud/UpgradePopup", "UIBeehiveUpgradePopup"),
                               _closePopupBGButton=Ref("/Hud/Background", "Button"))]),
        obj("SaveLoad", comps=[c("SaveLoadSystem", _islandGraph=Ref("/Systems/Graph", "IslandGraph"),
                                 _reloadButton=Ref("/Hud/Reload", "Button"), _reloadHint="/Hud/ReloadHint")]),
        obj("Effects", comps=[c("MapEffects", _vertexSelector=sel)]),
        obj("Sounds", comps=[c("SoundsHandler", _flowerDropSound=Ref("FlowerDrop", "AudioSource"),
                               _beehiveUpgradeSound=Ref("BeehiveUpgrade", "AudioSource"),
                               _keyEarnedSound=Ref("KeyEarned", "AudioSource"))],
            children=[obj("FlowerDrop", comps=[c("AudioSource", _clip="bee_arrived", _volume=0.5)]),
                      obj("BeehiveUpgrade", comps=[c("AudioSource", _clip="beehive_upgraded", _volume=0.8)]),
                      obj("KeyEarned", comps=[c("AudioSource", _clip="key_earned", _volume=0.8)])]),
        obj("Haptics", comps=[c("HapticsHandler", _vertexSelector=sel)]),
        obj("Switcher", comps=[c("IslandSwitcher", _nextIslandButton=Ref("/Hud/NextIsland", "Button"),
                                 _nextIslandCost=island.next_island_cost,
                                 _nextIslandFirstConnection=next_first_connection(island),
                                 _nextIslandKoeffCap=next_koeff_cap(island),
                                 _nextIslandCostText=Ref("/Hud/NextIsland/Cost", "Text"),
                                 _nextIslandLabel=Ref("/Hud/NextIsland/Label", "RectTransform"),
                                 _unavailableColor="#8A8A80FF", **switcher_screens(island)),
                               c("PlayTotals")]),
        obj("Settings", comps=[c("Settings")]),
        obj("Analytics", comps=[c("AnalyticsEvents")]),
    ]
    if island.tutorial:
        children.append(obj("Tutorial", comps=[c(
            "TutorialHandler", _postProcessing="/Systems/TutorialShade",
            _connectionScreen="/Hud/Tutorial/Connect", _upgradeScreen="/Hud/Tutorial/Upgrade",
            _farmScreen="/Hud/Tutorial/Farm",
            _beehivesToTurnOff=[Ref("/Hives/Meadow/Beehive_3", "Beehive")],
            _beehivesToTurnOffConnection=[], _beehivesToTurnOffUpgrade=[Ref("/Hives/Meadow/Beehive_2", "Beehive")],
            _beehivesToTurnOffFarm=[],
            _flowerZone="/FlowerZones/FlowerZone_1", _objectsToTurnOffAfterTap=["/Hud/Tutorial/Upgrade/Hand"],
            _animator=Ref("/Hud/Tutorial/Upgrade/Hand", "TutorialHand"),
            _vertexSelector=sel, _islandGraph=Ref("/Systems/Graph", "IslandGraph"),
            _dragCamera=Ref("/CameraRig", "DragCamera"),
            _cameraZoom=Ref("/CameraRig", "CameraZoom"))]))
        children.append(obj("TutorialShade", active=False, comps=[c("PostProcess", _darken=0.35, _blurRadius=3.0)]))
    return obj("Systems", children=children)


MAX_ANGLE = 140.0


def settings_panel():
    """The gear below the keys, and the panel it opens with the player's switches (full resolution
    only shows where the screen offers it) and the button that files a problem report."""
    def switch(name, y, label):
        return obj(name, comps=[rect(size=(520, 120), pos=(0, y)), image("#3FAE4AFF", sprite="panel_pill"), c("Button")],
                   children=[obj("Label", comps=[rect(size=(500, 110)), text(label, size=54)])])
    return obj("SettingsPanel", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)), c(
        "UISettingsPanel", _openButton=Ref("Open", "Button"), _panel="Panel", _closeButton=Ref("Panel/Close", "Button"),
        _soundButton=Ref("Panel/Box/Sound", "Button"), _soundLabel=Ref("Panel/Box/Sound/Label", "Text"),
        _vibrationButton=Ref("Panel/Box/Vibration", "Button"),
        _vibrationLabel=Ref("Panel/Box/Vibration/Label", "Text"),
        _resolutionButton=Ref("Panel/Box/Resolution", "Button"),
        _resolutionLabel=Ref("Panel/Box/Resolution/Label", "Text"),
        _reportButton=Ref("Panel/Box/Report", "Button"), _reportLabel=Ref("Panel/Box/Report/Label", "Text"),
        _onColor="#3FAE4AFF", _offColor="#7A6E66FF")],
        children=[
            obj("Open", comps=[rect(size=(96, 96), anchor=(1, 1), pos=(-80, -210)), image("#3A2A1AB0", sprite="disc"),
                               c("Button")],
                children=[obj("Icon", comps=[rect(size=(64, 64)), image(WHITE, sprite="icon_gear", raycast=False)])]),
            # Over everything while open; a tap beside the box closes it.
            obj("Panel", active=False, comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))], children=[
                obj("Close", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)), image("#00000080"),
                                    c("Button")]),
                obj("Box", comps=[rect(size=(640, 780)), image("#3A2A1AF2", sprite="panel_round")], children=[
                    obj("Title", comps=[rect(size=(600, 90), pos=(0, 320)), text("Settings", size=60)]),
                    switch("Sound", 190, "Sound: on"),
                    switch("Vibration", 40, "Vibration: on"),
                    switch("Resolution", -110, "Full resolution: off"),
                    switch("Report", -260, "Report a problem"),
                ]),
            ]),
        ])


def not_enough_tag(pos):
    # An unaffordable price says so in words, not only by the red behind it. The words take
    # about 300 of their 36-pixel glyphs' width; the pill leaves room for rounding on small screens.
    return obj("NotEnough", active=False, comps=[rect(size=(400, 62), pos=pos),
                                                 image("#2A1E12EE", sprite="panel_pill", raycast=False)],
               children=[obj("Text", comps=[rect(size=(370, 60)), text("Not enough honey", size=36,
                                                                        colour="#FFF4D0FF")])])


CREAM = "#FFF4D0FF"


def goal_panel(island):
    """Under the honey: the island (and its round, from level 4 on) and the zones cleared."""
    return obj("Goal", comps=[rect(size=(400, 120), anchor=(0, 1), pos=(230, -212)),
                              image("#3A2A1AB0", sprite="panel_round", raycast=False),
                              c("UIIslandProgress", _zonesCount=Ref("Zones", "Text"), _flowerZones="/FlowerZones",
                                _finaleZone="FlowerZone_14", _finaleMarker="FinaleCrown", _finaleBanner="/Hud/FinaleBanner",
                                _finaleSound=Ref("/Hud/FinaleBanner", "AudioSource"), _bannerSeconds=3.5)], children=[
        obj("Round", comps=[rect(size=(380, 48), pos=(0, 28)), text(island.title, size=36, colour=CREAM)]),
        obj("Crown", comps=[rect(size=(50, 50), anchor=(0, 0.5), pos=(52, -24)),
                            image(FINALE_GOLD, sprite="icon_crown", raycast=False)]),
        obj("Zones", comps=[rect(size=(300, 60), anchor=(0, 0.5), pos=(240, -24)),
                            text("zones 0/%d" % len(island.zones), size=46, align="Left")]),
    ])


def finale_banner():
    # Pops up when the island's last zone is cleared in play.
    return obj("FinaleBanner", active=False, comps=[rect(size=(860, 230), pos=(0, 260)),
                                              image("#2A1E12EE", sprite="panel_round", raycast=False),
                                              c("AudioSource", _clip="key_earned", _volume=1.0)], children=[
        obj("Crown", comps=[rect(size=(120, 120), pos=(0, 62)), image(FINALE_GOLD, sprite="icon_crown", raycast=False)]),
        obj("Text", comps=[rect(size=(820, 90), pos=(0, -42)), text("Island complete!", size=68, colour=CREAM)]),
    ])


def closing_screen():
    """After the third island, before the first comes round again: what the three islands took."""
    def line(name, y, label):
        return obj(name, comps=[rect(size=(700, 90), pos=(0, y))], children=[
            obj("Label", comps=[rect(size=(420, 80), anchor=(0, 0.5), pos=(230, 0)),
                                text(label, size=48, colour=CREAM, align="Left")]),
            obj("Value", comps=[rect(size=(300, 80), anchor=(1, 0.5), pos=(-160, 0)),
                                text("0", size=56, align="Right")])])
    return obj("Closing", active=False, comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                                               image("#000000A0")], children=[
        obj("Box", comps=[rect(size=(860, 900)), image("#3A2A1AF2", sprite="panel_round")], children=[
            obj("Crown", comps=[rect(size=(150, 150), pos=(0, 330)),
                                image(FINALE_GOLD, sprite="icon_crown", raycast=False)]),
            obj("Title", comps=[rect(size=(800, 100), pos=(0, 210)), text("All three islands done!", size=62)]),
            line("Time", 80, "Time played"),
            line("Honey", -20, "Honey earned"),
            line("Islands", -120, "Islands finished"),
            obj("GoOn", comps=[rect(size=(560, 140), pos=(0, -300)), image("#3FAE4AFF", sprite="panel_pill"),
                               c("Button")],
                children=[obj("Label", comps=[rect(size=(540, 100)), text("Play on", size=60)])]),
        ]),
    ])


def pause_layer():
    return obj("Pause", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                               c("UIPauseLayer", _layer="Layer")], children=[
        obj("Layer", active=False, comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                                          image("#000000A6")], children=[
            obj("Title", comps=[rect(size=(900, 140), pos=(0, 80)), text("Paused", size=110)]),
            obj("Hint", comps=[rect(size=(900, 80), pos=(-0, -50)),
                               text("Tap or press Esc to go on", size=52, colour=CREAM)]),
        ]),
    ])


def hud(island):
    def panel(name, anchor, pos, icon, value, colour):
        return obj(name, comps=[rect(size=(300, 110), anchor=anchor, pos=pos), image("#3A2A1AB0", sprite="panel_pill")],
                   children=[obj("Icon", comps=[rect(size=(86, 86), anchor=(0, 0.5), pos=(60, 0)),
                                                image(colour, sprite=icon, raycast=False)]),
                             obj("Count", comps=[rect(size=(190, 100), anchor=(1, 0.5), pos=(-105, 0)),
                                                 text(value, size=60, colour=WHITE)])])

    children = [
        panel("Honey", (0, 1), (180, -90), "icon_honey", "175", HONEY),
        panel("Keys", (1, 1), (-180, -90), "icon_key", "0", "#FFE27AFF"),
        obj("Reload", comps=[rect(size=(96, 96), anchor=(0.5, 1), pos=(0, -90)), image("#3A2A1AB0", sprite="disc"),
                             c("Button")],
            children=[obj("Icon", comps=[rect(size=(64, 64)), image(WHITE, sprite="icon_restart", raycast=False)])]),
        settings_panel(),
        # Shown by the first tap on the restart button; only a second tap within three seconds restarts.
        obj("ReloadHint", active=False, comps=[rect(size=(520, 80), anchor=(0.5, 1), pos=(0, -185)),
                                               image("#3A2A1AD8", sprite="panel_pill", raycast=False)],
            children=[obj("Text", comps=[rect(size=(500, 70)), text("tap again to restart", size=44)])]),
        # Reward labels rise from where things happen; the keys label starts at the screen's
        # middle and flies to the keys display.
        obj("Feedback", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)), c(
            "UIFeedback", _maxDistance=22.0,
            _beehiveLevelUp=Choice("LevelUpLabel", "/Hud/Feedback/LevelUpLabel"),
            _keysEarned=Choice("KeysEarnedLabel", "/Hud/Feedback/KeysEarnedLabel"),
            _keysHUD="/Hud/Keys/Icon")]),
        goal_panel(island),
        obj("HudHandler", comps=[c("UIHudHandler", _uIConnectPopup=Ref("/Hud/ConnectPopup", "UIConnectPopup"),
                                   _honeyCount=Ref("/Hud/Honey/Count", "Text"),
                                   _keysCount=Ref("/Hud/Keys/Count", "Text"))]),
        # Says, over the finger, why a drag cannot end where it rests.
        obj("DragHint", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                               c("UIDragHint", _vertexSelector=Ref("/Systems/Selector", "VertexSelector"),
                                 _tip="Tip", _tipText=Ref("Tip/Text", "Text"), _flowerZones="/FlowerZones")], children=[
            obj("Tip", active=False, comps=[rect(size=(820, 110)), image("#2A1E12EE", sprite="panel_pill", raycast=False)],
                children=[obj("Text", comps=[rect(size=(780, 100)), text("Locked", size=44, colour="#FFF4D0FF")])])]),
        obj("Background", active=False, comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                                               image("#00000001"), c("Button")]),
        obj("ConnectPopup", active=False, comps=[
            rect(size=(240, 100)),
            c("UIConnectPopup", _availibleColor="#3FAE4AF0", _unavailibleColor="#C8463CF0",
              _costHandler=Ref("Cost", "UiImage"), _connectionCost=Ref("Cost/Price", "Text"),
              _notEnough="NotEnough")],
            children=[obj("Cost", comps=[rect(size=(240, 100)), image("#3FAE4AF0", sprite="panel_pill")], children=[
                obj("Icon", comps=[rect(size=(70, 70), anchor=(0, 0.5), pos=(50, 0)),
                                   image(WHITE, sprite="icon_honey", raycast=False)]),
                obj("Price", comps=[rect(size=(150, 90), anchor=(1, 0.5), pos=(-85, 0)), text("0", size=56)])]),
                not_enough_tag((0, -88))]),
        obj("UpgradePopup", active=False, comps=[
            rect(size=(360, 250)),
            c("UIBeehiveUpgradePopup", _level=Ref("Panel/Level", "Text"), _upgradeCost=Ref("Panel/Accept/Price", "Text"),
              _acceptButton=Ref("Panel/Accept", "Button"), _notEnough="NotEnough")],
            children=[obj("Panel", comps=[rect(size=(360, 250)), image("#3A2A1AE0", sprite="panel_round")], children=[
                obj("Level", comps=[rect(size=(320, 80), pos=(0, 65)), text("Level 2", size=54)]),
                obj("Accept", comps=[rect(size=(300, 100), pos=(0, -50)), image("#3FAE4AFF", sprite="panel_pill"),
                                     c("Button")], children=[
                    obj("Icon", comps=[rect(size=(66, 66), anchor=(0, 0.5), pos=(55, 0)),
                                       image(WHITE, sprite="icon_honey", raycast=False)]),
                    obj("Price", comps=[rect(size=(190, 90), anchor=(1, 0.5), pos=(-110, 0)), text("0", size=54)])])]),
                not_enough_tag((0, -162))]),
        obj("NextIsland", active=False, comps=[rect(size=(560, 150), anchor=(0.5, 0), pos=(0, 200)),
                                               image("#3FAE4AFF", sprite="panel_pill"), c("Button")], children=[
            obj("Label", comps=[rect(size=(540, 80), pos=(0, 20)), text("Next island", size=60)]),
            obj("Cost", comps=[rect(size=(540, 60), pos=(0, -40)),
                               text("needs %d honey" % island.next_island_cost, size=40, colour="#FFF4D0FF")])]),
    ]
    children.append(finale_banner())
    if is_last_island(island):
        children.append(closing_screen())
    if island.tutorial:
        def screen(name, hint, hand_from, hand_to=None):
            hand = c("TutorialHand", _from=hand_from, _seconds=1.3, _pause=0.6)
            if hand_to:
                hand["_to"] = hand_to
            return obj(name, active=False, comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))], children=[
                obj("Hint", comps=[rect(size=(940, 190), anchor=(0.5, 1), pos=(0, -380)),
                                   image("#2A1E12EE", sprite="panel_round", raycast=False)],
                    children=[obj("Text", comps=[rect(size=(900, 170)), text(hint, size=54, colour="#FFF4D0FF")])]),
                # The fingertip is the top of the picture: it sits on the point it shows.
                obj("Hand", comps=[rect(size=(170, 170), pivot=(0.42, 0.95)),
                                   image("#FFFFFFFF", sprite="icon_hand", raycast=False), hand]),
            ])
        children.append(obj("Tutorial", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))], children=[
            screen("Connect", "Drag from one hive to the other to build a path", "/Hives/Meadow/Beehive_1",
                   "/Hives/Meadow/Beehive_2"),
            screen("Upgrade", "Tap the hive, then Upgrade: it earns keys", "/Hives/Meadow/Beehive_1"),
            screen("Farm", "Drag from a hive to the flowers: bees bring honey", "/Hives/Meadow/Beehive_1",
                   "/FlowerZones/FlowerZone_1"),
        ]))
    # Opens over the view when the island starts: a growing round mask, dark outside it.
    children.append(obj("Transition", requires="SceneTransitionAnimator", comps=[rect(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)),
                                             c("SceneTransitionAnimator", _mask=Ref("Mask", "UiImage"), _duration=1.2,
                                               _ease="InOutQuad")],
                        children=[obj("Mask", comps=[rect(size=(0, 0)), image(WHITE, sprite="disc", raycast=False),
                                                     c("Mask", _showMaskGraphic=False)],
                                      children=[obj("Curtain", comps=[rect(size=(6000, 6000)),
                                                                      c("InvertedMaskImage", _color="#1B2A3AFF",
                                                                        _raycastTarget=False)])])]))
    # Over everything, the opening mask too: a paused game says so.
    children.append(pause_layer())
    return obj("Hud", comps=[c("Canvas", _renderMode="ScreenSpace", _referenceResolution=[1080, 1920],
                               _matchWidthOrHeight=0.5, _sortingOrder=10)], children=children)


def island_scene(island):
    ds = depths(island)
    ns = nodes(island)
    start_group = obj("Meadow", comps=[c("Zone", _zoneCostRatio=island.tuning.start_ratio)],
                      children=[hive_node(n[0], n[2], "Yellow", True) for n in ns if n[3].get("group") == "Meadow"])
    groups = [start_group]
    zones = []
    vertex_paths = []
    for z in sorted(island.zones, key=lambda z: z.n):
        nums = zone_numbers(island, z, ds[z.n])
        hives = [hive_node(n[0], n[2], z.colour, False) for n in ns if n[3].get("group") == "Glade_%d" % z.n]
        groups.append(obj("Glade_%d" % z.n, comps=[c("Zone", _zoneCostRatio=nums["ratio"])], children=hives))
        zones.append(zone_node(island, z, nums))
    for name, kind, _, extra in ns:
        vertex_paths.append(("/FlowerZones/%s" % name) if kind == "zone" else ("/Hives/%s/%s" % (extra["group"], name)))

    props = []
    for i, (kind, x, z, yaw, s) in enumerate(prop_places(island)):
        props.append(obj("%s_%d" % (kind, i + 1), pos=(x, 0, z), rot=(0, yaw, 0), scale=s,
                         comps=[renderer(mesh=kind)]))
    x0, x1, z0, z1 = land_bounds(island)
    land = obj("Island", children=[
        obj("Land", comps=[renderer(mesh="Land_" + island.name)]),
        # What a finger over the map touches when it is not on a node: the island's box.
        obj("Ground", pos=((x0 + x1) / 2, -0.5, (z0 + z1) / 2),
            comps=[c("BoxCollider", _size=[round(x1 - x0 + 2, 2), 1.0, round(z1 - z0 + 2, 2)])]),
        obj("Props", children=props),
    ])
    objects = [
        obj("Light", rot=(55, -25, 0), comps=[c("Light", _color="#FFF4E0FF", _intensity=0.8, _ambientColor="#8C8C99FF",
                              _backgroundColor=WATER)]),
        camera_rig(island),
        systems(island, vertex_paths),
        land,
        obj("Hives", children=groups),
        obj("FlowerZones", children=zones),
        hud(island),
    ]
    return {"objects": objects}


def build_all():
    files = {}
    files.update(bee_prefabs())
    files.update(flower_prefab())
    files.update(effect_prefabs())
    files.update(line_prefabs())
    files.update(ui_prefabs())
    files.update(data_assets())
    for island in ISLANDS:
        files["assets/models/Land_%s.json" % island.name] = ("asset", mesh_asset(land_parts(island)))
        files["scenes/%s.json" % island.name] = ("scene", island_scene(island))
    files["scenes/build.json"] = ("build", {"scenes": [i.name for i in ISLANDS]})
    return files
