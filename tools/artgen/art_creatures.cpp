// The non-human portraits of the encounters: twelve creatures of one family, each drawn
// once by hand in code (no seeded variation: each is one character). Same frame as the
// human portraits: 500 x 460, a soft aura, the figure inside the card frame's inner edge.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// One picture's drawing kit: ink-edged shapes, paper grain laid over them, bright eyes.
class Brush {
  public:
    Brush(Svg& s, int seed) : s_(s) {
        s_.def(ink_edge_filter("edge", seed, 2.4, 0.05));
        s_.def(paper_grain_filter("grain", seed, 0.16, 0.9));
        s_.def(blur_filter("soft", 6));
    }
    // A filled shape with a brushed ink outline.
    void shape(const std::string& d, const std::string& fill, double width = 4,
               const std::string& extra = "") {
        s_.add(
            fmt("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linejoin=\"round\" filter=\"url(#edge)\" %s/>",
                d.c_str(), fill.c_str(), ink::INK, num(width).c_str(), extra.c_str()));
    }
    // Paper fibres over a shape already drawn.
    void grain(const std::string& d, double opacity = 0.2) {
        s_.add(fmt("<path d=\"%s\" fill=\"#000\" filter=\"url(#grain)\" opacity=\"%s\"/>",
                   d.c_str(), num(opacity).c_str()));
    }
    void body(const std::string& d, const std::string& fill, double width = 4) {
        shape(d, fill, width);
        grain(d);
    }
    // An open stroke.
    void line(const std::string& d, const std::string& colour, double width, double opacity = 1.0) {
        s_.add(
            fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"%s\"/>",
                d.c_str(), colour.c_str(), num(width).c_str(), num(opacity).c_str()));
    }
    void plain(const std::string& d, const std::string& fill, double opacity = 1.0) {
        s_.add(fmt("<path d=\"%s\" fill=\"%s\" opacity=\"%s\"/>", d.c_str(), fill.c_str(),
                   num(opacity).c_str()));
    }
    void ellipse(double cx, double cy, double rx, double ry, const std::string& fill,
                 double width = 3) {
        s_.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"%s\" filter=\"url(#edge)\"/>",
                num(cx).c_str(), num(cy).c_str(), num(rx).c_str(), num(ry).c_str(), fill.c_str(),
                ink::INK, num(width).c_str()));
    }
    void dot(double cx, double cy, double r, const std::string& fill, double opacity = 1.0) {
        s_.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" opacity=\"%s\"/>",
                   num(cx).c_str(), num(cy).c_str(), num(r).c_str(), fill.c_str(),
                   num(opacity).c_str()));
    }
    // A round eye: iris, pupil (a slit when `slit`), two glints.
    void eye(double cx, double cy, double r, const std::string& iris, bool slit = false) {
        ellipse(cx, cy, r, r * 1.05, iris, 2.5);
        if (slit)
            s_.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\"/>",
                       num(cx).c_str(), num(cy).c_str(), num(r * 0.22).c_str(),
                       num(r * 0.85).c_str(), ink::INK));
        else
            dot(cx, cy, r * 0.55, ink::INK);
        dot(cx - r * 0.3, cy - r * 0.35, r * 0.24, "#ffffff", 0.95);
        dot(cx + r * 0.32, cy + r * 0.28, r * 0.1, "#ffffff", 0.7);
    }
    // A blurred glow.
    void glow(double cx, double cy, double rx, double ry, const std::string& colour,
              double opacity) {
        s_.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"%s\" "
                "filter=\"url(#soft)\"/>",
                num(cx).c_str(), num(cy).c_str(), num(rx).c_str(), num(ry).c_str(), colour.c_str(),
                num(opacity).c_str()));
    }

  private:
    Svg& s_;
};

// Mirror of an x coordinate about the picture's centre line.
double mx(double x) {
    return 500 - x;
}

std::string P(double x, double y) {
    return num(x) + "," + num(y);
}

// A ring of jagged tufts (fur, mane, leaves) around a centre: `count` points between
// radius r0 (valleys) and r1 (tips), from angle a0 to a1 (radians, 0 = right, clockwise).
std::string tufts(double cx, double cy, double r0, double r1, int count, double a0, double a1,
                  Rng& rng, bool closed_to_centre) {
    std::string d;
    for (int i = 0; i <= count * 2; ++i) {
        double t = a0 + (a1 - a0) * i / (count * 2.0);
        double r = (i % 2 == 1) ? r1 * rng.range(0.9, 1.05) : r0 * rng.range(0.96, 1.03);
        double x = cx + std::cos(t) * r, y = cy + std::sin(t) * r;
        d += (i == 0 ? "M" : (i % 2 == 1 ? " Q" : " ")) + P(x, y);
    }
    if (closed_to_centre) d += " L" + P(cx, cy);
    return d + " Z";
}

// The shared frame: a clip at the card frame's inner edge and a faint aura in the
// character's colour, so the figure stands apart from any card background.
std::string begin(const std::string& aura, Svg& s) {
    s.def(
        "<clipPath id=\"inside\"><rect x=\"24\" y=\"24\" width=\"452\" height=\"412\" "
        "rx=\"16\"/></clipPath>");
    s.def(radial("aura", {{0, mix(aura, "#ffffff", 0.45) + "@0.42"}, {1, aura + "@0"}}, 0.5, 0.45,
                 0.5));
    return "<g clip-path=\"url(#inside)\">\n<ellipse cx=\"250\" cy=\"230\" rx=\"215\" "
           "ry=\"222\" fill=\"url(#aura)\"/>";
}

