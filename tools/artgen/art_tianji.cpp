// The ranking dialog (天机榜): its tabs, the column header and row frames, the medals of the
// first three places and the disc of the others, the subtitle ornaments, the reward strip's
// frame, the long scroll track and the atlas of sect emblems (10 x 5 cells, cell 0 the
// player's sect, cell i the world sect of index i). Drawn at twice the size the dialog
// shows them, so they stay sharp on dense screens.

#include <string>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds the dialog's pictures, each helper returning a complete Picture with its path, pixel size
// and SVG text, and the last function appends them to the output list. Tabs, bands, medals and
// ornaments are templates steered by colours, sizes and seeds, while the disc, the atlas and the
// scroll track have fixed designs. Layers go from the bottom up, since later shapes cover earlier
// ones. For the atlas, row i of the emblem table picks a glyph, a field colour and an outline, and
// the row's position alone decides which cell it fills.
constexpr const char* FOLDER = "UI控件/天机榜/";

// Starting from a std::string makes the plus signs join text, as two bare char pointers cannot be
// added. The caller gives the name without folder or extension.
std::string path_of(const char* file) {
    return std::string(FOLDER) + file + ".png";
}

// A tab: jade lacquer when chosen, deep paper when not; ink outline, an inner rule.
Picture tab(const char* file, int w, int h, bool chosen, int seed) {
    Svg s(w, h);
    // The state changes colours, grain strength, outline width and the shine, but not the
    // geometry, so a chosen and an unchosen tab of one size line up exactly.
    const std::string top = chosen ? "#3aa07a" : "#efe1bf";
    const std::string bottom = chosen ? "#145240" : "#d8c294";
    const std::string rule = chosen ? ink::GOLD_LIGHT : ink::INK_WASH;
    s.def(linear("b", {{0, top}, {0.55, mix(top, bottom, 0.5)}, {1, bottom}}));
    s.def(linear("shine", {{0, "#ffffff@0.42"}, {1, "#ffffff@0"}}));
    s.def(paper_grain_filter("g", seed, chosen ? 0.08 : 0.16));
    // The offset gives the ragged edge another noise seed than the paper grain has.
    s.def(ink_edge_filter("e", seed + 5, 2.2, 0.08));
    // Corner radii follow the height: a 108 high tab gets 32.4 and a 130 high one 39.
    const double r = h * 0.3;
    // Fill and outline are two rectangles of the same shape because each needs its own filter:
    // grain on the paper, a rough edge on the ink. The outline comes later so that it also covers
    // the rim of the fill.
    s.add(rrect(5, 5, w - 10, h - 10, r, "fill=\"url(#b)\" filter=\"url(#g)\""));
    // The shine covers the upper 42% of the body and fades to nothing. It is painted before the
    // rule and the outline, so neither is bleached by it.
    if (chosen) s.add(rrect(16, 10, w - 32, (h - 20) * 0.42, r * 0.6, "fill=\"url(#shine)\""));
    s.add(rrect(
        14, 14, w - 28, h - 28, r * 0.65,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\" opacity=\"0.85\"", rule.c_str())));
    s.add(rrect(5, 5, w - 10, h - 10, r,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" filter=\"url(#e)\"", ink::INK,
                    chosen ? "8" : "6")));
    // The curls are a fifth of the height in size and centred on the middle line. At height 108
    // they measure 21.6 and start at y 43.2. The -1 mirrors the right one.
    const double cs = h * 0.2;
    s.add(corner_curl(26, h / 2.0 - cs / 2, cs, 1, 1, rule, 3));
    s.add(corner_curl(w - 26, h / 2.0 - cs / 2, cs, -1, 1, rule, 3));
    return {path_of(file), w, h, s.str()};
}

// A long paper band with ink rules and cloud curls at its ends.
Picture band(const char* file, int w, int h, const std::string& fill, const std::string& deep,
             const std::string& rim, const std::string& accent, double rim_width, int seed) {
    Svg s(w, h);
    s.def(linear("f", {{0, fill}, {1, deep}}));
    s.def(paper_grain_filter("g", seed, 0.14));
    s.def(ink_edge_filter("e", seed + 7, 2.4, 0.05));
    // The cap takes over above a height of 100. The bands made here are 110, 174 and 220 high, so
    // they share the radius 22, and only a lower band would get a smaller one.
    const double r = std::min(22.0, h * 0.22);
    s.add(rrect(4, 4, w - 8, h - 8, r, "fill=\"url(#f)\" filter=\"url(#g)\""));
    // The inner rule has a tighter corner to run parallel with the rim, 14 against 22. The floor
    // of 2 keeps the radius positive when a low band makes r small.
    s.add(rrect(
        16, 14, w - 32, h - 28, std::max(2.0, r - 8),
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" opacity=\"0.9\"", accent.c_str())));
    // The rim repeats the rectangle of the paper without a fill, so the grain filter leaves the
    // ink untouched and the rough edge filter leaves the paper untouched.
    s.add(rrect(4, 4, w - 8, h - 8, r,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" filter=\"url(#e)\"",
                    rim.c_str(), num(rim_width).c_str())));
    // At 110 high, 0.28 of the height would be 30.8, so the cap of 30 already applies to the
    // lowest band made here.
    const double cs = std::min(30.0, h * 0.28);
    // One curl is used four times. The two signs flip it across and down, so each corner points
    // inwards from its inset of 24 and 22.
    s.add(corner_curl(24, 22, cs, 1, 1, accent, 3));
    s.add(corner_curl(w - 24, 22, cs, -1, 1, accent, 3));
    s.add(corner_curl(24, h - 22, cs, 1, -1, accent, 3));
    s.add(corner_curl(w - 24, h - 22, cs, -1, -1, accent, 3));
    return {path_of(file), w, h, s.str()};
}

