// The wandering squads' dialog (云游: the header scene, the row frame, the empty seat, the
// reward and time strips and their two icons) and the relic collection's page (藏珍录: the
// title and its ornaments, the two books, the red and green buttons and the collected /
// not collected ribbons).

#include <string>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Draws two sets of interface pictures as SVG text, one set per folder constant, and appends them
// to the caller's list. The band, ornament and ribbon builders serve two pictures each, told apart
// by their arguments, while the relic title and the two buttons come from shared helpers. Shapes
// are painted from back to front, so the order of the add calls decides what covers what. Ids such
// as f, g and e recur between builders without clashing, because each picture has its own Svg.
constexpr const char* YUNYOU = "UI控件/云游/";
constexpr const char* RELICS = "UI控件/藏珍录/";

// The folder already ends in a slash and the file comes without its extension, so 时间 in the first
// folder becomes UI控件/云游/时间.png. The folder is made a std::string first because two plain
// character pointers cannot be added.
std::string at(const char* folder, const char* file) {
    return std::string(folder) + file + ".png";
}

// The header: a road winding through hills under clouds, a lone traveller with a staff.
Picture header() {
    const int w = 622, h = 136;
    Svg s(w, h);
    Rng rng(5701);
    s.def(linear("sky", {{0, "#f7ecd2"}, {1, "#e4cf9f"}}));
    s.def(linear("far", {{0, "#9fb6a7"}, {1, "#c9d3bd"}}));
    s.def(linear("near", {{0, "#4f7b64"}, {1, "#2f5a47"}}));
    s.def(paper_grain_filter("g", 57, 0.14));
    s.def(ink_edge_filter("e", 58, 2.4, 0.05));
    s.add(rrect(3, 3, w - 6, h - 6, 18, "fill=\"url(#sky)\" filter=\"url(#g)\""));
    // The pale far hills go in before the dark near ones, and road, traveller and clouds follow;
    // changing the order would put distant things in front.
    s.add(mountains(rng, 6, w - 6, 112, 74, 6, "url(#far)", 0.8));
    s.add(mountains(rng, 6, w - 6, 132, 52, 5, "url(#near)", 0.95));
    // The first half of the road ends at 330,108. The traveller is drawn around 352,70 with the
    // hem of the robe 38 lower, also at row 108, so he stands on the road; move one and the other
    // has to follow.
    s.add(
        fmt("<path d=\"M40,132 C160,104 250,128 330,108 C410,90 480,112 590,96\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"7\" stroke-linecap=\"round\" opacity=\"0.9\"/>",
            ink::PAPER_LIGHT));
    // The traveller: hat, robe, staff.
    s.add(
        fmt("<g transform=\"translate(352,70)\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\">"
            "<path d=\"M-13,6 L0,-2 L13,6 Z\"/><circle cx=\"0\" cy=\"10\" r=\"4\"/>"
            "<path d=\"M-6,14 L6,14 L9,38 L-9,38 Z\"/>"
            "<path d=\"M10,4 L14,40\" fill=\"none\" stroke-width=\"2.5\"/></g>",
            ink::INK_SOFT, ink::INK));
    s.add(cloud(110, 34, 120, ink::PAPER_LIGHT, ink::INK_WASH, 2, 0.95));
    s.add(cloud(500, 28, 140, ink::PAPER_LIGHT, ink::INK_WASH, 2, 0.95));
    s.add(
        fmt("<circle cx=\"560\" cy=\"34\" r=\"16\" fill=\"%s\" opacity=\"0.85\"/>", ink::CINNABAR));
    // Painted late so that it covers the raw edge of the sky. The stroke is 5 wide around x = 3
    // and reaches from 0.5 to 5.5, just short of the hills, which start at 6.
    s.add(
        rrect(3, 3, w - 6, h - 6, 18,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", ink::INK)));
    s.add(rrect(12, 12, w - 24, h - 24, 12,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.9\"", ink::GOLD)));
    return {at(YUNYOU, "云游标题"), w, h, s.str()};
}

// A paper band with an ink rim, an inner gold rule and cloud curls in its corners.
Picture band(const std::string& path, int w, int h, const std::string& top,
             const std::string& bottom, const std::string& rim, const std::string& rule,
             double rim_width, int seed) {
    Svg s(w, h);
    s.def(linear("f", {{0, top}, {1, bottom}}));
    s.def(paper_grain_filter("g", seed, 0.14));
    s.def(ink_edge_filter("e", seed + 3, 2.2, 0.05));
    // The corner radius follows the height up to a limit of 20: a strip 70 high gets 16.8 and one
    // 56 high gets 13.44. The inner rule takes 7 less, but at least 3, so a very low band still
    // has a valid radius.
    const double r = std::min(20.0, h * 0.24);
    s.add(rrect(3, 3, w - 6, h - 6, r, "fill=\"url(#f)\" filter=\"url(#g)\""));
    s.add(rrect(
        11, 10, w - 22, h - 20, std::max(3.0, r - 7),
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.85\"", rule.c_str())));
    s.add(rrect(3, 3, w - 6, h - 6, r,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" filter=\"url(#e)\"",
                    rim.c_str(), num(rim_width).c_str())));
    // The curls shrink with the band in the same way, to 21 at a height of 70 and 16.8 at 56, and
    // stop growing at 26.
    const double cs = std::min(26.0, h * 0.3);
    // The two signs mirror the curl for its corner, so a single shape serves all four.
    s.add(corner_curl(18, 16, cs, 1, 1, rule, 2.5));
    s.add(corner_curl(w - 18, 16, cs, -1, 1, rule, 2.5));
    s.add(corner_curl(18, h - 16, cs, 1, -1, rule, 2.5));
    s.add(corner_curl(w - 18, h - 16, cs, -1, -1, rule, 2.5));
    return {path, w, h, s.str()};
}

