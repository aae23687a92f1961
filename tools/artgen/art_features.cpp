// Pictures of the screens that name art beyond the first ones: the character detail's
// realm seals and hexagon chart, the formations' cards, seats and icon sheets, the
// battle's bars, frames, buttons and formation circles, the bulletin strip and the check
// mark. The same paper, ink and jade; level colours by tier.

#include <algorithm>
#include <cmath>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Registers a gradient under the given id in the caller's picture and returns the paint reference
// "url(#id)" for a fill attribute. The index counts from 0 and must not be negative, because it
// reads the level tables directly. Two calls on one Svg need different ids, or the second gradient
// would clash with the first.
std::string level_fill(Svg& s, int index, const std::string& id) {
    // Index 7 and above is served here, before LEVEL and LEVEL_DEEP are read, so the tables are
    // only asked for 0 to 6. The four trailing numbers run this gradient from corner to corner.
    if (index >= 7) {
        s.def(linear(id, {{0, "#f6b24a"}, {0.4, "#e16211"}, {0.7, "#c4233e"}, {1, "#49158c"}}, 0, 0,
                     1, 1));
    } else {
        s.def(linear(id, {{0, mix(LEVEL[index], "#ffffff", 0.4)},
                          {1, mix(LEVEL[index], LEVEL_DEEP[index], 0.6)}}));
    }
    return "url(#" + id + ")";
}

// A round seal of one level colour with a gold rim (the realm in the detail screen).
std::string seal(int level) {
    Svg s(120, 120);
    std::string f = level_fill(s, level, "f");
    s.def(ink_edge_filter("e", 300 + level, 2.0));
    s.add(
        fmt("<circle cx=\"60\" cy=\"60\" r=\"54\" fill=\"%s\" stroke=\"%s\" stroke-width=\"5\" "
            "filter=\"url(#e)\"/>",
            f.c_str(), ink::INK));
    s.add(
        fmt("<circle cx=\"60\" cy=\"60\" r=\"45\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>",
            level >= 4 ? ink::GOLD_LIGHT : ink::PAPER_LIGHT));
    for (int k = 0; k <= level; ++k) {
        double a = -1.5708 + k * 6.2831853 / (level + 1);
        s.add(fmt(
            "<circle cx=\"%s\" cy=\"%s\" r=\"4\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>",
            num(60 + std::cos(a) * 45).c_str(), num(60 + std::sin(a) * 45).c_str(), ink::GOLD,
            ink::INK));
    }
    return s.str();
}

// Returns only path data, which the caller puts into a d attribute with its own fill and stroke.
// The radius is measured from centre to corner, so the shape is r high each way but only about
// 0.87 r wide each way. hexagon(131, 141, 93) starts at (131, 48) and its second corner is near
// (211.5, 94.5).
std::string hexagon(double cx, double cy, double r) {
    std::string d;
    for (int i = 0; i < 6; ++i) {
        // A start of minus a quarter turn puts corner 0 straight above the centre, since y grows
        // downwards. Each step is a sixth of a turn, clockwise on screen. The chart's spokes
        // repeat these two constants, so change them together.
        double a = -1.5708 + i * 1.0471976;
        // Corner 0 moves the pen and the other five draw lines to it. The sixth edge comes from
        // the closing Z, which also joins the outline cleanly at the top corner.
        d += (i ? " L" : "M") + num(cx + std::cos(a) * r) + "," + num(cy + std::sin(a) * r);
    }
    return d + " Z";
}

// A formation circle: rings, trigram marks and a taiji, in the tier's colour.
std::string formation_circle(int tier, int size) {
    // The tier counts from 1, unlike the index of level_fill. Nearly every length is a fraction of
    // size, so the drawing keeps its proportions at another size; only the outer margin of 6 is
    // fixed.
    Svg s(size, size);
    // At size 400 the centre is 200 and r is 194. The outer ring is 6.67 wide, so its edge reaches
    // 197.3 and stays inside the picture.
    double c = size / 2.0, r = size / 2.0 - 6;
    // Tiers 2 to 7 read LEVEL[1] to LEVEL[6], and 8 and above take a fixed orange without touching
    // the table. The max keeps tier 0 on LEVEL[0] instead of reading before it. Tier 1 also reads
    // LEVEL[0] here, but the next line replaces it with jade.
    std::string colour = tier >= 8 ? "#e16211" : LEVEL[std::max(0, tier - 1)];
    if (tier == 1) colour = ink::JADE_LIGHT;
    s.def(blur_filter("b", size / 60.0));
    // The shapes are gathered in a string rather than added at once, because the same markup is
    // written into the picture twice at the end.
    std::string g;
    g += fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>",
        num(c).c_str(), num(c).c_str(), num(r).c_str(), colour.c_str(), num(size / 60.0).c_str());
    g +=
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
            "stroke-dasharray=\"%s %s\"/>",
            num(c).c_str(), num(c).c_str(), num(r * 0.82).c_str(), colour.c_str(),
            num(size / 90.0).c_str(), num(size / 30.0).c_str(), num(size / 60.0).c_str());
    g += fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>",
             hexagon(c, c, r * 0.62).c_str(), colour.c_str(), num(size / 100.0).c_str());
    // One short bar is placed above the centre and then turned about it in steps of 45 degrees. At
    // size 400 it is 40 by 8 and lies 143 to 151 units from the centre, between the hexagon's
    // corners at 120 and the dashed ring at 159.
    for (int i = 0; i < 8; ++i)
        g +=
            fmt("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\" "
                "transform=\"rotate(%d %s %s)\"/>",
                num(c - size * 0.05).c_str(), num(c - r * 0.78).c_str(), num(size * 0.1).c_str(),
                num(size * 0.02).c_str(), colour.c_str(), i * 45, num(c).c_str(), num(c).c_str());
    g += fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>",
        num(c).c_str(), num(c).c_str(), num(r * 0.22).c_str(), colour.c_str(),
        num(size / 80.0).c_str());
    // The blurred copy goes first and acts as a glow; the sharp copy is painted over it. The
    // filter sits on the group, so the whole drawing is blurred as one image rather than shape by
    // shape.
    s.add("<g filter=\"url(#b)\" opacity=\"0.8\">" + g + "</g>" + "<g opacity=\"0.9\">" + g +
          "</g>");
    return s.str();
}

