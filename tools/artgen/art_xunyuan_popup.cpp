// The encounter popup's pictures: the scroll frames of rarities 1 and 3..6 (top roll, middle
// paper, bottom roll and title plate; rarity 2's are the shared popup frame), drawn so the
// paper starts and ends at the rows the popup measures; the title glow; the choice buttons;
// the separators; the settlement titles and arrows; the two item cards; and the nine-frame
// burst that the realm-up flash, the recruit reveal and the 寻缘 button share.

#include <cmath>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds the popup's pictures as SVG text and appends them, with path and size, to the caller's
// list. The scroll pieces take colours and rows from one table entry per rarity, and two shared
// painters lay down the paper and the roll, so a change in either reaches several pieces. Later
// shapes cover earlier ones, which is how cut paper ends and joints are hidden. Gradient and
// filter ids need to differ only within one picture, since each has its own Svg. Width and height
// go both to the Svg and to the returned Picture and have to agree.
constexpr double W = 750;

// One scroll's colours and measures. Rows are pixels inside their own picture: paper_start and
// title_centre count from the top of the 128 high top piece, paper_end from the top of the 148
// high bottom piece. A new table entry yields four more pictures without further code.
struct RarityLook {
    int rarity;
    const char* accent;       // the rarity's colour
    const char* accent_deep;  // its shadow
    const char* rod;          // the roll's lacquer
    const char* rod_deep;
    // The levels add up, because the drawing code tests them with >=. From 1 there are corner
    // curls, from 2 gold replaces the accent on knobs, inner lines and curls, and from 3 gems are
    // added to the knobs and the title plate.
    int ornaments;       // 0 plain, 1 jade corners, 2 gold, 3 gold and gems
    double paper_start;  // rows of the top picture
    // The top roll is centred on this row. It has to lie above paper_start, because the distance
    // between the two limits the roll's half height.
    double title_centre;
    // The bottom roll starts two rows above this one, so a larger value moves roll and curls down
    // and leaves less room beneath them. Rarity 6, at 114, puts the roll's centre on row 128 and
    // its lower edge on 144 of 148.
    double paper_end;  // row of the bottom picture
};

// Paper rows and title bands are the popup's metrics (its frame tables); colours by rarity.
const RarityLook LOOKS[] = {
    {1, "#b9b6aa", "#6f6c63", "#7a6a58", "#3e3328", 0, 54, 25, 96},
    {3, "#186bae", "#0d3f6b", "#2a4f72", "#13263a", 1, 55, 34.5, 95},
    {4, "#49158c", "#2a0a55", "#4b2b66", "#241232", 2, 55, 43, 113},
    {5, "#e16211", "#8a3a08", "#7a3d18", "#3e1d0a", 2, 55, 40.5, 107},
    {6, "#c4233e", "#7a1024", "#6e1a24", "#360a10", 3, 55, 38.5, 114},
};

// Piece 0 is the title plate, 1 the top, 2 the middle and 3 the bottom, so the bottom of rarity 4
// is 4-3.png.
std::string base(int rarity, int piece) {
    return fmt("UI控件/寻缘系统/%d-%d.png", rarity, piece);
}