// The row frame: a paper card with a seat shelf and a darker foot for the strip.
Picture row_frame() {
    const int w = 627, h = 248;
    Svg s(w, h);
    s.def(linear("f", {{0, ink::PAPER_LIGHT}, {0.65, ink::PAPER}, {1, ink::PAPER_DEEP}}));
    s.def(linear("shelf", {{0, "#e9d7ad"}, {1, "#d9c08c"}}));
    s.def(paper_grain_filter("g", 61, 0.16));
    s.def(ink_edge_filter("e", 62, 2.4, 0.05));
    s.add(rrect(3, 3, w - 6, h - 6, 20, "fill=\"url(#f)\" filter=\"url(#g)\""));
    // The shelf covers rows 54 to 164 and lets some of the paper through at 0.7 opacity. The gold
    // rule painted next sits just above it on row 52, and its right end, 603, is the width less 24
    // written out, so it does not follow a change of w.
    s.add(rrect(14, 54, w - 28, 110, 12, "fill=\"url(#shelf)\" opacity=\"0.7\""));
    s.add(fmt("<path d=\"M24,52 H603\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.8\"/>",
              ink::GOLD_DEEP));
    s.add(cloud(560, 30, 70, ink::PAPER_LIGHT, ink::INK_WASH, 1.8, 0.8));
    s.add(
        rrect(3, 3, w - 6, h - 6, 20,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", ink::INK)));
    // Curls go to two opposite corners, top left and bottom right; the top right is taken by the
    // cloud.
    s.add(corner_curl(18, 16, 22, 1, 1, ink::GOLD, 2.5));
    s.add(corner_curl(w - 18, h - 16, 22, -1, -1, ink::GOLD, 2.5));
    return {at(YUNYOU, "云游展示框"), w, h, s.str()};
}

// The empty seat: a sunken square with a dashed rim and a brushed plus.
Picture seat() {
    const int n = 94;
    Svg s(n, n);
    // The light centre is set a little above the middle, at 0.45 of the height, and the darker
    // tone gathers towards the corners, which makes the square look sunken.
    s.def(radial("f", {{0, "#f8eed6"}, {1, "#d8c08e"}}, 0.5, 0.45, 0.7));
    s.def(ink_edge_filter("e", 63, 1.6, 0.06));
    s.add(rrect(4, 4, n - 8, n - 8, 14, "fill=\"url(#f)\""));
    s.add(rrect(10, 10, n - 20, n - 20, 10,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" stroke-dasharray=\"7 5\"",
                    ink::GOLD_DEEP)));
    // Both strokes run 19 pixels either way from 47, the middle of the 94 pixel square. The
    // numbers are written out, so a new n needs new ones.
    s.add(
        fmt("<path d=\"M47,28 V66 M28,47 H66\" stroke=\"%s\" stroke-width=\"7\" "
            "stroke-linecap=\"round\" filter=\"url(#e)\"/>",
            ink::INK_SOFT));
    s.add(rrect(4, 4, n - 8, n - 8, 14,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3.5\"", ink::INK)));
    return {at(YUNYOU, "角色加号框"), n, n, s.str()};
}