// Builds a framed panel from three rounded rectangles: grained fill, ink outline and a thin inner
// rim. The gradient and filter ids can be the same in each plate because each call has its own
// Svg. Width and height must be over 12, or the inner rim has no area; the smallest plate here,
// 120 x 18, leaves a rim of 108 x 6.
Picture plate(const std::string& path, int w, int h, const std::string& fill,
              const std::string& deep, const std::string& rim, double radius, int seed) {
    Svg s(w, h);
    s.def(linear("f", {{0, fill}, {1, deep}}));
    s.def(paper_grain_filter("g", seed, 0.1));
    // The grain filter is put on the fill alone. The outline is a second rectangle of the same
    // shape, so the filter doesn't work on its stroke. Its 3-unit stroke on an inset of 2 ends
    // half a unit inside the picture.
    s.add(rrect(2, 2, w - 4, h - 4, radius, "fill=\"url(#f)\" filter=\"url(#g)\""));
    s.add(rrect(2, 2, w - 4, h - 4, radius,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\"", ink::INK)));
    // The rim is 4 units further in than the outline, so its corner radius shrinks by 4 to stay
    // parallel to it. The floor of 1 keeps the radius positive when a plate is given a radius of 4
    // or less.
    s.add(rrect(6, 6, w - 12, h - 12, std::max(1.0, radius - 4),
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"", rim.c_str())));
    return {path, w, h, s.str()};
}

// Draws a bar with no outline, meant to lie in a separately drawn frame. A radius of half the
// height makes the ends full half circles: a 401 x 24 bar gets a radius of 12.
Picture fill_bar(const std::string& path, int w, int h, const std::string& top,
                 const std::string& bottom) {
    Svg s(w, h);
    s.def(linear("f", {{0, top}, {1, bottom}}));
    // A colour may carry its opacity after an @. This one fades from white at 0.45 to nothing, and
    // it covers a little under half the height, so the bar looks lit from above.
    s.def(linear("sh", {{0, "#ffffff@0.45"}, {1, "#ffffff@0"}}));
    s.add(rrect(0, 0, w, h, h / 2.0, "fill=\"url(#f)\""));
    s.add(rrect(2, 1, w - 4, h * 0.45, h / 3.0, "fill=\"url(#sh)\""));
    return {path, w, h, s.str()};
}

// The glyph is SVG markup drawn on a 100-unit square, not a character or a path string. An empty
// glyph is allowed and leaves a bare disc.
Picture round_button(const std::string& path, int size, const std::string& fill,
                     const std::string& glyph) {
    Svg s(size, size);
    double c = size / 2.0;
    s.def(radial("f", {{0, mix(fill, "#ffffff", 0.35)}, {0.7, fill}, {1, mix(fill, ink::INK, 0.4)}},
                 0.4, 0.35, 0.7));
    // The radius is 4 less than half the size and the stroke adds 2 outside it, so the rim ends 2
    // units short of the picture's edge and is not cut.
    s.add(fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"4\"/>",
        num(c).c_str(), num(c).c_str(), num(c - 4).c_str(), ink::INK));
    s.add(
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>",
            num(c).c_str(), num(c).c_str(), num(c - 10).c_str(), ink::GOLD_LIGHT));
    // Scaling by size / 100 fits the glyph's square to the whole button, so its point (50, 50)
    // lands on the centre at any size. The glyph's stroke widths are scaled with it.
    s.add(fmt("<g transform=\"scale(%.4f)\">%s</g>", size / 100.0, glyph.c_str()));
    return {path, size, size, s.str()};
}

// The button's own word, light with a dark rim, as the art carries it.
Picture with_word(Picture p, const std::string& word, double x, double y, double size) {
    // paint-order puts the stroke under the fill. Without it the 5-unit rim would eat into the
    // letters; with it only the outer 2.5 units show.
    const std::string t =
        text(x, y, size, word,
             fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"5\" paint-order=\"stroke\" "
                 "font-weight=\"bold\"",
                 ink::PAPER_LIGHT, ink::CINNABAR_DEEP));
    // The word goes just before the last closing tag, so it is painted over all that the picture
    // already holds. The picture must contain that tag: otherwise rfind gives npos and insert
    // throws. The parameter is a copy, so the caller's own Picture is unchanged.
    p.svg.insert(p.svg.rfind("</svg>"), t);
    return p;
}

// A run of attributes to be spliced into an element with %s. An element that uses it must not set
// stroke, stroke-width, or the line join or cap again, since a repeated attribute makes the SVG
// invalid.
const char* STROKE =
    "stroke=\"#221b14\" stroke-width=\"3.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";

// A wide command plate at twice the button's size (188 x 98): dark enough that light words
// with a dark rim read on the right, the sign (drawn on a 100-unit square) in a medallion.
Picture command_plate(const std::string& path, const std::string& fill, const std::string& glyph) {
    const int w = 376, h = 196;
    Svg s(w, h);
    s.def(linear("f", {{0, mix(fill, "#ffffff", 0.12)}, {1, mix(fill, ink::INK, 0.55)}}));
    s.def(radial("m", {{0, mix(fill, "#ffffff", 0.3)}, {1, mix(fill, ink::INK, 0.3)}}, 0.4, 0.35,
                 0.7));
    s.add(rrect(4, 4, w - 8, h - 8, 40,
                fmt("fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"6\"", ink::INK)));
    s.add(rrect(14, 14, w - 28, h - 28, 30,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\"", ink::GOLD_LIGHT)));
    // With its stroke the medallion ends at x = 162, and the inner gold line's near edge is at
    // about 360, so some 198 units stay free for the word.
    s.add(
        fmt("<circle cx=\"96\" cy=\"98\" r=\"64\" fill=\"url(#m)\" stroke=\"%s\" "
            "stroke-width=\"4\"/>",
            ink::GOLD_LIGHT));
    // Scale and shift together put the sign's centre on the medallion's: 50 x 1.12 + 40 = 96 and
    // 50 x 1.12 + 42 = 98. If the medallion moves, these numbers must move with it.
    s.add(fmt("<g transform=\"translate(40,42) scale(1.12)\">%s</g>", glyph.c_str()));
    return {path, w, h, s.str()};
}