// The paper of the scroll from y0 to y1: silk mounting bands in a pale wash of the rarity
// colour down both sides, the paper between, ink edges and an inner accent line.
void paper(Svg& s, const RarityLook& l, double y0, double y1, const std::string& id, int seed,
           bool grain) {
    // The last argument is the share of paper in the mix. Rarity 1's accent is already a light
    // grey, so it takes 0.55 and not 0.72; with more paper the band would hardly stand out from
    // the sheet beside it.
    std::string band = mix(l.accent, ink::PAPER_LIGHT, l.rarity == 1 ? 0.55 : 0.72);
    // The shading runs from left to right, so the base colour at a given x is the same on any row.
    // That lets the top, middle and bottom pieces meet without a step in tone.
    s.def(
        linear(id + "p", {{0, ink::PAPER}, {0.5, ink::PAPER_LIGHT}, {1, ink::PAPER}}, 0, 0, 1, 0));
    if (grain) s.def(paper_grain_filter(id + "g", seed, 0.16));
    double h = y1 - y0;
    s.add(fmt("<rect x=\"38\" y=\"%s\" width=\"674\" height=\"%s\" fill=\"%s\"/>", num(y0).c_str(),
              num(h).c_str(), band.c_str()));
    // The string made for the filter lives until this whole statement ends, long enough for the
    // outer fmt to read it; kept as a bare pointer in a variable it would dangle. The sheet spans
    // x 56 to 694, leaving 18 pixels of the band visible on either side.
    s.add(fmt("<rect x=\"56\" y=\"%s\" width=\"638\" height=\"%s\" fill=\"url(#%sp)\" %s/>",
              num(y0).c_str(), num(h).c_str(), id.c_str(),
              grain ? fmt("filter=\"url(#%sg)\"", id.c_str()).c_str() : ""));
    // The strips sit on the band's outer edges, 38 to 44 and 706 to 712. No ink closes the top or
    // bottom, because those ends either join another piece or lie under a roll.
    for (double x : {38.0, 706.0})
        s.add(fmt("<rect x=\"%s\" y=\"%s\" width=\"6\" height=\"%s\" fill=\"%s\"/>", num(x).c_str(),
                  num(y0).c_str(), num(h).c_str(), ink::INK));
    for (double x : {54.0, 694.0})
        s.add(fmt("<rect x=\"%s\" y=\"%s\" width=\"2\" height=\"%s\" fill=\"%s\"/>", num(x).c_str(),
                  num(y0).c_str(), num(h).c_str(), l.accent_deep));
    for (double x : {64.0, 684.0})
        s.add(
            fmt("<rect x=\"%s\" y=\"%s\" width=\"1.5\" height=\"%s\" fill=\"%s\" "
                "opacity=\"0.7\"/>",
                num(x).c_str(), num(y0).c_str(), num(h).c_str(),
                l.ornaments >= 2 ? ink::GOLD : l.accent));
}

// A roll across the scroll centred on `cy`: a lacquered rod between two knobs of the rarity.
void rod(Svg& s, const RarityLook& l, double cy, double half, const std::string& id, int seed) {
    // Light at the top, full lacquer at 0.42, a faint lift at 0.58 and a dark foot make the flat
    // bar read as a cylinder.
    s.def(linear(id + "r", {{0, mix(l.rod, "#ffffff", 0.35)},
                            {0.42, l.rod},
                            {0.58, mix(l.rod, "#ffffff", 0.12)},
                            {1, l.rod_deep}}));
    s.def(linear(id + "k", {{0, l.ornaments >= 2 ? ink::GOLD_LIGHT : mix(l.accent, "#ffffff", 0.5)},
                            {0.5, l.ornaments >= 2 ? ink::GOLD : l.accent},
                            {1, l.ornaments >= 2 ? ink::GOLD_DEEP : l.accent_deep}}));
    s.def(ink_edge_filter(id + "e", seed, 1.4));
    // The half height doubles as the corner radius below, so the bar ends in full half circles. A
    // half of 17 gives a bar 34 high.
    double y = cy - half, h = 2 * half;
    s.add(rrect(30, y, W - 60, h, half,
                fmt("fill=\"url(#%sr)\" stroke=\"%s\" stroke-width=\"3\" filter=\"url(#%se)\"",
                    id.c_str(), ink::INK, id.c_str())));
    // Brocade ties near the ends, in the rarity's colour.
    for (double x : {92.0, W - 104})
        s.add(
            fmt("<rect x=\"%s\" y=\"%s\" width=\"12\" height=\"%s\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"1.5\"/>",
                num(x).c_str(), num(y + 1.5).c_str(), num(h - 3).c_str(), l.accent, ink::INK));
    // Painted after the bar, so the knobs cover its ends: they span 4 to 34 and 716 to 746 over a
    // bar from 30 to 720, and stand four pixels taller above and below.
    for (double x : {4.0, W - 34}) {
        s.add(rrect(
            x, y - 4, 30, h + 8, 9,
            fmt("fill=\"url(#%sk)\" stroke=\"%s\" stroke-width=\"3\"", id.c_str(), ink::INK)));
        s.add(rrect(x + 6, y + 1, 18, 3, 1.5, "fill=\"#ffffff\" opacity=\"0.45\""));
        if (l.ornaments >= 3) s.add(gem(x + 15, cy, 6, 8, "#ffd6dc", l.accent, ink::INK, 1.5));
    }
}