// A medal of the first three places: a metal roundel on two ribbon tails, its numeral cut in.
Picture medal(const char* file, const std::string& light, const std::string& metal,
              const std::string& deep, const std::string& ribbon, const char* numeral, int seed) {
    // The canvas is square, but the roundel's centre is at y 56 instead of 67, which leaves the
    // lower part free for the ribbon tails that reach y 132.
    const int n = 134;
    Svg s(n, n);
    // The gradient's centre lies left of and above the middle, so the metal looks lit from the
    // upper left.
    s.def(radial("m", {{0, light}, {0.55, metal}, {1, deep}}, 0.38, 0.32, 0.75));
    s.def(ink_edge_filter("e", seed, 1.6, 0.08));
    const double c = n / 2.0;
    // Ribbon tails below the roundel.
    s.add(
        fmt("<path d=\"M44,86 L30,128 L44,120 L54,132 L62,96 Z\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"3\" stroke-linejoin=\"round\"/>",
            ribbon.c_str(), ink::INK));
    // This tail mirrors the first one about x 67: its points at 44, 30 and 54 become 90, 104 and
    // 80. It is mixed towards ink to look shaded. Both tails are drawn before the roundel, which
    // hides their upper ends.
    s.add(
        fmt("<path d=\"M90,86 L104,128 L90,120 L80,132 L72,96 Z\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"3\" stroke-linejoin=\"round\"/>",
            mix(ribbon, ink::INK, 0.25).c_str(), ink::INK));
    // Scalloped rim, then the face.
    std::string rim;
    // Sixteen circles stand an eighth of pi apart on a ring of radius 46. That puts neighbours
    // about 18 apart, close to their 16 pixel diameter plus the stroke, so they read as one
    // scalloped rim.
    for (int i = 0; i < 16; ++i) {
        const double a = i * 3.14159265 / 8;
        rim += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"8\"/>", num(c + std::cos(a) * 46).c_str(),
                   num(56 + std::sin(a) * 46).c_str());
    }
    // Fill and stroke are set on the group, and the circles inside inherit them.
    s.add(fmt("<g fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\">%s</g>", deep.c_str(), ink::INK,
              rim.c_str()));
    // The face has the same radius as the ring of bumps, so it hides their inner halves and leaves
    // only the scallops showing. They reach up to y 2, which just fits the canvas.
    s.add(fmt(
        "<circle cx=\"%s\" cy=\"56\" r=\"46\" fill=\"url(#m)\" stroke=\"%s\" stroke-width=\"4\" "
        "filter=\"url(#e)\"/>",
        num(c).c_str(), ink::INK));
    s.add(
        fmt("<circle cx=\"%s\" cy=\"56\" r=\"37\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" "
            "opacity=\"0.9\"/>",
            num(c).c_str(), light.c_str()));
    // With paint-order set to stroke, the pale outline is painted first and the dark numeral over
    // it, so the outline does not eat into the figure.
    s.add(text(c, 74, 52, numeral,
               fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" paint-order=\"stroke\" "
                   "font-weight=\"bold\"",
                   mix(deep, ink::INK, 0.4).c_str(), light.c_str())));
    return {path_of(file), n, n, s.str()};
}

// The disc of places 4 and below: deep jade with a gold rim; the game writes the number.
Picture disc() {
    // The canvas of 102 leaves 3 pixels around the rim, whose outer edge is at radius 48. The
    // picture carries no figure, so one disc serves every such place.
    const int n = 102;
    Svg s(n, n);
    // Deep enough under its centre that the light number reads on it.
    s.def(radial("f", {{0, "#1d5f4a"}, {0.65, "#134a39"}, {1, "#0a2c22"}}, 0.4, 0.35, 0.75));
    s.def(ink_edge_filter("e", 311, 1.4, 0.08));
    s.add(fmt(
        "<circle cx=\"51\" cy=\"51\" r=\"46\" fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"4\" "
        "filter=\"url(#e)\"/>",
        ink::INK));
    s.add(fmt(
        "<circle cx=\"51\" cy=\"51\" r=\"38\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"/>",
        ink::GOLD));
    return {path_of("普通排名"), n, n, s.str()};
}