// 01 赤翎: the fire crow of the alchemy calamity, plumes of flame.
std::string fire_crow() {
    Svg s(500, 460);
    s.add(begin("#c4233e", s));
    Brush b(s, 301);
    s.def(linear("body", {{0, "#6e1d18"}, {1, "#2a0d0b"}}));
    s.def(linear("flame", {{0, "#f7d35e"}, {0.55, "#ea7a2a"}, {1, "#b3382a"}}));
    s.def(linear("beak", {{0, "#f2d98e"}, {1, "#c99a3c"}}));
    // Wings behind the body: feathers ending in tongues of flame.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        std::string wing = "M" + P(X(205), 235) + " C" + P(X(140), 215) + " " + P(X(84), 238) +
                           " " + P(X(44), 290) + " L" + P(X(78), 302) + " L" + P(X(36), 344) +
                           " L" + P(X(82), 350) + " L" + P(X(48), 396) + " L" + P(X(98), 392) +
                           " L" + P(X(80), 440) + " L" + P(X(205), 440) + " Z";
        b.body(wing, "url(#flame)");
        for (int k = 0; k < 4; ++k)
            b.line("M" + P(X(196), 260 + k * 40) + " Q" + P(X(140), 262 + k * 42) + " " +
                       P(X(84 + k * 4), 300 + k * 40),
                   "#7c2117", 3, 0.7);
    }
    // Body and chest scallops.
    std::string body =
        "M250,192 C322,192 362,258 372,330 C382,402 366,452 366,470 L134,470 "
        "C134,452 118,402 128,330 C138,258 178,192 250,192 Z";
    b.body(body, "url(#body)", 4.5);
    for (int row = 0; row < 4; ++row)
        for (int k = -2; k <= 2; ++k) {
            double x = 250 + k * 38 + (row % 2) * 19, y = 268 + row * 44;
            b.line("M" + P(x - 18, y) + " Q" + P(x, y + 18) + " " + P(x + 18, y), "#e8742a", 2.5,
                   0.55);
        }
    // Crest of flame.
    b.shape("M214,112 C196,72 212,40 236,18 C232,54 248,70 262,98 Z", "url(#flame)", 3.5);
    b.shape("M244,100 C244,60 270,40 302,30 C286,60 292,80 286,106 Z", "url(#flame)", 3.5);
    b.shape("M270,110 C292,82 322,76 348,80 C322,96 312,112 300,124 Z", "url(#flame)", 3.5);
    // Head, beak, eye.
    b.body(
        "M250,96 C296,96 318,130 316,164 C314,200 286,222 250,222 C212,222 186,198 186,162 "
        "C186,126 208,96 250,96 Z",
        "url(#body)", 4);
    b.shape("M206,150 C182,158 158,172 134,194 C166,196 196,192 216,182 Z", "url(#beak)", 3.5);
    b.line("M138,192 C168,184 192,176 212,168", ink::INK, 2, 0.8);
    b.eye(256, 146, 12, "#f2c040");
    b.line("M236,128 Q256,118 278,126", "#e8742a", 3, 0.8);
    // Sparks rising.
    const double sparks[][3] = {{110, 120, 5}, {390, 150, 6}, {360, 60, 4},
                                {140, 60, 3},  {420, 240, 4}, {80, 210, 4}};
    for (const auto& p : sparks) b.dot(p[0], p[1], p[2], "#f7b54a", 0.85);
    s.add("</g>");
    return s.str();
}

// 02 阿壤: the root-eating insect demon, a mud-shelled beetle with amber eyes.
std::string root_insect() {
    Svg s(500, 460);
    s.add(begin("#8f9b82", s));
    Brush b(s, 302);
    s.def(linear("shell", {{0, "#6f7a3c"}, {1, "#323a1c"}}));
    s.def(linear("head", {{0, "#5a4a30"}, {1, "#2e2418"}}));
    s.def(radial("amber", {{0, "#ffe19a"}, {0.6, "#e0a030"}, {1, "#8a5a14"}}, 0.4, 0.35, 0.6));
    // Legs behind the shell.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        for (int k = 0; k < 3; ++k) {
            double y = 300 + k * 50;
            b.line("M" + P(X(150), y) + " L" + P(X(70 - k * 6), y - 30 + k * 8) + " L" +
                       P(X(44), y + 24 + k * 10),
                   "#2e2418", 9);
        }
    }
    // Shell: two wing cases over a dome, caked with mud.
    std::string shell = "M76,470 C76,330 160,262 250,262 C340,262 424,330 424,470 Z";
    b.body(shell, "url(#shell)", 5);
    b.line("M250,264 L250,470", ink::INK, 4);
    const double mud[][4] = {{150, 360, 34, 20},
                             {330, 400, 40, 22},
                             {200, 440, 30, 14},
                             {372, 330, 22, 14},
                             {120, 430, 24, 14}};
    for (const auto& m : mud) b.ellipse(m[0], m[1], m[2], m[3], "#7a6a48", 2);
    b.line("M120,330 Q180,300 240,300 M260,300 Q320,300 380,330", "#a6b06a", 3, 0.5);
    // Antennae with beads.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.line(
            "M" + P(X(222), 150) + " C" + P(X(200), 96) + " " + P(X(170), 70) + " " + P(X(130), 50),
            "#2e2418", 5);
        for (int k = 0; k < 4; ++k) b.dot(X(214 - k * 24), 128 - k * 22, 5.5, "#5a4a30");
    }
    // Head, eyes, mandibles.
    b.body(
        "M250,136 C310,136 334,172 334,206 C334,240 300,262 250,262 C200,262 166,240 166,206 "
        "C166,172 190,136 250,136 Z",
        "url(#head)", 4.5);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 206 : mx(206);
        b.ellipse(cx, 192, 27, 30, "url(#amber)", 3);
        for (int k = -1; k <= 1; ++k)
            b.line("M" + P(cx - 22, 192 + k * 10) + " L" + P(cx + 22, 192 + k * 10), "#8a5a14", 1.2,
                   0.6);
        b.dot(cx - 9, 180, 6, "#ffffff", 0.9);
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.shape("M" + P(X(222), 246) + " C" + P(X(200), 270) + " " + P(X(206), 300) + " " +
                    P(X(240), 312) + " C" + P(X(226), 292) + " " + P(X(228), 272) + " " +
                    P(X(240), 254) + " Z",
                "#c9ad78", 3);
    }
    b.line("M224,236 Q250,246 276,236", "#c9ad78", 3, 0.8);
    // Dirt crumbs.
    const double crumbs[][3] = {{96, 150, 5}, {404, 170, 6}, {430, 110, 4}, {70, 96, 4}};
    for (const auto& c : crumbs) b.dot(c[0], c[1], c[2], "#6b5a3a", 0.8);
    s.add("</g>");
    return s.str();
}

