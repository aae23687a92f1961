// Icons: resources, HUD shortcuts, bottom tabs, badges and small effects. Each glyph is
// drawn in a 100 x 100 box and scaled to its picture.

#include <functional>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

using Glyph = std::function<std::string(Svg&)>;

// ink::INK goes straight into %s elsewhere in these functions, while this copy is a std::string:
// pass INK.c_str() to fmt, and INK itself where a string is wanted.
const std::string INK = ink::INK;

// Builds one SVG path element from path data, and is the base of nearly all the glyphs. Fill takes
// a colour, a url(#id) naming a gradient, or "none" for a bare line. Joins and caps are round, so
// open strokes end softly. Width is in glyph units and shrinks with the glyph: 3.5 comes out near
// 3.4 px at a factor of 0.96.
std::string stroke(const std::string& d, const std::string& fill, double width = 3.5,
                   const std::string& line = ink::INK) {
    // The c_str() pointers, including the one from the temporary returned by num, stay valid until
    // this full expression ends. Keep the conversions inside the call rather than storing the
    // pointers first.
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), fill.c_str(), line.c_str(), num(width).c_str());
}

// ---- glyphs (100 x 100)
std::string spirit_stone(Svg& s) {
    // A glyph registers its gradients in the Svg it is given and returns just the markup that
    // refers to them by id. The markup is therefore usable only in that same Svg, and an id must
    // be unique within one picture. Separate pictures have separate Svg objects, so drawing this
    // glyph in several of them is no clash.
    s.def(linear("ss", {{0, "#c8f4ff"}, {0.5, "#4fb8d8"}, {1, "#1b5e86"}}));
    s.def(linear("ss2", {{0, "#e4fbff"}, {1, "#3a9cc4"}}));
    // Pieces are joined in painting order, later ones on top: the outline first, then the narrow
    // front facet, then two lines from the shoulders at y=32 to the facet's corners at y=40, and
    // the white glint last.
    return stroke("M50,8 L78,32 L70,82 L50,94 L30,82 L22,32 Z", "url(#ss)") +
           stroke("M50,8 L58,40 L50,94 L42,40 Z", "url(#ss2)", 2) +
           stroke("M22,32 L42,40 M78,32 L58,40", "none", 2) +
           fmt("<path d=\"M34,30 L44,20\" stroke=\"#ffffff\" stroke-width=\"4\" "
               "stroke-linecap=\"round\" opacity=\"0.8\"/>");
}
std::string crystal(Svg& s) {
    s.def(linear("cr", {{0, "#f0d8ff"}, {0.5, "#9b5fd0"}, {1, "#3e1770"}}));
    // The side shards come before and after the middle one, so the middle shard overlaps the left
    // and is itself overlapped by the right. The three share one gradient.
    return stroke("M30,88 L20,44 L36,14 L50,40 Z", "url(#cr)") +
           stroke("M50,92 L38,40 L56,6 L72,40 L62,92 Z", "url(#cr)") +
           stroke("M70,88 L66,50 L80,26 L88,56 Z", "url(#cr)") +
           "<path d=\"M48,30 L56,14\" stroke=\"#ffffff\" stroke-width=\"4\" "
           "stroke-linecap=\"round\" opacity=\"0.8\"/>";
}
std::string reputation(Svg& s) {
    s.def(radial("rp", {{0, ink::GOLD_LIGHT}, {0.7, ink::GOLD}, {1, ink::GOLD_DEEP}}, 0.4, 0.35,
                 0.7));
    // The ribbon tails come first so that the medal hides their upper ends: the tails start
    // between y=62 and y=68, while the disc, centred at y=42 with radius 34, reaches down to y=76.
    return stroke("M30,62 L18,94 L34,88 L42,98 L50,68 Z M70,62 L82,94 L66,88 L58,98 L50,68 Z",
                  ink::CINNABAR, 3) +
           fmt("<circle cx=\"50\" cy=\"42\" r=\"34\" fill=\"url(#rp)\" stroke=\"%s\" "
               "stroke-width=\"3.5\"/>",
               INK.c_str()) +
           fmt("<circle cx=\"50\" cy=\"42\" r=\"25\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"2\"/>",
               ink::GOLD_DEEP) +
           stroke("M50,24 L55,37 L69,37 L58,45 L62,59 L50,51 L38,59 L42,45 L31,37 L45,37 Z",
                  ink::CINNABAR, 2);
}
std::string token(Svg& s) {
    s.def(linear("tk", {{0, "#bfeed6"}, {0.5, "#3aa07a"}, {1, "#0f3b2e"}}));
    // The inner outline repeats the tablet's shape about ten units in, with no fill, so the
    // gradient shows through between the two lines. The emblem is closed and mirrored about x=50.
    return stroke("M30,10 L70,10 L78,22 L78,84 L50,96 L22,84 L22,22 Z", "url(#tk)") +
           stroke("M32,22 L68,22 L68,78 L50,86 L32,78 Z", "none", 2, ink::GOLD_LIGHT) +
           fmt("<circle cx=\"50\" cy=\"6\" r=\"5\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"3\"/>",
               ink::GOLD) +
           stroke("M50,32 C40,40 40,54 50,62 C60,54 60,40 50,32 Z", ink::GOLD_LIGHT, 2);
}
std::string people_icon(Svg& s) {
    s.def(linear("pp", {{0, "#f2e6c8"}, {1, "#c9ad78"}}));
    // Head and shoulders are one closed outline, so no seam shows at the neck. The collar starts
    // and ends on the outline's own neck points, (42,58) and (58,58), and has to move with them.
    return stroke(
               "M18,92 C18,70 30,60 42,58 C34,52 32,44 32,38 C32,26 40,18 50,18 C60,18 68,26 68,38 "
               "C68,44 66,52 58,58 C70,60 82,70 82,92 Z",
               "url(#pp)") +
           stroke("M42,58 L50,74 L58,58", "none", 2.5);
}
std::string exp_orb(Svg& s) {
    s.def(radial("eo", {{0, "#ffffff"}, {0.35, "#bff2d8"}, {0.8, "#2f8a68"}, {1, "#0f3b2e"}}, 0.45,
                 0.4, 0.6));
    return fmt("<circle cx=\"50\" cy=\"52\" r=\"38\" fill=\"url(#eo)\" stroke=\"%s\" "
               "stroke-width=\"3.5\"/>",
               INK.c_str()) +
           stroke("M30,56 C36,40 50,40 52,50 C54,60 68,60 72,44", "none", 3, "#ffffff");
}
std::string credential(Svg& s) {
    s.def(linear("cd", {{0, ink::GOLD_LIGHT}, {1, ink::GOLD_DEEP}}));
    return stroke(
               "M20,50 C20,24 40,10 60,14 C80,18 86,40 80,56 C74,74 56,90 36,86 C26,84 20,70 20,50 "
               "Z",
               "url(#cd)") +
           stroke("M36,40 C44,30 60,32 64,44 C68,56 56,66 46,62", "none", 3) +
           fmt("<circle cx=\"38\" cy=\"66\" r=\"5\" fill=\"%s\"/>", INK.c_str());
}
std::string formation_stone(Svg& s) {
    s.def(radial("fs", {{0, "#e0e6ea"}, {0.7, "#7d8e9a"}, {1, "#3a4650"}}, 0.4, 0.35, 0.7));
    std::string marks;
    for (int i = 0; i < 8; ++i) {
        // The angle is in radians for cos and sin, while the SVG rotate below wants degrees. Both
        // step by an eighth of a turn, 45 degrees.
        double a = i * 3.14159265 / 4;
        double x = 50 + std::cos(a) * 26, y = 50 + std::sin(a) * 26;
        // Each mark is a 12 by 4 bar centred on (x, y), 26 units from the middle, and turned about
        // its own centre. The extra 90 degrees lays it along the circle: for i=0 it sits at
        // (76,50) and is turned by 90, so it stands upright; for i=2 it sits at (50,76) and is
        // turned by 180, so it lies flat.
        marks +=
            fmt("<rect x=\"%s\" y=\"%s\" width=\"12\" height=\"4\" fill=\"%s\" "
                "transform=\"rotate(%d %s %s)\"/>",
                num(x - 6).c_str(), num(y - 2).c_str(), ink::GOLD, i * 45 + 90, num(x).c_str(),
                num(y).c_str());
    }
    // The marks must follow the stone's disc or it would cover them. They lie about 24 to 28 units
    // from the centre, clear of the inner disc of radius 12.
    return fmt("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"url(#fs)\" stroke=\"%s\" "
               "stroke-width=\"3.5\"/>",
               INK.c_str()) +
           marks +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"12\" fill=\"%s\" stroke=\"%s\" "
               "stroke-width=\"2\"/>",
               ink::JADE_LIGHT, INK.c_str());
}
std::string star(Svg& s) {
    s.def(linear("st", {{0, "#fff4c0"}, {1, ink::GOLD}}));
    return stroke("M50,6 L62,38 L96,38 L68,58 L78,92 L50,72 L22,92 L32,58 L4,38 L38,38 Z",
                  "url(#st)", 3);
}
std::string gear(Svg& s) {  // settings: a bagua wheel
    s.def(radial("gr", {{0, "#f2e6c8"}, {1, "#b89868"}}));
    std::string marks;
    // One tooth is drawn at the top and turned about (50,50) in steps of 45 degrees. It spans y=8
    // to y=22, that is 42 down to 28 units from the centre.
    for (int i = 0; i < 8; ++i)
        marks += fmt(
            "<rect x=\"44\" y=\"8\" width=\"12\" height=\"14\" rx=\"2\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"2.5\" transform=\"rotate(%d 50 50)\"/>",
            ink::GOLD, INK.c_str(), i * 45);
    // The teeth go under the wheel. Its radius of 30 covers the inner two units of each tooth, so
    // no gap can show between tooth and rim.
    return marks +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"url(#gr)\" stroke=\"%s\" "
               "stroke-width=\"3.5\"/>",
               INK.c_str()) +
           // a taiji at the centre
           fmt("<circle cx=\"50\" cy=\"50\" r=\"15\" fill=\"%s\"/><path d=\"M50,35 A15,15 0 0 1 "
               "50,65 A7.5,7.5 0 0 1 50,50 "
               "A7.5,7.5 0 0 0 50,35 Z\" fill=\"%s\"/>",
               ink::PAPER_LIGHT, INK.c_str());
}
std::string gift(Svg& s) {
    s.def(linear("gf", {{0, "#e0604a"}, {1, "#8a2418"}}));
    // The lid overlaps the box by two units, y=40 to y=42, and is painted over it. The band and
    // bow come last; both loops start at (50,28), the point where the band leaves the lid.
    return stroke("M16,40 H84 V90 H16 Z", "url(#gf)") + stroke("M10,28 H90 V42 H10 Z", "url(#gf)") +
           stroke("M50,28 V90", "none", 8, ink::GOLD) +
           stroke("M50,28 C36,8 18,18 30,28 M50,28 C64,8 82,18 70,28", "none", 4, ink::GOLD);
}
std::string calendar(Svg& s) {
    s.def(linear("cl", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER_DEEP}}));
    // The header strip has the same corners and top edge as the sheet and is painted over it, so
    // the two have to be moved together. The binding strokes cross that top edge at y=18.
    return stroke("M18,18 H82 V88 H18 Z", "url(#cl)") +
           stroke("M18,18 H82 V34 H18 Z", ink::CINNABAR) +
           stroke("M32,10 V26 M68,10 V26", "none", 5) +
           stroke("M36,54 L46,66 L66,44", "none", 6, ink::JADE);
}
std::string gourd(Svg& s) {
    s.def(linear("gd", {{0, "#f0c35a"}, {1, "#a0661e"}}));
    // The sash curve starts at (44,42) and ends at (56,42), the two points where the outline is
    // narrowest, so it hides the pinch between the bulbs.
    return stroke(
               "M50,20 C38,20 36,36 44,42 C26,48 22,78 36,88 C44,94 56,94 64,88 C78,78 74,48 56,42 "
               "C64,36 62,20 50,20 Z",
               "url(#gd)") +
           stroke("M44,42 Q50,46 56,42", "none", 4, ink::CINNABAR) +
           stroke("M50,20 V8 M50,12 L60,6", "none", 3.5) +
           "<ellipse cx=\"40\" cy=\"66\" rx=\"6\" ry=\"10\" fill=\"#ffffff\" opacity=\"0.35\"/>";
}
std::string vase(Svg& s) {
    s.def(linear("vs", {{0, "#e8f2ee"}, {1, "#8fb8a8"}}));
    return stroke(
               "M38,10 H62 V20 C62,26 56,28 56,34 C80,42 82,70 70,86 L64,94 H36 L30,86 C18,70 "
               "20,42 44,34 "
               "C44,28 38,26 38,20 Z",
               "url(#vs)") +
           stroke("M30,60 C40,52 60,68 70,60", "none", 3, ink::JADE_DEEP) +
           stroke("M34,74 C44,68 56,80 66,74", "none", 3, ink::JADE_DEEP);
}
std::string bagua(Svg& s) {
    s.def(radial("bg", {{0, "#f6e8c0"}, {1, "#c9a055"}}));
    std::string lines;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) {
            // The three low bits of i choose the lines of one trigram, k=0 being the outermost.
            // For i=0 the lines are whole, for i=7 they are broken, and for i=5, binary 101, the
            // outer and inner lines are broken with a whole one between. Eight values of i give
            // eight different trigrams.
            bool broken = ((i >> k) & 1) != 0;
            // The lines sit at y=12, 17 and 22 before turning, which is 38, 33 and 28 units from
            // the centre. That keeps them between the rim at 44 and the central disc at 14.
            double y = 12 + k * 5;
            if (broken)
                lines +=
                    fmt("<path d=\"M40,%s H47 M53,%s H60\" stroke=\"%s\" stroke-width=\"3\" "
                        "transform=\"rotate(%d 50 50)\"/>",
                        num(y).c_str(), num(y).c_str(), INK.c_str(), i * 45);
            else
                lines +=
                    fmt("<path d=\"M40,%s H60\" stroke=\"%s\" stroke-width=\"3\" "
                        "transform=\"rotate(%d 50 50)\"/>",
                        num(y).c_str(), INK.c_str(), i * 45);
        }
    // The central sign is built as in gear, with radii 14 and 7 in place of 15 and 7.5.
    return fmt("<circle cx=\"50\" cy=\"50\" r=\"44\" fill=\"url(#bg)\" stroke=\"%s\" "
               "stroke-width=\"3.5\"/>",
               INK.c_str()) +
           lines +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"14\" fill=\"%s\"/><path d=\"M50,36 A14,14 0 0 1 "
               "50,64 A7,7 0 0 1 50,50 "
               "A7,7 0 0 0 50,36 Z\" fill=\"%s\"/>",
               ink::PAPER_LIGHT, INK.c_str());
}
std::string ascend(Svg& s) {
    s.def(linear("as", {{0, "#fff4c0"}, {1, ink::GOLD}}));
    // The lower arrow is painted second and overlaps the upper one's shaft between y=44 and y=60,
    // so it appears in front.
    return stroke("M50,8 L80,40 H62 V60 H38 V40 H20 Z", "url(#as)") +
           stroke("M50,44 L72,66 H58 V78 H42 V66 H28 Z", ink::JADE_LIGHT) +
           stroke("M34,88 H66", "none", 5, ink::GOLD);
}
std::string vein(Svg& s) {
    s.def(linear("vn", {{0, "#a8d8c0"}, {1, "#2f6a54"}}));
    // The white dot is centred on (66,20), the ridge's highest vertex, and has to follow it if the
    // outline changes.
    return stroke("M6,90 L34,40 L48,58 L66,20 L94,90 Z", "url(#vn)") +
           stroke("M20,86 C36,70 44,78 52,62 C60,48 70,56 78,40", "none", 4, "#7fe8ff") +
           fmt("<circle cx=\"66\" cy=\"20\" r=\"5\" fill=\"#ffffff\"/>");
}
// Registers no gradient, so the parameter has no name, but the signature must still fit Glyph to
// be handed to icon. The hull is painted over the cloud, and the sail's foot rests on the deck
// line at y=74.
std::string cloud_boat(Svg&) {
    return cloud(50, 52, 86, ink::PAPER_LIGHT, INK, 3.5) +
           stroke("M22,74 Q50,92 78,74 Z", "#8a5a2e") +
           stroke("M50,74 V46 L66,62 Z", ink::PAPER, 2.5);
}
std::string book(Svg& s) {
    s.def(linear("bk", {{0, "#2c4a7a"}, {1, "#182c4d"}}));
    return stroke("M18,14 H76 V90 H18 Z", "url(#bk)") +
           stroke("M26,14 V90", "none", 2.5, ink::GOLD_LIGHT) +
           stroke("M40,26 H66 V60 H40 Z", ink::PAPER_LIGHT, 2.5) +
           stroke("M76,20 H84 V92 H24 V90", "none", 3);
}
std::string hall(Svg& s) {  // the sect tab: a hall with a sweeping roof
    s.def(linear("hl", {{0, "#3aa07a"}, {1, "#0f3b2e"}}));
    // Heights are shared between parts: the walls start at y=46 where the eaves end, and walls,
    // door and ground line meet at y=90. Changing one means changing the others.
    return stroke("M6,40 Q30,36 50,14 Q70,36 94,40 L84,46 H16 Z", "url(#hl)") +
           stroke("M22,46 H78 V90 H22 Z", "#b3382a") +
           stroke("M40,58 H60 V90 H40 Z", ink::GOLD_DEEP, 2.5) + stroke("M14,90 H86", "none", 5) +
           stroke("M30,30 Q50,26 50,14 M70,30 Q50,26 50,14", "none", 2, ink::GOLD_LIGHT);
}
std::string chest(Svg& s) {
    s.def(linear("ch", {{0, "#b07a45"}, {1, "#5a3418"}}));
    // The lid's curve has control points at y=20 but peaks at y=26, as a cubic covers three
    // quarters of that distance. At x=30 and x=70 it passes near y=28.4, which is why the upright
    // bands start at y=28. The clasp is painted over the gold seam; the bands come last.
    return stroke("M12,44 H88 V88 H12 Z", "url(#ch)") +
           stroke("M12,44 C12,20 88,20 88,44 Z", "url(#ch)") +
           stroke("M12,44 H88", "none", 5, ink::GOLD) +
           stroke("M42,40 H58 V58 H42 Z", ink::GOLD, 2.5) +
           stroke("M30,28 V88 M70,28 V88", "none", 3, ink::GOLD_DEEP);
}
std::string sword(Svg& s) {
    s.def(linear("sw", {{0, "#ffffff"}, {1, "#9aa8b0"}}, 0, 0, 1, 0));
    return stroke("M50,4 L58,16 L58,66 H42 V16 Z", "url(#sw)") +
           stroke("M28,66 H72 V74 H28 Z", ink::GOLD) +
           stroke("M45,74 H55 V92 H45 Z", ink::CINNABAR_DEEP) +
           fmt("<circle cx=\"50\" cy=\"96\" r=\"4\" fill=\"%s\"/>", ink::GOLD) +
           stroke("M50,14 V62", "none", 1.5, "#6a7880");
}
std::string crossed_swords(Svg& s) {
    // sword is called once and its markup used twice. A second call would register the gradient
    // "sw" again in the same picture.
    std::string one = sword(s);
    // Transforms apply from right to left: shrink the height, move down 4, then turn. The shift
    // makes up for the shrinking, since 50 x 0.92 + 4 = 50, so the sword's middle stays on the
    // pivot and the two cross there. The one turned by +35 is painted on top.
    return "<g transform=\"rotate(-35 50 50) translate(0 4) scale(1 0.92)\">" + one +
           "</g><g transform=\"rotate(35 50 50) translate(0 4) scale(1 0.92)\">" + one + "</g>";
}
std::string compass(Svg& s) {  // the encounter tab: a luopan
    s.def(radial("lp", {{0, "#f6e8c0"}, {0.8, "#c99a3c"}, {1, "#7a5418"}}));
    std::string ticks;
    // Twenty-four ticks at 15 degrees fill the circle. They run from 40 to 34 units from the
    // centre, between the rim at 44 and the red ring at 30.
    for (int i = 0; i < 24; ++i)
        ticks +=
            fmt("<line x1=\"50\" y1=\"10\" x2=\"50\" y2=\"16\" stroke=\"%s\" stroke-width=\"2\" "
                "transform=\"rotate(%d 50 50)\"/>",
                INK.c_str(), i * 15);
    // The needle is a whole jade diamond with a red triangle laid over its upper half. Both use
    // the corners (42,50), (58,50) and (50,22), so the colours meet exactly at the centre.
    return fmt("<circle cx=\"50\" cy=\"50\" r=\"44\" fill=\"url(#lp)\" stroke=\"%s\" "
               "stroke-width=\"4\"/>",
               INK.c_str()) +
           ticks +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"2.5\"/>",
               ink::CINNABAR) +
           stroke("M50,22 L58,50 L50,78 L42,50 Z", ink::JADE, 2.5) +
           stroke("M50,22 L58,50 L42,50 Z", ink::CINNABAR, 2.5);
}
std::string plus_glyph(Svg&) {
    return stroke("M50,22 V78 M22,50 H78", "none", 10, ink::GOLD_LIGHT);
}
std::string finger(Svg& s) {
    s.def(linear("fg", {{0, "#fff6e0"}, {1, "#e8c9a0"}}));
    // The fingertip's curve peaks at (46,10), and half the outline's width takes its edge to about
    // y=8.5. add_icons places the guide's finger by that point, so a change to this shape moves
    // the spot it shows.
    return stroke(
        "M40,90 C30,80 22,64 26,56 C30,50 36,54 40,60 L40,16 C40,8 52,8 52,16 L52,46 C52,40 64,40 "
        "64,48 "
        "C64,42 76,42 76,52 C76,46 86,48 86,56 L84,74 C82,84 76,90 70,94 Z",
        "url(#fg)", 3);
}
// The task list: an unrolled scroll with two brushed lines and a cinnabar tick.
std::string task_scroll(Svg& s) {
    // The id "ts" is also the one tab uses for its cloud seat. This glyph is therefore for icon,
    // whose own ids are seat, se and sd; in a tab the two gradients would share a name.
    s.def(linear("ts", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER_DEEP}}));
    return stroke("M24,20 H78 V84 H24 Z", "url(#ts)") +
           stroke("M16,14 H86 V24 H16 Z", ink::GOLD_DEEP, 3) +
           stroke("M16,80 H86 V90 H16 Z", ink::GOLD_DEEP, 3) +
           stroke("M34,38 H66 M34,52 H60", "none", 4, ink::INK_SOFT) +
           stroke("M36,66 L46,74 L66,56", "none", 6, ink::CINNABAR);
}
std::string exclaim(Svg&) {
    return fmt(
        "<rect x=\"40\" y=\"8\" width=\"20\" height=\"60\" rx=\"8\" fill=\"%s\"/><circle cx=\"50\" "
        "cy=\"86\" "
        "r=\"10\" fill=\"%s\"/>",
        ink::PAPER_LIGHT, ink::PAPER_LIGHT);
}
// Takes more arguments than a Glyph, so callers wrap it in a lambda, as they do for glow. The flag
// does not alter the shape of the arcs, just where they start: at 0, 60, 120 and so on, or at 30,
// 90, 150 and so on.
std::string ring(Svg& s, const std::string& colour, bool clockwise) {
    s.def(blur_filter("rb", 2));
    std::string out;
    for (int i = 0; i < 6; ++i) {
        int a = i * 60 + (clockwise ? 0 : 30);
        // One arc goes from the top, (50,6), to (88,28), close to a sixth of the circle of radius
        // 44. Six of them at 60-degree steps meet end to end, so a change to the end point or the
        // count opens gaps or makes overlaps.
        out += fmt(
            "<path d=\"M50,6 A44,44 0 0 1 88,28\" fill=\"none\" stroke=\"%s\" stroke-width=\"4\" "
            "stroke-linecap=\"round\" transform=\"rotate(%d 50 50)\" opacity=\"0.9\"/>",
            colour.c_str(), a);
    }
    // The same arcs are drawn twice: a blurred copy beneath for the halo and a sharp one above for
    // the line.
    return "<g filter=\"url(#rb)\">" + out + "</g>" + out;
}
std::string glow(Svg& s, const std::string& colour) {
    // The colour must be one that can take an "@" opacity suffix, such as the plain hex values
    // passed by add_icons. Opacity falls from 0.95 at the centre through 0.45 to 0 at the rim, so
    // the disc can fill the 100-unit box without a visible edge.
    s.def(radial("gl", {{0, colour + "@0.95"}, {0.45, colour + "@0.45"}, {1, colour + "@0"}}));
    return "<circle cx=\"50\" cy=\"50\" r=\"50\" fill=\"url(#gl)\"/>";
}
std::string ready(Svg& s) {
    s.def(radial("rd", {{0, "#fff4c0@0.9"}, {1, "#f2d98e@0"}}));
    // The light disc is painted under the arrow and fades to nothing at its rim. The white stroke
    // follows the arrowhead's right slope, a little inside it.
    return "<circle cx=\"50\" cy=\"50\" r=\"48\" fill=\"url(#rd)\"/>" +
           stroke("M50,12 L78,44 H60 V84 H40 V44 H22 Z", ink::GOLD, 3.5) +
           stroke("M50,24 L66,42", "none", 3, "#ffffff");
}
std::string level_up(Svg& s) {
    s.def(radial("lu", {{0, "#fff4c0@0.95"}, {1, "#f2d98e@0"}}));
    std::string rays;
    // Twelve thin wedges, 30 degrees apart, start at the centre and reach 46 units out. The halo
    // of radius 40 is painted over them, strongest where they crowd together and fading outward,
    // so their tips stay clear.
    for (int i = 0; i < 12; ++i)
        rays +=
            fmt("<path d=\"M50,50 L47,4 L53,4 Z\" fill=\"#fff1b0\" opacity=\"0.6\" "
                "transform=\"rotate(%d 50 50)\"/>",
                i * 30);
    return rays + "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"url(#lu)\"/>" +
           stroke("M50,14 L74,40 H60 V58 H40 V40 H26 Z", ink::GOLD, 3) +
           stroke("M50,46 L70,66 H58 V86 H42 V66 H30 Z", ink::JADE_LIGHT, 3);
}
// A condition met: a jade seal with a cream brush tick.
std::string confirm_tick(Svg& s) {
    s.def(radial("ct", {{0, "#5fc08f"}, {0.7, ink::JADE}, {1, ink::JADE_DEEP}}, 0.4, 0.35, 0.7));
    // The disc is made of four curves with handles 26 units long. A true circle of radius 44 would
    // need about 24.3, so this one is slightly fuller at the diagonals. The tick is a filled
    // outline rather than a stroke, which lets its ends taper.
    return stroke("M50,6 C76,6 94,24 94,50 C94,76 76,94 50,94 C24,94 6,76 6,50 C6,24 24,6 50,6 Z",
                  "url(#ct)", 5) +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"36\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"2.5\" opacity=\"0.8\"/>",
               ink::GOLD_LIGHT) +
           stroke(
               "M26,50 C32,54 38,60 44,70 C54,50 64,38 78,28 C66,42 56,56 46,78 C40,68 34,60 26,50 "
               "Z",
               ink::PAPER_LIGHT, 3);
}
std::string portrait_frame(Svg& s) {
    s.def(linear("pf", {{0, ink::GOLD_LIGHT}, {1, ink::GOLD_DEEP}}));
    // The gold band of width 8 on radius 44 covers 40 to 48 units, and the two ink lines sit on
    // exactly those edges. The outer line ends at 49.25, so the frame still fits the box when icon
    // draws it at scale 1.0. The middle is left unfilled.
    return fmt(
        "<circle cx=\"50\" cy=\"50\" r=\"44\" fill=\"none\" stroke=\"url(#pf)\" "
        "stroke-width=\"8\"/>"
        "<circle cx=\"50\" cy=\"50\" r=\"48\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"/>"
        "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>",
        INK.c_str(), INK.c_str());
}

