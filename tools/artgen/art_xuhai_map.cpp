// The expedition's route art: the route select painting with its six places and their
// banners, the six route maps painted under their layouts (an island under every node, a
// faint trail under every link), the node sheets by quality and variant, the bosses' and
// vaults' emblems, the beacon, the name plates, the link piece, the flying boat with its
// glows, and the map's HUD frames.

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "art_catalog.h"
#include "svg_kit.h"

#ifndef VELTMAR_SCENES
// Relative default, so read_layout finds the layout files only when the tool runs from the folder
// that holds assets/. The #ifndef lets the build define another root.
#define VELTMAR_SCENES "assets/scenes"
#endif

namespace artgen {

namespace {

constexpr double PI = 3.14159265358979323846;

// Returns bare attributes, not an element, so callers paste it inside an open tag just before the
// closing slash. The same tag must not also set stroke, stroke-width, stroke-linejoin or
// stroke-linecap, because XML rejects a repeated attribute. Shapes that need another outline write
// their own stroke instead.
std::string ink_stroke(double w) {
    // Passing c_str() of a temporary is fine here and in the calls below, because the temporary
    // string lives until the whole expression has been evaluated. Storing such a pointer in a
    // variable first would leave it dangling.
    return fmt(
        "stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" stroke-linecap=\"round\"",
        ink::INK, num(w).c_str());
}

// Node qualities green .. rainbow: the medallion's face, its deep tone and its light.
const char* const Q_FACE[6] = {"#3f9e64", "#2f74b8", "#6a3aa8", "#d9822e", "#c23a3a", "#c98ad8"};
// Also used by site() as the roof colour for qualities 0 to 4, so a change here recolours both the
// medallion's shading and the building on it.
const char* const Q_DEEP[6] = {"#1c5a36", "#154675", "#3a1a66", "#8a4a12", "#7a1f26", "#6a3a8a"};
const char* const Q_LIGHT[6] = {"#b8ecc8", "#b8d8f4", "#d8c2f4", "#f8d6a4", "#f4b0a8", "#f8e0f4"};

// Registers the gradient in the picture as a side effect and returns the paint reference to put in
// a fill. The id must be unused in that Svg, since url(#id) finds its gradient by name alone.
std::string rainbow_def(Svg& s, const std::string& id) {
    s.def(linear(
        id, {{0, "#e16211"}, {0.3, "#d8b040"}, {0.55, "#4fb08a"}, {0.8, "#5a70d0"}, {1, "#a050c0"}},
        0, 0, 1, 1));
    return "url(#" + id + ")";
}

// ---- the medallion every node icon stands on

std::string medallion(Svg& s, double cx, double cy, double r, int q, const std::string& id) {
    // Only quality 5 takes a gradient face; the others use the flat colour from Q_FACE. The
    // caller's id is the prefix for both gradients made here ("rb" and "sh"), so nine medallions
    // on one sheet need nine different ids.
    std::string face = q == 5 ? rainbow_def(s, id + "rb") : Q_FACE[q];
    // The text after "@" is the stop's opacity. The last stop is fully transparent, so the sheen
    // fades out and leaves the face, including the rainbow one, visible towards the rim.
    s.def(radial(id + "sh",
                 {{0, std::string(Q_LIGHT[q]) + "@0.95"},
                  {0.6, std::string(Q_FACE[q]) + "@0.4"},
                  {1, std::string(Q_DEEP[q]) + "@0"}},
                 0.4, 0.35, 0.7));
    std::string out;
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
               num(cy).c_str(), num(r).c_str(), face.c_str(), ink_stroke(r * 0.06).c_str());
    // The sheen stops at 0.92 r to stay off the outline, whose stroke of 0.06 r is centred on r
    // and so covers 0.97 r to 1.03 r.
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#%ssh)\"/>", num(cx).c_str(),
               num(cy).c_str(), num(r * 0.92).c_str(), id.c_str());
    // A gold rim from blue on, a second for the highest.
    if (q >= 1)
        out +=
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%s\"/>",
                num(cx).c_str(), num(cy).c_str(), num(r * 0.84).c_str(), ink::GOLD_LIGHT,
                num(r * 0.05).c_str());
    // Qualities 4 and 5 also get eight gems set on the outline at 45 degree steps. They are added
    // last so that they cover the ink line beneath them.
    if (q >= 4)
        for (int k = 0; k < 8; ++k) {
            // SVG's y axis points down, so growing angles run clockwise: k = 0 is the right-hand
            // gem and k = 2, a quarter turn, is the bottom one.
            double a = k * PI / 4;
            out += gem(cx + std::cos(a) * r * 0.97, cy + std::sin(a) * r * 0.97, r * 0.07, r * 0.09,
                       ink::GOLD_LIGHT, ink::GOLD_DEEP, ink::INK, r * 0.02);
        }
    return out;
}

// ---- the three kinds of site on a medallion

std::string site(double cx, double cy, double r, int variant, int q) {
    // The shapes are designed for a radius of 60 around the origin and scaled by k. The node sheet
    // passes r = 64, so k is about 1.067 and the design point (-26, 26) lands about 27.7 left of
    // and below the centre. Stroke widths are multiplied by k too, which keeps the line weight in
    // proportion.
    double k = r / 60.0;
    // Gives a whole "x,y" pair, so each %s in the path strings below stands for one point, not one
    // number.
    auto P = [&](double x, double y) { return num(cx + x * k) + "," + num(cy + y * k); };
    // The rainbow quality gets a pale gold roof in place of its entry in Q_DEEP.
    std::string roof = q == 5 ? "#f2d98e" : Q_DEEP[q];
    std::string out;
    // Variants 0 and 1 are tested by name and anything else draws the hall, so an unexpected
    // variant still yields a picture.
    if (variant == 0) {
        // Ruins: two pillars, a fallen lintel, scattered stones.
        out += fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\" %s/>", P(-26, 26).c_str(),
                   P(-26, -18).c_str(), P(-14, -20).c_str(), P(-14, 26).c_str(), ink::PAPER,
                   ink_stroke(2.4 * k).c_str());
        out += fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\" %s/>", P(12, 26).c_str(),
                   P(12, -6).c_str(), P(24, -2).c_str(), P(24, 26).c_str(), ink::PAPER,
                   ink_stroke(2.4 * k).c_str());
        out += fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\" %s/>", P(-34, -18).c_str(),
                   P(6, -32).c_str(), P(10, -24).c_str(), P(-30, -10).c_str(), roof.c_str(),
                   ink_stroke(2.4 * k).c_str());
        // Added after the pillars so that it overlaps the inner corners of their feet. The curve
        // only reaches halfway to its control point: its crest is at y = 24, not 18, just above
        // the feet at y = 26.
        out += fmt("<path d=\"M%s Q%s %s Z\" fill=\"%s\" %s/>", P(-40, 30).c_str(),
                   P(0, 18).c_str(), P(40, 30).c_str(), ink::PAPER_DEEP, ink_stroke(2 * k).c_str());
    } else if (variant == 1) {
        // A post station: a watchtower with a pennant.
        out += fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\" %s/>", P(-16, 30).c_str(),
                   P(-10, -14).c_str(), P(10, -14).c_str(), P(16, 30).c_str(), ink::PAPER,
                   ink_stroke(2.4 * k).c_str());
        out +=
            fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>", P(-22, -12).c_str(),
                P(0, -30).c_str(), P(22, -12).c_str(), roof.c_str(), ink_stroke(2.4 * k).c_str());
        // The pole carries no fill attribute. SVG would fill it black by default, but a path of
        // two points encloses no area, so only the stroke shows. The hall's columns and the vault
        // door's seam rely on the same thing.
        out +=
            fmt("<path d=\"M%s L%s\" %s/><path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>",
                P(0, -30).c_str(), P(0, -44).c_str(), ink_stroke(2 * k).c_str(), P(0, -44).c_str(),
                P(20, -40).c_str(), P(0, -36).c_str(), ink::CINNABAR, ink_stroke(1.6 * k).c_str());
        out += rrect(cx - 5 * k, cy + 2 * k, 10 * k, 14 * k, 2 * k,
                     fmt("fill=\"%s\" %s", ink::INK_SOFT, ink_stroke(1.4 * k).c_str()));
    } else {
        // A hall: a wide roof with upturned eaves over a columned front.
        out += rrect(cx - 30 * k, cy - 2 * k, 60 * k, 30 * k, 2 * k,
                     fmt("fill=\"%s\" %s", ink::PAPER, ink_stroke(2.4 * k).c_str()));
        out += fmt("<path d=\"M%s Q%s %s L%s L%s Q%s %s Z\" fill=\"%s\" %s/>", P(-42, -2).c_str(),
                   P(-30, -6).c_str(), P(-22, -22).c_str(), P(22, -22).c_str(), P(22, -22).c_str(),
                   P(30, -6).c_str(), P(42, -2).c_str(), roof.c_str(), ink_stroke(2.4 * k).c_str());
        // The columns run from y = 4 to 26, inside the wall panel's -2 to 28, so their round caps
        // do not poke out of it.
        for (double x : {-18.0, -6.0, 6.0, 18.0})
            out += fmt("<path d=\"M%s L%s\" %s/>", P(x, 4).c_str(), P(x, 26).c_str(),
                       ink_stroke(1.8 * k).c_str());
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
                   num(cy - 28 * k).c_str(), num(4 * k).c_str(), ink::GOLD_LIGHT,
                   ink_stroke(1.4 * k).c_str());
    }
    return out;
}