// The paper starts at the roll's centre row and the roll is painted last, so the raw upper edge of
// the paper stays hidden. The roll's half height is 17 unless the title sits close to the paper:
// rarity 4 gives 55 - 43 + 4 = 16, while rarity 1 gives 33 and is held at 17.
Picture top_piece(const RarityLook& l) {
    Svg s(static_cast<int>(W), 128);
    // The paper runs from under the roll; it shows from the paper row on.
    double half = std::min(17.0, l.paper_start - l.title_centre + 4);
    paper(s, l, l.title_centre, 128, "a", 300 + l.rarity, true);
    // A brocade band hangs from the roll down to the paper.
    double band_top = l.title_centre + half - 2, band_bottom = l.paper_start - 2;
    // The band needs more than two rows of room. Rarity 1 has rows 40 to 52 and gets one; for
    // rarity 4 the roll's edge gives 57 against 53, so it is left out. The test also keeps a
    // negative height out of the rect.
    if (band_bottom > band_top + 2)
        s.add(
            fmt("<rect x=\"44\" y=\"%s\" width=\"662\" height=\"%s\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"1.5\"/>",
                num(band_top).c_str(), num(band_bottom - band_top).c_str(),
                mix(l.accent, ink::PAPER_LIGHT, 0.35).c_str(), l.accent_deep));
    // Side gives both the position, 76 pixels in from the left or right edge, and the mirroring of
    // the curl. The vertical sign is 1 here and -1 in the bottom piece, so the curls of the two
    // pieces face each other across the paper.
    if (l.ornaments >= 1)
        for (int side : {1, -1}) {
            double x = side > 0 ? 76 : W - 76;
            s.add(corner_curl(x, l.paper_start + 14, 20, side, 1,
                              l.ornaments >= 2 ? ink::GOLD_DEEP : l.accent, 2.5));
        }
    rod(s, l, l.title_centre, half, "r", 310 + l.rarity);
    return {base(l.rarity, 1), static_cast<int>(W), 128, s.str()};
}

// Paper fills the picture from row 0 to row 146 with no curl or roll, so its edges line up with
// the pieces above and below. Its grain seed differs from theirs, so the pattern is not a copy of
// its neighbours'.
Picture middle_piece(const RarityLook& l) {
    Svg s(static_cast<int>(W), 146);
    paper(s, l, 0, 146, "a", 320 + l.rarity, true);
    return {base(l.rarity, 2), static_cast<int>(W), 146, s.str()};
}

Picture bottom_piece(const RarityLook& l) {
    Svg s(static_cast<int>(W), 148);
    double half = 16;
    // This puts the roll's upper edge at paper_end - 2, two rows over the visible paper. For
    // rarity 3 the centre is 95 + 16 - 2 = 109 and the roll covers 93 to 125. The paper is drawn
    // as far as the centre, so its cut end lies beneath the roll.
    double cy = l.paper_end + half - 2;
    paper(s, l, 0, cy, "a", 330 + l.rarity, true);
    if (l.ornaments >= 1)
        for (int side : {1, -1}) {
            double x = side > 0 ? 76 : W - 76;
            s.add(corner_curl(x, l.paper_end - 14, 20, side, -1,
                              l.ornaments >= 2 ? ink::GOLD_DEEP : l.accent, 2.5));
        }
    // Tassels under the knobs for the rarer scrolls, inside the picture.
    if (l.ornaments >= 2 && cy + half + 20 < 148)
        for (double x : {19.0, W - 19}) {
            double y0 = cy + half + 2;
            s.add(fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"3\"/>",
                      num(x).c_str(), num(y0).c_str(), num(x).c_str(),
                      num(std::min(146.0, y0 + 10)).c_str(), ink::GOLD_DEEP));
            s.add(
                fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>",
                    num(x - 6).c_str(), num(std::min(146.0, y0 + 26)).c_str(), num(x).c_str(),
                    num(y0 + 8).c_str(), num(x + 6).c_str(), num(std::min(146.0, y0 + 26)).c_str(),
                    l.accent, ink::INK));
        }
    rod(s, l, cy, half, "r", 340 + l.rarity);
    return {base(l.rarity, 3), static_cast<int>(W), 148, s.str()};
}

