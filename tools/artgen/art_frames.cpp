// Frames, plates, popup rolls, bars and buttons. Pictures stretched as nine-patches keep
// their ornaments inside the margins of the interface texture table and their edges even
// along the stretch.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// The look of one plate. The defaults give plain paper with an ink border and a gold inner line;
// add_frames overrides what differs, often on a copy of another style. A copy keeps whatever is
// not set again, so a new setting on the source reaches its copies too.
struct FrameStyle {
    std::string fill = ink::PAPER;
    std::string fill_deep = ink::PAPER_DEEP;
    std::string border = ink::INK;
    std::string accent = ink::GOLD;
    // Full stroke width; plate moves the outline in by half of it, so the stroke's outer edge
    // falls on the plate's edge.
    double border_width = 6;
    double radius = 14;
    // Measured from the plate's edge; zero or less leaves the line out. The curls are placed from
    // it too.
    double inset = 12;  // the inner accent line
    double curl = 0;    // corner curl size; 0 for none
    double grain = 0.2;
    // Goes to the grain as it is and to the brushed edge with 7 added.
    int seed = 1;
    bool rough = true;  // brushed border
};

// A paper plate filling (x, y, w, h) of its own picture.
std::string plate(Svg& s, double x, double y, double w, double h, const FrameStyle& f,
                  const std::string& id) {
    // Registers the gradient and filters on s, yet returns the shapes as text, so the caller
    // decides what lies beneath them. The definition names are built from id, giving pf, pg and pe
    // for p; two plates on one Svg need different ids or their definitions would clash.
    s.def(linear(id + "f", {{0, f.fill}, {1, f.fill_deep}}));
    s.def(paper_grain_filter(id + "g", f.seed, f.grain));
    if (f.rough) s.def(ink_edge_filter(id + "e", f.seed + 7, 2.2, 0.08));
    std::string out;
    double bw = f.border_width;
    // The outline follows the middle of the border. On the 400 x 400 panel with border 9 it starts
    // at 4.5 and is 391 wide, so the stroke ends flush with the picture.
    out += rrect(x + bw / 2, y + bw / 2, w - bw, h - bw, f.radius,
                 fmt("fill=\"url(#%sf)\" filter=\"url(#%sg)\"", id.c_str(), id.c_str()));
    // Fill and border are separate shapes, so the grain touches the paper and the brushed edge
    // touches the line. Without rough no edge filter is defined above and none is named here; the
    // two tests must agree.
    out +=
        rrect(x + bw / 2, y + bw / 2, w - bw, h - bw, f.radius,
              fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" %s", f.border.c_str(),
                  num(bw).c_str(), f.rough ? fmt("filter=\"url(#%se)\"", id.c_str()).c_str() : ""));
    // The inner line's corners tighten as it moves inward, but not below 2, and its width stays at
    // 1.5 or more. Radius 22 with inset 22 gives 11; a border of 3 gives a line of 1.5 instead of
    // 1.2.
    if (f.inset > 0)
        out += rrect(x + f.inset, y + f.inset, w - 2 * f.inset, h - 2 * f.inset,
                     std::max(2.0, f.radius - f.inset / 2),
                     fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"", f.accent.c_str(),
                         num(std::max(1.5, bw * 0.4)).c_str()));
    if (f.curl > 0) {
        // The curls begin 4 inside the accent line, so an inset of 22 puts them 26 from both
        // edges. The two signs mirror the drawing for its corner: 1, 1 at the top left, -1, -1 at
        // the bottom right.
        double c = f.inset + 4;
        out += corner_curl(x + c, y + c, f.curl, 1, 1, f.accent, std::max(2.0, bw * 0.5));
        out += corner_curl(x + w - c, y + c, f.curl, -1, 1, f.accent, std::max(2.0, bw * 0.5));
        out += corner_curl(x + c, y + h - c, f.curl, 1, -1, f.accent, std::max(2.0, bw * 0.5));
        out += corner_curl(x + w - c, y + h - c, f.curl, -1, -1, f.accent, std::max(2.0, bw * 0.5));
    }
    return out;
}

// One plate from edge to edge. The call to plate runs first, as the argument, and puts its
// definitions into s; then the shapes are added. The fixed id p is enough for a single plate.
Picture framed(const std::string& path, int w, int h, const FrameStyle& f) {
    Svg s(w, h);
    s.add(plate(s, 0, 0, w, h, f, "p"));
    return {path, w, h, s.str()};
}

// A scroll roll: a wooden rod with gold caps across the width.
std::string roll(Svg& s, double x, double y, double w, double h, const std::string& id, int seed) {
    // As in plate, the definitions go to s and the shapes are returned. The names end in r, c and
    // e, so id must not clash with another drawing on the same picture.
    s.def(linear(id + "r", {{0, "#6b3f22"}, {0.45, "#b07a45"}, {0.55, "#c48c52"}, {1, "#4a2a16"}}));
    s.def(linear(id + "c", {{0, ink::GOLD_LIGHT}, {0.5, ink::GOLD}, {1, ink::GOLD_DEEP}}));
    s.def(ink_edge_filter(id + "e", seed, 1.6));
    std::string out;
    // The rod stops 22 short of both sides and the caps, added later, cover its ends. At width 730
    // the rod spans 22 to 708 and the caps 2 to 28 and 702 to 728, an overlap of 6. The caps also
    // stand out 3 above and below the rod, which the caller has to leave room for.
    out += rrect(x + 22, y, w - 44, h, h / 2,
                 fmt("fill=\"url(#%sr)\" stroke=\"%s\" stroke-width=\"3\" filter=\"url(#%se)\"",
                     id.c_str(), ink::INK, id.c_str()));
    for (double cx : {x + 2, x + w - 28})
        out +=
            rrect(cx, y - 3, 26, h + 6, 8,
                  fmt("fill=\"url(#%sc)\" stroke=\"%s\" stroke-width=\"3\"", id.c_str(), ink::INK));
    return out;
}