// ---- boss emblems: a beast's head, horned and maned by route; the vault's sealed door

std::string beast(double cx, double cy, double r, int route, bool large) {
    // Same design space as site(): radius 60, scaled by k. The route indexes furs and eyes without
    // a check, so it must lie in 0 to 5.
    double k = r / 60.0;
    auto P = [&](double x, double y) { return num(cx + x * k) + "," + num(cy + y * k); };
    const char* furs[6] = {"#5e7a68", "#e8e0f0", "#7a6a8e", "#3a3040", "#5a2a22", "#2a2450"};
    const char* eyes[6] = {"#f2d98e", "#d880c8", "#c0a0f0", "#ff9a3a", "#ffd040", "#80e0ff"};
    std::string fur = furs[route];
    std::string out;
    // Horns (or ears) by route.
    int horns = route % 3;
    // Multiplying x by side draws the left and right halves from one set of numbers. Routes 0 and
    // 3 get curved horns, 1 and 4 get ears in the fur colour, and 2 and 5 get gold horns with a
    // double bend. They are added before the head so that it overlaps their roots.
    for (int side : {-1, 1}) {
        if (horns == 0)
            out += fmt("<path d=\"M%s Q%s %s L%s Z\" fill=\"%s\" %s/>", P(side * 14, -20).c_str(),
                       P(side * 34, -40).c_str(), P(side * 26, -54).c_str(),
                       P(side * 24, -18).c_str(), ink::PAPER_DEEP, ink_stroke(2.2 * k).c_str());
        else if (horns == 1)
            out += fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>", P(side * 10, -22).c_str(),
                       P(side * 30, -52).c_str(), P(side * 30, -16).c_str(), fur.c_str(),
                       ink_stroke(2.2 * k).c_str());
        else
            out +=
                fmt("<path d=\"M%s Q%s %s Q%s %s Z\" fill=\"%s\" %s/>", P(side * 12, -22).c_str(),
                    P(side * 40, -30).c_str(), P(side * 44, -50).c_str(), P(side * 26, -36).c_str(),
                    P(side * 22, -14).c_str(), ink::GOLD_LIGHT, ink_stroke(2.2 * k).c_str());
    }
    // The head.
    out += fmt("<path d=\"M%s Q%s %s Q%s %s Q%s %s Q%s %s Z\" fill=\"%s\" %s/>", P(0, -30).c_str(),
               P(34, -28).c_str(), P(32, 6).c_str(), P(24, 34).c_str(), P(0, 36).c_str(),
               P(-24, 34).c_str(), P(-32, 6).c_str(), P(-34, -28).c_str(), P(0, -30).c_str(),
               fur.c_str(), ink_stroke(2.6 * k).c_str());
    // The eyes, mouth and fangs must follow the head, since SVG paints in document order and the
    // filled head would hide them.
    for (int side : {-1, 1})
        out += fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>", P(side * 6, -6).c_str(),
                   P(side * 20, -12).c_str(), P(side * 16, -2).c_str(), eyes[route],
                   ink_stroke(1.6 * k).c_str());
    out += fmt("<path d=\"M%s Q%s %s\" fill=\"none\" %s/>", P(-12, 20).c_str(), P(0, 28).c_str(),
               P(12, 20).c_str(), ink_stroke(2 * k).c_str());
    // The fangs come after the mouth line so that their filled tops interrupt it, and they hang
    // from y = 22 to a tip at y = 30.
    for (int side : {-1, 1})
        out += fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>", P(side * 8, 22).c_str(),
                   P(side * 5, 30).c_str(), P(side * 2, 22).c_str(), ink::PAPER_LIGHT,
                   ink_stroke(1 * k).c_str());
    // Five flames, each 10 wide but only 8 apart, so neighbours overlap by 2 and the crown has no
    // gaps. The tips drop by 5 for each step from the middle: y = -44 at i = 0, -39 at i = 1 and
    // -34 at i = 2.
    if (large) {
        // The lord of the route wears a crown of flames.
        for (int i = -2; i <= 2; ++i)
            out += fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\" %s/>", P(i * 8 - 5, -28).c_str(),
                       P(i * 8, -44 + std::abs(i) * 5).c_str(), P(i * 8 + 5, -28).c_str(),
                       ink::GOLD, ink_stroke(1.6 * k).c_str());
    }
    return out;
}