// An hourglass.
Picture hourglass() {
    const int n = 48;
    Svg s(n, n);
    s.add(
        fmt("<path d=\"M12,6 H36 M12,42 H36\" stroke=\"%s\" stroke-width=\"4\" "
            "stroke-linecap=\"round\"/>",
            ink::GOLD_DEEP));
    // The two sides meet at 24,24, which pinches the glass to a point at its neck. It is filled,
    // so the sand has to be painted after it.
    s.add(
        fmt("<path d=\"M15,8 C15,20 24,20 24,24 C24,28 15,28 15,40 H33 C33,28 24,28 24,24 "
            "C24,20 33,20 33,8 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>",
            ink::PAPER_LIGHT, ink::INK));
    // One path holds two closed shapes: sand from row 12 to 22 above the neck and from 28 to 38
    // below it, with a gap between so that the neck stays visible.
    s.add(
        fmt("<path d=\"M18,12 H30 C28,18 24,19 24,22 C24,19 20,18 18,12 Z M17,38 C19,32 23,30 "
            "24,28 C25,30 29,32 31,38 Z\" fill=\"%s\"/>",
            ink::CINNABAR));
    return {at(YUNYOU, "倒计时"), n, n, s.str()};
}

// A clock face.
Picture clock_icon() {
    const int n = 48;
    Svg s(n, n);
    s.add(fmt("<circle cx=\"24\" cy=\"24\" r=\"18\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>",
              ink::PAPER_LIGHT, ink::INK));
    s.add(
        fmt("<circle cx=\"24\" cy=\"24\" r=\"14\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"1.5\"/>",
            ink::GOLD));
    // The long hand points straight up and the short one a little below the right, close to four
    // o'clock. The pin comes last and covers the joint of the hands.
    s.add(
        fmt("<path d=\"M24,24 V13 M24,24 L32,28\" stroke=\"%s\" stroke-width=\"3.5\" "
            "stroke-linecap=\"round\"/><circle cx=\"24\" cy=\"24\" r=\"2.5\" fill=\"%s\"/>",
            ink::JADE_DEEP, ink::CINNABAR));
    return {at(YUNYOU, "时间"), n, n, s.str()};
}

// A cloud-scroll ornament for one side of the title; `mirror` faces it the other way.
Picture ornament(const char* file, bool mirror) {
    const int w = 120, h = 44;
    Svg s(w, h);
    // Scaling by -1 alone would throw the drawing off to the left of the picture, so it is also
    // shifted by the width: x becomes 120 - x, and the gem at 112 lands on 8. The gem thus ends
    // the left ornament on its right side and the right ornament on its left.
    std::string g = mirror ? fmt("<g transform=\"translate(%d,0) scale(-1,1)\">", w) : "<g>";
    g += fmt("<path d=\"M4,22 H70\" stroke=\"%s\" stroke-width=\"3\" stroke-linecap=\"round\"/>",
             ink::GOLD_LIGHT);
    g +=
        fmt("<path d=\"M70,22 C74,6 100,6 104,20 C107,32 90,38 84,28 C80,21 88,16 93,21\" "
            "fill=\"none\" stroke=\"%s\" stroke-width=\"4\" stroke-linecap=\"round\"/>",
            ink::GOLD_LIGHT);
    g += gem(112, 22, 6, 8, "#ffe9a8", ink::CINNABAR, ink::INK, 1.5);
    g += fmt("<circle cx=\"30\" cy=\"22\" r=\"4\" fill=\"%s\"/>", ink::GOLD);
    g += "</g>";
    s.add(g);
    return {at(RELICS, file), w, h, s.str()};
}

// One open book: two pages on a spine, tinted by its quality.
std::string book(double x, double y, double w, double h, const std::string& tint,
                 const std::string& deep) {
    // Returns markup and adds nothing to a picture itself, so the caller can wrap several books in
    // one group. The pages refer to a gradient called page, which the caller has to define in the
    // same Svg.
    std::string out;
    out += rrect(x, y, w, h, 18,
                 fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"5\"", deep.c_str(), ink::INK));
    out += rrect(x + 12, y + 12, w - 24, h - 24, 12,
                 fmt("fill=\"url(#page)\" stroke=\"%s\" stroke-width=\"2\"", tint.c_str()));
    // The spine is the middle line, 16 pixels short of the cover at both ends. For the left book
    // that is x = 16 + 172 = 188, from row 94 to row 972.
    out += fmt("<path d=\"M%s,%s V%s\" stroke=\"%s\" stroke-width=\"3\" opacity=\"0.7\"/>",
               num(x + w / 2).c_str(), num(y + 16).c_str(), num(y + h - 16).c_str(), deep.c_str());
    out += rrect(
        x + 20, y + 20, w - 40, h - 40, 8,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.55\"", tint.c_str()));
    return out;
}

