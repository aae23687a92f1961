// The battle view's art: the digit sheets laid out at the glyph regions the floats read,
// the two artifact sheets at the sprite regions the flights cut, and the strike flashes.

#include <cmath>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

struct Cell {
    const char* glyph;
    int x, w;
};

std::string digit_sheet(int width, int height, const Cell* cells, int count,
                        const std::vector<std::pair<double, std::string>>& fill,
                        const char* stroke) {
    Svg s(width, height);
    s.def(linear("f", fill));
    for (int i = 0; i < count; ++i) {
        const Cell& c = cells[i];
        double size = height * 0.98;
        s.add(fmt("<svg x=\"%d\" y=\"0\" width=\"%d\" height=\"%d\" overflow=\"hidden\">%s</svg>",
                  c.x, c.w, height,
                  text(c.w / 2.0, height * 0.84, size, c.glyph,
                       fmt("fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"7\" "
                           "paint-order=\"stroke\" font-weight=\"bold\" "
                           "textLength=\"%d\" lengthAdjust=\"spacingAndGlyphs\"",
                           stroke, c.w - 8))
                      .c_str()));
    }
    return s.str();
}

// A flying artifact pointing left inside its region: a blade, a guard and a tail tassel.
std::string artifact_shape(int x, int y, int w, int h, int index) {
    const char* blades[6] = {"#dfe9f2", "#f2d27a", "#b8f0dc", "#f5b39a", "#cfc8ff", "#9fd8ff"};
    const char* guards[6] = {"#7a5a2a", "#a02a18", "#1e6a58", "#5a3a8a", "#2a4a7a", "#8a6a1a"};
    const char* blade = blades[index % 6];
    const char* guard = guards[(index / 2) % 6];
    double cy = y + h / 2.0, left = x + 2, right = x + w - 2;
    double half = h * (0.18 + 0.04 * (index % 3));
    double guard_x = x + w * (0.62 + 0.04 * (index % 4));
    std::string out;
    out += fmt(
        "<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" stroke=\"#2b2c35\" "
        "stroke-width=\"3\"/>",
        num(left).c_str(), num(cy).c_str(), num(guard_x).c_str(), num(cy - half).c_str(),
        num(guard_x).c_str(), num(cy + half).c_str(), num(left).c_str(), num(cy).c_str(), blade);
    out +=
        fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"#ffffff\" stroke-opacity=\"0.7\" "
            "stroke-width=\"2\"/>",
            num(left + 14).c_str(), num(cy).c_str(), num(guard_x - 6).c_str(), num(cy).c_str());
    out += rrect(guard_x - 5, y + h * 0.12, 10, h * 0.76, 4,
                 fmt("fill=\"%s\" stroke=\"#2b2c35\" stroke-width=\"2\"", guard));
    out += rrect(guard_x + 5, cy - h * 0.1, right - guard_x - 14, h * 0.2, 3,
                 fmt("fill=\"%s\" stroke=\"#2b2c35\" stroke-width=\"2\"", guard));
    out +=
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"#2b2c35\" "
            "stroke-width=\"2\"/>",
            num(right - 7).c_str(), num(cy).c_str(), num(std::min(7.0, h * 0.22)).c_str(), blade);
    return out;
}

// One frame of a strike flash: a ring and rays that open and fade.
std::string flash_frame(int size, double t, bool critical) {
    Svg s(size, size);
    const char* core = critical ? "#ffd27a" : "#bfefff";
    const char* edge = critical ? "#ff6a3a" : "#5ab8ff";
    s.def(radial("g", {{0, std::string("#ffffff@") + num(1.0 - t * 0.8)},
                       {0.45, std::string(core) + "@" + num(0.9 * (1.0 - t))},
                       {1, std::string(edge) + "@0"}}));
    double c = size / 2.0, r = size * (0.18 + 0.3 * t);
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#g)\"/>", num(c).c_str(),
              num(c).c_str(), num(r).c_str()));
    int rays = critical ? 10 : 8;
    for (int i = 0; i < rays; ++i) {
        double a = i * 6.2831853 / rays + t * 0.6;
        double r0 = r * 0.5, r1 = r * (1.2 + 0.5 * t);
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-opacity=\"%s\" "
                "stroke-width=\"%s\" stroke-linecap=\"round\"/>",
                num(c + std::cos(a) * r0).c_str(), num(c + std::sin(a) * r0).c_str(),
                num(c + std::cos(a) * r1).c_str(), num(c + std::sin(a) * r1).c_str(), core,
                num(1.0 - t).c_str(), num(critical ? 7 : 5).c_str()));
    }
    return s.str();
}