// Takes the same radius-60 design units as the other emblems, but writes each coordinate out
// separately. The route only decides which way the strip across the door leans.
std::string vault_door(double cx, double cy, double r, int route) {
    double k = r / 60.0;
    std::string out;
    // The arch's control point is at y = -44, but a quadratic curve passes halfway between it and
    // the line joining its ends, so the door's real top is at y = -28.
    out += fmt("<path d=\"M%s,%s L%s,%s Q%s,%s %s,%s L%s,%s Z\" fill=\"%s\" %s/>",
               num(cx - 30 * k).c_str(), num(cy + 32 * k).c_str(), num(cx - 30 * k).c_str(),
               num(cy - 12 * k).c_str(), num(cx).c_str(), num(cy - 44 * k).c_str(),
               num(cx + 30 * k).c_str(), num(cy - 12 * k).c_str(), num(cx + 30 * k).c_str(),
               num(cy + 32 * k).c_str(), ink::INK_SOFT, ink_stroke(2.6 * k).c_str());
    out += fmt("<path d=\"M%s,%s L%s,%s\" %s/>", num(cx).c_str(), num(cy - 30 * k).c_str(),
               num(cx).c_str(), num(cy + 32 * k).c_str(), ink_stroke(2 * k).c_str());
    // Four studs, two on each leaf at 14 units from the seam. The strip added later crosses
    // between them.
    for (double y : {-4.0, 16.0})
        for (int side : {-1, 1})
            out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>",
                       num(cx + side * 14 * k).c_str(), num(cy + y * k).c_str(), num(3 * k).c_str(),
                       ink::GOLD, ink_stroke(1 * k).c_str());
    // The seal: a talisman strip across the door.
    out += fmt("<g transform=\"rotate(%d %s %s)\">", route % 2 ? -14 : 12, num(cx).c_str(),
               num(cy).c_str());
    // The coordinates here are written upright. The group opened above turns everything up to its
    // closing tag about (cx, cy): 12 degrees clockwise for even routes and 14 anticlockwise for
    // odd ones.
    out += rrect(cx - 9 * k, cy - 26 * k, 18 * k, 50 * k, 2 * k,
                 fmt("fill=\"%s\" %s", "#f4dc8a", ink_stroke(1.6 * k).c_str()));
    // One path holds three separate strokes, each begun by its own M. They sit inside the same
    // group, so they tilt with the strip.
    out +=
        fmt("<path d=\"M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s\" stroke=\"%s\" "
            "stroke-width=\"%s\" stroke-linecap=\"round\"/>",
            num(cx - 4 * k).c_str(), num(cy - 18 * k).c_str(), num(cx + 4 * k).c_str(),
            num(cy - 18 * k).c_str(), num(cx).c_str(), num(cy - 14 * k).c_str(), num(cx).c_str(),
            num(cy + 10 * k).c_str(), num(cx - 5 * k).c_str(), num(cy + 2 * k).c_str(),
            num(cx + 5 * k).c_str(), num(cy + 6 * k).c_str(), ink::CINNABAR, num(2.2 * k).c_str());
    // Must balance the opening tag. Left out, the sheet would no longer be well-formed XML, as the
    // later cells would be nested in this rotated group.
    out += "</g>";
    return out;
}

// ---- the sheets: 3 x 3 cells of 160

constexpr int CELL = 160;

// Rows step through three qualities and columns through the three site variants. first_quality + 2
// must not pass 5, the end of the colour tables; calls with 0 and 3 cover all six. On the sheet
// that starts at 3, quality 4 with variant 2 is row 1, column 2, centred at (400, 240).
Picture node_sheet(const std::string& path, int first_quality) {
    Svg s(CELL * 3, CELL * 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            int q = first_quality + row;
            double cx = col * CELL + CELL / 2.0, cy = row * CELL + CELL / 2.0;
            // Quality and column together name the cell, for example "m42", which keeps each
            // medallion's gradients separate within the sheet.
            std::string id = fmt("m%d%d", q, col);
            s.add(medallion(s, cx, cy, CELL * 0.44, q, id));
            // The site goes over the medallion, with a radius of 64 against 70.4 so that the rim
            // stays visible, and 4 lower than the centre.
            s.add(site(cx, cy + 4, CELL * 0.40, col, q));
        }
    return {path, CELL * 3, CELL * 3, s.str()};
}

// Each row is one route: its beast, the same beast crowned on a larger medallion, then its vault
// door. first_route + 2 must not pass 5, because boss_q, the fur and the eyes are all indexed by
// route.
Picture special_sheet(const std::string& path, int first_route) {
    Svg s(CELL * 3, CELL * 3);
    // The routes' boss qualities: purple, purple, orange, orange, red, rainbow.
    const int boss_q[6] = {2, 2, 3, 3, 4, 5};
    for (int row = 0; row < 3; ++row) {
        int route = first_route + row;
        for (int col = 0; col < 3; ++col) {
            double cx = col * CELL + CELL / 2.0, cy = row * CELL + CELL / 2.0;
            std::string id = fmt("b%d%d", route, col);
            int q = boss_q[route];
            // 0.47 is close to the largest that fits. The radius is 75.2 and half the outline adds
            // about 2.3, so the disc reaches 77.5 of the 80 available from the cell's centre.
            // Anything much bigger would spill into the neighbouring cells.
            s.add(medallion(s, cx, cy, CELL * (col == 1 ? 0.47 : 0.44), q, id));
            if (col == 2)
                s.add(vault_door(cx, cy + 4, CELL * 0.40, route));
            else
                s.add(beast(cx, cy + 8, CELL * 0.40, route, col == 1));
        }
    }
    return {path, CELL * 3, CELL * 3, s.str()};
}

// One cell's worth of picture, built from back to front: glow, cloud, tower, roof, lamp, rays. The
// tower's foot at y = 126 is painted over the cloud, so it seems to stand in it.
Picture beacon(const std::string& path) {
    Svg s(CELL, CELL);
    s.def(radial("bglow", {{0, "#fff6c8@0.95"}, {0.5, "#f2d98e@0.5"}, {1, "#f2d98e@0"}}));
    double cx = 80;
    std::string out;
    s.add(fmt("<circle cx=\"80\" cy=\"52\" r=\"50\" fill=\"url(#bglow)\"/>"));
    s.add(cloud(80, 124, 128, ink::PAPER_LIGHT, ink::INK, 3, 1.0));
    s.add(fmt("<path d=\"M62,126 L68,58 L92,58 L98,126 Z\" fill=\"%s\" %s/>", ink::PAPER,
              ink_stroke(3).c_str()));
    // The tower widens downwards, with a half-width of about 13.6 at y = 76 and 15.4 at y = 96, so
    // a single half-length of 14 nearly spans it at both courses.
    for (double y : {76.0, 96.0})
        s.add(fmt("<path d=\"M%s,%s L%s,%s\" %s/>", num(cx - 14).c_str(), num(y).c_str(),
                  num(cx + 14).c_str(), num(y).c_str(), ink_stroke(2.4).c_str()));
    s.add(fmt("<path d=\"M56,58 L80,36 L104,58 Z\" fill=\"%s\" %s/>", ink::CINNABAR,
              ink_stroke(3).c_str()));
    s.add(
        fmt("<circle cx=\"80\" cy=\"28\" r=\"11\" fill=\"#fff1b0\" %s/>", ink_stroke(2.4).c_str()));
    // The rays run from radius 16 to 24 around the lamp. The lamp with half its stroke ends at
    // 12.2, which leaves a clear ring between them. The topmost ray, k = 6, ends at y = 4, still
    // inside the picture.
    for (int k = 0; k < 8; ++k) {
        double a = k * PI / 4;
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"3\" "
                "stroke-linecap=\"round\"/>",
                num(80 + std::cos(a) * 16).c_str(), num(28 + std::sin(a) * 16).c_str(),
                num(80 + std::cos(a) * 24).c_str(), num(28 + std::sin(a) * 24).c_str(), ink::GOLD));
    }
    return {path, CELL, CELL, s.str()};
}

