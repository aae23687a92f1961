// The market and treasury item icons: one 200 x 200 picture on a transparent ground per
// category and tier, at the paths the item icon lookup names (forges, alchemy cauldrons,
// formation discs and their fragments, treasure maps and their scraps, the spirit products,
// the treasury's expansion stones, the luck charms and the lacquered caskets every other item
// falls back to). Each is drawn in ink over its tier's colours; from the fifth tier a halo
// of the tier's tone glows behind it and gold and gems come in.

#include <cmath>
#include <functional>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds item pictures as SVG text and appends them to the caller's list, each with its output
// path and size. Small helpers turn coordinates and colours into SVG elements, and the drawing
// functions join those strings in a 100 by 100 design space, where whatever is joined later paints
// over what came before. The entry point at the end gives icon a path, a tier and a drawing
// function; icon defines the shared gradients, calls the drawing and scales it onto a 200 by 200
// canvas. Drawings name gradients by id, so an id changed in common_defs must change in them too.
const std::string INK = ink::INK;
const char* const ROOT =
    "assets/generated/fangshi_item_icons_refstyle_20260703/transparent_200x200";

// ---- primitives, in a 100 x 100 design
std::string shape(const std::string& d, const std::string& fill, double width = 2.6) {
    // The path may hold several subpaths, and a fill of "none" leaves only the ink stroke, which
    // is how legs and handles are drawn. A width of 0 gives no outline at all; crystal facets and
    // yin-yang halves use that so ink does not thicken their edges. The strings from num are
    // temporaries that live until the whole fmt call has returned, so their c_str pointers hold
    // long enough.
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), fill.c_str(), INK.c_str(), num(width).c_str());
}
std::string line(const std::string& d, const std::string& colour, double width,
                 double opacity = 1) {
    // The explicit fill of "none" matters because SVG fills even an open path with black by
    // default, so a curved stroke without it would show as a dark patch.
    return fmt(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\" opacity=\"%s\"/>",
        d.c_str(), colour.c_str(), num(width).c_str(), num(opacity).c_str());
}
// The stroke straddles the radius, half inside and half outside, so a circle of radius 42 with
// width 3 reaches 43.5 from its centre. Allow for that when placing something against its edge.
std::string circle(double cx, double cy, double r, const std::string& fill, double width = 2.6) {
    return fmt(
        "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>",
        num(cx).c_str(), num(cy).c_str(), num(r).c_str(), fill.c_str(), INK.c_str(),
        num(width).c_str());
}
std::string ellipse(double cx, double cy, double rx, double ry, const std::string& fill,
                    double width = 2.6) {
    return fmt(
        "<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"%s\"/>",
        num(cx).c_str(), num(cy).c_str(), num(rx).c_str(), num(ry).c_str(), fill.c_str(),
        INK.c_str(), num(width).c_str());
}
// A soft spot of light or colour, no outline.
std::string glow_spot(double cx, double cy, double rx, double ry, const std::string& fill,
                      double opacity) {
    // Nothing here blurs the ellipse; its softness comes from the opacity alone, so a high value
    // shows as a plain patch with a clear edge.
    return fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"%s\"/>",
               num(cx).c_str(), num(cy).c_str(), num(rx).c_str(), num(ry).c_str(), fill.c_str(),
               num(opacity).c_str());
}
// The transform applies to everything in the body, including stroke widths when it scales. SVG
// applies a transform list from right to left, so in "translate(...) rotate(...)" the rotation
// happens first, about the body's own origin.
std::string group(const std::string& transform, const std::string& body) {
    return fmt("<g transform=\"%s\">%s</g>", transform.c_str(), body.c_str());
}
// Four curves join the top, right, bottom and left tips, and each takes the centre as its control
// point, which pulls the sides inward into a four-pointed star. For (50, 28) with r = 5 the tips
// are (50, 23), (55, 28), (50, 33) and (45, 28).
std::string sparkle(double x, double y, double r, const std::string& colour = "#ffffff") {
    return fmt(
        "<path d=\"M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z\" fill=\"%s\" "
        "opacity=\"0.95\"/>",
        num(x).c_str(), num(y - r).c_str(), num(x).c_str(), num(y).c_str(), num(x + r).c_str(),
        num(y).c_str(), num(x).c_str(), num(y).c_str(), num(x).c_str(), num(y + r).c_str(),
        num(x).c_str(), num(y).c_str(), num(x - r).c_str(), num(y).c_str(), num(x).c_str(),
        num(y).c_str(), num(x).c_str(), num(y - r).c_str(), colour.c_str());
}
// A flame standing on (cx, base), `h` tall and `w` wide: red rim, yellow heart.
std::string flame(double cx, double base, double h, double w) {
    // P maps flame units to design units: px is a share of the width either side of cx, and py a
    // share of the height measured upward, hence the minus, since SVG's y grows downward. With cx
    // 50, base 46, h 26 and w 22, the tip P(0, 1) lands on (50, 20).
    auto P = [&](double px, double py) { return num(cx + px * w) + "," + num(base - py * h); };
    std::string outer = "M" + P(0, 0) + " C" + P(-0.55, 0) + " " + P(-0.6, 0.45) + " " +
                        P(-0.25, 0.7) + " C" + P(-0.2, 0.5) + " " + P(-0.05, 0.55) + " " + P(0, 1) +
                        " C" + P(0.15, 0.7) + " " + P(0.4, 0.6) + " " + P(0.3, 0.35) + " C" +
                        P(0.6, 0.45) + " " + P(0.55, 0) + " " + P(0, 0) + " Z";
    // The heart uses the same units but starts slightly above the base and reaches only about half
    // the height, so the outer flame stays visible all round it.
    std::string inner = "M" + P(0, 0.04) + " C" + P(-0.28, 0.04) + " " + P(-0.3, 0.3) + " " +
                        P(-0.08, 0.5) + " C" + P(-0.02, 0.36) + " " + P(0.12, 0.4) + " " +
                        P(0.1, 0.22) + " C" + P(0.28, 0.28) + " " + P(0.28, 0.04) + " " +
                        P(0, 0.04) + " Z";
    // The outer flame must come first, or it would cover the heart. Its fill is the "fire"
    // gradient, so a flame only shows properly in a picture that has been through common_defs.
    return shape(outer, "url(#fire)", 2) + fmt("<path d=\"%s\" fill=\"#fff2a8\"/>", inner.c_str());
}
// The curl rises from (x, y), which is its foot, to 30 times s above it, drifting sideways on the
// way. Callers draw it early, so that the chimney or lid drawn later hides the foot.
std::string smoke(double x, double y, double s, double opacity = 0.7) {
    auto P = [&](double px, double py) { return num(x + px * s) + "," + num(y + py * s); };
    return line("M" + P(0, 0) + " C" + P(-6, -6) + " " + P(6, -10) + " " + P(0, -16) + " C" +
                    P(-5, -21) + " " + P(3, -26) + " " + P(1, -30),
                ink::INK_WASH, 2.2, opacity);
}
// A tassel hanging from (x, y): a knot and a fan of threads in `colour`.
std::string tassel(double x, double y, const std::string& colour, double len = 18) {
    // The five threads start 1.2 apart and end 2.4 apart, which makes the fan. For i = -2 the
    // thread runs from x - 2.4 at the top to x - 4.8 at the bottom.
    std::string threads;
    for (int i = -2; i <= 2; ++i)
        threads += line(fmt("M%s,%s L%s,%s", num(x + i * 1.2).c_str(), num(y + 6).c_str(),
                            num(x + i * 2.4).c_str(), num(y + 6 + len).c_str()),
                        colour, 1.8);
    // The cord begins 8 above y and the threads end at y + 6 + len, so a tassel takes up more
    // height than len suggests: at y = 84 with len = 8 it spans 76 to 98. The knot and the gold
    // wedge come after the threads to hide where they start.
    return line(fmt("M%s,%s L%s,%s", num(x).c_str(), num(y - 8).c_str(), num(x).c_str(),
                    num(y).c_str()),
                colour, 2.2) +
           threads + circle(x, y + 3, 3.4, colour, 1.6) +
           shape(fmt("M%s,%s L%s,%s L%s,%s Z", num(x - 3).c_str(), num(y + 6).c_str(),
                     num(x + 3).c_str(), num(y + 6).c_str(), num(x).c_str(), num(y + 10).c_str()),
                 ink::GOLD, 1.2);
}

