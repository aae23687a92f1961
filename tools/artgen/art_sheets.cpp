// Item frames by quality and the icon sheets the icon catalogs cut: each picture lies in
// the region its catalog names, its colour from the level colour of its tier.

#include <functional>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Draws the item frames and icon sheets as SVG text and appends them to the picture list. For a
// typical sheet the code lists one box per picture, has tier_fill register a gradient in the
// sheet's Svg, hands the returned url(#id) to a design function, and lets fit or fill_box move the
// 100 unit design into its box. A gradient has to be registered in the same Svg that receives the
// shapes, under an id not used twice there, which is why ids end in the tier number. Tiers count
// from 1, while the box tables count from 0.
struct Box {
    double x, y, w, h;
};

// Tier 1..8 -> the level colour and a darker partner; 8 is the rainbow gradient.
std::string tier_fill(Svg& s, int tier, const std::string& id) {
    // Clamping keeps the table index between 0 and 7: tier 0 gives 0 and tier 12 gives 7.
    int i = std::max(1, std::min(8, tier)) - 1;
    // Index 7 has fixed rainbow colours and runs corner to corner, so the level colour tables are
    // not read for tier 8.
    if (i == 7) {
        s.def(linear(id, {{0, "#f6b24a"}, {0.35, "#e16211"}, {0.7, "#c4233e"}, {1, "#49158c"}}, 0,
                     0, 1, 1));
    } else {
        // The pure level colour sits at 55% of the run, with a lighter tone before it and a darker
        // one after, so the shape looks lit yet keeps its tier colour.
        s.def(linear(id,
                     {{0, mix(LEVEL[i], "#ffffff", 0.45)},
                      {0.55, LEVEL[i]},
                      {1, mix(LEVEL[i], LEVEL_DEEP[i], 0.7)}},
                     0, 0, 0.6, 1));
    }
    // The result is a reference and not a colour. It resolves only inside the document that holds
    // the gradient, and it cannot be handed to mix.
    return "url(#" + id + ")";
}

// The shared pen for the designs. Passing "none" as the fill turns a closed shape into a line
// drawing, and the width is in design units, so it grows with the scale the box applies.
std::string path(const std::string& d, const std::string& fill, double width = 4,
                 const std::string& line = ink::INK) {
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), fill.c_str(), line.c_str(), num(width).c_str());
}

// Maps a 100 x 100 design into the box, aspect kept, centred, with a margin.
std::string fit(const Box& b, const std::string& body, double margin = 0.04) {
    // The shorter side decides the scale, so the design stays square. A 321 x 329 box with no
    // margin gives side 321, scale 3.21 and a shift of 4 pixels down to centre it.
    double side = std::min(b.w, b.h) * (1 - 2 * margin);
    double k = side / 100.0;
    return fmt("<g transform=\"translate(%s %s) scale(%.4f)\">%s</g>",
               num(b.x + (b.w - side) / 2).c_str(), num(b.y + (b.h - side) / 2).c_str(), k,
               body.c_str());
}
// Stretches a 100 x 100 design over the whole box.
std::string fill_box(const Box& b, const std::string& body) {
    // The axes scale separately, so outlines stretch as well: in a 203 x 382 box a 4 unit line is
    // about 8 pixels across on upright edges and 15 on level ones.
    return fmt("<g transform=\"translate(%s %s) scale(%.4f %.4f)\">%s</g>", num(b.x).c_str(),
               num(b.y).c_str(), b.w / 100.0, b.h / 100.0, body.c_str());
}

// Two thin diamonds cross at the point, one upright and one level. Each reaches r along its length
// and 0.3 r to the sides.
std::string sparkle(double x, double y, double r) {
    return fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"#ffffff\" opacity=\"0.85\"/>",
               num(x).c_str(), num(y - r).c_str(), num(x + r * 0.3).c_str(), num(y).c_str(),
               num(x).c_str(), num(y + r).c_str(), num(x - r * 0.3).c_str(), num(y).c_str()) +
           fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"#ffffff\" opacity=\"0.85\"/>",
               num(x - r).c_str(), num(y).c_str(), num(x).c_str(), num(y - r * 0.3).c_str(),
               num(x + r).c_str(), num(y).c_str(), num(x).c_str(), num(y + r * 0.3).c_str());
}

