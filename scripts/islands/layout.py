# The three islands, compactly: where the land is, where the starting hives stand, and for
# every flower zone its place, colour and the zones it waits for. Counts, prices and ratios
# follow each zone's depth (how many clearings lie between it and the first zone) through the
# island's tuning below, unless a zone sets its own. See docs/balance.md for why the numbers
# are what they are; scripts/make-islands --balance plays them.
#
# Coordinates are world units on the map's plane: x to the right of the screen, z up the
# screen (away from the camera). The camera starts over `focus`.


class Zone:
    def __init__(self, n, colour, x, z, needs=(), hives=None, bought=False, **overrides):
        self.n = n
        self.name = "FlowerZone_%d" % n
        self.colour = colour
        self.pos = (float(x), float(z))
        self.needs = list(needs)
        # Places of the hives hidden behind the zone; None puts one behind it, away from the
        # zone it opens from.
        self.hives = hives
        self.bought = bought
        self.overrides = overrides


class Island:
    def __init__(self, name, title, land, focus, start, zones, tuning, lagoons=(), camera_size=15.0,
                 max_radius=24.0, next_island_cost=0, tutorial=False, seed=1, koeff_cap=None):
        self.name = name
        self.title = title
        self.land = land  # ellipses (x, z, radius x, radius z) whose union is the island
        self.lagoons = list(lagoons)  # ellipses of water inside the land
        self.focus = focus
        self.start = start  # [(x, z)] of the starting hives
        self.zones = zones
        self.tuning = tuning
        self.camera_size = camera_size
        self.max_radius = max_radius
        self.next_island_cost = next_island_cost
        self.tutorial = tutorial
        self.seed = seed
        # The highest connection price factor the island starts with. The factor grows 3% with
        # every segment and is carried from island to island; without a cap each round of the
        # islands would start dearer than the last until one could not be finished. Within the
        # island it grows as always. Chosen with `make balance` (docs/balance.md).
        self.koeff_cap = koeff_cap


class Tuning:
    """How a zone's numbers grow with its depth d (0 for the first zone)."""

    def __init__(self, start_ratio, ratio_step, pieces, pieces_step, cost_base, cost_step, flowers=7,
                 flowers_step=0.7, last_cost_bonus=2):
        self.start_ratio = start_ratio
        self.ratio_step = ratio_step
        self.pieces = pieces
        self.pieces_step = pieces_step
        self.cost_base = cost_base
        self.cost_step = cost_step
        self.flowers = flowers
        self.flowers_step = flowers_step
        self.last_cost_bonus = last_cost_bonus

    def ratio(self, d):
        # The hives behind a zone of depth d; the starting hives have the start ratio.
        return round(self.start_ratio * (1 + self.ratio_step * (d + 1)), 2)

    def pieces_at(self, d):
        return int(round(self.pieces * (1 + self.pieces_step * d) / 5.0)) * 5

    def cost_at(self, d):
        return 0 if d == 0 else int(self.cost_base + self.cost_step * (d - 1))

    def flowers_at(self, d):
        return min(12, int(self.flowers + self.flowers_step * d))


# ---- Island 1: Clover Isle. A pear of land; the zones climb north in three columns.
ISLAND1 = Island(
    name="island1", title="Clover Isle", tutorial=True, seed=11,
    land=[(0, -14, 11, 10), (0, 4, 14.5, 13), (0, 24, 12.5, 13.5)],
    focus=(0, -6.5), camera_size=15, max_radius=26, next_island_cost=900, koeff_cap=5.0,
    start=[(-3.5, -15.5), (3.5, -15.5), (0, -19.5)],
    tuning=Tuning(start_ratio=4.0, ratio_step=0.12, pieces=50, pieces_step=0.35, cost_base=2, cost_step=1,
                  flowers=7),
    zones=[
        Zone(1, "Yellow", 0, -9, bought=True, hives=[(-3.6, -5.2), (3.6, -5.2)]),
        Zone(2, "Purple", -6.5, -1.5, needs=[1], hives=[(-10.5, 0.5)]),
        Zone(3, "Orange", 6.5, -1.5, needs=[1], hives=[(10.5, 0.5)]),
        Zone(4, "Green", -8, 6.5, needs=[2], hives=[(-11.5, 10)]),
        Zone(5, "Blue", 8, 6.5, needs=[3], hives=[(11.5, 10)]),
        Zone(6, "Yellow", 0, 5, needs=[2, 3], hives=[(-3.6, 8.8), (3.6, 8.8)]),
        Zone(7, "Purple", -7, 14.5, needs=[4], hives=[(-10.5, 18.5)]),
        Zone(8, "Orange", 7, 14.5, needs=[5], hives=[(10.5, 18.5)]),
        Zone(9, "Green", 0, 12.5, needs=[6], hives=[(0, 17)]),
        Zone(10, "Blue", -4, 21.5, needs=[7, 9], hives=[(-8.5, 24.5)]),
        Zone(11, "Yellow", 4, 21.5, needs=[8, 9], hives=[(8.5, 24.5)]),
        Zone(12, "Purple", -5.5, 29, needs=[10], hives=[(-2.5, 32.5)]),
        Zone(13, "Orange", 5.5, 29, needs=[11], hives=[(2.5, 32.5)]),
        Zone(14, "Green", 0, 36.5, needs=[12, 13], hives=[(0, 40.5)]),
    ],
)

