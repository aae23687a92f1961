// The automatic encounters' growth icons: one sheet of twelve medallions, 2 columns by 6
// rows of 128 x 128 cells, in the order of the panel's growth table (cultivation, the six
// attributes, items obtained, replaced and broken down, lifespan paid, duels).

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds one SVG sheet by joining strings: each glyph helper returns a fragment drawn in its own
// 128-unit square centred on (64, 64), and the entry point at the end moves each fragment into its
// grid cell. Within a fragment later elements paint over earlier ones, so the order of the appends
// is the layering. The medallion behind each glyph refers to a gradient and a filter by id, and
// these resolve only because the entry point defines them in the same document. The helpers keep
// no state, so they can be called in any order and more than once.
constexpr int CELL = 128;

// Returns only the stroke attributes, to be spliced into a tag through %s. The fill stays with the
// caller, so one outline style serves every shape, with thinner widths for small parts.
std::string edge(double width = 3.0) {
    return fmt(
        "stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" stroke-linecap=\"round\"",
        ink::INK, num(width).c_str());
}

// A paper medallion with an ink rim and a ring of the accent inside.
std::string medallion(const std::string& accent) {
    // With half its stroke the outer disc reaches radius 59 of the 64 available, which leaves 5
    // units for the filter to roughen the rim before it meets the next cell.
    std::string out;
    out += fmt("<circle cx=\"64\" cy=\"64\" r=\"57\" fill=\"url(#md)\" %s filter=\"url(#me)\"/>",
               edge(4).c_str());
    out += fmt(
        "<circle cx=\"64\" cy=\"64\" r=\"49\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.2\"/>",
        accent.c_str());
    return out;
}

std::string qi_flame() {
    // A rising flame of qi: jade body, gold heart, a wisp curling off its tip.
    return fmt("<path d=\"M64,100 C40,98 34,74 48,58 C52,70 58,72 60,66 C56,52 62,38 74,28 "
               "C72,44 90,54 88,74 C86,92 76,100 64,100 Z\" fill=\"%s\" %s/>",
               ink::JADE, edge().c_str()) +
           fmt("<path d=\"M64,94 C54,92 52,80 58,72 C62,78 68,76 68,70 C76,78 76,92 64,94 Z\" "
               "fill=\"%s\" %s/>",
               ink::GOLD_LIGHT, edge(2).c_str()) +
           fmt("<path d=\"M74,28 C82,22 90,26 86,34\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"3\" stroke-linecap=\"round\"/>",
               ink::JADE_DEEP);
}

std::string heart_pulse() {
    // The pulse line must follow the heart, since it is drawn in pale paper colour with no ink
    // outline and shows up only against the red fill.
    return fmt("<path d=\"M64,98 C34,78 30,52 44,42 C54,35 62,42 64,50 C66,42 74,35 84,42 "
               "C98,52 94,78 64,98 Z\" fill=\"%s\" %s/>",
               ink::CINNABAR, edge().c_str()) +
           fmt("<polyline points=\"34,68 48,68 54,56 62,82 70,60 76,68 94,68\" fill=\"none\" "
               "stroke=\"%s\" stroke-width=\"4\" stroke-linejoin=\"round\" "
               "stroke-linecap=\"round\"/>",
               ink::PAPER_LIGHT);
}