// A subtitle ornament: a brush line thinning away from the caption, a lozenge and a curl at
// the caption's end. `right` mirrors it.
Picture ornament(const char* file, bool right) {
    const int w = 260, h = 32;
    Svg s(w, h);
    s.def(linear("l", {{0, "#4a3b2c@0"}, {0.55, "#4a3b2c@0.85"}, {1, "#4a3b2c@1"}}, right ? 1 : 0,
                 0, right ? 0 : 1, 0));
    std::string g;
    // A closed sliver, pointed at both ends and about 6 pixels thick in the middle, stands in for
    // a brush stroke, as a plain stroked line would keep one width.
    g += "<path d=\"M6,16 C70,12 150,12 206,16 C150,20 70,20 6,16 Z\" fill=\"url(#l)\"/>";
    g += gem(222, 16, 9, 9, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 2);
    g += fmt(
        "<circle cx=\"243\" cy=\"16\" r=\"4.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>",
        ink::JADE, ink::INK);
    g += fmt("<circle cx=\"255\" cy=\"16\" r=\"2.5\" fill=\"%s\"/>", ink::JADE);
    // Shifting by the width and scaling x by -1 maps x to 260 - x, so the lozenge at 222 moves to
    // 38. The group is written once and flipped, so both ornaments keep the same shapes.
    s.add(right ? fmt("<g transform=\"translate(%d,0) scale(-1,1)\">%s</g>", w, g.c_str()) : g);
    return {path_of(file), w, h, s.str()};
}

