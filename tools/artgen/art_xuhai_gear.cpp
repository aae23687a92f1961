// The expedition's item art: gear and support sheets, loot sheets by footprint, the extra
// 1x1 loot atlas, the search magnifier, the frame pattern, title ornaments, the discard strip
// and the empty slots' silhouettes. Every icon is one connected shape on a clear ground, so
// the game's icon cleaning keeps it whole.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Gear tiers gray .. rainbow: body, deep and light tones.
const char* const BODY[8] = {"#9a968f", "#e8e2d2", "#4f9a5e", "#3f7fc0",
                             "#8a4fc4", "#e39a3c", "#c8433a", "#d98ad0"};
// DEEP and LIGHT run parallel to BODY: one index, the tier from 0 to 7, picks matching tones in
// all three. Nothing checks the range, so a new tier needs an entry in each table and a cell in
// the sheets.
const char* const DEEP[8] = {"#55524c", "#8f8a78", "#24603a", "#1d4c7e",
                             "#4d2479", "#8e5718", "#7a1e18", "#7a3f8a"};
const char* const LIGHT[8] = {"#d8d4cc", "#ffffff", "#a6dcae", "#a8d2f4",
                              "#d6b4f2", "#f8d69a", "#f4a89e", "#f8d8f0"};

// Returns only the stroke attributes, to be pasted into an element beside its fill. The element
// must not set stroke itself, since XML rejects a repeated attribute. The width is in output
// pixels, so drawers that scale multiply it by k.
std::string stroke(double w = 3) {
    return fmt(
        "stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" stroke-linecap=\"round\"",
        ink::INK, num(w).c_str());
}

// A fill for a tier: a gradient for the rainbow tier, else its body colour.
std::string tier_fill(Svg& s, int tier, const std::string& id) {
    // Tier 7 adds its gradient to s under id, so s must be the sheet being drawn and the id must
    // be unique in it; callers build ids from a prefix, the tier and, where there is one, the
    // variant. Other tiers leave s alone and ignore id.
    if (tier == 7) {
        s.def(linear(id,
                     {{0, "#e1a6d1"},
                      {0.25, "#b0bae7"},
                      {0.5, "#a7dad2"},
                      {0.75, "#d0dda0"},
                      {1, "#f0c494"}},
                     0, 1, 1, 0));
        return "url(#" + id + ")";
    }
    return BODY[tier];
}

// ---- gear, drawn in a cell of `c` pixels at (x, y)

std::string ship(Svg& s, double x, double y, double c, int tier, int variant) {
    std::string f = tier_fill(s, tier, fmt("shipg%d%d", tier, variant));
    // Shapes are laid out on a 128-unit grid; k scales it to the cell and P turns a grid point
    // into path text at the cell's place. With c = 128 and x = 128, P(10, 72) lands at x 138. The
    // other gear drawers work the same way.
    double k = c / 128.0;
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    std::string hull = "M" + P(10, 72) + " L" + P(118, 72) + " L" + P(102, 96) + " Q" + P(64, 110) +
                       " " + P(26, 96) + " Z";
    std::string sail =
        variant == 0
            ? "M" + P(62, 80) + " L" + P(62, 18) + " Q" + P(96, 40) + " " + P(100, 74) + " Z"
            : "M" + P(62, 80) + " L" + P(62, 16) + " L" + P(34, 70) + " Z M" + P(66, 80) + " L" +
                  P(66, 26) + " L" + P(98, 72) + " Z";
    // Paint order matters: the sail's foot at y 80 lies below the hull's deck at 72, so the hull
    // hides it and the parts stay joined. The mast goes over both.
    std::string out =
        fmt("<path d=\"%s\" fill=\"%s\" %s/>", sail.c_str(), LIGHT[tier], stroke(2.5 * k).c_str());
    out += fmt("<path d=\"%s\" fill=\"%s\" %s/>", hull.c_str(), f.c_str(), stroke(3 * k).c_str());
    out += fmt("<path d=\"M%s L%s\" %s/>", P(60, 84).c_str(), P(60, 14).c_str(),
               stroke(4 * k).c_str());
    // Wings of cloud under the hull mark the higher boats.
    if (tier >= 4) out += cloud(x + 64 * k, y + 104 * k, 56 * k, LIGHT[tier], ink::INK, 2 * k, 1.0);
    return out;
}