// The fills every picture may use. `body` is the tier's tones.
void common_defs(Svg& s, int tier) {
    // This is the one gradient here that depends on the tier, so a drawing filled with "body"
    // changes colour with the tier passed to icon, while "clay", "iron" or "jade" look the same in
    // every picture.
    s.def(tier_body_gradient("body", tier));
    s.def(linear("trim", {{0, ink::GOLD_LIGHT}, {0.5, ink::GOLD}, {1, ink::GOLD_DEEP}}));
    s.def(linear("fire", {{0, "#ffd25a"}, {0.55, "#f07a1e"}, {1, "#b3261a"}}, 0, 1, 0, 0));
    s.def(linear("iron", {{0, "#9aa3ab"}, {0.5, "#5b636b"}, {1, "#2c3238"}}, 0, 0, 0.4, 1));
    s.def(linear("bronze", {{0, "#e7c27a"}, {0.5, "#a8743a"}, {1, "#5e3b17"}}, 0, 0, 0.5, 1));
    s.def(linear("clay", {{0, "#c9b8a2"}, {0.6, "#8d7a66"}, {1, "#5a4b3c"}}, 0, 0, 0.4, 1));
    s.def(linear("stone", {{0, "#d9d4ca"}, {0.6, "#9b958a"}, {1, "#5f5a52"}}, 0, 0, 0.5, 1));
    s.def(linear("jade", {{0, "#d7f3e3"}, {0.5, "#5fb98e"}, {1, "#1a5a45"}}, 0, 0, 0.6, 1));
    s.def(linear("paper", {{0, ink::PAPER_LIGHT}, {0.6, ink::PAPER}, {1, ink::PAPER_DEEP}}, 0, 0,
                 0.3, 1));
    s.def(linear("wood", {{0, "#b07a46"}, {1, "#5a3418"}}, 0, 0, 0, 1));
    // Ids must stay unique within one picture. Besides those defined here, icon adds "halo", and
    // some drawings add clip paths called "kiln", "cut", "scrap", "bottle" and "world". Separate
    // pictures may reuse an id because each has its own Svg.
    s.def(radial("molten", {{0, "#fff6c0"}, {0.45, "#ffb23a"}, {1, "#d2451c"}}, 0.5, 0.4, 0.6));
    s.def(linear("water", {{0, "#e6fbff"}, {0.5, "#6cc6e8"}, {1, "#1d5f94"}}, 0, 0, 0.5, 1));
    // The filter is applied once, to the group icon wraps round the whole design, so the shadow
    // follows the outline of the finished drawing and not each shape in it.
    s.def(shadow_filter("lift", 1.6, 1.6, 0.45));
}

// One picture: the design (100 x 100) drawn over the tier's halo, lifted by a soft shadow.
Picture icon(const std::string& path, int tier, const std::function<std::string()>& design,
             const std::function<void(Svg&)>& defs = {}) {
    // The design function runs before icon returns and is not kept, so a caller can hand over a
    // short-lived lambda.
    Svg s(200, 200);
    common_defs(s, tier);
    // Extra definitions are optional. The test is needed because calling an empty std::function
    // throws std::bad_function_call.
    if (defs) defs(s);
    // The halo goes in before the design so that it lies behind it. It is also outside the scaled
    // group, so its circle is in canvas pixels: centre 100 and radius 98 leave 2 pixels free at
    // each side.
    if (tier >= 5) {
        // Tiers 5 to 7 take the second tone of their own row, which is at tier - 1 because rows
        // count from zero. Tier 8 uses a fixed pale gold, so the table is not read for it. The
        // same tone serves all three stops, with a number after the @ that falls from 0.8 to 0 at
        // the rim.
        const char* glow = tier < 8 ? TIER_TONES[tier - 1][1] : "#fff2b0";
        s.def(radial(
            "halo",
            {{0, fmt("%s@0.8", glow)}, {0.55, fmt("%s@0.32", glow)}, {1, fmt("%s@0", glow)}}));
        s.add("<circle cx=\"100\" cy=\"100\" r=\"98\" fill=\"url(#halo)\"/>");
    }
    // Scaling is applied before the shift, so design point (0, 0) lands on pixel 12, (50, 50) on
    // 100 and (100, 100) on 188. The 12-pixel margin leaves room for the shadow and for parts that
    // overshoot the design a little: y = 102 still falls on the canvas, at 191.5. The design
    // enters fmt as an argument, not as the format, so a percent sign in it does no harm.
    s.add(fmt("<g filter=\"url(#lift)\" transform=\"translate(12 12) scale(1.76)\">%s</g>",
              design().c_str()));
    return {path, 200, 200, s.str()};
}

// ---- 锻造台: the smithing forges, one design per tier
std::string charcoal_brazier() {
    // The two arrays are read in step, one centre per coal, and the loop bound of 7 must match
    // both. The test i % 3 == 1 picks coals 1 and 4 as the glowing ones.
    std::string coals;
    const double xs[] = {36, 44, 52, 60, 66, 40, 56};
    const double ys[] = {50, 48, 49, 48, 51, 45, 45};
    for (int i = 0; i < 7; ++i)
        coals += circle(xs[i], ys[i], 4.5, i % 3 == 1 ? "#c0391e" : "#2d2520", 1.6);
    // The legs come first so the bowl hides their upper ends; the dark mouth, the coals and the
    // flame then stack up inside the bowl in that order.
    return shape("M30,76 L26,88 M70,76 L74,88 M50,80 L50,90", "none", 3.4) +
           shape("M20,52 C20,74 32,82 50,82 C68,82 80,74 80,52 Z", "url(#clay)") +
           ellipse(50, 52, 30, 7, "#3a2f27", 2.6) + coals + flame(50, 46, 26, 22) +
           line("M28,62 C34,70 44,74 54,74", "#e9dccb", 2, 0.6);
}
std::string red_iron_anvil() {
    // The hammer is drawn upright and then turned 35 degrees anticlockwise about (76, 20). That
    // swings the head from about (76, 11) to (71, 13), over the anvil, and the handle's end from
    // (76, 44) to (90, 40).
    return shape("M26,80 L74,80 L78,92 L22,92 Z", "url(#wood)") +
           shape(
               "M12,38 L68,38 C80,38 88,34 94,28 C92,42 82,50 68,52 L60,52 L60,62 L70,70 L70,80 "
               "L30,80 L30,70 L40,62 L40,52 L18,52 Z",
               "url(#iron)") +
           line("M16,41 L66,41", "#c9d0d6", 2, 0.8) +
           shape("M30,30 C30,26 54,26 56,30 L56,36 L30,36 Z", "url(#molten)", 2) +
           glow_spot(43, 31, 10, 3, "#fff6c0", 0.8) +
           group("rotate(-35 76 20)", shape("M74,12 L78,12 L78,44 L74,44 Z", "url(#wood)", 2) +
                                          shape("M66,6 L86,6 L86,16 L66,16 Z", "url(#iron)", 2.2)) +
           sparkle(24, 24, 4, "#ffd25a") + sparkle(62, 22, 3, "#ffd25a");
}
std::string brick_kiln() {
    std::string bricks;
    for (int r = 0; r < 4; ++r) {
        // Courses are laid from the bottom up, at y = 72, 61, 50 and 39. Each upright joint runs
        // 11 down from its own course line, the course height, so it meets the line below.
        double y = 72 - r * 11;
        bricks += line(fmt("M20,%s L80,%s", num(y).c_str(), num(y).c_str()), "#6b3a22", 1.4, 0.7);
        for (int c = 0; c < 5; ++c) {
            // Odd rows shift by 6, half of the 12-unit brick, so joints sit at 26, 38, 50 and so
            // on in one row and at 32, 44, 56 in the next, as in a real brick bond.
            double x = 26 + c * 12 + (r % 2) * 6;
            bricks += line(fmt("M%s,%s L%s,%s", num(x).c_str(), num(y).c_str(), num(x).c_str(),
                               num(y + 11).c_str()),
                           "#6b3a22", 1.2, 0.6);
        }
    }
    // The clip path repeats the dome's outline so that bricks cannot stick out past its curve. The
    // two path strings must be changed together. The doorway, its glow and the flame are drawn
    // after the clipped group, so they cover the bricks behind them.
    return smoke(74, 14, 1, 0.8) + shape("M68,10 L78,10 L78,30 L68,30 Z", "#8a4b2c", 2.4) +
           shape("M14,86 L14,58 C14,32 30,18 50,18 C70,18 86,32 86,58 L86,86 Z", "#b0603a") +
           "<clipPath id=\"kiln\"><path d=\"M14,86 L14,58 C14,32 30,18 50,18 C70,18 86,32 86,58 "
           "L86,86 Z\"/></clipPath><g clip-path=\"url(#kiln)\">" +
           bricks + "</g>" + shape("M34,86 L34,68 C34,56 66,56 66,68 L66,86 Z", "#2d1a12") +
           glow_spot(50, 78, 14, 8, "#f07a1e", 0.85) + flame(50, 86, 22, 20) +
           shape("M8,86 L92,86 L92,92 L8,92 Z", "url(#stone)", 2.4);
}
std::string dark_iron_furnace() {
    // Two columns of three rivets, at x = 22 and 78, which leaves the middle free for the fire
    // door of radius 18 centred at (50, 58).
    std::string rivets;
    for (double x : {22.0, 78.0})
        for (double y : {40.0, 56.0, 72.0}) rivets += circle(x, y, 2.2, "#c9d0d6", 1.2);
    return smoke(30, 12, 1) + shape("M24,8 L36,8 L36,30 L24,30 Z", "url(#iron)", 2.4) +
           shape("M14,32 L86,32 L90,40 L90,84 L10,84 L10,40 Z", "url(#iron)", 3) +
           line("M14,36 L86,36", "#c9d0d6", 1.8, 0.7) + rivets + circle(50, 58, 18, "#1e2226", 3) +
           circle(50, 58, 13, "url(#molten)", 2) + glow_spot(46, 54, 6, 4, "#ffffff", 0.6) +
           shape("M6,84 L94,84 L94,92 L6,92 Z", "#3a3f44", 2.4) +
           shape("M66,18 L90,8 L92,14 L70,24 Z", "url(#wood)", 2);
}
std::string earth_fire_cauldron() {
    // The flames come first so that the cauldron hides their tips: the middle one peaks at y = 62
    // and the outer two at 68, all above the cauldron's bottom edge at 74. The strip of ground
    // comes last and covers their bases.
    return flame(30, 90, 22, 16) + flame(70, 90, 22, 16) + flame(50, 92, 30, 20) +
           shape("M22,88 L34,70 M78,88 L66,70", "none", 3.2) +
           shape("M16,30 L84,30 L80,74 L20,74 Z", "url(#bronze)", 3) +
           shape("M10,26 L90,26 L90,34 L10,34 Z", "url(#bronze)", 2.6) +
           ellipse(50, 28, 36, 4, "url(#molten)", 2) +
           shape("M14,18 L22,18 L22,26 L14,26 Z M78,18 L86,18 L86,26 L78,26 Z", "url(#bronze)",
                 2.2) +
           line("M26,46 L74,46 M26,58 L74,58", "#5e3b17", 2.4) +
           line("M34,46 L34,58 M50,46 L50,58 M66,46 L66,58", "#5e3b17", 1.8) +
           shape("M4,92 C24,86 36,94 50,90 C64,86 78,94 96,90 L96,96 L4,96 Z", "#5a4030", 2.2);
}
std::string heavenly_pool() {
    // The sword is drawn over the molten pool and ends at y = 60, near the middle of the pool's
    // surface at 62, so it appears to stand in the melt.
    return shape("M6,64 C6,50 94,50 94,64 L90,80 C84,90 16,90 10,80 Z", "url(#stone)", 3) +
           ellipse(50, 62, 38, 9, "url(#molten)", 2.4) + glow_spot(40, 60, 16, 3, "#fff6c0", 0.8) +
           shape("M46,60 L46,26 L50,10 L54,26 L54,60 Z", "url(#iron)", 2.4) +
           line("M50,14 L50,56", "#eef3f6", 1.6, 0.9) +
           shape("M38,28 L62,28 L62,33 L38,33 Z", "url(#trim)", 2) + smoke(22, 52, 0.8, 0.6) +
           smoke(78, 52, 0.8, 0.6) + sparkle(64, 16, 4, "#fff6c0") + sparkle(30, 34, 3);
}
std::string nine_star_altar() {
    std::string orbs;
    for (int i = 0; i < 9; ++i) {
        // The angles run from 0.05 to 0.95 of a half turn, so the arc stops a little short of
        // level at both ends. Subtracting the cosine makes it run from left to right: orb 0 is at
        // about (10.5, 44.7), orb 4 at the top at (50, 16) and orb 8 at about (89.5, 44.7).
        // Dividing by 8.0, one less than the number of orbs, is what puts orbs on both ends.
        double a = 3.14159 * (0.05 + 0.9 * i / 8.0);
        double x = 50 - std::cos(a) * 40, y = 50 - std::sin(a) * 34;
        orbs += circle(x, y, 3.8, i % 2 ? "url(#trim)" : "url(#body)", 1.6);
    }
    return orbs + shape("M14,78 L86,78 L92,90 L8,90 Z", "url(#stone)", 2.8) +
           shape("M24,66 L76,66 L82,78 L18,78 Z", "url(#stone)", 2.6) +
           line("M20,84 L80,84", "url(#trim)", 2) +
           shape("M34,40 L66,40 L70,52 L30,52 Z", "url(#molten)", 2.4) +
           glow_spot(50, 44, 14, 3, "#ffffff", 0.7) + glow_spot(50, 60, 16, 4, "#ffd25a", 0.5) +
           sparkle(50, 28, 5, "#fff6c0");
}
std::string primordial_forge() {
    // The disc is the backdrop, the white spiral swirls over it, and the anvil and the tilted
    // hammer come last so that they stand in front of both.
    return circle(50, 50, 42, "url(#body)", 2.6) +
           line(
               "M50,50 C50,34 70,32 74,46 C78,62 58,74 42,70 C22,64 20,38 34,26 C46,16 66,16 78,26",
               "#ffffff", 2.6, 0.8) +
           shape(
               "M22,54 L62,54 C70,54 76,51 80,47 C79,57 72,62 62,63 L57,63 L57,69 L64,74 L64,80 "
               "L36,80 L36,74 L43,69 L43,63 L26,63 Z",
               "url(#iron)", 2.6) +
           group("rotate(-30 64 30)", shape("M62,22 L66,22 L66,46 L62,46 Z", "url(#trim)", 1.8) +
                                          shape("M54,16 L74,16 L74,24 L54,24 Z", "url(#trim)", 2)) +
           sparkle(24, 28, 4) + sparkle(80, 70, 3.5) + sparkle(30, 80, 3) + sparkle(76, 18, 3);
}

