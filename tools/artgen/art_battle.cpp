// The battle view's art: the digit sheets laid out at the glyph regions the floats read,
// the two artifact sheets at the sprite regions the flights cut, and the strike flashes.

#include <cmath>
#include <utility>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Draws the battle pictures as SVG text and appends each to the caller's list with its path and
// pixel size. Digit sheets and flash frames are complete documents, one per call, so their
// gradient ids can repeat between pictures. Artifacts and beast heads are fragments instead, which
// the entry point places several to a sheet. Beasts are composed through a small drawing helper
// that gathers markup in one buffer, where the order of calls is the order of layers. The fixed
// tables at the end tie each glyph and artifact to its rectangle on the sheet.
struct Cell {
    const char* glyph;
    int x, w;
};

std::string digit_sheet(int width, int height, const Cell* cells, int count,
                        const std::vector<std::pair<double, std::string>>& fill,
                        const char* stroke) {
    // The cells arrive as a bare pointer, so the count has to match the caller's array exactly.
    // Cell widths must stay above 8, because the text length below is the width less 8.
    Svg s(width, height);
    s.def(linear("f", fill));
    for (int i = 0; i < count; ++i) {
        const Cell& c = cells[i];
        double size = height * 0.98;
        // The nested svg moves the origin to the cell's left edge, so the glyph is placed in cell
        // coordinates, and it clips whatever overflows, so no glyph can bleed into its neighbour's
        // region. textLength stretches the glyph to the cell less 4 units a side, which makes its
        // width independent of the font: a 53 wide "1" is set 45 wide. The outline reaches 3.5
        // units outwards, within that margin, and paint-order puts it under the fill so that
        // strokes of the digit stay full.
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
    // The divisors vary colour and proportion out of step with each other. The whole pattern
    // repeats after 12, so artifacts i and i + 12 share colours and proportions and differ only
    // through the size of their regions. The index must not be negative, since % would then give a
    // negative subscript.
    const char* blade = blades[index % 6];
    const char* guard = guards[(index / 2) % 6];
    // The 2 unit inset at both ends leaves room for outlines inside the region.
    double cy = y + h / 2.0, left = x + 2, right = x + w - 2;
    // Half the blade's thickness at the guard is 0.18, 0.22 or 0.26 of the height, and the guard
    // stands 0.62 to 0.74 of the way across. For the first region (7, 8, 255, 41) that gives a
    // half thickness of 7.38 and a guard at x = 165.1.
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
    // The guard is centred on guard_x and drawn after the blade, so it covers the blade's square
    // base.
    out += rrect(guard_x - 5, y + h * 0.12, 10, h * 0.76, 4,
                 fmt("fill=\"%s\" stroke=\"#2b2c35\" stroke-width=\"2\"", guard));
    // The grip runs from the guard's right side to 9 units short of the right end, where the tail
    // ball overlaps it. A region too narrow to leave more than 14 units between guard and right
    // end would give it no width.
    out += rrect(guard_x + 5, cy - h * 0.1, right - guard_x - 14, h * 0.2, 3,
                 fmt("fill=\"%s\" stroke=\"#2b2c35\" stroke-width=\"2\"", guard));
    // The radius is capped at 7 so that the ball, centred 7 units in, ends exactly at the inset.
    // The cap applies once the height passes about 32; flatter regions get a smaller ball.
    out +=
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"#2b2c35\" "
            "stroke-width=\"2\"/>",
            num(right - 7).c_str(), num(cy).c_str(), num(std::min(7.0, h * 0.22)).c_str(), blade);
    return out;
}