// The tier fill goes on the box alone; the lid takes the flat DEEP tone, so the rainbow gradient
// shows only below it.
std::string hold(Svg& s, double x, double y, double c, int tier) {
    std::string f = tier_fill(s, tier, fmt("holdg%d", tier));
    double k = c / 128.0;
    std::string out = rrect(x + 18 * k, y + 40 * k, 92 * k, 66 * k, 8 * k,
                            fmt("fill=\"%s\" %s", f.c_str(), stroke(3 * k).c_str()));
    // A quadratic curve rises only halfway to its control point: from y 42 towards 6 the lid peaks
    // at 24. Its base sits 2 units below the box's top edge so that no gap opens.
    out +=
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s Z\" fill=\"%s\" %s/>", num(x + 18 * k).c_str(),
            num(y + 42 * k).c_str(), num(x + 64 * k).c_str(), num(y + 6 * k).c_str(),
            num(x + 110 * k).c_str(), num(y + 42 * k).c_str(), DEEP[tier], stroke(3 * k).c_str());
    for (double bx : {40.0, 88.0})
        out += rrect(x + (bx - 5) * k, y + 38 * k, 10 * k, 70 * k, 2 * k,
                     fmt("fill=\"%s\" %s", ink::GOLD, stroke(2 * k).c_str()));
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 64 * k).c_str(),
               num(y + 70 * k).c_str(), num(9 * k).c_str(), ink::GOLD_LIGHT, stroke(2 * k).c_str());
    return out;
}

// A paper talisman with a mark by kind: 0 repair (a shield), 1 escape (a swirl), 2 unlock
// (a key); `band` tints its border.
std::string talisman(Svg& s, double x, double y, double c, int tier, int kind,
                     const std::string& band) {
    (void)s;
    // No gradient is defined here, so s goes unused and the tier shows only in the seal at the
    // foot, with a flat colour even for tier 7.
    double k = c / 128.0;
    std::string out = rrect(x + 36 * k, y + 12 * k, 56 * k, 104 * k, 4 * k,
                            fmt("fill=\"%s\" %s", ink::PAPER_LIGHT, stroke(3 * k).c_str()));
    out += rrect(
        x + 42 * k, y + 18 * k, 44 * k, 92 * k, 3 * k,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"", band.c_str(), num(5 * k).c_str()));
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    if (kind == 0) {
        out += fmt("<path d=\"M%s Q%s %s Q%s %s Q%s %s Z\" fill=\"%s\" %s/>", P(64, 40).c_str(),
                   P(80, 44).c_str(), P(80, 58).c_str(), P(78, 80).c_str(), P(64, 90).c_str(),
                   P(50, 80).c_str(), P(48, 58).c_str(), ink::CINNABAR, stroke(2.5 * k).c_str());
        out += fmt("<path d=\"M%s Q%s %s\" fill=\"none\" %s/>", P(48, 58).c_str(),
                   P(48, 44).c_str(), P(64, 40).c_str(), stroke(2.5 * k).c_str());
    } else if (kind == 1) {
        out +=
            fmt("<path d=\"M%s C%s %s %s C%s %s %s C%s %s %s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%s\" stroke-linecap=\"round\"/>",
                P(64, 64).c_str(), P(76, 52).c_str(), P(84, 74).c_str(), P(66, 82).c_str(),
                P(44, 90).c_str(), P(40, 52).c_str(), P(62, 42).c_str(), P(86, 34).c_str(),
                P(92, 70).c_str(), P(78, 96).c_str(), ink::CINNABAR, num(6 * k).c_str());
    } else {
        // The key's ring has its centre at y 46 and a radius of 10, so the shaft that starts at 56
        // meets it. The two teeth branch off at 80 and 90.
        out +=
            fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%s\"/>",
                num(x + 64 * k).c_str(), num(y + 46 * k).c_str(), num(10 * k).c_str(),
                ink::CINNABAR, num(6 * k).c_str());
        out +=
            fmt("<path d=\"M%s L%s M%s L%s M%s L%s\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                P(64, 56).c_str(), P(64, 96).c_str(), P(64, 80).c_str(), P(74, 80).c_str(),
                P(64, 90).c_str(), P(72, 90).c_str(), ink::CINNABAR, num(6 * k).c_str());
    }
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 64 * k).c_str(),
               num(y + 104 * k).c_str(), num(6 * k).c_str(), BODY[tier], stroke(1.5 * k).c_str());
    return out;
}