// A brushed capsule with a gold inner line; cream labels with dark outlines read on it.
Picture button(const std::string& path, int w, int h, ButtonKind kind, int seed,
               bool corner_curls = false) {
    Svg s(w, h);
    // This chain and the next one end in grey, so a kind other than Primary or Secondary would
    // come out grey without a warning. A new kind has to be added to both.
    const char* top = kind == ButtonKind::Primary     ? "#3aa07a"
                      : kind == ButtonKind::Secondary ? "#c5523a"
                                                      : "#9a9a94";
    const char* bottom = kind == ButtonKind::Primary     ? "#145240"
                         : kind == ButtonKind::Secondary ? "#7a2018"
                                                         : "#5c5d5a";
    std::string line = kind == ButtonKind::Grey ? "#d6d2c6" : ink::GOLD_LIGHT;
    s.def(linear("b", {{0, top}, {0.5, mix(top, bottom, 0.45)}, {1, bottom}}));
    s.def(linear("shine", {{0, "#ffffff@0.45"}, {1, "#ffffff@0"}}));
    s.def(paper_grain_filter("g", seed, 0.16));
    s.def(ink_edge_filter("e", seed + 3, 2.0, 0.1));
    double r = h * 0.34;
    // Painted in layers: grainy body, sheen, thin inner line, then the brushed ink border over the
    // body's edge. At height 70 the sheen covers about 7 to 30. An inset of 3 with a stroke of 4.5
    // keeps the border 0.75 from the picture's edge, a little room for the rough line.
    s.add(rrect(3, 3, w - 6, h - 6, r, "fill=\"url(#b)\" filter=\"url(#g)\""));
    s.add(rrect(10, 7, w - 20, (h - 14) * 0.42, r * 0.6, "fill=\"url(#shine)\""));
    s.add(rrect(
        9, 9, w - 18, h - 18, r * 0.7,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.85\"", line.c_str())));
    s.add(rrect(
        3, 3, w - 6, h - 6, r,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"4.5\" filter=\"url(#e)\"", ink::INK)));
    if (corner_curls) {
        // A short button squeezed narrow keeps its curls in the top corners, so its words
        // have the middle band from rim to rim.
        s.add(corner_curl(13, 11, 11, 1, 1, line, 2));
        // The -1 mirrors the curl for the right corner. Returning right after it keeps the end
        // curls below from being drawn as well.
        s.add(corner_curl(w - 13, 11, 11, -1, 1, line, 2));
        return {path, w, h, s.str()};
    }
    // Small cloud curls at both ends, inside the nine-patch margins.
    double cy = h / 2.0, cs = std::min(16.0, h * 0.24);
    // The curl size is capped at 16: height 70 would give 16.8 and gets 16, while height 60 gets
    // 14.4. Taking half of it off cy sets the curl around the middle line.
    s.add(corner_curl(16, cy - cs / 2, cs, 1, 1, line, 2));
    s.add(corner_curl(w - 16, cy - cs / 2, cs, -1, 1, line, 2));
    return {path, w, h, s.str()};
}

// A round ink button with a glyph drawn by `glyph` inside (size w x h).
Picture roundel(const std::string& path, int w, int h, const std::string& fill,
                const std::string& glyph, int seed) {
    Svg s(w, h);
    // The shorter side sets the radius, so a 56 x 58 picture holds a circle of radius 25. The 3
    // left over take the outer half of the outline, 1.5, and its rough edge.
    double r = std::min(w, h) / 2.0 - 3;
    s.def(radial("f", {{0, mix(fill, "#ffffff", 0.35)}, {0.7, fill}, {1, mix(fill, ink::INK, 0.4)}},
                 0.4, 0.35, 0.7));
    s.def(ink_edge_filter("e", seed, 1.6));
    s.add(fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"3\" "
        "filter=\"url(#e)\"/>",
        num(w / 2.0).c_str(), num(h / 2.0).c_str(), num(r).c_str(), ink::INK));
    s.add(fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"/>",
        num(w / 2.0).c_str(), num(h / 2.0).c_str(), num(r - 4).c_str(), ink::GOLD_LIGHT));
    // Added last, over both rings. The glyph is neither moved nor scaled: its coordinates are
    // those of the whole picture, so one made for 86 x 86 must be redrawn for another size.
    s.add(glyph);
    return {path, w, h, s.str()};
}

// A horizontal bar: its track or its fill.
Picture bar(const std::string& path, int w, int h, const std::string& top,
            const std::string& bottom, bool track, int seed) {
    // A track gets an ink outline and a gold line inside it. A fill has no outline and reaches the
    // picture's edges, so at equal size it is as large as the track with its rim.
    Svg s(w, h);
    s.def(linear("b", {{0, top}, {1, bottom}}));
    s.def(paper_grain_filter("g", seed, 0.14));
    double r = h / 2.0;
    if (track) {
        s.add(rrect(1.5, 1.5, w - 3, h - 3, r, "fill=\"url(#b)\" filter=\"url(#g)\""));
        s.add(rrect(1.5, 1.5, w - 3, h - 3, r,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\"", ink::INK)));
        s.add(rrect(
            5, 5, w - 10, h - 10, r - 3,
            fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" opacity=\"0.8\"", ink::GOLD)));
    } else {
        s.def(linear("sh", {{0, "#ffffff@0.5"}, {1, "#ffffff@0"}}));
        s.add(rrect(0, 0, w, h, r, "fill=\"url(#b)\""));
        s.add(rrect(2, 1, w - 4, h * 0.45, r * 0.8, "fill=\"url(#sh)\""));
    }
    return {path, w, h, s.str()};
}

// An open arrowhead, pointing right for dir 1 and left for -1; the sign flips the x offsets alone.
// With cx 34, cy 32 and size 13 facing right, the line goes from (28.8, 19) to the tip (40.5, 32)
// and back to (28.8, 45). The tip lies farther from cx than the ends, so cx is not the middle of
// the shape.
std::string chevron(double cx, double cy, double size, int dir, const std::string& colour) {
    double d = size * dir;
    return fmt(
        "<path d=\"M%s,%s L%s,%s L%s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>",
        num(cx - d * 0.4).c_str(), num(cy - size).c_str(), num(cx + d * 0.5).c_str(),
        num(cy).c_str(), num(cx - d * 0.4).c_str(), num(cy + size).c_str(), colour.c_str(),
        num(size * 0.45).c_str());
}

// A padlock scaled by s, with (cx, cy) in the upper part of its body. With its strokes it reaches
// 0.98 s above cy and 0.85 s below. For s = 15 at cy = 15 the top is at 0.3, just inside the
// picture, so a larger lock there needs a lower centre.
std::string lock_glyph(double cx, double cy, double s, const std::string& body) {
    // The shackle is a half circle between two legs. The format string itself holds the minus sign
    // of the upward leg, so the number passed must be positive. The legs end 0.05 s inside the
    // body, which is drawn after them and hides their ends.
    return fmt("<path d=\"M%s,%s v-%s a%s,%s 0 0 1 %s,0 v%s\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"%s\"/>",
               num(cx - s * 0.45).c_str(), num(cy - s * 0.1).c_str(), num(s * 0.35).c_str(),
               num(s * 0.45).c_str(), num(s * 0.45).c_str(), num(s * 0.9).c_str(),
               num(s * 0.35).c_str(), ink::INK, num(s * 0.16).c_str()) +
           rrect(cx - s * 0.65, cy - s * 0.15, s * 1.3, s * 0.95, s * 0.16,
                 fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", body.c_str(), ink::INK,
                     num(s * 0.1).c_str())) +
           fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\"/>", num(cx).c_str(),
               num(cy + s * 0.3).c_str(), num(s * 0.12).c_str(), ink::INK);
}

