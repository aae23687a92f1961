// The role equipment icons: one picture per kind, major tier (1..8) and name family (1..2),
// shown in the character detail's slots and tooltips. Each kind has two glyphs, one per
// family; the tier colours the glyph (grey, white, green, blue, purple, orange, red and the
// rainbow of the top tier) and from the fifth tier on it glows.

#include <array>
#include <functional>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

using Glyph = std::function<std::string()>;

// A std::string copy, so the helpers can treat it like their other string arguments. This and the
// strings below are built at program start, so a glyph must not be drawn from another file's
// static initialiser.
const std::string INK = ink::INK;

// Closed parts of a glyph go through here and get the ink outline. A width of 0 paints the fill
// with no outline, which bone() relies on.
std::string shape(const std::string& d, const std::string& fill, double width = 3.0) {
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), fill.c_str(), INK.c_str(), num(width).c_str());
}
// The fill is switched off because SVG would otherwise fill the area an open curve encloses with
// black.
std::string line(const std::string& d, const std::string& colour, double width) {
    return fmt(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\"/>",
        d.c_str(), colour.c_str(), num(width).c_str());
}
std::string circle(double cx, double cy, double r, const std::string& fill, double width = 3.0) {
    return fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>",
        num(cx).c_str(), num(cy).c_str(), num(r).c_str(), fill.c_str(), INK.c_str(),
        num(width).c_str());
}
// The pivot is the middle of the 100 x 100 glyph box. Positive degrees turn clockwise, as y grows
// downwards.
std::string rotated(double degrees, const std::string& body) {
    return fmt("<g transform=\"rotate(%s 50 50)\">%s</g>", num(degrees).c_str(), body.c_str());
}

// The fills every glyph uses: the tier's body gradient, gold trim and a highlight.
const std::string BODY = "url(#body)";
// Like BODY, this names a gradient that equipment_picture() defines in each picture. The ids there
// and here must agree, or the glyph loses its fill.
const std::string TRIM = "url(#trim)";
const std::string LIGHT = "#fffbea";