std::string dew_vial(Svg& s, double x, double y, double c, int tier) {
    std::string f = tier_fill(s, tier, fmt("dewg%d", tier));
    double k = c / 128.0;
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    // H takes an x alone, so the y that P appends is cut off at the comma, and V gets a bare y.
    // This needs num() to write no comma of its own.
    std::string body = "M" + P(54, 22) + " H" + P(74, 22).substr(0, P(74, 22).find(',')) + " V" +
                       num(y + 44 * k) + " Q" + P(102, 60) + " " + P(96, 90) + " Q" + P(64, 118) +
                       " " + P(32, 90) + " Q" + P(26, 60) + " " + P(54, 44) + " Z";
    std::string out =
        fmt("<path d=\"%s\" fill=\"%s\" %s/>", body.c_str(), f.c_str(), stroke(3 * k).c_str());
    out += rrect(x + 50 * k, y + 12 * k, 28 * k, 12 * k, 3 * k,
                 fmt("fill=\"%s\" %s", ink::GOLD, stroke(2 * k).c_str()));
    out += fmt("<path d=\"M%s Q%s %s Q%s %s Z\" fill=\"%s\" opacity=\"0.85\"/>", P(58, 66).c_str(),
               P(50, 84).c_str(), P(62, 92).c_str(), P(74, 84).c_str(), P(58, 66).c_str(),
               LIGHT[tier]);
    return out;
}

// These items have no tiers, so their colours are fixed and no Svg is needed for gradients. Any
// value of which other than 0 or 1 draws the lamp.
std::string utility(double x, double y, double c, int which) {
    double k = c / 128.0;
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    std::string out;
    if (which == 0) {  // furnace
        out += fmt("<path d=\"M%s L%s L%s Q%s %s L%s Z\" fill=\"%s\" %s/>", P(30, 50).c_str(),
                   P(98, 50).c_str(), P(92, 100).c_str(), P(64, 112).c_str(), P(36, 100).c_str(),
                   P(30, 50).c_str(), "#c98a3c", stroke(3 * k).c_str());
        out += rrect(x + 24 * k, y + 40 * k, 80 * k, 14 * k, 5 * k,
                     fmt("fill=\"%s\" %s", ink::GOLD, stroke(2.5 * k).c_str()));
        // The flame leaves (64, 40), the rim's top edge, and returns there, which keeps it
        // attached to the furnace.
        out +=
            fmt("<path d=\"M%s Q%s %s Q%s %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>",
                P(64, 40).c_str(), P(52, 26).c_str(), P(64, 14).c_str(), P(76, 26).c_str(),
                P(64, 40).c_str(), ink::CINNABAR, num(5 * k).c_str());
    } else if (which == 1) {  // compass
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 64 * k).c_str(),
                   num(y + 64 * k).c_str(), num(46 * k).c_str(), "#3f7fc0", stroke(3 * k).c_str());
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 64 * k).c_str(),
                   num(y + 64 * k).c_str(), num(32 * k).c_str(), ink::PAPER_LIGHT,
                   stroke(2 * k).c_str());
        out += fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\" %s/>", P(64, 34).c_str(),
                   P(72, 64).c_str(), P(64, 94).c_str(), P(56, 64).c_str(), ink::CINNABAR,
                   stroke(2 * k).c_str());
    } else {  // lamp
        // Where a control point equals the end point, the quadratic curve becomes a straight line,
        // as on the stretch from (94, 72) to (64, 98).
        out += fmt("<path d=\"M%s Q%s %s Q%s %s Q%s %s Q%s %s Z\" fill=\"%s\" %s/>",
                   P(64, 24).c_str(), P(96, 40).c_str(), P(94, 72).c_str(), P(64, 98).c_str(),
                   P(64, 98).c_str(), P(34, 72).c_str(), P(32, 40).c_str(), P(64, 24).c_str(),
                   P(64, 24).c_str(), "#8a4fc4", stroke(3 * k).c_str());
        out += rrect(x + 44 * k, y + 94 * k, 40 * k, 14 * k, 4 * k,
                     fmt("fill=\"%s\" %s", ink::GOLD, stroke(2.5 * k).c_str()));
        out += fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"#f2d98e\" %s/>",
                   num(x + 64 * k).c_str(), num(y + 62 * k).c_str(), num(10 * k).c_str(),
                   num(16 * k).c_str(), stroke(1.5 * k).c_str());
    }
    return out;
}