// ---- the sect emblems
// A glyph drawn on a 100-unit square, light on the emblem's dark field.
std::string glyph(int kind, const std::string& c) {
    // Two ready attribute strings cover the glyphs: this one draws 6 unit lines with round ends,
    // the next paints solid shapes without an outline. A glyph picks either per path, and both
    // carry the colour passed in.
    const std::string stroke =
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"6\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"",
            c.c_str());
    const std::string fill = fmt("fill=\"%s\" stroke=\"none\"", c.c_str());
    // Numbers 0 to 29 have a case of their own and 30 relies on the default. The table of emblems
    // refers to these numbers, so renumbering a case changes the sects that use it.
    switch (kind) {
        case 0:  // sword
            return fmt(
                "<path d=\"M50,12 L58,24 L58,66 L42,66 L42,24 Z\" %s/>"
                "<path d=\"M30,68 L70,68\" %s/><path d=\"M50,70 L50,88\" %s/>",
                fill.c_str(), stroke.c_str(), stroke.c_str());
        case 1:  // shield
            return fmt(
                "<path d=\"M50,14 L80,24 C80,56 68,76 50,88 C32,76 20,56 20,24 Z\" %s/>"
                "<path d=\"M50,28 L50,74 M34,44 L66,44\" %s/>",
                stroke.c_str(), stroke.c_str());
        case 2:  // flame
            return fmt(
                "<path d=\"M50,12 C62,30 76,40 74,60 C72,78 60,88 50,88 C38,88 26,78 26,60 "
                "C26,46 36,40 38,28 C44,38 46,44 50,46 C52,34 54,24 50,12 Z\" %s/>",
                fill.c_str());
        case 3:  // tree
            return fmt(
                "<path d=\"M50,86 L50,40\" %s/><path d=\"M50,14 C70,20 80,40 66,54 "
                "C58,62 42,62 34,54 C20,40 30,20 50,14 Z\" %s/>",
                stroke.c_str(), fill.c_str());
        case 4: {  // sun
            std::string rays;
            // Twelve rays, 30 degrees apart, run from radius 26 to 38 and are collected into one
            // path. The disc has radius 18, so a gap stays open even with the rounded ray ends.
            for (int i = 0; i < 12; ++i) {
                const double a = i * 3.14159265 / 6;
                rays += fmt("M%s,%s L%s,%s ", num(50 + std::cos(a) * 26).c_str(),
                            num(50 + std::sin(a) * 26).c_str(), num(50 + std::cos(a) * 38).c_str(),
                            num(50 + std::sin(a) * 38).c_str());
            }
            return fmt("<circle cx=\"50\" cy=\"50\" r=\"18\" %s/><path d=\"%s\" %s/>", fill.c_str(),
                       rays.c_str(), stroke.c_str());
        }
        // The gleam uses a fixed dark green and not the colour passed in, because a line in the
        // glyph's own colour would vanish on the solid drop. Several other solid glyphs draw their
        // inner details the same way.
        case 5:  // spring drop
            return fmt(
                "<path d=\"M50,14 C62,34 74,48 74,62 C74,76 63,86 50,86 C37,86 26,76 26,62 "
                "C26,48 38,34 50,14 Z\" %s/><path d=\"M38,64 C40,72 46,76 54,76\" "
                "fill=\"none\" stroke=\"#0f3b2e\" stroke-width=\"4\" stroke-linecap=\"round\"/>",
                fill.c_str());
        case 6:  // thunder
            return fmt("<path d=\"M58,10 L28,54 L48,54 L38,90 L72,42 L52,42 Z\" %s/>",
                       fill.c_str());
        case 7:  // crescent moon
            return fmt(
                "<path d=\"M60,14 C38,18 24,36 26,56 C28,76 46,88 66,84 C48,78 38,62 40,46 "
                "C42,30 50,20 60,14 Z\" %s/>",
                fill.c_str());
        case 8:  // waves
            return fmt(
                "<path d=\"M14,40 C26,28 38,28 50,40 C62,52 74,52 86,40\" %s/>"
                "<path d=\"M14,60 C26,48 38,48 50,60 C62,72 74,72 86,60\" %s/>",
                stroke.c_str(), stroke.c_str());
        case 9:  // cloud
            return cloud(50, 52, 76, c, c, 3);
        case 10: {  // stars
            std::string out;
            // Each row is one star: centre x, centre y and outer radius.
            const double pts[3][3] = {{34, 36, 14}, {66, 44, 10}, {48, 70, 12}};
            for (const auto& p : pts) {
                std::string d;
                // Ten corners alternate between the full radius and 0.42 of it, which makes five
                // points. Starting at minus a quarter turn puts the first one straight up: for the
                // first star that is (34, 22). The closing Z is added when the path is written.
                for (int i = 0; i < 10; ++i) {
                    const double a = -1.5708 + i * 3.14159265 / 5;
                    const double r = i % 2 == 0 ? p[2] : p[2] * 0.42;
                    d += fmt("%s%s,%s ", i == 0 ? "M" : "L", num(p[0] + std::cos(a) * r).c_str(),
                             num(p[1] + std::sin(a) * r).c_str());
                }
                out += fmt("<path d=\"%sZ\" %s/>", d.c_str(), fill.c_str());
            }
            return out;
        }
        case 11:  // mountain
            return fmt(
                "<path d=\"M10,82 L38,34 L50,50 L64,24 L90,82 Z\" %s/>"
                "<path d=\"M58,34 L64,24 L70,36\" fill=\"none\" stroke=\"#0f3b2e\" "
                "stroke-width=\"4\"/>",
                fill.c_str());
        case 12:  // taiji
            return fmt(
                "<circle cx=\"50\" cy=\"50\" r=\"34\" %s/>"
                "<path d=\"M50,16 A34,34 0 0,1 50,84 A17,17 0 0,1 50,50 A17,17 0 0,0 50,16 Z\" "
                "%s/><circle cx=\"50\" cy=\"33\" r=\"5\" fill=\"#0f3b2e\"/>"
                "<circle cx=\"50\" cy=\"67\" r=\"5\" %s/>",
                stroke.c_str(), fill.c_str(), fill.c_str());
        case 13:  // vortex
            return fmt(
                "<path d=\"M50,50 C50,42 60,42 60,50 C60,62 42,64 38,50 C34,34 56,26 68,38 "
                "C82,52 72,80 50,82 C26,84 14,60 20,42\" %s/>",
                stroke.c_str());
        case 14:  // lotus
            return fmt(
                "<path d=\"M50,20 C60,34 60,56 50,74 C40,56 40,34 50,20 Z\" %s/>"
                "<path d=\"M50,74 C36,70 22,58 20,42 C34,44 44,56 50,74 Z\" %s/>"
                "<path d=\"M50,74 C64,70 78,58 80,42 C66,44 56,56 50,74 Z\" %s/>"
                "<path d=\"M24,82 L76,82\" %s/>",
                fill.c_str(), fill.c_str(), fill.c_str(), stroke.c_str());
        case 15:  // mirror
            return fmt(
                "<circle cx=\"50\" cy=\"44\" r=\"26\" %s/><circle cx=\"50\" cy=\"44\" r=\"14\" "
                "%s/><path d=\"M50,70 L50,88 M38,88 L62,88\" %s/>",
                stroke.c_str(), fill.c_str(), stroke.c_str());
        case 16:  // cauldron
            return fmt(
                "<path d=\"M22,40 L78,40 C78,62 66,74 50,74 C34,74 22,62 22,40 Z\" %s/>"
                "<path d=\"M32,74 L28,88 M68,74 L72,88 M50,74 L50,88 M30,40 C30,30 36,26 "
                "40,26 M70,40 C70,30 64,26 60,26\" %s/>",
                fill.c_str(), stroke.c_str());
        case 17:  // hammer
            return fmt(
                "<path d=\"M24,24 L60,24 L60,44 L24,44 Z\" %s/><path d=\"M44,44 L70,84\" %s/>",
                fill.c_str(), stroke.c_str());
        case 18:  // peach
            return fmt(
                "<path d=\"M50,30 C70,20 86,40 78,60 C72,76 58,84 50,86 C42,84 28,76 22,60 "
                "C14,40 30,20 50,30 Z\" %s/><path d=\"M50,30 C54,20 62,14 72,14\" %s/>",
                fill.c_str(), stroke.c_str());
        case 19:  // paw
            return fmt(
                "<ellipse cx=\"50\" cy=\"64\" rx=\"18\" ry=\"15\" %s/>"
                "<circle cx=\"28\" cy=\"44\" r=\"8\" %s/><circle cx=\"42\" cy=\"30\" r=\"8\" %s/>"
                "<circle cx=\"58\" cy=\"30\" r=\"8\" %s/><circle cx=\"72\" cy=\"44\" r=\"8\" %s/>",
                fill.c_str(), fill.c_str(), fill.c_str(), fill.c_str(), fill.c_str());
        case 20: {  // snowflake
            std::string d;
            for (int i = 0; i < 6; ++i) {
                // Six arms stand 60 degrees apart and reach radius 36. The barbs are the points
                // (22, 9) and (22, -9) turned by the arm's angle, joined through radius 30, so for
                // the first arm they go (72, 59), (80, 50), (72, 41).
                const double a = i * 3.14159265 / 3;
                const double ca = std::cos(a), sa = std::sin(a);
                d += fmt("M50,50 L%s,%s ", num(50 + ca * 36).c_str(), num(50 + sa * 36).c_str());
                d += fmt("M%s,%s L%s,%s L%s,%s ", num(50 + ca * 22 - sa * 9).c_str(),
                         num(50 + sa * 22 + ca * 9).c_str(), num(50 + ca * 30).c_str(),
                         num(50 + sa * 30).c_str(), num(50 + ca * 22 + sa * 9).c_str(),
                         num(50 + sa * 22 - ca * 9).c_str());
            }
            return fmt("<path d=\"%s\" %s/>", d.c_str(), stroke.c_str());
        }
        case 21:  // lantern
            return fmt(
                "<path d=\"M50,12 L50,22 M40,22 L60,22\" %s/>"
                "<ellipse cx=\"50\" cy=\"50\" rx=\"22\" ry=\"26\" %s/>"
                "<path d=\"M40,78 L60,78 M50,78 L50,90\" %s/>"
                "<path d=\"M50,26 L50,74 M36,36 C44,46 44,56 36,66 M64,36 C56,46 56,56 64,66\" "
                "fill=\"none\" stroke=\"#0f3b2e\" stroke-width=\"3\"/>",
                stroke.c_str(), fill.c_str(), stroke.c_str());
        case 22: {  // trigram
            std::string out;
            // Three bars at y 30, 50 and 70, the middle one broken. The break is 12 units wide,
            // and the round line ends take 3 from either side, so 6 stay visible.
            for (int i = 0; i < 3; ++i) {
                const double y = 30 + i * 20;
                if (i == 1)
                    out += fmt("<path d=\"M20,%s L44,%s M56,%s L80,%s\" %s/>", num(y).c_str(),
                               num(y).c_str(), num(y).c_str(), num(y).c_str(), stroke.c_str());
                else
                    out += fmt("<path d=\"M20,%s L80,%s\" %s/>", num(y).c_str(), num(y).c_str(),
                               stroke.c_str());
            }
            return out;
        }
        case 23:  // pill gourd
            return fmt(
                "<circle cx=\"50\" cy=\"34\" r=\"14\" %s/><circle cx=\"50\" cy=\"64\" r=\"22\" "
                "%s/><path d=\"M50,12 L50,20\" %s/>",
                fill.c_str(), fill.c_str(), stroke.c_str());
        case 24:  // palace roof
            return fmt(
                "<path d=\"M12,42 C30,40 40,30 50,18 C60,30 70,40 88,42 L76,48 L24,48 Z\" %s/>"
                "<path d=\"M30,50 L30,84 M70,50 L70,84 M22,84 L78,84 M40,62 L60,62\" %s/>",
                fill.c_str(), stroke.c_str());
        case 25:  // dragon coil
            return fmt(
                "<path d=\"M22,72 C22,52 44,50 50,62 C56,74 78,72 78,52 C78,34 60,24 46,30\" %s/>"
                "<path d=\"M46,30 L36,20 M46,30 L40,40 M42,26 L52,20\" %s/>"
                "<circle cx=\"46\" cy=\"30\" r=\"6\" %s/>",
                stroke.c_str(), stroke.c_str(), fill.c_str());
        case 26:  // net of stars
            return fmt(
                "<path d=\"M20,20 L80,80 M80,20 L20,80 M50,14 L50,86 M14,50 L86,50\" %s/>"
                "<circle cx=\"50\" cy=\"50\" r=\"9\" %s/>",
                stroke.c_str(), fill.c_str());
        case 27:  // rain
            return cloud(50, 40, 70, c, c, 3) +
                   fmt("<path d=\"M34,62 L30,76 M50,62 L46,80 M66,62 L62,76\" %s/>",
                       stroke.c_str());
        case 28:  // falling star
            return fmt(
                "<path d=\"M18,22 L60,62\" %s/><path d=\"M66,52 L72,64 L84,66 L74,74 L76,86 "
                "L66,80 L56,86 L58,74 L48,66 L60,64 Z\" %s/>",
                stroke.c_str(), fill.c_str());
        case 29:  // horn
            return fmt(
                "<path d=\"M30,84 C30,54 44,30 72,14 C62,36 58,58 60,84 Z\" %s/>"
                "<path d=\"M38,66 L58,62 M42,48 L62,44\" fill=\"none\" stroke=\"#0f3b2e\" "
                "stroke-width=\"4\"/>",
                fill.c_str());
        // Number 30 lands here, and so would a number without a case, so the function always
        // returns something to draw.
        default:  // eternal knot
            return fmt(
                "<rect x=\"28\" y=\"28\" width=\"44\" height=\"44\" rx=\"10\" %s "
                "transform=\"rotate(45 50 50)\"/><circle cx=\"50\" cy=\"50\" r=\"10\" %s/>",
                stroke.c_str(), fill.c_str());
    }
}

