#!/usr/bin/env python3
"""Writes the two formation screen layouts: the formation list and the configuration dialog
with the seat boards of all eight formations (the battle field reads the same seats).

    python3 scripts/formation_layouts.py      # rewrites assets/scenes/formation_*.json
"""

import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

SEAT_COUNTS = [3, 6, 10, 15, 21, 31, 38, 49]
BOARD = (700, 440)
BOARD_MARGIN = 14

EMPTY_SEAT_ART = "美术素材/UI控件/阵法/无角色.png"
LONG_BUTTON_1 = "美术素材/UI控件/长通用按钮1.png"
LONG_BUTTON_2 = "美术素材/UI控件/长通用按钮2.png"

INK = "#2f2114"
LIGHT = "#fff4d6"
PARCHMENT = "#e6d8b8"


def node(kind, name, props=None, children=None):
    out = {"type": kind, "name": name, "props": props or {}}
    if children:
        out["children"] = children
    return out


def rect(x, y, w, h, **extra):
    props = {"position": [x, y], "size": [w, h]}
    props.update(extra)
    return props


def label(name, x, y, w, h, text="", size=24, align="left", colour=INK, **extra):
    # Ink gets a pale rim and pale text a dark one, so either reads on art and on bare frames.
    rim = "#3a2414" if colour == LIGHT else "#fff4d6"
    props = rect(x, y, w, h, text=text, horizontal_alignment=align,
                 vertical_alignment="center", mouse_filter="ignore",
                 theme_overrides={"font_sizes": {"font_size": size},
                                  "colors": {"font_color": colour, "font_outline_color": rim},
                                  "constants": {"outline_size": 2}})
    props.update(extra)
    return node("Label", name, props)


def texture(name, x, y, w, h, path=None, **extra):
    props = rect(x, y, w, h, ignore_texture_size=True, stretch_mode="keep_aspect_centered",
                 mouse_filter="ignore")
    if path:
        props["texture"] = path
    props.update(extra)
    return node("TextureRect", name, props)


def colour(name, x, y, w, h, value, **extra):
    props = rect(x, y, w, h, color=value, mouse_filter="ignore")
    props.update(extra)
    return node("ColorRect", name, props)


def text_button(name, x, y, w, h, text, art, size=27):
    return node("TextureButton", name,
                rect(x, y, w, h, ignore_texture_size=True, stretch_mode="keep_aspect_centered",
                     texture_normal=art),
                [label("Label", 0, 0, w, h, text, size, "center", LIGHT)])


def row_counts(n):
    """Seats per row, front row first: small formations stand as a wedge, large ones in
    even ranks."""
    wedge = int((math.sqrt(8 * n + 1) - 1) / 2)
    if wedge * (wedge + 1) // 2 == n and wedge <= 6:
        return list(range(1, wedge + 1))
    w, h = BOARD
    cols = math.ceil(math.sqrt(n * w / h))
    rows = math.ceil(n / cols)
    base, extra = divmod(n, rows)
    return [base + (1 if i < extra else 0) for i in range(rows)]


def seat_rects(n):
    counts = row_counts(n)
    w, h = BOARD
    cols = max(counts)
    cell = min((w - 2 * BOARD_MARGIN) / cols, (h - 2 * BOARD_MARGIN) / len(counts))
    side = min(100, math.floor(cell * 0.88))
    top = (h - cell * len(counts)) / 2
    out = []
    for r, count in enumerate(counts):
        left = (w - cell * count) / 2
        for c in range(count):
            x = left + cell * c + (cell - side) / 2
            y = top + cell * r + (cell - side) / 2
            out.append((round(x), round(y), side, side))
    return out


def seat_layer(n):
    seats = []
    for i, (x, y, w, h) in enumerate(seat_rects(n)):
        seats.append(node("Control", "FormationSlot%d" % (i + 1),
                          rect(x, y, w, h, mouse_filter="ignore"),
                          [texture("EmptyRole", 0, 0, w, h, EMPTY_SEAT_ART)]))
    return node("Control", "SlotLayer", rect(0, 0, *BOARD, mouse_filter="ignore"), seats)


def board_layers():
    layers = []
    for tier, n in enumerate(SEAT_COUNTS, start=1):
        layers.append(node("Control", "Formation%02d" % tier,
                           rect(0, 0, *BOARD, mouse_filter="ignore"),
                           [texture("FormationArt", 0, 0, *BOARD), seat_layer(n)]))
    return layers


def stat_row(name, y):
    return node("Control", name, rect(0, y, 308, 42, mouse_filter="ignore"), [
        texture("Icon", 0, 4, 34, 34),
        label("NameLabel", 42, 0, 100, 42, "", 24),
        label("ValueLabel", 142, 0, 166, 42, "", 24, colour="#8a3b12"),
    ])