// One frame of the breakthrough burst over the confirm button, at t from 0 to 1: qi gathers
// to the focus point (322, 304), bursts in a golden ring with rays, then drifts up and fades.
// Drawn on transparent ground; the game adds it to what lies under it.
std::string breakthrough_burst_frame(double t) {
    // Each frame is worked out from t alone, with nothing kept between calls, so frames can be
    // drawn in any order. The canvas size is repeated where the frames are added to the list, and
    // the two must agree.
    Svg s(668, 501);
    const double cx = 322, cy = 304;
    // Three clamped ramps share the timeline and overlap: gather runs from 0 to 0.35, burst from
    // 0.3 to 0.7 and fade from 0.6 to 1. At t = 0.5 they are 1, 0.5 and 0, which gives a core
    // radius of 40 + 70 + 30 = 140.
    const double gather = std::clamp(t / 0.35, 0.0, 1.0);
    const double burst = std::clamp((t - 0.3) / 0.4, 0.0, 1.0);
    const double fade = std::clamp((t - 0.6) / 0.4, 0.0, 1.0);
    // The opacity is written into the gradient stops, so the core goes out with fade. The ring,
    // the rays and the sparks also reach zero at t = 1, which leaves the last frame fully
    // transparent.
    s.def(radial("core", {{0, "#ffffff@" + num(0.95 * (1 - fade))},
                          {0.35, "#ffe9a0@" + num(0.8 * (1 - fade))},
                          {1, "#ffb43a@0"}}));
    s.def(blur_filter("soft", 6));
    // The core swells while the qi gathers and holds through the burst.
    const double core_r = 40 + 70 * gather + 60 * burst;
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#core)\"/>", num(cx).c_str(),
              num(cy).c_str(), num(core_r).c_str()));
    // Streaks drawn inwards before the burst.
    if (gather < 1.0) {
        // The generator is made anew with the same seed in each frame, so each streak gets the
        // same angle offset every time. A changing seed would make the streaks jump about between
        // frames instead of sliding inwards.
        Rng rng(455);
        for (int i = 0; i < 14; ++i) {
            double a = i * 6.2831853 / 14 + rng.range(-0.12, 0.12);
            // The outer end travels from 250 towards 80 and the inner end stays 50 closer. At t =
            // 0.175 gather is 0.5, so a streak runs from 165 to 115 at an opacity of 0.625.
            double far = 250 - 170 * gather, near = far - 50;
            s.add(
                fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"#fff2c0\" stroke-opacity=\"%s\" "
                    "stroke-width=\"4\" stroke-linecap=\"round\"/>",
                    num(cx + std::cos(a) * far).c_str(), num(cy + std::sin(a) * far).c_str(),
                    num(cx + std::cos(a) * near).c_str(), num(cy + std::sin(a) * near).c_str(),
                    num(0.35 + 0.55 * gather).c_str()));
        }
    }
    // The burst starts at t = 0.3 while streaks are drawn until 0.35, so for a short time both
    // show and the change has no gap.
    if (burst > 0) {
        // The ring runs out and thins; rays flare with it.
        const double ring = 60 + 260 * burst;
        // The ring's radius grows from 60 to 320 while its width falls from 26 to 8. The focus
        // point is only 197 units above the bottom edge, so the lower part of the ring runs out of
        // the picture once burst passes about 0.53.
        s.add(
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"#ffd45a\" "
                "stroke-opacity=\"%s\" stroke-width=\"%s\" filter=\"url(#soft)\"/>",
                num(cx).c_str(), num(cy).c_str(), num(ring).c_str(), num(0.9 * (1 - fade)).c_str(),
                num(26 - 18 * burst).c_str()));
        // A thin unblurred line at 0.92 of the radius gives the soft ring a clear inner edge. It
        // uses the same ring value, so the two grow together.
        s.add(
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"#fff8e0\" "
                "stroke-opacity=\"%s\" stroke-width=\"3\"/>",
                num(cx).c_str(), num(cy).c_str(), num(ring * 0.92).c_str(),
                num(0.8 * (1 - fade)).c_str()));
        // Twelve rays stand 30 degrees apart, turned by about 15 degrees so that none points
        // straight along an axis. Even ones are 9 wide and odd ones 5. Both ends move outwards,
        // the outer one faster, so a ray grows from 70 to 230 units long.
        for (int i = 0; i < 12; ++i) {
            double a = i * 6.2831853 / 12 + 0.26;
            double r0 = 50 + 40 * burst, r1 = 120 + 200 * burst;
            s.add(
                fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"#ffe28a\" stroke-opacity=\"%s\" "
                    "stroke-width=\"%s\" stroke-linecap=\"round\"/>",
                    num(cx + std::cos(a) * r0).c_str(), num(cy + std::sin(a) * r0).c_str(),
                    num(cx + std::cos(a) * r1).c_str(), num(cy + std::sin(a) * r1).c_str(),
                    num(0.85 * (1 - fade)).c_str(), num(i % 2 ? 5 : 9).c_str()));
        }
    }
    // Sparks rise from the burst and go out.
    if (t > 0.4) {
        // The fixed seed again gives each spark the same random values in each frame, and only
        // rise moves it. The number of draws per spark must not depend on t; an extra draw in some
        // frames would shift the values of all the sparks after it.
        Rng rng(456);
        const double rise = std::clamp((t - 0.4) / 0.6, 0.0, 1.0);
        for (int i = 0; i < 18; ++i) {
            double x = cx + rng.range(-230, 230);
            // Each spark climbs at its own rate. Halfway, at t = 0.7, rise is 0.5 and a spark has
            // gone up 60 to 120 units. The highest point possible is 304 - 60 - 240 = 4, which
            // matches the floor of 4 used when the circle is written.
            double y = cy + rng.range(-60, 80) - 200 * rise * rng.range(0.6, 1.2);
            double r = rng.range(3, 7) * (1 - 0.5 * rise);
            s.add(
                fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#fff0b0\" "
                    "fill-opacity=\"%s\"/>",
                    num(x).c_str(), num(std::max(4.0, y)).c_str(), num(r).c_str(),
                    num(0.9 * (1 - rise)).c_str()));
        }
    }
    return s.str();
}

}  // namespace