// A glyph centred in a picture of w x h, optionally on a round ink-and-paper seat.
Picture icon(const std::string& path, int w, int h, const Glyph& glyph, bool seat, int seed,
             double scale = 0.86) {
    Svg s(w, h);
    double side = std::min(w, h);
    if (seat) {
        // The seat goes into the picture before the glyph so that it lies underneath. Its ids
        // seat, se and sd share the picture with the glyph's own, so a seated glyph must not use
        // them.
        s.def(radial("seat", {{0, ink::PAPER_LIGHT}, {0.75, ink::PAPER}, {1, ink::PAPER_SHADOW}},
                     0.45, 0.4, 0.65));
        s.def(ink_edge_filter("se", seed, 2.0));
        s.def(shadow_filter("sd", 2, 2, 0.4));
        // The radius stops 4 px short of the half side, which leaves room for the stroke, the
        // rough edge and part of the shadow. At 96 px that is a radius of 44 with a stroke of
        // 4.32.
        s.add(
            fmt("<g filter=\"url(#sd)\"><circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#seat)\" "
                "stroke=\"%s\" "
                "stroke-width=\"%s\" filter=\"url(#se)\"/></g>",
                num(w / 2.0).c_str(), num(h / 2.0).c_str(), num(side / 2 - 4).c_str(), ink::INK,
                num(side * 0.045).c_str()));
        // A thin gold ring inside the ink rim. At 96 px its radius is 44 - 6.72 = 37.28.
        s.add(
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%s\"/>",
                num(w / 2.0).c_str(), num(h / 2.0).c_str(), num(side / 2 - 4 - side * 0.07).c_str(),
                ink::GOLD, num(side * 0.02).c_str()));
        // Shrinks the glyph to sit inside the gold ring. With the default scale at 96 px, 0.86 x
        // 0.68 = 0.5848 gives a box of about 56 px, so a glyph of radius 44 reaches about 25 px
        // from the centre, well within 37.
        scale *= 0.68;
    }
    double k = side * scale / 100.0;
    // The glyph has to draw into this same Svg, since its gradients are registered there while its
    // markup comes back as text to be placed below.
    std::string body = glyph(s);
    // Moving by half the picture less 50 x k puts the glyph's centre, (50,50), on the picture's
    // centre. The factor is written with four decimals because it is multiplied by coordinates up
    // to 100: an error of 0.00005 then shifts a point by no more than 0.005 px.
    s.add(fmt("<g transform=\"translate(%s %s) scale(%s)\">%s</g>", num(w / 2.0 - 50 * k).c_str(),
              num(h / 2.0 - 50 * k).c_str(), fmt("%.4f", k).c_str(), body.c_str()));
    return {path, w, h, s.str()};
}