std::string array_core(Svg& s, double x, double y, double c, int tier, int variant) {
    std::string f = tier_fill(s, tier, fmt("coreg%d%d", tier, variant));
    double k = c / 128.0;
    double cx = x + 64 * k, cy = y + 64 * k;
    std::string oct;
    int sides = variant == 0 ? 8 : 6;
    for (int i = 0; i < sides; ++i) {
        // The half step puts corners at either side of the horizontal, so a flat side faces right:
        // with eight sides the first corner is at 22.5 degrees, with six at 30.
        double a = (i + 0.5) * 6.283185 / sides;
        oct += (i == 0 ? "M" : " L") + num(cx + 50 * k * std::cos(a)) + "," +
               num(cy + 50 * k * std::sin(a));
    }
    std::string out =
        fmt("<path d=\"%s Z\" fill=\"%s\" %s/>", oct.c_str(), f.c_str(), stroke(3 * k).c_str());
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
               num(cy).c_str(), num(26 * k).c_str(), LIGHT[tier], stroke(2.5 * k).c_str());
    // Trigram bars around the hub.
    for (int i = 0; i < sides; ++i) {
        // The same angles as the corners, so each bar points at one. It runs from radius 30 to 44,
        // between the hub at 26 and the corner at 50.
        double a = (i + 0.5) * 6.283185 / sides;
        out +=
            fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                num(cx + 30 * k * std::cos(a)).c_str(), num(cy + 30 * k * std::sin(a)).c_str(),
                num(cx + 44 * k * std::cos(a)).c_str(), num(cy + 44 * k * std::sin(a)).c_str(),
                DEEP[tier], num(4 * k).c_str());
    }
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\"/>", num(cx).c_str(),
               num(cy).c_str(), num(8 * k).c_str(), DEEP[tier]);
    return out;
}

std::string banner(Svg& s, double x, double y, double c, int tier, int variant) {
    std::string f = tier_fill(s, tier, fmt("bang%d%d", tier, variant));
    double k = c / 128.0;
    auto P = [&](double px, double py) { return num(x + px * k) + "," + num(y + py * k); };
    std::string out = fmt("<path d=\"M%s L%s\" %s/>", P(38, 12).c_str(), P(38, 118).c_str(),
                          stroke(6 * k).c_str());
    // Both flags start and end on x 38, the pole's own line, so cloth and pole stay joined.
    // Variant 0 has a notched lower edge, the other a notch on its free side.
    std::string flag = variant == 0 ? "M" + P(38, 20) + " L" + P(100, 20) + " L" + P(100, 86) +
                                          " L" + P(70, 74) + " L" + P(38, 86) + " Z"
                                    : "M" + P(38, 20) + " Q" + P(80, 10) + " " + P(104, 30) + " L" +
                                          P(92, 60) + " L" + P(104, 90) + " Q" + P(70, 80) + " " +
                                          P(38, 92) + " Z";
    out += fmt("<path d=\"%s\" fill=\"%s\" %s/>", flag.c_str(), f.c_str(), stroke(3 * k).c_str());
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>",
               P(69, 48).substr(0, P(69, 48).find(',')).c_str(), num(y + 48 * k).c_str(),
               num(12 * k).c_str(), LIGHT[tier], stroke(2 * k).c_str());
    out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(x + 38 * k).c_str(),
               num(y + 12 * k).c_str(), num(6 * k).c_str(), ink::GOLD, stroke(2 * k).c_str());
    return out;
}

// ---- loot, drawn upright in a cell of aw x ah footprint cells (64 px each)

const char* const LOOT_BODY[8] = {"#6fa05a", "#4f82b2", "#7a3fc0", "#df953e",
                                  "#c8433a", "#c69ce9", "#e0362a", "#d28be0"};
// Indexed by sheet cell: 0 to 5 are the six qualities, 6 and 7 the two true tiers. From cell 5 on,
// loot_object replaces the LOOT_BODY colour with a gradient, while LOOT_LIGHT is used for each
// cell.
const char* const LOOT_LIGHT[8] = {"#c8e6a8", "#b6d4f0", "#d6b4f2", "#f8d69a",
                                   "#f4a89e", "#f8e0f8", "#ffc2a8", "#fff0c8"};