// One row of the table below. The colour is a pointer to a literal, so the whole table can be a
// compile time constant with nothing to free.
struct Emblem {
    // The number handed to the function of the same name, 0 to 30.
    int glyph;
    const char* field;  // the emblem's colour
    int shape;          // 0 round, 1 shield, 2 lozenge, 3 hexagon
};

// By sect index 1..49: a sign of the sect's name on a field of its character.
constexpr Emblem EMBLEMS[50] = {
    {0, "#2f8a68", 0},   // 0 the player's sect (drawn apart)
    {0, "#186bae", 0},   // 飞剑宗
    {1, "#4a3b2c", 1},   // 玄甲宗
    {23, "#c4233e", 0},  // 丹霞宗
    {3, "#2b8f4c", 3},   // 青木宗
    {4, "#e16211", 0},   // 烈阳宗
    {5, "#186bae", 2},   // 灵泉宗
    {6, "#49158c", 3},   // 玄雷宗
    {2, "#c99a3c", 1},   // 金焰宗
    {7, "#23344a", 0},   // 月华宗
    {8, "#0d3f6b", 2},   // 沧澜宗
    {9, "#49158c", 0},   // 紫霄宗
    {26, "#4f535a", 3},  // 天罗宗
    {8, "#151c25", 1},   // 冥河宗
    {2, "#c4233e", 2},   // 炽焱宗
    {30, "#8a6220", 0},  // 无量宗
    {10, "#23344a", 3},  // 星罗宗
    {12, "#2f8a68", 0},  // 太乙宗
    {11, "#7d7266", 1},  // 古玄宗
    {4, "#c4233e", 3},   // 昊日宗
    {10, "#186bae", 2},  // 玉衡宗
    {7, "#151c25", 3},   // 玄冥宗
    {9, "#4a3b2c", 0},   // 太虚宗
    {13, "#0f3b2e", 2},  // 归墟宗
    {12, "#8a6220", 3},  // 道源宗
    {24, "#c99a3c", 1},  // 太初仙庭
    {24, "#49158c", 1},  // 归一道庭
    {0, "#7c2117", 2},   // 问剑宗
    {11, "#1a5a45", 3},  // 昆吾宗
    {25, "#0d3f6b", 0},  // 伏龙宗
    {14, "#49158c", 2},  // 九华宗
    {9, "#2f8a68", 1},   // 清微宗
    {22, "#4f535a", 0},  // 天衍宗
    {10, "#49158c", 1},  // 天璇宗
    {15, "#186bae", 3},  // 明镜宗
    {3, "#155a2d", 0},   // 百草宗
    {16, "#8a6220", 2},  // 金鼎宗
    {17, "#4a3b2c", 3},  // 天工宗
    {18, "#c4233e", 1},  // 长生宗
    {9, "#0d3f6b", 3},   // 碧落宗
    {29, "#7c2117", 0},  // 灵犀宗
    {8, "#2f8a68", 2},   // 云水宗
    {27, "#23344a", 1},  // 听雨宗
    {4, "#8a3a08", 2},   // 栖霞宗
    {28, "#151c25", 0},  // 落星宗
    {7, "#0d3f6b", 1},   // 寒月宗
    {0, "#c4233e", 3},   // 赤霄宗
    {20, "#186bae", 0},  // 玄冰宗
    {19, "#8a3a08", 1},  // 万兽宗
    {21, "#7c2117", 2},  // 照夜宗
};