// ---- 丹炉: the alchemy cauldrons, one shape dressed by tier
std::string alchemy_cauldron(int tier) {
    // Only tiers 1 and 2 use a fixed material; from tier 3 the tier's own colours take over. The
    // same fill serves the legs, the belly and the lid, and the rim and knob too until gold
    // replaces them.
    std::string fill = tier == 1 ? "url(#clay)" : tier == 2 ? "url(#bronze)" : "url(#body)";
    std::string out;
    // Fire and smoke go in before the vessel so that the belly overlaps the flame tips, which
    // reach y = 78 at the sides and 76 in the middle.
    if (tier >= 4) out += flame(36, 94, 16, 12) + flame(64, 94, 16, 12) + flame(50, 96, 20, 14);
    if (tier >= 2) out += smoke(50, 18, 0.9, 0.75);
    // legs, body, ears, lid and its knob
    out +=
        shape("M30,74 L24,92 L32,92 L38,78 M70,74 L76,92 L68,92 L62,78 M50,80 L50,94", fill, 2.6);
    out += shape("M20,44 C18,56 24,76 50,80 C76,76 82,56 80,44 Z", fill, 3);
    // The ears have no fill, so they are just thick ink hooks; the rim drawn next covers the
    // points where they meet the vessel.
    out += shape("M16,42 C12,30 22,28 24,40 M84,42 C88,30 78,28 76,40", "none", 4);
    out += shape("M16,40 L84,40 L84,47 L16,47 Z", tier >= 5 ? "url(#trim)" : fill, 2.4);
    out += shape("M28,40 C28,28 72,28 72,40 Z", fill, 2.6);
    // The lid's control points are at y = 28, but the curve itself peaks at 40 - 0.75 * 12 = 31.
    // The knob, centred at 27 with radius 4.5, reaches down to 31.5 and so just rests on it. From
    // tier 7 a crown takes the knob's place.
    if (tier >= 7)
        out += shape("M42,30 L44,20 L48,26 L50,16 L52,26 L56,20 L58,30 Z", "url(#trim)", 2);
    else
        out += circle(50, 27, 4.5, tier >= 3 ? "url(#trim)" : fill, 2.2);
    out += line("M26,52 C28,64 36,72 46,74", "#ffffff", 2.2, 0.55);
    // These marks are drawn over the finished vessel. Tiers 2 and 4 have no case and fall to the
    // default: what sets them apart is the bronze and smoke from tier 2 and the fire from tier 4.
    switch (tier) {
        case 1:  // cracked and chipped
            out += line("M60,50 L56,58 L62,64 L58,72 M36,46 L40,52", INK, 1.8);
            break;
        case 3:  // red cloud bands
            out += line("M30,58 C36,52 42,62 50,56 C58,50 64,60 70,56", "#b3261a", 2.6);
            break;
        case 5:  // glowing earth veins
            // One path is stroked twice, first wide and pale, then thin and dark, which gives each
            // vein a dark core with a bright edge. Both copies of the path must stay the same, or
            // the core drifts out of its glow.
            out += line("M30,56 L38,62 L36,70 M62,54 L68,62 L64,70 M50,60 L50,72", "#9ff7ff", 2.2) +
                   line("M30,56 L38,62 L36,70 M62,54 L68,62 L64,70 M50,60 L50,72", "#2f8aa8", 0.8);
            break;
        // The braces give leaf its own scope; without them the later case labels would jump past
        // its initialisation, which C++ does not allow.
        case 6: {  // herbs sprouting round the lid
            std::string leaf = "M0,0 C6,-6 14,-4 16,0 C14,4 6,6 0,0 Z";
            // The leaf is designed from its stalk at the origin, 16 long to the right. It is
            // turned first and then moved, so the angles -140 and -40 place the tips at about
            // (15.7, 23.7) and (84.3, 23.7), mirror images on either side of the lid.
            out += group("translate(28 34) rotate(-140)", shape(leaf, "#4fa866", 1.6)) +
                   group("translate(72 34) rotate(-40)", shape(leaf, "#4fa866", 1.6)) +
                   line("M30,60 C38,54 44,64 50,58 C56,52 62,62 70,58", "#1a5a45", 2.4);
            break;
        }
        case 7:  // a king's seal on the belly
            out += circle(50, 60, 8, "url(#trim)", 2) +
                   line("M46,57 L54,57 M46,61 L54,61 M50,55 L50,65", "#8a6220", 1.6);
            break;
        case 8:  // clouds and gems
            out += gem(50, 61, 6, 7, "#ffffff", "#c4233e", INK, 1.8) +
                   cloud(26, 86, 26, ink::PAPER_LIGHT, INK, 1.6) +
                   cloud(76, 88, 24, ink::PAPER_LIGHT, INK, 1.6) + sparkle(20, 24, 4) +
                   sparkle(82, 22, 3.5);
            break;
        default:
            break;
    }
    return out;
}