// A name plate, `h` tall, its fill dark enough for white words (or pale for dark ones).
std::string plate_path(double x0, double y0, double w, double h) {
    // r is how far each end tapers. The control points lie on the plate's outer x, but the curve
    // only goes halfway to them: with x0 = 4, w = 458 and h = 82 the right end starts to bend at x
    // = 421 and peaks at 441.5, not 462. The width must exceed the height, or the two ends would
    // cross.
    double r = h * 0.5;
    return fmt("M%s,%s L%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z", num(x0 + r).c_str(),
               num(y0).c_str(), num(x0 + w - r).c_str(), num(y0).c_str(), num(x0 + w).c_str(),
               num(y0 + h / 2).c_str(), num(x0 + w - r).c_str(), num(y0 + h).c_str(),
               num(x0 + r).c_str(), num(y0 + h).c_str(), num(x0).c_str(), num(y0 + h / 2).c_str(),
               num(x0 + r).c_str(), num(y0).c_str());
}

// Paints one plate across the full width w, starting at height y, so several can be stacked in one
// picture. It registers a gradient under id, which must therefore differ from plate to plate.
std::string plate(Svg& s, double y, double w, double h, const std::string& fill,
                  const std::string& edge, const std::string& id) {
    // The three stops are derived from the one fill colour, lightened at the start and darkened at
    // the end, so a new plate needs only a fill and an edge colour.
    s.def(linear(id,
                 {{0, mix(fill, "#ffffff", 0.18)}, {0.55, fill}, {1, mix(fill, "#000000", 0.25)}}));
    std::string out =
        fmt("<path d=\"%s\" fill=\"url(#%s)\" stroke=\"%s\" stroke-width=\"5\" "
            "stroke-linejoin=\"round\"/>",
            plate_path(4, y + 6, w - 8, h - 12).c_str(), id.c_str(), ink::INK);
    // The inner line is inset 15 from the top and bottom of the row, against 6 for the body. The
    // row must be well over 30 tall for this second outline to have any height.
    out += fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>",
               plate_path(16, y + 15, w - 32, h - 30).c_str(), edge.c_str());
    return out;
}

Picture name_frames(const std::string& path) {
    // The six rows are unevenly spaced, with a gap of 46 or so between plates, and the last one
    // ends at 706 + 95 = 801, the picture's full height. Changing an offset or a height means
    // keeping the rows apart and within that total.
    Svg s(466, 801);
    const double ys[6] = {0, 139, 280, 421, 563, 706};
    const double hs[6] = {93, 94, 94, 94, 95, 95};
    const char* fills[6] = {"#1f5e3a", "#1b4d7a", "#3e1d6e", "#8a4a12", "#7a1f26", "#5a3a7a"};
    const char* edges[6] = {"#8fd6a8", "#8cc2ee", "#c2a0f0", "#f2c27a", "#f09890", "#f2d98e"};
    // The index goes into the gradient id (nf0 to nf5). With a shared id the plates could not each
    // keep their own fill.
    for (int i = 0; i < 6; ++i)
        s.add(plate(s, ys[i], 466, hs[i], fills[i], edges[i], fmt("nf%d", i)));
    return {path, 466, 801, s.str()};
}

Picture extract_frame(const std::string& path) {
    Svg s(466, 94);
    s.add(plate(s, 0, 466, 94, "#f4e4b0", ink::GOLD, "ef"));
    return {path, 466, 94, s.str()};
}

Picture link_piece(const std::string& path) {
    Svg s(40, 16);
    s.def(linear("lp", {{0, "#fff4cc"}, {1, "#c99a3c"}}));
    // The corner radius of 5 is half the height of 10, so the ends are fully round.
    s.add(rrect(2, 3, 36, 10, 5,
                fmt("fill=\"url(#lp)\" stroke=\"%s\" stroke-width=\"2\"", ink::INK)));
    return {path, 40, 16, s.str()};
}

// ---- the flying boat, its keel at (55.5, 118)

Picture boat(const std::string& path) {
    // The hull's lower curve has its control point at y = 124 but bottoms out at y = 117, near x =
    // 55. Half of the 3-wide outline brings the visible keel to about 118. Moving the hull moves
    // that point.
    Svg s(111, 140);
    s.def(linear("hull", {{0, "#8a5a34"}, {1, "#4a2c18"}}));
    s.def(linear("sail", {{0, "#fbf4e2"}, {1, "#e2cc9e"}}));
    // The cloud goes in first so that the hull sits over it.
    s.add(cloud(55.5, 122, 104, "#ffffff", "#4a6a7a", 2.2, 0.92));
    s.add(fmt("<path d=\"M8,92 L104,92 L94,110 Q55,124 17,110 Z\" fill=\"url(#hull)\" %s/>",
              ink_stroke(3).c_str()));
    s.add(fmt("<path d=\"M14,92 L97,92\" stroke=\"%s\" stroke-width=\"3\"/>", ink::GOLD));
    // The mast covers x = 53 to 57 and the sails start at 52 and 58 on either side, so it stays
    // visible between them.
    s.add(fmt("<path d=\"M55,92 L55,14\" %s/>", ink_stroke(4).c_str()));
    s.add(fmt("<path d=\"M58,18 Q92,40 94,84 L58,84 Z\" fill=\"url(#sail)\" %s/>",
              ink_stroke(2.6).c_str()));
    s.add(fmt("<path d=\"M52,26 Q26,48 22,84 L52,84 Z\" fill=\"url(#sail)\" %s/>",
              ink_stroke(2.6).c_str()));
    s.add(fmt("<path d=\"M55,14 L80,20 L55,26 Z\" fill=\"%s\" %s/>", ink::CINNABAR,
              ink_stroke(1.8).c_str()));
    s.add(
        fmt("<circle cx=\"74\" cy=\"56\" r=\"8\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>",
            ink::CINNABAR));
    return {path, 111, 140, s.str()};
}

// Has the same size as the boat picture, so the two line up when laid over each other at the same
// position.
Picture boat_glow(const std::string& path) {
    Svg s(111, 140);
    s.def(radial("g", {{0, "#fff6c8@0.9"}, {0.55, "#f2d98e@0.45"}, {1, "#f2d98e@0"}}));
    // The ellipse runs slightly past the picture's edges (x from -0.5 to 111.5, y up to 144). The
    // gradient's last stop is transparent, which keeps the cut from showing as a hard line.
    s.add("<ellipse cx=\"55.5\" cy=\"80\" rx=\"56\" ry=\"64\" fill=\"url(#g)\"/>");
    return {path, 111, 140, s.str()};
}

// The canvas is square and everything is centred on (90, 90), so the picture can be turned about
// its middle without wobbling.
Picture rotation_glow(const std::string& path) {
    Svg s(180, 180);
    s.def(radial("rg", {{0, "#fff8d8@0.85"}, {0.35, "#f2d98e@0.45"}, {1, "#f2d98e@0"}}));
    s.add("<circle cx=\"90\" cy=\"90\" r=\"88\" fill=\"url(#rg)\"/>");
    // Twelve thin wedges, one every 30 degrees. Each spans 0.16 radians, about 9 degrees, so some
    // 21 degrees stay open between neighbours. Even wedges are stronger than odd ones.
    for (int k = 0; k < 12; ++k) {
        double a = k * PI / 6;
        double a1 = a - 0.08, a2 = a + 0.08;
        s.add(fmt("<path d=\"M90,90 L%s,%s L%s,%s Z\" fill=\"#fff1b0\" opacity=\"%s\"/>",
                  num(90 + std::cos(a1) * 88).c_str(), num(90 + std::sin(a1) * 88).c_str(),
                  num(90 + std::cos(a2) * 88).c_str(), num(90 + std::sin(a2) * 88).c_str(),
                  k % 2 ? "0.28" : "0.45"));
    }
    return {path, 180, 180, s.str()};
}