// 03 岩生: the mountain guardian beast, moss-green scales and a mane of rock plates.
std::string mountain_beast() {
    Svg s(500, 460);
    s.add(begin("#739f6b", s));
    Brush b(s, 303);
    Rng rng(303);
    s.def(linear("hide", {{0, "#7f9a62"}, {1, "#3c4f2c"}}));
    s.def(linear("rock", {{0, "#a8a48a"}, {1, "#5f5c4a"}}));
    s.def(linear("muzzle", {{0, "#d9cfa6"}, {1, "#a89a70"}}));
    // Rock-plate mane behind the head.
    b.body(tufts(250, 196, 128, 176, 11, -3.4, 0.26, rng, true), "url(#rock)", 4);
    // Shoulders with rows of scales.
    std::string shoulders = "M60,470 C70,380 140,318 250,318 C360,318 430,380 440,470 Z";
    b.body(shoulders, "url(#hide)", 5);
    for (int row = 0; row < 3; ++row)
        for (int k = -4; k <= 4; ++k) {
            double x = 250 + k * 42 + (row % 2) * 21, y = 356 + row * 36;
            b.line("M" + P(x - 20, y) + " Q" + P(x, y + 20) + " " + P(x + 20, y), "#2c3a20", 3,
                   0.6);
        }
    // Head.
    std::string head =
        "M250,98 C320,98 352,140 352,192 C352,246 316,290 250,290 C184,290 148,246 "
        "148,192 C148,140 180,98 250,98 Z";
    b.body(head, "url(#hide)", 4.5);
    // Ears and short horns.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.shape("M" + P(X(168), 140) + " L" + P(X(128), 96) + " L" + P(X(188), 112) + " Z",
                "#4f6638", 3.5);
        b.shape("M" + P(X(214), 112) + " C" + P(X(206), 82) + " " + P(X(196), 64) + " " +
                    P(X(180), 52) + " C" + P(X(210), 58) + " " + P(X(228), 78) + " " +
                    P(X(234), 106) + " Z",
                "#e2d6b0", 3);
    }
    // Brow plates, fierce eyes.
    for (int k = 0; k < 3; ++k)
        b.shape("M" + P(214 + k * 24, 128) + " L" + P(226 + k * 24, 112) + " L" +
                    P(238 + k * 24, 128) + " Z",
                "url(#rock)", 2.5);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 206 : mx(206);
        b.eye(cx, 178, 14, "#f0b030", true);
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.line("M" + P(X(182), 156) + " L" + P(X(230), 166), ink::INK, 7);
    }
    // Muzzle, nose, fangs.
    b.ellipse(250, 238, 66, 42, "url(#muzzle)", 3.5);
    b.shape("M230,214 Q250,204 270,214 Q262,232 250,234 Q238,232 230,214 Z", "#2a2418", 3);
    b.line("M250,236 L250,252 M218,258 Q250,276 282,258", ink::INK, 3.5);
    b.shape("M226,258 L234,280 L242,262 Z", "#fbf4e2", 2);
    b.shape("M274,258 L266,280 L258,262 Z", "#fbf4e2", 2);
    s.add("</g>");
    return s.str();
}