// ---- 阵盘: the formation disc, and a torn third of it
std::string formation_disc(int tier) {
    // Tier 5 changes the inner ring from thin soft ink to a thicker gold one. The rings at radius
    // 36 and 24 bound the band that holds the trigrams, whose centres sit midway at 30.
    std::string out = circle(50, 50, 42, "url(#body)", 3) +
                      fmt("<circle cx=\"50\" cy=\"50\" r=\"36\" fill=\"none\" stroke=\"%s\" "
                          "stroke-width=\"%s\"/>",
                          tier >= 5 ? "url(#trim)" : ink::INK_SOFT, tier >= 5 ? "3" : "1.8") +
                      circle(50, 50, 24, "url(#jade)", 2.2);
    // the eight trigrams between the rings
    for (int i = 0; i < 8; ++i) {
        // Trigram 0 is at the top and the others follow clockwise, an eighth of a turn apart.
        double a = i * 3.14159 / 4;
        std::string bars;
        for (int b = 0; b < 3; ++b) {
            // The three low bits of i decide the bars, a set bit meaning a broken one, so the
            // eight values give eight different patterns. For i = 0 all three bars are whole, for
            // i = 5 the outer and inner ones are broken, and for i = 7 all are.
            bool broken = ((i >> b) & 1) != 0;
            // The bars lie at -3.6, 0 and 3.6. Up in local terms becomes outward once the group is
            // turned, so bar 0 is the one nearest the rim.
            double y = -3.6 + b * 3.6;
            bars += broken
                        ? "M-5," + num(y) + " L-1.2," + num(y) + " M1.2," + num(y) + " L5," + num(y)
                        : "M-5," + num(y) + " L5," + num(y);
        }
        // The sine and cosine are swapped compared with the usual circle formula so that angle 0
        // points up and angles grow clockwise, the same sense as SVG's rotate. That keeps each
        // trigram facing the centre: i = 2 lands at (80, 50) turned by 90 degrees. The factor
        // 57.2958 converts radians into the degrees that rotate expects.
        out += group(fmt("translate(%s %s) rotate(%s)", num(50 + std::sin(a) * 30).c_str(),
                         num(50 - std::cos(a) * 30).c_str(), num(a * 57.2958).c_str()),
                     line(bars, INK, 2));
    }
    // the taiji heart
    out += circle(50, 50, 11, "#ffffff", 2) +
           shape("M50,39 A11,11 0 0 1 50,61 A5.5,5.5 0 0 1 50,50 A5.5,5.5 0 0 0 50,39 Z", INK, 0) +
           fmt("<circle cx=\"50\" cy=\"44.5\" r=\"1.8\" fill=\"%s\"/><circle cx=\"50\" "
               "cy=\"55.5\" r=\"1.8\" fill=\"#ffffff\"/>",
               INK.c_str());
    // The else further down belongs to this test, not to the loop: tiers 7 and 8 get gems instead
    // of studs, tiers 3 to 6 get studs, and tiers 1 and 2 have a bare rim.
    if (tier >= 7)
        for (int i = 0; i < 4; ++i) {
            // Quarter turns from the top set the gems at (50, 8), (92, 50), (50, 92) and (8, 50),
            // centred on the rim's radius of 42.
            double a = i * 3.14159 / 2;
            out += gem(50 + std::sin(a) * 42, 50 - std::cos(a) * 42, 5, 6, "#ffffff",
                       tier == 8 ? "#49158c" : ink::CINNABAR, INK, 1.6);
        }
    else if (tier >= 3)
        for (int i = 0; i < 4; ++i) {
            // The extra eighth of a turn moves the studs to the diagonals, so the first sits at
            // about (79.7, 20.3).
            double a = 3.14159 / 4 + i * 3.14159 / 2;
            out += circle(50 + std::sin(a) * 42, 50 - std::cos(a) * 42, 3,
                          tier >= 5 ? "url(#trim)" : ink::JADE, 1.6);
        }
    return out;
}
// A torn edge from the centre out to the rim and back: the fragment's outline.
const char* const FRAGMENT_CUT =
    "M50,50 L47,44 L51,38 L46,30 L50,22 L46,14 L49,4 L100,0 L100,100 L60,100 L62,90 L56,84 "
    "L60,76 L54,70 L57,62 Z";

std::string formation_fragment(int tier) {
    // The whole disc of the tier is drawn and then clipped to the part right of the jagged line,
    // so a change to formation_disc shows up here as well. The clip uses the coordinates of the
    // group that refers to it, so it turns and shifts with the disc although it is declared
    // outside. Clipping leaves no outline, so the tear is inked separately; its points repeat
    // those of the cut but stop at y = 8 and 92, where the rim is. The shift of -8 brings the
    // remaining part nearer the middle.
    return "<clipPath id=\"cut\"><path d=\"" + std::string(FRAGMENT_CUT) + "\"/></clipPath>" +
           group("translate(-8 2) rotate(-12 50 50)",
                 "<g clip-path=\"url(#cut)\">" + formation_disc(tier) + "</g>" +
                     line("M50,50 L47,44 L51,38 L46,30 L50,22 L46,14 L49,8 M50,50 L57,62 L54,70 "
                          "L60,76 L56,84 L62,90 L61,92",
                          INK, 2.6)) +
           sparkle(28, 70, 4, "#fff6c0");
}