// ---- HUD frames

Picture dark_panel(const std::string& path, int w, int h, double r, double alpha) {
    Svg s(w, h);
    s.def(linear("dp", {{0, fmt("#26384a@%s", num(alpha).c_str())},
                        {1, fmt("#141e28@%s", num(alpha).c_str())}}));
    s.add(rrect(3, 3, w - 6, h - 6, r,
                fmt("fill=\"url(#dp)\" stroke=\"%s\" stroke-width=\"4\"", ink::INK)));
    // The inner corner radius is reduced by 5 to follow the outer one and is held at 2 or more, so
    // a small r cannot turn it negative.
    s.add(rrect(9, 9, w - 18, h - 18, std::max(2.0, r - 5),
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.9\"", ink::GOLD)));
    return {path, w, h, s.str()};
}

Picture title_frame(const std::string& path) {
    Svg s(420, 78);
    s.def(linear("tf", {{0, "#2d5a54"}, {1, "#12302c"}}));
    s.add(
        fmt("<path d=\"M40,6 L380,6 L414,39 L380,72 L40,72 L6,39 Z\" fill=\"url(#tf)\" "
            "stroke=\"%s\" stroke-width=\"5\" stroke-linejoin=\"round\"/>",
            ink::INK));
    s.add(
        fmt("<path d=\"M46,14 L374,14 L400,39 L374,64 L46,64 L20,39 Z\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"2.5\"/>",
            ink::GOLD_LIGHT));
    // The two curls mirror each other about the frame's middle at x = 210: 30 and 390 are both 180
    // away, and the sign flips with the side.
    s.add(corner_curl(30, 39, 16, 1, -1, ink::GOLD_LIGHT, 2.5));
    s.add(corner_curl(390, 39, 16, -1, -1, ink::GOLD_LIGHT, 2.5));
    return {path, 420, 78, s.str()};
}

Picture pill(const std::string& path, int w, int h, const std::string& fill,
             const std::string& deep) {
    // Both radii are half of their own rectangle's height, which makes the ends semicircles. For h
    // = 56 they are 25 and 20, and the difference of 5 equals the difference between the insets of
    // 8 and 3, so the two outlines stay parallel. h must be greater than 16.
    Svg s(w, h);
    s.def(linear("pl", {{0, fill}, {1, deep}}));
    s.add(rrect(3, 3, w - 6, h - 6, (h - 6) / 2.0,
                fmt("fill=\"url(#pl)\" stroke=\"%s\" stroke-width=\"4\"", ink::INK)));
    s.add(rrect(8, 8, w - 16, h - 16, (h - 16) / 2.0,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\"", ink::GOLD_LIGHT)));
    return {path, w, h, s.str()};
}

// Has no outline and fills the canvas edge to edge, so a filled bar and its empty trough of equal
// size cover each other exactly.
Picture bar(const std::string& path, int w, int h, const std::string& a, const std::string& b) {
    Svg s(w, h);
    s.def(linear("bf", {{0, a}, {1, b}}, 0, 0, 0, 1));
    s.add(rrect(0, 0, w, h, h / 2.0, "fill=\"url(#bf)\""));
    // A pale gloss over the upper part. For h = 27 it is 8.1 high with a radius of 4.05, so its
    // ends are round as well.
    s.add(rrect(4, 3, w - 8, h * 0.3, h * 0.15, "fill=\"#ffffff\" opacity=\"0.35\""));
    return {path, w, h, s.str()};
}

Picture cargo_button(const std::string& path) {
    Svg s(150, 150);
    s.def(radial("cb", {{0, "#3a5a6a"}, {1, "#16242c"}}));
    s.add(
        fmt("<circle cx=\"75\" cy=\"75\" r=\"70\" fill=\"url(#cb)\" %s/>", ink_stroke(5).c_str()));
    s.add(
        fmt("<circle cx=\"75\" cy=\"75\" r=\"61\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"2.5\"/>",
            ink::GOLD_LIGHT));
    // A bound chest.
    s.add(rrect(38, 50, 74, 50, 6, fmt("fill=\"#8a5a34\" %s", ink_stroke(3).c_str())));
    s.add(fmt("<path d=\"M38,52 Q75,22 112,52 Z\" fill=\"#a8703e\" %s/>", ink_stroke(3).c_str()));
    // The straps come after the chest's body and lid because they cross both, from y = 40 to 100.
    // The lock is added after them.
    for (double x : {52.0, 98.0})
        s.add(
            rrect(x - 4, 40, 8, 60, 2, fmt("fill=\"%s\" %s", ink::GOLD, ink_stroke(1.6).c_str())));
    s.add(fmt("<circle cx=\"75\" cy=\"70\" r=\"7\" fill=\"%s\" %s/>", ink::GOLD_LIGHT,
              ink_stroke(1.8).c_str()));
    return {path, 150, 150, s.str()};
}

// ---- the route maps

struct Mood {
    // The first colour of the sky gradient, used again to tint the banks of mist.
    const char* top;
    const char* bottom;
    // Colours the distant ridges and also the outlines of the drifting clouds.
    const char* far;
    const char* island;
    const char* island_deep;
    const char* grass;
    const char* trail;
    // Adds a star field. route_map also tests for routes 3 and 5 by number to thin their clouds,
    // and those are the two rows with true here, so change both places together.
    bool stars;
    // Used twice: for the halo behind each node and for the sheen on its island's grass.
    const char* glow;
};

// Indexed by route, 0 to 5, in the same order as the ids and sizes in add_xuhai_map. The rows are
// filled by position and nearly all fields are plain strings, so reordering the struct's fields
// would swap colours without any compile error.
const Mood MOODS[6] = {
    {"#e4f2ea", "#8fc4b0", "#6a9a8a", "#8a8f7e", "#4a4f44", "#5aa068", "#fff8dc", false, "#f4fbe8"},
    {"#f2e8f4", "#b8a4d0", "#9a86b4", "#c8c0d4", "#7a6e8e", "#e8e0f4", "#fffaf0", false, "#ffffff"},
    {"#e8e2e8", "#8a7e96", "#6a5e78", "#a49a9a", "#5a5050", "#8a9a78", "#f8f0dc", false, "#f4ecd8"},
    {"#2e3456", "#0e1226", "#3a3e66", "#4a4050", "#1e1824", "#6a5a70", "#ffd89a", true, "#ff9a4a"},
    {"#f4d8c0", "#7a2a1c", "#a04a34", "#4a3430", "#221414", "#8a3a26", "#ffe0a0", false, "#ff8a3a"},
    {"#22244a", "#3a2a5a", "#4a3a7a", "#6a6088", "#2a2440", "#c8b0e8", "#fff0c0", true, "#f2d98e"},
};