// ---- glyphs, in a 100 x 100 box
std::string sword() {
    // Drawn upright with the point at the top and then turned as a whole, so every part keeps
    // simple coordinates.
    return rotated(40, shape("M50,6 L57,17 L57,62 L43,62 L43,17 Z", BODY) +
                           line("M50,16 L50,58", LIGHT, 2) +
                           shape("M32,61 L68,61 L66,69 L34,69 Z", TRIM, 2.5) +
                           shape("M46,69 L54,69 L54,84 L46,84 Z", ink::INK_SOFT, 2) +
                           circle(50, 89, 5, TRIM, 2.5));
}
std::string bell() {
    return line("M44,16 C44,6 56,6 56,16", INK, 3.5) +
           shape("M50,14 C34,14 29,30 29,48 L25,72 L75,72 L71,48 C71,30 66,14 50,14 Z", BODY) +
           line("M31,50 L69,50", TRIM, 3) + line("M38,24 C34,32 33,40 33,46", LIGHT, 2.5) +
           circle(50, 81, 6, TRIM, 2.5);
}
std::string scroll() {
    std::string text;
    // Four strokes 10 apart, at x 34, 44, 54 and 64.
    for (int i = 0; i < 4; ++i)
        text += line(fmt("M%d,38 L%d,62", 34 + i * 10, 34 + i * 10), ink::INK_SOFT, 2.5);
    return shape("M20,28 L80,28 L80,72 L20,72 Z", BODY) + text +
           shape("M12,22 L22,22 L22,78 L12,78 Z", TRIM, 2.5) +
           shape("M78,22 L88,22 L88,78 L78,78 Z", TRIM, 2.5);
}
std::string book() {
    return shape("M24,14 L76,14 L76,86 L24,86 Z", BODY) +
           shape("M24,14 L34,14 L34,86 L24,86 Z", TRIM, 2.5) +
           shape("M45,24 L67,24 L67,60 L45,60 Z", ink::PAPER_LIGHT, 2) +
           line("M51,32 L51,52 M61,32 L61,52", ink::INK_SOFT, 2.5);
}
std::string lotus_dais() {
    // One upright petal serves for all five. Its foot at (50, 72) is also the pivot of the turned
    // copies, so moving the foot means changing the rotation below.
    const std::string petal = "M50,26 C62,42 62,62 50,72 C38,62 38,42 50,26 Z";
    std::string petals;
    // The outer pair comes first, then the inner pair over it; the upright petal follows last and
    // lies in front.
    for (double a : {-64.0, 64.0, -34.0, 34.0})
        petals += fmt("<g transform=\"rotate(%s 50 72)\">%s</g>", num(a).c_str(),
                      shape(petal, BODY, 2.5).c_str());
    return shape("M14,76 C14,66 86,66 86,76 C86,88 14,88 14,76 Z", TRIM, 2.5) + petals +
           shape(petal, BODY, 2.5) + line("M50,34 L50,62", LIGHT, 2);
}
std::string jade_disc() {
    std::string dots;
    // Eight studs in steps of 45 degrees, on a radius of 25, midway between the hole's 12 and the
    // rim's 38. For i = 1 the stud sits at about (67.68, 67.68).
    for (int i = 0; i < 8; ++i) {
        double a = i * 3.14159265 / 4;
        dots += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"3\" fill=\"%s\"/>",
                    num(50 + std::cos(a) * 25).c_str(), num(50 + std::sin(a) * 25).c_str(),
                    ink::GOLD_LIGHT);
    }
    // An SVG arc that ends where it starts draws nothing, so each circle stops 0.01 short and is
    // closed with Z. The even-odd rule makes the inner circle a hole whichever way the arcs run.
    return fmt("<path d=\"M50,12 A38,38 0 1,0 50.01,12 Z M50,38 A12,12 0 1,1 49.99,38 Z\" "
               "fill=\"%s\" fill-rule=\"evenodd\" stroke=\"%s\" stroke-width=\"3\"/>",
               BODY.c_str(), INK.c_str()) +
           dots + line("M30,28 C36,22 42,20 48,19", LIGHT, 2.5);
}
std::string soul_wisp() {
    return shape(
               "M50,10 C66,28 78,44 74,62 C70,80 58,88 50,88 C42,88 30,80 26,62 C22,44 34,28 "
               "50,10 Z",
               BODY) +
           shape("M26,62 C16,66 12,76 16,86 C22,78 28,76 34,78 Z", BODY, 2.5) +
           "<ellipse cx=\"41\" cy=\"58\" rx=\"4\" ry=\"6\" fill=\"#221b14\"/>" +
           "<ellipse cx=\"59\" cy=\"58\" rx=\"4\" ry=\"6\" fill=\"#221b14\"/>" +
           line("M40,30 C36,38 34,44 34,50", LIGHT, 2.5);
}
std::string lantern() {
    return line("M50,4 L50,18", INK, 3) + shape("M36,18 L64,18 L62,26 L38,26 Z", TRIM, 2.5) +
           shape(
               "M50,24 C28,24 22,40 22,54 C22,68 28,82 50,82 C72,82 78,68 78,54 C78,40 72,24 "
               "50,24 Z",
               BODY) +
           line("M50,26 L50,80 M36,30 C30,44 30,66 36,78 M64,30 C70,44 70,66 64,78", ink::INK_SOFT,
                2) +
           shape("M38,80 L62,80 L60,88 L40,88 Z", TRIM, 2.5) + line("M50,88 L50,98", TRIM, 3);
}
std::string sprout() {
    return shape("M22,86 C26,74 74,74 78,86 Z", TRIM, 2.5) +
           line("M50,80 C50,66 50,58 51,46", INK, 4) +
           shape("M50,56 C34,56 22,44 24,28 C40,30 50,40 50,56 Z", BODY, 2.5) +
           shape("M52,46 C52,32 62,20 78,20 C78,36 68,46 52,46 Z", BODY, 2.5) +
           line("M30,34 C36,40 42,46 48,52 M72,26 C66,32 60,38 55,43", LIGHT, 2);
}
std::string fruit() {
    return circle(50, 58, 30, BODY) + line("M50,28 C50,20 52,14 56,10", INK, 3.5) +
           shape("M54,24 C60,12 74,10 82,16 C76,26 64,30 54,24 Z", TRIM, 2.5) +
           line("M34,46 C36,40 40,36 46,34", LIGHT, 3);
}
// Transforms apply from right to left: the foot at (50, 92) goes to the origin, is scaled, goes
// back and is then shifted by dx. A smaller flame thus stands on the same ground. With dx 16 and
// scale 0.62 the tip moves from (50, 8) to (66, 39.92).
std::string flame(double dx, double scale) {
    return fmt(
        "<g transform=\"translate(%s 0) translate(50 92) scale(%s) translate(-50 -92)\">%s%s"
        "</g>",
        num(dx).c_str(), num(scale).c_str(),
        shape("M50,8 C62,28 80,40 76,62 C73,80 62,90 50,90 C38,90 27,80 24,62 C22,46 34,38 "
              "38,24 C42,36 46,40 50,42 C50,30 48,20 50,8 Z",
              BODY)
            .c_str(),
        shape("M50,52 C58,62 62,70 58,78 C55,84 45,84 42,78 C38,70 44,62 50,52 Z", LIGHT, 2)
            .c_str());
}
std::string spine() {
    // The cord is laid down first so that the five plates cover it and it shows in the gaps
    // between them.
    std::string out = line("M50,10 C44,30 44,70 50,90", ink::INK_SOFT, 5);
    for (int i = 0; i < 5; ++i) {
        // Plate tops run 14, 30, 46, 62, 78, and each plate is 11 high. The sine shifts the middle
        // plate about 5 to the left, following the bow of the cord, and brings the last one back
        // close to 50.
        double y = 14 + i * 16, x = 50 - 5 * std::sin(i * 0.8);
        out += shape(fmt("M%s,%s L%s,%s L%s,%s L%s,%s Z", num(x - 16).c_str(), num(y).c_str(),
                         num(x + 16).c_str(), num(y).c_str(), num(x + 12).c_str(),
                         num(y + 11).c_str(), num(x - 12).c_str(), num(y + 11).c_str()),
                     BODY, 2.5);
    }
    return out;
}
std::string bone() {
    // Shaft and knobs each have their own outline. The slightly smaller rectangle without a stroke
    // then hides the ink lines where the knobs cross the shaft, so the bone reads as one piece.
    return rotated(-40, shape("M40,22 L60,22 L60,78 L40,78 Z", BODY) + circle(38, 18, 9, BODY) +
                            circle(62, 18, 9, BODY) + circle(38, 82, 9, BODY) +
                            circle(62, 82, 9, BODY) +
                            shape("M41,24 L59,24 L59,76 L41,76 Z", BODY, 0) +
                            line("M46,30 L46,70", LIGHT, 2.5));
}
std::string orb() {
    return circle(50, 52, 32, BODY) +
           line("M34,56 C34,40 52,34 60,44 C66,52 58,62 50,58 C44,55 46,48 52,48", TRIM, 3.5) +
           line("M34,36 C38,30 44,26 50,26", LIGHT, 3);
}
std::string drop() {
    return shape(
               "M50,8 C62,32 78,48 78,64 C78,80 66,92 50,92 C34,92 22,80 22,64 C22,48 38,32 50,8 "
               "Z",
               BODY) +
           shape("M50,40 L60,60 L50,80 L40,60 Z", TRIM, 2) +
           line("M34,60 C34,52 38,44 42,38", LIGHT, 3);
}