// Tip and pommel both lie 46 units from the centre of rotation (64 - 18 and 105 + 5 - 64), so at
// any angle the sword stays within the medallion's ring at radius 49. Positive angles turn
// clockwise: at 45 the tip moves from (64, 18) to about (96.5, 31.5).
std::string sword(double angle, const std::string& hilt) {
    // Drawn upright about the centre, then turned.
    std::string g = fmt("<g transform=\"rotate(%s 64 64)\">", num(angle).c_str());
    g += fmt("<path d=\"M64,18 L70,28 L70,76 L58,76 L58,28 Z\" fill=\"%s\" %s/>", ink::PAPER_LIGHT,
             edge().c_str());
    g += fmt("<path d=\"M64,24 L64,74\" stroke=\"%s\" stroke-width=\"1.6\"/>", ink::INK_WASH);
    g += fmt("<rect x=\"46\" y=\"76\" width=\"36\" height=\"7\" rx=\"3\" fill=\"%s\" %s/>",
             ink::GOLD, edge(2.5).c_str());
    g += fmt("<rect x=\"60\" y=\"83\" width=\"8\" height=\"18\" rx=\"2\" fill=\"%s\" %s/>",
             hilt.c_str(), edge(2.5).c_str());
    g += fmt("<circle cx=\"64\" cy=\"105\" r=\"5\" fill=\"%s\" %s/>", ink::GOLD, edge(2.5).c_str());
    // Closes the group opened above. Without it the rotation would carry on into whatever is
    // appended next, such as the second sword of the crossed pair.
    return g + "</g>";
}

std::string shield() {
    // The gold line repeats the outer outline a little further in, and the gem goes on last to sit
    // over both.
    return fmt("<path d=\"M64,26 L96,38 C96,70 86,90 64,102 C42,90 32,70 32,38 Z\" fill=\"%s\" "
               "%s/>",
               ink::JADE, edge().c_str()) +
           fmt("<path d=\"M64,36 L87,45 C87,69 79,84 64,93 C49,84 41,69 41,45 Z\" fill=\"none\" "
               "stroke=\"%s\" stroke-width=\"2.4\"/>",
               ink::GOLD_LIGHT) +
           gem(64, 62, 10, 14, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 2.5);
}

std::string wind() {
    std::string out;
    const char* lines[] = {"M26,48 H72 C84,48 86,32 74,30 C66,29 64,38 70,40",
                           "M34,66 H88 C102,66 102,86 88,86 C80,86 78,78 84,76", "M22,84 H58"};
    // Each gust is stroked twice along the same path, 7 wide in ink and then 3 wide in jade, which
    // leaves an ink rim of 2 units on each side. An open stroke has no outline of its own to
    // colour, hence the doubling.
    for (const char* d : lines)
        out +=
            fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"7\" "
                "stroke-linecap=\"round\"/>"
                "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\" "
                "stroke-linecap=\"round\"/>",
                d, ink::INK, d, ink::JADE_LIGHT);
    return out;
}

std::string taiji() {
    std::string out;
    out += fmt("<circle cx=\"64\" cy=\"64\" r=\"32\" fill=\"%s\" %s/>", ink::PAPER_LIGHT,
               edge().c_str());
    // The large arc takes the right half of the disc. The first small arc then bulges left, adding
    // the lower lobe to the dark side, and the second bulges right, cutting the upper lobe out of
    // it.
    out +=
        fmt("<path d=\"M64,32 A32,32 0 0,1 64,96 A16,16 0 0,1 64,64 A16,16 0 0,0 64,32 Z\" "
            "fill=\"%s\"/>",
            ink::JADE_DEEP);
    // Each dot sits at the centre of a lobe, y 48 and y 80, and takes the opposite colour, so
    // swapping the two fills would make both vanish.
    out += fmt("<circle cx=\"64\" cy=\"48\" r=\"5\" fill=\"%s\"/>", ink::JADE_DEEP);
    out += fmt("<circle cx=\"64\" cy=\"80\" r=\"5\" fill=\"%s\"/>", ink::PAPER_LIGHT);
    // The rim is stroked again because the dark half, painted after the first circle, covers the
    // inner half of its outline on the right.
    out += fmt("<circle cx=\"64\" cy=\"64\" r=\"32\" fill=\"none\" %s/>", edge().c_str());
    return out;
}

