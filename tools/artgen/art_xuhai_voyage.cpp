// The voyage's art: the sixteen raider crests of the encounter (four sheets of 2 x 2), the
// sixteen rival markers of the route map (one sheet of 4 x 4), the encounter frame and the
// support slot plate. (The search button and the shield bar are the map's, art_xuhai_map.)

#include "art_catalog.h"
#include "svg_kit.h"

#include <cmath>

namespace artgen {

namespace {

// A raider level's tier colour (two levels a tier), with a deep tone for its rim.
const char* const CREST[8] = {"#7d8a93", "#5f8f5a", "#2f8a68", "#3f7fc0",
                              "#6c3fa8", "#d0782c", "#b3382a", "#8a2f7a"};
const char* const CREST_DEEP[8] = {"#3f474d", "#2f4f2c", "#1a5a45", "#1d4c7e",
                                   "#361a5c", "#7a3e0c", "#6b1a12", "#4a1241"};

std::string ink_stroke(double w) {
    return fmt(
        "stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" stroke-linecap=\"round\"",
        ink::INK, num(w).c_str());
}

// A flying boat seen from the side, centred on (cx, cy), `w` wide.
std::string boat(double cx, double cy, double w, const std::string& hull, const std::string& sail) {
    double k = w / 120.0;
    auto P = [&](double x, double y) {
        return num(cx + (x - 60) * k) + "," + num(cy + (y - 60) * k);
    };
    std::string out;
    out +=
        fmt("<path d=\"M%s L%s Q%s %s Z\" fill=\"%s\" %s/>", P(60, 66).c_str(), P(60, 14).c_str(),
            P(98, 34).c_str(), P(100, 66).c_str(), sail.c_str(), ink_stroke(2.5 * k).c_str());
    out += fmt("<path d=\"M%s L%s L%s Q%s %s Z\" fill=\"%s\" %s/>", P(6, 70).c_str(),
               P(114, 70).c_str(), P(100, 92).c_str(), P(60, 104).c_str(), P(20, 92).c_str(),
               hull.c_str(), ink_stroke(3 * k).c_str());
    out += fmt("<path d=\"M%s L%s\" %s/>", P(58, 74).c_str(), P(58, 10).c_str(),
               ink_stroke(3.5 * k).c_str());
    return out;
}

// One raider crest in a cell of `c` pixels at (x, y): a medallion in the tier's colour with
// the crew's boat, its pennants (one to four, the level within its sheet) and, from the fifth
// tier on, gold rays behind it.
std::string crest(Svg& s, double x, double y, double c, int level) {
    int tier = (level - 1) / 2;
    int pennants = (level - 1) % 4 + 1;
    double cx = x + c / 2, cy = y + c / 2, r = c * 0.4;
    std::string id = fmt("crest%d", level);
    s.def(radial(id, {{0, mix(CREST[tier], "#ffffff", 0.35)}, {1, CREST[tier]}}));
    std::string out;
    if (tier >= 4)
        for (int i = 0; i < 12; ++i) {
            double a = i * 3.14159265 / 6;
            out += fmt(
                "<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                num(cx + std::cos(a) * r * 0.9).c_str(), num(cy + std::sin(a) * r * 0.9).c_str(),
                num(cx + std::cos(a) * r * 1.18).c_str(), num(cy + std::sin(a) * r * 1.18).c_str(),
                ink::GOLD, num(c * 0.02).c_str());
        }
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#%s)\" %s/>", num(cx).c_str(),
               num(cy).c_str(), num(r).c_str(), id.c_str(), ink_stroke(c * 0.022).c_str());
    out += fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>",
        num(cx).c_str(), num(cy).c_str(), num(r * 0.84).c_str(),
        tier >= 4 ? ink::GOLD_LIGHT : ink::PAPER_LIGHT, num(c * 0.012).c_str());
    out += boat(cx, cy + r * 0.12, r * 1.25, CREST_DEEP[tier], ink::PAPER_LIGHT);
    for (int i = 0; i < pennants; ++i) {
        double px = cx - r * 0.42 + i * r * 0.28, py = cy - r * 0.62;
        out += fmt("<path d=\"M%s,%s l0,%s l%s,%s Z\" fill=\"%s\" %s/>", num(px).c_str(),
                   num(py).c_str(), num(r * 0.26).c_str(), num(r * 0.2).c_str(),
                   num(-r * 0.13).c_str(), ink::CINNABAR, ink_stroke(c * 0.01).c_str());
    }
    return out;
}