struct MapLayout {
    // Node name to position. A std::map iterates in name order, so the islands are painted, and
    // draw their random numbers, in that order and not in the file's.
    std::map<std::string, std::pair<double, double>> nodes;
    // Each entry holds eight numbers. The middle four are handles stored as offsets from their own
    // end: ox, oy from the start point and ix, iy from the end point.
    std::vector<std::vector<double>> links;  // x0,y0,ox,oy,ix,iy,x1,y1
};

// Gathers the node positions under "Layout" and the curves under "Routes". A missing file or
// malformed JSON gives an empty layout instead of an error, and route_map then paints its scenery
// with no trails or islands. In a file that does parse, the children must have the names,
// positions and points read here.
MapLayout read_layout(const std::string& route) {
    MapLayout out;
    std::ifstream in(std::string(VELTMAR_SCENES) + "/xuhai_map_" + route + "_layout.json");
    if (!in) return out;
    // The third argument turns exceptions off, so a syntax error comes back as a discarded value,
    // which the next line tests.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return out;
    for (const auto& part : j["children"]) {
        if (part["name"] == "Layout")
            for (const auto& m : part["children"]) {
                auto p = m["props"]["position"];
                // A second node with the same name overwrites the first.
                out.nodes[m["name"].get<std::string>()] = {p[0].get<double>(), p[1].get<double>()};
            }
        if (part["name"] == "Routes")
            for (const auto& r : part["children"]) {
                auto pts = r["props"]["curve"]["points"];
                // A curve needs two ends. Without this check an empty list would make pts.size() -
                // 1 wrap round to a huge index.
                if (pts.size() < 2) continue;
                // Only the first and last points are used, so a curve with points in between is
                // reduced to a single cubic from end to end.
                auto a = pts[0], b = pts[pts.size() - 1];
                // The source points hold position, incoming handle, outgoing handle. The start
                // contributes its outgoing pair (4, 5) and the end its incoming pair (2, 3), since
                // these shape the stretch between them.
                out.links.push_back({a[0].get<double>(), a[1].get<double>(), a[4].get<double>(),
                                     a[5].get<double>(), b[2].get<double>(), b[3].get<double>(),
                                     b[0].get<double>(), b[1].get<double>()});
            }
    }
    return out;
}

// An island of rock floating on the route, its top at (x, y).
std::string island(Rng& rng, double x, double y, double r, const Mood& m, int index) {
    // The rock is centred on the node but its top sits 0.22 r lower. At r = 78 that is about 17
    // below the node, with a half-width between 82 and 101. Each island takes two random numbers,
    // this width and the depth below, so adding a draw would change every island after it.
    double w = r * rng.range(1.05, 1.3), top = y + r * 0.22;
    std::string out;
    std::string under =
        fmt("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z", num(x - w).c_str(), num(top).c_str(),
            num(x - w * 0.6).c_str(), num(top + r * 0.7).c_str(), num(x - w * 0.1).c_str(),
            num(top + r * rng.range(1.0, 1.35)).c_str(), num(x + w * 0.4).c_str(),
            num(top + r * 0.9).c_str(), num(x + w * 0.7).c_str(), num(top + r * 0.45).c_str(),
            num(x + w * 0.95).c_str(), num(top + r * 0.1).c_str(), num(x + w).c_str(),
            num(top).c_str());
    // The fill refers to a gradient called "rock", which the calling picture must have defined;
    // route_map does so.
    out +=
        fmt("<path d=\"%s\" fill=\"url(#rock)\" stroke=\"%s\" stroke-width=\"4\" "
            "stroke-linejoin=\"round\"/>",
            under.c_str(), ink::INK_SOFT);
    // The grass is centred on the rock's flat top edge and has the same half-width, so it covers
    // that straight line and meets the rock at both corners.
    out +=
        fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"4\"/>",
            num(x).c_str(), num(top).c_str(), num(w).c_str(), num(r * 0.32).c_str(), m.grass,
            ink::INK_SOFT);
    out += fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"0.35\"/>",
               num(x - w * 0.2).c_str(), num(top - r * 0.06).c_str(), num(w * 0.55).c_str(),
               num(r * 0.14).c_str(), m.glow);
    (void)index;
    return out;
}

// Paints from back to front: sky, stars, ridges and mist, clouds, trails, then a halo and island
// per node. Node positions are used without scaling, so w and h must be the size the layout was
// made for. route picks the mood, the seed and the file number, while id only picks the layout
// file.
Picture route_map(int route, const std::string& id, int w, int h) {
    const Mood& m = MOODS[route];
    MapLayout layout = read_layout(id);
    // A fixed seed per route, so the six maps differ from one another without changing from run to
    // run.
    Rng rng(static_cast<uint64_t>(900 + route));
    Svg s(w, h);
    s.def(linear("sky", {{0, m.top}, {1, m.bottom}}));
    s.def(linear("rock", {{0, m.island}, {1, m.island_deep}}));
    s.def(blur_filter("mist", 22));
    s.def(blur_filter("soft", 6));
    s.def(radial("halo", {{0, std::string(m.glow) + "@0.55"}, {1, std::string(m.glow) + "@0"}}));
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#sky)\"/>", w, h));
    // One star for every 9000 square pixels, in whole numbers: a map of 2200 by 3300 gets 806.
    // Maps without stars skip these draws altogether, so switching the flag also shifts the
    // ridges, clouds and islands that come later.
    if (m.stars)
        for (int i = 0; i < w * h / 9000; ++i)
            s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#fff8e0\" opacity=\"%s\"/>",
                      num(rng.range(0, w)).c_str(), num(rng.range(0, h)).c_str(),
                      num(rng.range(1, 3.2)).c_str(), num(rng.range(0.3, 0.9)).c_str()));
    // Far ridges and banks of mist down the map.
    for (int band = 0; band < 6; ++band) {
        // Six bands from 16% to 96% of the height; on a map 2250 tall they lie at y = 360 up to
        // 2160.
        double base = h * (0.16 + band * 0.16);
        // The ridges extend 40 past both sides so that the blur does not leave faded ends inside
        // the picture.
        s.add(mountains(rng, -40, w + 40, base, h * 0.07, 5 + band % 3, m.far, 0.35,
                        "filter=\"url(#soft)\""));
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"0.5\" "
                "filter=\"url(#mist)\"/>",
                num(w * rng.range(0.3, 0.7)).c_str(), num(base + h * 0.02).c_str(),
                num(w * 0.75).c_str(), num(h * 0.025).c_str(), m.top));
    }
    // One cloud for every 260000 square pixels, rounded down: 12 on a map of 1500 by 2250. Routes
    // 3 and 5 have dark skies, so their white clouds are much fainter.
    for (int i = 0; i < w * h / 260000; ++i)
        s.add(cloud(rng.range(0, w), rng.range(0, h), rng.range(160, 300), "#ffffff", m.far, 3,
                    route == 3 || route == 5 ? 0.18 : 0.45));
    // Trails under the links, then an island under each node.
    for (const auto& l : layout.links)
        s.add(
            fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"26\" stroke-linecap=\"round\" opacity=\"0.28\" "
                "filter=\"url(#soft)\"/>",
                num(l[0]).c_str(), num(l[1]).c_str(), num(l[0] + l[2]).c_str(),
                num(l[1] + l[3]).c_str(), num(l[6] + l[4]).c_str(), num(l[7] + l[5]).c_str(),
                num(l[6]).c_str(), num(l[7]).c_str(), m.trail));
    int index = 0;
    for (const auto& [name, p] : layout.nodes) {
        // Halo and island are added node by node, so where nodes are close a later halo can tint
        // an island already painted.
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"110\" fill=\"url(#halo)\"/>",
                  num(p.first).c_str(), num(p.second).c_str()));
        s.add(island(rng, p.first, p.second, 78, m, index++));
    }
    // File numbers start at 1, so route 0 is written as map 1.
    return {fmt("UI控件/秘境地图/秘境地图%d.jpg", route + 1), w, h, s.str()};
}