# ---- Island 2: Lavender Atoll. A ring of land round a lagoon; two arms meet in the north.
ISLAND2 = Island(
    name="island2", title="Lavender Atoll", seed=22,
    land=[(0, -14, 14, 9), (-12.5, 8, 8, 17), (12.5, 8, 8, 17), (0, 31, 13, 9)],
    lagoons=[(0, 8, 6.5, 11)],
    focus=(0, -8.5), camera_size=16, max_radius=30, next_island_cost=1500, koeff_cap=3.0,
    start=[(-4, -16.5), (4, -16.5), (0, -20.5), (-8, -18)],
    tuning=Tuning(start_ratio=5.0, ratio_step=0.12, pieces=100, pieces_step=0.3, cost_base=5, cost_step=1.5,
                  flowers=8),
    zones=[
        Zone(1, "Purple", 0, -10, bought=True, hives=[(-3.8, -6.5), (3.8, -6.5)]),
        Zone(2, "Blue", -8.5, -5, needs=[1], hives=[(-13.5, -7.5)]),
        Zone(3, "Yellow", 8.5, -5, needs=[1], hives=[(13.5, -7.5)]),
        Zone(4, "Orange", -12.5, 2.5, needs=[2], hives=[(-9.4, 5.6)]),
        Zone(5, "Green", 12.5, 2.5, needs=[3], hives=[(9.4, 5.6)]),
        Zone(6, "Yellow", -13, 10.5, needs=[4], hives=[(-9, 13)]),
        Zone(7, "Purple", 13, 10.5, needs=[5], hives=[(9, 13)]),
        Zone(15, "Green", -19, 7, needs=[6], hives=[(-18.5, 12.5)]),
        Zone(16, "Orange", 19, 7, needs=[7], hives=[(18.5, 12.5)]),
        Zone(8, "Blue", -12.5, 18.5, needs=[6], hives=[(-17, 21)]),
        Zone(9, "Orange", 12.5, 18.5, needs=[7], hives=[(17, 21)]),
        Zone(10, "Green", -9, 26, needs=[8], hives=[(-13.5, 29)]),
        Zone(11, "Blue", 9, 26, needs=[9], hives=[(13.5, 29)]),
        Zone(12, "Yellow", -4, 32.5, needs=[10, 15], hives=[(-8.5, 35)]),
        Zone(13, "Purple", 4, 32.5, needs=[11, 16], hives=[(8.5, 35)]),
        Zone(14, "Orange", 0, 39, needs=[12, 13], hives=[(-3.5, 42.5), (3.5, 42.5)]),
    ],
)

# ---- Island 3: Amber Reach. Two broad lobes joined by a neck; three columns climb north.
ISLAND3 = Island(
    name="island3", title="Amber Reach", seed=33,
    land=[(0, -12, 17, 12), (0, 7, 12.5, 10), (0, 25, 18, 16)],
    focus=(0, -11.5), camera_size=16, max_radius=34, next_island_cost=3000, koeff_cap=8.0,
    start=[(-4, -20), (4, -20), (0, -24), (-9, -17), (9, -17)],
    tuning=Tuning(start_ratio=3.5, ratio_step=0.12, pieces=180, pieces_step=0.25, cost_base=7, cost_step=1.6,
                  flowers=9),
    zones=[
        Zone(1, "Orange", 0, -14, bought=True, hives=[(-3.8, -10), (3.8, -10)]),
        Zone(2, "Green", -9, -8.5, needs=[1], hives=[(-13.5, -6)]),
        Zone(3, "Blue", 0, -5.5, needs=[1], hives=[(0, -1.5)]),
        Zone(4, "Purple", 9, -8.5, needs=[1], hives=[(13.5, -6)]),
        Zone(5, "Yellow", -11, 1, needs=[2], hives=[(-7.5, 4)]),
        Zone(6, "Orange", 0, 4.5, needs=[3], hives=[(-3.6, 7.5), (3.6, 7.5)]),
        Zone(7, "Green", 11, 1, needs=[4], hives=[(7.5, 4)]),
        Zone(8, "Purple", -5, 12, needs=[5, 6], hives=[(-9, 14.5)]),
        Zone(9, "Blue", 5, 12, needs=[6, 7], hives=[(9, 14.5)]),
        Zone(10, "Yellow", -11, 19.5, needs=[8], hives=[(-15.5, 22)]),
        Zone(11, "Green", 0, 19, needs=[8, 9], hives=[(0, 23)]),
        Zone(12, "Orange", 11, 19.5, needs=[9], hives=[(15.5, 22)]),
        Zone(13, "Blue", -12, 27.5, needs=[10], hives=[(-16, 31)]),
        Zone(15, "Purple", 0, 27, needs=[11], hives=[(-3.5, 31), (3.5, 31)]),
        Zone(16, "Yellow", 12, 27.5, needs=[12], hives=[(16, 31)]),
        Zone(17, "Green", -7, 34.5, needs=[13, 15], hives=[(-11, 38)]),
        Zone(18, "Orange", 7, 34.5, needs=[15, 16], hives=[(11, 38)]),
        Zone(14, "Blue", 0, 40.5, needs=[17, 18], hives=[(0, 44.5)]),
    ],
)

ISLANDS = [ISLAND1, ISLAND2, ISLAND3]