// One frame of a strike flash: a ring and rays that open and fade.
std::string flash_frame(int size, double t, bool critical) {
    // t is the age of the flash, from 0 at the strike to 1 at the end. The circle's radius grows
    // from 0.18 to 0.48 of the frame, so it stays inside the picture throughout.
    Svg s(size, size);
    const char* core = critical ? "#ffd27a" : "#bfefff";
    const char* edge = critical ? "#ff6a3a" : "#5ab8ff";
    // Stops are written as colour@opacity. The middle stop fades out completely by t = 1, the
    // white centre only falls to 0.2, and the outer stop is fully transparent so that the disc has
    // no hard edge.
    s.def(radial("g", {{0, std::string("#ffffff@") + num(1.0 - t * 0.8)},
                       {0.45, std::string(core) + "@" + num(0.9 * (1.0 - t))},
                       {1, std::string(edge) + "@0"}}));
    double c = size / 2.0, r = size * (0.18 + 0.3 * t);
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#g)\"/>", num(c).c_str(),
              num(c).c_str(), num(r).c_str()));
    int rays = critical ? 10 : 8;
    for (int i = 0; i < rays; ++i) {
        // Rays are spaced evenly round the circle, and the added t * 0.6 twists the whole set by
        // 0.6 radians over the life of the flash.
        double a = i * 6.2831853 / rays + t * 0.6;
        // Rays start halfway out inside the glow and lengthen faster than it grows: their outer
        // end goes from 1.2 to 1.7 times its radius while their opacity falls to 0.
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
// The twelve bosses of the void sea, each its own beast's head (the shell, tails, wings
// or flames that tell them apart stand behind it), drawn in a 256 cell.
struct BeastInk {
    // The one buffer all the methods append to. Whatever must appear behind, such as tails, wings
    // or the ground, has to be added first. Some callers also write to it directly.
    std::string out;
    // A width of 0 gives a fill with no outline, which is how inner ears and tail tips are made.
    void shape(const std::string& d, const std::string& fill, double w = 5) {
        out +=
            fmt("<path d=\"%s\" fill=\"%s\" stroke=\"#1b1a17\" stroke-width=\"%s\" "
                "stroke-linejoin=\"round\"/>",
                d.c_str(), fill.c_str(), num(w).c_str());
    }
    // Takes path data rather than two end points, so several separate strokes can share one call
    // by starting each with M.
    void line(const std::string& d, const std::string& colour, double w, double opacity = 1) {
        out +=
            fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"%s\"/>",
                d.c_str(), colour.c_str(), num(w).c_str(), num(opacity).c_str());
    }
    void oval(double cx, double cy, double rx, double ry, const std::string& fill, double w = 5) {
        out +=
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" "
                "stroke=\"#1b1a17\" stroke-width=\"%s\"/>",
                num(cx).c_str(), num(cy).c_str(), num(rx).c_str(), num(ry).c_str(), fill.c_str(),
                num(w).c_str());
    }
    void dot(double cx, double cy, double r, const std::string& fill) {
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\"/>", num(cx).c_str(),
                   num(cy).c_str(), num(r).c_str(), fill.c_str());
    }
    // A pair of eyes about the centre line: iris, pupil (a slit when `slit`), a glint.
    void eyes(double dx, double y, double r, const std::string& iris, bool slit = false) {
        // Both eyes come from one pass per side about x = 128. The slit is 0.22 by 0.8 of r
        // against an iris 0.9 of r high, so it stays inside: with r = 11 it is 8.8 against 9.9.
        for (int side : {-1, 1}) {
            double cx = 128 + side * dx;
            oval(cx, y, r, r * 0.9, iris, 3);
            if (slit)
                out += fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"#1b1a17\"/>",
                           num(cx).c_str(), num(y).c_str(), num(r * 0.22).c_str(),
                           num(r * 0.8).c_str());
            else
                dot(cx, y, r * 0.5, "#1b1a17");
            // The glint is shifted up and left in both eyes and is not mirrored, so the light
            // appears to come from one direction.
            dot(cx - r * 0.3, y - r * 0.3, r * 0.22, "#ffffff");
        }
    }
    // Pointed ears at ±dx: base half-width w, tip at (dx + lean, tip_y).
    void ears(double dx, double base_y, double w, double lean, double tip_y,
              const std::string& fill, const std::string& inner) {
        // The lean is multiplied by the side, so a positive value tips both ears outwards and a
        // negative one inwards: the boar's -14 moves its left tip from x = 70 to 84.
        for (int side : {-1, 1}) {
            double bx = 128 + side * dx;
            shape(fmt("M%s,%s L%s,%s L%s,%s Z", num(bx - w).c_str(), num(base_y).c_str(),
                      num(bx + side * lean).c_str(), num(tip_y).c_str(), num(bx + w).c_str(),
                      num(base_y).c_str()),
                  fill, 4);
            // The lining is a smaller triangle: 0.45 of the base width, raised 4 units, with its
            // tip 35% of the way down. For a base at 110 and a tip at 58, the lining's tip is at
            // 76.2.
            shape(fmt("M%s,%s L%s,%s L%s,%s Z", num(bx - w * 0.45).c_str(), num(base_y - 4).c_str(),
                      num(bx + side * lean * 0.8).c_str(),
                      num(tip_y + (base_y - tip_y) * 0.35).c_str(), num(bx + w * 0.45).c_str(),
                      num(base_y - 4).c_str()),
                  inner, 0);
        }
    }
    // Tails (or plumes) fanned behind the head from (128, 200).
    void fan(int count, double spread, double length, const std::string& fill,
             const std::string& tip) {
        for (int k = 0; k < count; ++k) {
            // Angles are spread evenly from -spread / 2 to +spread / 2; five tails over 2.4
            // radians stand at -1.2, -0.6, 0, 0.6 and 1.2. A single tail is handled apart because
            // count - 1 would then divide by zero.
            double t = count == 1 ? 0 : -spread / 2 + spread * k / (count - 1);
            // A quarter turn back from the x axis points up, since y grows downwards, so t = 0 is
            // the upright tail.
            double a = -1.5708 + t;
            double ex = 128 + std::cos(a) * length, ey = 200 + std::sin(a) * length;
            // A vector 14 long at right angles to the tail. Scaled by 0.6 it sets the narrow root,
            // and by 1.6 the control points beside the midpoint, so the tail swells in the middle
            // and closes to a point at the tip.
            double nx = -std::sin(a) * 14, ny = std::cos(a) * 14;
            shape(
                fmt("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z", num(128 - nx * 0.6).c_str(),
                    num(200 - ny * 0.6).c_str(), num((128 + ex) / 2 - nx * 1.6).c_str(),
                    num((200 + ey) / 2 - ny * 1.6).c_str(), num(ex).c_str(), num(ey).c_str(),
                    num((128 + ex) / 2 + nx * 1.6).c_str(), num((200 + ey) / 2 + ny * 1.6).c_str(),
                    num(128 + nx * 0.6).c_str(), num(200 + ny * 0.6).c_str()),
                fill, 3.5);
            // The ball sits 10 units back from the tip with a radius of 9, so the point of the
            // tail still shows beyond it.
            oval(ex - std::cos(a) * 10, ey - std::sin(a) * 10, 9, 9, tip, 0);
        }
    }
    // Feathered wings spread behind, from the head's sides.
    void wings(const std::string& fill, const std::string& edge) {
        for (int side : {-1, 1}) {
            // X turns a distance from the centre line into a coordinate and flips it with the
            // side, so one outline serves both wings. The roots start 40 to 60 units out and need
            // a head drawn afterwards to cover them.
            auto X = [side](double x) { return num(128 + side * x); };
            shape("M" + X(40) + ",150 C" + X(80) + ",80 " + X(110) + ",50 " + X(122) + ",40 L" +
                      X(116) + ",86 L" + X(124) + ",92 L" + X(112) + ",128 L" + X(118) + ",136 L" +
                      X(96) + ",170 L" + X(60) + ",188 Z",
                  fill, 4);
            line("M" + X(60) + ",140 L" + X(110) + ",66 M" + X(70) + ",160 L" + X(106) + ",118",
                 edge, 3, 0.8);
        }
    }
    void fangs(double y, double dx, double len) {
        // Each fang is a triangle 12 wide with its flat base at y and its point len below. Call
        // this after the mouth or muzzle, or the fangs end up hidden beneath it.
        for (int side : {-1, 1})
            shape(fmt("M%s,%s L%s,%s L%s,%s Z", num(128 + side * dx - 6).c_str(), num(y).c_str(),
                      num(128 + side * dx).c_str(), num(y + len).c_str(),
                      num(128 + side * dx + 6).c_str(), num(y).c_str()),
                  "#fbf4e2", 2.5);
    }
};