// ---- 藏宝图: the map's picture, its rolled scroll and a torn scrap
// The mark of each map's place: temple, sealed cave, scroll, sword tomb, jade slips, burial
// mound, a grotto heaven's gate and an immortal's palace on clouds.
std::string map_mark(int tier, double x, double y) {
    // The point (x, y) is the anchor of the mark, and the offsets are fixed design units, so a
    // mark keeps its size whatever the size of the sheet. It must be placed at least 9 from either
    // side and 12 from the top to fit every tier's mark. Cinnabar is the usual colour, with jade
    // for tier 5.
    std::string c = ink::CINNABAR;
    switch (tier) {
        case 1:
            return shape(fmt("M%s,%s L%s,%s L%s,%s Z", num(x - 8).c_str(), num(y - 2).c_str(),
                             num(x).c_str(), num(y - 8).c_str(), num(x + 8).c_str(),
                             num(y - 2).c_str()),
                         c, 1.6) +
                   shape(
                       fmt("M%s,%s L%s,%s L%s,%s L%s,%s Z", num(x - 5).c_str(), num(y - 2).c_str(),
                           num(x + 5).c_str(), num(y - 2).c_str(), num(x + 5).c_str(),
                           num(y + 5).c_str(), num(x - 5).c_str(), num(y + 5).c_str()),
                       "none", 1.6);
        case 2:
            // A cubic curve does not reach its control points: here they lie at y - 9, but the
            // arch peaks at y - 5.5.
            return shape(fmt("M%s,%s C%s,%s %s,%s %s,%s Z", num(x - 7).c_str(), num(y + 5).c_str(),
                             num(x - 7).c_str(), num(y - 9).c_str(), num(x + 7).c_str(),
                             num(y - 9).c_str(), num(x + 7).c_str(), num(y + 5).c_str()),
                         c, 1.6);
        case 3:
            return shape(
                       fmt("M%s,%s L%s,%s L%s,%s L%s,%s Z", num(x - 6).c_str(), num(y - 6).c_str(),
                           num(x + 6).c_str(), num(y - 6).c_str(), num(x + 6).c_str(),
                           num(y + 6).c_str(), num(x - 6).c_str(), num(y + 6).c_str()),
                       c, 1.6) +
                   line(fmt("M%s,%s L%s,%s M%s,%s L%s,%s", num(x - 3).c_str(), num(y - 2).c_str(),
                            num(x + 3).c_str(), num(y - 2).c_str(), num(x - 3).c_str(),
                            num(y + 2).c_str(), num(x + 3).c_str(), num(y + 2).c_str()),
                        "#ffffff", 1.2);
        case 4:
            return line(fmt("M%s,%s L%s,%s M%s,%s L%s,%s", num(x).c_str(), num(y - 9).c_str(),
                            num(x).c_str(), num(y + 7).c_str(), num(x - 4).c_str(),
                            num(y + 2).c_str(), num(x + 4).c_str(), num(y + 2).c_str()),
                        c, 2.4);
        case 5:
            return line(
                fmt("M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s", num(x - 5).c_str(),
                    num(y - 7).c_str(), num(x - 5).c_str(), num(y + 7).c_str(), num(x).c_str(),
                    num(y - 7).c_str(), num(x).c_str(), num(y + 7).c_str(), num(x + 5).c_str(),
                    num(y - 7).c_str(), num(x + 5).c_str(), num(y + 7).c_str()),
                ink::JADE, 3);
        case 6:
            return shape(fmt("M%s,%s C%s,%s %s,%s %s,%s Z", num(x - 9).c_str(), num(y + 4).c_str(),
                             num(x - 6).c_str(), num(y - 8).c_str(), num(x + 6).c_str(),
                             num(y - 8).c_str(), num(x + 9).c_str(), num(y + 4).c_str()),
                         "#6b5a48", 1.6) +
                   line(fmt("M%s,%s L%s,%s", num(x).c_str(), num(y - 6).c_str(), num(x).c_str(),
                            num(y - 12).c_str()),
                        c, 2);
        case 7:
            return line(
                fmt("M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s", num(x - 6).c_str(),
                    num(y + 6).c_str(), num(x - 6).c_str(), num(y - 6).c_str(), num(x + 6).c_str(),
                    num(y + 6).c_str(), num(x + 6).c_str(), num(y - 6).c_str(), num(x - 9).c_str(),
                    num(y - 6).c_str(), num(x + 9).c_str(), num(y - 6).c_str()),
                c, 2.4);
        // Tier 8 is drawn here, as would be any value without a case of its own. The cloud comes
        // first so that the roof stands on it.
        default:
            return cloud(x, y + 4, 18, "#ffffff", c, 1.2) +
                   shape(
                       fmt("M%s,%s L%s,%s L%s,%s Z", num(x - 6).c_str(), num(y).c_str(),
                           num(x).c_str(), num(y - 8).c_str(), num(x + 6).c_str(), num(y).c_str()),
                       c, 1.4);
    }
}
// The drawn map on paper spanning x in [x0, x1], y in [y0, y1].
std::string map_drawing(int tier, double x0, double y0, double x1, double y1) {
    double w = x1 - x0, h = y1 - y0;
    // X and Y turn fractions of the sheet into coordinates, with 0 at the left or top edge and 1
    // at the opposite one. The same drawing can so fit both the scroll and the scrap; all callers
    // pass x0 < x1 and y0 < y1.
    auto X = [&](double f) { return num(x0 + f * w); };
    auto Y = [&](double f) { return num(y0 + f * h); };
    std::string hills = "M" + X(0.04) + "," + Y(0.62) + " L" + X(0.16) + "," + Y(0.34) + " L" +
                        X(0.26) + "," + Y(0.56) + " L" + X(0.36) + "," + Y(0.28) + " L" + X(0.48) +
                        "," + Y(0.6);
    std::string river = "M" + X(0.1) + "," + Y(0.92) + " C" + X(0.3) + "," + Y(0.7) + " " + X(0.5) +
                        "," + Y(1.0) + " " + X(0.7) + "," + Y(0.8);
    std::string path = "M" + X(0.12) + "," + Y(0.78) + " C" + X(0.34) + "," + Y(0.5) + " " +
                       X(0.5) + "," + Y(0.86) + " " + X(0.72) + "," + Y(0.4);
    // The dashed route ends at (0.72, 0.4) of the sheet, just short of the mark at (0.8, 0.3). On
    // the scroll, which spans 20 to 80 by 28 to 72, that means the route stops at (63.2, 45.6) and
    // the mark sits at (68, 41.2). Moving one calls for moving the other.
    return line(hills, ink::INK_SOFT, 1.8) + line(river, "#4a86a8", 1.8, 0.8) +
           fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\" "
               "stroke-dasharray=\"3 3\"/>",
               path.c_str(), ink::CINNABAR) +
           map_mark(tier, x0 + 0.8 * w, y0 + 0.3 * h);
}
std::string map_scroll(int tier) {
    std::string roller = tier >= 5 ? "url(#trim)" : "url(#body)";
    // Builds one roller centred on x: a bar 10 wide and, as two subpaths of a single shape, the
    // wooden knobs at its top and bottom. It captures roller by reference, which is fine because
    // it is only called within this function.
    auto rod = [&](double x) {
        return shape(fmt("M%s,20 L%s,20 L%s,80 L%s,80 Z", num(x - 5).c_str(), num(x + 5).c_str(),
                         num(x + 5).c_str(), num(x - 5).c_str()),
                     roller, 2.6) +
               shape(fmt("M%s,14 L%s,14 L%s,20 L%s,20 Z M%s,80 L%s,80 L%s,86 L%s,86 Z",
                         num(x - 3).c_str(), num(x + 3).c_str(), num(x + 3).c_str(),
                         num(x - 3).c_str(), num(x - 3).c_str(), num(x + 3).c_str(),
                         num(x + 3).c_str(), num(x - 3).c_str()),
                     "url(#wood)", 2);
    };
    // The rollers follow the sheet so that they cover its side edges: the left one spans 9 to 19
    // while the paper starts at 16.
    std::string out =
        group("rotate(-10 50 50)", shape("M16,24 L84,24 L84,76 L16,76 Z", "url(#paper)", 2.6) +
                                       map_drawing(tier, 20, 28, 80, 72) + rod(14) + rod(86));
    // The tassel stays outside the tilted group so that it hangs straight down. The tilt moves the
    // foot of the left roller from (14, 86) to about (20.8, 91.7), which is why the tassel hangs
    // at x = 20; a change of angle would need a new position here.
    out += tassel(20, 84, tier >= 7 ? ink::CINNABAR : ink::JADE_DEEP, 10);
    if (tier >= 7) out += gem(50, 16, 5, 6, "#ffffff", ink::CINNABAR, INK, 1.6);
    return out;
}
std::string map_scrap(int tier) {
    // One outline serves both as the paper's shape and as the clip, so the map always ends at the
    // torn edge. The map's box of 18 to 84 by 22 to 80 goes past the paper in places, and the clip
    // trims the excess.
    const char* torn =
        "M22,18 L40,22 L46,16 L62,20 L80,16 L78,30 L84,42 L76,56 L82,70 L66,76 L58,84 L42,78 "
        "L28,82 L24,66 L16,54 L22,40 Z";
    return group("rotate(8 50 50)",
                 shape(torn, "url(#paper)", 2.6) + "<clipPath id=\"scrap\"><path d=\"" +
                     std::string(torn) + "\"/></clipPath><g clip-path=\"url(#scrap)\">" +
                     map_drawing(tier, 18, 22, 84, 80) + "</g>" +
                     line("M30,74 C38,72 44,76 50,74", ink::PAPER_SHADOW, 2, 0.8));
}