std::string open_scroll() {
    std::string out;
    for (int i = 0; i < 5; ++i) {
        // Five rays fan out at 30 degree steps. The path already points straight up, so adding 90
        // turns -150..-30 into rotations of -60, -30, 0, 30 and 60 about (64, 58).
        const double a = -150 + 30.0 * i;
        out +=
            fmt("<path d=\"M64,44 L64,26\" transform=\"rotate(%s 64 58)\" stroke=\"%s\" "
                "stroke-width=\"3.2\" stroke-linecap=\"round\"/>",
                num(a + 90).c_str(), ink::GOLD);
    }
    out += fmt("<path d=\"M64,56 C52,50 38,50 28,54 L28,92 C38,88 52,88 64,94 Z\" fill=\"%s\" %s/>",
               ink::PAPER_LIGHT, edge().c_str());
    out +=
        fmt("<path d=\"M64,56 C76,50 90,50 100,54 L100,92 C90,88 76,88 64,94 Z\" fill=\"%s\" %s/>",
            ink::PAPER_LIGHT, edge().c_str());
    for (int i = 0; i < 3; ++i) {
        // Rows fall at y 64, 72 and 80. One path holds both pages' strokes, the right one
        // mirroring the left about x = 64, and the gap from 56 to 72 keeps the writing off the
        // spine.
        const double y = 64 + 8 * i;
        out +=
            fmt("<path d=\"M36,%s C44,%s 50,%s 56,%s M72,%s C78,%s 84,%s 92,%s\" fill=\"none\" "
                "stroke=\"%s\" stroke-width=\"2\"/>",
                num(y).c_str(), num(y - 2).c_str(), num(y - 2).c_str(), num(y + 1).c_str(),
                num(y + 1).c_str(), num(y - 2).c_str(), num(y - 2).c_str(), num(y).c_str(),
                ink::INK_WASH);
    }
    return out;
}

std::string gourd_plus() {
    std::string out;
    out +=
        fmt("<path d=\"M56,36 C56,28 72,28 72,36 C72,42 68,44 68,48 C84,52 90,66 86,80 "
            "C82,96 46,96 42,80 C38,66 44,52 60,48 C60,44 56,42 56,36 Z\" fill=\"%s\" %s/>",
            ink::GOLD, edge().c_str());
    out +=
        fmt("<path d=\"M58,30 L70,30\" stroke=\"%s\" stroke-width=\"5\" stroke-linecap=\"round\"/>",
            ink::CINNABAR);
    out +=
        fmt("<path d=\"M50,72 C52,62 58,58 62,58\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"3\" stroke-linecap=\"round\"/>",
            ink::GOLD_LIGHT);
    // The badge comes after the gourd so that it overlaps its lower right side, and the plus comes
    // after the badge.
    out +=
        fmt("<circle cx=\"88\" cy=\"88\" r=\"14\" fill=\"%s\" %s/>", ink::JADE, edge(2.5).c_str());
    out +=
        fmt("<path d=\"M88,80 V96 M80,88 H96\" stroke=\"%s\" stroke-width=\"4\" "
            "stroke-linecap=\"round\"/>",
            ink::PAPER_LIGHT);
    return out;
}

std::string swap_arrows() {
    std::string out;
    // The second arc is the first turned half a circle about (64, 64): (34, 58) becomes (94, 70)
    // and (88, 44) becomes (40, 84). The arrowheads below follow the same rule, so move both
    // halves together.
    const char* arcs[] = {"M34,58 A30,30 0 0,1 88,44", "M94,70 A30,30 0 0,1 40,84"};
    for (const char* d : arcs)
        out +=
            fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"10\" "
                "stroke-linecap=\"round\"/><path d=\"%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"5\" stroke-linecap=\"round\"/>",
                d, ink::INK, d, ink::JADE);
    // The heads are added last so that they lie over the rounded ends of the arcs.
    out += fmt("<path d=\"M80,30 L98,42 L80,54 Z\" fill=\"%s\" %s/>", ink::JADE, edge(2.5).c_str());
    out += fmt("<path d=\"M48,74 L30,86 L48,98 Z\" fill=\"%s\" %s/>", ink::JADE, edge(2.5).c_str());
    return out;
}

