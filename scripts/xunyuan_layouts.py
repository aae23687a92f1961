#!/usr/bin/env python3
"""Writes assets/scenes/xunyuan_settings_dialog.json and xunyuan_character_select_dialog.json,
the encounter settings dialog and its roster picker.

The node names are the ones the dialogs, the task guide and the automated runs look for; the
captions are ours. The settings page moves everything under Content (but the hit area and
the close button) down by 70 when it adds its mode tabs."""
import json
import os

INK = "#3b2a14"
CREAM = "#fff5d9"
ART = "美术素材/UI控件/"


def node(kind, name, pos, size, children=None, **props):
    # The place and size come last: a texture set first would size the node to itself.
    p = dict(props)
    p["position"] = list(pos)
    p["size"] = list(size)
    n = {"type": kind, "name": name, "props": p}
    if children:
        n["children"] = children
    return n


def label(name, text, pos, size, font_size, color=INK, **props):
    base = {"mouse_filter": "ignore", "text": text, "vertical_alignment": "center",
            "theme_overrides": {"font_sizes": {"font_size": font_size},
                                "colors": {"font_color": color}}}
    base.update(props)
    return node("Label", name, pos, size, **base)


def texture(name, path, pos, size, **props):
    base = {"ignore_texture_size": True, "stretch_mode": "scale", "mouse_filter": "ignore",
            "texture": path}
    base.update(props)
    return node("TextureRect", name, pos, size, **base)


def picture_button(name, path, pos, size, caption=None, font_size=27, color=CREAM,
                   outline="#2a1b12", **props):
    children = []
    if caption is not None:
        children.append(label("Label", caption, (0, 0), size, font_size, color,
                              horizontal_alignment="center",
                              theme_overrides={"font_sizes": {"font_size": font_size},
                                               "colors": {"font_color": color,
                                                          "font_outline_color": outline},
                                               "constants": {"outline_size": 3}}))
    base = {"ignore_texture_size": True, "stretch_mode": "scale", "texture_normal": path,
            "texture_pressed": path, "texture_hover": path}
    base.update(props)
    return node("TextureButton", name, pos, size, children, **base)


def frame(pos, size, **props):
    base = {"texture": ART + "寻缘设置/弹窗框.png", "patch_margin": [96, 96, 96, 96],
            "mouse_filter": "ignore"}
    base.update(props)
    return node("NinePatchRect", "Frame", pos, size, **base)


def settings_dialog():
    selector = ART + "寻缘设置/倍率按钮.png"
    rows = [("xunyuan_funds_multiplier", "灵石收益倍率", 296),
            ("xunyuan_exp_multiplier", "修行收益倍率", 386),
            ("xunyuan_attribute_multiplier", "先天属性倍率", 476)]
    content = [
        node("Control", "PopupHitArea", (40, 82), (670, 1170), mouse_filter="stop"),
        picture_button("CloseButton", ART + "关闭按钮.png", (640, 96), (66, 66),
                       stretch_mode="keep_aspect_centered"),
    ]
    for key, caption, y in rows:
        content.append(label(key + "Caption", caption, (110, y), (300, 64), 28))
        content.append(picture_button(key + "Button", selector, (440, y), (180, 64), "1倍", 28,
                                      INK, "#f6ecd4"))
    content += [
        label("MultiplierHint", "倍率越高，所得越丰，每次所耗宗门令亦随之倍增", (80, 560),
              (590, 40), 24, horizontal_alignment="center"),
        label("SlotCaption", "指定寻缘弟子", (110, 612), (530, 44), 27,
              horizontal_alignment="center"),
        node("TextureRect", "SelectedCharacterSlot", (275, 664), (200, 200), [
            texture("CharacterPlus", ART + "寻缘设置/角色加号.png", (30, 30), (140, 140)),
            node("Button", "CharacterSelectButton", (0, 0), (200, 200), flat=True),
        ], ignore_texture_size=True, stretch_mode="scale", texture=ART + "寻缘设置/角色框.png",
            mouse_filter="pass"),
        picture_button("ClearCharacterButton", ART + "长通用按钮2.png", (290, 884), (170, 56),
                       "取消指定", 24),
        label("CostCaption", "每次寻缘消耗宗门令", (110, 962), (330, 56), 27),
        texture("TokenIcon", ART + "资源图标/宗门令.png", (446, 968), (44, 44),
                stretch_mode="keep_aspect_centered"),
        label("TokenCostValue", "1", (500, 962), (150, 56), 32),
        picture_button("ConfirmButton", ART + "长通用按钮1.png", (264, 1040), (222, 70),
                       "保存设置", 28),
    ]
    # Plain buttons: the dialog paints them in the settings' framed style.
    options = [node("Button", "Option%d" % m, (10, 12 + i * 52), (176, 48), text="%d倍" % m,
                    theme_overrides={"font_sizes": {"font_size": 24}})
               for i, m in enumerate([1, 2, 3, 5, 10])]
    content.append(node("TextureRect", "MultiplierList", (0, 0), (196, 284), [
        node("Control", "Options", (0, 0), (196, 284), options, mouse_filter="pass"),
    ], ignore_texture_size=True, stretch_mode="scale", texture=ART + "寻缘设置/倍率列表.png",
        mouse_filter="stop", visible=False))
    return node("XunyuanSettingsDialog", "XunyuanSettingsDialog", (0, 0), (750, 1334), [
        frame((40, 82), (670, 1170)),
        label("TitleLabel", "寻缘设置", (75, 112), (600, 64), 38, horizontal_alignment="center"),
        node("Control", "Content", (0, 0), (750, 1334), content, mouse_filter="ignore"),
    ], mouse_filter="ignore")


def character_select_dialog():
    return node("XunyuanCharacterSelectDialog", "XunyuanCharacterSelectDialog", (0, 0),
                (750, 1334), [
        frame((40, 130), (670, 1060), mouse_filter="stop"),
        label("TitleLabel", "选择寻缘弟子", (75, 150), (600, 64), 38,
              horizontal_alignment="center"),
        picture_button("CloseButton", ART + "关闭按钮.png", (640, 144), (66, 66),
                       stretch_mode="keep_aspect_centered"),
        node("Control", "Content", (0, 0), (750, 1334), [
            node("ScrollContainer", "CharacterScroll", (66, 232), (606, 900), [
                node("GridContainer", "CharacterGrid", (0, 0), (606, 900), columns=3,
                     mouse_filter="pass",
                     theme_overrides={"constants": {"h_separation": 12, "v_separation": 20}}),
            ], horizontal_scroll_mode="disabled"),
            texture("ScrollTrack", ART + "通用/scroll_track.png", (680, 232), (14, 900)),
            texture("ScrollHandle", ART + "通用/scroll_handle.png", (682, 234), (10, 120)),
        ], mouse_filter="ignore"),
    ], mouse_filter="ignore")


def write(name, layout):
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "assets", "scenes", name)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(layout, f, ensure_ascii=False, indent=1)
        f.write("\n")


write("xunyuan_settings_dialog.json", settings_dialog())
write("xunyuan_character_select_dialog.json", character_select_dialog())