// ---- 灵产材料: the eleven spirit products
std::string spirit_gathering_stone() {
    // The two blue arcs come before the stone, so wherever they meet it the stone covers them and
    // they seem to pass round behind.
    return line("M16,60 C10,40 30,18 52,20 M84,44 C90,64 72,84 50,84", "#7fc6ff", 2.6, 0.8) +
           shape(
               "M24,62 C18,44 32,28 50,28 C70,28 82,42 78,60 C74,76 58,82 46,80 C34,78 28,72 24,62 "
               "Z",
               "url(#stone)", 3) +
           line("M36,50 L46,56 L44,66 M56,40 L62,52 L72,54", "#9fe3ff", 2.4) +
           glow_spot(42, 40, 8, 4, "#ffffff", 0.6) + sparkle(20, 24, 4, "#bfe8ff") +
           sparkle(82, 76, 3.5, "#bfe8ff");
}
std::string spirit_jade() {
    // The carving is stroked in dark green rather than ink so that it reads as cut into the jade,
    // and the highlight comes after it to lie on the polished surface.
    return shape(
               "M20,56 C18,36 36,22 54,24 C74,26 84,42 80,58 C76,76 58,84 42,80 C28,76 22,68 20,56 "
               "Z",
               "url(#jade)", 3) +
           line("M36,56 C36,46 48,42 52,50 C56,58 48,62 44,56 M58,42 C62,38 68,40 68,46", "#0f3b2e",
                2.2) +
           glow_spot(38, 36, 10, 5, "#ffffff", 0.65) + sparkle(74, 30, 4);
}
std::string vein_sand() {
    std::string grains;
    // The generator is local and has a constant seed, so the scatter does not depend on which
    // other icons were drawn before it. Changing the seed or the number of draws moves the grains.
    Rng rng(31);
    for (int i = 0; i < 18; ++i)
        grains += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"1.2\" fill=\"#ffffff\" opacity=\"0.8\"/>",
                      num(rng.range(26, 74)).c_str(), num(rng.range(48, 70)).c_str());
    return ellipse(50, 76, 40, 10, "url(#stone)", 2.6) +
           shape("M14,74 C22,56 36,40 50,38 C64,40 78,56 86,74 Z", "url(#body)", 2.8) + grains +
           line("M30,64 C36,56 42,52 48,52 M58,50 C66,54 70,60 74,66", "#ffffff", 1.8, 0.8) +
           sparkle(46, 28, 5, "#bfe8ff") + sparkle(70, 36, 3.5);
}
std::string earth_marrow() {
    // The pool's ellipse is centred on the basin's flat top edge at y = 54 and covers it, turning
    // it into a round rim. The drop shares the pool's "body" fill and is drawn over it, as its
    // lower end at 48 overlaps the pool's far edge at 45.
    return shape("M14,54 C14,80 30,88 50,88 C70,88 86,80 86,54 Z", "url(#stone)", 3) +
           ellipse(50, 54, 36, 9, "url(#body)", 2.6) + glow_spot(44, 52, 18, 4, "#ffffff", 0.55) +
           shape(
               "M50,14 C56,26 60,32 60,38 C60,44 55,48 50,48 C45,48 40,44 40,38 C40,32 44,26 50,14 "
               "Z",
               "url(#body)", 2.4) +
           glow_spot(46, 34, 3, 5, "#ffffff", 0.7) +
           line("M26,68 L34,74 M66,70 L74,64", "#5f5a52", 1.8) + sparkle(74, 26, 4);
}
std::string dark_crystal_core() {
    // The thin ring is drawn before the crystal and the gold arc after it, so the orbit seems to
    // pass behind and then in front. The facets have no outline and reuse the crystal's corners
    // and the point (50, 50), so moving a corner means changing every path that names it.
    return ellipse(50, 52, 44, 12, "none", 2.2) +
           shape("M50,8 L76,42 L50,92 L24,42 Z", "#3b2a4a", 3) +
           shape("M50,8 L76,42 L50,50 Z", "#5a4470", 0) +
           shape("M24,42 L50,50 L50,92 Z", "#271b33", 0) +
           line("M50,8 L50,92 M24,42 L76,42", "#8a7aa0", 1.6) +
           circle(50, 46, 9, "url(#molten)", 2) + glow_spot(50, 46, 14, 14, "#ffb23a", 0.35) +
           fmt("<path d=\"M6,52 C6,62 94,62 94,52\" fill=\"none\" stroke=\"url(#trim)\" "
               "stroke-width=\"3\"/>") +
           sparkle(78, 18, 4, "#ffd25a");
}
std::string breathing_soil() {
    // The stem and leaves are drawn after the clod so that they stand in front of it. Each leaf
    // starts on the stem's line at x = 50, one at y = 30 and the other at 24.
    return glow_spot(50, 60, 40, 24, "#7fb8ff", 0.35) +
           shape(
               "M14,70 C12,54 26,46 36,48 C40,36 62,34 68,46 C80,44 90,56 86,70 C82,82 20,84 14,70 "
               "Z",
               "#7a5634", 3) +
           line("M26,64 C32,60 38,66 44,62 M56,66 C62,60 70,64 74,60", "#4f3420", 2) +
           line("M50,46 C50,36 48,28 50,20", "#2f8a4c", 2.6) +
           shape("M50,30 C40,28 34,20 36,14 C46,14 50,22 50,30 Z", "#4fa866", 2) +
           shape("M50,24 C58,20 66,22 68,28 C60,32 54,30 50,24 Z", "#4fa866", 2) +
           sparkle(24, 40, 3.5, "#cfe6ff") + sparkle(80, 40, 3, "#cfe6ff");
}
std::string spirit_dew() {
    // The leaf and its veins come first, and the drop then covers part of them, its bottom at y =
    // 64 lying within the leaf.
    return shape("M10,74 C20,52 48,46 72,50 C86,52 94,60 92,66 C70,74 40,84 10,74 Z", "#3d8a52",
                 3) +
           line("M14,72 C36,66 60,60 90,64", "#1a5a45", 2) +
           line("M30,70 L38,62 M50,66 L58,58 M68,62 L74,56", "#1a5a45", 1.6) +
           shape(
               "M52,14 C60,30 70,38 70,48 C70,58 62,64 52,64 C42,64 34,58 34,48 C34,38 44,30 52,14 "
               "Z",
               "url(#body)", 2.6) +
           glow_spot(46, 44, 4, 7, "#ffffff", 0.75) + sparkle(76, 24, 4);
}
std::string ancient_seed() {
    // The tilted ring is drawn first so that the seed hides its middle and only the two ends show.
    // It is written out by hand because the ellipse helper has no way to set a transform or leave
    // out the ink colour.
    return fmt("<ellipse cx=\"50\" cy=\"56\" rx=\"40\" ry=\"18\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"2\" opacity=\"0.8\" transform=\"rotate(-20 50 56)\"/>",
               ink::GOLD_DEEP) +
           shape("M50,24 C68,30 76,52 70,68 C64,84 36,84 30,68 C24,52 32,30 50,24 Z", "url(#body)",
                 3) +
           line("M50,28 C46,44 46,62 50,80", "#8a4f12", 2) +
           glow_spot(40, 46, 5, 10, "#ffffff", 0.55) +
           line("M50,24 C50,16 56,10 64,12", "#2f8a4c", 2.6) +
           shape("M60,12 C64,4 74,4 76,10 C70,14 64,14 60,12 Z", "#4fa866", 1.8) +
           sparkle(22, 30, 4, "#fff6c0") + sparkle(80, 70, 3.5, "#fff6c0");
}
std::string spring_eye_stone() {
    // The three jets share the start (50, 36), right at the stone's top edge, and are drawn before
    // the stone so that its outline tidies the join. The droplets sit at the jets' far ends and
    // must move with them.
    return line("M50,36 C46,22 34,16 24,22 M50,36 C54,20 68,14 78,22 M50,36 C50,24 50,16 50,10",
                "#6cc6e8", 3) +
           fmt("<circle cx=\"24\" cy=\"24\" r=\"2\" fill=\"#6cc6e8\"/><circle cx=\"78\" cy=\"24\" "
               "r=\"2\" fill=\"#6cc6e8\"/><circle cx=\"50\" cy=\"10\" r=\"2\" fill=\"#6cc6e8\"/>") +
           shape("M14,70 C12,52 28,38 50,38 C72,38 88,52 86,70 C84,84 16,84 14,70 Z", "url(#stone)",
                 3) +
           ellipse(50, 46, 10, 4, "url(#water)", 2) +
           line("M22,68 C30,76 44,78 54,76", "#ffffff", 2, 0.5) +
           line("M36,56 L42,62 M60,58 L66,52", "#5f5a52", 1.8);
}
std::string spring_essence() {
    // The liquid is a wide wavy shape running well past the glass on both sides and trimmed by a
    // clip that repeats the bottle's outline, so both copies of that outline must change together.
    // The wave, near y = 56, sets the fill level.
    return shape("M42,10 L58,10 L58,16 L42,16 Z", "url(#wood)", 2.2) +
           shape(
               "M44,16 L56,16 L56,28 C72,34 80,48 78,62 C76,80 64,90 50,90 C36,90 24,80 22,62 "
               "C20,48 28,34 44,28 Z",
               "#e8f7ff", 2.8) +
           "<clipPath id=\"bottle\"><path d=\"M44,16 L56,16 L56,28 C72,34 80,48 78,62 C76,80 64,90 "
           "50,90 C36,90 24,80 22,62 C20,48 28,34 44,28 Z\"/></clipPath>" +
           "<g clip-path=\"url(#bottle)\"><path d=\"M10,56 C30,50 60,62 90,54 L90,100 L10,100 Z\" "
           "fill=\"url(#body)\"/></g>" +
           line("M30,54 C30,44 36,38 42,34", "#ffffff", 2.6, 0.8) +
           line("M44,28 L56,28", "url(#trim)", 3) + sparkle(50, 70, 5) + sparkle(64, 62, 3);
}
std::string true_water() {
    // The dark half is built from arcs like the heart of the formation disc, here with radii 34
    // and 17. The dashed ring at radius 40 stays clear of the ball's edge, which with its stroke
    // ends at 35.5.
    return glow_spot(50, 52, 44, 44, "#6cc6e8", 0.25) + circle(50, 50, 34, "url(#water)", 3) +
           shape("M50,16 A34,34 0 0 1 50,84 A17,17 0 0 1 50,50 A17,17 0 0 0 50,16 Z", "#1d5f94",
                 0) +
           circle(50, 33, 5, "#e6fbff", 0) + circle(50, 67, 5, "#1d5f94", 0) +
           line("M28,34 C32,26 38,22 44,20", "#ffffff", 2.6, 0.85) +
           fmt("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"url(#trim)\" "
               "stroke-width=\"2.4\" stroke-dasharray=\"6 5\"/>") +
           sparkle(84, 20, 4, "#fff6c0") + sparkle(16, 80, 3.5, "#fff6c0");
}

// ---- 背包材料: the treasury's expansion stones, each holding more room than it shows
std::string storing_stone() {
    // The dark square makes the stone look hollow. The gold and jade pieces inside must stay
    // within 36 to 64 across and 44 to 66 down, or they would seem to lie on the surface instead.
    return shape(
               "M14,62 C10,42 26,24 48,24 C72,24 90,40 86,62 C82,80 62,86 46,84 C28,82 18,76 14,62 "
               "Z",
               "url(#stone)", 3) +
           shape("M36,44 L64,44 L64,66 L36,66 Z", "#2a2520", 2.6) +
           shape("M40,58 L48,52 L54,58 L48,64 Z", "url(#trim)", 1.4) +
           circle(58, 54, 3, "url(#jade)", 1.2) + glow_spot(34, 34, 8, 4, "#ffffff", 0.55);
}
std::string void_stone() {
    // The pale spiral starts at the centre of the dark disc and winds outward but stays inside its
    // radius of 16, so it reads as depth within the hole.
    return shape(
               "M16,58 C14,38 32,22 52,24 C72,26 86,42 84,60 C82,78 64,86 48,84 C30,82 18,74 16,58 "
               "Z",
               "url(#body)", 3) +
           circle(50, 54, 16, "#1c1830", 2.4) +
           line("M50,54 C50,48 58,48 58,54 C58,62 44,64 42,54 C40,42 60,38 64,52", "#b9a8ff", 2.2) +
           glow_spot(34, 36, 9, 4, "#ffffff", 0.7) + sparkle(76, 28, 3.5, "#d8ccff");
}
std::string sumeru_jade() {
    // The snow cap shares the peak (56, 32) with the mountain and has no outline, and the cloud is
    // drawn after both so that it drifts across the slopes.
    return circle(50, 50, 36, "url(#jade)", 3) +
           shape("M24,62 L38,40 L46,52 L56,32 L74,62 Z", "#2f6b52", 2) +
           shape("M52,38 L56,32 L60,40 Z", "#ffffff", 0) +
           cloud(38, 64, 26, "#ffffff", "#1a5a45", 1.4, 0.9) +
           glow_spot(36, 30, 10, 5, "#ffffff", 0.6) + sparkle(80, 22, 4);
}
std::string cosmos_crystal() {
    // The yin-yang follows the same arc pattern as on the formation disc, with radii 14 and 7, so
    // its eyes are at 50 - 7 and 50 + 7.
    return shape("M50,6 L78,28 L78,70 L50,94 L22,70 L22,28 Z", "url(#body)", 3) +
           line("M50,6 L50,94 M22,28 L78,70 M78,28 L22,70", "#ffffff", 1.4, 0.45) +
           circle(50, 50, 14, "#ffffff", 2.2) +
           shape("M50,36 A14,14 0 0 1 50,64 A7,7 0 0 1 50,50 A7,7 0 0 0 50,36 Z", "#1b4f8a", 0) +
           fmt("<circle cx=\"50\" cy=\"43\" r=\"2.2\" fill=\"#1b4f8a\"/><circle cx=\"50\" "
               "cy=\"57\" r=\"2.2\" fill=\"#ffffff\"/>") +
           sparkle(72, 16, 4) + sparkle(28, 84, 3);
}
// A little world inside the grotto's heart: night sky, two ridges and a lake.
std::string little_world() {
    // The sky is a square over the whole design space, so this only works inside a clip;
    // grotto_heart supplies one. The sky is partly transparent and lets the colour beneath it show
    // through.
    return "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#2a1a4a\" "
           "opacity=\"0.55\"/>" +
           shape("M14,70 L30,44 L40,56 L54,34 L72,62 L86,50 L90,80 L10,80 Z", "#3d8a6a", 2) +
           shape("M50,40 L54,34 L58,42 Z", "#ffffff", 0) +
           ellipse(50, 74, 26, 5, "url(#water)", 1.6);
}

std::string grotto_heart() {
    // The full ring is drawn before the orb and the front arc after it, which makes the ring
    // circle the orb. The clip's radius of 30 is less than the orb's 32, so the inner world leaves
    // the orb's outline untouched. The moon and the highlight come after the clipped group so that
    // they lie over the scene.
    return fmt("<ellipse cx=\"50\" cy=\"52\" rx=\"46\" ry=\"13\" fill=\"none\" "
               "stroke=\"url(#trim)\" "
               "stroke-width=\"3\" transform=\"rotate(-16 50 52)\"/>") +
           circle(50, 50, 32, "url(#body)", 3) +
           "<clipPath id=\"world\"><circle cx=\"50\" cy=\"50\" r=\"30\"/></clipPath>"
           "<g clip-path=\"url(#world)\">" +
           little_world() + "</g>" + circle(62, 34, 5, "#fff6d8", 1.6) +
           glow_spot(38, 32, 9, 5, "#ffffff", 0.55) +
           fmt("<path d=\"M6,60 C10,70 90,46 94,40\" fill=\"none\" stroke=\"url(#trim)\" "
               "stroke-width=\"3\"/>") +
           sparkle(84, 18, 4);
}

// ---- 聚宝饰品: the eight luck charms
std::string copper_bell() {
    // The clapper, centred at y = 77, comes after the bell and hangs below its lip at 70. The
    // tassel's cord starts 8 above its anchor, at 76, so it meets the clapper.
    return line("M50,6 L50,16", ink::CINNABAR, 3) + shape("M44,16 C44,10 56,10 56,16", "none", 3) +
           shape("M50,16 C34,16 28,32 28,50 L22,70 L78,70 L72,50 C72,32 66,16 50,16 Z",
                 "url(#bronze)", 3) +
           line("M30,52 L70,52 M32,60 L68,60", "#5e3b17", 2.2) +
           line("M38,26 C34,34 33,42 33,48", "#fff0c8", 2.6, 0.8) +
           circle(50, 77, 6, "url(#trim)", 2.4) + tassel(50, 84, ink::CINNABAR, 8);
}
std::string treasure_sachet() {
    // The neck flap is drawn over the bag's top, sharing the corners (30, 30) and (70, 30), and
    // the cord is then drawn across the gathering just below.
    return shape("M30,30 C20,44 18,70 30,82 C40,90 60,90 70,82 C82,70 80,44 70,30 Z", "url(#body)",
                 3) +
           shape("M30,30 C36,22 64,22 70,30 C62,36 38,36 30,30 Z", "url(#body)", 2.4) +
           line("M32,34 C40,40 60,40 68,34", ink::CINNABAR, 2.4) +
           cloud(50, 62, 30, "none", ink::JADE_DEEP, 1.8) +
           line("M40,22 C40,10 60,10 60,22", ink::CINNABAR, 2.4) + tassel(50, 90, ink::CINNABAR, 6);
}
std::string jade_pendant() {
    // The hole is a pale disc painted over the jade, not an opening, so whatever lies behind the
    // icon does not show through it.
    return line("M50,4 L50,14", ink::CINNABAR, 2.4) +
           shape("M46,14 L54,14 L54,20 L46,20 Z", ink::CINNABAR, 1.6) +
           circle(50, 48, 28, "url(#jade)", 3) + circle(50, 48, 9, "#f3e6c8", 2.4) +
           line("M32,44 C34,34 44,28 52,30 M68,52 C66,62 56,68 48,66", "#0f3b2e", 2) +
           glow_spot(38, 36, 7, 4, "#ffffff", 0.6) + tassel(50, 80, ink::CINNABAR, 10);
}
std::string fortune_pearl() {
    // The gold petals are drawn before the pearl, which reaches down to y = 68 and covers their
    // inner parts, so that it appears cradled.
    return shape("M22,74 C26,88 74,88 78,74 C70,80 30,80 22,74 Z", "url(#trim)", 2.4) +
           shape(
               "M24,74 C16,66 22,58 30,64 C30,54 40,54 42,64 C46,56 54,56 58,64 C60,54 70,54 70,64 "
               "C78,58 84,66 76,74 Z",
               "url(#trim)", 2.4) +
           circle(50, 44, 24, "url(#body)", 3) + glow_spot(42, 36, 8, 6, "#ffffff", 0.8) +
           sparkle(78, 22, 4) + sparkle(24, 26, 3);
}
std::string purple_ring() {
    // The band is two strokes on one ellipse: ink 15 wide, then the tier's colour 10 wide on top,
    // leaving an ink edge of 2.5 on both sides. Neither has a fill, so the middle stays open and
    // the wisps drawn earlier can show in it.
    return line("M10,66 C20,56 30,70 40,62 M60,36 C70,28 80,40 90,32", "#c79cff", 2.6, 0.8) +
           fmt("<ellipse cx=\"50\" cy=\"52\" rx=\"34\" ry=\"30\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"15\"/>",
               INK.c_str()) +
           fmt("<ellipse cx=\"50\" cy=\"52\" rx=\"34\" ry=\"30\" fill=\"none\" "
               "stroke=\"url(#body)\" "
               "stroke-width=\"10\"/>") +
           line("M24,40 C28,32 36,26 44,24", "#ffffff", 2.4, 0.8) +
           gem(50, 22, 6, 7, "#ffffff", "#49158c", INK, 1.8) + sparkle(84, 70, 4);
}
std::string heaven_mirror() {
    // The dashed ring at radius 31 decorates the bronze band between the glass at 27 and the
    // frame's edge at 34. The glass is filled with the tier's colour, and the white strokes give
    // it its shine.
    return circle(50, 46, 34, "url(#bronze)", 3) + circle(50, 46, 27, "url(#body)", 2.4) +
           line("M34,38 C38,28 48,24 56,26", "#ffffff", 3, 0.85) +
           line("M38,56 L62,32", "#ffffff", 1.6, 0.5) +
           fmt("<circle cx=\"50\" cy=\"46\" r=\"31\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"1.4\" stroke-dasharray=\"3 3\"/>",
               ink::GOLD_DEEP) +
           shape("M44,80 L56,80 L54,86 L46,86 Z", "url(#trim)", 2) +
           tassel(50, 88, ink::CINNABAR, 6);
}
std::string fortune_pendant() {
    // The two tassels hang evenly about the middle, at x = 40 and 60, and their cords start at y =
    // 72, over the pendant's lower part.
    return line("M50,4 L50,12", ink::CINNABAR, 2.4) +
           shape(
               "M50,12 C62,12 70,20 66,30 C78,32 82,46 72,52 L50,78 L28,52 C18,46 22,32 34,30 "
               "C30,20 38,12 50,12 Z",
               "url(#body)", 3) +
           line("M50,20 C58,22 60,28 56,32 M34,38 C42,36 46,42 44,48", "url(#trim)", 2.4) +
           gem(50, 44, 8, 10, "#ffffff", ink::CINNABAR, INK, 2) +
           tassel(40, 80, ink::CINNABAR, 10) + tassel(60, 80, ink::CINNABAR, 10) +
           sparkle(78, 18, 4);
}
std::string creation_coin() {
    // All parts scale with r except the stroke widths. For r = 28 the inner ring has radius 21.84
    // and the square hole reaches 6.72 either way from the centre. The hole is a dark square
    // painted on the gold.
    auto coin = [](double x, double y, double r) {
        return circle(x, y, r, "url(#trim)", 2.6) + circle(x, y, r * 0.78, "none", 1.4) +
               shape(fmt("M%s,%s L%s,%s L%s,%s L%s,%s Z", num(x - r * 0.24).c_str(),
                         num(y - r * 0.24).c_str(), num(x + r * 0.24).c_str(),
                         num(y - r * 0.24).c_str(), num(x + r * 0.24).c_str(),
                         num(y + r * 0.24).c_str(), num(x - r * 0.24).c_str(),
                         num(y + r * 0.24).c_str()),
                     "#3a2a12", 2);
    };
    // The two small coins come before the large one, which overlaps them and so seems to lie in
    // front. The coloured disc behind has no outline and acts as a backdrop.
    return circle(50, 48, 44, "url(#body)", 0) + coin(30, 74, 14) + coin(72, 76, 12) +
           coin(50, 44, 28) + line("M34,30 C38,24 44,20 50,20", "#fff6c0", 2.6, 0.9) +
           sparkle(16, 30, 4) + sparkle(86, 40, 4) + sparkle(60, 10, 3);
}

// ---- 宝匣: the lacquered casket every other item shows
std::string casket(int tier) {
    // Plain weathered wood, then oiled wood, then lacquer in the tier's colour.
    std::string lacquer = tier == 1 ? "url(#clay)" : tier == 2 ? "url(#wood)" : "url(#body)";
    // The fittings change on their own schedule: grey on tiers 1 and 2, jade on 3 and 4, gold from
    // 5. The lock turns gold earlier, at tier 3.
    std::string corner = tier >= 5 ? "url(#trim)" : tier >= 3 ? ink::JADE : "#8a8074";
    std::string out = shape("M12,46 L88,46 L88,86 L12,86 Z", lacquer, 3) +
                      shape("M8,30 C8,22 92,22 92,30 L92,46 L8,46 Z", lacquer, 3) +
                      line("M14,50 L86,50", "#ffffff", 1.6, 0.35);
    // Each pass draws an upper and a lower fitting, 8 wide. Starting at 12 and 80 they span 12 to
    // 20 and 80 to 88, flush with the sides of the box.
    for (double x : {12.0, 80.0}) {
        out += shape(fmt("M%s,46 L%s,46 L%s,54 L%s,54 Z", num(x).c_str(), num(x + 8).c_str(),
                         num(x + 8).c_str(), num(x).c_str()),
                     corner, 1.6);
        out += shape(fmt("M%s,78 L%s,78 L%s,86 L%s,86 Z", num(x).c_str(), num(x + 8).c_str(),
                         num(x + 8).c_str(), num(x).c_str()),
                     corner, 1.6);
    }
    // The lock runs from y = 40 to 64 and so bridges the seam between lid and box at 46; it has to
    // be drawn after both.
    out +=
        shape("M42,40 L58,40 L58,58 L50,64 L42,58 Z", tier >= 3 ? "url(#trim)" : "#b8ac98", 2.2) +
        circle(50, 50, 3, INK, 0);
    // The extras add up: a tier 8 casket has the clouds of tier 4, the sparkles of tier 6 and the
    // gem of tier 7, the last in a colour of its own.
    if (tier >= 4)
        out += cloud(28, 70, 22, "none", tier >= 5 ? ink::GOLD_LIGHT : ink::PAPER, 1.4) +
               cloud(72, 70, 22, "none", tier >= 5 ? ink::GOLD_LIGHT : ink::PAPER, 1.4);
    if (tier >= 7)
        out += gem(50, 28, 6, 5, "#ffffff", tier == 8 ? "#49158c" : ink::CINNABAR, INK, 1.6);
    if (tier >= 6) out += sparkle(84, 16, 4) + sparkle(14, 18, 3);
    return out;
}

}  // namespace

