# A simulated attentive player on each island, to see what the numbers add up to before the
# game itself can be played through: how long an island takes, how many connections, upgrades
# and zones it needs, where the player waits. It follows the game's rules closely enough for
# that (prices, the 3% factor, drags split at nodes, bees flying their legs, pieces, keys) and
# plays greedily: buy a zone when the keys allow, connect every bought zone, upgrade the cheapest
# hive when keys are short, otherwise buy bees with connections.
import heapq
import math

import content

# A person, not a machine: a look round the island between two moves, a drag that finds both
# ends and waits for the price, an upgrade that is a tap on the hive and one on the popup.
THINK_SECONDS = 2.0
ACTION_SECONDS = {"drag": 3.0, "tap": 2.0, "upgrade": 3.0}
PAUSE = 0.2  # the bee's mean rest at each end of a trip
SAMPLE_SECONDS = 10.0


def trunc(x):
    return int(math.floor(x)) if x >= 0 else -int(math.floor(-x))


class Sim:
    def __init__(self, island, honey=175, keys=0, koeff=1.0, log=False):
        self.island = island
        self.t = 0.0
        self.honey = honey
        self.keys = keys
        self.koeff = koeff
        self.log = log
        self.events = []
        ds = content.depths(island)
        self.nodes = {}
        self.order = []
        for name, kind, pos, extra in content.nodes(island):
            n = {"name": name, "kind": kind, "pos": pos, "bees": [], "level": 1, "linked": False}
            if kind == "hive":
                n["group"] = extra["group"]
                n["visible"] = extra["group"] == "Meadow"
                n["selectable"] = n["visible"]
            else:
                z = extra["zone"]
                nums = content.zone_numbers(island, z, ds[z.n])
                n.update(zone=z, pieces=nums["pieces"], cost=nums["cost"], bought=z.bought, cleared=False,
                         visible=True, selectable=False, group="Glade_%d" % z.n)
            self.nodes[name] = n
            self.order.append(name)
        self.ratio = {"Meadow": island.tuning.start_ratio}
        for z in island.zones:
            self.ratio["Glade_%d" % z.n] = content.zone_numbers(island, z, ds[z.n])["ratio"]
        self.edges = {}  # name -> {name: length}
        self.linked = []
        self.bees = []
        self.stats = {"connections": 0, "segments": 0, "upgrades": 0, "zones": 0, "honey_spent": 0,
                      "wait": 0.0}
        self.finished_at = None
        self.dearest = (0, "none")  # the dearest honey purchase and what it was
        self.samples = []  # (seconds, honey, keys) every SAMPLE_SECONDS

    # ---- the map's rules

    def is_beehive(self, n):
        return n["kind"] == "hive" or n.get("cleared")

    def open_end(self, n):
        if n["kind"] == "zone" and not n["cleared"]:
            return n["bought"]
        return n["selectable"]

    def correct(self, a, b):
        if b["name"] in self.edges.get(a["name"], {}):
            return False
        return self.open_end(b) and a["selectable"]

    def closest(self, p):
        best, bd = None, float("inf")
        for name in self.order:
            n = self.nodes[name]
            d = math.dist(n["pos"], p)
            if d < bd:
                best, bd = n, d
        return best

    def split(self, a, b, depth=0):
        m = ((a["pos"][0] + b["pos"][0]) / 2, (a["pos"][1] + b["pos"][1]) / 2)
        c = self.closest(m)
        va = (a["pos"][0] - c["pos"][0], a["pos"][1] - c["pos"][1])
        vb = (b["pos"][0] - c["pos"][0], b["pos"][1] - c["pos"][1])
        la, lb = math.hypot(*va), math.hypot(*vb)
        theta = 0.0
        if la > 0 and lb > 0:
            cosv = max(-1.0, min(1.0, (va[0] * vb[0] + va[1] * vb[1]) / (la * lb)))
            theta = math.degrees(math.acos(cosv))
        if theta > content.MAX_ANGLE and depth < 20:
            return self.split(a, c, depth + 1) + self.split(c, b, depth + 1)
        return [(a, b)]

    def offer(self, a, b):
        """The segments that would be built and the price of a drag from a to b."""
        segs = [(x, y) for x, y in self.split(a, b) if self.correct(x, y)]
        if not segs:
            return None, 0
        total = sum(trunc(math.dist(x["pos"], y["pos"])) for x, y in segs)
        price = trunc(self.koeff * (self.ratio_of(a) * total))
        return segs, price

    def ratio_of(self, n):
        return self.ratio[n["group"]]

    def bought(self, price, what):
        if price > self.dearest[0]:
            self.dearest = (price, what)

    def first_connection_base(self):
        """The island's first farming connection before the price factor: zone ratio times the
        length of the cheapest drag from a starting hive to a zone bought in the scene."""
        best = None
        for a in (n for n in self.nodes.values() if n["kind"] == "hive" and n["selectable"]):
            for b in (n for n in self.nodes.values() if n["kind"] == "zone" and n["bought"]):
                segs = [(x, y) for x, y in self.split(a, b) if self.correct(x, y)]
                if segs:
                    base = self.ratio_of(a) * sum(trunc(math.dist(x["pos"], y["pos"])) for x, y in segs)
                    best = base if best is None else min(best, base)
        return best or 0.0

    def first_connection_price(self):
        """What that first connection costs at the current factor."""
        return trunc(self.koeff * self.first_connection_base())

    def connect(self, segs, price):
        self.bought(price, "connection")
        self.honey -= price
        self.stats["honey_spent"] += price
        self.stats["connections"] += 1
        for a, b in segs:
            self.koeff *= 1.03
            if not self.correct(a, b):
                continue
            self.stats["segments"] += 1
            d = math.dist(a["pos"], b["pos"])
            self.edges.setdefault(a["name"], {})[b["name"]] = d
            self.edges.setdefault(b["name"], {})[a["name"]] = d
            for n in (a, b):
                if not n["linked"]:
                    n["linked"] = True
                    self.linked.append(n["name"])
            for n, other in ((a, b), (b, a)):
                if self.is_beehive(n):
                    bee = {"home": n["name"], "default": other["name"], "phase": "idle", "until": self.t,
                           "path": None, "load": 0, "carry_value": 0}
                    n["bees"].append(bee)
                    self.bees.append(bee)
            self.replan()

    def path(self, start, goal):
        dist = {start: 0.0}
        prev = {}
        heap = [(0.0, start)]
        while heap:
            d, u = heapq.heappop(heap)
            if u == goal:
                break
            if d > dist[u]:
                continue
            for v, w in self.edges.get(u, {}).items():
                nd = d + w
                if nd < dist.get(v, float("inf")):
                    dist[v] = nd
                    prev[v] = u
                    heapq.heappush(heap, (nd, v))
        if goal not in dist:
            return None, None
        p = [goal]
        while p[-1] != start:
            p.append(prev[p[-1]])
        return list(reversed(p)), dist[goal]

    def replan(self):
        for name in self.linked:
            n = self.nodes[name]
            if not self.is_beehive(n):
                continue
            best, bd = None, float("inf")
            for other in self.linked:
                o = self.nodes[other]
                if other == name or self.is_beehive(o):
                    continue
                p, d = self.path(name, other)
                if p and d < bd:
                    best, bd = p, d
            n["farm"] = best

    # ---- bees

    def leg(self, level):
        return content.BEE_LEG_SECONDS[level - 1]

    def cap(self, level):
        return content.BEE_CAPACITY[level - 1]

    def step_bees(self):
        for bee in self.bees:
            if self.t < bee["until"]:
                continue
            home = self.nodes[bee["home"]]
            level = home["level"]
            if bee["phase"] in ("idle", "home"):
                if bee["phase"] == "home" and bee["load"]:
                    self.honey += bee["carry_value"]
                    bee["load"], bee["carry_value"] = 0, 0
                p = home.get("farm") or [bee["home"], bee["default"]]
                bee["path"] = p
                bee["phase"] = "out"
                bee["until"] = self.t + (len(p) - 1) * self.leg(level) + PAUSE
            elif bee["phase"] == "out":
                far = self.nodes[bee["path"][-1]]
                n = self.cap(level)
                if far["kind"] == "zone" and not far["cleared"]:
                    bee["carry_value"] = n * content.FLOWER_PIECE_VALUE
                    before = far["pieces"]
                    far["pieces"] -= n
                    if before > 0 >= far["pieces"]:
                        self.clear(far)
                else:
                    bee["carry_value"] = n * content.HONEY_PIECE_VALUE
                bee["load"] = n
                bee["phase"] = "home"
                bee["until"] = self.t + (len(bee["path"]) - 1) * self.leg(level) + PAUSE

    def clear(self, z):
        z["cleared"] = True
        z["selectable"] = True
        self.stats["zones"] += 1
        for name in self.order:
            n = self.nodes[name]
            if n["kind"] == "hive" and n["group"] == z["group"]:
                n["visible"] = n["selectable"] = True
        self.replan()
        self.note("cleared %s" % z["name"])
        if z["name"] == "FlowerZone_14":
            self.finished_at = self.t

    # ---- the player

    def buyable(self, z):
        if z["kind"] != "zone" or z["bought"] or z["cleared"]:
            return False
        return all(self.nodes["FlowerZone_%d" % m]["cleared"] for m in z["zone"].needs)

    def zones(self):
        return [self.nodes[n] for n in self.order if self.nodes[n]["kind"] == "zone"]

    def hives(self):
        return [self.nodes[n] for n in self.order if self.is_beehive(self.nodes[n]) and self.nodes[n]["selectable"]]

    def upgrade_price(self, h):
        return trunc(self.ratio_of(h) * content.HIVE_UPGRADE_COST[h["level"] - 1])

    def farmed(self, z):
        return any((h.get("farm") or [None])[-1] == z["name"] for h in self.hives())

    def best_drag(self, targets, sources):
        best = None
        for b in targets:
            for a in sources:
                if a is b:
                    continue
                segs, price = self.offer(a, b)
                if segs and (best is None or price < best[2]):
                    best = (a, b, price, segs)
        return best

    def decide(self):
        zones = self.zones()
        open_zones = [z for z in zones if z["bought"] and not z["cleared"]]
        # 1. Buy a zone the keys allow.
        for z in sorted((z for z in zones if self.buyable(z)), key=lambda z: z["cost"]):
            if self.keys >= z["cost"]:
                self.keys -= z["cost"]
                z["bought"] = True
                self.note("bought %s for %d keys" % (z["name"], z["cost"]))
                return "tap"
        # 2. Connect a bought zone no hive farms yet.
        idle = [z for z in open_zones if not self.farmed(z)]
        if idle:
            d = self.best_drag(idle, self.hives())
            if d and d[2] <= self.honey:
                self.connect(d[3], d[2])
                self.note("connected %s to %s for %d" % (d[0]["name"], d[1]["name"], d[2]))
                return "drag"
        waiting = [z for z in zones if not z["bought"] and not z["cleared"]]
        need = min((z["cost"] for z in waiting if self.buyable(z)), default=None)
        if need is None and waiting:
            need = min(z["cost"] for z in waiting)
        ups = sorted((h for h in self.hives() if h["level"] < 3), key=self.upgrade_price)
        # A bee for a hive that has none, on the way to a zone being farmed.
        unlinked = [h for h in self.hives() if not h["bees"]]
        bee_drag = self.best_drag(open_zones, unlinked) if open_zones and unlinked else None
        # 3. Keys short: upgrade the cheapest hive, or add a cheap bee while saving up.
        if need is not None and self.keys < need and ups:
            price = self.upgrade_price(ups[0])
            if price <= self.honey:
                ups[0]["level"] += 1
                self.bought(price, "upgrade")
                self.honey -= price
                self.stats["honey_spent"] += price
                self.keys += ups[0]["level"]
                self.stats["upgrades"] += 1
                self.note("upgraded %s to %d for %d" % (ups[0]["name"], ups[0]["level"], price))
                return "upgrade"
            if bee_drag and bee_drag[2] <= self.honey and bee_drag[2] * 3 <= price:
                self.connect(bee_drag[3], bee_drag[2])
                self.note("bee: %s to %s for %d" % (bee_drag[0]["name"], bee_drag[1]["name"], bee_drag[2]))
                return "drag"
            return None
        # 4. Otherwise more bees.
        if bee_drag and bee_drag[2] <= self.honey:
            self.connect(bee_drag[3], bee_drag[2])
            self.note("bee: %s to %s for %d" % (bee_drag[0]["name"], bee_drag[1]["name"], bee_drag[2]))
            return "drag"
        return None

    def note(self, what):
        self.events.append((self.t, what))
        if self.log:
            print("  %6.1f s  honey %5d keys %3d  %s" % (self.t, self.honey, self.keys, what))

    def run(self, limit=7200.0, dt=0.1, need=0):
        """Plays until the island is finished and the player holds the honey the next island
        asks for (at least `need`); the moment, or None when the limit comes first."""
        busy_until = 0.0
        next_think = 0.0
        next_sample = 0.0
        while self.t < limit:
            self.step_bees()
            if self.t >= next_sample:
                self.samples.append((self.t, self.honey, self.keys))
                next_sample += SAMPLE_SECONDS
            if self.finished_at is not None and self.honey >= max(self.island.next_island_cost, need):
                self.samples.append((self.t, self.honey, self.keys))
                return self.t
            if self.t >= busy_until and self.t >= next_think:
                act = self.decide()
                if act:
                    busy_until = self.t + ACTION_SECONDS[act]
                else:
                    self.stats["wait"] += THINK_SECONDS
                next_think = self.t + THINK_SECONDS
            self.t += dt
        return None