// A beast's head for the expedition boss cards: a horned mask in its own colours.
std::string beast_head(double x, double y, double size, int index) {
    const char* skins[12] = {"#8a3a2a", "#3a5a8a", "#4a7a3a", "#7a4a8a", "#8a6a2a", "#2a6a6a",
                             "#6a2a3a", "#3a3a6a", "#5a6a2a", "#8a4a1a", "#2a4a3a", "#6a3a6a"};
    double cx = x + size / 2, cy = y + size * 0.55, r = size * 0.3;
    std::string out = rrect(x + 8, y + 8, size - 16, size - 16, 28,
                            fmt("fill=\"%s\" fill-opacity=\"0.35\"", skins[(index + 5) % 12]));
    out +=
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s M%s,%s Q%s,%s %s,%s\" stroke=\"#e8dcc0\" "
            "stroke-width=\"%s\" fill=\"none\" stroke-linecap=\"round\"/>",
            num(cx - r * 0.6).c_str(), num(cy - r * 0.7).c_str(), num(cx - r * 1.3).c_str(),
            num(cy - r * 1.6).c_str(), num(cx - r * 0.9).c_str(), num(cy - r * 2.0).c_str(),
            num(cx + r * 0.6).c_str(), num(cy - r * 0.7).c_str(), num(cx + r * 1.3).c_str(),
            num(cy - r * 1.6).c_str(), num(cx + r * 0.9).c_str(), num(cy - r * 2.0).c_str(),
            num(size * 0.06).c_str());
    out += fmt(
        "<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"#1b1a17\" "
        "stroke-width=\"6\"/>",
        num(cx).c_str(), num(cy).c_str(), num(r * 1.1).c_str(), num(r).c_str(), skins[index % 12]);
    for (int side : {-1, 1})
        out +=
            fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"#ffd24a\" stroke=\"#1b1a17\" "
                "stroke-width=\"3\"/>",
                num(cx + side * r * 0.2).c_str(), num(cy - r * 0.15).c_str(),
                num(cx + side * r * 0.65).c_str(), num(cy - r * 0.35).c_str(),
                num(cx + side * r * 0.6).c_str(), num(cy + r * 0.05).c_str());
    out +=
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" stroke=\"#1b1a17\" stroke-width=\"5\" "
            "fill=\"none\"/>",
            num(cx - r * 0.45).c_str(), num(cy + r * 0.5).c_str(), num(cx).c_str(),
            num(cy + r * 0.75).c_str(), num(cx + r * 0.45).c_str(), num(cy + r * 0.5).c_str());
    return out;
}

}  // namespace

void add_battle_view_art(Pictures& out) {
    const Cell damage[14] = {{"-", 7, 55},      {".", 99, 34},   {"0", 176, 82},  {"1", 294, 53},
                             {"2", 378, 74},    {"3", 493, 74},  {"4", 601, 83},  {"5", 723, 76},
                             {"6", 835, 80},    {"7", 957, 78},  {"8", 1068, 79}, {"9", 1186, 75},
                             {"万", 1297, 100}, {"亿", 1439, 99}};
    const Cell heal[11] = {{"+", 6, 53},   {"0", 118, 72},  {"1", 235, 43}, {"2", 319, 66},
                           {"3", 432, 67}, {"4", 543, 74},  {"5", 662, 69}, {"6", 776, 71},
                           {"7", 899, 68}, {"8", 1009, 70}, {"9", 1127, 66}};
    out.push_back(
        {"UI控件/战斗/damage_digits.png", 1540, 119,
         digit_sheet(1540, 119, damage, 14, {{0, "#fff6e0"}, {1, "#f2b45a"}}, "#5a1a0e")});
    out.push_back({"UI控件/战斗/crit_digits.png", 1540, 119,
                   digit_sheet(1540, 119, damage, 14,
                               {{0, "#fff1a8"}, {0.5, "#ff9a3a"}, {1, "#d8261c"}}, "#3a0a06")});
    out.push_back({"UI控件/战斗/heal_digits.png", 1195, 110,
                   digit_sheet(1195, 110, heal, 11, {{0, "#eaffe8"}, {1, "#4fce6a"}}, "#0e3a1a")});
    const int regions[24][4] = {
        {7, 8, 255, 41},     {270, 0, 230, 55},   {509, 1, 217, 61},   {7, 108, 247, 49},
        {265, 111, 231, 62}, {507, 102, 222, 67}, {8, 211, 241, 59},   {257, 220, 234, 45},
        {500, 212, 229, 64}, {10, 315, 227, 58},  {262, 315, 202, 59}, {500, 320, 223, 51},
        {7, 0, 252, 55},     {268, 0, 225, 58},   {504, 3, 220, 51},   {9, 105, 240, 57},
        {266, 104, 212, 66}, {493, 102, 233, 70}, {4, 215, 244, 53},   {267, 214, 217, 77},
        {497, 220, 229, 46}, {15, 302, 234, 78},  {264, 316, 224, 57}, {499, 308, 218, 70}};
    for (int sheet = 0; sheet < 2; ++sheet) {
        Svg s(736, 384);
        for (int i = 0; i < 12; ++i) {
            const int* r = regions[sheet * 12 + i];
            s.add(artifact_shape(r[0], r[1], r[2], r[3], sheet * 12 + i));
        }
        out.push_back({fmt("UI控件/战斗/artifact_sheet_%d.png", sheet + 1), 736, 384, s.str()});
    }
    for (int sheet = 0; sheet < 3; ++sheet) {
        Svg s(512, 512);
        for (int cell = 0; cell < 4; ++cell)
            s.add(beast_head((cell % 2) * 256.0, (cell / 2) * 256.0, 256, sheet * 4 + cell));
        out.push_back({fmt("UI控件/秘境地图/秘境怪物%d.png", sheet + 1), 512, 512, s.str()});
    }
    for (int i = 1; i <= 12; ++i)
        out.push_back({fmt("特效/hit_normal_frames/hit_normal_%02d.png", i), 160, 160,
                       flash_frame(160, (i - 1) / 11.0, false)});
    for (int i = 1; i <= 5; ++i)
        out.push_back({fmt("特效/hit_critical_frames/hit_critical_%02d.png", i), 200, 200,
                       flash_frame(200, (i - 1) / 4.0, true)});
}

}  // namespace artgen