// aw and ah are the footprint in cells; they choose the object and stretch it. Unlike the gear
// there is no scale factor: the sizes below are output pixels, so margins and outlines stay equal
// across sheets.
std::string loot_object(Svg& s, double x, double y, int aw, int ah, int cell) {
    double W = aw * 64.0, H = ah * 64.0;
    std::string f = LOOT_BODY[cell];
    if (cell >= 5) {
        // Cells 5 and 7 share the pastel stops and cell 6 has gold and red ones. The footprint and
        // cell in the id keep it distinct from the others in the sheet.
        std::string id = fmt("lootg%dx%d_%d", aw, ah, cell);
        s.def(linear(id,
                     {{0, cell == 6 ? "#ffdf7a" : "#e1a6d1"},
                      {0.5, cell == 6 ? "#e0362a" : "#a7dad2"},
                      {1, cell == 6 ? "#7a1e18" : "#f0c494"}},
                     0, 0, 1, 1));
        f = "url(#" + id + ")";
    }
    std::string L = LOOT_LIGHT[cell];
    double m = 8.0;  // margin
    double cx = x + W / 2, ww = W - 2 * m, hh = H - 2 * m;
    std::string out;
    std::string st = stroke(3);
    // The order of tests matters: exact footprints come before the branch that catches the rest of
    // their width, and the last else takes whatever remains, which among the listed sizes is 4 x
    // 4.
    if (aw == 1 && ah == 1) {  // a pill gem
        out += gem(cx, y + H / 2, ww * 0.4, hh * 0.46, L, f, ink::INK, 3);
    } else if (aw == 1) {  // scroll, sword, staff by length
        if (ah == 2) {
            // The sheet stops 8 px short of each roller's outer edge, and the rollers are 12 px
            // thick, so they overlap it by 4 px and hide its ends.
            out += rrect(x + m + 6, y + m + 8, ww - 12, hh - 16, 4, "fill=\"" + L + "\" " + st);
            out += rrect(x + m, y + m, ww, 12, 5, "fill=\"" + f + "\" " + st);
            out += rrect(x + m, y + H - m - 12, ww, 12, 5, "fill=\"" + f + "\" " + st);
        } else {
            out += fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" %s/>",
                       num(cx).c_str(), num(y + m).c_str(), num(cx + 9).c_str(),
                       num(y + m + 24).c_str(), num(cx + 6).c_str(), num(y + H - m - 28).c_str(),
                       num(cx - 6).c_str(), num(y + H - m - 28).c_str(), L.c_str(), st.c_str());
            out +=
                fmt("<path d=\"M%s,%s L%s,%s\" %s/>", num(cx - 9).c_str(), num(y + m + 24).c_str(),
                    num(cx - 6).c_str(), num(y + H - m - 28).c_str(), st.c_str());
            // The hilt is measured from the bottom, so a longer footprint lengthens only the
            // blade. The guard starts 2 px above the blade's end and the grip 3 px above the
            // guard's lower edge, which leaves no gap.
            out += rrect(cx - 20, y + H - m - 30, 40, 9, 3, "fill=\"" + f + "\" " + st);
            out += rrect(cx - 6, y + H - m - 24, 12, 24, 3, "fill=\"" + f + "\" " + st);
        }
    } else if (aw == 2 && ah == 2) {  // a cauldron
        // The control point lies at y 130, below the cell, but the curve goes only halfway there
        // from 46, so the bowl's lowest point is 88.
        out += fmt("<path d=\"M%s,%s Q%s,%s %s,%s Z\" fill=\"%s\" %s/>", num(x + m + 6).c_str(),
                   num(y + 46).c_str(), num(cx).c_str(), num(y + H - m + 10).c_str(),
                   num(x + W - m - 6).c_str(), num(y + 46).c_str(), f.c_str(), st.c_str());
        out += rrect(x + m, y + 38, ww, 12, 5, "fill=\"" + L + "\" " + st);
        // Lower-case q counts from the current point: both handles start in the rim at y 40 and
        // rise 24 px, as mirror images.
        out += fmt("<path d=\"M%s,%s q-10,-20 6,-24 M%s,%s q10,-20 -6,-24\" fill=\"none\" %s/>",
                   num(x + m + 14).c_str(), num(y + 40).c_str(), num(x + W - m - 14).c_str(),
                   num(y + 40).c_str(), st.c_str());
    } else if (aw == 2) {  // stele or tall vase
        if (ah == 3) {
            // The slab's round top starts at y 40 and peaks at 19. Its foot at 170 lies 4 px
            // inside the plinth, which starts at 166.
            out += fmt("<path d=\"M%s,%s Q%s,%s %s,%s V%s H%s Z\" fill=\"%s\" %s/>",
                       num(x + m + 4).c_str(), num(y + 40).c_str(), num(cx).c_str(),
                       num(y + m - 10).c_str(), num(x + W - m - 4).c_str(), num(y + 40).c_str(),
                       num(y + H - m - 14).c_str(), num(x + m + 4).c_str(), f.c_str(), st.c_str());
            out += rrect(x + m, y + H - m - 18, ww, 18, 4, "fill=\"" + L + "\" " + st);
            out += rrect(cx - 16, y + 56, 32, 90, 4, "fill=\"" + L + "\" opacity=\"0.7\"");
        } else {
            // The two curves mirror each other about cx and meet at the bottom. Their outer
            // control points lie 4 px outside the margin, but the curves stay well inside it.
            out +=
                fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z\" fill=\"%s\" %s/>",
                    num(cx - 14).c_str(), num(y + m + 10).c_str(), num(cx - 14).c_str(),
                    num(y + 70).c_str(), num(x + m - 4).c_str(), num(y + 120).c_str(),
                    num(cx).c_str(), num(y + H - m).c_str(), num(x + W - m + 4).c_str(),
                    num(y + 120).c_str(), num(cx + 14).c_str(), num(y + 70).c_str(),
                    num(cx + 14).c_str(), num(y + m + 10).c_str(), f.c_str(), st.c_str());
            out += rrect(cx - 20, y + m, 40, 14, 5, "fill=\"" + L + "\" " + st);
        }
    } else if (aw == 3 && ah == 3) {  // a bronze mirror on a stand
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
                   num(y + H * 0.44).c_str(), num(ww * 0.38).c_str(), f.c_str(), st.c_str());
        out += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
                   num(y + H * 0.44).c_str(), num(ww * 0.26).c_str(), L.c_str(), st.c_str());
        // On this 192 px square the disc ends at about y 151 and its bright face at 130; the stand
        // starts at 134, so it overlaps the rim and leaves the face free.
        out += fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" %s/>",
                   num(cx - 12).c_str(), num(y + H * 0.7).c_str(), num(cx + 12).c_str(),
                   num(y + H * 0.7).c_str(), num(cx + 40).c_str(), num(y + H - m).c_str(),
                   num(cx - 40).c_str(), num(y + H - m).c_str(), f.c_str(), st.c_str());
    } else if (aw == 3) {  // a bell
        out += fmt("<path d=\"M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z\" fill=\"%s\" %s/>",
                   num(x + m + 10).c_str(), num(y + H - m - 30).c_str(), num(x + m + 18).c_str(),
                   num(y + 40).c_str(), num(cx).c_str(), num(y + 36).c_str(), num(cx).c_str(),
                   num(y + 36).c_str(), num(x + W - m - 18).c_str(), num(y + 40).c_str(),
                   num(x + W - m - 10).c_str(), num(y + H - m - 30).c_str(), f.c_str(), st.c_str());
        out += rrect(x + m, y + H - m - 34, ww, 18, 6, "fill=\"" + L + "\" " + st);
        out += rrect(cx - 14, y + m, 28, 32, 8, "fill=\"" + L + "\" " + st);
    } else {  // a pavilion
        out += fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" %s/>", num(x + m).c_str(),
                   num(y + 80).c_str(), num(cx).c_str(), num(y + m).c_str(), num(x + W - m).c_str(),
                   num(y + 80).c_str(), f.c_str(), st.c_str());
        // With H = 256 the walls run from y 78 to 226: they start 2 px above the roof's lower edge
        // and end 4 px inside the base, which begins at 222.
        out += rrect(x + m + 30, y + 78, ww - 60, H - m - 100, 4, "fill=\"" + L + "\" " + st);
        out += rrect(x + m + 10, y + H - m - 26, ww - 20, 26, 4, "fill=\"" + f + "\" " + st);
        // The door ends where the base begins, at y 222. Its height is positive only while H is
        // above 164, so this branch needs a footprint at least three cells high.
        out += rrect(cx - 20, y + 130, 40, H - m - 156, 4, "fill=\"" + f + "\" " + st);
    }
    return out;
}