// The plate is painted twice over the same rectangle because paper and outline need different
// filters: grain for the fill, a roughened edge for the ink. The rim and the curls share one
// colour, gold from ornament level 2 and the deep accent below it.
Picture title_plate(const RarityLook& l) {
    Svg s(293, 90);
    std::string fill = mix(l.accent, ink::PAPER_LIGHT, l.rarity == 1 ? 0.7 : 0.8);
    std::string deep = mix(l.accent, ink::PAPER_DEEP, 0.55);
    std::string rim = l.ornaments >= 2 ? ink::GOLD : l.accent_deep;
    s.def(linear("t", {{0, ink::PAPER_LIGHT}, {0.35, fill}, {1, deep}}));
    s.def(paper_grain_filter("g", 350 + l.rarity, 0.12));
    s.def(ink_edge_filter("e", 351 + l.rarity, 2.0));
    s.add(rrect(8, 6, 277, 70, 18, "fill=\"url(#t)\" filter=\"url(#g)\""));
    s.add(
        rrect(8, 6, 277, 70, 18,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", ink::INK)));
    s.add(rrect(17, 14, 259, 54, 12,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"", rim.c_str())));
    // The curl positions mirror around the plate's centre at 146.5, 41: 24 and 269 across, 21 and
    // 61 down. If the plate moves, these and the gems have to move with it.
    for (int sx : {1, -1})
        for (int sy : {1, -1}) {
            double x = sx > 0 ? 24 : 269, y = sy > 0 ? 21 : 61;
            s.add(corner_curl(x, y, 12, sx, sy, rim, 2));
        }
    if (l.ornaments >= 3) {
        s.add(gem(146.5, 8, 8, 7, "#ffd6dc", l.accent, ink::INK, 1.5));
        s.add(gem(146.5, 74, 8, 7, "#ffd6dc", l.accent, ink::INK, 1.5));
    }
    // The clouds come last so that they overlap the rim and the lower curls.
    s.add(cloud(22, 72, 40, ink::PAPER_LIGHT, ink::INK, 2, 0.95));
    s.add(cloud(271, 72, 40, ink::PAPER_LIGHT, ink::INK, 2, 0.95));
    return {base(l.rarity, 0), 293, 90, s.str()};
}

// A capsule for a choice: paper with an ink rim (dark words), or dark lacquer with gold
// (pale gold words) for the paid and the video choices.
Picture choice_button(const std::string& path, bool special) {
    Svg s(450, 60);
    std::string top = special ? "#6b2a1c" : ink::PAPER_LIGHT;
    std::string bottom = special ? "#2e100b" : ink::PAPER_DEEP;
    std::string line = special ? ink::GOLD_LIGHT : ink::JADE;
    s.def(linear("b", {{0, top}, {1, bottom}}));
    // The lacquer gets much weaker grain, 0.05 against 0.14, and the two variants use separate
    // seeds so their texture and edges differ.
    s.def(paper_grain_filter("g", special ? 361 : 360, special ? 0.05 : 0.14));
    s.def(ink_edge_filter("e", special ? 363 : 362, 1.8, 0.1));
    s.add(rrect(3, 3, 444, 54, 20, "fill=\"url(#b)\" filter=\"url(#g)\""));
    // This line covers x 9 to 11 on the left while the ink rim below covers 1 to 5, so a strip of
    // the fill stays visible between them.
    s.add(rrect(
        10, 8, 430, 44, 15,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.85\"", line.c_str())));
    s.add(
        rrect(3, 3, 444, 54, 20,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"4\" filter=\"url(#e)\"", ink::INK)));
    s.add(corner_curl(18, 22, 12, 1, 1, line, 2));
    s.add(corner_curl(432, 22, 12, -1, 1, line, 2));
    return {path, 450, 60, s.str()};
}