// Returns only the outline for a centre and reach. The attributes are pasted in as given, which
// lets the atlas call it twice for one emblem: once filled, once as a thin rim.
std::string emblem_shape(int shape, double cx, double cy, double r, const std::string& attrs) {
    switch (shape) {
        case 1:
            // The top is a blunt point between two shoulders at 0.6 r above the centre. Two
            // mirrored curves lead down to the tip, and the closing Z draws the left shoulder
            // line.
            return fmt("<path d=\"M%s,%s L%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z\" %s/>",
                       num(cx).c_str(), num(cy - r).c_str(), num(cx + r).c_str(),
                       num(cy - r * 0.6).c_str(), num(cx + r).c_str(), num(cy + r * 0.3).c_str(),
                       num(cx + r * 0.5).c_str(), num(cy + r * 0.8).c_str(), num(cx).c_str(),
                       num(cy + r).c_str(), num(cx - r * 0.5).c_str(), num(cy + r * 0.8).c_str(),
                       num(cx - r).c_str(), num(cy + r * 0.3).c_str(), num(cx - r).c_str(),
                       num(cy - r * 0.6).c_str(), attrs.c_str());
        case 2:
            // A square of side 1.44 r turned by 45 degrees. Half its diagonal is about 1.02 r, and
            // the rounded corners trim that to roughly 0.95 r, so it takes up about the same room
            // as the round field.
            return fmt(
                "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" rx=\"%s\" "
                "transform=\"rotate(45 %s %s)\" %s/>",
                num(cx - r * 0.72).c_str(), num(cy - r * 0.72).c_str(), num(r * 1.44).c_str(),
                num(r * 1.44).c_str(), num(r * 0.16).c_str(), num(cx).c_str(), num(cy).c_str(),
                attrs.c_str());
        case 3: {
            std::string d;
            for (int i = 0; i < 6; ++i) {
                // Starting at 30 degrees puts a corner at the very top and bottom and leaves the
                // left and right sides upright.
                const double a = 3.14159265 / 6 + i * 3.14159265 / 3;
                d += fmt("%s%s,%s ", i == 0 ? "M" : "L", num(cx + std::cos(a) * r).c_str(),
                         num(cy + std::sin(a) * r).c_str());
            }
            return fmt("<path d=\"%sZ\" %s/>", d.c_str(), attrs.c_str());
        }
        // Shape 0 and any number not listed become a circle.
        default:
            return fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" %s/>", num(cx).c_str(),
                       num(cy).c_str(), num(r).c_str(), attrs.c_str());
    }
}

