// The encounter settings dialog and its roster picker: the popup frame (a nine-patch of
// margin 96), the designee's slot frame, the multiplier selector and its list, and the small
// battle power icon of the picker's cards.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// A paper plate with a brushed ink border, a gold line inside and jade corner scrolls.
std::string paper_plate(Svg& s, double w, double h, double border, double radius, double inset,
                        double curl, const std::string& accent, int seed, const std::string& id) {
    s.def(linear(id + "f", {{0, ink::PAPER_LIGHT}, {0.55, ink::PAPER}, {1, ink::PAPER_DEEP}}));
    s.def(paper_grain_filter(id + "g", seed, 0.14));
    s.def(ink_edge_filter(id + "e", seed + 7, 2.2, 0.08));
    std::string out;
    out += rrect(border / 2, border / 2, w - border, h - border, radius,
                 fmt("fill=\"url(#%sf)\" filter=\"url(#%sg)\"", id.c_str(), id.c_str()));
    out += rrect(border / 2, border / 2, w - border, h - border, radius,
                 fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" filter=\"url(#%se)\"",
                     ink::INK, num(border).c_str(), id.c_str()));
    out += rrect(inset, inset, w - 2 * inset, h - 2 * inset, std::max(2.0, radius - inset / 2),
                 fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"", accent.c_str(),
                     num(std::max(1.5, border * 0.4)).c_str()));
    if (curl > 0) {
        const double c = inset + 4;
        const double sw = std::max(2.0, border * 0.5);
        out += corner_curl(c, c, curl, 1, 1, ink::JADE, sw);
        out += corner_curl(w - c, c, curl, -1, 1, ink::JADE, sw);
        out += corner_curl(c, h - c, curl, 1, -1, ink::JADE, sw);
        out += corner_curl(w - c, h - c, curl, -1, -1, ink::JADE, sw);
    }
    return out;
}

}  // namespace

void add_xunyuan_settings(Pictures& out) {
    {
        // The token count under the encounter button: a dark lacquer pill with a gold rim, so
        // the cream figures read on it.
        Svg s(180, 56);
        s.def(linear("tf", {{0, ink::JADE_DEEP}, {1, ink::JADE_DARK}}));
        s.def(ink_edge_filter("te", 405, 1.6, 0.08));
        s.add(rrect(2, 2, 176, 52, 25,
                    fmt("fill=\"url(#tf)\" stroke=\"%s\" stroke-width=\"4\" filter=\"url(#te)\"",
                        ink::INK)));
        s.add(rrect(7, 7, 166, 42, 20,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"", ink::GOLD)));
        out.push_back({"UI控件/主界面/xunyuan_token_frame.png", 180, 56, s.str()});
    }
    {
        // The popup frame: stretched as a nine-patch of margin 96 over the whole page, its
        // ornaments inside the corners.
        Svg s(400, 400);
        s.add(paper_plate(s, 400, 400, 9, 24, 22, 48, ink::GOLD, 401, "w"));
        out.push_back({"UI控件/寻缘设置/弹窗框.png", 400, 400, s.str()});
    }
    {
        // The designee's slot: a square plate with a sunken centre.
        Svg s(200, 200);
        s.add(paper_plate(s, 200, 200, 5, 18, 12, 22, ink::GOLD, 402, "c"));
        s.def(radial("cs", {{0, "#000000@0"}, {0.75, "#000000@0.04"}, {1, "#5a4322@0.16"}}));
        s.add(rrect(16, 16, 168, 168, 12, "fill=\"url(#cs)\""));
        out.push_back({"UI控件/寻缘设置/角色框.png", 200, 200, s.str()});
    }
    {
        // The multiplier selector: a jade-rimmed plate with a small chevron at its right.
        Svg s(180, 64);
        s.def(linear("bf", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER}}));
        s.def(ink_edge_filter("be", 403, 1.6, 0.08));
        s.add(rrect(2.5, 2.5, 175, 59, 12,
                    fmt("fill=\"url(#bf)\" stroke=\"%s\" stroke-width=\"4\" filter=\"url(#be)\"",
                        ink::JADE_DEEP)));
        s.add(rrect(8, 8, 164, 48, 8,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"", ink::GOLD)));
        s.add(
            fmt("<path d=\"M150,27 l7,8 l7,-8\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
                ink::JADE_DEEP));
        out.push_back({"UI控件/寻缘设置/倍率按钮.png", 180, 64, s.str()});
    }
    {
        // The list the multipliers drop from.
        Svg s(196, 284);
        s.add(paper_plate(s, 196, 284, 4, 12, 8, 0, ink::JADE, 404, "l"));
        out.push_back({"UI控件/寻缘设置/倍率列表.png", 196, 284, s.str()});
    }
    {
        // 战力: two crossed swords, gold blades with ink edges, cinnabar hilts.
        Svg s(22, 22);
        const std::string edge =
            fmt("stroke=\"%s\" stroke-width=\"1\" stroke-linejoin=\"round\"", ink::INK);
        for (int side = 0; side < 2; ++side) {
            const double m = side == 0 ? 1.0 : -1.0;
            auto X = [&](double x) { return num(side == 0 ? x : 22 - x); };
            (void)m;
            // The blade, from its point at the top corner to the guard.
            s.add(fmt("<path d=\"M%s,2 L%s,3.2 L%s,13.2 L%s,14.6 Z\" fill=\"%s\" %s/>",
                      X(2).c_str(), X(4.2).c_str(), X(14.6).c_str(), X(13.2).c_str(),
                      ink::GOLD_LIGHT, edge.c_str()));
            // The guard across the blade, then the hilt and its pommel.
            s.add(
                fmt("<path d=\"M%s,16.2 L%s,11.4\" stroke=\"%s\" stroke-width=\"2.4\" "
                    "stroke-linecap=\"round\"/>",
                    X(11.4).c_str(), X(16.2).c_str(), ink::INK));
            s.add(
                fmt("<path d=\"M%s,15 L%s,18.6\" stroke=\"%s\" stroke-width=\"2.2\" "
                    "stroke-linecap=\"round\"/>",
                    X(15).c_str(), X(18.6).c_str(), ink::CINNABAR));
            s.add(fmt("<circle cx=\"%s\" cy=\"19.6\" r=\"1.5\" fill=\"%s\" %s/>", X(19.6).c_str(),
                      ink::GOLD, edge.c_str()));
        }
        out.push_back({"UI控件/寻缘设置/战力图标.png", 22, 22, s.str()});
    }
}

}  // namespace artgen