// A rival marker in a cell of `c` pixels: a banner on a pole over a small boat, each of the
// sixteen in its own hue so groups on one node stay apart.
std::string marker(double x, double y, double c, int index) {
    static const char* const HUE[16] = {
        "#b3382a", "#2f8a68", "#3f7fc0", "#c99a3c", "#6c3fa8", "#d0782c", "#1a5a45", "#8a2f7a",
        "#7c2117", "#186bae", "#5f8f5a", "#e16211", "#49158c", "#8a6220", "#c4233e", "#23344a"};
    double k = c / 160.0;
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    std::string out;
    out += fmt("<path d=\"M%s L%s\" %s/>", P(62, 118).c_str(), P(62, 20).c_str(),
               ink_stroke(6 * k).c_str());
    out += fmt("<path d=\"M%s Q%s %s Q%s %s L%s Z\" fill=\"%s\" %s/>", P(64, 22).c_str(),
               P(100, 14).c_str(), P(132, 34).c_str(), P(104, 50).c_str(), P(132, 70).c_str(),
               P(64, 70).c_str(), HUE[index], ink_stroke(4 * k).c_str());
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 92 * k).c_str(),
               num(y + 44 * k).c_str(), num(9 * k).c_str(), ink::PAPER_LIGHT,
               ink_stroke(2.5 * k).c_str());
    out += boat(x + 80 * k, y + 120 * k, 120 * k, HUE[index], ink::PAPER_LIGHT);
    return out;
}

}  // namespace

void add_xuhai_voyage(Pictures& out) {
    for (int sheet = 0; sheet < 4; ++sheet) {
        const int W = 512, C = 256;
        Svg s(W, W);
        for (int cell = 0; cell < 4; ++cell)
            s.add(crest(s, (cell % 2) * C, (cell / 2) * C, C, sheet * 4 + cell + 1));
        out.push_back({fmt("UI控件/遇敌/敌人%d.png", sheet + 1), W, W, s.str()});
    }
    {
        const int C = 160;
        Svg s(4 * C, 4 * C);
        for (int i = 0; i < 16; ++i) s.add(marker((i % 4) * C, (i / 4) * C, C, i));
        out.push_back({"UI控件/秘境地图/敌人图标.png", 4 * C, 4 * C, s.str()});
    }
    out.push_back(
        button_picture("UI控件/秘境地图/搜索按钮.png", 426, 134, ButtonKind::Primary, 61));
    {
        // The encounter frame: a paper panel with a cinnabar band across its head.
        const int W = 640, H = 860;
        Svg s(W, H);
        s.def(paper_grain_filter("grain", 71, 0.16));
        s.def(linear("band", {{0, ink::CINNABAR}, {1, ink::CINNABAR_DEEP}}, 0, 0, 0, 1));
        s.add(rrect(10, 10, W - 20, H - 20, 28,
                    fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"8\"", ink::PAPER, ink::INK)));
        s.add(
            fmt("<rect x=\"10\" y=\"10\" width=\"%d\" height=\"%d\" rx=\"28\" fill=\"%s\" "
                "filter=\"url(#grain)\" opacity=\"0.6\"/>",
                W - 20, H - 20, ink::PAPER_DEEP));
        s.add(
            fmt("<path d=\"M18,96 L%d,96 L%d,30 Q%d,18 %d,18 L46,18 Q18,18 18,46 Z\" "
                "fill=\"url(#band)\"/>",
                W - 18, W - 18, W - 18, W - 46));
        s.add(
            fmt("<rect x=\"34\" y=\"112\" width=\"%d\" height=\"%d\" rx=\"18\" fill=\"none\" "
                "stroke=\"%s\" stroke-width=\"2.5\"/>",
                W - 68, H - 146, ink::JADE));
        s.add(corner_curl(40, H - 40, 38, 1, -1, ink::GOLD_DEEP, 4));
        s.add(corner_curl(W - 40, H - 40, 38, -1, -1, ink::GOLD_DEEP, 4));
        out.push_back({"UI控件/遇敌/遇敌框.png", W, H, s.str()});
    }
    {
        // A support slot's plate: paper with a jade inner line.
        Svg s(120, 120);
        s.add(
            rrect(4, 4, 112, 112, 20,
                  fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"4\"", ink::PAPER_LIGHT, ink::INK)));
        s.add(rrect(14, 14, 92, 92, 14,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"", ink::JADE)));
        out.push_back({"UI控件/秘境地图/支援栏.png", 120, 120, s.str()});
    }
}

}  // namespace artgen