// Three small peaks and a star, the sect's rank emblem inside the medallion.
std::string mountains_fixed() {
    // Fixed coordinates for the 128 x 128 medallion, even about x = 64. The lower corners lie
    // about 42 from its centre, inside the jade disc's radius of 50.
    return fmt(
        "<path d=\"M30,88 L50,56 L60,70 L72,46 L98,88 Z\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"3\" "
        "stroke-linejoin=\"round\"/><path d=\"M64,22 L68,32 L78,32 L70,38 L73,48 L64,42 L55,48 "
        "L58,38 "
        "L50,32 L60,32 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
        ink::PAPER, ink::INK, ink::GOLD_LIGHT, ink::INK);
}

}  // namespace

// The way in for other files, since button has internal linkage. It offers no corner_curls, so
// these buttons get the curls at their ends.
Picture button_picture(const std::string& path, int w, int h, ButtonKind kind, int seed) {
    return button(path, w, h, kind, seed);
}

// Draws the pictures and appends them to out in this order. Each block keeps its styles local, so
// a setting cannot leak into the next one. Inside a block the style changes between calls, and
// framed uses the values set at that moment, so moving an assignment can alter other pictures. The
// size beside a path has to match the Svg it was drawn on.
void add_frames(Pictures& out) {
    // ---- popup panels and info boxes (nine-patch margins: panel 96, panel_dark 36, slot 18)
    {
        FrameStyle f;
        f.border_width = 9;
        f.radius = 22;
        f.inset = 22;
        // The curls start at 22 + 4 = 26, and 26 + 46 = 72 stays below the panel margin of 96, out
        // of the part that stretches.
        f.curl = 46;
        f.seed = 21;
        f.grain = 0.1;
        out.push_back(framed("UI控件/短通用弹窗.png", 400, 400, f));
    }
    {
        FrameStyle f;
        f.fill = "#ece0c2";
        f.fill_deep = "#dcc9a0";
        f.border = ink::INK_SOFT;
        f.accent = ink::JADE;
        f.border_width = 4;
        f.radius = 10;
        f.inset = 9;
        f.seed = 22;
        out.push_back(framed("UI控件/通用/长信息框.png", 200, 96, f));
        // The second box takes a new seed for its grain and edge; the rest of the style carries
        // over.
        f.seed = 23;
        out.push_back(framed("UI控件/通用/短信息框.png", 120, 64, f));
    }
    {
        FrameStyle f;  // title plate: jade with gold
        f.fill = "#2f8a68";
        f.fill_deep = "#134a38";
        f.accent = ink::GOLD_LIGHT;
        f.border_width = 6;
        f.radius = 18;
        f.inset = 10;
        f.curl = 20;
        f.seed = 24;
        out.push_back(framed("UI控件/通用/标题框.png", 360, 100, f));
        f.seed = 25;
        out.push_back(framed("UI控件/标题窗.png", 360, 100, f));
    }
    {
        FrameStyle f;  // notice board
        f.border_width = 8;
        f.radius = 16;
        f.inset = 18;
        f.curl = 36;
        f.accent = ink::CINNABAR;
        f.seed = 26;
        out.push_back(framed("UI控件/通用/告示框.png", 300, 300, f));
    }
    {
        FrameStyle f;  // tips: a dark ink band
        f.fill = "#2b2620";
        f.fill_deep = "#15120e";
        f.border = ink::GOLD_DEEP;
        f.accent = ink::GOLD;
        f.border_width = 3;
        // The outline is 64 - 3 = 61 high, so a radius of 30 makes the band's ends almost full
        // half circles.
        f.radius = 30;
        f.inset = 6;
        f.seed = 27;
        out.push_back(framed("UI控件/通用/提示底框.png", 420, 64, f));
    }
    {
        FrameStyle f;  // the role nameplate: a cinnabar tag
        f.fill = "#b3382a";
        f.fill_deep = "#6e1c13";
        f.accent = ink::GOLD_LIGHT;
        f.border_width = 4;
        f.radius = 8;
        f.inset = 7;
        f.seed = 28;
        out.push_back(framed("UI控件/通用/角色名牌.png", 240, 64, f));
    }
    {
        FrameStyle f;  // role card frame (margin 48)
        f.border_width = 8;
        f.radius = 20;
        f.inset = 18;
        // The start at 18 + 4 = 22 and the size of 26 add up to 48, the whole margin; a larger
        // curl would run into the stretched part.
        f.curl = 26;
        f.accent = ink::JADE;
        f.seed = 29;
        out.push_back(framed("UI控件/角色模板/角色背景1.png", 240, 240, f));
    }
    {
        FrameStyle f;  // HUD resource slot (margin 18) and the time frame (margin 14): light
                       // paper under the bar's outlined cream numbers and the dark date
        f.fill = ink::PAPER_LIGHT;
        f.fill_deep = "#dcc79a";
        f.border = ink::INK;
        f.accent = ink::JADE;
        f.border_width = 4;
        f.radius = 16;
        f.inset = 7;
        f.grain = 0.14;
        f.seed = 30;
        Svg s(448, 58);
        s.add(plate(s, 0, 0, 448, 58, f, "p"));
        out.push_back({"UI控件/主界面/资源框.png", 448, 58, s.str()});
    }
    {
        FrameStyle f;  // the battle power frame: dark numbers with light outlines on paper
        f.fill = "#f6e7bf";
        f.fill_deep = "#d9b978";
        f.border = ink::INK;
        f.accent = ink::GOLD_DEEP;
        f.border_width = 4;
        // Half of 56 - 4 = 52, so the battle power frame has round ends. The style also serves the
        // two frames of other heights drawn later in this block.
        f.radius = 26;
        f.inset = 7;
        f.seed = 31;
        out.push_back(framed("UI控件/主界面/battle_power_frame.png", 180, 56, f));
        f.seed = 32;
        out.push_back(framed("UI控件/主界面/战力变动框.png", 268, 45, f));
        // The change pill's arrow beside its amount: up in the rise's green, down in the
        // fall's red.
        for (int up = 0; up < 2; ++up) {
            // The flag up picks the path, the colour and the file name together. The down arrow is
            // the up arrow with y replaced by 28 - y, so its tip moves from 2 to 26.
            Svg a(18, 28);
            a.add(
                fmt("<path d=\"%s\" fill=\"%s\" stroke=\"#fff6dc\" stroke-width=\"1.5\" "
                    "stroke-linejoin=\"round\"/>",
                    up ? "M9,2 L17,13 H12 V26 H6 V13 H1 Z" : "M9,26 L17,15 H12 V2 H6 V15 H1 Z",
                    up ? "#096246" : "#b1493a"));
            out.push_back({up ? "UI控件/主界面/绿色箭头.png" : "UI控件/主界面/红色箭头.png", 18, 28,
                           a.str()});
        }
        f.seed = 34;
        out.push_back(framed("UI控件/主界面/task_frame.png", 420, 96, f));
    }
    {
        // The guide's speech bubble, a nine-patch of margin 52: corners and edges keep to
        // the margin and the paper is one even tone, so it stretches to any text.
        FrameStyle f;
        f.fill = ink::PAPER_LIGHT;
        f.fill_deep = ink::PAPER_LIGHT;
        f.accent = ink::GOLD_DEEP;
        f.border_width = 4;
        f.radius = 22;
        f.inset = 9;
        f.curl = 18;
        f.grain = 0.12;
        f.seed = 71;
        out.push_back(framed("UI控件/引导框.png", 160, 160, f));
    }
    {
        // The rank medallion: a jade disc in a gold ring with cloud scrolls.
        Svg s(128, 128);
        s.def(radial("j", {{0, "#6fc4a0"}, {0.6, "#1f6a50"}, {1, "#0d2e24"}}, 0.4, 0.35, 0.7));
        s.def(linear("g", {{0, ink::GOLD_LIGHT}, {1, ink::GOLD_DEEP}}));
        s.def(ink_edge_filter("e", 35, 2.0));
        // The gold ring is the rim of a full disc: the jade one of radius 50 covers the rest of
        // the 60. The outer stroke ends at 62, which leaves 2 for the brushed edge.
        s.add(
            fmt("<circle cx=\"64\" cy=\"64\" r=\"60\" fill=\"url(#g)\" stroke=\"%s\" "
                "stroke-width=\"4\" "
                "filter=\"url(#e)\"/><circle cx=\"64\" cy=\"64\" r=\"50\" fill=\"url(#j)\" "
                "stroke=\"%s\" "
                "stroke-width=\"3\"/>",
                ink::INK, ink::INK));
        s.add(mountains_fixed());
        out.push_back({"UI控件/主界面/品阶.png", 128, 128, s.str()});
    }
    {
        // The sect's name plaque under the top band (368 x 140): a lacquer board on cords.
        Svg s(368, 140);
        FrameStyle f;
        f.fill = "#2a3d34";
        f.fill_deep = "#142019";
        f.accent = ink::GOLD_LIGHT;
        f.border_width = 6;
        f.radius = 14;
        f.inset = 10;
        f.curl = 18;
        f.grain = 0.06;
        f.seed = 36;
        // The cords go in before the board, which starts at y = 28 and hides their ends at 30.
        s.add(fmt("<path d=\"M70,0 L96,30 M298,0 L272,30\" stroke=\"%s\" stroke-width=\"4\"/>",
                  ink::GOLD_DEEP));
        // This plate does not fill its picture. It spans 24 to 344 across and 28 to 112 down,
        // leaving room for the cords above and for the clouds set over its lower corners.
        s.add(plate(s, 24, 28, 320, 84, f, "p"));
        s.add(cloud(30, 112, 60, ink::PAPER_LIGHT, ink::INK, 2.5, 0.95));
        s.add(cloud(338, 112, 60, ink::PAPER_LIGHT, ink::INK, 2.5, 0.95));
        out.push_back({"UI控件/主界面/title_gate.png", 368, 140, s.str()});
        out.push_back({"UI控件/主界面/宗门名牌.png", 368, 140, s.str()});
    }

    // ---- the popup of scrolls (title plate, top roll, middle paper, bottom roll)
    {
        // Light gold, so the dark title words read on it.
        Svg s(293, 90);
        FrameStyle f;
        f.fill = "#f7e6b0";
        f.fill_deep = "#dcb866";
        f.accent = ink::GOLD_DEEP;
        f.border_width = 5;
        f.radius = 16;
        f.inset = 9;
        f.curl = 16;
        f.seed = 40;
        s.add(plate(s, 6, 4, 281, 72, f, "t"));
        s.add(cloud(20, 70, 40, ink::PAPER_LIGHT, ink::INK, 2, 0.95));
        s.add(cloud(273, 70, 40, ink::PAPER_LIGHT, ink::INK, 2, 0.95));
        out.push_back({"UI控件/寻缘系统/2-0.png", 293, 90, s.str()});
    }
    // The sheet shared by the three scroll pieces. Its x positions are fixed, with paper from 40
    // to 690, ink lines at 40 and 684 and gold at 56 and 670, so the lines continue from piece to
    // piece when they are stacked at one width. Unlike plate and roll, it adds its shapes to s
    // itself.
    auto paper_band = [](Svg& s, double y, double h, int seed, const char* id) {
        // The gradient runs across the sheet, not down it, so the tone at one piece's lower edge
        // matches the next one's upper edge.
        s.def(linear(std::string(id) + "p", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER}}, 0, 0, 1, 0));
        s.def(paper_grain_filter(std::string(id) + "g", seed, 0.2));
        s.add(
            fmt("<rect x=\"40\" y=\"%s\" width=\"650\" height=\"%s\" fill=\"url(#%sp)\" "
                "filter=\"url(#%sg)\"/>",
                num(y).c_str(), num(h).c_str(), id, id));
        for (double x : {40.0, 684.0})
            s.add(fmt("<rect x=\"%s\" y=\"%s\" width=\"6\" height=\"%s\" fill=\"%s\"/>",
                      num(x).c_str(), num(y).c_str(), num(h).c_str(), ink::INK));
        for (double x : {56.0, 670.0})
            s.add(fmt("<rect x=\"%s\" y=\"%s\" width=\"2\" height=\"%s\" fill=\"%s\"/>",
                      num(x).c_str(), num(y).c_str(), num(h).c_str(), ink::GOLD));
    };
    {
        Svg s(730, 127);
        // The roll lies within the top 61 points, where the title plate is centred.
        paper_band(s, 40, 87, 41, "a");
        // Added after the sheet, whose cut upper end at y = 40 it hides: the rod covers 12 to 48.
        s.add(roll(s, 0, 12, 730, 36, "r", 42));
        out.push_back({"UI控件/寻缘系统/2-1.png", 730, 127, s.str()});
    }
    {
        Svg s(730, 145);
        paper_band(s, 0, 145, 43, "a");
        out.push_back({"UI控件/寻缘系统/2-2.png", 730, 145, s.str()});
    }
    {
        Svg s(730, 145);
        // The sheet ends at 100 and the rod starts at 92; the overlap of 8 hides the cut.
        paper_band(s, 0, 100, 44, "a");
        s.add(roll(s, 0, 92, 730, 36, "r", 45));
        out.push_back({"UI控件/寻缘系统/2-3.png", 730, 145, s.str()});
    }
    {
        FrameStyle f;
        f.fill = "#2f8a68";
        f.fill_deep = "#134a38";
        f.accent = ink::GOLD_LIGHT;
        f.border_width = 5;
        f.radius = 14;
        f.inset = 8;
        f.curl = 14;
        f.seed = 46;
        out.push_back(framed("UI控件/次级弹窗/顶部标题框.png", 552, 77, f));
        // Top, middle, bottom of the secondary popup: one sheet of paper cut in three.
        auto piece = [](int h, bool top, bool bottom, int seed) {
            // The flags top and bottom say which ends of the sheet are real; a false one is a cut
            // that has to join the next piece.
            Svg s(552, h);
            s.def(paper_grain_filter("g", seed, 0.2));
            s.def(linear("p", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER}}, 0, 0, 1, 0));
            // A real end sits 6 inside the picture. A cut end is drawn 20 beyond it, as much as
            // the sheet's corner radius, so the rounding falls outside and the sides meet the cut
            // straight. In the middle piece of height 63 the sheet runs from -20 to 83.
            double y0 = top ? 6 : -20, y1 = bottom ? h - 6 : h + 20;
            s.add(rrect(6, y0, 540, y1 - y0, 20, "fill=\"url(#p)\" filter=\"url(#g)\""));
            s.add(rrect(6, y0, 540, y1 - y0, 20,
                        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"6\"", ink::INK)));
            s.add(rrect(20, y0 + 14, 512, y1 - y0 - 28, 12,
                        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\"", ink::GOLD)));
            if (top) {
                s.add(corner_curl(26, 20, 22, 1, 1, ink::JADE, 3));
                s.add(corner_curl(526, 20, 22, -1, 1, ink::JADE, 3));
            }
            if (bottom) {
                s.add(corner_curl(26, h - 20, 22, 1, -1, ink::JADE, 3));
                s.add(corner_curl(526, h - 20, 22, -1, -1, ink::JADE, 3));
            }
            return s.str();
        };
        out.push_back({"UI控件/次级弹窗/弹窗上.png", 552, 49, piece(49, true, false, 47)});
        out.push_back({"UI控件/次级弹窗/弹窗中.png", 552, 63, piece(63, false, false, 48)});
        out.push_back({"UI控件/次级弹窗/弹窗下.png", 552, 56, piece(56, false, true, 49)});
    }

    // ---- buttons: long 222 x 70 and short 160 x 64, primary (jade), secondary
    // (cinnabar) and grey
    out.push_back(button("UI控件/长通用按钮1.png", 222, 70, ButtonKind::Primary, 50));
    out.push_back(button("UI控件/长通用按钮2.png", 222, 70, ButtonKind::Secondary, 51));
    out.push_back(button("UI控件/长通用按钮灰.png", 222, 70, ButtonKind::Grey, 52));
    // The last argument moves the curls to the top corners; the three short buttons set it and the
    // others keep the default.
    out.push_back(button("UI控件/短通用按钮1.png", 160, 64, ButtonKind::Primary, 53, true));
    out.push_back(button("UI控件/短通用按钮2.png", 160, 64, ButtonKind::Secondary, 54, true));
    out.push_back(button("UI控件/短通用按钮灰.png", 160, 64, ButtonKind::Grey, 55, true));
    out.push_back(button("UI控件/设施/facility_activate.png", 200, 64, ButtonKind::Primary, 56));
    out.push_back(button("UI控件/设施/facility_upgrade.png", 200, 64, ButtonKind::Secondary, 57));
    out.push_back(button("UI控件/角色详情/人物标签按钮选中.png", 145, 54, ButtonKind::Primary, 58));
    out.push_back(button("UI控件/角色详情/人物标签按钮未选中.png", 145, 54, ButtonKind::Grey, 59));
    out.push_back(button("UI控件/设施/facility_tab_active.png", 150, 60, ButtonKind::Primary, 60));
    out.push_back(button("UI控件/设施/facility_tab_inactive.png", 150, 60, ButtonKind::Grey, 61));
    {
        Picture p = button("UI控件/设施/facility_tab_locked.png", 150, 60, ButtonKind::Grey, 62);
        // The button comes back as a finished document, so the lock is spliced in ahead of the
        // last closing tag, which paints it on top. If that tag were absent, rfind would give npos
        // and insert would throw. At y = 28 with size 22 the lock spans about 6 to 47 of the 60.
        p.svg.insert(p.svg.rfind("</svg>"), lock_glyph(75, 28, 22, "#c9c4b4"));
        out.push_back(p);
    }

    // ---- the section title of the innate attributes: a thin jade ribbon with gold rules
    for (const char* path :
         {"UI控件/角色详情/属性/先天属性.png", "UI控件/角色详情/法相/先天属性.png",
          "UI控件/角色详情/法相/凝聚所需.png"}) {
        Svg s(591, 27);
        // The ribbon fades at both ends: opacity climbs from 0 at the left edge to 0.9 at about x
        // = 118, a fifth of 591, and falls again from about 473.
        s.def(linear(
            "r", {{0, "#1a5a45@0"}, {0.2, "#2f8a68@0.9"}, {0.8, "#2f8a68@0.9"}, {1, "#1a5a45@0"}},
            0, 0, 1, 0));
        s.add("<rect x=\"0\" y=\"3\" width=\"591\" height=\"21\" fill=\"url(#r)\"/>");
        s.add(
            fmt("<rect x=\"40\" y=\"2\" width=\"511\" height=\"1.5\" fill=\"%s\"/>"
                "<rect x=\"40\" y=\"23.5\" width=\"511\" height=\"1.5\" fill=\"%s\"/>",
                ink::GOLD, ink::GOLD));
        out.push_back({path, 591, 27, s.str()});
    }
    out.push_back(
        roundel("UI控件/角色详情/属性/问号.png", 44, 44, ink::GOLD_DEEP,
                fmt("<path d=\"M16,17 C16,10 28,9 28,16 C28,21 22,21 22,26\" fill=\"none\" "
                    "stroke=\"%s\" stroke-width=\"4\" stroke-linecap=\"round\"/>"
                    "<circle cx=\"22\" cy=\"33\" r=\"2.6\" fill=\"%s\"/>",
                    ink::PAPER_LIGHT, ink::PAPER_LIGHT),
                93));

    // ---- small round buttons
    out.push_back(
        roundel("UI控件/通用/dismiss_button.png", 86, 86, ink::CINNABAR,
                fmt("<path d=\"M27,27 L59,59 M59,27 L27,59\" stroke=\"%s\" stroke-width=\"8\" "
                    "stroke-linecap=\"round\"/>",
                    ink::PAPER_LIGHT),
                63));
    out.push_back(
        roundel("UI控件/关闭按钮.png", 86, 86, ink::CINNABAR,
                fmt("<path d=\"M27,27 L59,59 M59,27 L27,59\" stroke=\"%s\" stroke-width=\"8\" "
                    "stroke-linecap=\"round\"/>",
                    ink::PAPER_LIGHT),
                64));
    // Built once for the two edit buttons, which works because both are 52 x 52 and the glyph is
    // not scaled.
    std::string brush =
        fmt("<path d=\"M14,34 L30,18 L36,24 L20,40 L12,42 Z\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"2\"/><path d=\"M30,18 L34,14 L40,20 L36,24\" fill=\"%s\"/>",
            ink::PAPER_LIGHT, ink::INK, ink::GOLD);
    out.push_back(roundel("UI控件/通用/edit_button.png", 52, 52, ink::JADE, brush, 65));
    out.push_back(roundel("UI控件/主界面/edit.png", 52, 52, ink::JADE, brush, 66));
    // The centres 30 and 34 make up for the tip reaching farther than the ends. The left arrow
    // spans 23.5 to 35.2 and the right one 28.8 to 40.5, mirror images about 32.
    out.push_back(roundel("UI控件/通用/page_arrow_left.png", 64, 64, ink::JADE,
                          chevron(30, 32, 13, -1, ink::PAPER_LIGHT), 67));
    out.push_back(roundel("UI控件/通用/page_arrow_right.png", 64, 64, ink::JADE,
                          chevron(34, 32, 13, 1, ink::PAPER_LIGHT), 68));
    {
        Svg s(64, 64);
        s.add(lock_glyph(32, 30, 30, ink::GOLD));
        out.push_back({"UI控件/通用/lock.png", 64, 64, s.str()});
        out.push_back({"UI控件/主界面/lock.png", 64, 64, s.str()});
        // The cover of a feature still locked: laid over the whole shortcut or tab, the lock
        // in the middle on a faint light disc so it reads over the darkened icon.
        Svg c(96, 96);
        // No background is painted, so outside the disc and the lock the cover is transparent and
        // the icon beneath shows.
        c.add(fmt("<circle cx=\"48\" cy=\"50\" r=\"30\" fill=\"%s\" opacity=\"0.28\"/>",
                  ink::PAPER_LIGHT));
        c.add(lock_glyph(48, 50, 34, ink::GOLD));
        out.push_back({"UI控件/主界面/图标锁.png", 96, 96, c.str()});
        Svg t(32, 32);
        t.add(lock_glyph(16, 15, 15, ink::GOLD));
        out.push_back({"UI控件/通用/small_lock.png", 32, 32, t.str()});
        out.push_back({"UI控件/宝库/物品框/装备锁.png", 32, 32, t.str()});
        out.push_back({"UI控件/宝库/小锁.png", 32, 32, t.str()});
    }

    // ---- bars and rails
    {
        // The loading bar's frame lies over the fill: open where the fill shows (29, 10,
        // 561 x 18), gold-rimmed ink around it.
        Svg s(619, 38);
        s.def(linear("g", {{0, ink::GOLD_LIGHT}, {0.5, ink::GOLD}, {1, ink::GOLD_DEEP}}));
        // The evenodd rule turns the second contour into a hole. Both contours run the same way
        // round, so under SVG's default rule the opening would be filled with gold. It spans 27 to
        // 592, 2 beyond the fill on both sides.
        s.add(fmt(
            "<path fill-rule=\"evenodd\" d=\"M19,2 H600 A17,17 0 0 1 600,36 H19 A17,17 0 0 1 19,2 "
            "Z "
            "M36,10 H583 A9,9 0 0 1 583,28 H36 A9,9 0 0 1 36,10 Z\" fill=\"url(#g)\" stroke=\"%s\" "
            "stroke-width=\"3\"/>",
            ink::INK));
        // A dark pane over the opening at opacity 0.45, so a fill beneath shows through dimmed.
        // Its contour repeats the hole's; change the two together.
        s.add(
            fmt("<path d=\"M36,10 H583 A9,9 0 0 1 583,28 H36 A9,9 0 0 1 36,10 Z\" fill=\"#0c1410\" "
                "fill-opacity=\"0.45\" stroke=\"%s\" stroke-width=\"2\"/>",
                ink::INK));
        for (double x : {10.0, 609.0}) s.add(gem(x, 19, 9, 13, "#ffffff", ink::JADE, ink::INK, 2));
        out.push_back({"UI控件/加载条框.png", 619, 38, s.str()});
    }
    out.push_back(bar("UI控件/加载条.png", 561, 18, "#9fe8c4", "#1e7a58", false, 71));
    out.push_back(bar("UI控件/通用/scroll_track.png", 16, 200, "#d8c7a2", "#c2ad80", true, 72));
    out.push_back(bar("UI控件/通用/scroll_handle.png", 16, 60, "#3aa07a", "#145240", false, 73));
    out.push_back(
        bar("UI控件/角色详情/属性/经验条底框.png", 410, 29, "#2b2a26", "#141310", true, 74));
    out.push_back(bar("UI控件/角色详情/属性/经验条.png", 410, 29, "#f2d98e", "#c99a3c", false, 75));
    {
        // The zoom rail: a vertical jade groove with gold ticks, drawn at twice its 19 x 252
        // box so that fitted with its aspect kept it fills the whole box the handle runs in.
        Svg s(38, 504);
        s.def(linear("r", {{0, "#0f3b2e"}, {0.5, "#2f8a68"}, {1, "#0f3b2e"}}, 0, 0, 1, 0));
        s.add(rrect(12, 8, 14, 488, 7,
                    fmt("fill=\"url(#r)\" stroke=\"%s\" stroke-width=\"3\"", ink::INK)));
        // Nine ticks on both sides of the groove, 52 apart, from 40 to 40 + 8 * 52 = 456. They are
        // formatted with %d, so the positions must stay integers.
        for (int i = 0; i < 9; ++i)
            s.add(fmt(
                "<line x1=\"5\" x2=\"11\" y1=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"/>"
                "<line x1=\"27\" x2=\"33\" y1=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"/>",
                40 + i * 52, 40 + i * 52, ink::GOLD, 40 + i * 52, 40 + i * 52, ink::GOLD));
        out.push_back({"UI控件/主界面/缩放条.png", 38, 504, s.str()});
    }
    {
        Svg s(48, 48);  // the handle: a jade bead in a gold ring
        s.def(radial("j", {{0, "#bfeed6"}, {0.5, "#3aa07a"}, {1, "#0f3b2e"}}, 0.4, 0.35, 0.6));
        s.add(fmt(
            "<circle cx=\"24\" cy=\"24\" r=\"19\" fill=\"url(#j)\" stroke=\"%s\" "
            "stroke-width=\"3\"/>"
            "<circle cx=\"24\" cy=\"24\" r=\"14\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>",
            ink::INK, ink::GOLD_LIGHT));
        out.push_back({"UI控件/主界面/缩放条按钮.png", 48, 48, s.str()});
    }
    // The horizontal stroke serves both signs and plus adds the upright. The coordinates are
    // centred on 24, for a 48 x 48 roundel.
    auto sign = [](bool plus) {
        std::string d = plus ? "M14,24 H34 M24,14 V34" : "M14,24 H34";
        return fmt("<path d=\"%s\" stroke=\"%s\" stroke-width=\"6\" stroke-linecap=\"round\"/>",
                   d.c_str(), ink::PAPER_LIGHT);
    };
    out.push_back(roundel("UI控件/主界面/加号.png", 48, 48, ink::JADE_DEEP, sign(true), 76));
    out.push_back(roundel("UI控件/主界面/减号.png", 48, 48, ink::JADE_DEEP, sign(false), 77));
    // Play and pause for the time panel (28 x 29).
    out.push_back(roundel("UI控件/主界面/time_start.png", 56, 58, ink::JADE,
                          fmt("<path d=\"M22,17 L40,29 L22,41 Z\" fill=\"%s\"/>", ink::PAPER_LIGHT),
                          78));
    out.push_back(
        roundel("UI控件/主界面/time_pause.png", 56, 58, ink::CINNABAR,
                fmt("<rect x=\"19\" y=\"18\" width=\"6\" height=\"22\" rx=\"2\" fill=\"%s\"/>"
                    "<rect x=\"31\" y=\"18\" width=\"6\" height=\"22\" rx=\"2\" fill=\"%s\"/>",
                    ink::PAPER_LIGHT, ink::PAPER_LIGHT),
                79));

    // ---- the org chart's connector and its bow knot
    {
        Svg s(64, 16);
        s.def(linear("c", {{0, ink::GOLD_DEEP}, {0.5, ink::GOLD_LIGHT}, {1, ink::GOLD_DEEP}}));
        // The band and its two lines run from edge to edge with nothing closing the ends, so
        // pieces laid side by side join without a line between them.
        s.add("<rect x=\"0\" y=\"3\" width=\"64\" height=\"10\" fill=\"url(#c)\"/>");
        s.add(fmt(
            "<rect x=\"0\" y=\"3\" width=\"64\" height=\"2\" fill=\"%s\"/><rect x=\"0\" y=\"11\" "
            "width=\"64\" height=\"2\" fill=\"%s\"/>",
            ink::INK, ink::INK));
        out.push_back({"UI控件/主界面/connector.png", 64, 16, s.str()});
    }
    {
        Svg s(96, 92);
        s.def(linear("k", {{0, "#d3503a"}, {1, "#7c2117"}}));
        // The loops start and end next to (48, 45), where the knot is drawn last and covers the
        // joins. The second loop is the first with x replaced by 96 - x, so edit them as a pair.
        std::string loop = "M48,44 C30,18 6,20 8,42 C10,62 34,60 48,46 Z";
        std::string loop2 = "M48,44 C66,18 90,20 88,42 C86,62 62,60 48,46 Z";
        // The tails go first, so the loops and the knot lie over their upper ends.
        s.add(
            fmt("<path d=\"M46,48 L30,86 L40,82 L46,90 Z M50,48 L66,86 L56,82 L50,90 Z\" "
                "fill=\"url(#k)\" "
                "stroke=\"%s\" stroke-width=\"3\"/>",
                ink::INK));
        s.add(
            fmt("<path d=\"%s\" fill=\"url(#k)\" stroke=\"%s\" stroke-width=\"3\"/><path d=\"%s\" "
                "fill=\"url(#k)\" stroke=\"%s\" stroke-width=\"3\"/>",
                loop.c_str(), ink::INK, loop2.c_str(), ink::INK));
        s.add(fmt(
            "<circle cx=\"48\" cy=\"45\" r=\"9\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>",
            ink::GOLD, ink::INK));
        out.push_back({"UI控件/主界面/蝴蝶结.png", 96, 92, s.str()});
    }

    // ---- facility, rank and detail frames
    {
        // One style carried through the block: f takes a new seed from panel to panel, while soft,
        // d and t are copies, so what is set on them does not reach back into f.
        FrameStyle f;
        f.border_width = 6;
        f.radius = 16;
        f.inset = 14;
        f.curl = 24;
        f.seed = 80;
        out.push_back(framed("UI控件/设施/facility_showcase.png", 300, 300, f));
        f.seed = 81;
        // The character detail's paper panels, each at the size it is laid out.
        out.push_back(framed("UI控件/角色详情/属性/属性上.png", 624, 248, f));
        f.seed = 82;
        out.push_back(framed("UI控件/角色详情/属性/属性中.png", 620, 212, f));
        f.seed = 88;
        out.push_back(framed("UI控件/角色详情/属性/性格框.png", 620, 106, f));
        f.seed = 89;
        out.push_back(framed("UI控件/角色详情/经历栏.png", 606, 207, f));
        f.seed = 90;
        out.push_back(framed("UI控件/角色详情/装备/战斗属性框.png", 560, 200, f));
        f.seed = 91;
        out.push_back(framed("UI控件/长通用弹窗1.png", 665, 901, f));
        FrameStyle soft = f;
        soft.fill = "#efe0bd";
        soft.fill_deep = "#d9c193";
        soft.border_width = 3;
        soft.radius = 10;
        soft.inset = 6;
        // The curls of f start at 18 with a size of 24, more than a frame 34 high can hold, so
        // they are turned off.
        soft.curl = 0;
        soft.seed = 92;
        out.push_back(framed("UI控件/角色详情/时间框.png", 260, 34, soft));
        f.seed = 83;
        // Stays set on f from here on; the copies d and t taken below replace it with their own
        // accent.
        f.accent = ink::JADE;
        out.push_back(framed("UI控件/宗门等级/rank_item_frame.png", 160, 160, f));
        FrameStyle d = f;
        d.fill = "#2a2a24";
        d.fill_deep = "#141511";
        d.border = ink::GOLD_DEEP;
        d.accent = ink::GOLD;
        d.border_width = 3;
        d.radius = 18;
        d.inset = 6;
        d.curl = 0;
        d.seed = 84;
        out.push_back(framed("UI控件/设施/facility_cost_frame.png", 200, 48, d));
        FrameStyle t = f;
        t.fill = "#2f8a68";
        t.fill_deep = "#134a38";
        t.accent = ink::GOLD_LIGHT;
        t.border = ink::INK;
        t.curl = 14;
        t.inset = 8;
        t.radius = 12;
        t.border_width = 5;
        t.seed = 85;
        out.push_back(framed("UI控件/宗门等级/branch_title.png", 360, 72, t));
        t.seed = 86;
        // The experience row's category badge: pale paper, so its dark two-character word
        // reads.
        FrameStyle cat = t;
        // The badge was copied after t took seed 86, so it uses that seed. It is drawn before t
        // gets its new colours, which therefore cannot reach it.
        cat.fill = ink::PAPER_LIGHT;
        cat.fill_deep = ink::PAPER_DEEP;
        cat.border = ink::GOLD_DEEP;
        cat.accent = ink::GOLD;
        cat.curl = 0;
        cat.inset = 7;
        cat.radius = 16;
        cat.border_width = 4;
        out.push_back(framed("UI控件/角色详情/属性/经历类型框.png", 101, 102, cat));
        t.fill = "#c99a3c";
        t.fill_deep = "#7a5418";
        t.accent = ink::PAPER_LIGHT;
        t.seed = 87;
        out.push_back(framed("UI控件/宗门等级/promotion_title.png", 360, 72, t));
    }
    {
        // The market: its goods' rows, the guest band with its rank plate, the reputation
        // bar, and the small tags under the buttons (also the treasury's page tabs). Drawn
        // at the size shown, since the market stretches them whole; the words over them
        // keep the tones their contrast was measured on.
        FrameStyle row;
        // The style named panel further down is copied from this one and keeps its accent, radius
        // and grain, so a change to those shows in both frames.
        row.fill = "#f4e8cc";
        row.fill_deep = "#e6d3a8";
        row.border = "#9c7544";
        row.accent = "#c9a46a";
        row.border_width = 4;
        row.radius = 14;
        row.inset = 8;
        row.curl = 14;
        row.grain = 0.12;
        row.seed = 91;
        out.push_back(framed("UI控件/坊市/物品展示栏.png", 614, 148, row));
        FrameStyle band;
        band.fill = "#65482c";
        band.fill_deep = "#4a321d";
        band.border = ink::INK;
        band.accent = "#c9a46a";
        band.border_width = 4;
        band.radius = 12;
        band.inset = 7;
        band.grain = 0.05;
        band.seed = 92;
        out.push_back(framed("UI控件/坊市/贵客栏底框.png", 616, 78, band));
        FrameStyle badge = band;
        // The ink border and the faint grain of 0.05 still come from band.
        badge.fill = "#94632f";
        badge.fill_deep = "#6e4520";
        badge.accent = "#f0cf8a";
        badge.radius = 10;
        badge.inset = 5;
        badge.border_width = 3;
        badge.seed = 93;
        out.push_back(framed("UI控件/坊市/贵客等级框.png", 106, 70, badge));
        out.push_back(
            bar("UI控件/坊市/商誉值进度条底框.png", 460, 30, "#1f1710", "#3a2b1c", true, 94));
        out.push_back(
            bar("UI控件/坊市/商誉值进度条.png", 460, 30, "#f6d58c", "#d08f2e", false, 95));
        // The source of two more styles: on keeps its sizes and grain, and bar_frame keeps its
        // accent, border width, inset and grain.
        FrameStyle tag;
        tag.fill = "#efe0bd";
        tag.fill_deep = "#dcc595";
        tag.border = "#8a6a3e";
        tag.accent = "#b8925a";
        tag.border_width = 3;
        tag.radius = 10;
        tag.inset = 5;
        tag.grain = 0.1;
        tag.seed = 96;
        out.push_back(framed("UI控件/标签按钮未选中.png", 132, 44, tag));
        FrameStyle on = tag;
        // Only colours and seed differ from tag, so the selected tab can replace the unselected
        // one without its outline shifting.
        on.fill = "#3aa07a";
        on.fill_deep = "#1a5a45";
        on.border = ink::INK;
        on.accent = ink::GOLD_LIGHT;
        on.seed = 97;
        out.push_back(framed("UI控件/标签按钮选中.png", 132, 44, on));
        // The treasury's plain grid view: its capacity bar and the frame round its goods.
        FrameStyle bar_frame = tag;
        bar_frame.fill = "#f1e3be";
        bar_frame.fill_deep = "#e0c898";
        bar_frame.border = "#8a6220";
        bar_frame.radius = 12;
        bar_frame.seed = 98;
        out.push_back(framed("UI控件/宝库/扩容底框.png", 625, 56, bar_frame));
        FrameStyle panel = row;
        panel.fill = "#e9d6aa";
        panel.fill_deep = "#d9bf88";
        panel.border = "#6b4a26";
        panel.border_width = 6;
        panel.inset = 12;
        // Twice the curl of row, on a much larger panel; it starts at 12 + 4 = 16 from the edges.
        panel.curl = 28;
        panel.seed = 99;
        out.push_back(framed("UI控件/宝库/物品大框.png", 625, 790, panel));
        // The formation board's dark slate under the glowing circle, at the size it is shown.
        FrameStyle slate;
        // The curl size keeps its default of 0, so the slate has plain corners.
        slate.fill = "#33261a";
        slate.fill_deep = "#1d150e";
        slate.border = ink::INK;
        slate.accent = ink::GOLD_DEEP;
        slate.border_width = 6;
        slate.radius = 18;
        slate.inset = 10;
        slate.grain = 0.05;
        slate.seed = 100;
        out.push_back(framed("UI控件/通用/阵盘底框.png", 700, 440, slate));
    }
}

}  // namespace artgen
