#!/usr/bin/env python3
"""Writes the encounter popup's layout (its own nodes laid out for rarity 1 and, under
SceneTemplates, the six rarity layouts Popup1..Popup6 the popup reads its measures from) and
the layout of the 寻缘 button's effect.

    python3 scripts/xunyuan_popup_layouts.py   # rewrites assets/scenes/xunyuan_*.json
"""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")
ART = "美术素材/UI控件/寻缘系统"

INK = "#1f1914"
LIGHT = "#f8edd0"

# Per rarity: the top roll's height and the bottom roll's (the pictures' own sizes), and the
# title plate's place on the band of the top roll.
FRAMES = {
    1: {"top": 128, "bottom": 148},
    2: {"top": 127, "bottom": 145},
    3: {"top": 128, "bottom": 148},
    4: {"top": 128, "bottom": 148},
    5: {"top": 128, "bottom": 148},
    6: {"top": 128, "bottom": 148},
}
# Paper start of the top picture + 4: the safe top where the header stands.
SAFE_TOP = {1: 58, 2: 58, 3: 59, 4: 59, 5: 59, 6: 59}

CARD = (221, 203)
BASE_CARD = (500, 460)


def node(kind, name, props=None, children=None):
    out = {"type": kind, "name": name, "props": props or {}}
    if children:
        out["children"] = children
    return out


def rect(x, y, w, h, **extra):
    props = {"position": [x, y], "size": [w, h]}
    props.update(extra)
    return props


def texture(name, x, y, w, h, path=None):
    props = rect(x, y, w, h, ignore_texture_size=True, stretch_mode="scale", mouse_filter="ignore")
    if path:
        props["texture"] = path
    return node("TextureRect", name, props)


def label(name, x, y, w, h, size, text=""):
    return node("Label", name, rect(
        x, y, w, h, text=text, horizontal_alignment="center", vertical_alignment="center",
        mouse_filter="ignore",
        theme_overrides={"font_sizes": {"font_size": size},
                         "colors": {"font_color": INK, "font_outline_color": LIGHT},
                         "constants": {"outline_size": 1}}))


def role_card_holder(name, x, y):
    scale = [round(CARD[0] / BASE_CARD[0], 4), round(CARD[1] / BASE_CARD[1], 4)]
    template = node("Control", "MainRoleTemplate",
                    rect(0, 0, BASE_CARD[0], BASE_CARD[1], scale=scale, mouse_filter="ignore"))
    return node("Control", name, rect(x, y, CARD[0], CARD[1], mouse_filter="ignore"), [template])


def frame_pieces(rarity):
    f = FRAMES[rarity]
    top, bottom = f["top"], f["bottom"]
    middle_top = top
    bottom_y = middle_top + 3 * 120
    return node("Control", "FramePieces", rect(0, 0, 750, bottom_y + bottom, mouse_filter="ignore"), [
        texture("MiddlePiece01", 0, middle_top, 750, bottom_y - middle_top + 3,
                "%s/%d-2.png" % (ART, rarity)),
        texture("TopPiece", 0, 0, 750, top, "%s/%d-1.png" % (ART, rarity)),
        texture("BottomPiece", 0, bottom_y, 750, bottom, "%s/%d-3.png" % (ART, rarity)),
    ])


def scene_content(rarity):
    safe = SAFE_TOP[rarity]
    header_bottom = safe + CARD[1]
    separator_y = header_bottom + 24
    body_y = separator_y + 17 + 15
    button = node("TextureButton", "ChoiceButton", rect(
        0, 0, 450, 60, ignore_texture_size=True, stretch_mode="scale",
        texture_normal="%s/普通按钮.png" % ART),
        [label("Label", 24, 2, 402, 56, 26)])
    buttons = node("VBoxContainer", "ChoiceButtons", rect(88, 891, 450, 220, separation=11,
                                                          mouse_filter="ignore"), [button])
    return node("Control", "SceneContent", rect(62, 0, 626, 1000, mouse_filter="pass"), [
        texture("TitleFrame", 167, -20, 293, 90, "%s/%d-0.png" % (ART, rarity)),
        label("TitleLabel", 175, -16, 277, 76, 44),
        node("Control", "CharacterHeader", rect(0, safe, 626, CARD[1], mouse_filter="ignore"), [
            role_card_holder("XunyuanRoleCard", 27, 0),
            texture("RoleSeparator", 258, 0, 15, CARD[1], "%s/角色分割符.png" % ART),
            role_card_holder("EncounterRoleCard", 287, 0),
        ]),
        texture("BigSeparator", 56.5, separator_y, 513, 17, "%s/大分隔符.png" % ART),
        label("BodyLabel", 66, body_y, 500, 170, 29),
        buttons,
    ])


def layers(rarity):
    return [
        node("Control", "BackEffects", rect(0, 0, 750, 1000, mouse_filter="ignore", z_index=0)),
        frame_pieces(rarity),
        node("Control", "LightEffects", rect(0, 0, 750, 1000, mouse_filter="ignore", z_index=3)),
        scene_content(rarity),
        node("Control", "FrontEffects", rect(0, 0, 750, 1000, mouse_filter="ignore", z_index=5)),
    ]


def popup_layout():
    templates = [node("Control", "Popup%d" % r, rect(0, 0, 750, 1000, mouse_filter="ignore"),
                      layers(r)) for r in range(1, 7)]
    children = layers(1) + [node("Control", "SceneTemplates",
                                 rect(0, 0, 750, 1000, mouse_filter="ignore", visible=False),
                                 templates)]
    return node("XunyuanTemplateDialog", "XunyuanTemplateDialog",
                rect(0, 0, 750, 1000, mouse_filter="stop"), children)


def button_effect_layout():
    # Over the 寻缘 tab (296, 65; 158 x 183), whose dial centre lies at (375, 153).
    return node("XunyuanButtonEffect", "XunyuanButtonEffect",
                rect(0, 0, 750, 271, mouse_filter="ignore"), [
                    texture("XunyuanSpinClockwise", 287, 65, 176, 176),
                    texture("XunyuanSpinCounter", 297, 75, 156, 156),
                    texture("XunyuanUpperGlow", 285, 63, 180, 180),
                ])


def write(name, value):
    path = os.path.join(SCENES, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("xunyuan_template_dialog", popup_layout())
    write("xunyuan_button_effect", button_effect_layout())