// ---- the route select

Picture select_painting() {
    // A fixed canvas with hand-placed coordinates. Each place is painted over the road, so moving
    // one also means moving the matching bend in the road's path.
    const int w = 750, h = 1334;
    Svg s(w, h);
    Rng rng(77);
    s.def(linear("sky", {{0, "#1e2c40"}, {0.3, "#5a6a8a"}, {0.6, "#a8b8c8"}, {1, "#d8e4e0"}}));
    s.def(blur_filter("mist", 14));
    s.def(blur_filter("soft", 3));
    s.def(radial("gate", {{0, "#fff4c8@0.95"}, {0.5, "#f2d98e@0.5"}, {1, "#f2d98e@0"}}));
    s.def(radial("fire", {{0, "#ffd080@0.9"}, {1, "#ff6a2a@0"}}));
    s.def(linear("rockA", {{0, "#7a8a7a"}, {1, "#3a4438"}}));
    s.def(linear("rockB", {{0, "#6a5e70"}, {1, "#2a2430"}}));
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#sky)\"/>", w, h));
    for (int i = 0; i < 70; ++i)
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#fff8e0\" opacity=\"%s\"/>",
                  num(rng.range(0, w)).c_str(), num(rng.range(0, 420)).c_str(),
                  num(rng.range(0.8, 2.2)).c_str(), num(rng.range(0.3, 0.9)).c_str()));
    // The bands lie 200 apart, from y = 420 to 1220, and their opacity rises from 0.30 to 0.50, so
    // the lower ridges look nearer.
    for (int band = 0; band < 5; ++band) {
        double base = 420 + band * 200;
        s.add(mountains(rng, -30, w + 30, base, 70, 4 + band, "#6a7a90", 0.3 + band * 0.05,
                        "filter=\"url(#soft)\""));
        s.add(
            fmt("<ellipse cx=\"375\" cy=\"%s\" rx=\"520\" ry=\"30\" fill=\"#e8eef0\" "
                "opacity=\"0.5\" filter=\"url(#mist)\"/>",
                num(base + 20).c_str()));
    }
    // The winding sea road from the lowest place to the gate.
    s.add(
        "<path d=\"M265,1150 C420,1120 520,1040 525,975 C530,900 300,860 245,790 C200,720 "
        "470,760 520,705 C570,640 260,610 205,530 C160,460 420,420 500,320\" fill=\"none\" "
        "stroke=\"#fff4d0\" stroke-width=\"8\" stroke-dasharray=\"18 14\" opacity=\"0.7\"/>");
    // Only builds the path text, and the caller adds it. y is the flat top, rw the half-width, and
    // the middle of the underside hangs 0.8 rw below: 76 for the first rock, whose rw is 95. fill
    // may be a colour or a gradient reference.
    auto rock = [&](double x, double y, double rw, const char* fill) {
        return fmt(
            "<path d=\"M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"3\"/>",
            num(x - rw).c_str(), num(y).c_str(), num(x - rw * 0.3).c_str(),
            num(y + rw * 0.9).c_str(), num(x).c_str(), num(y + rw * 0.8).c_str(),
            num(x + rw * 0.5).c_str(), num(y + rw * 0.7).c_str(), num(x + rw).c_str(),
            num(y).c_str(), fill, ink::INK_SOFT);
    };
    // 青岚浮山: green floating peaks.
    s.add(rock(262, 1085, 95, "url(#rockA)"));
    // The peaks' base is 3 below the rock's top at 1085, which avoids a gap between the two.
    s.add(mountains(rng, 180, 345, 1088, 110, 3, "#4f8a60", 1.0));
    s.add(cloud(262, 1110, 200, "#ffffff", "#6a8a8a", 2.5, 0.9));
    // 九尾云岭: pale ridges like tails of cloud.
    for (int i = 0; i < 5; ++i)
        s.add(
            fmt("<path d=\"M%s,1010 Q%s,%s %s,%s\" fill=\"none\" stroke=\"#f4e8f8\" "
                "stroke-width=\"16\" stroke-linecap=\"round\" opacity=\"0.9\"/>",
                num(470 + i * 28).c_str(), num(480 + i * 28).c_str(), num(930 - i * 8).c_str(),
                num(500 + i * 26).c_str(), num(890 - i * 6).c_str()));
    // Added after the five tails, whose lower ends at y = 1010 and x = 470 to 582 then disappear
    // behind the rock.
    s.add(rock(525, 1000, 80, "#9a8aae"));
    s.add(cloud(525, 1010, 170, "#fbf4ff", "#8a7aa0", 2.5, 0.95));
    // 太玄遗府: a ruined hall on its rock.
    s.add(rock(245, 800, 110, "url(#rockB)"));
    s.add(rrect(190, 740, 110, 50, 3, fmt("fill=\"#d8ccb8\" %s", ink_stroke(3).c_str())));
    // The roof follows the wall panel so that its lower edge covers the panel's top.
    s.add(fmt("<path d=\"M170,742 Q200,736 215,712 L280,712 Q292,736 320,742 Z\" fill=\"%s\" %s/>",
              "#5a4a6a", ink_stroke(3).c_str()));
    for (double x : {205.0, 230.0, 260.0, 285.0})
        s.add(fmt("<path d=\"M%s,748 L%s,788\" %s/>", num(x).c_str(), num(x).c_str(),
                  ink_stroke(2.4).c_str()));
    // 陨星天渊: a dark crater under falling stars.
    s.add(fmt("<ellipse cx=\"520\" cy=\"720\" rx=\"115\" ry=\"48\" fill=\"#1a1424\" %s/>",
              ink_stroke(3).c_str()));
    s.add("<ellipse cx=\"520\" cy=\"712\" rx=\"70\" ry=\"22\" fill=\"url(#fire)\"/>");
    // Four parallel streaks falling to the lower left, each 40 further left and 6 lower than the
    // one before.
    for (int i = 0; i < 4; ++i)
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"#ffd89a\" stroke-width=\"4\" "
                "stroke-linecap=\"round\" opacity=\"0.85\"/>",
                num(600 - i * 40).c_str(), num(610 + i * 6).c_str(), num(560 - i * 40).c_str(),
                num(660 + i * 6).c_str()));
    // 劫火神山: a burning peak.
    s.add("<circle cx=\"205\" cy=\"470\" r=\"70\" fill=\"url(#fire)\"/>");
    // The mountain goes over the fire glow, so the glow shows only around and above the summit.
    s.add(fmt("<path d=\"M118,568 L188,462 L205,478 L225,452 L292,568 Z\" fill=\"#5a2a22\" %s/>",
              ink_stroke(3).c_str()));
    // The lava line starts and ends on the two highest points of the mountain's outline, (188,
    // 462) and (225, 452), so it appears to spill from the rim.
    s.add(
        fmt("<path d=\"M188,462 L198,500 L212,476 L225,452\" fill=\"none\" stroke=\"#ff9a3a\" "
            "stroke-width=\"5\"/>"));
    // 归墟天门: the golden gate in the sky.
    s.add("<circle cx=\"497\" cy=\"300\" r=\"120\" fill=\"url(#gate)\"/>");
    s.add(
        fmt("<path d=\"M430,390 L430,250 Q497,190 564,250 L564,390\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"14\"/>",
            ink::GOLD));
    // The path is left open. SVG still fills it as if closed, but strokes only the drawn part, so
    // no ink line crosses the foot of the opening.
    s.add(
        fmt("<path d=\"M450,390 L450,262 Q497,214 544,262 L544,390\" fill=\"#2a2450\" "
            "opacity=\"0.8\" stroke=\"%s\" stroke-width=\"4\"/>",
            ink::INK));
    // Added last so that it hides where the gate's posts stop at y = 390.
    s.add(cloud(497, 396, 230, "#fff8e8", "#8a7aa0", 2.5, 0.95));
    // Mist at the foot for the attempts and the back button.
    s.add(
        "<rect x=\"0\" y=\"1190\" width=\"750\" height=\"144\" fill=\"#d8e4e0\" opacity=\"0.6\" "
        "filter=\"url(#mist)\"/>");
    return {"UI控件/挑战/秘境选择/秘境选择底图.jpg", w, h, s.str()};
}

