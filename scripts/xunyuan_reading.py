#!/usr/bin/env python3
"""A seeded reading of the finished encounter catalogue, for judging texts by hand.

    build/tools/xunyuan_dump/xunyuan_dump finished --json > /tmp/finished.json
    scripts/xunyuan_reading.py /tmp/finished.json SEED [COUNT] [--read FILE]

Prints COUNT choices (120 by default), at most one per template: first one template of
every rarity, category and story layer, then the rest at random; templates named in the
--read file (one id a line, from earlier readings) come last. Each choice shows its label,
its price, its result (or duel stories, or the route it leads on) and the rows it pays, with
the settlement line the popup appends to a result that pays resources.
"""
import collections
import json
import random
import sys

STATS = {"vitality": "体魄", "attack": "攻击", "defense": "守御", "speed": "身法",
         "initiative": "道心", "comprehension": "悟性"}
RESOURCES = ("funds", "recruit_jade", "jade", "aptitude_jade", "formation_stone")


def layer(t):
    for key, name in (("equipment_kind", "equipment"), ("storybook_revision", "storybook"),
                      ("human_battle_story_version", "human_battle"),
                      ("xunyuan_romance_story", "romance"), ("parallel_source_id", "parallel")):
        if key in t:
            return name
    if t["id"].startswith("sect_world"):
        return "sect_world"
    if t["id"].startswith("nh_"):
        return "nonhuman"
    return "authored" if "authored_revision" in t else "base"


def pays(e):
    out = []
    for k, v in (e or {}).items():
        if k.startswith("xunyuan_") or k == "battle":
            continue
        if k == "stats":
            out += [f"{STATS.get(a, a)}{x:+g}" for a, x in v.items()]
        elif isinstance(v, dict):
            out.append(k)
        else:
            out.append(f"{k}={v}")
    return " ".join(out) or "-"


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    read = collections.Counter()
    if "--read" in argv:
        read.update(open(argv[argv.index("--read") + 1], encoding="utf-8").read().split())
        args = [a for a in args if a != argv[argv.index("--read") + 1]]
    catalogue = json.load(open(args[0], encoding="utf-8"))
    rng = random.Random(int(args[1]))
    count = int(args[2]) if len(args) > 2 else 120
    pool = [t for t in catalogue if t.get("enabled", True)]
    rng.shuffle(pool)
    pool.sort(key=lambda t: read[t["id"]])
    picked, covered = [], set()
    for key in ("rarity", "category", "layer"):
        for t in pool:
            value = layer(t) if key == "layer" else t[key]
            if (key, value) not in covered and t not in picked:
                picked.append(t)
                covered |= {("rarity", t["rarity"]), ("category", t["category"]),
                            ("layer", layer(t))}
    picked += [t for t in pool if t not in picked]
    for n, t in enumerate(picked[:count]):
        choices = [(node, i, c) for node, body in t["nodes"].items()
                   for i, c in enumerate(body.get("choices", []))]
        node, i, c = rng.choice(choices)
        e = c.get("effects", {})
        price = " ".join(p for p in (f"jade_cost={c['jade_cost']}" if c.get("jade_cost") else "",
                                     "lifespan" if c.get("lifespan_cost") else "") if p)
        print(f"[{n}] {t['id']}/{node}/{i} r{t['rarity']} {t['category']} {layer(t)} "
              f"《{t['name']}》 cost={c.get('cost')} {price}")
        print(f"  L: {c['text']}")
        if "next" in c:
            print(f"  -> {c['next']}: {c.get('transition_text', '')}")
        if c.get("result_text"):
            print(f"  R: {c['result_text']}")
        battle = e.get("battle")
        if battle:
            print(f"  WIN: {battle.get('story_win_text', '')} || {pays(battle.get('win'))}")
            print(f"  LOSS: {battle.get('story_loss_text', '')} || {pays(battle.get('loss'))}")
        else:
            settled = any(k in e for k in RESOURCES) and "equipment_kind" not in t
            print(f"  PAYS: {pays(e)}" + ("  [+获得了大量奖励。]" if settled else ""))


if __name__ == "__main__":
    main(sys.argv)