// A bottom tab: a large glyph on a cloud seat with room below for its label.
Picture tab(const std::string& path, int w, int h, const Glyph& glyph, int seed) {
    Svg s(w, h);
    // This gradient takes the id "ts", so a glyph passed to tab must not register that name.
    s.def(radial("ts", {{0, "#fffaf0@0.95"}, {0.7, "#f3e6c8@0.85"}, {1, "#c9ad78@0"}}, 0.5, 0.55,
                 0.55));
    s.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"url(#ts)\"/>",
              num(w / 2.0).c_str(), num(h * 0.5).c_str(), num(w * 0.5).c_str(),
              num(h * 0.5).c_str()));
    // The cloud is centred at 78 percent of the height and painted before the glyph, which then
    // stands in front of it.
    s.add(cloud(w / 2.0, h * 0.78, w * 0.9, ink::PAPER_LIGHT, ink::INK, 2.5, 0.95));
    // The glyph's box takes 66 percent of the shorter side and is centred at 42 percent of the
    // height. For 116 x 117 that gives a box of about 76.6 px, from y=10.9 to y=87.4, overlapping
    // the cloud centred at y=91.3.
    double k = std::min(w, h) * 0.66 / 100.0;
    std::string body = glyph(s);
    s.add(fmt("<g transform=\"translate(%s %s) scale(%s)\">%s</g>", num(w / 2.0 - 50 * k).c_str(),
              num(h * 0.42 - 50 * k).c_str(), fmt("%.4f", k).c_str(), body.c_str()));
    (void)seed;
    return {path, w, h, s.str()};
}