// 04 沧角: the river jiao, one horn, long whiskers, a tide bell at its throat.
std::string sea_dragon() {
    Svg s(500, 460);
    s.add(begin("#8061a8", s));
    Brush b(s, 304);
    s.def(linear("scale", {{0, "#3f9aa4"}, {1, "#14434c"}}));
    s.def(linear("belly", {{0, "#e6efd2"}, {1, "#a8c4a0"}}));
    s.def(linear("horn", {{0, "#fbf4e2"}, {1, "#c9ad78"}}));
    s.def(linear("gold", {{0, "#f2d98e"}, {1, "#8a6220"}}));
    // The serpent body rising from the water.
    std::string coil =
        "M150,470 C150,400 210,360 290,330 C360,302 380,250 352,210 L400,196 "
        "C440,252 420,330 350,372 C296,404 250,430 260,470 Z";
    b.body(coil, "url(#scale)", 5);
    b.line("M214,466 C214,420 262,392 316,366 C362,344 392,300 384,232", "url(#belly)", 14, 0.9);
    for (int k = 0; k < 6; ++k) {
        double t = k / 5.0;
        double x = 190 + t * 170, y = 440 - t * 170;
        b.line("M" + P(x - 16, y - 8) + " Q" + P(x, y + 10) + " " + P(x + 16, y - 8), "#0f3b2e",
               2.5, 0.6);
    }
    // Waves at the foot.
    for (int k = 0; k < 4; ++k)
        b.line("M" + P(40 + k * 120, 452) + " q30,-26 60,0 q30,26 60,0", "#cfe3ec", 5, 0.8);
    // Dorsal frill.
    b.shape("M330,110 L372,84 L366,124 L408,114 L384,156 L420,164 L380,198 L350,206 Z", "#6fc1c6",
            3.5);
    // Horn sweeping back.
    b.shape("M300,116 C316,76 340,44 376,26 C360,56 344,90 330,128 Z", "url(#horn)", 3.5);
    // Head: a long snout to the left.
    std::string head =
        "M332,112 C300,96 242,100 204,128 C172,150 132,164 110,190 C100,206 116,222 "
        "142,224 C182,228 222,232 252,240 C302,252 342,240 360,210 C374,180 "
        "362,126 332,112 Z";
    b.body(head, "url(#scale)", 4.5);
    b.line("M118,210 C170,212 220,214 262,222", ink::INK, 3);
    b.dot(128, 192, 5, ink::INK);
    // Whiskers flowing.
    b.line("M124,196 C90,190 60,214 52,250 C46,280 70,300 60,330", "#f2d98e", 3.5);
    b.line("M136,214 C116,240 120,270 96,296", "#f2d98e", 3);
    b.eye(250, 150, 13, "#f2c040", true);
    b.line("M226,134 Q252,124 276,134", ink::INK, 4);
    // Tide bell on a cord.
    b.line("M300,244 Q300,262 300,270", ink::INK, 3);
    b.shape("M284,300 C284,278 292,268 300,268 C308,268 316,278 316,300 Z", "url(#gold)", 3);
    b.dot(300, 304, 5, ink::GOLD_DEEP);
    s.add("</g>");
    return s.str();
}

// 05 木祖: the sect's guardian tree, a face in the bark and a crown of leaves.
std::string tree_ancestor() {
    Svg s(500, 460);
    s.add(begin("#5f9a5a", s));
    Brush b(s, 305);
    Rng rng(305);
    s.def(linear("bark", {{0, "#7a5638"}, {1, "#3a2616"}}));
    s.def(linear("leaf", {{0, "#7fb86a"}, {1, "#2f6a3a"}}));
    // Branches into the crown.
    b.line("M200,170 C160,140 120,130 80,138 M300,170 C340,140 384,128 424,140", "#4a3220", 14);
    // Crown: clustered leaf clouds.
    const double crown[][3] = {{110, 116, 62}, {190, 80, 72},  {290, 74, 76}, {384, 112, 64},
                               {250, 130, 70}, {150, 160, 50}, {350, 160, 52}};
    for (const auto& c : crown) {
        std::string d = tufts(c[0], c[1], c[2] * 0.78, c[2], 9, 0, 6.2832, rng, false);
        b.body(d, "url(#leaf)", 3.5);
    }
    // Trunk flaring into roots.
    std::string trunk =
        "M172,150 C184,226 164,330 104,470 L396,470 C336,330 316,226 328,150 "
        "C300,166 200,166 172,150 Z";
    b.body(trunk, "url(#bark)", 5);
    b.line("M196,190 C206,260 190,340 160,430 M304,190 C294,260 310,340 340,430", "#221b14", 3,
           0.5);
    b.line("M226,360 C230,400 222,440 210,466 M276,360 C272,400 280,440 292,466", "#221b14", 3,
           0.45);
    // The face: knotted brows, glowing hollows, a crack of a mouth, a mossy beard.
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 216 : mx(216);
        b.ellipse(cx, 252, 22, 16, "#1a120a", 3);
        b.glow(cx, 252, 10, 8, "#b8f0a0", 0.9);
        b.dot(cx, 252, 4, "#e8ffd8");
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.line("M" + P(X(190), 232) + " Q" + P(X(212), 218) + " " + P(X(240), 230), "#221b14", 6);
    }
    b.line("M250,262 C244,282 244,298 252,306", "#221b14", 4, 0.8);
    b.line("M214,330 C236,342 264,342 286,330", "#1a120a", 6);
    for (int k = 0; k < 7; ++k)
        b.line("M" + P(220 + k * 10, 340) + " q" + num(k % 2 ? 6 : -6) + ",24 " +
                   num(k % 2 ? -2 : 2) + ",48",
               "#6fa860", 4, 0.9);
    // Fireflies of spirit light.
    const double motes[][2] = {{96, 250}, {410, 240}, {120, 340}, {392, 330}, {250, 40}};
    for (const auto& m : motes) {
        b.glow(m[0], m[1], 9, 9, "#d8ffb8", 0.8);
        b.dot(m[0], m[1], 3, "#f4ffe8");
    }
    s.add("</g>");
    return s.str();
}