def config_dialog():
    popup = node("Control", "PopupDialog", rect(0, 0, 750, 1334, mouse_filter="ignore"), [
        colour("Background", 14, 96, 722, 1150, PARCHMENT),
        node("Control", "Header", rect(34, 110, 682, 150, mouse_filter="ignore"), [
            texture("FormationIcon", 0, 16, 108, 118),
            label("FormationNameLabel", 128, 8, 300, 52, "", 34),
            node("Control", "LevelFrame", rect(450, 12, 120, 44, mouse_filter="ignore"), [
                colour("Back", 0, 0, 120, 44, "#6b3a1288"),
                label("LevelLabel", 0, 0, 120, 44, "", 26, "center", LIGHT),
            ]),
            node("Control", "Stats", rect(128, 64, 554, 88, mouse_filter="ignore"),
                 [stat_row("StatRow01", 0), stat_row("StatRow02", 44)]),
        ]),
        node("Control", "FormationBoard", rect(25, 270, *BOARD, mouse_filter="ignore",
                                               clip_contents=True), [
            colour("BoardBack", 0, 0, *BOARD, "#2a1f14cc"),
            texture("FormationArt", 0, 0, *BOARD),
            seat_layer(SEAT_COUNTS[-1]),
            node("Control", "FormationLayouts", rect(0, 0, *BOARD, mouse_filter="ignore"),
                 board_layers()),
        ]),
        node("Control", "StatusFrame", rect(25, 718, 700, 46, mouse_filter="ignore"), [
            label("MemberCountLabel", 12, 0, 330, 46, "", 26),
            label("PowerLabel", 352, 0, 336, 46, "", 26, "right", "#8a3b12"),
        ]),
        node("Control", "ActionButtons", rect(25, 770, 700, 68, mouse_filter="ignore"), [
            text_button("AutoConfigButton", 0, 0, 220, 68, "一键配置", LONG_BUTTON_1),
            text_button("ClearButton", 240, 0, 220, 68, "一键取消", LONG_BUTTON_2),
            text_button("UpgradeButton", 480, 0, 220, 68, "升级阵法", LONG_BUTTON_1),
        ]),
        node("Control", "UpgradeCost", rect(455, 842, 270, 38, mouse_filter="ignore"), [
            label("TitleLabel", 0, 0, 118, 38, "消耗/持有：", 22),
            texture("SpiritStoneIcon", 118, 3, 32, 32),
            label("CostLabel", 152, 0, 118, 38, "", 22),
        ]),
        node("ColorRect", "RosterFrame", rect(63, 886, 624, 344, mouse_filter="ignore",
                                               color="#cdb98f"), [
            node("ScrollContainer", "RosterScroll",
                 rect(12, 6, 600, 332, horizontal_scroll_mode="never"),
                 [node("GridContainer", "RosterGrid", {"columns": 4})]),
        ]),
    ])
    return node("Control", "FormationConfigDialog", rect(0, 0, 750, 1334, mouse_filter="stop"), [
        colour("Backdrop", 0, 0, 750, 1334, "#140e08f0"),
        popup,
        node("TextureButton", "BackButton", rect(24, 22, 72, 72, ignore_texture_size=True,
                                                 stretch_mode="keep_aspect_centered")),
        label("BackActionLabel", 100, 34, 200, 48, "", 24, visible=False),
        text_button("ChangeFormationButton", 90, 1254, 250, 70, "更换阵法", LONG_BUTTON_1),
        text_button("StartBattleButton", 410, 1254, 250, 70, "进入战斗", LONG_BUTTON_2),
    ])


CARD = (690, 330)


def card_stat(name, y):
    return node("Control", name, rect(0, y, 250, 44, mouse_filter="ignore"), [
        texture("Icon", 0, 5, 34, 34),
        label("Name", 40, 0, 100, 44, "", 23),
        label("Value", 140, 0, 110, 44, "", 23, colour="#8a3b12"),
    ])


def formation_card(index):
    w, h = CARD
    return node("FormationCard", "FormationCard%02d" % index,
                rect(0, 0, w, h, custom_minimum_size=[w, h], mouse_filter="pass"), [
        texture("Frame", 0, 0, w, h, stretch_mode="scale"),
        texture("FormationIcon", 20, 22, 108, 118),
        label("NameLabel", 146, 16, 270, 50, "", 32),
        node("Control", "LevelFrame", rect(430, 20, 110, 42, mouse_filter="ignore"), [
            colour("Back", 0, 0, 110, 42, "#6b3a1288"),
            label("LevelLabel", 0, 0, 110, 42, "", 24, "center", LIGHT),
        ]),
        label("PowerLabel", 146, 66, 380, 40, "", 24, colour="#8a3b12"),
        node("Control", "Stats", rect(20, 150, 250, 100, mouse_filter="ignore"),
             [card_stat("MainStat", 0), card_stat("SubStat", 50)]),
        node("ScrollContainer", "MemberScroll",
             rect(290, 112, 380, 149, horizontal_scroll_mode="never"),
             [node("GridContainer", "MemberGrid", {"columns": 5})]),
        label("MemberCountLabel", 20, 262, 260, 44, "", 23),
        text_button("ConfigButton", 470, 268, 200, 54, "人员配置", LONG_BUTTON_1, 24),
    ])


def formation_dialog():
    cards = [formation_card(i) for i in range(1, 9)]
    popup = node("Control", "PopupDialog", rect(20, 96, 710, 1170, mouse_filter="ignore"), [
        colour("Background", 0, 0, 710, 1170, PARCHMENT),
        label("TitleLabel", 0, 14, 710, 60, "阵法", 38, "center"),
        node("ScrollContainer", "CardScroll",
             rect(10, 86, 690, 1070, horizontal_scroll_mode="never"),
             [node("VBoxContainer", "CardList", {"separation": 12}, cards)]),
    ])
    return node("Control", "FormationDialog", rect(0, 0, 750, 1334, mouse_filter="stop"), [
        colour("Backdrop", 0, 0, 750, 1334, "#140e08f0"),
        popup,
        node("TextureButton", "CloseButton", rect(644, 80, 80, 80, ignore_texture_size=True,
                                                  stretch_mode="keep_aspect_centered")),
    ])


def write(name, tree):
    path = os.path.join(SCENES, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("formation_config_dialog", config_dialog())
    write("formation_dialog", formation_dialog())