// Riders on flying swords, five by two, in the regions the flight rules cut.
std::string rider_sheet() {
    Svg s(740, 270);
    // Each row is x, y, width and height in sheet pixels. The rectangles differ in size and
    // spacing, so a rider is placed from its own row rather than by a fixed step.
    const double regions[10][4] = {{8, 4, 133, 123},     {170, 20, 141, 107},  {329, 1, 121, 124},
                                   {468, 0, 124, 127},   {610, 3, 125, 124},   {0, 166, 147, 103},
                                   {183, 145, 122, 124}, {322, 161, 135, 107}, {475, 147, 116, 122},
                                   {615, 149, 124, 120}};
    // One robe colour per region; the loop below indexes both arrays with the same i, so their
    // lengths have to stay equal.
    const char* robes[] = {"#2f8a68", "#2c4a7a", "#a33a2c", "#6b3a5e", "#ebe4d4",
                           "#3f7f86", "#b08a3e", "#8c7bb0", "#2a2622", "#5d7a3a"};
    s.def(linear("blade", {{0, "#ffffff"}, {1, "#9fd6ee"}}));
    s.def(blur_filter("trail", 3));
    for (int i = 0; i < 10; ++i) {
        double x = regions[i][0], y = regions[i][1], w = regions[i][2], h = regions[i][3];
        // For the first region, y=4 and h=123, the blade lies at 115. The 12 px kept below it
        // leave room for the blade's thickness.
        double by = y + h - 12;  // the sword, tail at the left, tip at the right
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"#bff2ff\" stroke-width=\"8\" opacity=\"0.5\" "
                "filter=\"url(#trail)\"/>",
                num(x + 2).c_str(), num(by + 2).c_str(), num(x + w * 0.6).c_str(),
                num(by + 2).c_str()));
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"url(#blade)\" stroke=\"%s\" "
                "stroke-width=\"2\"/>",
                num(x + 2).c_str(), num(by).c_str(), num(x + w - 3).c_str(), num(by + 1).c_str(),
                num(x + w - 14).c_str(), num(by + 5).c_str(), num(x + 2).c_str(),
                num(by + 5).c_str(), ink::INK));
        // Across, the rider is placed in fixed pixels from fx; downwards, in shares of body_h. The
        // first region gives fx=71.84, top=12 and body_h=103. The robe's hem reaches 52 px left of
        // fx, so a region narrower than about 111 px would let it and its outline cross the left
        // edge. The narrowest here is 116.
        double fx = x + w * 0.48, top = y + 8;
        double body_h = by - top;
        // Robe, streaming back; head; hair bun.
        s.add(
            fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s L%s,%s C%s,%s %s,%s %s,%s Z\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2.5\"/>",
                num(fx - 10).c_str(), num(top + body_h * 0.3).c_str(), num(fx - 30).c_str(),
                num(top + body_h * 0.6).c_str(), num(fx - 46).c_str(), num(by - 10).c_str(),
                num(fx - 52).c_str(), num(by - 2).c_str(), num(fx + 16).c_str(),
                num(by - 2).c_str(), num(fx + 14).c_str(), num(top + body_h * 0.6).c_str(),
                num(fx + 10).c_str(), num(top + body_h * 0.35).c_str(), num(fx - 10).c_str(),
                num(top + body_h * 0.3).c_str(), robes[i], ink::INK));
        // The sash borrows the robe colour three places further on, wrapping round at ten: rider 8
        // takes entry 1. It therefore differs from the robe it is painted on.
        s.add(
            fmt("<path d=\"M%s,%s q-24,4 -40,16\" stroke=\"%s\" stroke-width=\"4\" fill=\"none\" "
                "stroke-linecap=\"round\"/>",
                num(fx - 6).c_str(), num(top + body_h * 0.38).c_str(), robes[(i + 3) % 10]));
        // The head is painted after the robe and covers its collar; the bun then goes over the
        // head. Both radii are shares of body_h, so they grow with the region.
        s.add(
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#f3d8bc\" stroke=\"%s\" "
                "stroke-width=\"2.5\"/>",
                num(fx).c_str(), num(top + body_h * 0.18).c_str(), num(body_h * 0.12).c_str(),
                ink::INK));
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\"/>", num(fx - 2).c_str(),
                  num(top + body_h * 0.04).c_str(), num(body_h * 0.07).c_str(), ink::INK));
    }
    return s.str();
}

}  // namespace