// Appends 80 pictures, seven for each of the eight tiers and then 11, 5 and 8 from the three
// tables, and leaves what the list already holds in place. It writes no files itself.
void add_item_icons(Pictures& out) {
    const std::string root = ROOT;
    // The position in the table sets both the tier and the file number, so reordering entries
    // changes which picture a path gets. The bound is fixed: one entry too many does not compile,
    // while a missing one leaves an empty function that throws when icon calls it.
    const std::function<std::string()> forges[8] = {
        charcoal_brazier,    red_iron_anvil, brick_kiln,      dark_iron_furnace,
        earth_fire_cauldron, heavenly_pool,  nine_star_altar, primordial_forge};
    for (int t = 1; t <= 8; ++t) {
        out.push_back(icon(fmt("%s/refining_furnace/%d.png", root.c_str(), t), t, forges[t - 1]));
        out.push_back(icon(fmt("%s/alchemy_material/%d.png", root.c_str(), t), t,
                           [t] { return alchemy_cauldron(t); }));
        // In the formation and treasure map folders the suffix -1 is the fragment or scrap and -2
        // the whole item. The lambdas capture t by value, and icon calls them at once.
        out.push_back(icon(fmt("%s/formation/%d-1.png", root.c_str(), t), t,
                           [t] { return formation_fragment(t); }));
        out.push_back(icon(fmt("%s/formation/%d-2.png", root.c_str(), t), t,
                           [t] { return formation_disc(t); }));
        out.push_back(icon(fmt("%s/treasure_map/%d-1.png", root.c_str(), t), t,
                           [t] { return map_scrap(t); }));
        out.push_back(icon(fmt("%s/treasure_map/%d-2.png", root.c_str(), t), t,
                           [t] { return map_scroll(t); }));
        out.push_back(
            icon(fmt("%s/dusty_item/%d.png", root.c_str(), t), t, [t] { return casket(t); }));
    }
    // The spirit products by icon index, each in the tier its catalogue row gives it.
    struct Product {
        // The tier is stored here because it differs from the file number: it picks the colours
        // and decides on the halo, which goes to the entries in tier 5 or 6.
        int tier;
        std::function<std::string()> draw;
    };
    const Product products[11] = {
        {2, spirit_gathering_stone}, {3, spirit_jade},    {4, vein_sand},  {5, earth_marrow},
        {6, dark_crystal_core},      {4, breathing_soil}, {5, spirit_dew}, {6, ancient_seed},
        {4, spring_eye_stone},       {5, spring_essence}, {6, true_water}};
    // File numbers count from 1 and the table from 0. Picture 6, for example, is breathing_soil in
    // tier 4 and has no halo, while picture 5 is dark_crystal_core in tier 6 and has one.
    for (int i = 1; i <= 11; ++i)
        out.push_back(icon(fmt("%s/spirit_product_material/%d.png", root.c_str(), i),
                           products[i - 1].tier, products[i - 1].draw));
    // For the stones the file number is also the tier, so only the fifth, grotto_heart, gets a
    // halo.
    const std::function<std::string()> stones[5] = {storing_stone, void_stone, sumeru_jade,
                                                    cosmos_crystal, grotto_heart};
    for (int t = 1; t <= 5; ++t)
        out.push_back(icon(fmt("%s/inventory_material/%d.png", root.c_str(), t), t, stones[t - 1]));
    const std::function<std::string()> charms[8] = {copper_bell,     treasure_sachet, jade_pendant,
                                                    fortune_pearl,   purple_ring,     heaven_mirror,
                                                    fortune_pendant, creation_coin};
    // Charms 5 to 8 get the halo, since their number is passed as the tier; for purple_ring it can
    // show through the open middle of the band.
    for (int t = 1; t <= 8; ++t)
        out.push_back(icon(fmt("%s/luck_accessory/%d.png", root.c_str(), t), t, charms[t - 1]));
}

}  // namespace artgen