Picture big_separator() {
    Svg s(513, 17);
    s.def(linear("l",
                 {{0, "#7d7266@0"}, {0.2, ink::INK_SOFT}, {0.8, ink::INK_SOFT}, {1, "#7d7266@0"}},
                 0, 0, 1, 0));
    // A thin rect and not a stroked line, because a gradient measured on the shape's bounding box
    // needs a box with some height. The stops fade to nothing at both ends, so the bar has no hard
    // tips.
    s.add("<rect x=\"0\" y=\"7.5\" width=\"513\" height=\"2\" fill=\"url(#l)\"/>");
    s.add(gem(256.5, 8.5, 12, 7, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 1.5));
    // The dots stand 30.5 pixels either side of the gem at 256.5, half of the 513 width.
    for (double x : {226.0, 287.0})
        s.add(fmt("<circle cx=\"%s\" cy=\"8.5\" r=\"2.5\" fill=\"%s\"/>", num(x).c_str(),
                  ink::GOLD_DEEP));
    return {"UI控件/寻缘系统/大分隔符.png", 513, 17, s.str()};
}

Picture role_separator() {
    Svg s(15, 203);
    // Without the four direction values that the horizontal separator passes, the gradient runs
    // downwards, which suits this upright bar.
    s.def(linear("l",
                 {{0, "#7d7266@0"}, {0.2, ink::INK_SOFT}, {0.8, ink::INK_SOFT}, {1, "#7d7266@0"}}));
    s.add("<rect x=\"6.5\" y=\"0\" width=\"2\" height=\"203\" fill=\"url(#l)\"/>");
    s.add(gem(7.5, 101.5, 6, 11, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 1.2));
    return {"UI控件/寻缘系统/角色分割符.png", 15, 203, s.str()};
}

Picture section_title(const std::string& path, const std::string& words) {
    Svg s(545, 25);
    s.def(linear("l", {{0, "#c99a3c@0"}, {0.5, ink::GOLD_DEEP}, {1, "#c99a3c@0"}}, 0, 0, 1, 0));
    s.add("<rect x=\"0\" y=\"11.5\" width=\"545\" height=\"2\" fill=\"url(#l)\"/>");
    // The plate is opaque and covers the rule behind the words. It starts at 197 and is 151 wide,
    // so its middle is 272.5, half the picture's width and the x given to the text.
    s.add(rrect(
        197, 1, 151, 23, 11,
        fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"", ink::PAPER_LIGHT, ink::GOLD_DEEP)));
    s.add(text(272.5, 19.5, 18, words,
               fmt("fill=\"%s\" font-weight=\"bold\" letter-spacing=\"4\"", ink::INK)));
    return {path, 545, 25, s.str()};
}

// One outline is scaled to whatever size is asked for, so a picture that is not square stretches
// the arrow too. The right arrow's tip at 0.95, 0.5 lands on 38, 12 in a 40 by 24 picture.
Picture arrow(const std::string& path, int w, int h, const std::string& fill, int dir) {
    // dir 0 right, 1 up, 2 down; points as shares of the picture.
    static const std::vector<std::pair<double, double>> RIGHT = {
        {0.05, 0.35}, {0.58, 0.35}, {0.58, 0.08}, {0.95, 0.5},
        {0.58, 0.92}, {0.58, 0.65}, {0.05, 0.65}};
    static const std::vector<std::pair<double, double>> UP = {
        {0.5, 0.05},  {0.95, 0.48}, {0.68, 0.48}, {0.68, 0.95},
        {0.32, 0.95}, {0.32, 0.48}, {0.05, 0.48}};
    Svg s(w, h);
    std::string d;
    for (const auto& [px, py] : dir == 0 ? RIGHT : UP) {
        // Down is the up outline flipped top to bottom. At 16 by 20 the tip at 0.05 of the height
        // moves from row 1 to row 19.
        double y = dir == 2 ? 1.0 - py : py;
        d += (d.empty() ? "M" : " L") + num(px * w) + "," + num(y * h);
    }
    d += " Z";
    s.add(
        fmt("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\" "
            "stroke-linejoin=\"round\"/>",
            d.c_str(), fill.c_str(), ink::INK));
    return {path, w, h, s.str()};
}