std::string beast_head(double x, double y, double size, int index) {
    const char* grounds[12] = {"#6f9a8a", "#b8846a", "#8a9a6a", "#c9a0c8", "#a08a5a", "#c08a4a",
                               "#d87a4a", "#8a7a5a", "#8a8aa0", "#b0a070", "#6a8ab8", "#6aa08a"};
    BeastInk b;
    // This assigns rather than appends, so it must come before any drawing. The ground is then the
    // lowest layer, and it leaves 8 units clear on every side of the cell.
    b.out =
        rrect(8, 8, 240, 240, 28, fmt("fill=\"%s\" fill-opacity=\"0.45\"", grounds[index % 12]));
    // The index wraps at 12, the same as for the ground colour, so beast and ground stay paired.
    switch (index % 12) {
        case 0: {  // 负甲旋龟: a mossy domed shell, the old head thrust out below it.
            b.oval(128, 112, 96, 70, "#5e6e3a");
            // Each plate is drawn with relative steps from its left corner and is 40 wide. Starts
            // at x 64, 108 and 152 leave gaps of 4 and put the middle plate on the centre line.
            for (int k = -1; k <= 1; ++k)
                b.shape(fmt("M%s,92 l20,-12 l20,12 l0,24 l-20,12 l-20,-12 Z",
                            num(108 + k * 44).c_str()),
                        "#7f8c4a", 3);
            b.line("M44,128 Q128,160 212,128", "#c9b16a", 5);
            b.oval(128, 176, 50, 44, "#8fa07a");
            b.line("M92,170 Q104,176 110,168 M146,168 Q152,176 164,170", "#4e5a3a", 3, 0.8);
            b.eyes(24, 168, 9, "#e8c040");
            b.line("M108,200 Q128,210 148,200", "#1b1a17", 4);
            b.shape("M120,198 L128,208 L136,198 Z", "#d8c890", 2);
            break;
        }
        case 1: {  // 裂风之狰: a red leopard, one horn, five tails whipping behind.
            // Tails go first because the head oval, added later, hides the point at (128, 200)
            // where they meet.
            b.fan(5, 2.4, 110, "#b0482a", "#f2d98e");
            b.ears(52, 110, 18, 10, 58, "#b0482a", "#f0c0a0");
            b.oval(128, 150, 70, 62, "#c4582e");
            // Only the first element names std::pair; the list's type is deduced from it and the
            // remaining braces convert to match.
            for (auto [dx, dy] :
                 {std::pair{-40, 122}, {38, 118}, {-52, 160}, {50, 158}, {-20, 104}})
                b.dot(128 + dx, dy, 6, "#5a1e10");
            b.shape("M120,96 L128,44 L136,96 Z", "#f2e6c0", 3);
            b.eyes(28, 142, 11, "#f2c040", true);
            b.oval(128, 182, 30, 20, "#f0d8b8", 3);
            b.fangs(188, 14, 16);
            break;
        }
        case 2: {  // 云啸狌狌: a grey ape of the clouds, mane all round, mouth open in a howl.
            Rng rng(41);
            std::string d;
            for (int i = 0; i <= 24; ++i) {
                // Odd points reach out to about 98 and even ones to about 84, making twelve tufts.
                // The 5% jitter cannot swap them, since the longest hollow is 88.2 and the
                // shortest peak 93.1.
                double a = 6.2832 * i / 24, r = (i % 2 ? 98 : 84) * rng.range(0.95, 1.05);
                d += (i == 0 ? "M" : " L") + num(128 + std::cos(a) * r) + "," +
                     num(140 + std::sin(a) * r);
            }
            b.shape(d + " Z", "#7a7a82", 4);
            b.oval(52, 140, 16, 20, "#c8a890", 4);
            b.oval(204, 140, 16, 20, "#c8a890", 4);
            b.oval(128, 146, 56, 62, "#d8b898");
            b.line("M88,118 Q106,108 120,120 M136,120 Q150,108 168,118", "#1b1a17", 5);
            b.eyes(22, 132, 9, "#e88a2a");
            b.oval(128, 184, 20, 18, "#6a1e1e", 4);
            // The fangs hang from y = 170 to 180, inside the open mouth, which starts at 166, so
            // they must follow it.
            b.fangs(170, 10, 10);
            break;
        }
        case 3: {  // 九尾天狐: a white fox, nine tails fanned behind, a mark on the brow.
            // Nine tails over 3.0 radians open to nearly a half circle, with 0.375 between
            // neighbours. The length of 112 keeps the lowest tips inside the ground square.
            b.fan(9, 3.0, 112, "#f3ead8", "#f2a040");
            b.ears(48, 116, 20, 8, 46, "#f6efe0", "#e8a0a0");
            b.shape("M60,120 Q128,92 196,120 Q190,178 128,222 Q66,178 60,120 Z", "#fbf6ea");
            b.shape("M128,100 L120,118 L128,130 L136,118 Z", "#c4233e", 2);
            b.eyes(30, 148, 10, "#e8a020", true);
            b.line("M96,138 L82,132 M160,138 L174,132", "#c4233e", 3);
            b.oval(128, 206, 8, 6, "#1b1a17", 0);
            break;
        }
        case 4: {  // 踏府当康: a tusked boar with a broad snout.
            b.ears(58, 108, 20, -14, 72, "#6a4a2a", "#c89070");
            b.oval(128, 146, 78, 70, "#7e5a34");
            for (int k = -2; k <= 2; ++k)
                b.line(fmt("M%s,84 l-4,-14", num(128 + k * 14).c_str()), "#3a2614", 4);
            b.eyes(34, 130, 9, "#e0a030");
            b.oval(128, 178, 36, 26, "#d8a888");
            b.oval(116, 178, 6, 9, "#3a2614", 0);
            b.oval(140, 178, 6, 9, "#3a2614", 0);
            // Each tusk curves outwards from beside the snout to a point at y = 150 and back.
            // Every x is built from the side, so the two are true mirror images.
            for (int side : {-1, 1})
                b.shape(fmt("M%s,196 Q%s,182 %s,150 Q%s,186 %s,204 Z", num(128 + side * 34).c_str(),
                            num(128 + side * 64).c_str(), num(128 + side * 58).c_str(),
                            num(128 + side * 52).c_str(), num(128 + side * 40).c_str()),
                        "#fbf4e2", 3);
            break;
        }
        case 5: {  // 吞阵穷奇: a winged tiger with black stripes.
            b.wings("#5a4a6a", "#c8b8e0");
            b.ears(54, 108, 17, 6, 70, "#e08a30", "#f8d8a8");
            b.oval(128, 152, 68, 60, "#e89038");
            for (int side : {-1, 1}) {
                auto X = [side](double x) { return num(128 + side * x); };
                b.line("M" + X(66) + ",138 L" + X(44) + ",146 M" + X(64) + ",164 L" + X(42) +
                           ",168 M" + X(12) + ",98 L" + X(18) + ",118",
                       "#1b1a17", 5);
            }
            b.eyes(26, 144, 11, "#9ad040", true);
            b.oval(128, 182, 30, 18, "#fbeed8", 3);
            b.fangs(186, 13, 18);
            break;
        }
        case 6: {  // 焚天毕方: a one-footed crane wreathed in flame, a long pale beak.
            b.fan(7, 2.2, 106, "#e8602a", "#ffd24a");
            b.oval(128, 140, 56, 58, "#2a6aa0");
            b.shape("M128,86 Q112,50 128,30 Q140,54 150,40 Q154,70 136,90 Z", "#e8402a", 3);
            b.oval(128, 150, 30, 30, "#e84a3a", 3);
            b.eyes(30, 128, 9, "#ffd24a");
            b.shape("M116,150 L128,226 L140,150 Z", "#f2e6c0", 3);
            break;
        }
        case 7: {  // 噬星饕餮: a bronze mask, curled horns, a maw that swallows stars.
            // The coordinates are ints to suit the %d below; fractional positions would have to go
            // through num() and %s. Each star starts at its top point, and the rest of the outline
            // is relative to that.
            for (auto [sx, sy] : {std::pair{36, 44}, {214, 52}, {30, 210}, {222, 200}})
                b.shape(
                    fmt("M%d,%d l5,12 l12,2 l-10,8 l4,12 l-11,-7 l-11,7 l4,-12 l-10,-8 l12,-2 Z",
                        sx, sy - 12),
                    "#f2d98e", 2);
            for (int side : {-1, 1}) {
                auto X = [side](double x) { return num(128 + side * x); };
                b.shape("M" + X(30) + ",96 C" + X(60) + ",40 " + X(110) + ",50 " + X(98) + ",96 C" +
                            X(92) + ",74 " + X(66) + ",72 " + X(50) + ",104 Z",
                        "#c99a3c", 4);
            }
            b.shape("M48,110 Q128,80 208,110 L196,196 Q128,226 60,196 Z", "#8a6220");
            b.line("M70,118 Q128,100 186,118", "#f2d98e", 3);
            b.eyes(38, 134, 13, "#e8402a");
            b.shape("M76,170 Q128,150 180,170 Q128,214 76,170 Z", "#3a0e0a", 4);
            // Five teeth, 14 wide and 16 apart, hang over the dark maw and so have to be added
            // after it.
            for (int k = 0; k < 5; ++k)
                b.shape(fmt("M%s,166 l7,14 l7,-14 Z", num(86 + k * 16).c_str()), "#fbf4e2", 2);
            break;
        }
        case 8: {  // 劫声蛊雕: a horned eagle with a hooked beak.
            // The horn is added before the head, whose top edge at y = 66 then covers the horn's
            // base at 82 to 84.
            b.shape("M114,84 L126,22 L144,82 Z", "#f2e6c0", 3);
            b.shape("M62,150 Q62,70 128,66 Q194,70 194,150 Q180,206 128,214 Q76,206 62,150 Z",
                    "#8a6a48");
            b.line("M84,96 l16,14 M172,96 l-16,14 M78,130 l18,6 M178,130 l-18,6", "#d8c0a0", 3,
                   0.8);
            b.eyes(32, 128, 12, "#f0c020");
            // The brows slope down towards the beak and go on after the eyes, pressing on their
            // upper edge to make the glare.
            b.line("M88,112 L120,124 M168,112 L136,124", "#1b1a17", 5);
            b.shape("M108,146 Q128,134 148,146 Q150,186 128,202 Q136,170 108,162 Z", "#e8c040",
                    3.5);
            break;
        }
        case 9: {  // 无相混沌: a faceless round bulk, four wings, six little legs.
            for (int side : {-1, 1})
                for (int k = 0; k < 2; ++k) {
                    auto X = [side](double x) { return num(128 + side * x); };
                    // Two pairs of wings, rooted at y 112 and 152. Their inner edge is 70 units
                    // from the centre, just under the body's 74, so the body added below hides the
                    // joins.
                    double y0 = 112 + k * 40;
                    b.shape("M" + X(70) + "," + num(y0) + " Q" + X(120) + "," + num(y0 - 40) + " " +
                                X(116) + "," + num(y0 + 10) + " Q" + X(96) + "," + num(y0 + 8) +
                                " " + X(70) + "," + num(y0 + 24) + " Z",
                            "#d8a040", 3.5);
                }
            // Legs stand 28, 44 and 60 units from the centre on each side and splay outwards by 6.
            for (int k = -1; k <= 1; ++k)
                for (int side : {-1, 1})
                    b.line(fmt("M%s,204 l%s,24", num(128 + side * (20 + k * 16 + 24)).c_str(),
                               num(side * 6.0).c_str()),
                           "#1b1a17", 6);
            b.oval(128, 148, 74, 66, "#e0602a");
            b.line("M78,130 Q128,96 178,130 M84,162 Q128,190 172,162 M104,148 Q128,132 152,148",
                   "#ffd24a", 5, 0.85);
            break;
        }
        case 10: {  // 雷海之夔: a one-horned storm bull, thunder about its head.
            // Only the starting point is mirrored here. The relative steps are the same on both
            // sides, so the two bolts have one shape and lean the same way.
            for (int side : {-1, 1})
                b.shape(fmt("M%s,40 l-14,34 l14,0 l-16,38 l34,-46 l-14,0 l12,-26 Z",
                            num(128 + side * 84).c_str()),
                        "#ffe060", 3);
            b.shape("M118,90 Q108,48 128,30 Q126,60 140,90 Z", "#d8d0c0", 3);
            b.oval(66, 118, 20, 12, "#5a6a8a", 4);
            b.oval(190, 118, 20, 12, "#5a6a8a", 4);
            b.oval(128, 146, 62, 64, "#4a5a7a");
            b.eyes(26, 134, 11, "#60d0ff");
            b.oval(128, 184, 36, 24, "#8a9ab8", 4);
            b.oval(116, 184, 5, 7, "#1b1a17", 0);
            b.oval(140, 184, 5, 7, "#1b1a17", 0);
            break;
        }
        // This takes index 11 through default, so the switch leaves no index without a beast.
        default: {  // 天门应龙: a green-gold dragon, antlers, whiskers, wings at its back.
            b.wings("#2f8a68", "#f2d98e");
            for (int side : {-1, 1}) {
                auto X = [side](double x) { return num(128 + side * x); };
                // The main beam and both tines of an antler are strokes of one path, added before
                // the face so that the face overlaps their roots.
                b.line("M" + X(26) + ",100 L" + X(52) + ",44 M" + X(44) + ",62 L" + X(70) +
                           ",54 M" + X(38) + ",76 L" + X(20) + ",58",
                       "#c99a3c", 8);
            }
            b.shape("M70,120 Q128,88 186,120 Q196,170 170,196 L86,196 Q60,170 70,120 Z", "#3a9a6a");
            b.line("M86,112 Q128,98 170,112", "#f2d98e", 4);
            b.eyes(30, 138, 11, "#ffd24a", true);
            b.oval(128, 184, 40, 24, "#7ac09a", 4);
            b.line("M92,186 Q60,200 48,230 M164,186 Q196,200 208,230", "#f2d98e", 4);
            b.fangs(198, 16, 12);
            break;
        }
    }
    // The rightmost transform applies first: the 256 unit drawing is scaled to size, then moved,
    // so x and y are in the sheet's own units and are not scaled.
    return fmt("<g transform=\"translate(%s %s) scale(%s)\">", num(x).c_str(), num(y).c_str(),
               num(size / 256.0).c_str()) +
           b.out + "</g>";
}

}  // namespace