// 06 沧璃: the cold-spring merfolk woman, fin ears, sea-teal hair, a scale pearl.
std::string merfolk() {
    Svg s(500, 460);
    s.add(begin("#5f8fc8", s));
    Brush b(s, 306);
    s.def(linear("hair", {{0, "#3f8fa0"}, {1, "#123a48"}}));
    s.def(linear("skin", {{0, "#fbf6ee"}, {1, "#dfe4dc"}}));
    s.def(linear("fin", {{0, "#bfe6e4"}, {1, "#4f9aa8"}}));
    s.def(linear("scales", {{0, "#5fb0b8"}, {1, "#1f5d6e"}}));
    // Hair flowing behind, in waves to the bottom.
    b.body(
        "M176,110 C130,160 120,260 96,360 C84,410 110,440 90,470 L410,470 C390,440 416,410 "
        "404,360 C380,260 370,160 324,110 Z",
        "url(#hair)", 4);
    s.def(linear("silk", {{0, "#e6f4f4"}, {1, "#7fb2c0"}}));
    // Neck, then shoulders in sea silk with a scaled cross collar.
    b.shape("M232,236 L268,236 L272,316 L228,316 Z", "#e4ebe6", 3);
    std::string body = "M96,470 C104,366 166,302 250,302 C334,302 396,366 404,470 Z";
    b.body(body, "url(#silk)", 4);
    b.shape("M292,302 L268,302 L214,376 L234,390 Z", "url(#scales)", 3);
    b.shape("M208,302 L232,302 L290,382 L270,398 Z", "url(#scales)", 3);
    for (int k = 0; k < 3; ++k) {
        b.line("M" + P(222 + k * 18, 318 + k * 24) + " q8,8 16,0", "#e6fbf8", 2, 0.8);
        b.line("M" + P(264 - k * 16, 318 + k * 22) + " q8,8 16,0", "#e6fbf8", 2, 0.8);
    }
    // Locks of hair in front of the shoulders.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.shape("M" + P(X(204), 160) + " C" + P(X(184), 230) + " " + P(X(204), 300) + " " +
                    P(X(170), 372) + " C" + P(X(196), 330) + " " + P(X(176), 240) + " " +
                    P(X(192), 168) + " Z",
                "url(#hair)", 3);
    }
    // Fin ears.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.shape("M" + P(X(196), 176) + " L" + P(X(140), 132) + " Q" + P(X(150), 170) + " " +
                    P(X(136), 206) + " Z",
                "url(#fin)", 3);
        for (int k = 0; k < 3; ++k)
            b.line("M" + P(X(192), 178) + " L" + P(X(146 + k * 2), 146 + k * 20), "#2f6f7e", 1.5);
    }
    // Face.
    b.body(
        "M250,90 C294,90 306,124 304,164 C302,210 280,246 250,252 C220,246 198,210 196,164 "
        "C194,124 206,90 250,90 Z",
        "url(#skin)", 3.2);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 228 : mx(228);
        b.ellipse(cx, 172, 9, 7, "#3f8fc0", 2);
        b.dot(cx, 172, 3.5, ink::INK);
        b.dot(cx - 3, 169, 2, "#ffffff");
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.line("M" + P(X(214), 166) + " Q" + P(X(228), 158) + " " + P(X(242), 166), ink::INK, 3);
        b.line("M" + P(X(214), 150) + " Q" + P(X(228), 144) + " " + P(X(242), 150), "#1f5d6e", 2.5);
        b.dot(cx + side * 2, 194, 9, "#9fd0e0", 0.35);
    }
    b.line("M250,178 Q246,194 252,200", ink::INK, 1.8, 0.6);
    b.line("M240,218 Q250,224 260,218", "#5f8fb0", 3);
    // Fringe over the brow and the pearl.
    b.shape(
        "M198,150 C200,104 226,84 250,84 C278,84 302,104 302,150 C288,122 270,112 250,112 "
        "C232,112 212,124 198,150 Z",
        "url(#hair)", 3);
    s.def(radial("pearl", {{0, "#ffffff"}, {0.7, "#dfe8ff"}, {1, "#9aa8d0"}}, 0.35, 0.35, 0.6));
    b.ellipse(250, 118, 11, 11, "url(#pearl)", 2.5);
    // Drifting bubbles.
    const double bubbles[][3] = {{110, 120, 8}, {390, 100, 10}, {420, 200, 6}, {80, 220, 5}};
    for (const auto& p : bubbles) b.ellipse(p[0], p[1], p[2], p[2], "#e6f6ff", 1.5);
    s.add("</g>");
    return s.str();
}

// 07 袁苍: the white ape king, a mane of white fur, a gold circlet, a bone club.
std::string ape_king() {
    Svg s(500, 460);
    s.add(begin("#b58a3f", s));
    Brush b(s, 307);
    Rng rng(307);
    s.def(linear("fur", {{0, "#fbfaf4"}, {1, "#c9c4b8"}}));
    s.def(linear("face", {{0, "#8a8580"}, {1, "#4f4a46"}}));
    s.def(linear("bone", {{0, "#fbf4e2"}, {1, "#c9ad78"}}));
    // The bone club over the shoulder.
    b.shape("M330,470 L392,160 C396,136 428,136 430,160 L420,210 L404,470 Z", "url(#bone)", 4);
    b.ellipse(412, 150, 26, 20, "url(#bone)", 3.5);
    // Shoulders of shaggy fur.
    b.body(tufts(250, 470, 190, 232, 12, 3.2, 6.22, rng, true), "url(#fur)", 4.5);
    // Head: a mane of white fur.
    b.body(tufts(250, 184, 112, 140, 13, 0, 6.2832, rng, false), "url(#fur)", 4);
    // Face.
    std::string face =
        "M250,112 C290,112 316,140 314,180 C312,222 290,252 250,256 C210,252 "
        "188,222 186,180 C184,140 210,112 250,112 Z";
    b.body(face, "url(#face)", 3.5);
    b.shape(
        "M188,170 C210,148 240,150 250,160 C260,150 290,148 312,170 C290,164 262,168 250,176 "
        "C238,168 210,164 188,170 Z",
        "#3a3532", 3);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 222 : mx(222);
        b.eye(cx, 184, 10, "#e8b13a");
    }
    b.ellipse(250, 226, 38, 26, "#a8a29a", 3);
    b.line("M240,214 Q250,220 260,214", ink::INK, 4);
    b.line("M226,236 Q250,250 274,236", ink::INK, 3.5);
    b.shape("M232,238 L238,252 L244,240 Z", "#fbf4e2", 1.5);
    b.shape("M268,238 L262,252 L256,240 Z", "#fbf4e2", 1.5);
    // The gold circlet with a gem.
    b.shape("M176,132 C206,112 294,112 324,132 L320,146 C292,128 208,128 180,146 Z", ink::GOLD, 3);
    s.add(gem(250, 120, 10, 14, ink::GOLD_LIGHT, ink::CINNABAR, ink::INK, 2.5));
    s.add("</g>");
    return s.str();
}

