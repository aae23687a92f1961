// The card of an opponent the encounter does not show: a veiled figure in ink mist with a
// brushed question mark before it. Same frame as the portraits (500 x 460, the figure
// inside the card frame's inner edge), so it sits on any role-card background.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

std::string unknown_opponent() {
    Svg s(500, 460);
    s.def(ink_edge_filter("edge", 4801, 2.6, 0.05));
    s.def(paper_grain_filter("grain", 4801, 0.12, 0.9));
    s.def(blur_filter("mist", 14));
    s.def(radial("aura",
                 {{0, std::string(ink::NIGHT_BLUE) + "@0.55"},
                  {0.7, std::string(ink::NIGHT_BLUE) + "@0.18"},
                  {1, std::string(ink::NIGHT_BLUE) + "@0"}},
                 0.5, 0.48, 0.5));
    s.def(linear("veil", {{0, ink::INK_SOFT}, {0.55, ink::INK}, {1, ink::NIGHT}}));
    s.def(linear("gold", {{0, ink::GOLD_LIGHT}, {0.5, ink::GOLD}, {1, ink::GOLD_DEEP}}));
    s.def(
        "<clipPath id=\"inside\"><rect x=\"24\" y=\"24\" width=\"452\" height=\"412\" "
        "rx=\"16\"/></clipPath>");
    s.add("<g clip-path=\"url(#inside)\">");
    s.add("<ellipse cx=\"250\" cy=\"235\" rx=\"215\" ry=\"220\" fill=\"url(#aura)\"/>");
    // Mist drifting behind the figure.
    struct Puff {
        double x, y, w, opacity;
    };
    for (const Puff& p : {Puff{120, 150, 170, 0.35}, Puff{380, 120, 150, 0.3},
                          Puff{400, 330, 190, 0.28}, Puff{110, 340, 180, 0.3}})
        s.add(fmt("<g filter=\"url(#mist)\">%s</g>",
                  cloud(p.x, p.y, p.w, ink::INK_WASH, ink::INK_WASH, 2, p.opacity).c_str()));
    // The hooded figure: a cowl over a face left dark, shoulders fading into the mist.
    const std::string cloak =
        "M250,70 C204,70 170,116 166,184 C163,226 150,262 118,292 C92,318 70,360 60,440 "
        "L440,440 C430,360 408,318 382,292 C350,262 337,226 334,184 C330,116 296,70 250,70 Z";
    s.add(
        fmt("<path d=\"%s\" fill=\"url(#veil)\" stroke=\"%s\" stroke-width=\"4\" "
            "filter=\"url(#edge)\"/>",
            cloak.c_str(), ink::INK));
    s.add(fmt("<path d=\"%s\" fill=\"#000\" filter=\"url(#grain)\" opacity=\"0.25\"/>",
              cloak.c_str()));
    const std::string hollow =
        "M250,128 C216,128 198,160 198,196 C198,236 220,262 250,262 C280,262 302,236 302,196 "
        "C302,160 284,128 250,128 Z";
    s.add(fmt("<path d=\"%s\" fill=\"%s\" opacity=\"0.9\"/>", hollow.c_str(), ink::NIGHT));
    // Folds of the cowl.
    for (const char* d : {"M206,140 C186,190 186,240 150,290", "M294,140 C314,190 314,240 350,290",
                          "M250,268 C246,320 236,380 230,440", "M250,268 C256,330 270,390 282,440"})
        s.add(
            fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\" "
                "stroke-linecap=\"round\" opacity=\"0.6\"/>",
                d, ink::INK_WASH));
    // The question mark: a brushed ink stroke under a gold one, and its dot.
    const std::string hook =
        "M196,178 C192,118 238,96 268,104 C306,114 318,150 304,182 C292,208 256,218 252,254 "
        "L251,286";
    // No edge filter on the strokes: a filter's region ends at the path's box, which the
    // wide stroke passes.
    s.add(
        fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"46\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
            hook.c_str(), ink::INK));
    s.add(
        fmt("<path d=\"%s\" fill=\"none\" stroke=\"url(#gold)\" stroke-width=\"32\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
            hook.c_str()));
    s.add(
        fmt("<path d=\"M214,150 C224,124 250,116 268,120\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"6\" stroke-linecap=\"round\" opacity=\"0.8\"/>",
            ink::GOLD_LIGHT));
    s.add(fmt("<circle cx=\"251\" cy=\"340\" r=\"26\" fill=\"%s\"/>", ink::INK));
    s.add("<circle cx=\"251\" cy=\"340\" r=\"18\" fill=\"url(#gold)\"/>");
    s.add("</g>");
    return s.str();
}

}  // namespace

void add_encounter_unknown(Pictures& out) {
    out.push_back({"UI控件/遇敌/问号.png", 500, 460, unknown_opponent()});
}

}  // namespace artgen