Picture emblem_atlas() {
    // Ten by five cells of 160 make 1600 x 800. A reader that cuts this atlas depends on the cell
    // size and the row order, so a change here has to be matched there.
    const int cell = 160;
    const int w = cell * 10, h = cell * 5;
    Svg s(w, h);
    // A first pass registers one gradient per sect, f0 to f49, because the field colours differ.
    // They share a single ink filter, defined after the loop.
    for (int i = 0; i < 50; ++i) {
        const Emblem& e = EMBLEMS[i];
        s.def(radial(
            fmt("f%d", i),
            {{0, mix(e.field, "#ffffff", 0.28)}, {0.7, e.field}, {1, mix(e.field, ink::INK, 0.45)}},
            0.4, 0.35, 0.75));
    }
    s.def(ink_edge_filter("e", 411, 1.6, 0.07));
    for (int i = 0; i < 50; ++i) {
        const Emblem& e = EMBLEMS[i];
        // The remainder gives the column and the integer quotient the row: sect 23 is in column 3
        // of row 2, so its cell starts at (480, 320) and its centre is (560, 400).
        const double ox = (i % 10) * cell, oy = (i / 10) * cell;
        const double cx = ox + cell / 2.0, cy = oy + cell / 2.0;
        std::string g;
        // The player's emblem is slightly larger. Both radii stay well below the half cell of 80,
        // so the outline and its rough edge do not run into the next cell.
        const double r = i == 0 ? 66 : 62;
        g += emblem_shape(
            e.shape, cx, cy, r,
            fmt("fill=\"url(#f%d)\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", i,
                ink::INK));
        // The same outline, 9 units smaller, makes the inner gold rim, in a lighter gold for the
        // player.
        g += emblem_shape(e.shape, cx, cy, r - 9,
                          fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" opacity=\"0.9\"",
                              i == 0 ? ink::GOLD_LIGHT : ink::GOLD));
        // Cell 0 takes shape and colour from its table row, but its glyph is fixed here, so
        // editing the glyph number of row 0 has no effect. The cloud comes before the sword so
        // that the blade stands in front.
        if (i == 0) {
            // The player's own: a jade seal with crossed sword and cloud, gold-rimmed.
            g += fmt("<g transform=\"translate(%s,%s) scale(0.9)\">%s%s</g>", num(cx - 45).c_str(),
                     num(cy - 45).c_str(),
                     cloud(50, 66, 64, ink::GOLD_LIGHT, ink::GOLD_LIGHT, 2).c_str(),
                     glyph(0, ink::PAPER_LIGHT).c_str());
        } else {
            // The 100 unit glyph shrinks to 90, so moving it back by 45 from the centre puts its
            // point (50, 50) in the middle of the field.
            g += fmt("<g transform=\"translate(%s,%s) scale(0.9)\">%s</g>", num(cx - 45).c_str(),
                     num(cy - 45).c_str(), glyph(e.glyph, ink::PAPER_LIGHT).c_str());
        }
        s.add(g);
    }
    return {path_of("宗门图标"), w, h, s.str()};
}