// ---- designs (100 x 100 unless said)
std::string crystal_design(const std::string& fill) {
    // The shards overlap in drawing order: the middle one covers the left, and the right one
    // covers the middle. The white line starts at the tip of the middle shard to suggest a facet.
    return path("M28,92 L14,50 L30,18 L44,48 Z", fill) +
           path("M50,96 L36,44 L54,4 L72,44 L62,96 Z", fill) +
           path("M72,92 L66,52 L82,28 L92,58 Z", fill) +
           path("M54,4 L58,44 L50,96", "none", 2, "#ffffff") + sparkle(30, 30, 8) +
           sparkle(76, 40, 6);
}
std::string herb_design(const std::string& fill, int tier) {
    std::string out = path("M50,96 C48,70 52,50 50,30", "none", 5, ink::JADE_DEEP);
    // Four leaves climb the stem at y 80, 66, 52 and 38. Even passes go left and odd ones right,
    // and side flips the x offsets so one outline serves both.
    for (int i = 0; i < 4; ++i) {
        double y = 80 - i * 14;
        int side = i % 2 ? 1 : -1;
        out +=
            path(fmt("M50,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s 50,%s Z", num(y).c_str(),
                     num(50 + side * 14).c_str(), num(y - 16).c_str(), num(50 + side * 34).c_str(),
                     num(y - 14).c_str(), num(50 + side * 40).c_str(), num(y - 22).c_str(),
                     num(50 + side * 30).c_str(), num(y - 2).c_str(), num(50 + side * 14).c_str(),
                     num(y + 2).c_str(), num(y).c_str()),
                 i % 2 ? "#5aa86a" : "#3d8a52", 3);
    }
    // Integer division adds a petal at each even tier: 4 at tier 1, 5 at tiers 2 and 3, 8 at tier
    // 8.
    int petals = 4 + tier / 2;
    for (int k = 0; k < petals; ++k) {
        // Sine for x and minus cosine for y start the ring at the top, at (50, 10), and go
        // clockwise. Turning each ellipse by the same angle, converted to degrees, points its long
        // axis away from the centre.
        double a = k * 6.2831853 / petals;
        out +=
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"9\" ry=\"14\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2.5\" "
                "transform=\"rotate(%s %s %s)\"/>",
                num(50 + std::sin(a) * 12).c_str(), num(22 - std::cos(a) * 12).c_str(),
                fill.c_str(), ink::INK, num(a * 57.2958).c_str(),
                num(50 + std::sin(a) * 12).c_str(), num(22 - std::cos(a) * 12).c_str());
    }
    // The heart of the flower is added last because the petals, 14 long from centres only 12 away,
    // reach across the middle.
    return out +
           fmt("<circle cx=\"50\" cy=\"22\" r=\"7\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
               ink::GOLD_LIGHT, ink::INK);
}
std::string pill_design(const std::string& fill, int kind) {
    // Eight kinds: round, oval, twin, ringed, faceted, swirl, flame, lotus.
    std::string out;
    // Kind 0 has no case and takes the default, the plain round pill, as would a number outside 1
    // to 7.
    switch (kind) {
        case 1:
            out =
                fmt("<ellipse cx=\"50\" cy=\"54\" rx=\"40\" ry=\"30\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"4\"/>",
                    fill.c_str(), ink::INK);
            break;
        case 2:
            out =
                fmt("<circle cx=\"36\" cy=\"56\" r=\"26\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"4\"/><circle cx=\"64\" cy=\"50\" r=\"26\" fill=\"%s\" "
                    "stroke=\"%s\" stroke-width=\"4\"/>",
                    fill.c_str(), ink::INK, fill.c_str(), ink::INK);
            break;
        case 3:
            // The ring is drawn whole after the ball, so it passes in front of it all the way
            // round.
            out =
                fmt("<circle cx=\"50\" cy=\"52\" r=\"36\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"4\"/><ellipse cx=\"50\" cy=\"52\" rx=\"46\" ry=\"12\" "
                    "fill=\"none\" stroke=\"%s\" stroke-width=\"4\"/>",
                    fill.c_str(), ink::INK, ink::GOLD);
            break;
        case 4:
            out = path("M50,12 L84,36 L76,82 L24,82 L16,36 Z", fill) +
                  path("M50,12 L50,82 M16,36 L84,36", "none", 2, "#ffffff");
            break;
        case 5:
            out = fmt("<circle cx=\"50\" cy=\"52\" r=\"38\" fill=\"%s\" stroke=\"%s\" "
                      "stroke-width=\"4\"/>",
                      fill.c_str(), ink::INK) +
                  path("M30,52 C30,34 56,30 60,46 C64,60 46,64 44,54", "none", 4, "#ffffff");
            break;
        case 6:
            out = path(
                "M50,8 C66,30 84,44 80,66 C76,86 60,94 50,94 C40,94 24,86 20,66 C16,44 34,30 50,8 "
                "Z",
                fill);
            break;
        case 7:
            out = path(
                      "M50,90 C24,88 10,70 20,54 C30,62 36,60 40,50 C44,60 56,60 60,50 C64,60 "
                      "70,62 80,54 C90,70 76,88 50,90 Z",
                      fill) +
                  fmt("<circle cx=\"50\" cy=\"40\" r=\"16\" fill=\"%s\" stroke=\"%s\" "
                      "stroke-width=\"3\"/>",
                      fill.c_str(), ink::INK);
            break;
        default:
            out =
                fmt("<circle cx=\"50\" cy=\"52\" r=\"38\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"4\"/>",
                    fill.c_str(), ink::INK);
            break;
    }
    // One highlight at (38, 38) serves the eight kinds, so a new shape has to cover that spot or
    // the gleam will float beside it.
    return out +
           "<ellipse cx=\"38\" cy=\"38\" rx=\"10\" ry=\"6\" fill=\"#ffffff\" opacity=\"0.6\"/>";
}
// A gourd bottle holding pills, for the tall pill regions.
std::string pill_bottle(const std::string& fill, int tier) {
    std::string out = path(
        "M50,10 C42,10 40,22 46,28 C26,34 22,58 34,70 C20,78 20,96 50,98 C80,96 80,78 66,70 C78,58 "
        "74,34 54,28 C60,22 58,10 50,10 Z",
        fill);
    out += path("M44,28 Q50,32 56,28", "none", 4, ink::CINNABAR);
    out += path("M42,6 H58 V12 H42 Z", ink::GOLD_DEEP, 2.5);
    // Within this design the tier only decides the sparkles. The other difference between tiers
    // comes from the fill passed in.
    if (tier >= 5) out += sparkle(70, 20, 7) + sparkle(28, 52, 5);
    return out +
           "<ellipse cx=\"40\" cy=\"50\" rx=\"5\" ry=\"10\" fill=\"#ffffff\" opacity=\"0.4\"/>";
}
std::string sand_design(const std::string& fill) {
    // Drawn in a 100 x 50 design.
    return path("M4,46 C14,30 30,14 50,10 C70,14 86,30 96,46 Z", fill) +
           path("M22,40 C30,32 38,30 46,32 M56,26 C64,28 72,34 78,40", "none", 2, "#ffffff") +
           sparkle(40, 20, 5) + sparkle(66, 30, 4);
}
std::string dusty_design(int tier) {
    // Only two dull browns are used, split between tiers 4 and 5, so tiers 1 to 4 give identical
    // pictures and so do 5 to 8. Plain colours need no gradient, hence no Svg parameter.
    std::string fill = tier >= 5 ? "#8a6a44" : "#7a6a58";
    return path("M14,40 L50,22 L86,40 L86,80 L50,96 L14,80 Z", fill) +
           path("M14,40 L50,58 L86,40 M50,58 V96", "none", 3) +
           path("M30,32 L66,50", "none", 6, "#c9b58e") +
           fmt("<ellipse cx=\"50\" cy=\"44\" rx=\"30\" ry=\"10\" fill=\"#d8d0c0\" "
               "opacity=\"0.35\"/>");
}
std::string star_design(const std::string& fill) {
    const char* d = "M50,6 L62,38 L96,38 L68,58 L78,92 L50,72 L22,92 L32,58 L4,38 L38,38 Z";
    // A pale halo behind the inked star: a deep tier's star stays seen on a dark tip.
    return path(d, "none", 10, ink::PAPER_LIGHT) + path(d, fill, 4);
}
std::string stone_pile(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        // The row is centred on x 50 and odd stones sit 16 higher. Three stones land at (34, 66),
        // (50, 50) and (66, 66), with later ones overlapping earlier ones. A count of zero returns
        // an empty string.
        double x = 50 + (i - (n - 1) / 2.0) * 16 + (i % 2 ? 0 : 0), y = 66 - (i % 2) * 16;
        out +=
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"20\" ry=\"16\" fill=\"#8d9ca6\" stroke=\"%s\" "
                "stroke-width=\"3\"/>"
                "<circle cx=\"%s\" cy=\"%s\" r=\"5\" fill=\"%s\"/>",
                num(x).c_str(), num(y).c_str(), ink::INK, num(x).c_str(), num(y).c_str(),
                ink::JADE_LIGHT);
    }
    return out;
}