std::string extra_object(double x, double y, double c, int family, int quality) {
    // The same six colours as the start of LOOT_BODY, so a change there belongs here too. quality
    // must be 0 to 5; the sixth stays a flat colour here.
    const char* body[6] = {"#6fa05a", "#4f82b2", "#7a3fc0", "#df953e", "#c8433a", "#c69ce9"};
    double k = c / 96.0;
    double cx = x + 48 * k, cy = y + 48 * k;
    std::string st = stroke(2.5 * k);
    switch (family) {
        case 0:  // a pod
            return fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" %s/>", num(cx).c_str(),
                       num(cy).c_str(), num(28 * k).c_str(), body[quality], st.c_str()) +
                   fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#f3e6c8\"/>",
                       num(cx - 8 * k).c_str(), num(cy - 6 * k).c_str(), num(5 * k).c_str());
        case 1:  // a conch
            // The q offsets are relative and scaled by k. They add up to (6, 0), so the path ends
            // 6 units right of its start and Z closes that gap.
            return fmt("<path d=\"M%s,%s q%s,%s %s,%s q%s,%s %s,%s Z\" fill=\"%s\" %s/>",
                       num(cx - 26 * k).c_str(), num(cy + 18 * k).c_str(), num(18 * k).c_str(),
                       num(-52 * k).c_str(), num(50 * k).c_str(), num(-30 * k).c_str(),
                       num(-6 * k).c_str(), num(40 * k).c_str(), num(-44 * k).c_str(),
                       num(30 * k).c_str(), body[quality], st.c_str());
        case 2:  // a charm
            return rrect(cx - 22 * k, cy - 26 * k, 44 * k, 52 * k, 10 * k,
                         fmt("fill=\"%s\" %s", body[quality], st.c_str()));
        default:  // a crystal
            return gem(cx, cy, 22 * k, 32 * k, "#ffffff", body[quality], ink::INK, 2.5 * k);
    }
}

