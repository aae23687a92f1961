// The character detail's equipment figures: a cultivator standing at full length in long
// robes, hands folded in the sleeves, one man and one woman, drawn for the 310 x 570 place
// the equipment page gives them (feet on the paper's shadow, head clear of the top slots).

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Filled in during static initialisation, so the drawing functions here must not be called from
// another file's static initialiser.
const std::string INK = ink::INK;

std::string P(double x, double y) {
    return num(x) + "," + num(y);
}
// Builds a filled shape with the ink outline. The fill is a colour or a reference such as
// url(#robe), which needs a definition of that id on the same Svg. The extra text goes into the
// tag as it stands, so it has to be whole attributes or empty.
std::string stroke_path(const std::string& d, const std::string& fill, double width,
                        const std::string& extra = "") {
    // The temporary strings behind the num(...).c_str() calls live until fmt has returned. Storing
    // such a pointer in a variable first would leave it dangling.
    return fmt(
        "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\" %s/>",
        d.c_str(), fill.c_str(), INK.c_str(), num(width).c_str(), extra.c_str());
}
// An open line for cloth folds and the nose. It needs fill none because SVG fills even an unclosed
// path, in black by default.
std::string fold(const std::string& d, double width = 2.2, double opacity = 0.45) {
    return fmt(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" opacity=\"%s\" "
        "stroke-linecap=\"round\"/>",
        d.c_str(), INK.c_str(), num(width).c_str(), num(opacity).c_str());
}

// The build and colours of one figure. It is filled by position, so reordering the fields swaps
// colours without a compile error, the seven pointers being alike. They are not owned and must
// outlive the call to figure, which string literals do.
struct FigureLook {
    // Sets the body's proportions as well as the parts drawn: back hair, shawl, cheeks and bun, or
    // the crowned topknot.
    bool female;
    const char* robe;       // the outer robe
    const char* robe_deep;  // its shade
    const char* skirt;      // the under robe showing at the hem
    const char* trim;       // collar and sleeve bands
    const char* sash;
    const char* hair;
    // A base tone: the ears use it flat, the face and hands get a gradient made from it, and the
    // neck a mix.
    const char* skin;
};