// The locked and open banners share their outline and size and differ in colours and the added
// padlock, so one can replace the other without shifting.
Picture vertical_banner(const std::string& path, bool locked) {
    Svg s(70, 210);
    s.def(linear("vb", {{0, locked ? "#e4e6ea" : "#fbf4e2"}, {1, locked ? "#b8bcc4" : "#e2cc9e"}}));
    s.add(fmt("<path d=\"M8,14 L62,14 L62,190 L35,204 L8,190 Z\" fill=\"url(#vb)\" %s/>",
              ink_stroke(4).c_str()));
    s.add(
        fmt("<path d=\"M14,20 L56,20 L56,186 L35,197 L14,186 Z\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"2\"/>",
            locked ? ink::INK_SOFT : ink::JADE));
    // The rod comes after the cloth so that it covers its top edge.
    s.add(rrect(2, 4, 66, 14, 6, fmt("fill=\"%s\" %s", ink::GOLD, ink_stroke(3).c_str())));
    if (locked) {
        // Hung from the rod, clear of the name written down the banner.
        s.add(fmt("<path d=\"M29,13 L29,8 Q35,0 41,8 L41,13\" fill=\"none\" %s/>",
                  ink_stroke(2.6).c_str()));
        // The shackle is added first and ends at y = 13, just inside this body, which starts at 12
        // and hides both ends.
        s.add(rrect(24, 12, 22, 15, 3, fmt("fill=\"#9ea3ab\" %s", ink_stroke(2).c_str())));
        s.add("<circle cx=\"35\" cy=\"19\" r=\"2.2\" fill=\"#2a2622\"/>");
    }
    return {path, 70, 210, s.str()};
}

Picture select_title(const std::string& path) {
    Svg s(460, 110);
    s.def(linear("st", {{0, "#2d5a54"}, {1, "#0f3b2e"}}));
    s.add(
        fmt("<path d=\"M60,14 L400,14 L446,55 L400,96 L60,96 L14,55 Z\" fill=\"url(#st)\" "
            "stroke=\"%s\" stroke-width=\"5\" stroke-linejoin=\"round\"/>",
            ink::INK));
    s.add(
        fmt("<path d=\"M66,24 L394,24 L430,55 L394,86 L66,86 L30,55 Z\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"2.5\"/>",
            ink::GOLD_LIGHT));
    // The two clouds mirror each other about x = 230, half the width, and cover the frame's
    // pointed ends.
    s.add(cloud(40, 50, 60, ink::GOLD_LIGHT, ink::INK, 2, 1.0));
    s.add(cloud(420, 50, 60, ink::GOLD_LIGHT, ink::INK, 2, 1.0));
    return {path, 460, 110, s.str()};
}

}  // namespace

// Appends to the list and leaves what is already there alone. A file's name is set here or, for
// the route maps and the select painting, inside the function that makes it.
void add_xuhai_map(Pictures& out) {
    const std::string dir = "UI控件/秘境地图/";
    out.push_back(node_sheet(dir + "节点图标1.png", 0));
    out.push_back(node_sheet(dir + "节点图标2.png", 3));
    out.push_back(special_sheet(dir + "节点图标3.png", 0));
    out.push_back(special_sheet(dir + "节点图标4.png", 3));
    out.push_back(beacon(dir + "撤离航标.png"));
    out.push_back(extract_frame(dir + "撤离航标框.png"));
    out.push_back(name_frames(dir + "秘境节点名称框.png"));
    out.push_back(link_piece(dir + "节点连接.png"));
    out.push_back(boat(dir + "飞舟.png"));
    out.push_back(boat_glow(dir + "飞舟光晕.png"));
    out.push_back(rotation_glow(dir + "飞舟旋光.png"));
    out.push_back(title_frame(dir + "标题框.png"));
    out.push_back(dark_panel(dir + "航时框.png", 300, 56, 24, 0.82));
    out.push_back(dark_panel(dir + "阵盾框.png", 548, 124, 18, 0.86));
    out.push_back(pill(dir + "放弃探索按钮.png", 128, 56, "#c8503e", "#7c2117"));
    out.push_back(pill(dir + "搜索按钮.png", 213, 67, "#f3e6c8", "#c9ad78"));
    // The shield bar and its trough below must keep the same width and height, so that one fits
    // over the other.
    out.push_back(bar(dir + "阵盾条.png", 365, 27, "#8ae8f4", "#2a8aa8"));
    out.push_back(bar(dir + "阵盾条底.png", 365, 27, "#1a242c", "#0a1014"));
    out.push_back(cargo_button(dir + "货舱按钮.png"));
    // Sizes, ids and MOODS are parallel lists indexed by route, so adding or reordering a route
    // means changing all three, along with the fur, eye and boss quality tables. Every size here
    // has a ratio of 2 to 3.
    const int sizes[6][2] = {{1500, 2250}, {2000, 3000}, {2000, 3000},
                             {2200, 3300}, {2400, 3600}, {2600, 3900}};
    // These names become part of the layout file's name: "qingming" reads
    // xuhai_map_qingming_layout.json. A misspelt one raises no error and gives a map without
    // islands.
    const char* ids[6] = {"qingming", "suiyun", "xuanguan", "yunxing", "jiehuo", "guixu"};
    for (int r = 0; r < 6; ++r) out.push_back(route_map(r, ids[r], sizes[r][0], sizes[r][1]));
    const std::string sel = "UI控件/挑战/秘境选择/";
    out.push_back(select_painting());
    out.push_back(vertical_banner(sel + "竖版按钮.png", false));
    out.push_back(vertical_banner(sel + "竖版按钮锁.png", true));
    out.push_back(select_title(sel + "秘境选择标题.png"));
    out.push_back(pill(sel + "次数框.png", 300, 52, "#26384a", "#141e28"));
}

}  // namespace artgen