// Coordinates are written for the 128 px canvas with no scaling, and one flat fill colours each
// shape. Any value outside 0 to 3 takes the default, a plain upright slip.
std::string silhouette(int which) {
    Svg s(128, 128);
    const char* fill = "fill=\"#3d3020\"";
    std::string body;
    switch (which) {
        case 0:
            body =
                "<path d=\"M14,78 Q64,112 114,78 L100,92 Q64,106 28,92 Z M62,80 L62,18 Q96,40 "
                "100,74 Z\" " +
                std::string(fill) + "/>";
            break;
        case 1:
            body = "<path d=\"M64,14 L100,28 L114,64 L100,100 L64,114 L28,100 L14,64 L28,28 Z\" " +
                   std::string(fill) + "/>";
            break;
        case 2:
            // The pole's right edge and the flag's left edge share x 42, so the two subpaths read
            // as one shape.
            body = "<path d=\"M34,10 H42 V118 H34 Z M42,20 H102 V86 L72,74 L42,86 Z\" " +
                   std::string(fill) + "/>";
            break;
        case 3:
            body = "<path d=\"M18,42 Q64,6 110,42 V106 H18 Z\" " + std::string(fill) + "/>";
            break;
        default:
            body = "<path d=\"M38,12 H90 V116 H38 Z\" " + std::string(fill) + "/>";
    }
    s.add(body);
    return s.str();
}

}  // namespace

