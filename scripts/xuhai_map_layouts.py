#!/usr/bin/env python3
"""Writes the six route layouts assets/scenes/xuhai_map_<route>_layout.json.

It starts from the generated route graphs (build/tools/xuhai_routes/xuhai_routes graph):
the backbone winds up the map from the start line to the final beacon in wide sweeps, the
boss branches, detours, dead ends and the mid-route beacon sit beside the nodes they hang
on, the other start points below the first sweep, and a relaxation keeps every node clear
of the others and of the links. The links are the generated ones, each extra start point
linked to a nearby backbone node, and a few detours opened on one side (so each route has
its number of links); each link is a cubic curve whose handles follow the route's flow.
The route backgrounds (tools/artgen) are painted from these files.

    scripts/xuhai_map_layouts.py [build/tools/xuhai_routes/xuhai_routes]
"""

import json
import math
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TOOL = ROOT / "build" / "tools" / "xuhai_routes" / "xuhai_routes"

# Links of every route (the detours opened on one side make up the difference).
LINK_COUNTS = {"qingming": 45, "suiyun": 57, "xuanguan": 70, "yunxing": 83, "jiehuo": 95,
               "guixu": 108}
MIN_NODE_DISTANCE = 215.0
LINK_CLEARANCE = 105.0
SIDE = 235.0
VARIANTS = [(640, 1.7), (620, 1.7), (660, 1.7), (640, 0.9), (640, 2.5), (600, 1.7),
            (680, 1.7)]


def frac_hash(text, salt=0):
    h = 2166136261
    for b in (text + "#" + str(salt)).encode():
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h / 4294967296.0


class Path2:
    """The backbone's course: horizontal sweeps joined by half turns, gently waved."""

    def __init__(self, w, h, sweeps, top, bottom, margin, phase=1.7):
        self.w, self.h = w, h
        self.sweeps = sweeps
        self.top, self.bottom = top, bottom
        self.gap = (bottom - top) / max(1, sweeps - 1)
        # The half turns bulge out past the sweeps; the whole course stays in the margins.
        bulge = 0.55 * self.gap / 2
        self.left, self.right = margin + bulge, w - margin - bulge
        self.samples = []
        for j in range(sweeps):
            y = bottom - j * self.gap
            xs = [self.left + (self.right - self.left) * i / 400 for i in range(401)]
            if j % 2:
                xs.reverse()
            for x in xs:
                wave = 38 * math.sin((x / (self.right - self.left)) * math.pi * 2.2 + j * phase)
                self.samples.append((x, y + wave))
            if j < sweeps - 1:
                cx = self.right if j % 2 == 0 else self.left
                r = self.gap / 2
                cy = y - r
                for i in range(1, 120):
                    a = math.pi * i / 120
                    sx = cx + (r * 0.55) * math.sin(a) * (1 if j % 2 == 0 else -1)
                    sy = cy + r * math.cos(a)
                    self.samples.append((sx, sy))
        self.lengths = [0.0]
        for a, b in zip(self.samples, self.samples[1:]):
            self.lengths.append(self.lengths[-1] + math.dist(a, b))

    def length(self):
        return self.lengths[-1]

    def at(self, d):
        d = max(0.0, min(self.length(), d))
        lo, hi = 0, len(self.lengths) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.lengths[mid] <= d:
                lo = mid
            else:
                hi = mid
        seg = self.lengths[hi] - self.lengths[lo]
        t = 0 if seg <= 0 else (d - self.lengths[lo]) / seg
        a, b = self.samples[lo], self.samples[hi]
        return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)

    def tangent(self, d):
        a, b = self.at(d - 6), self.at(d + 6)
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy) or 1
        return (dx / n, dy / n)