// The long scroll track of the ranking list: a sunken groove as tall as seven rows.
Picture long_track() {
    const int w = 22, h = 640;
    Svg s(w, h);
    s.add(
        fmt("<rect x=\"2\" y=\"2\" width=\"18\" height=\"%d\" rx=\"9\" fill=\"#c9ad78\" "
            "stroke=\"#4a3b2c\" stroke-width=\"3\"/>",
            h - 4));
    // The darker slot is 8 wide from x 7, centred in the 22 pixel track, and stops 14 pixels short
    // of either end. Both lengths derive from h, so a taller track needs only that one number
    // changed.
    s.add(
        fmt("<rect x=\"7\" y=\"14\" width=\"8\" height=\"%d\" rx=\"4\" fill=\"#8a6a3e\" "
            "opacity=\"0.55\"/>",
            h - 28));
    // The path is written out in full because this picture belongs to another folder than the one
    // path_of puts in front.
    return {"UI控件/宝库/滑动进度条底框长版.png", w, h, s.str()};
}

}  // namespace

void add_tianji(Pictures& out) {
    // Each pair of tabs shares its size, so one can replace the other in place. The seeds differ,
    // which gives every tab its own grain and edge.
    out.push_back(tab("短选中按钮", 236, 108, true, 601));
    out.push_back(tab("短未选中按钮", 236, 108, false, 602));
    out.push_back(tab("长选中按钮", 336, 130, true, 603));
    out.push_back(tab("长未选中按钮", 336, 130, false, 604));
    // After the size come the upper and lower paper colour, the rim, the accent for rule and
    // curls, the rim width and the seed. Four of these are colours in a row, so a swapped pair
    // would still compile.
    out.push_back(
        band("排名信息展示框", 1222, 110, "#d9c08c", "#c9ad78", ink::INK, ink::GOLD_DEEP, 6, 605));
    out.push_back(band("排名展示框", 1222, 174, ink::PAPER_LIGHT, "#efe1bf", ink::INK_SOFT,
                       ink::JADE, 5, 606));
    // The player's row has the same size as the ordinary one above and stands out by warmer paper,
    // a gold rim and accent, and a rim 2 units wider.
    out.push_back(band("排名展示框玩家宗门", 1222, 174, "#fbefc8", "#f2d98e", ink::GOLD_DEEP,
                       ink::GOLD_DEEP, 7, 607));
    // The colours go light, metal, deep, ribbon. The light one also outlines the numeral and the
    // inner ring, and the deep one also fills the scallops, so a change shows in several parts of
    // the medal.
    out.push_back(medal("排名1", "#fff2b0", "#d9a830", "#8a6220", "#b3382a", "1", 608));
    out.push_back(medal("排名2", "#ffffff", "#b9bcc2", "#5d6168", "#186bae", "2", 609));
    out.push_back(medal("排名3", "#f6c9a0", "#c07a40", "#6b3a16", "#2f8a68", "3", 610));
    out.push_back(disc());
    out.push_back(ornament("标题左装饰", false));
    out.push_back(ornament("标题右装饰", true));
    out.push_back(band("奖励展示框", 1222, 220, ink::PAPER_LIGHT, ink::PAPER_DEEP, ink::INK,
                       ink::GOLD, 7, 612));
    out.push_back(emblem_atlas());
    out.push_back(long_track());
}

}  // namespace artgen