// Appends to the list and leaves what is already in it alone. The glyph functions are called right
// away inside icon and tab, so a finished picture holds its SVG text and no link to the glyph.
void add_icons(Pictures& out) {
    // Resources (the settlement, the rewards and the HUD).
    out.push_back(icon("UI控件/资源图标/灵石.png", 96, 96, spirit_stone, false, 1));
    out.push_back(icon("UI控件/资源图标/玄晶.png", 96, 96, crystal, false, 2));
    out.push_back(icon("UI控件/资源图标/声望.png", 96, 96, reputation, false, 3));
    out.push_back(icon("UI控件/资源图标/宗门令.png", 96, 96, token, false, 4));
    out.push_back(icon("UI控件/资源图标/修行经验.png", 96, 96, exp_orb, false, 5));
    out.push_back(icon("UI控件/资源图标/晋升信物.png", 96, 96, credential, false, 6));
    out.push_back(icon("UI控件/资源图标/阵法石.png", 96, 96, formation_stone, false, 7));
    out.push_back(icon("UI控件/主界面/spirit_stone.png", 64, 64, spirit_stone, false, 8));
    out.push_back(icon("UI控件/主界面/crystal.png", 64, 64, crystal, false, 9));
    out.push_back(icon("UI控件/主界面/reputation.png", 64, 64, reputation, false, 10));
    // This token.png is drawn with people_icon; the token glyph goes to 宗门令.png and
    // rank_token.png.
    out.push_back(icon("UI控件/主界面/token.png", 64, 64, people_icon, false, 11));
    out.push_back(icon("UI控件/主界面/star.png", 48, 48, star, false, 12));
    out.push_back(icon("UI控件/宗门等级/rank_crystal.png", 96, 96, crystal, false, 13));
    out.push_back(icon("UI控件/宗门等级/rank_token.png", 96, 96, token, false, 14));
    out.push_back(
        icon("UI控件/宗门等级/rank_formation_stone.png", 96, 96, formation_stone, false, 15));
    out.push_back(
        icon("UI控件/宗门等级/rank_condition_confirm.png", 80, 80, confirm_tick, false, 16, 0.94));

    // Side shortcuts (81 x 79) and the right column (78 x 78).
    out.push_back(icon("UI控件/主界面/setting.png", 96, 96, gear, true, 20));
    out.push_back(icon("UI控件/通用/setting.png", 96, 96, gear, true, 21));
    out.push_back(icon("UI控件/主界面/welfare.png", 96, 96, gift, true, 22));
    out.push_back(icon("UI控件/主界面/sign_in.png", 96, 96, calendar, true, 23));
    out.push_back(icon("UI控件/主界面/immortal_blessing.png", 96, 96, gourd, true, 24));
    out.push_back(icon("UI控件/主界面/relic_collection.png", 96, 96, vase, true, 25));
    out.push_back(icon("UI控件/主界面/formation_shortcut.png", 96, 96, bagua, true, 26));
    out.push_back(icon("UI控件/主界面/batch_breakthrough.png", 96, 96, ascend, true, 27));
    out.push_back(icon("UI控件/主界面/spirit_vein_shortcut.png", 96, 96, vein, true, 28));
    out.push_back(icon("UI控件/主界面/yunyou_shortcut.png", 96, 96, cloud_boat, true, 29));
    out.push_back(icon("UI控件/主界面/scripture_shortcut.png", 96, 96, book, true, 30));
    out.push_back(icon("UI控件/主界面/yunyou.png", 96, 96, cloud_boat, true, 31));
    out.push_back(icon("UI控件/主界面/天机榜.png", 96, 96, compass, true, 32));
    out.push_back(icon("UI控件/主界面/道友回馈.png", 96, 96, gift, true, 33));
    out.push_back(icon("UI控件/设施/facility_icon.png", 96, 96, vein, true, 34));
    // The construction cards' ten facility pictures, shared by the halls in the order the
    // construction dialog deals them out: a hall, a quiet study, a formation platform, a
    // cloud terrace, an ancestral vase, a store, a drill sword, an elixir gourd, a luopan, a
    // decree scroll.
    const Glyph facilities[] = {hall,  book,  bagua, cloud_boat, vase,
                                chest, sword, gourd, compass,    task_scroll};
    // Files are numbered from 1 while the array starts at 0, so hall becomes 1.png and task_scroll
    // 10.png. Reordering the array changes which picture a number shows. The loop's bound must
    // match the array's length, and the seeds run from 140 to 149, apart from the others used
    // here.
    for (int i = 0; i < 10; ++i)
        out.push_back(icon("UI控件/灵脉/灵脉图标/" + std::to_string(i + 1) + ".png", 96, 96,
                           facilities[i], true, 140 + i));

    // Bottom tabs.
    out.push_back(tab("UI控件/主界面/nav_sect.png", 116, 117, hall, 40));
    out.push_back(tab("UI控件/主界面/nav_warehouse.png", 110, 115, chest, 41));
    out.push_back(tab("UI控件/主界面/nav_train.png", 114, 117, sword, 42));
    out.push_back(tab("UI控件/主界面/nav_fight.png", 120, 130, crossed_swords, 43));
    out.push_back(tab("UI控件/主界面/nav_lingmai.png", 116, 117, vein, 44));
    // The picture is taller than wide, so the width of 158 sets the size and the dial is centred
    // at y=91.5. Its rim comes out at a radius of about 64 px, while the two rings below, drawn at
    // full scale, have a radius of about 69.5 px and so surround it when the centres are aligned.
    out.push_back(icon("UI控件/主界面/nav_xunyuan.png", 158, 183, compass, false, 45, 0.92));
    out.push_back(icon(
        "UI控件/主界面/nav_xunyuan_clockwise.png", 158, 158,
        [](Svg& s) { return ring(s, ink::GOLD_LIGHT, true); }, false, 46, 1.0));
    out.push_back(icon(
        "UI控件/主界面/nav_xunyuan_counter.png", 158, 158,
        [](Svg& s) { return ring(s, ink::JADE_LIGHT, false); }, false, 47, 1.0));
    // The first entry ends up in the file name and the second is the colour given to glow.
    const char* glows[][2] = {{"white", "#ffffff"},  {"green", "#2b8f4c"},  {"blue", "#186bae"},
                              {"purple", "#8a4ad0"}, {"orange", "#e16211"}, {"red", "#c4233e"}};
    for (auto& g : glows) {
        std::string c = g[1];
        out.push_back(icon(
            fmt("UI控件/主界面/nav_xunyuan_glow_%s.png", g[0]), 180, 180,
            [c](Svg& s) { return glow(s, c); }, false, 48, 1.0));
    }

    // Badges and marks.
    out.push_back(icon("UI控件/主界面/role_portrait.png", 96, 96, portrait_frame, false, 50, 1.0));
    out.push_back(icon("UI控件/主界面/role_add.png", 96, 96, plus_glyph, true, 51));
    {
        // The guide's finger at its shown size, pointing up and left so that its tip lies at
        // (13, 7), where the guide puts the point it shows.
        Svg s(78, 73);
        std::string body = finger(s);
        // Read from right to left: bring the box's centre to the origin, turn 40 degrees to the
        // left, shrink, then move into place. The fingertip's edge at (46,8.5) becomes (-4,-41.5),
        // then about (-29.7,-29.2), then (-22.3,-21.9), and lands near (13.2,7.6). icon cannot be
        // used because it always centres the glyph.
        s.add(
            fmt("<g transform=\"translate(35.5 29.5) scale(0.75) rotate(-40) translate(-50 -50)\">"
                "%s</g>",
                body.c_str()));
        out.push_back({"UI控件/主界面/task_finger.png", 78, 73, s.str()});
    }
    out.push_back(icon("UI控件/主界面/任务.png", 96, 96, task_scroll, true, 56));
    {
        Svg s(50, 56);  // the red notice dot
        s.def(radial("n", {{0, "#ff7a66"}, {0.7, "#d0321f"}, {1, "#8a1a10"}}, 0.4, 0.35, 0.7));
        // With its stroke the dot reaches 22.5 px from (25,31), so it spans x=2.5 to 47.5 and
        // y=8.5 to 53.5 and stays inside the 50 x 56 picture.
        s.add(
            fmt("<circle cx=\"25\" cy=\"31\" r=\"21\" fill=\"url(#n)\" stroke=\"%s\" "
                "stroke-width=\"3\"/>",
                ink::PAPER_LIGHT));
        out.push_back({"UI控件/主界面/notice_frame.png", 50, 56, s.str()});
        // The width of 14 sets the scale, not the height: k is 0.14, so the mark's bar is 2.8 px
        // wide and the whole mark runs from about y=14 to y=26, centred in the 40 px height.
        out.push_back(icon("UI控件/主界面/notice_mark.png", 14, 40, exclaim, false, 53, 1.0));
    }
    out.push_back(icon("UI控件/主界面/可突破.png", 120, 120, ready, false, 54, 1.0));
    out.push_back(icon("UI控件/主界面/升级.png", 118, 129, level_up, false, 55, 1.0));
    // rider_sheet returns finished SVG text, so the size is given again here and must equal the
    // 740 x 270 it opens its Svg with.
    out.push_back({"UI控件/主界面/飞行角色.png", 740, 270, rider_sheet()});

    // The role card's breakthrough glow (670 x 670 around the card), turned by the card.
    out.push_back(icon(
        "人物模板/突破光效.png", 670, 670,
        [](Svg& s) { return glow(s, "#f6d77a") + ring(s, ink::GOLD_LIGHT, true); }, false, 62,
        1.0));

    // Soft light for the ambient motes.
    out.push_back(icon(
        "特效/光点.png", 32, 32, [](Svg& s) { return glow(s, "#fff6d0"); }, false, 60, 1.0));
    out.push_back(icon(
        "特效/柔光.png", 128, 128, [](Svg& s) { return glow(s, "#f2e6b8"); }, false, 61, 1.0));
}

}  // namespace artgen