// Each sheet gets its own Svg, so gradient ids need to be unique only within it. The size in an
// entry repeats the size given to Svg, and the two must match.
void add_xuhai_gear(Pictures& out) {
    const std::string dir = "UI控件/搜刮页/秘境装备/";
    const int C = 128;
    for (int v = 0; v < 2; ++v) {
        Svg s(4 * C, 2 * C);
        // Integer division lays tiers out row by row: tier 5 goes to column 1, row 1, at (128,
        // 128).
        for (int t = 0; t < 8; ++t) s.add(ship(s, (t % 4) * C, (t / 4) * C, C, t, v));
        out.push_back({dir + (v == 0 ? "飞舟1.png" : "飞舟2.png"), 4 * C, 2 * C, s.str()});
    }
    {
        Svg s(4 * C, 2 * C);
        for (int t = 0; t < 8; ++t) s.add(hold(s, (t % 4) * C, (t / 4) * C, C, t));
        out.push_back({dir + "货舱.png", 4 * C, 2 * C, s.str()});
    }
    for (int kind = 0; kind < 2; ++kind) {
        Svg s(4 * C, 2 * C);
        for (int t = 0; t < 8; ++t)
            s.add(talisman(s, (t % 4) * C, (t / 4) * C, C, t, kind, BODY[t]));
        out.push_back({dir + (kind == 0 ? "补阵符.png" : "遁空符.png"), 4 * C, 2 * C, s.str()});
    }
    {
        // One unlock talisman per route and quality: six routes, two rows.
        const char* bands[6] = {"#4f9a5e", "#3f7fc0", "#8a4fc4", "#e39a3c", "#c8433a", "#d98ad0"};
        Svg s(6 * C, 2 * C);
        for (int i = 0; i < 12; ++i)
            s.add(talisman(s, (i % 6) * C, (i / 6) * C, C,
                           i < 6 ? 2 + i % 6 : std::min(7, 2 + i % 6), 2, bands[i % 6]));
        out.push_back({dir + "破禁符.png", 6 * C, 2 * C, s.str()});
    }
    {
        Svg s(4 * C, 2 * C);
        for (int t = 0; t < 8; ++t) s.add(dew_vial(s, (t % 4) * C, (t / 4) * C, C, t));
        out.push_back({"UI控件/坊市/续航灵露.png", 4 * C, 2 * C, s.str()});
    }
    {
        Svg s(3 * C, C);
        for (int i = 0; i < 3; ++i) s.add(utility(i * C, 0, C, i));
        out.push_back({dir + "续航灵炉,探路灵盘,敛息灵灯.png", 3 * C, C, s.str()});
    }
    for (int kind = 0; kind < 2; ++kind) {
        Svg s(4 * C, 4 * C);
        for (int i = 0; i < 16; ++i) {
            // Both variants of a tier sit side by side, two tiers to a row: cell 5 is tier 2,
            // variant 1, in column 1 of row 1.
            int t = i / 2, v = i % 2;
            double x = (i % 4) * C, y = (i / 4) * C;
            s.add(kind == 0 ? array_core(s, x, y, C, t, v) : banner(s, x, y, C, t, v));
        }
        out.push_back({dir + (kind == 0 ? "阵枢1.png" : "战幡1.png"), 4 * C, 4 * C, s.str()});
    }
    // Loot sheets: six qualities and the two true tiers, 4 x 2 cells, upright footprints.
    const int SIZES[][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3},
                            {3, 4}, {1, 3}, {1, 4}, {2, 4}, {4, 4}};
    for (auto& sz : SIZES) {
        // A 2 x 3 footprint gives cells of 128 x 192 and a sheet of 512 x 384. The file name
        // carries the footprint as width by height.
        int cw = sz[0] * 64, ch = sz[1] * 64;
        Svg s(4 * cw, 2 * ch);
        for (int cell = 0; cell < 8; ++cell)
            s.add(loot_object(s, (cell % 4) * cw, (cell / 4) * ch, sz[0], sz[1], cell));
        out.push_back(
            {fmt("UI控件/搜刮页/搜刮物资/%dx%d.png", sz[0], sz[1]), 4 * cw, 2 * ch, s.str()});
    }
    {
        // The extra 1x1 loot: a column per quality, a row per serial.
        Svg s(6 * 96, 4 * 96);
        // Cell 13 is family 2 in quality 1, drawn at (96, 192).
        for (int cell = 0; cell < 24; ++cell)
            s.add(extra_object((cell % 6) * 96.0, (cell / 6) * 96.0, 96, cell / 6, cell % 6));
        out.push_back({"UI控件/搜刮页/搜刮物资/1x1_extra24.webp", 6 * 96, 4 * 96, s.str()});
    }
    {
        Svg s(40, 40);
        s.add(fmt("<circle cx=\"16\" cy=\"16\" r=\"11\" fill=\"#f8fbff\" fill-opacity=\"0.5\" %s/>",
                  stroke(3.5).c_str()));
        // The handle starts where the ring crosses the diagonal: 16 plus 11 times 0.707 is about
        // 23.8, so lens and handle join.
        s.add(fmt(
            "<path d=\"M24,24 L36,36\" stroke=\"%s\" stroke-width=\"6\" stroke-linecap=\"round\"/>",
            ink::GOLD_DEEP));
        out.push_back({"UI控件/搜刮页/放大镜.png", 40, 40, s.str()});
    }
    {
        // The frame pattern: faint cloud-thread lines over the middle of a card.
        Svg s(160, 160);
        // Each line starts at x -10 and ends at 170, past both edges, so no line end shows. The t
        // command mirrors the first bend, which makes the wave.
        for (int i = 0; i < 6; ++i)
            s.add(
                fmt("<path d=\"M-10,%d q40,-14 90,0 t90,0\" fill=\"none\" stroke=\"#ffffff\" "
                    "stroke-opacity=\"0.16\" stroke-width=\"2\"/>",
                    18 + i * 26));
        out.push_back({"UI控件/搜刮页/底纹.png", 160, 160, s.str()});
    }
    // The two outlines mirror each other in the 26 px width, x becoming 26 - x, so a change to one
    // needs the mirrored change to the other.
    for (int side = 0; side < 2; ++side) {
        Svg s(26, 15);
        std::string d =
            side == 0 ? "M2,7.5 L16,2 L24,7.5 L16,13 Z" : "M24,7.5 L10,2 L2,7.5 L10,13 Z";
        s.add(fmt("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>", d.c_str(),
                  ink::GOLD, ink::INK));
        out.push_back({side == 0 ? "UI控件/搜刮页/标题左装饰.png" : "UI控件/搜刮页/标题右装饰.png",
                       26, 15, s.str()});
    }
    out.push_back(
        button_picture("UI控件/搜刮页/超长通用按钮2.png", 697, 53, ButtonKind::Secondary, 53));
    // The order must match the cases of silhouette(), as the index picks both the file name and
    // the shape.
    const char* names[5] = {"飞舟", "阵枢", "战幡", "货箱", "支援道具"};
    for (int i = 0; i < 5; ++i)
        out.push_back(
            {std::string("UI控件/宝库/剪影/") + names[i] + ".png", 128, 128, silhouette(i)});
}

}  // namespace artgen