// 08 金团: the golden-whiskered spirit mouse of the herb store, with its bell.
std::string spirit_mouse() {
    Svg s(500, 460);
    s.add(begin("#c99a3c", s));
    Brush b(s, 308);
    s.def(linear("fur", {{0, "#e8bc5e"}, {1, "#a8742a"}}));
    s.def(linear("belly", {{0, "#fbf0d4"}, {1, "#e6cf98"}}));
    s.def(linear("gold", {{0, "#fbe7a0"}, {1, "#b07e24"}}));
    // Tail curling up at the side.
    b.line("M360,430 C430,420 450,350 420,300 C400,266 420,236 446,232", "#a8742a", 12);
    b.line("M360,430 C430,420 450,350 420,300 C400,266 420,236 446,232", "#e8bc5e", 6);
    // Body and belly.
    std::string body = "M130,470 C120,380 170,300 250,300 C330,300 380,380 370,470 Z";
    b.body(body, "url(#fur)", 4.5);
    b.body("M180,470 C176,400 206,340 250,340 C294,340 324,400 320,470 Z", "url(#belly)", 3);
    // Ears.
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 160 : mx(160);
        b.ellipse(cx, 118, 58, 56, "url(#fur)", 4);
        b.ellipse(cx, 122, 36, 34, "#eba8a0", 2.5);
    }
    // Head.
    b.body(
        "M250,110 C320,110 350,160 346,210 C342,262 304,292 250,292 C196,292 158,262 154,210 "
        "C150,160 180,110 250,110 Z",
        "url(#fur)", 4);
    b.ellipse(250, 244, 56, 40, "url(#belly)", 2.5);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 210 : mx(210);
        b.eye(cx, 196, 18, "#2a1d12");
        b.dot(cx + side * -4, 226, 12, "#e88a86", 0.35);
    }
    b.ellipse(250, 232, 11, 8, "#d66a70", 2.5);
    b.line("M250,240 L250,252 M236,258 Q250,266 264,258", ink::INK, 2.5);
    // The golden whiskers.
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        for (int k = 0; k < 3; ++k) {
            std::string d = "M" + P(X(222), 240 + k * 8) + " Q" + P(X(150), 226 + k * 16) + " " +
                            P(X(66), 216 + k * 30);
            b.line(d, ink::GOLD_DEEP, 4);
            b.line(d, "#f6d77a", 2);
        }
    }
    // Forepaws holding the bell.
    b.shape("M212,352 C230,340 270,340 288,352 C292,400 208,400 212,352 Z", "url(#gold)", 3.5);
    b.line("M216,366 L284,366", ink::GOLD_DEEP, 3);
    b.line("M244,392 L256,392", ink::INK, 4);
    b.dot(250, 400, 5, ink::INK);
    b.ellipse(206, 362, 20, 15, "url(#fur)", 3);
    b.ellipse(294, 362, 20, 15, "url(#fur)", 3);
    s.add("</g>");
    return s.str();
}

// 09 玄翎: the iron-feathered crane king, a red crown and feathers like dark steel.
std::string crane_king() {
    Svg s(500, 460);
    s.add(begin("#b58a3f", s));
    Brush b(s, 309);
    s.def(linear("iron", {{0, "#7a828e"}, {1, "#2c3038"}}));
    s.def(linear("white", {{0, "#ffffff"}, {1, "#d6d8d4"}}));
    s.def(linear("beak", {{0, "#e2dcb0"}, {1, "#8a8a5a"}}));
    // Folded wing: layered iron feathers.
    std::string wing = "M160,470 C170,380 230,320 320,300 C400,284 450,330 460,400 L470,470 Z";
    b.body(wing, "url(#iron)", 5);
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 5; ++k) {
            double x = 220 + k * 50 + row * 10, y = 350 + row * 30;
            std::string f = "M" + P(x - 22, y) + " Q" + P(x, y + 34) + " " + P(x + 24, y + 4);
            b.line(f, "#c8d0d8", 2.5, 0.65);
        }
    // The neck in an S from the body to the head.
    std::string neck =
        "M240,330 C200,290 190,240 214,196 C232,164 236,150 226,130 L262,118 "
        "C276,150 272,176 252,210 C236,240 244,280 290,314 Z";
    b.body(neck, "url(#white)", 4);
    b.line("M226,300 C210,270 208,236 226,206", "#2c3038", 10, 0.9);
    // Head, crown, beak.
    b.body(
        "M256,92 C284,96 296,118 288,138 C280,156 252,160 232,150 C214,140 212,112 226,100 "
        "C234,94 246,90 256,92 Z",
        "url(#white)", 3.5);
    b.shape("M236,96 C244,78 268,76 278,92 C266,90 250,92 236,96 Z", "#c4233e", 3);
    b.shape("M222,118 L84,150 L224,134 Z", "url(#beak)", 3);
    b.eye(250, 116, 7, "#c4233e");
    b.line("M224,140 C236,158 246,170 240,190", ink::INK, 6, 0.9);
    // Wisps of cloud about the feet.
    s.add(cloud(120, 420, 150, "#fbf4e2", ink::INK_SOFT, 2.5, 0.85));
    s.add(cloud(380, 90, 110, "#fbf4e2", ink::INK_SOFT, 2.5, 0.7));
    s.add("</g>");
    return s.str();
}