void add_battle_view_art(Pictures& out) {
    // Spacing and widths are uneven, so x cannot be computed from a digit's position. Glyphs are
    // strings rather than chars because the last two take several bytes each. The last cell ends
    // at 1538 on a sheet 1540 wide.
    const Cell damage[14] = {{"-", 7, 55},      {".", 99, 34},   {"0", 176, 82},  {"1", 294, 53},
                             {"2", 378, 74},    {"3", 493, 74},  {"4", 601, 83},  {"5", 723, 76},
                             {"6", 835, 80},    {"7", 957, 78},  {"8", 1068, 79}, {"9", 1186, 75},
                             {"万", 1297, 100}, {"亿", 1439, 99}};
    const Cell heal[11] = {{"+", 6, 53},   {"0", 118, 72},  {"1", 235, 43}, {"2", 319, 66},
                           {"3", 432, 67}, {"4", 543, 74},  {"5", 662, 69}, {"6", 776, 71},
                           {"7", 899, 68}, {"8", 1009, 70}, {"9", 1127, 66}};
    out.push_back(
        {"UI控件/战斗/普通伤害数字.png", 1540, 119,
         digit_sheet(1540, 119, damage, 14, {{0, "#fff6e0"}, {1, "#f2b45a"}}, "#5a1a0e")});
    // The critical sheet reuses the normal sheet's cells and size, so one set of regions fits both
    // and only the colours differ.
    out.push_back({"UI控件/战斗/暴击伤害数字.png", 1540, 119,
                   digit_sheet(1540, 119, damage, 14,
                               {{0, "#fff1a8"}, {0.5, "#ff9a3a"}, {1, "#d8261c"}}, "#3a0a06")});
    out.push_back({"UI控件/战斗/恢复数字.png", 1195, 110,
                   digit_sheet(1195, 110, heal, 11, {{0, "#eaffe8"}, {1, "#4fce6a"}}, "#0e3a1a")});
    // Each row is x, y, width and height. The first twelve rows belong to the first sheet and the
    // rest to the second.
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
            // The same running index picks the region and the look: sheet 1, i = 3 reads row 15,
            // (9, 105, 240, 57), and draws artifact 15 there.
            const int* r = regions[sheet * 12 + i];
            s.add(artifact_shape(r[0], r[1], r[2], r[3], sheet * 12 + i));
        }
        out.push_back({fmt("UI控件/战斗/artifact_sheet_%d.png", sheet + 1), 736, 384, s.str()});
    }
    // Three sheets of four cells cover beasts 0 to 11 in order; beast 11 is cell 3 of the last
    // sheet, at (256, 256).
    for (int sheet = 0; sheet < 3; ++sheet) {
        Svg s(512, 512);
        for (int cell = 0; cell < 4; ++cell)
            s.add(beast_head((cell % 2) * 256.0, (cell / 2) * 256.0, 256, sheet * 4 + cell));
        out.push_back({fmt("UI控件/秘境地图/秘境怪物%d.png", sheet + 1), 512, 512, s.str()});
    }
    // Dividing by one less than the frame count makes the first frame t = 0 and the last exactly t
    // = 1. The divisor is a double, since integer division would give 0 for every frame but the
    // last.
    for (int i = 1; i <= 12; ++i)
        out.push_back({fmt("特效/hit_normal_frames/hit_normal_%02d.png", i), 160, 160,
                       flash_frame(160, (i - 1) / 11.0, false)});
    // The critical flash covers the same range of t in five frames, in steps of 0.25.
    for (int i = 1; i <= 5; ++i)
        out.push_back({fmt("特效/hit_critical_frames/hit_critical_%02d.png", i), 200, 200,
                       flash_frame(200, (i - 1) / 4.0, true)});
}

}  // namespace artgen