// The kind becomes the folder name in the picture's path. The families are indexed 0 and 1 here
// but numbered 1 and 2 in the file names.
struct KindArt {
    const char* kind;
    Glyph families[2];
};

// Built on the first call and shared after that, so the returned reference stays valid. The array
// size must match the rows: a missing row would compile, but leave a null kind and empty glyphs
// that throw when called. The flames are wrapped in lambdas because a Glyph takes no arguments.
const std::array<KindArt, 8>& kinds() {
    static const std::array<KindArt, 8> k = {{
        {"artifact", {sword, bell}},
        {"martial_art", {scroll, book}},
        {"armor", {lotus_dais, jade_disc}},
        {"crown", {soul_wisp, lantern}},
        {"heart_mirror", {sprout, fruit}},
        {"talisman",
         {[] { return flame(0, 1); }, [] { return flame(-14, 0.78) + flame(16, 0.62); }}},
        {"boots", {spine, bone}},
        {"accessory", {orb, drop}},
    }};
    return k;
}

// Neither index is checked: tier must be 1 to 8 and family 0 or 1.
Picture equipment_picture(const KindArt& art, int tier, int family) {
    const int side = 128;
    Svg s(side, side);
    s.def(tier_body_gradient("body", tier));
    s.def(linear("trim", {{0, ink::GOLD_LIGHT}, {1, ink::GOLD_DEEP}}));
    // Tiers 5 to 7 glow in the second tone of their own row, at tier - 1, while tier 8 takes a
    // fixed pale gold. The disc is added before the glyph so that it stays behind it.
    if (tier >= 5) {
        const char* glow = tier < 8 ? TIER_TONES[tier - 1][1] : "#fff2b0";
        s.def(radial(
            "glow",
            {{0, fmt("%s@0.85", glow)}, {0.6, fmt("%s@0.35", glow)}, {1, fmt("%s@0", glow)}}));
        s.add(fmt("<circle cx=\"64\" cy=\"64\" r=\"60\" fill=\"url(#glow)\"/>"));
    }
    s.def(shadow_filter("lift", 2, 2, 0.45));
    // The glyph box is scaled to 74% of the side and centred: k is 0.9472 and the shift is 64 -
    // 47.36 = 16.64, so the box covers 16.64 to 111.36 and leaves a margin for the shadow.
    const double k = side * 0.74 / 100.0;
    s.add(fmt("<g filter=\"url(#lift)\" transform=\"translate(%s %s) scale(%s)\">%s</g>",
              num(side / 2.0 - 50 * k).c_str(), num(side / 2.0 - 50 * k).c_str(),
              fmt("%.4f", k).c_str(), art.families[family]().c_str()));
    Picture p;
    // Tier 5 with family index 1 of the first kind ends in artifact/5-2.png.
    p.path = fmt("assets/generated/role_equipment_named/%s/%d-%d.png", art.kind, tier, family + 1);
    p.w = side;
    p.h = side;
    p.svg = s.str();
    return p;
}

}  // namespace

// Adds 8 kinds x 8 tiers x 2 families = 128 pictures, grouped by kind, then tier, then family.
void add_role_equipment(Pictures& out) {
    for (const KindArt& art : kinds())
        for (int tier = 1; tier <= 8; ++tier)
            for (int family = 0; family < 2; ++family)
                out.push_back(equipment_picture(art, tier, family));
}

}  // namespace artgen