// 10 雪团: the cloud-treading marten, snow-white with a tail like a drift of cloud.
std::string cloud_marten() {
    Svg s(500, 460);
    s.add(begin("#739f6b", s));
    Brush b(s, 310);
    s.def(linear("fur", {{0, "#ffffff"}, {1, "#d4dbe2"}}));
    // The long tail wrapping around the front.
    b.body(
        "M380,470 C440,420 450,330 400,290 C370,268 350,300 372,322 C400,350 392,410 320,440 "
        "C260,462 180,456 150,470 Z",
        "url(#fur)", 4);
    // Body.
    b.body("M140,470 C140,380 180,320 250,320 C320,320 360,380 360,470 Z", "url(#fur)", 4.5);
    // Ears.
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 184 : mx(184);
        b.ellipse(cx, 126, 30, 28, "url(#fur)", 3.5);
        b.ellipse(cx, 130, 16, 15, "#eeb8b8", 2);
    }
    // Head: a soft wedge with cheek fluff.
    b.body(
        "M250,112 C312,112 338,150 336,192 C334,230 304,262 272,276 C262,282 238,282 228,276 "
        "C196,262 166,230 164,192 C162,150 188,112 250,112 Z",
        "url(#fur)", 4);
    b.ellipse(250, 250, 34, 24, "#f4f6f8", 2);
    for (int side : {-1, 1}) {
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.line("M" + P(X(170), 206) + " l-18,8 M" + P(X(174), 222) + " l-16,14", "#d4dbe2", 4);
        double cx = side < 0 ? 218 : mx(218);
        b.eye(cx, 192, 13, "#1a1612");
    }
    b.shape("M240,238 Q250,232 260,238 Q256,250 250,252 Q244,250 240,238 Z", "#2a2020", 2.5);
    b.line("M250,252 L250,262 M238,266 Q250,272 262,266", ink::INK, 2.5);
    // Cloud paws.
    s.add(cloud(196, 440, 120, "#dcebf8", "#4a6a8a", 2.5, 0.95));
    s.add(cloud(306, 448, 110, "#dcebf8", "#4a6a8a", 2.5, 0.95));
    s.add(cloud(110, 140, 90, "#eef6fc", "#6a8aa8", 2, 0.6));
    s.add("</g>");
    return s.str();
}

// 11 青魇: the wounded demon cultivator, horns, bone spurs and a bandaged wound.
std::string qingyan() {
    Svg s(500, 460);
    s.add(begin("#8061a8", s));
    Brush b(s, 311);
    s.def(linear("robe", {{0, "#2f5a50"}, {1, "#12302a"}}));
    s.def(linear("skin", {{0, "#dbe4d2"}, {1, "#a6b49e"}}));
    s.def(linear("horn", {{0, "#f3ead2"}, {1, "#8f8468"}}));
    s.def(linear("hair", {{0, "#2a3a34"}, {1, "#0e1614"}}));
    // The bone blade's hilt over the shoulder.
    b.shape("M346,470 L410,90 L428,94 L372,470 Z", "#bcd8d0", 3.5);
    b.shape("M396,136 L446,146 L442,160 L392,150 Z", "url(#horn)", 3);
    // Long hair behind.
    b.body("M180,100 C140,160 140,260 150,350 L350,350 C360,260 360,160 320,100 Z", "url(#hair)",
           3.5);
    // Neck, shoulders in a dark robe, bone spurs through the left shoulder.
    b.shape("M232,232 L268,232 L272,316 L228,316 Z", "#b8c4ae", 3);
    std::string body = "M80,470 C88,376 150,306 250,302 C350,306 412,376 420,470 Z";
    b.body(body, "url(#robe)", 4.5);
    // A cross collar over an inner robe.
    b.shape("M232,304 L268,304 L252,376 Z", "#0c201c", 2.5);
    b.shape("M282,304 L262,304 L222,366 L238,378 Z", "#4f8a7c", 3);
    b.shape("M218,304 L238,304 L282,370 L266,384 Z", "#4f8a7c", 3);
    for (int k = 0; k < 3; ++k)
        b.shape("M" + P(130 + k * 26, 350 - k * 8) + " L" + P(112 + k * 24, 290 - k * 14) + " L" +
                    P(150 + k * 26, 342 - k * 8) + " Z",
                "url(#horn)", 3);
    // Bandage across the chest, the wound bleeding through.
    b.shape("M150,400 L360,352 L368,380 L158,428 Z", "#e8e0cc", 3);
    b.glow(270, 384, 26, 12, "#8a1f1f", 0.8);
    // Face: narrow and cold.
    b.body(
        "M250,96 C288,96 302,128 300,166 C298,208 280,240 250,250 C220,240 202,208 200,166 "
        "C198,128 212,96 250,96 Z",
        "url(#skin)", 3.2);
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 228 : mx(228);
        auto X = [&](double x) { return side < 0 ? x : mx(x); };
        b.shape("M" + P(X(212), 172) + " Q" + P(X(228), 162) + " " + P(X(244), 170) + " Q" +
                    P(X(228), 178) + " " + P(X(212), 172) + " Z",
                "#5fe0d0", 2);
        b.line("M" + P(cx, 164) + " L" + P(cx, 178), ink::INK, 2.5);
        b.line("M" + P(X(208), 154) + " L" + P(X(244), 160), ink::INK, 4);
        // Horns from the temples, swept back.
        b.shape("M" + P(X(214), 108) + " C" + P(X(190), 80) + " " + P(X(168), 50) + " " +
                    P(X(140), 36) + " C" + P(X(168), 62) + " " + P(X(184), 92) + " " +
                    P(X(198), 124) + " Z",
                "url(#horn)", 3);
    }
    b.glow(228, 170, 10, 5, "#5fe0d0", 0.5);
    b.glow(272, 170, 10, 5, "#5fe0d0", 0.5);
    b.line("M250,176 L246,200 L252,204", ink::INK, 1.8, 0.6);
    b.line("M238,222 L262,220", "#5a3a3a", 2.5);
    b.line("M276,190 L292,222", "#8a1f1f", 2.5, 0.8);  // the scar
    b.shape(
        "M202,150 C204,108 226,90 250,90 C276,90 298,108 300,150 C286,124 262,116 248,116 "
        "C232,120 214,132 202,150 Z",
        "url(#hair)", 3);
    s.add("</g>");
    return s.str();
}

