#!/usr/bin/env python3
"""Writes assets/scenes/facility_dialog.json, the construction dialog's layout.

Every node is named; the code fills the texts, textures and metadata."""
import json
import os

def node(kind, name, pos, size, children=None, **props):
    p = {"position": list(pos), "size": list(size)}
    p.update(props)
    n = {"type": kind, "name": name, "props": p}
    if children:
        n["children"] = children
    return n

def label(name, pos, size, font_size, **props):
    return node("Label", name, pos, size, mouse_filter="ignore",
                theme_overrides={"font_sizes": {"font_size": font_size}}, **props)

def texture(name, pos, size, **props):
    base = {"ignore_texture_size": True, "stretch_mode": "scale", "mouse_filter": "ignore"}
    base.update(props)
    return node("TextureRect", name, pos, size, **base)

def card(i):
    return node("Control", "FacilityCard%02d" % i, (0, (i - 1) * 162), (509, 158), [
        texture("Frame", (0, 0), (509, 158)),
        texture("Icon", (18, 29), (100, 100), stretch_mode="keep_aspect_centered"),
        label("NameLabel", (132, 16), (230, 40), 24),
        label("DescLabel", (132, 60), (230, 34), 20),
        label("GainLabel", (132, 98), (250, 34), 20),
        node("TextureButton", "ActionButton", (368, 36), (124, 50), [
            label("ActionLabel", (0, 0), (124, 50), 26, horizontal_alignment="center",
                  vertical_alignment="center"),
        ], ignore_texture_size=True, stretch_mode="scale"),
        node("TextureRect", "CostFrame", (371, 96), (119, 31), [
            texture("CostIcon", (8, 6), (20, 20)),
            label("CostLabel", (32, 0), (80, 31), 20, vertical_alignment="center"),
        ], ignore_texture_size=True, stretch_mode="scale", mouse_filter="ignore"),
    ], mouse_filter="pass")

def tab(i):
    return node("TextureButton", "DepartmentTab%02d" % i, (0, (i - 1) * 82.7), (144.9, 74.7), [
        label("Label", (0, 0), (144.9, 74.7), 25, horizontal_alignment="center",
              vertical_alignment="center"),
        texture("LockIcon", (110, 8), (26, 26), visible=False),
    ], ignore_texture_size=True, stretch_mode="scale")

layout = node("Control", "FacilityDialog", (0, 0), (750, 1334), [
    node("Panel", "Background", (20, 150), (710, 1000), mouse_filter="stop"),
    label("TitleLabel", (20, 172), (710, 60), 40, horizontal_alignment="center",
          vertical_alignment="center"),
    node("TextureButton", "CloseButton", (642, 166), (66, 66), ignore_texture_size=True,
         stretch_mode="keep_aspect_centered"),
    node("Control", "DepartmentTabs", (40, 262), (145, 670), [tab(i) for i in range(1, 9)],
         mouse_filter="ignore"),
    node("ScrollContainer", "FacilityScroll", (202, 262), (509, 806), [
        node("Control", "FacilityList", (0, 0), (509, 806), [card(i) for i in range(1, 6)],
             mouse_filter="pass"),
    ]),
], mouse_filter="ignore")

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(root, "assets", "scenes", "facility_dialog.json"), "w",
          encoding="utf-8") as f:
    json.dump(layout, f, ensure_ascii=False, indent=1)
    f.write("\n")