// An item card: paper in a jade or gold frame, the item's well at the left.
Picture item_card(const std::string& path, int h, bool fresh) {
    // The frame, the lower curls and the seal are placed from h, while the well and the rule
    // beside it keep fixed rows from the top. A different height therefore moves the foot of the
    // card but not its contents.
    Svg s(596, h);
    std::string rim = fresh ? ink::GOLD : ink::JADE;
    std::string wash = fresh ? "#f7e7b8" : ink::PAPER_LIGHT;
    s.def(linear("f", {{0, wash}, {1, ink::PAPER}}));
    s.def(paper_grain_filter("g", fresh ? 371 : 370, 0.14));
    s.def(ink_edge_filter("e", fresh ? 373 : 372, 2.0));
    s.add(rrect(4, 4, 588, h - 8, 18, "fill=\"url(#f)\" filter=\"url(#g)\""));
    s.add(
        rrect(4, 4, 588, h - 8, 18,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", ink::INK)));
    s.add(rrect(13, 13, 570, h - 26, 12,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"", rim.c_str())));
    s.add(rrect(22, 28, 124, 124, 14,
                fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.9\"", ink::PAPER_DEEP,
                    ink::INK_SOFT)));
    s.add(fmt("<rect x=\"164\" y=\"76\" width=\"400\" height=\"1.5\" fill=\"%s\" opacity=\"0.5\"/>",
              ink::INK_SOFT));
    for (int sx : {1, -1})
        for (int sy : {1, -1})
            s.add(corner_curl(sx > 0 ? 22 : 574, sy > 0 ? 22 : h - 22.0, 14, sx, sy, rim, 2.5));
    // The seal is a right triangle with 88 pixel legs in the corner. At a height of 220 its points
    // are 592,128 and 592,216 and 504,216, and it is painted over the rim and the curl there.
    if (fresh) {
        // A seal at the lower right: the new item (the power and its arrow sit up top).
        s.add(
            fmt("<path d=\"M592,%s L592,%s L%s,%s Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"3\" stroke-linejoin=\"round\"/>",
                num(h - 92.0).c_str(), num(h - 4.0).c_str(), num(504.0).c_str(),
                num(h - 4.0).c_str(), ink::CINNABAR, ink::INK));
        s.add(text(566, h - 22.0, 22, "新",
                   fmt("fill=\"%s\" font-weight=\"bold\"", ink::PAPER_LIGHT)));
    }
    return {path, 596, h, s.str()};
}

// The soft light behind the title band: white, tinted by the popup's rarity when drawn.
Picture title_glow() {
    Svg s(620, 200);
    s.def(radial(
        "g",
        {{0, "#ffffff@0.95"}, {0.35, "#ffffff@0.6"}, {0.7, "#ffffff@0.18"}, {1, "#ffffff@0"}}));
    // The radii leave a margin of 5 pixels at the sides and 4 above and below, and the gradient
    // reaches zero at the ellipse's edge, so no outline shows.
    s.add("<ellipse cx=\"310\" cy=\"100\" rx=\"305\" ry=\"96\" fill=\"url(#g)\"/>");
    return {"UI控件/寻缘系统/发光效果.png", 620, 200, s.str()};
}