def capped(island, koeff):
    return koeff if island.koeff_cap is None else min(koeff, island.koeff_cap)


def play_all(islands, log=False, limit=7200.0, dt=0.1, first_connection_rule=True):
    """Plays the islands in a row, each with what the one before left. With the first-connection
    rule the next-island button asks, beside its own price, for what the next island's cheapest
    first connection costs at the factor the player brings, so nobody arrives without a bee."""
    honey, keys, koeff = 175, 0, 1.0
    results = []
    for i, island in enumerate(islands):
        if log:
            print("== %s (%s)" % (island.name, island.title))
        # A new island starts with the factor carried over, at most at the island's cap.
        sim = Sim(island, honey, keys, capped(island, koeff), log=log)
        done = sim.run(limit=limit, dt=dt)
        if done is not None and first_connection_rule and i + 1 < len(islands):
            # The factor no longer changes once the island is done, so the next island's first
            # price is known now; the player farms on until it is held.
            ahead = Sim(islands[i + 1], koeff=capped(islands[i + 1], sim.koeff)).first_connection_price()
            if sim.honey < ahead:
                done = sim.run(limit=limit, dt=dt, need=ahead)
        results.append((island, sim, done))
        honey, keys, koeff = sim.honey, sim.keys, sim.koeff
    return results


def report(islands, log=False):
    # From level 4 on the first island comes round again, with the honey, keys and price factor
    # the player brings along.
    results = play_all(list(islands) + [islands[0]], log=log)
    print("island           minutes  finished  zones  connections  segments  upgrades  bees  "
          "honey spent  honey at end  factor at end")
    for i, (island, sim, done) in enumerate(results):
        label = island.name if i < len(islands) else island.name + " (lv %d)" % (i + 1)
        mins = "%.1f" % (done / 60) if done else "-"
        fin = "%.1f" % (sim.finished_at / 60) if sim.finished_at else "-"
        print("%-16s %7s  %8s  %5d  %11d  %8d  %8d  %4d  %11d  %12d  %13.2f" % (
            label, mins, fin, sim.stats["zones"], sim.stats["connections"], sim.stats["segments"],
            sim.stats["upgrades"], len(sim.bees), sim.stats["honey_spent"], sim.honey, sim.koeff))
    return 0 if all(r[2] for r in results[:len(islands)]) else 1