// Appends one Picture per art file to the list and leaves what is already in it alone. Each
// picture is drawn in its own Svg, which is why short ids such as "f" and "e" can come back with
// another meaning. The width and height in each entry repeat those given to its Svg and must be
// changed with them.
void add_features(Pictures& out) {
    // ---- character detail
    // Level plates (the realm badge, talent frames and personality buttons), wide as they
    // are laid out.
    for (int l = 0; l < 8; ++l) {
        Svg p(180, 48);
        std::string f = level_fill(p, l, "f");
        // The seed changes with the level, so the plates don't all share one rough edge.
        p.def(ink_edge_filter("e", 300 + l, 1.6));
        p.add(rrect(3, 3, 174, 42, 16,
                    fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"3.5\" filter=\"url(#e)\"",
                        f.c_str(), ink::INK)));
        p.add(rrect(9, 8, 162, 32, 11,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\" opacity=\"0.9\"",
                        l >= 4 ? ink::GOLD_LIGHT : ink::PAPER_LIGHT)));
        // A gold stud near each end; the two positions add up to the width of 180, which keeps
        // them symmetrical.
        for (double x : {14.0, 166.0})
            p.add(
                fmt("<circle cx=\"%s\" cy=\"24\" r=\"3.2\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.2\"/>",
                    num(x).c_str(), ink::GOLD, ink::INK));
        // The loop counts from 0 but the file names from 1: l = 0 gives d1.png, and l = 7, the one
        // with the four-colour fill, gives d8.png.
        out.push_back({fmt("UI控件/角色详情/属性/d%d.png", l + 1), 180, 48, p.str()});
    }
    (void)seal;
    {
        // The backdrop lies under the chart, its hexagon on the chart's centre (228, 162).
        Svg s(396, 338);
        s.def(radial("f", {{0, "#fbf4e2"}, {1, "#e2cc9e"}}));
        // The centre is right of the picture's middle, but the shape still fits: a radius of 150
        // spans about 98 to 358 across and 12 to 312 down. The gold line inside shares the centre
        // with a radius of 138.
        s.add(fmt("<path d=\"%s\" fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"5\"/>",
                  hexagon(228, 162, 150).c_str(), ink::INK_WASH));
        s.add(fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>",
                  hexagon(228, 162, 138).c_str(), ink::GOLD));
        out.push_back({"UI控件/角色详情/属性/六维表背景.png", 396, 338, s.str()});
        // The grid: centre (131, 141), full radius 93, as the radar places its values.
        Svg c(262, 257);
        // The hexagons are drawn from the outside in, with radii 93, 62 and 31. Only the outermost
        // is filled, and it has to come first so that its tint lies under the two inner outlines.
        for (int k = 3; k >= 1; --k)
            c.add(
                fmt("<path d=\"%s\" fill=\"%s\" fill-opacity=\"0.18\" stroke=\"%s\" "
                    "stroke-width=\"%s\"/>",
                    hexagon(131, 141, 93 * k / 3.0).c_str(), k == 3 ? ink::JADE_LIGHT : "none",
                    ink::INK_WASH, k == 3 ? "3" : "1.5"));
        // The spokes use the same start angle, step and radius as the outer hexagon, so each ends
        // exactly on a corner.
        for (int i = 0; i < 6; ++i) {
            double a = -1.5708 + i * 1.0471976;
            c.add(
                fmt("<line x1=\"131\" y1=\"141\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>",
                    num(131 + std::cos(a) * 93).c_str(), num(141 + std::sin(a) * 93).c_str(),
                    ink::INK_WASH));
        }
        out.push_back({"UI控件/角色详情/属性/六维表.png", 262, 257, c.str()});
        Svg p(14, 14);
        p.add(
            fmt("<circle cx=\"7\" cy=\"7\" r=\"5\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2\"/>",
                ink::GOLD_LIGHT, ink::JADE_DEEP));
        out.push_back({"UI控件/角色详情/属性/六维表标点.png", 14, 14, p.str()});
    }
    {
        // The dharma: a mandala base, a ring of rays that turns, and a seated figure of light.
        Svg b(521, 517);
        // The last stop keeps a colour but has no opacity, so the disc melts into whatever lies
        // behind it instead of ending in a hard edge.
        b.def(radial("f", {{0, "#fbf4e2"}, {0.7, "#e9d6a6"}, {1, "#c9ad78@0"}}));
        b.add("<circle cx=\"260\" cy=\"258\" r=\"250\" fill=\"url(#f)\"/>");
        for (double r : {236.0, 200.0, 150.0})
            b.add(
                fmt("<circle cx=\"260\" cy=\"258\" r=\"%s\" fill=\"none\" stroke=\"%s\" "
                    "stroke-width=\"2.5\" opacity=\"0.7\"/>",
                    num(r).c_str(), ink::GOLD));
        // Each copy is turned 7 degrees further, from 0 to 49. A hexagon looks the same again
        // after 60 degrees, so the eight outlines are all distinct and weave a lattice between the
        // rings.
        for (int i = 0; i < 8; ++i)
            b.add(
                fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
                    "opacity=\"0.5\" transform=\"rotate(%d 260 258)\"/>",
                    hexagon(260, 258, 200).c_str(), ink::GOLD_DEEP, i * 7));
        out.push_back({"UI控件/角色详情/法相/法相底层.png", 521, 517, b.str()});
        Svg l(684, 670);
        l.def(radial("g", {{0, "#fff6c8@0.9"}, {0.5, "#f2d98e@0.35"}, {1, "#f2d98e@0"}}));
        std::string rays;
        // The 24 wedges are 15 degrees apart and about 5 degrees wide, so the gaps are twice as
        // wide as the rays. They meet at (342, 335), the middle of the 684 x 670 picture, so
        // turning the picture about its centre doesn't make the ring wobble.
        for (int i = 0; i < 24; ++i)
            rays += fmt("<path d=\"M342,335 L%s,%s L%s,%s Z\"/>",
                        num(342 + std::cos(i * 0.2618) * 330).c_str(),
                        num(335 + std::sin(i * 0.2618) * 330).c_str(),
                        num(342 + std::cos(i * 0.2618 + 0.09) * 330).c_str(),
                        num(335 + std::sin(i * 0.2618 + 0.09) * 330).c_str());
        l.add("<g fill=\"url(#g)\">" + rays + "</g>");
        out.push_back({"UI控件/角色详情/法相/法相光.png", 684, 670, l.str()});
        Svg f(262, 339);
        f.def(linear("b", {{0, "#fff4c0@0.95"}, {1, "#e8b44a@0.75"}}));
        // Head, body and folded legs mirror each other about x = 131, half the width. A point
        // moved on one side needs its partner moved too: the two x values add up to 262.
        f.add(
            fmt("<g fill=\"url(#b)\" stroke=\"%s\" stroke-width=\"3\">"
                "<circle cx=\"131\" cy=\"70\" r=\"38\"/>"
                "<path d=\"M131,110 C70,120 52,200 60,250 C90,236 110,240 131,250 "
                "C152,240 172,236 202,250 C210,200 192,120 131,110 Z\"/>"
                "<path d=\"M30,300 C60,250 110,262 131,280 C152,262 202,250 232,300 "
                "C190,320 72,320 30,300 Z\"/></g>",
                ink::GOLD_DEEP));
        out.push_back({"UI控件/角色详情/法相/法相凝聚1.png", 262, 339, f.str()});
        // These paths are written in the pixels of the 53-unit button, not on the 100-unit square.
        // The wrapper's scale of 1.887 undoes the 0.53 that round_button applies, since 0.53 x
        // 1.887 is about 1.
        const std::pair<const char*, const char*> icons[] = {
            {"UI控件/角色详情/法相/战力提升.png", "M16,38 L26,22 L32,30 L40,16 M34,16 H40 V22"},
            {"UI控件/角色详情/法相/属性上限.png", "M14,40 H40 M18,34 V22 M27,34 V14 M36,34 V26"},
            {"UI控件/角色详情/法相/法相等级.png",
             "M27,12 L32,23 L43,24 L35,32 L37,43 L27,37 L17,43 "
             "L19,32 L11,24 L22,23 Z"}};
        for (const auto& [path, glyph] : icons)
            out.push_back(round_button(path, 53, ink::JADE,
                                       fmt("<g transform=\"scale(1.887)\"><path d=\"%s\" "
                                           "fill=\"none\" stroke=\"%s\" stroke-width=\"3.2\" "
                                           "stroke-linejoin=\"round\" "
                                           "stroke-linecap=\"round\"/></g>",
                                           glyph, ink::PAPER_LIGHT)));
    }
    {
        // The equipment page: a paper field with the figure's shadow where its feet stand
        // (the figures are art_figures.cpp's).
        Svg s(584, 725);
        s.def(linear("f", {{0, "#f3e6c8"}, {1, "#dcc494"}}));
        s.def(paper_grain_filter("g", 501, 0.18));
        s.add(rrect(3, 3, 578, 719, 18,
                    fmt("fill=\"url(#f)\" filter=\"url(#g)\" stroke=\"%s\" stroke-width=\"4\"",
                        ink::INK_SOFT)));
        s.add(rrect(14, 14, 556, 697, 12,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"", ink::GOLD)));
        // The shadow is centred on the page at 292, half of 584. It is added last, so it lies over
        // the paper and the inner gold line.
        s.add(
            fmt("<ellipse cx=\"292\" cy=\"650\" rx=\"140\" ry=\"22\" fill=\"%s\" "
                "opacity=\"0.25\"/>",
                ink::INK_SOFT));
        out.push_back({"UI控件/角色详情/装备/装备背景.png", 584, 725, s.str()});
        // The slot title's ribbon and the sheet of the twelve combat value icons (49 x 49
        // cells at the corners the stat frame cuts them from).
        Svg d(111, 20);
        d.add(
            fmt("<path d=\"M2,10 L14,2 H97 L109,10 L97,18 H14 Z\" fill=\"%s\" "
                "fill-opacity=\"0.55\" stroke=\"%s\" stroke-width=\"1.5\"/>",
                ink::GOLD_LIGHT, ink::GOLD_DEEP));
        out.push_back({"UI控件/角色详情/装备/标题装饰.png", 111, 20, d.str()});
        Svg sheet(317, 98);
        // Each entry holds its cell's top left corner, so the order of the list places nothing;
        // the last two fill the sixth column. The columns are 53 or 54 units apart, not evenly
        // spaced, and must stay as listed because the sheet is cut at these corners.
        const std::pair<std::pair<int, int>, const char*> cells[] = {
            {{0, 0}, "伤"},    {{54, 0}, "速"},   {{108, 0}, "暴"}, {{161, 0}, "爆"},
            {{214, 0}, "血"},  {{0, 49}, "闪"},   {{54, 49}, "防"}, {{108, 49}, "吸"},
            {{161, 49}, "命"}, {{214, 49}, "抗"}, {{268, 0}, "破"}, {{268, 49}, "减"}};
        for (const auto& [at, glyph] : cells) {
            // The disc's centre is 24 units into the cell. With its stroke it reaches 22.25 units
            // out, so it stays inside the 49-unit cell and nothing spills into a neighbour when
            // the sheet is cut.
            sheet.add(
                fmt("<circle cx=\"%d\" cy=\"%d\" r=\"21\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"2.5\"/>",
                    at.first + 24, at.second + 24, ink::JADE, ink::INK));
            sheet.add(text(at.first + 24, at.second + 32, 22, glyph,
                           fmt("fill=\"%s\"", ink::PAPER_LIGHT)));
        }
        out.push_back({"UI控件/角色详情/装备/战斗属性图标.png", 317, 98, sheet.str()});
        Svg a(48, 44);
        a.add(
            fmt("<path d=\"M4,16 H26 V6 L44,22 L26,38 V28 H4 Z\" fill=\"#3fae5a\" "
                "stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\"/>",
                ink::INK));
        out.push_back({"UI控件/角色突破/绿色箭头.png", 48, 44, a.str()});
    }

    // ---- formations
    // The configuration board and the battle field read one circle per tier; the seventh
    // file keeps 诸 where the formation's name has 诛.
    static const char* const FORMATION_ART_NAMES[8] = {"聚气阵", "离火阵",   "四象阵",   "镇魔阵",
                                                       "九宫阵", "星河大阵", "诸天古阵", "归墟阵"};
    // The tier counts from 1 and the name table from 0, so the order of the names decides which
    // circle each file gets. The first name gets the jade circle and the eighth the orange one.
    for (int t = 1; t <= 8; ++t)
        out.push_back({fmt("UI控件/战斗/%s.png", FORMATION_ART_NAMES[t - 1]), 400, 400,
                       formation_circle(t, 400)});
    {
        Svg s(543, 242);
        // Each row is left, top, width and height of one tier's cell, four to a line. The third
        // column is one unit narrower. The last cell ends at 435 + 108 = 543 and 124 + 118 = 242,
        // exactly the sheet's size.
        const int at[8][4] = {{0, 0, 108, 118},     {146, 0, 108, 118},  {291, 0, 107, 118},
                              {435, 0, 108, 118},   {0, 124, 108, 118},  {146, 124, 108, 118},
                              {291, 124, 107, 118}, {435, 124, 108, 118}};
        for (int t = 1; t <= 8; ++t) {
            const int* r = at[t - 1];
            // Tiers 1 and 8 are settled before the table is read, so only LEVEL[1] to LEVEL[6] are
            // used. Tier 1 is the plain jade here, while the large circle takes the light one.
            std::string colour = t == 1 ? ink::JADE : t >= 8 ? "#e16211" : LEVEL[t - 1];
            // The radius follows the shorter side, less 4 for the stroke. Tier 3 gives a centre of
            // (344.5, 59) and a radius of 53.5 - 4 = 49.5; the full-width cells get 50.
            double cx = r[0] + r[2] / 2.0, cy = r[1] + r[3] / 2.0,
                   rad = std::min(r[2], r[3]) / 2.0 - 4;
            s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
                      num(cy).c_str(), num(rad).c_str(), ink::PAPER_LIGHT, STROKE));
            s.add(fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"5\"/>",
                      hexagon(cx, cy, rad * 0.7).c_str(), colour.c_str()));
            s.add(
                fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"2\"/>",
                    num(cx).c_str(), num(cy).c_str(), num(rad * 0.25).c_str(), colour.c_str(),
                    ink::INK));
        }
        out.push_back({"UI控件/阵法/阵法图标.png", 543, 242, s.str()});
    }
    {
        // Bonus icons at the regions of the stat table: shield, defence, artifact damage,
        // artifact speed, crit chance, crit damage, dodge, lifesteal.
        Svg s(916, 108);
        // The offsets, the fills and the glyphs are parallel arrays read with one index, so an
        // icon moved in one must be moved in all three. Each glyph takes a 100-unit square, and
        // the last one ends at 816 + 100 = 916, the sheet's width.
        const int xs[8] = {1, 118, 234, 350, 466, 584, 699, 816};
        const char* fills[8] = {"#3a78b0", "#8b9098", "#c99a3c", "#2f8a68",
                                "#c4233e", "#e16211", "#9fd6bb", "#7a3fb0"};
        const char* glyphs[8] = {
            "M50,10 L84,22 V50 C84,72 66,88 50,96 C34,88 16,72 16,50 V22 Z",
            "M20,20 H80 V56 C80,76 64,90 50,96 C36,90 20,76 20,56 Z",
            "M50,6 L60,60 L50,94 L40,60 Z",
            "M14,50 L50,14 L50,34 L86,34 L86,66 L50,66 L50,86 Z",
            "M50,6 L62,38 L96,38 L68,58 L78,92 L50,72 L22,92 L32,58 L4,38 L38,38 Z",
            "M50,6 L58,42 L94,50 L58,58 L50,94 L42,58 L6,50 L42,42 Z",
            "M20,80 C40,20 70,20 86,30 C70,34 56,50 50,80 Z",
            "M50,10 C70,40 84,56 84,70 C84,86 68,96 50,96 C32,96 16,86 16,70 C16,56 30,40 50,10 Z"};
        for (int i = 0; i < 8; ++i)
            s.add(fmt("<g transform=\"translate(%d 4)\"><path d=\"%s\" fill=\"%s\" %s/></g>", xs[i],
                      glyphs[i], fills[i], STROKE));
        out.push_back({"UI控件/阵法/属性图标.png", 916, 108, s.str()});
    }
    out.push_back(plate("UI控件/阵法/阵法展示框.png", 300, 360, ink::PAPER_LIGHT, ink::PAPER_DEEP,
                        ink::JADE, 18, 401));
    // The locked card's plate is stretched over the whole card, so it carries no lock figure
    // (stretched, it lay across the first seat); its 未解锁 button says it instead.
    out.push_back(
        plate("UI控件/阵法/阵法展示框锁.png", 300, 360, "#b8b2a4", "#8a8478", "#6d6a64", 18, 402));
    {
        // An empty seat: a paper disc in a dashed ink ring, with a plus that says it can be
        // filled, plain on the board's dark and on the roster's paper alike.
        Svg s(96, 96);
        s.add(
            fmt("<circle cx=\"48\" cy=\"48\" r=\"42\" fill=\"%s\" fill-opacity=\"0.9\" "
                "stroke=\"%s\" stroke-width=\"4\" "
                "stroke-dasharray=\"9 6\"/>",
                ink::PAPER_LIGHT, ink::INK));
        s.add(
            fmt("<path d=\"M48,26 L48,70 M26,48 L70,48\" stroke=\"%s\" stroke-width=\"9\" "
                "stroke-linecap=\"round\"/>",
                ink::INK_SOFT));
        out.push_back({"UI控件/阵法/无角色.png", 96, 96, s.str()});
        Svg t(96, 96);  // a taken seat's ring
        // Neither circle is filled, so the portrait shows through the middle, up to 38.5 units
        // from the centre. The gold ring reaches 45.5 and the ink ring starts at 44.75; this
        // overlap leaves no gap between them.
        t.add(
            fmt("<circle cx=\"48\" cy=\"48\" r=\"42\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"7\"/><circle cx=\"48\" "
                "cy=\"48\" r=\"46\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"/>",
                ink::GOLD, ink::INK));
        out.push_back({"UI控件/阵法/头像框.png", 96, 96, t.str()});
        Svg c(500, 460);  // the cover over a seated role card: a soft ink veil at the foot
        // The first 60 percent of the height stays clear and the veil then deepens to 0.45 at the
        // foot. The rectangle starts at 14 and is 432 high, so the darkening begins at about y =
        // 273.
        c.def(linear("v", {{0, "#000000@0"}, {0.6, "#000000@0"}, {1, "#000000@0.45"}}));
        c.add("<rect x=\"14\" y=\"14\" width=\"472\" height=\"432\" rx=\"26\" fill=\"url(#v)\"/>");
        out.push_back({"UI控件/阵法/角色模板遮盖.png", 500, 460, c.str()});
        Svg k(64, 64);  // the check mark
        k.add(
            fmt("<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"3\"/><path d=\"M18,33 L28,44 "
                "L47,22\" fill=\"none\" stroke=\"%s\" stroke-width=\"7\" stroke-linecap=\"round\" "
                "stroke-linejoin=\"round\"/>",
                ink::JADE, ink::INK, ink::PAPER_LIGHT));
        out.push_back({"UI控件/出战选择/打勾.png", 64, 64, k.str()});
    }

    // ---- battle frames, bars and buttons
    {  // the live battle's header: light paper under dark ink, a gold lozenge at each end
        Picture p = plate("UI控件/战斗/title_frame.png", 450, 62, ink::PAPER_LIGHT, ink::PAPER_DEEP,
                          ink::GOLD, 14, 410);
        std::string ends;
        // The lozenges stand 11 units in from each end, since 450 - 439 = 11, and are centred on y
        // = 31, half the plate's height.
        for (double x : {11.0, 439.0})
            ends +=
                fmt("<path d=\"M%s,22 L%s,31 L%s,40 L%s,31 Z\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>",
                    num(x).c_str(), num(x + 6).c_str(), num(x).c_str(), num(x - 6).c_str(),
                    ink::GOLD, ink::INK);
        // plate returns a finished document, so the lozenges are put in before its closing tag.
        // Added there, they are painted over the plate's rim.
        p.svg.insert(p.svg.rfind("</svg>"), ends);
        out.push_back(p);
    }
    out.push_back(plate("UI控件/战斗/name_frame.png", 400, 32, ink::PAPER_LIGHT, ink::PAPER_DEEP,
                        ink::GOLD, 10, 411));
    // the speed button: a dark round seal the gold figure reads on
    out.push_back(round_button("UI控件/战斗/speed_frame.png", 164, ink::NIGHT_BLUE, ""));
    // The frames are a little larger than the bars that go with them: 410 x 29 against 401 x 24,
    // and 120 x 18 against 112 x 12. That leaves a border of a few units around a bar centred in
    // its frame.
    out.push_back(
        plate("UI控件/战斗/shield_frame.png", 410, 29, "#1c1f24", "#0e1014", ink::GOLD, 13, 413));
    out.push_back(plate("UI控件/战斗/role_hp_frame.png", 120, 18, "#1c1f24", "#0e1014",
                        ink::GOLD_DEEP, 8, 414));
    // All the shield bars share one size, so a fill and its decrease bar cover each other exactly
    // when laid at the same place. The two shield decrease files hold the same drawing under two
    // names.
    out.push_back(fill_bar("UI控件/战斗/enemy_shield_fill.png", 401, 24, "#f07a5a", "#a02a18"));
    out.push_back(fill_bar("UI控件/战斗/player_shield_fill.png", 401, 24, "#7fd0f0", "#1e6a9a"));
    out.push_back(fill_bar("UI控件/战斗/enemy_shield_decrease.png", 401, 24, "#fff0c0", "#e0b060"));
    out.push_back(
        fill_bar("UI控件/战斗/player_shield_decrease.png", 401, 24, "#fff0c0", "#e0b060"));
    out.push_back(fill_bar("UI控件/战斗/shield_fill.png", 401, 24, "#bfeeff", "#3a8ab8"));
    out.push_back(fill_bar("UI控件/战斗/role_hp_fill.png", 112, 12, "#9fe8a0", "#2b8f4c"));
    out.push_back(fill_bar("UI控件/战斗/role_hp_decrease.png", 112, 12, "#fff0c0", "#e0b060"));
    // the three command buttons: a wide lacquer plate, the sign in a medallion at the left and
    // room on the right for the light word the game writes
    out.push_back(command_plate("UI控件/战斗/button_guard.png", ink::JADE,
                                fmt("<path d=\"M50,18 L76,28 V50 C76,68 62,80 50,86 C38,80 24,68 "
                                    "24,50 V28 Z\" fill=\"%s\" %s/>",
                                    ink::PAPER_LIGHT, STROKE)));
    // The cross runs from 20 to 80 both ways on the 100-unit square, so its middle at 50 falls on
    // the medallion's centre after command_plate has scaled it.
    out.push_back(command_plate(
        "UI控件/战斗/button_rescue.png", "#3a78b0",
        fmt("<path d=\"M42,20 H58 V42 H80 V58 H58 V80 H42 V58 H20 V42 H42 Z\" fill=\"%s\" %s/>",
            ink::PAPER_LIGHT, STROKE)));
    out.push_back(
        command_plate("UI控件/战斗/button_strong.png", ink::CINNABAR,
                      fmt("<path d=\"M56,12 L28,56 H48 L42,88 L72,42 H52 Z\" fill=\"%s\" %s/>",
                          ink::GOLD_LIGHT, STROKE)));
    {
        Svg s(112, 65);  // the dodge badge: its word on a cloud
        s.add(cloud(56, 40, 104, ink::PAPER_LIGHT, ink::INK, 3, 0.95));
        s.add(text(56, 44, 28, "闪避",
                   fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"", ink::JADE_DEEP, ink::INK)));
        out.push_back({"UI控件/战斗/闪避.png", 112, 65, s.str()});
        Svg c(154, 100);  // the crit burst
        std::string d;
        // Sixteen points alternate between radius 48 and 30, which makes a star of eight spikes.
        // The x values are stretched by 1.5, so it spans 5 to 149 across and 2 to 98 down and,
        // with its stroke, fits the 154 x 100 picture.
        for (int i = 0; i < 16; ++i) {
            double a = i * 6.2831853 / 16, r = i % 2 ? 30 : 48;
            d += (i ? " L" : "M") + num(77 + std::cos(a) * r * 1.5) + "," +
                 num(50 + std::sin(a) * r);
        }
        c.add(fmt("<path d=\"%s Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>", d.c_str(),
                  "#f6b24a", ink::CINNABAR_DEEP));
        out.push_back({"UI控件/战斗/暴击特效.png", 154, 100, c.str()});
    }

    // ---- breakthrough: grade cards (193 x 516), the batch grades, the glow, cost bar,
    // buttons, result titles and arrows
    {
        // The three arrays are parallel, indexed by grade. The names also become part of the file
        // names in two folders, the tall cards and the wide tags.
        const char* ids[3] = {"凡品", "灵品", "仙品"};
        const char* fills[3] = {"#2f8f4e", "#73528e", "#9b6f24"};
        const char* deeps[3] = {"#173324", "#4a2f62", "#6e4d18"};
        for (int g = 0; g < 3; ++g) {
            Svg s(193, 516);
            s.def(
                linear("f", {{0, mix(fills[g], "#ffffff", 0.25)}, {0.5, fills[g]}, {1, deeps[g]}}));
            // The grain, the rough edge and the mountains take their seeds from separate ranges
            // offset by the grade, so each card has its own texture and hills.
            s.def(paper_grain_filter("gr", 420 + g, 0.08));
            s.def(ink_edge_filter("e", 430 + g, 2.2));
            s.add(rrect(4, 4, 185, 508, 18, "fill=\"url(#f)\" filter=\"url(#gr)\""));
            s.add(rrect(4, 4, 185, 508, 18,
                        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"6\" filter=\"url(#e)\"",
                            ink::INK)));
            s.add(rrect(14, 14, 165, 488, 12,
                        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"",
                            g == 2 ? ink::GOLD_LIGHT : ink::PAPER_LIGHT)));
            Rng rng(440 + g);
            // The hills run from 14 to 179, the same span as the inner line, which starts at 14
            // and is 165 wide. They are added after that line and so lie over its lower part.
            s.add(mountains(rng, 14, 179, 500, 160, 2, mix(deeps[g], "#000000", 0.2), 0.6));
            s.add(cloud(96, 120, 140, ink::PAPER_LIGHT, ink::INK, 2.5, 0.5));
            // The number of gems tells the grade: one, two or three. The first is shifted left by
            // 14 per grade to keep the row centred on 96, so the x values are 96, then 82 and 110,
            // then 68, 96 and 124.
            for (int k = 0; k <= g; ++k)
                s.add(gem(96 - g * 14 + k * 28, 40, 10, 14, "#ffffff", ink::GOLD, ink::INK, 2));
            out.push_back({fmt("UI控件/角色突破/%s突破框.png", ids[g]), 193, 516, s.str()});
            // A wide tag: the batch's grade buttons carry a four-character word across it.
            Svg b(240, 90);
            b.def(linear("f", {{0, mix(fills[g], "#ffffff", 0.25)}, {1, deeps[g]}}));
            b.add(rrect(4, 4, 232, 82, 16,
                        fmt("fill=\"url(#f)\" stroke=\"%s\" stroke-width=\"5\"", ink::INK)));
            b.add(rrect(12, 12, 216, 66, 10,
                        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\"", ink::GOLD_LIGHT)));
            out.push_back({fmt("UI控件/一键突破/%s突破.png", ids[g]), 240, 90, b.str()});
        }
        // The glow is 40 units larger than a card each way, so centred on one it stands out by 20
        // on each side. Its crisp line covers 16.5 to 19.5 units from the edge, just outside the
        // card. Nothing is filled, so the card shows through.
        Svg glow(233, 556);
        glow.def(blur_filter("b", 8));
        glow.add(rrect(14, 14, 205, 528, 22,
                       fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"10\" filter=\"url(#b)\"",
                           ink::GOLD_LIGHT)));
        glow.add(rrect(18, 18, 197, 520, 20,
                       fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\"", "#fff6d0")));
        out.push_back({"UI控件/角色突破/突破选择光效.png", 233, 556, glow.str()});
        out.push_back(plate("UI控件/角色突破/灵石消耗栏.png", 320, 56, ink::PAPER_LIGHT,
                            ink::PAPER_DEEP, ink::GOLD_DEEP, 24, 450));
        out.push_back(with_word(
            button_picture("UI控件/角色突破/突破按钮.png", 222, 70, ButtonKind::Secondary, 451),
            "突破", 111, 47, 34));
        // The word is centred on 111, half the button's width. Four characters need a smaller size
        // than the two on the button before: 30 instead of 34, which makes them about 120 units
        // wide.
        out.push_back(with_word(
            button_picture("UI控件/一键突破/一键突破按钮.png", 222, 70, ButtonKind::Secondary, 452),
            "一键突破", 111, 46, 30));
        out.push_back(
            {"UI控件/结算页/突破成功.png", 578, 198, title_svg(578, 198, "突破成功", true, 453)});
        out.push_back(
            {"UI控件/结算页/突破失败.png", 578, 198, title_svg(578, 198, "突破失败", false, 454)});
        // Frame 1 is t = 0, frame 12 is t = 0.5 and frame 23 is t = 1. The divisor is one less
        // than the frame count and must change with it, and it is written as 22.0 because an
        // integer division would give 0 for all but the last frame. File numbers are padded to two
        // digits.
        for (int i = 1; i <= 23; ++i)
            out.push_back({fmt("特效/点击特效2_突破帧/点击特效2_%02d.png", i), 668, 501,
                           breakthrough_burst_frame((i - 1) / 22.0)});
        // One flag picks the path, the colour and the file name together. The down arrow is the up
        // arrow mirrored about y = 24, so both fill the same area of the 40 x 48 picture.
        for (int up = 0; up < 2; ++up) {
            Svg a(40, 48);
            a.add(
                fmt("<path d=\"%s\" fill=\"%s\" %s/>",
                    up ? "M20,4 L36,24 H26 V44 H14 V24 H4 Z" : "M20,44 L36,24 H26 V4 H14 V24 H4 Z",
                    up ? "#2b8f4c" : "#c4233e", STROKE));
            out.push_back(
                {up ? "UI控件/结算页/绿色箭头.png" : "UI控件/结算页/红箭头.png", 40, 48, a.str()});
        }
    }

    // ---- the annual bulletin strip (750 x 38) under the sect name
    {
        Svg s(750, 38);
        // A JPEG holds no transparency: an opaque parchment band, shaded at its ends, so the
        // bulletin's dark ink reads on it.
        s.def(linear("f", {{0, "#cbb487"}, {0.12, "#efe3c4"}, {0.88, "#efe3c4"}, {1, "#cbb487"}}, 0,
                     0, 1, 0));
        s.def(linear("l", {{0, "#5a4418"}, {0.2, "#b0862f"}, {0.8, "#b0862f"}, {1, "#5a4418"}}, 0,
                     0, 1, 0));
        // The band is square-cornered and covers the whole picture from (0, 0), so no pixel is
        // left transparent. A rounded or inset shape like the plates would leave bare corners.
        s.add("<rect x=\"0\" y=\"0\" width=\"750\" height=\"38\" fill=\"url(#f)\"/>");
        // The two gold lines lie at 2 to 4 and 34 to 36, the same distance from the top and bottom
        // of the 38-unit strip. Their gradient darkens towards both ends along with the parchment.
        s.add(
            "<rect x=\"0\" y=\"2\" width=\"750\" height=\"2\" fill=\"url(#l)\"/><rect x=\"0\" "
            "y=\"34\" width=\"750\" height=\"2\" fill=\"url(#l)\"/>");
        out.push_back({"UI控件/主界面/公告栏.jpg", 750, 38, s.str()});
    }
}

}  // namespace artgen