// The burst: a flash that opens, its rays and ring growing and fading over nine frames.
Picture burst_frame(int frame) {
    const int size = 300;
    Svg s(size, size);
    // Frames count from 1 to 9, so frame 1 gives 0, frame 5 gives 0.5 and frame 9 gives 1. The
    // sizes and fades below are worked out from this value.
    double t = (frame - 1) / 8.0;  // 0..1
    double c = size / 2.0;
    double core = 26 + 70 * std::sin(t * 1.6);
    // Full strength for three frames, then a straight fade. Frame 3 has t = 0.25, where the
    // formula also gives 1, so there is no jump; frame 4 gives about 0.84 and frame 9 ends at
    // 0.05, not quite gone.
    double alpha = frame <= 3 ? 1.0 : 1.0 - (t - 0.25) / 0.75 * 0.95;
    s.def(radial("core", {{0, fmt("#ffffff@%s", num(alpha).c_str())},
                          {0.35, fmt("#fff2b0@%s", num(alpha * 0.85).c_str())},
                          {1, "#ffb347@0"}}));
    s.def(blur_filter("b", 2.5));
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#core)\"/>", num(c).c_str(),
              num(c).c_str(), num(core).c_str()));
    // The same seed in every frame gives a ray or spark the same angle throughout, so the burst
    // grows and does not flicker. This holds as long as the number and order of the draws do not
    // depend on the frame.
    Rng rng(900);
    int rays = 14;
    // Blur and opacity sit on the group, so overlapping rays are merged first and faded once,
    // without brighter patches where they cross.
    std::string g = fmt("<g filter=\"url(#b)\" opacity=\"%s\">", num(alpha).c_str());
    for (int i = 0; i < rays; ++i) {
        // The rays are 360 / 14, about 25.7 degrees, apart and stray by a fifth of that at most,
        // so neighbours keep at least three fifths of the spacing and their order.
        double a = (i + rng.range(-0.2, 0.2)) * 2 * 3.14159265 / rays;
        double inner = 20 + 60 * t;
        // The sine is near 0 at both ends of the burst and near 1 in the middle. A ray therefore
        // starts 40 long, is longest around frame 5 and shrinks back to little more than 40 while
        // its base moves outwards.
        double outer = inner + 40 + 90 * std::sin(t * 3.1) * rng.range(0.7, 1.0);
        double wid = 7 * (1 - t * 0.6);
        double x1 = c + std::cos(a) * inner, y1 = c + std::sin(a) * inner;
        double x2 = c + std::cos(a) * outer, y2 = c + std::sin(a) * outer;
        double nx = -std::sin(a) * wid, ny = std::cos(a) * wid;
        g += fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"#fff6cc\"/>", num(x1 + nx).c_str(),
                 num(y1 + ny).c_str(), num(x2).c_str(), num(y2).c_str(), num(x1 - nx).c_str(),
                 num(y1 - ny).c_str());
    }
    g += "</g>";
    s.add(g);
    // The radius grows from 30 to 140 while the stroke thins from 11.5 to 1.5, so the last ring
    // still ends inside the 150 pixels from centre to edge.
    double ring = 30 + 110 * t;
    s.add(
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"#ffe7a0\" "
            "stroke-width=\"%s\" opacity=\"%s\"/>",
            num(c).c_str(), num(c).c_str(), num(ring).c_str(), num(10 * (1 - t) + 1.5).c_str(),
            num(alpha * 0.9).c_str()));
    for (int i = 0; i < 10; ++i) {
        double a = rng.range(0, 6.283);
        double r = ring * rng.range(0.6, 1.15);
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#ffffff\" opacity=\"%s\"/>",
                  num(c + std::cos(a) * r).c_str(), num(c + std::sin(a) * r).c_str(),
                  num(rng.range(2, 4.5) * (1 - t * 0.5)).c_str(), num(alpha).c_str()));
    }
    return {fmt("特效/1/%d.png", frame), size, size, s.str()};
}

}  // namespace

// Appends to the list without clearing it: four pictures for each of the five table entries, then
// 22 single ones, the nine burst frames last.
void add_xunyuan_popup_art(Pictures& out) {
    for (const RarityLook& l : LOOKS) {
        out.push_back(title_plate(l));
        out.push_back(top_piece(l));
        out.push_back(middle_piece(l));
        out.push_back(bottom_piece(l));
    }
    out.push_back(title_glow());
    out.push_back(choice_button("UI控件/寻缘系统/普通按钮.png", false));
    out.push_back(choice_button("UI控件/寻缘系统/特殊按钮.png", true));
    out.push_back(big_separator());
    out.push_back(role_separator());
    out.push_back(section_title("UI控件/寻缘系统/结算/资源变化标题.png", "资源变化"));
    out.push_back(section_title("UI控件/寻缘系统/结算/属性变化标题.png", "属性变化"));
    out.push_back(arrow("UI控件/寻缘系统/结算/右箭头.png", 40, 24, "#2b8f4c", 0));
    out.push_back(arrow("UI控件/寻缘系统/结算/右箭头红.png", 40, 24, "#b1493a", 0));
    out.push_back(arrow("UI控件/寻缘系统/结算/上箭头.png", 16, 20, "#2b8f4c", 1));
    out.push_back(arrow("UI控件/寻缘系统/结算/下箭头.png", 16, 20, "#b1493a", 2));
    out.push_back(item_card("UI控件/寻缘系统/当前装备展示卡.png", 219, false));
    out.push_back(item_card("UI控件/寻缘系统/新获得装备展示卡.png", 220, true));
    for (int i = 1; i <= 9; ++i) out.push_back(burst_frame(i));
}

}  // namespace artgen