// An item frame of one tier (204 x 204 at x, y): ink square, coloured inner rim, corner
// ornaments rising with tier.
std::string item_frame(Svg& s, double x, double y, int tier) {
    // The tier has to be 1 to 8 here: this index is used as it is, without the clamp that
    // tier_fill applies.
    int i = tier - 1;
    std::string fill = tier_fill(s, tier, fmt("if%d", tier));
    // A pale version of the level colour backs the item. Tier 8 uses two colours of its rainbow
    // instead. The ids carry the tier because the eight frames share one Svg.
    s.def(radial(fmt("ib%d", tier),
                 {{0, mix(i == 7 ? "#e16211" : LEVEL[i], "#ffffff", 0.7)},
                  {1, mix(i == 7 ? "#49158c" : LEVEL[i], "#ffffff", 0.25)}},
                 0.5, 0.45, 0.7));
    std::string out;
    out += rrect(x + 6, y + 6, 192, 192, 18,
                 fmt("fill=\"url(#ib%d)\" stroke=\"%s\" stroke-width=\"6\"", tier, ink::INK));
    // The rim thickens with tier through integer division: 5 at tier 1, 6 at tiers 2 and 3, 9 at
    // tier 8.
    out +=
        rrect(x + 15, y + 15, 174, 174, 12,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%d\"", fill.c_str(), 5 + tier / 2));
    // Corner curls begin at tier 3 in jade and turn gold at tier 5, growing from 28 to 38 units
    // between tiers 3 and 8.
    if (tier >= 3) {
        std::string c = tier >= 5 ? ink::GOLD : ink::JADE;
        // Offsets 18 and 186 lie equally far from the two sides of the 204 square. The sign
        // arguments mirror the one curl into the four corners.
        for (int sx : {0, 1})
            for (int sy : {0, 1})
                out += corner_curl(x + (sx ? 186 : 18), y + (sy ? 186 : 18), 22 + tier * 2,
                                   sx ? -1 : 1, sy ? -1 : 1, c, 4);
    }
    // Gems at the middle of the top and bottom edges mark tiers 7 and 8. The loop has a single
    // value, x + 102, half the frame's width.
    if (tier >= 7)
        for (double gx : {x + 102})
            out += gem(gx, y + 12, 12, 10, "#ffffff", tier == 8 ? "#c4233e" : ink::CINNABAR,
                       ink::INK, 2.5) +
                   gem(gx, y + 192, 12, 10, "#ffffff", tier == 8 ? "#49158c" : ink::CINNABAR,
                       ink::INK, 2.5);
    return out;
}

}  // namespace