std::string broken_gem() {
    std::string out;
    out += gem(60, 66, 24, 30, ink::JADE_LIGHT, ink::JADE, ink::INK, 3);
    // The crack has to come after the large gem to show on its face; the three small pieces to the
    // right stand apart from it.
    out +=
        fmt("<polyline points=\"52,40 60,56 54,66 64,78 58,94\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"3\" stroke-linejoin=\"round\"/>",
            ink::INK);
    out += gem(92, 44, 7, 9, ink::JADE_LIGHT, ink::JADE, ink::INK, 2);
    out += gem(96, 74, 5, 7, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 2);
    out += gem(88, 96, 6, 6, ink::JADE_LIGHT, ink::JADE, ink::INK, 2);
    return out;
}

std::string hourglass() {
    std::string out;
    out += fmt("<rect x=\"38\" y=\"26\" width=\"52\" height=\"8\" rx=\"3\" fill=\"%s\" %s/>",
               ink::GOLD_DEEP, edge(2.5).c_str());
    out += fmt("<rect x=\"38\" y=\"94\" width=\"52\" height=\"8\" rx=\"3\" fill=\"%s\" %s/>",
               ink::GOLD_DEEP, edge(2.5).c_str());
    out +=
        fmt("<path d=\"M44,34 C44,52 58,58 62,64 C58,70 44,76 44,94 L84,94 C84,76 70,70 66,64 "
            "C70,58 84,52 84,34 Z\" fill=\"%s\" %s/>",
            ink::PAPER_LIGHT, edge().c_str());
    out += fmt("<path d=\"M52,44 L76,44 C74,52 66,58 64,62 C62,58 54,52 52,44 Z\" fill=\"%s\"/>",
               ink::CINNABAR);
    // One path draws the falling stream and the heap: the stream is a bare line with no area, so
    // only its stroke shows, while the closed heap is filled as well.
    out +=
        fmt("<path d=\"M64,64 L64,86 M50,90 C56,80 72,80 78,90 Z\" stroke=\"%s\" "
            "stroke-width=\"2\" fill=\"%s\"/>",
            ink::CINNABAR, ink::CINNABAR);
    return out;
}

}  // namespace

void add_auto_xunyuan_icons(Pictures& out) {
    const int w = CELL * 2, h = CELL * 6;
    Svg s(w, h);
    // The ids "md" and "me" are the ones medallion() writes into its url() references; rename them
    // in both places or the discs lose their fill and filter.
    s.def(radial("md", {{0, ink::PAPER_LIGHT}, {0.7, ink::PAPER}, {1, ink::PAPER_DEEP}}));
    s.def(ink_edge_filter("me", 481, 1.6, 0.06));
    struct Icon {
        const char* accent;
        std::string glyph;
    };
    // A row's position decides its cell, so reordering rows moves icons on the sheet. In the last
    // row the second sword is appended after the first and therefore crosses over it.
    const Icon icons[] = {
        {ink::GOLD, qi_flame()},                                            // 累计修行
        {ink::CINNABAR, heart_pulse()},                                     // 体魄
        {ink::GOLD, sword(45, ink::CINNABAR)},                              // 攻击
        {ink::JADE, shield()},                                              // 守御
        {ink::JADE, wind()},                                                // 身法
        {ink::GOLD, taiji()},                                               // 道心
        {ink::JADE, open_scroll()},                                         // 悟性
        {ink::GOLD, gourd_plus()},                                          // 装备获得
        {ink::JADE, swap_arrows()},                                         // 装备替换
        {ink::GOLD, broken_gem()},                                          // 装备分解
        {ink::CINNABAR, hourglass()},                                       // 寿元消耗
        {ink::CINNABAR, sword(40, ink::JADE) + sword(-40, ink::CINNABAR)},  // 斗法历练
    };
    // Cells fill left to right, then down: n = 7 gives x = 128 and y = 384. The count of 12 must
    // match both the rows of the table and the 2 by 6 size of the sheet.
    for (int n = 0; n < 12; ++n) {
        const int x = (n % 2) * CELL, y = (n / 2) * CELL;
        s.add(fmt("<g transform=\"translate(%d %d)\">", x, y) + medallion(icons[n].accent) +
              icons[n].glyph + "</g>");
    }
    out.push_back({"UI控件/寻缘设置/事件图标.png", w, h, s.str()});
}

}  // namespace artgen