def seg_dist(p, a, b):
    vx, vy = b[0] - a[0], b[1] - a[1]
    l2 = vx * vx + vy * vy
    if l2 <= 0.001:
        return math.dist(p, a)
    t = max(0.0, min(1.0, ((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / l2))
    return math.dist(p, (a[0] + vx * t, a[1] + vy * t))


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def segments_cross(a1, a2, b1, b2):
    return (cross(a1, a2, b1) * cross(a1, a2, b2) < -0.01 and
            cross(b1, b2, a1) * cross(b1, b2, a2) < -0.01)


def layout_route(route, bottom_gap=640, phase=1.7):
    rid = route["id"]
    w, h = route["content_size"]
    nodes = {n["id"]: n for n in route["nodes"]}
    order = [n["id"] for n in route["nodes"]]
    steps = route["row_count"]
    links = set()
    for n in route["nodes"]:
        for o in n["n"]:
            links.add(tuple(sorted((n["id"], o))))

    # The backbone's course and its nodes: s1, p1 .. pN, e1 at equal steps.
    margin = 200
    top, bottom = 480, h - bottom_gap
    best = None
    for sweeps in range(2, 9):
        path = Path2(w, h, sweeps, top, bottom, margin, phase)
        spacing = path.length() / (steps + 1)
        score = abs(spacing - 300) + (0 if path.gap >= 560 else 4000)
        if best is None or score < best[0]:
            best = (score, sweeps, path)
    path = best[2]
    spacing = path.length() / (steps + 1)
    pos = {}
    along = {}
    chain = ["s1"] + ["p%d" % r for r in range(1, steps + 1)] + ["e1"]
    for i, nid in enumerate(chain):
        along[nid] = i * spacing
        pos[nid] = path.at(i * spacing)

    def normal_at(nid, side):
        tx, ty = path.tangent(along[nid])
        return (-ty * side, tx * side)

    def clearance(p, skip=()):
        best_d = 1e9
        for k, q in pos.items():
            if k in skip:
                continue
            best_d = min(best_d, math.dist(p, q))
        return best_d

    def beside(anchor_ids, center, extra_skip=()):
        """The better side of the course beside `center` (a point between anchors)."""
        a = anchor_ids[len(anchor_ids) // 2]
        options = []
        for side in (1, -1):
            for dist in (SIDE, SIDE * 0.85, SIDE * 1.2):
                nx, ny = normal_at(a, side)
                p = (center[0] + nx * dist, center[1] + ny * dist)
                p = (min(max(p[0], 150), w - 150), min(max(p[1], 240), h - 280))
                options.append((clearance(p, extra_skip), p))
        options.sort(key=lambda o: -o[0])
        return options[0][1]

    # Boss branches: two nodes beside the row they skip.
    s_row = nodes["bs1"]["row"]
    for approach, boss, before, mid, after in (
            ("bs0", "bs1", "p%d" % (s_row - 1), "p%d" % s_row, "p%d" % (s_row + 1)),
            ("bl0", "bl1", "p%d" % (steps - 1), "p%d" % steps, "e1")):
        c1 = ((pos[before][0] + pos[mid][0]) / 2, (pos[before][1] + pos[mid][1]) / 2)
        c2 = ((pos[mid][0] + pos[after][0]) / 2, (pos[mid][1] + pos[after][1]) / 2)
        best_side = None
        for side in (1, -1):
            nx, ny = normal_at(mid, side)
            a = (c1[0] + nx * SIDE, c1[1] + ny * SIDE)
            b = (c2[0] + nx * SIDE, c2[1] + ny * SIDE)
            ok = min(clearance(a), clearance(b))
            inside = 150 <= a[0] <= w - 150 and 150 <= b[0] <= w - 150 and \
                240 <= a[1] <= h - 280 and 240 <= b[1] <= h - 280
            score = ok + (0 if inside else -5000)
            if best_side is None or score > best_side[0]:
                best_side = (score, a, b)
        pos[approach], pos[boss] = best_side[1], best_side[2]

    # Detours beside the row they skip; the mid-route beacon beyond the first.
    for nid in order:
        if nid.startswith("r") and nid[1:].isdigit():
            row = nodes[nid]["row"]
            mid = "p%d" % row
            pos[nid] = beside([mid], pos[mid])
    r1 = pos["r1"]
    p_mid = pos["p%d" % nodes["r1"]["row"]]
    away = (r1[0] - p_mid[0], r1[1] - p_mid[1])
    n_away = math.hypot(*away) or 1
    options = []
    for turn in (0, 0.6, -0.6, 1.1, -1.1):
        ca, sa = math.cos(turn), math.sin(turn)
        dx = (away[0] * ca - away[1] * sa) / n_away
        dy = (away[0] * sa + away[1] * ca) / n_away
        p = (r1[0] + dx * SIDE, r1[1] + dy * SIDE)
        p = (min(max(p[0], 150), w - 150), min(max(p[1], 240), h - 280))
        options.append((clearance(p), p))
    options.sort(key=lambda o: -o[0])
    pos["em1"] = options[0][1]

    # Dead ends beside the node they hang on (the generated one, or the backbone of their row).
    for nid in order:
        if nodes[nid].get("dead_end") is not None:
            anchor = next(iter(nodes[nid]["n"]), None) or "p%d" % nodes[nid]["row"]
            if not anchor.startswith("p"):
                anchor = "p%d" % nodes[nid]["row"]
            if not nodes[nid]["n"]:
                links.add(tuple(sorted((nid, anchor))))
            pos[nid] = beside([anchor], pos[anchor])

    # The other start points below the first sweep, each linked to a backbone node near it.
    degree = {}
    for a, b in links:
        degree[a] = degree.get(a, 0) + 1
        degree[b] = degree.get(b, 0) + 1
    for k in range(2, 6):
        sid = "s%d" % k
        if sid not in nodes:
            continue
        candidates = ["p%d" % r for r in (1, 2, 3, 4, 5, 6) if degree.get("p%d" % r, 0) < 4]
        target = candidates[(k - 2) % len(candidates)]
        base = pos[target]
        p = (base[0] + 40 * (1 if k % 2 else -1), min(base[1] + SIDE, h - 280))
        pos[sid] = p
        links.add(tuple(sorted((sid, target))))
        degree[sid] = 1
        degree[target] = degree.get(target, 0) + 1

    # A few detours opened on one side, so the route has its number of links.
    surplus = len(links) - LINK_COUNTS[rid]
    detours = [nid for nid in order if nid.startswith("r") and nid[1:].isdigit()]
    rare = detours[-1]
    for nid in detours[1:-1][::2] + detours[2:-1][::2]:
        if surplus <= 0:
            break
        row = nodes[nid]["row"]
        after = "p%d" % (row + 1)
        key = tuple(sorted((nid, after)))
        if key in links:
            links.discard(key)
            surplus -= 1
    assert surplus == 0, (rid, surplus)
    del rare

    relax(pos, links, w, h, fixed={"s1", "e1"})
    repair(rid, pos, links, w, h)
    return pos, links, path


def node_issues(k, p, pos, links):
    """How badly node k would sit at p: crowding, crossings and near misses of its links."""
    bad = 0.0
    for o, q in pos.items():
        if o != k:
            d = math.dist(p, q)
            if d < MIN_NODE_DISTANCE:
                bad += 1 + (MIN_NODE_DISTANCE - d) / 50
    mine = [l for l in links if k in l]
    others = [l for l in links if k not in l]
    at = lambda n: p if n == k else pos[n]
    for a, b in mine:
        for c, d in others:
            if len({a, b, c, d}) == 4 and segments_cross(at(a), at(b), pos[c], pos[d]):
                bad += 3
        for o in pos:
            if o not in (a, b) and seg_dist(at(o), at(a), at(b)) < LINK_CLEARANCE:
                bad += 1
    for c, d in others:
        if seg_dist(p, pos[c], pos[d]) < LINK_CLEARANCE:
            bad += 1
    return bad


def repair(rid, pos, links, w, h):
    backbone_too = False
    last = None
    for _ in range(40):
        issues = problems(rid, pos, links)
        if not issues:
            return
        if last is not None and len(issues) >= last:
            backbone_too = True
        last = len(issues)
        movable = []
        for text in issues:
            for word in text.replace("-", " ").replace(",", " ").split():
                if word in pos and word not in movable and word not in ("s1", "e1") \
                        and (backbone_too or not word.startswith("p")):
                    movable.append(word)
        for k in movable:
            linked = [b if a == k else a for a, b in links if k in (a, b)]
            if not linked:
                continue
            cx = sum(pos[n][0] for n in linked) / len(linked)
            cy = sum(pos[n][1] for n in linked) / len(linked)
            best = (node_issues(k, pos[k], pos, links), 0, pos[k])
            for step in range(48):
                a = step * math.pi / 24
                for dist in (200, 230, 260, 300, 340, 380):
                    if len(linked) > 1:
                        dist *= 0.8
                    p = (cx + math.cos(a) * dist, cy + math.sin(a) * dist)
                    if not (150 <= p[0] <= w - 150 and 240 <= p[1] <= h - 280):
                        continue
                    score = node_issues(k, p, pos, links)
                    move = math.dist(p, pos[k]) / 1000
                    if (score, move) < (best[0], best[1]):
                        best = (score, move, p)
            pos[k] = best[2]


def relax(pos, links, w, h, fixed):
    ids = sorted(pos)
    for it in range(900):
        moves = {k: [0.0, 0.0] for k in ids}
        for i, a in enumerate(ids):
            for b in ids[i + 1:]:
                pa, pb = pos[a], pos[b]
                d = math.dist(pa, pb)
                want = MIN_NODE_DISTANCE + 25
                if d < want:
                    push = (want - d) * 0.5
                    ux, uy = ((pa[0] - pb[0]) / d, (pa[1] - pb[1]) / d) if d > 0.01 else (1, 0)
                    moves[a][0] += ux * push
                    moves[a][1] += uy * push
                    moves[b][0] -= ux * push
                    moves[b][1] -= uy * push
        for a, b in links:
            pa, pb = pos[a], pos[b]
            d = math.dist(pa, pb) or 1
            rest = 290
            if d > rest + 60:
                pull = (d - rest - 60) * 0.05
                ux, uy = (pb[0] - pa[0]) / d, (pb[1] - pa[1]) / d
                moves[a][0] += ux * pull
                moves[a][1] += uy * pull
                moves[b][0] -= ux * pull
                moves[b][1] -= uy * pull
        # Nodes off the links that pass too near them.
        for k in ids:
            for a, b in links:
                if k in (a, b):
                    continue
                d = seg_dist(pos[k], pos[a], pos[b])
                if d < LINK_CLEARANCE + 15:
                    # Push the node away from the segment's nearest point.
                    vx, vy = pos[b][0] - pos[a][0], pos[b][1] - pos[a][1]
                    l2 = vx * vx + vy * vy or 1
                    t = max(0, min(1, ((pos[k][0] - pos[a][0]) * vx + (pos[k][1] - pos[a][1]) * vy) / l2))
                    nx, ny = pos[a][0] + vx * t, pos[a][1] + vy * t
                    dx, dy = pos[k][0] - nx, pos[k][1] - ny
                    dd = math.hypot(dx, dy) or 1
                    push = (LINK_CLEARANCE + 15 - d) * 0.4
                    moves[k][0] += dx / dd * push
                    moves[k][1] += dy / dd * push
                    moves[a][0] -= dx / dd * push * 0.3
                    moves[a][1] -= dy / dd * push * 0.3
                    moves[b][0] -= dx / dd * push * 0.3
                    moves[b][1] -= dy / dd * push * 0.3
        for k in ids:
            if k in fixed:
                continue
            x = min(max(pos[k][0] + moves[k][0], 150), w - 150)
            y = min(max(pos[k][1] + moves[k][1], 240), h - 280)
            pos[k] = (x, y)


def problems(rid, pos, links):
    out = []
    ids = sorted(pos)
    for i, a in enumerate(ids):
        for b in ids[i + 1:]:
            if math.dist(pos[a], pos[b]) < MIN_NODE_DISTANCE - 15:
                out.append("%s: %s and %s %.0f apart" % (rid, a, b, math.dist(pos[a], pos[b])))
    ll = sorted(links)
    for i, (a, b) in enumerate(ll):
        for c, d in ll[i + 1:]:
            if len({a, b, c, d}) == 4 and segments_cross(pos[a], pos[b], pos[c], pos[d]):
                out.append("%s: %s-%s crosses %s-%s" % (rid, a, b, c, d))
        for k in ids:
            if k not in (a, b) and seg_dist(pos[k], pos[a], pos[b]) < LINK_CLEARANCE - 15:
                out.append("%s: %s near %s-%s (%.0f)" % (rid, k, a, b, seg_dist(pos[k], pos[a], pos[b])))
    return out


def curve_for(a, b, pa, pb, along):
    """A gentle cubic between two nodes: its handles a third of the way, turned a little."""
    dx, dy = pb[0] - pa[0], pb[1] - pa[1]
    turn = (frac_hash(a + b) - 0.5) * 0.5
    ca, sa = math.cos(turn), math.sin(turn)
    ox, oy = (dx * ca - dy * sa) / 3, (dx * sa + dy * ca) / 3
    ix, iy = (-dx * ca - dy * sa) / 3, (dx * sa - dy * ca) / 3
    return [[round(pa[0], 1), round(pa[1], 1), 0, 0, round(ox, 1), round(oy, 1)],
            [round(pb[0], 1), round(pb[1], 1), round(ix, 1), round(iy, 1), 0, 0]]


# The route map's fixed HUD (the node's actions and the status bar) covers the content's lowest
# 400 units whatever the pan, where the laid-out course reaches to 280 from the bottom: the
# course is squeezed up into the room a pan can show, every node keeping its order from the top
# (the rival crews' start points are picked in that order).
TOP_EDGE = 240
BOTTOM_EDGE = 280
BOTTOM_KEEP = 400


def squeezed(pos, h):
    k = (h - TOP_EDGE - BOTTOM_KEEP) / (h - TOP_EDGE - BOTTOM_EDGE)
    return {n: (p[0], TOP_EDGE + (p[1] - TOP_EDGE) * k) for n, p in pos.items()}


def write_layout(route, pos, links, out_dir):
    rid = route["id"]
    order = [n["id"] for n in route["nodes"]]
    markers = [{"type": "Marker2D", "name": nid,
                "props": {"position": [round(pos[nid][0], 1), round(pos[nid][1], 1)]}}
               for nid in order]
    index = {nid: i for i, nid in enumerate(order)}
    paths = []
    for a, b in sorted(links, key=lambda l: (min(index[l[0]], index[l[1]]), max(index[l[0]], index[l[1]]))):
        first, second = (a, b) if index[a] <= index[b] else (b, a)
        paths.append({"type": "Path2D", "name": "%s_to_%s" % (first, second),
                      "props": {"curve": {"points": curve_for(first, second, pos[first], pos[second], None)}}})
    w, h = route["content_size"]
    doc = {"type": "Control", "name": "XuhaiMapLayout_" + rid,
           "props": {"size": [w, h]},
           "children": [{"type": "Control", "name": "Layout", "children": markers},
                        {"type": "Control", "name": "Routes", "children": paths}]}
    text = json.dumps(doc, ensure_ascii=False, indent=1)
    (out_dir / ("xuhai_map_%s_layout.json" % rid)).write_text(text + "\n", encoding="utf-8")


def main():
    tool = Path(sys.argv[1]) if len(sys.argv) > 1 else TOOL
    graphs = json.loads(subprocess.run([str(tool), "graph"], check=True, capture_output=True,
                                       text=True).stdout)
    out_dir = ROOT / "assets" / "scenes"
    failed = False
    for route in graphs:
        # The first variant of the course that leaves nothing crowded or crossed.
        for bottom_gap, phase in VARIANTS:
            pos, links, _ = layout_route(route, bottom_gap, phase)
            issues = problems(route["id"], pos, links)
            if not issues:
                break
        pos = squeezed(pos, route["content_size"][1])
        issues += problems(route["id"], pos, links)
        for p in issues:
            print(p)
        failed = failed or bool(issues)
        write_layout(route, pos, links, out_dir)
        print("%s: %d nodes, %d links" % (route["id"], len(pos), len(links)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