void add_sheets(Pictures& out) {
    {
        Svg s(442, 882);
        // Top left corners in tier order. The last frame ends at 238 + 204 = 442 and 678 + 204 =
        // 882, which is exactly the sheet's size.
        const int at[8][2] = {{0, 0},   {238, 0},   {0, 226}, {238, 226},
                              {0, 452}, {238, 452}, {0, 678}, {238, 678}};
        for (int t = 1; t <= 8; ++t) s.add(item_frame(s, at[t - 1][0], at[t - 1][1], t));
        out.push_back({"UI控件/宝库/物品框/物品等级框.png", 442, 882, s.str()});
    }
    {
        Svg s(204, 204);
        // The two squares repeat the geometry of item_frame, so this locked frame can take the
        // place of an item frame without a shift.
        s.add(rrect(6, 6, 192, 192, 18,
                    fmt("fill=\"#6d6a64\" stroke=\"%s\" stroke-width=\"6\"", ink::INK)));
        s.add(
            rrect(15, 15, 174, 174, 12,
                  "fill=\"none\" stroke=\"#9a968c\" stroke-width=\"4\" stroke-dasharray=\"12 8\""));
        s.add(
            fmt("<g transform=\"translate(72 66) scale(2)\"><path d=\"M12,14 v-6 a8,8 0 0 1 16,0 "
                "v6\" fill=\"none\" "
                "stroke=\"%s\" stroke-width=\"4\"/><rect x=\"6\" y=\"14\" width=\"28\" "
                "height=\"22\" rx=\"4\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2.5\"/></g>",
                ink::INK, ink::GOLD, ink::INK));
        out.push_back({"UI控件/宝库/物品框/未解锁物品框.png", 204, 204, s.str()});
    }
    // Facility material sheets: three or four columns, two rows, 443.5 apart.
    auto grid = [](int cols, int rows, Box cell, double pitch) {
        // Boxes are listed row by row, so entry t - 1 belongs to tier t. With three columns, tier
        // 4 opens the second row. One pitch serves both directions.
        std::vector<Box> boxes;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                boxes.push_back({cell.x + c * pitch, cell.y + r * pitch, cell.w, cell.h});
        return boxes;
    };
    {
        Svg s(1331, 887);
        auto boxes = grid(3, 2, {68, 73, 321, 329}, 443.5);
        // Six crystals take the colours of tiers 2 to 7, while box and id still count from 1. The
        // first level colour and the rainbow do not appear on this sheet.
        for (int t = 1; t <= 6; ++t)
            s.add(fit(boxes[t - 1], crystal_design(tier_fill(s, t + 1, fmt("c%d", t))), 0.0));
        out.push_back({"UI控件/洞天世界/界晶图集.png", 1331, 887, s.str()});
    }
    {
        Svg s(1331, 887);
        auto boxes = grid(3, 2, {17, 144, 414, 201}, 443.5);
        for (int t = 1; t <= 6; ++t) {
            const Box& b = boxes[t - 1];
            // The sand is designed 100 x 50, so the height is divided by 50 and fit, which assumes
            // a square, is not used. The scales come to 4.14 and 4.02, so the shape is barely
            // distorted.
            s.add(fmt("<g transform=\"translate(%s %s) scale(%.4f %.4f)\">%s</g>", num(b.x).c_str(),
                      num(b.y).c_str(), b.w / 100.0, b.h / 50.0,
                      sand_design(tier_fill(s, t + 1, fmt("s%d", t))).c_str()));
        }
        out.push_back({"UI控件/洞天世界/灵砂图集.png", 1331, 887, s.str()});
    }
    {
        Svg s(1774, 887);
        auto boxes = grid(4, 2, {22, 26, 395, 388}, 443.5);
        for (int t = 1; t <= 8; ++t)
            s.add(fit(boxes[t - 1], herb_design(tier_fill(s, t, fmt("h%d", t)), t), 0.0));
        out.push_back({"UI控件/洞天世界/药材图集.png", 1774, 887, s.str()});
    }
    {
        Svg s(1774, 887);
        auto boxes = grid(4, 2, {137, 53, 203, 382}, 443.5);
        // The regions are almost twice as tall as wide. Stretching fills them, where fit would
        // leave a 203 pixel square in the middle.
        for (int t = 1; t <= 8; ++t)
            s.add(fill_box(boxes[t - 1], pill_bottle(tier_fill(s, t, fmt("p%d", t)), t)));
        out.push_back({"UI控件/洞天世界/丹药八阶图集.png", 1774, 887, s.str()});
    }
    {
        // 64 pills: a row per kind, a column per tier, about 152 apart.
        Svg s(1254, 1254);
        // The calls are made for their side effect: they register q1 to q8 once, and the 64 pills
        // then refer to them by name.
        for (int t = 1; t <= 8; ++t) tier_fill(s, t, fmt("q%d", t));
        for (int kind = 0; kind < 8; ++kind)
            for (int t = 1; t <= 8; ++t) {
                // Columns follow tiers from 1 and rows follow kinds from 0. The last box starts at
                // (1099.1, 1090) and ends at (1227.1, 1238), inside the 1254 square.
                Box b{33 + (t - 1) * 152.3, 19 + kind * 153.0, 128, 148};
                s.add(fit(b, pill_design(fmt("url(#q%d)", t), kind), 0.02));
            }
        out.push_back({"UI控件/丹鼎阁/丹药全品类64图标_8x8.png", 1254, 1254, s.str()});
    }
    {
        Svg s(1776, 888);
        // These boxes differ in size and spacing, so they are listed one by one. The first is 365
        // x 322, which places a 322 square with 21.5 pixels free on either side.
        const Box boxes[8] = {{61, 98, 365, 322},   {480, 67, 348, 361},  {888, 92, 400, 337},
                              {1349, 63, 369, 363}, {55, 467, 381, 349},  {465, 476, 395, 340},
                              {884, 450, 397, 371}, {1309, 439, 404, 378}};
        for (int t = 1; t <= 8; ++t) s.add(fit(boxes[t - 1], dusty_design(t), 0.0));
        out.push_back({"UI控件/坊市/蒙尘物品.png", 1776, 888, s.str()});
    }
    {
        Svg s(560, 230);
        const Box boxes[8] = {{0, 0, 89, 86},     {156, 0, 90, 86},  {312, 0, 90, 86},
                              {469, 0, 90, 86},   {0, 142, 89, 87},  {156, 142, 90, 87},
                              {312, 142, 90, 87}, {469, 142, 90, 87}};
        for (int t = 1; t <= 8; ++t)
            s.add(fit(boxes[t - 1], star_design(tier_fill(s, t, fmt("r%d", t))), 0.0));
        out.push_back({"UI控件/淬灵阁/星星等级.png", 560, 230, s.str()});
    }
    {
        Svg s(1260, 245);
        const Box boxes[5] = {{38, 59, 179, 138},
                              {288, 50, 192, 155},
                              {542, 28, 195, 199},
                              {786, 26, 187, 203},
                              {1051, 15, 202, 225}};
        // Group n shows n + 1 stones, so the five pictures hold two to six.
        for (int n = 1; n <= 5; ++n) s.add(fit(boxes[n - 1], stone_pile(n + 1), 0.0));
        out.push_back({"UI控件/资源图标/阵法石资源组.png", 1260, 245, s.str()});
    }
    {
        // Item tags: three small flags, 21 x 32 apiece, one transparent column at the left.
        Svg s(78, 32);
        const char* colours[] = {ink::JADE, ink::GOLD, ink::CINNABAR};
        const double xs[] = {1, 30, 59};
        // Each flag is 19 wide with a 1.5 stroke, which spreads three quarters of a pixel past
        // either side. The lower edge rises from 30 to 24 at its middle, cutting the swallow tail.
        for (int i = 0; i < 3; ++i)
            s.add(
                fmt("<path d=\"M%s,0 H%s V30 L%s,24 L%s,30 Z\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>",
                    num(xs[i]).c_str(), num(xs[i] + 19).c_str(), num(xs[i] + 9.5).c_str(),
                    num(xs[i]).c_str(), colours[i], ink::INK));
        out.push_back({"UI控件/搜刮页/物品标签.png", 78, 32, s.str()});
    }
}

}  // namespace artgen