Picture books() {
    const int w = 734, h = 1004;
    Svg s(w, h);
    s.def(linear("board", {{0, "#3a2616"}, {1, "#1e130a"}}));
    s.def(linear("page", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER}}));
    s.def(paper_grain_filter("g", 71, 0.12));
    s.add(rrect(2, 2, w - 4, h - 4, 26,
                fmt("fill=\"url(#board)\" stroke=\"%s\" stroke-width=\"4\"", ink::GOLD_DEEP)));
    // The grain filter sits on the group, so it covers both books but leaves the board and the
    // corner curls without it. The books span 16 to 360 and 374 to 718, which gives equal margins
    // of 16 and a gap of 14.
    s.add(fmt("<g filter=\"url(#g)\">%s%s</g>",
              book(16, 78, 344, 910, "#c0584a", ink::CINNABAR_DEEP).c_str(),
              book(374, 78, 344, 910, "#4f9c80", ink::JADE_DARK).c_str()));
    s.add(corner_curl(22, 20, 30, 1, 1, ink::GOLD, 3));
    s.add(corner_curl(w - 22, 20, 30, -1, 1, ink::GOLD, 3));
    s.add(corner_curl(22, h - 20, 30, 1, -1, ink::GOLD, 3));
    s.add(corner_curl(w - 22, h - 20, 30, -1, -1, ink::GOLD, 3));
    return {at(RELICS, "藏珍录背景框"), w, h, s.str()};
}

// A small ribbon behind the status words: gold when collected, grey-blue when not.
Picture ribbon(const char* file, bool collected) {
    const int w = 126, h = 36;
    Svg s(w, h);
    const std::string a = collected ? "#c99a3c" : "#6f7580";
    const std::string b = collected ? "#7d5716" : "#3d424a";
    s.def(linear("r", {{0, a}, {1, b}}));
    // The ends are notched 8 pixels deep at half height, row 18. The outline mirrors around x =
    // 63, half the width, so words centred on the picture are centred on the ribbon too.
    s.add(
        fmt("<path d=\"M3,4 H123 L115,18 L123,32 H3 L11,18 Z\" fill=\"url(#r)\" stroke=\"%s\" "
            "stroke-width=\"2.5\" stroke-linejoin=\"round\"/>",
            ink::INK));
    s.add(fmt("<path d=\"M16,9 H110\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.6\"/>",
              collected ? ink::GOLD_LIGHT : "#aab0b8"));
    return {at(RELICS, file), w, h, s.str()};
}

}  // namespace

// Appends 15 pictures to the list without clearing it, seven for the squads' dialog and then eight
// for the relic page.
void add_yunyou(Pictures& out) {
    out.push_back(header());
    out.push_back(row_frame());
    out.push_back(seat());
    // The reward strip gets a warm fill and a gold rim 4 wide, the information strip plain paper
    // and a soft ink rim 3 wide. Band also uses seed + 3 for its edge, so 64 and 65 give four
    // different seeds.
    out.push_back(band(at(YUNYOU, "获得奖励框"), 436, 70, "#fff7df", "#f0dca8", ink::GOLD_DEEP,
                       ink::GOLD, 4, 64));
    out.push_back(band(at(YUNYOU, "信息展示框"), 436, 56, ink::PAPER_LIGHT, ink::PAPER_DEEP,
                       ink::INK_SOFT, ink::GOLD, 3, 65));
    out.push_back(hourglass());
    out.push_back(clock_icon());

    // The size is given twice, once for the Picture and once for the drawing helper, and the two
    // have to stay equal.
    out.push_back({at(RELICS, "藏珍录标题"), 360, 104, title_svg(360, 104, "藏珍录", true, 72)});
    out.push_back(ornament("标题左装饰", false));
    out.push_back(ornament("标题右装饰", true));
    out.push_back(books());
    out.push_back(button_picture(at(RELICS, "红按钮"), 212, 72, ButtonKind::Secondary, 73));
    out.push_back(button_picture(at(RELICS, "绿按钮"), 212, 72, ButtonKind::Primary, 74));
    out.push_back(ribbon("已收录", true));
    out.push_back(ribbon("未收录", false));
}

}  // namespace artgen