// Draws one figure from back to front: what is added later covers what is already there, so moving
// a block changes which part lies on top. Shapes are placed by offsets from cx, and paired parts
// are mirrored with side = -1 and 1. The gradient and filter ids belong to this one Svg, so both
// figures can use the same names.
std::string figure(const FigureLook& k) {
    const double cx = 155;
    // Both this and hem are half-widths measured from cx. The woman's hem runs from 155 - 112 = 43
    // to 267 and the man's from 59 to 251, inside the width of 310.
    const double shoulder = k.female ? 50 : 60;
    const double hem = k.female ? 112 : 96;
    Svg s(310, 570);
    s.def(ink_edge_filter("edge", k.female ? 83 : 71, 2.2, 0.05));
    s.def(paper_grain_filter("grain", k.female ? 19 : 17, 0.14, 0.9));
    s.def(linear("robe", {{0, mix(k.robe, "#ffffff", 0.12)}, {0.6, k.robe}, {1, k.robe_deep}}, 0, 0,
                 0.3, 1));
    s.def(linear("skirt", {{0, mix(k.skirt, "#ffffff", 0.2)}, {1, k.skirt}}));
    s.def(linear("skin", {{0, mix(k.skin, "#ffffff", 0.15)}, {1, mix(k.skin, "#c98f6a", 0.2)}}));
    // The glow behind the figure; the @ suffix is a stop's opacity, so it fades from 0.35 to
    // nothing. The second stop wraps robe in std::string because two character pointers cannot be
    // joined with +.
    s.def(radial("aura",
                 {{0, mix(k.robe, "#ffffff", 0.6) + "@0.35"}, {1, std::string(k.robe) + "@0"}}, 0.5,
                 0.45, 0.5));
    s.add(fmt("<ellipse cx=\"155\" cy=\"300\" rx=\"150\" ry=\"270\" fill=\"url(#aura)\"/>"));

    // Long hair behind the back (the woman's to the waist).
    if (k.female)
        s.add(stroke_path("M" + P(cx - 40, 70) + " C" + P(cx - 62, 140) + " " + P(cx - 60, 230) +
                              " " + P(cx - 44, 300) + " L" + P(cx + 44, 300) + " C" +
                              P(cx + 60, 230) + " " + P(cx + 62, 140) + " " + P(cx + 40, 70) + " Z",
                          k.hair, 3, "filter=\"url(#edge)\""));

    // The under robe at the hem, then the outer robe from the shoulders down.
    s.add(stroke_path("M" + P(cx - hem + 6, 520) + " L" + P(cx + hem - 6, 520) + " L" +
                          P(cx + hem - 2, 548) + " L" + P(cx - hem + 2, 548) + " Z",
                      "url(#skirt)", 3));
    // Runs down the left side, along the hem and up the right, with the left offsets repeated on
    // the right; change both or the robe goes lopsided. For the man it passes (135, 140), (89,
    // 210), (59, 530), (251, 530), (221, 210) and (175, 140). The hem overlaps the under robe,
    // which starts at 520, so no gap opens.
    const std::string body =
        "M" + P(cx - 20, 140) + " C" + P(cx - shoulder, 144) + " " + P(cx - shoulder - 8, 168) +
        " " + P(cx - shoulder - 6, 210) + " C" + P(cx - shoulder - 10, 330) + " " +
        P(cx - hem + 6, 440) + " " + P(cx - hem, 530) + " C" + P(cx - 40, 540) + " " +
        P(cx + 40, 540) + " " + P(cx + hem, 530) + " C" + P(cx + hem - 6, 440) + " " +
        P(cx + shoulder + 10, 330) + " " + P(cx + shoulder + 6, 210) + " C" +
        P(cx + shoulder + 8, 168) + " " + P(cx + shoulder, 144) + " " + P(cx + 20, 140) + " Z";
    s.add(stroke_path(body, "url(#robe)", 4, "filter=\"url(#edge)\""));
    // The same outline again without a stroke, so the grain lies over the robe and the ink line is
    // not doubled.
    s.add(
        fmt("<path d=\"%s\" fill=\"#000\" filter=\"url(#grain)\" opacity=\"0.2\"/>", body.c_str()));
    // The front opening of the outer robe, its trim, and the folds of the skirt.
    s.add(stroke_path("M" + P(cx + 6, 250) + " C" + P(cx + 14, 360) + " " + P(cx + 22, 450) + " " +
                          P(cx + 28, 536) + " L" + P(cx + 44, 535) + " C" + P(cx + 36, 450) + " " +
                          P(cx + 26, 360) + " " + P(cx + 18, 250) + " Z",
                      k.trim, 2.6));
    // Here dx is the offset at the hem, and the smaller factors higher up make the folds fan out:
    // for -60 the line starts at x = 122 and ends at 95. The gap between -30 and 62 leaves room
    // for the trim band, which reaches cx + 44.
    for (double dx : {-60.0, -30.0, 62.0, 84.0})
        s.add(fold("M" + P(cx + dx * 0.55, 300) + " C" + P(cx + dx * 0.7, 400) + " " +
                   P(cx + dx * 0.85, 460) + " " + P(cx + dx, 528)));

    // Neck, cross collar (left over right) and the sash with its jade and tassel.
    s.add(fmt("<path d=\"M%s L%s L%s L%s Z\" fill=\"%s\"/>", P(cx - 13, 118).c_str(),
              P(cx + 13, 118).c_str(), P(cx + 15, 152).c_str(), P(cx - 15, 152).c_str(),
              mix(k.skin, "#b57a58", 0.25).c_str()));
    // The inner collar between the two bands. It covers the neck from y = 142 down, so it comes
    // after the neck and before the bands.
    s.add(fmt("<path d=\"M%s L%s L%s Z\" fill=\"%s\"/>", P(cx - 22, 142).c_str(),
              P(cx + 22, 142).c_str(), P(cx + 4, 206).c_str(),
              mix(k.trim, "#ffffff", 0.5).c_str()));
    s.add(stroke_path("M" + P(cx + 30, 142) + " L" + P(cx + 14, 142) + " L" + P(cx - 22, 196) +
                          " L" + P(cx - 10, 214) + " Z",
                      k.trim, 2.6));
    // Added after the other band, so it lies on top where they cross; swapping the two calls would
    // reverse that.
    s.add(stroke_path("M" + P(cx - 30, 142) + " L" + P(cx - 14, 142) + " L" + P(cx + 38, 206) +
                          " L" + P(cx + 28, 226) + " Z",
                      k.trim, 2.6));
    const double sash_y = k.female ? 226 : 246;
    s.add(stroke_path("M" + P(cx - shoulder - 4, sash_y) + " Q" + P(cx, sash_y + 10) + " " +
                          P(cx + shoulder + 4, sash_y) + " L" + P(cx + shoulder + 5, sash_y + 20) +
                          " Q" + P(cx, sash_y + 32) + " " + P(cx - shoulder - 5, sash_y + 20) +
                          " Z",
                      k.sash, 2.6));
    // Wide sleeves hanging from the shoulders, the hands folded where they meet.
    for (int side : {-1, 1}) {
        const double sx = cx + side * (shoulder + 4);
        // The sleeves stop 6 to 8 short of cx on both sides. The hands, 28 wide at y = 318, are
        // drawn afterwards and bridge the gap there.
        const std::string sleeve = "M" + P(sx - side * 8, 150) + " C" + P(sx + side * 26, 170) +
                                   " " + P(sx + side * 34, 260) + " " + P(sx + side * 30, 350) +
                                   " C" + P(sx + side * 24, 382) + " " + P(sx - side * 20, 392) +
                                   " " + P(cx + side * 8, 368) + " L" + P(cx + side * 6, 318) +
                                   " C" + P(cx + side * 26, 300) + " " + P(sx - side * 18, 250) +
                                   " " + P(sx - side * 14, 190) + " Z";
        s.add(stroke_path(sleeve, "url(#robe)", 3.6, "filter=\"url(#edge)\""));
        // The cuff follows the sleeve's lower curve backwards with the same control points, then
        // returns a little higher. A change to that curve has to be made here too, or the band
        // leaves the edge.
        s.add(stroke_path("M" + P(cx + side * 8, 368) + " C" + P(sx - side * 20, 392) + " " +
                              P(sx + side * 24, 382) + " " + P(sx + side * 30, 350) + " L" +
                              P(sx + side * 22, 342) + " C" + P(sx + side * 18, 368) + " " +
                              P(sx - side * 16, 376) + " " + P(cx + side * 8, 354) + " Z",
                          k.trim, 2.4));
        s.add(fold("M" + P(sx + side * 6, 200) + " C" + P(sx + side * 16, 260) + " " +
                   P(sx + side * 14, 300) + " " + P(sx + side * 8, 340)));
    }
    s.add(stroke_path("M" + P(cx - 14, 318) + " C" + P(cx - 14, 304) + " " + P(cx + 14, 304) + " " +
                          P(cx + 14, 318) + " L" + P(cx + 10, 336) + " L" + P(cx - 10, 336) + " Z",
                      "url(#skin)", 2.6));

    // The sash's jade hangs below the folded hands.
    s.add(fmt("<path d=\"M%s L%s\" stroke=\"%s\" stroke-width=\"2.4\"/>", P(cx - 18, 378).c_str(),
              P(cx - 18, 392).c_str(), ink::CINNABAR));
    // Centre 402 and radius 10 make the jade meet the cord, which ends at 392, and the tassel,
    // which starts at 412. Move the three together.
    s.add(
        fmt("<circle cx=\"%s\" cy=\"%s\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.4\"/>"
            "<circle cx=\"%s\" cy=\"%s\" r=\"3.5\" fill=\"%s\"/>",
            num(cx - 18).c_str(), num(402).c_str(), ink::JADE_LIGHT, INK.c_str(),
            num(cx - 18).c_str(), num(402).c_str(), mix(k.trim, "#ffffff", 0.4).c_str()));
    for (int t = -2; t <= 2; ++t)
        s.add(fmt("<path d=\"M%s L%s\" stroke=\"%s\" stroke-width=\"1.8\"/>",
                  P(cx - 18 + t, 412).c_str(), P(cx - 18 + t * 2.5, 446).c_str(), ink::CINNABAR));

    // Shoe tips under the hem.
    for (int side : {-1, 1})
        s.add(stroke_path("M" + P(cx + side * 16, 548) + " C" + P(cx + side * 16, 538) + " " +
                              P(cx + side * 44, 538) + " " + P(cx + side * 46, 552) + " L" +
                              P(cx + side * 14, 554) + " Z",
                          "#2a2420", 2.4));

    // The ribbon shawl floating round the woman's arms.
    if (k.female)
        s.add(fmt("<path d=\"M%s C%s %s %s C%s %s %s\" fill=\"none\" stroke=\"%s\" "
                  "stroke-width=\"9\" stroke-linecap=\"round\" opacity=\"0.85\"/>",
                  P(cx - 46, 196).c_str(), P(cx - 120, 240).c_str(), P(cx - 120, 330).c_str(),
                  P(cx - 132, 420).c_str(), P(cx - 140, 470).c_str(), P(cx - 120, 500).c_str(),
                  P(cx - 136, 540).c_str(), "#f3d7e0") +
              fmt("<path d=\"M%s C%s %s %s C%s %s %s\" fill=\"none\" stroke=\"%s\" "
                  "stroke-width=\"9\" stroke-linecap=\"round\" opacity=\"0.85\"/>",
                  P(cx + 46, 196).c_str(), P(cx + 120, 230).c_str(), P(cx + 112, 300).c_str(),
                  P(cx + 128, 360).c_str(), P(cx + 140, 410).c_str(), P(cx + 126, 450).c_str(),
                  P(cx + 138, 490).c_str(), "#f3d7e0"));

    // Head: ears, face, features, then the hair cap and its bun.
    const double hy = 84, fw = k.female ? 30 : 32, fh = k.female ? 36 : 38;
    // The ears come before the face, which then hides their inner part.
    for (int side : {-1, 1})
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"6\" ry=\"10\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2.2\"/>",
                num(cx + side * fw * 0.96).c_str(), num(hy + 4).c_str(), k.skin, INK.c_str()));
    // Mirrored about cx. The face runs from 84 - 38 = 46 to 122 for the man and from 48 to 120 for
    // the woman; the neck begins at 118, so the chin overlaps it.
    s.add(stroke_path(
        "M" + P(cx, hy - fh) + " C" + P(cx + fw * 1.05, hy - fh) + " " + P(cx + fw, hy - 6) + " " +
            P(cx + fw * 0.9, hy + fh * 0.3) + " C" + P(cx + fw * 0.7, hy + fh * 0.85) + " " +
            P(cx + 10, hy + fh) + " " + P(cx, hy + fh) + " C" + P(cx - 10, hy + fh) + " " +
            P(cx - fw * 0.7, hy + fh * 0.85) + " " + P(cx - fw * 0.9, hy + fh * 0.3) + " C" +
            P(cx - fw, hy - 6) + " " + P(cx - fw * 1.05, hy - fh) + " " + P(cx, hy - fh) + " Z",
        "url(#skin)", 2.8, "filter=\"url(#edge)\""));
    for (int side : {-1, 1}) {
        // The eyes move with the face width: 12.6 from the middle for the woman, 13.44 for the
        // man. Starting the strokes at ex - side * 9 puts the inner end first on both sides.
        const double ex = cx + side * fw * 0.42, ey = hy + 4;
        s.add(
            fmt("<path d=\"M%s Q%s %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.6\" "
                "stroke-linecap=\"round\"/>",
                P(ex - side * 9, ey).c_str(), P(ex, ey - 5).c_str(),
                P(ex + side * 9, ey - 1).c_str(), INK.c_str()));
        s.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"2.8\" ry=\"3.2\" fill=\"%s\"/>",
                  num(ex).c_str(), num(ey - 1).c_str(), INK.c_str()));
        s.add(
            fmt("<path d=\"M%s Q%s %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                P(ex - side * 9, ey - 11).c_str(), P(ex, ey - 15).c_str(),
                P(ex + side * 11, ey - 12).c_str(), k.hair, k.female ? "2.2" : "3.4"));
        if (k.female)
            s.add(
                fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"8\" ry=\"4\" fill=\"#e88a86\" "
                    "opacity=\"0.32\"/>",
                    num(ex + side * 3).c_str(), num(ey + 14).c_str()));
    }
    s.add(fold("M" + P(cx - 1, hy + 10) + " Q" + P(cx - 4, hy + 19) + " " + P(cx + 2, hy + 21), 1.6,
               0.7));
    s.add(
        fmt("<path d=\"M%s Q%s %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.4\" "
            "stroke-linecap=\"round\"/>",
            P(cx - 7, hy + 26).c_str(), P(cx, hy + 29).c_str(), P(cx + 7, hy + 26).c_str(),
            k.female ? "#b8444a" : "#8a3a30"));
    // The crown of the hair, 8 above the face: 38 for the man, 40 for the woman. Bun, pins, flower
    // and topknot are placed from it and follow the head's height.
    const double top = hy - fh - 8;
    // One closed shape, over the crown from temple to temple and back along the hairline. It must
    // follow the face, since it covers the forehead.
    s.add(stroke_path("M" + P(cx - fw - 3, hy + 4) + " C" + P(cx - fw - 8, top + 6) + " " +
                          P(cx - 20, top - 3) + " " + P(cx, top) + " C" + P(cx + 20, top - 3) +
                          " " + P(cx + fw + 8, top + 6) + " " + P(cx + fw + 3, hy + 4) + " C" +
                          P(cx + fw * 0.7, hy - fh * 0.55) + " " + P(cx + 7, hy - fh * 0.72) + " " +
                          P(cx, hy - fh * 0.6) + " C" + P(cx - 7, hy - fh * 0.72) + " " +
                          P(cx - fw * 0.7, hy - fh * 0.55) + " " + P(cx - fw - 3, hy + 4) + " Z",
                      k.hair, 2.6, "filter=\"url(#edge)\""));
    if (k.female) {
        // A high bun with a gold pin and a flower, locks falling before the shoulders.
        s.add(stroke_path("M" + P(cx - 26, top + 4) + " C" + P(cx - 34, top - 30) + " " +
                              P(cx + 34, top - 30) + " " + P(cx + 26, top + 4) + " Z",
                          k.hair, 2.6));
        s.add(
            fmt("<path d=\"M%s L%s\" stroke=\"%s\" stroke-width=\"3.4\" "
                "stroke-linecap=\"round\"/>",
                P(cx - 40, top - 14).c_str(), P(cx + 36, top - 2).c_str(), ink::GOLD));
        for (int p = 0; p < 5; ++p) {
            // A fifth of a full turn for each petal. At 6 from the centre with radius 5 the petals
            // overlap, so the gold dot is added after them to cover the middle.
            const double a = p * 6.2831853 / 5;
            s.add(
                fmt("<circle cx=\"%s\" cy=\"%s\" r=\"5\" fill=\"#f2b8c0\" stroke=\"%s\" "
                    "stroke-width=\"1.2\"/>",
                    num(cx + 24 + std::cos(a) * 6).c_str(), num(top - 14 + std::sin(a) * 6).c_str(),
                    INK.c_str()));
        }
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"3\" fill=\"%s\"/>", num(cx + 24).c_str(),
                  num(top - 14).c_str(), ink::GOLD));
        for (int side : {-1, 1})
            s.add(
                fmt("<path d=\"M%s C%s %s %s\" fill=\"none\" stroke=\"%s\" stroke-width=\"7\" "
                    "stroke-linecap=\"round\"/>",
                    P(cx + side * (fw + 1), hy).c_str(), P(cx + side * (fw + 10), hy + 50).c_str(),
                    P(cx + side * (fw + 2), hy + 80).c_str(),
                    P(cx + side * (fw + 10), hy + 116).c_str(), k.hair));
    } else {
        // A topknot under a gold crown, the hairpin through it.
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"15\" ry=\"13\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2.6\"/>",
                num(cx).c_str(), num(top - 8).c_str(), k.hair, INK.c_str()));
        s.add(stroke_path("M" + P(cx - 14, top - 2) + " L" + P(cx - 10, top - 24) + " L" +
                              P(cx + 10, top - 24) + " L" + P(cx + 14, top - 2) + " Z",
                          ink::GOLD, 2.2));
        s.add(
            fmt("<path d=\"M%s L%s\" stroke=\"%s\" stroke-width=\"3.4\" "
                "stroke-linecap=\"round\"/>",
                P(cx - 32, top - 12).c_str(), P(cx + 32, top - 16).c_str(), ink::GOLD_DEEP));
    }
    return s.str();
}

}  // namespace

// Appends the two finished pictures to out. The size beside each path repeats the 310 x 570 of the
// Svg in figure, so change them together.
void add_equipment_figures(Pictures& out) {
    const FigureLook man{false,     "#2c4a7a", "#182c4d", "#ece3c9",
                         "#f0e6cc", "#1a5a45", "#1b1714", "#f1d2b3"};
    const FigureLook woman{true,      "#b0506e", "#6e2a44", "#f6e6ec",
                           "#f7ecd8", "#c99a3c", "#231c17", "#f6dcc2"};
    out.push_back({"UI控件/角色详情/装备/装备男.png", 310, 570, figure(man)});
    out.push_back({"UI控件/角色详情/装备/装备女.png", 310, 570, figure(woman)});
}

}  // namespace artgen