// 12 青娘: the green-scaled snake mother of the mountain stream, coiled over her eggs.
std::string snake_mother() {
    Svg s(500, 460);
    s.add(begin("#739f6b", s));
    Brush b(s, 312);
    s.def(linear("scale", {{0, "#4fa06a"}, {1, "#1a4a30"}}));
    s.def(linear("belly", {{0, "#f0e6b0"}, {1, "#c8b878"}}));
    s.def(linear("jade", {{0, "#bfe8d2"}, {1, "#2f8a68"}}));
    // Coils at the foot.
    b.body("M70,470 C70,420 150,390 250,390 C350,390 430,420 430,470 Z", "url(#scale)", 4.5);
    b.body(
        "M110,420 C120,370 180,346 250,346 C320,346 380,370 390,420 C350,404 300,398 250,398 "
        "C200,398 150,404 110,420 Z",
        "url(#scale)", 4);
    // Eggs sheltered in the coil.
    b.ellipse(126, 414, 24, 30, "#f3ead2", 3);
    b.ellipse(168, 426, 22, 27, "#ece0c0", 3);
    b.ellipse(372, 424, 22, 27, "#f3ead2", 3);
    // The body rising in an S to the head.
    std::string rise =
        "M218,360 C190,320 196,270 230,240 C262,212 262,190 240,170 L286,160 "
        "C312,196 304,236 272,262 C244,286 246,326 282,356 Z";
    b.body(rise, "url(#scale)", 4);
    b.line("M244,352 C222,318 226,280 252,256 C274,236 280,210 266,182", "url(#belly)", 16, 0.9);
    for (int k = 0; k < 6; ++k) {
        double y = 346 - k * 30;
        b.line("M" + P(232, y) + " l24,-4", "#8a7a40", 2, 0.7);
    }
    // Jade ring about the neck.
    b.shape("M232,196 C240,184 286,176 298,186 L294,200 C282,192 246,198 236,210 Z", "url(#jade)",
            3);
    // Head: a broad wedge with brow scales.
    b.body(
        "M262,64 C316,64 344,96 340,130 C336,160 300,178 262,178 C224,178 188,160 184,130 "
        "C180,96 208,64 262,64 Z",
        "url(#scale)", 4);
    for (int row = 0; row < 2; ++row)
        for (int k = -2; k <= 2; ++k) {
            double x = 262 + k * 22 + (row % 2) * 11, y = 92 + row * 16;
            b.line("M" + P(x - 10, y) + " Q" + P(x, y + 10) + " " + P(x + 10, y), "#9fd6bb", 2,
                   0.7);
        }
    for (int side : {-1, 1}) {
        double cx = side < 0 ? 228 : mx(228) + 24;
        b.eye(cx, 130, 13, "#f0d040", true);
    }
    b.line("M232,160 Q262,170 292,160", ink::INK, 3);
    // Forked tongue.
    b.line("M262,168 L262,200 M262,200 L252,214 M262,200 L272,214", "#c4233e", 3.5);
    s.add("</g>");
    return s.str();
}

}  // namespace

void add_creature_portraits(Pictures& out) {
    struct Entry {
        int number;
        std::string (*draw)();
    };
    const Entry entries[] = {{1, fire_crow},     {2, root_insect},   {3, mountain_beast},
                             {4, sea_dragon},    {5, tree_ancestor}, {6, merfolk},
                             {7, ape_king},      {8, spirit_mouse},  {9, crane_king},
                             {10, cloud_marten}, {11, qingyan},      {12, snake_mother}};
    for (const Entry& e : entries)
        out.push_back(
            {fmt("UI控件/角色模板/角色立绘/非人类立绘/%02d.png", e.number), 500, 460, e.draw()});
}

}  // namespace artgen
