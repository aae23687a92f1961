// Pictures of the rival sect carousel and the tournament: nine tall sect cards (a sky and
// ridge in the sect's colours, a name plate, tag plates and a reward panel), their nine
// challenge buttons, the arrow, the card glow, the large title frame and the two
// tournament illustrations.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// A card's outer ink edge, inner gold line and four gold corner curls.
struct CardFrame {
    double outer_radius, outer_width, inner_inset, inner_radius, curl_inset, curl_size;
};

// The outer edge refers to the filter id "e", so the caller must have defined that filter in `s`
// before the picture is used; card_svg and page_entry_svg both do. Call it last and outside any
// clip group, because the ink stroke is meant to lie over the cut edge of the scene.
void add_card_frame(Svg& s, double w, double h, const CardFrame& f) {
    s.add(rrect(6, 6, w - 12, h - 12, f.outer_radius,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%g\" filter=\"url(#e)\"", ink::INK,
                    f.outer_width)));
    s.add(rrect(f.inner_inset, f.inner_inset, w - 2 * f.inner_inset, h - 2 * f.inner_inset,
                f.inner_radius, fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\"", ink::GOLD)));
    const double c = f.curl_inset;
    // The two signs follow the corner: the first turns to -1 on the right side and the second to
    // -1 at the bottom, while the position is measured inwards from that corner by the same inset.
    s.add(corner_curl(c, c, f.curl_size, 1, 1, ink::GOLD_LIGHT, 3));
    s.add(corner_curl(w - c, c, f.curl_size, -1, 1, ink::GOLD_LIGHT, 3));
    s.add(corner_curl(c, h - c, f.curl_size, 1, -1, ink::GOLD_LIGHT, 3));
    s.add(corner_curl(w - c, h - c, f.curl_size, -1, -1, ink::GOLD_LIGHT, 3));
}

// sky and sky_deep are the ends of the sky gradient. ridge paints the hills and, mixed with ink,
// also the name and tag plates, so changing it shifts the plates too. accent fills the sun or moon
// and the clouds.
struct CardColours {
    const char* sky;
    const char* sky_deep;
    const char* ridge;
    const char* accent;
};

// Nine schemes: sword blue, armour iron, rose dawn, wood green, sun red, spring teal, storm
// violet, gold flame, moon silver.
constexpr CardColours SCHEMES[9] = {
    {"#9cc6e8", "#2d5b8a", "#1d3a5c", "#e8f2ff"}, {"#b8bcc4", "#4a5260", "#2a2f38", "#f0e6cc"},
    {"#f3c2a8", "#b0523f", "#6a2a22", "#fff0d6"}, {"#b9dcae", "#3d7a45", "#1f4a2a", "#f4f0c8"},
    {"#f6c27a", "#c0452a", "#6e2012", "#fff2c0"}, {"#a8e0d6", "#2b8a86", "#154a4a", "#eafff6"},
    {"#c7b6ea", "#5a3c9a", "#2c1b52", "#f2e8ff"}, {"#f5dd8a", "#c08a22", "#6a4610", "#fff6d0"},
    {"#d6dcef", "#6a7496", "#30384e", "#ffffff"}};

// Builds sect card `n`, which must be 1 to 9 because it picks SCHEMES[n - 1]. Later elements cover
// earlier ones, so the order is sky, hills, paper foot, plates, cells, frame. The three reward
// cells step by 112 from x 28 and are 107 wide, so the last ends at 359 and leaves the same 28 on
// the right.
std::string card_svg(int n) {
    const CardColours& c = SCHEMES[n - 1];
    const int w = 387, h = 869;
    Svg s(w, h);
    // The sun, clouds and ridges draw from this one generator in turn, so an extra draw placed
    // among them changes the ones after it. The seeds for layout (901 to 909), grain (921 to 929)
    // and edge (941 to 949) do not overlap between cards.
    Rng rng(900 + n);
    s.def(linear("sky", {{0, c.sky}, {1, c.sky_deep}}));
    s.def(linear("ridge", {{0, mix(c.ridge, c.sky_deep, 0.3)}, {1, c.ridge}}));
    s.def(linear("foot", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER_DEEP}}));
    s.def(paper_grain_filter("g", 920 + n, 0.12));
    s.def(ink_edge_filter("e", 940 + n, 2.0, 0.06));
    // A clipPath is never painted itself, so the rectangle is given no fill or stroke; only its
    // outline counts. It matches the sky rectangle drawn inside the group.
    s.add(fmt("<clipPath id=\"clip\">%s</clipPath>", rrect(8, 8, w - 16, h - 16, 26, "").c_str()));
    // Opens the group that cuts clouds and hills to the card's rounded outline. The closing tag is
    // added by hand further down, and anything added between the two is clipped.
    s.add("<g clip-path=\"url(#clip)\">");
    s.add(rrect(8, 8, w - 16, h - 16, 26, "fill=\"url(#sky)\""));
    // A moon or sun and drifting clouds over two ridges.
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"46\" fill=\"%s\" opacity=\"0.75\"/>",
              num(rng.range(90, 300)).c_str(), num(rng.range(250, 320)).c_str(), c.accent));
    for (int k = 0; k < 3; ++k)
        s.add(cloud(rng.range(60, 330), rng.range(220, 420), rng.range(90, 150), c.accent, c.ridge,
                    2.0, 0.55));
    // The farther ridge goes first, half transparent and tinted with the deep sky colour, then the
    // nearer one in the plain ridge colour. The paper foot is painted afterwards from y 600 down
    // and covers what falls below that line, so it has to stay after both.
    s.add(mountains(rng, 0, w, 600, 190, 3, "url(#ridge)", 0.55));
    s.add(mountains(rng, 0, w, 640, 130, 4, c.ridge, 0.9));
    // The reward panel and foot on paper.
    s.add(rrect(8, 600, w - 16, h - 608, 0, "fill=\"url(#foot)\" filter=\"url(#g)\""));
    // The group ends here so that the frame's ink edge, which reaches outside the clip outline, is
    // not cut off. The plates and cells lie well inside the card and need no clipping.
    s.add("</g>");
    // Name plate at the top and two tag plates beneath it.
    s.add(rrect(44, 44, w - 88, 92, 18,
                fmt("fill=\"%s\" opacity=\"0.88\" stroke=\"%s\" stroke-width=\"3\"",
                    mix(c.ridge, ink::INK, 0.3).c_str(), ink::GOLD_LIGHT)));
    // The left tag plate spans x 36 to 186 and the right one 196 to 352, which leaves a gap of 10
    // between them and nearly equal margins of 36 and 35 at the sides.
    s.add(rrect(36, 156, 150, 52, 14,
                fmt("fill=\"%s\" opacity=\"0.85\" stroke=\"%s\" stroke-width=\"2\"",
                    mix(c.ridge, ink::INK, 0.2).c_str(), ink::GOLD)));
    s.add(rrect(196, 156, 156, 52, 14,
                fmt("fill=\"%s\" opacity=\"0.85\" stroke=\"%s\" stroke-width=\"2\"",
                    mix(c.ridge, ink::INK, 0.2).c_str(), ink::GOLD)));
    // The reward cells.
    for (int k = 0; k < 3; ++k)
        s.add(rrect(28 + k * 112, 618, 107, 124, 14,
                    fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"", ink::PAPER_LIGHT,
                        ink::PAPER_SHADOW)));
    add_card_frame(s, w, h, {28, 8, 18, 20, 26, 40});
    return s.str();
}

// The chevron is symmetrical about y 60, half of the picture's height, with its tip at x 68, so it
// points right. Keep the upper and lower points paired when changing the shape.
std::string arrow_svg() {
    Svg s(80, 120);
    s.def(linear("f", {{0, ink::GOLD_LIGHT}, {1, ink::GOLD}}));
    s.add(
        fmt("<path d=\"M18,10 L68,60 L18,110 L8,98 L46,60 L8,22 Z\" fill=\"url(#f)\" "
            "stroke=\"%s\" stroke-width=\"4\" stroke-linejoin=\"round\"/>",
            ink::INK));
    return s.str();
}

// Has the same 387 by 869 size as a sect card, so it can be laid over one without an offset. The
// middle stays transparent and the light gathers near the rim.
std::string glow_svg() {
    Svg s(387, 869);
    // Here "g" names a gradient, while in the other pictures it names the paper grain filter. Ids
    // only have to be unique within one SVG, so the reuse does no harm as long as the pictures
    // stay separate documents.
    s.def(radial("g",
                 {{0, "#fff3c4@0"}, {0.72, "#fff3c4@0"}, {0.9, "#ffd980@0.55"}, {1, "#ffd980@0"}},
                 0.5, 0.5, 0.62));
    s.add(rrect(0, 0, 387, 869, 30, "fill=\"url(#g)\""));
    s.add(rrect(4, 4, 379, 861, 28,
                "fill=\"none\" stroke=\"#ffe7a0\" stroke-width=\"8\" opacity=\"0.8\""));
    return s.str();
}

std::string title_frame_svg() {
    Svg s(520, 120);
    s.def(linear("f", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER_DEEP}}));
    s.def(paper_grain_filter("g", 960, 0.12));
    // Fill and outline are separate paths because a filter acts on the whole element: a stroke on
    // this path would be roughened by the grain as well.
    s.add(
        "<path d=\"M40,20 H480 L510,60 L480,100 H40 L10,60 Z\" fill=\"url(#f)\" "
        "filter=\"url(#g)\"/>");
    s.add(
        fmt("<path d=\"M40,20 H480 L510,60 L480,100 H40 L10,60 Z\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"5\" stroke-linejoin=\"round\"/>",
            ink::INK));
    s.add(
        fmt("<path d=\"M48,30 H472 L494,60 L472,90 H48 L26,60 Z\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"2\"/>",
            ink::GOLD));
    // The two clouds mirror each other about the middle of the 520 wide frame: 70 from the left
    // and 520 - 450 = 70 from the right.
    s.add(cloud(70, 60, 60, ink::JADE_LIGHT, ink::JADE_DEEP, 2, 0.8));
    s.add(cloud(450, 60, 60, ink::JADE_LIGHT, ink::JADE_DEEP, 2, 0.8));
    return s.str();
}

// A cultivator in a flowing robe, feet at (x, foot), `h` tall, facing right (or left),
// a sword held out before him when `armed`.
std::string robed_figure(double x, double foot, double h, const char* robe, bool facing_right,
                         bool armed) {
    // The figure is drawn in its own coordinates, with the feet at 0,0, up being negative y, and
    // facing right. The topknot ends near -88, so a figure with `h` 96 comes out about 85 high.
    const std::string ink_ = ink::INK;
    std::string body;
    body += fmt(
        "<path d=\"M-9,-62 C-18,-44 -30,-24 -34,-2 C-24,2 -10,-6 -4,0 C4,-6 14,2 22,-2 C16,-24 "
        "12,-44 9,-62 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\"/>",
        robe, ink_.c_str());
    // the sleeve and sash streaming back in the wind
    body +=
        fmt("<path d=\"M-8,-58 C-26,-56 -40,-46 -52,-34 C-40,-38 -26,-40 -12,-42 Z\" fill=\"%s\" "
            "stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>",
            robe, ink_.c_str());
    body +=
        fmt("<path d=\"M-6,-44 C-22,-40 -36,-30 -48,-14\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"2.5\" stroke-linecap=\"round\"/>",
            ink::GOLD_LIGHT);
    body += fmt("<path d=\"M-9,-44 L9,-44\" stroke=\"%s\" stroke-width=\"4\"/>", ink::GOLD);
    // The arm takes the robe's colour so that it reads as a sleeve, and the blade is drawn after
    // it. The blade's tip lies near (72, -68), well beyond the body, so an armed figure needs free
    // room in front of it.
    if (armed) {
        body +=
            fmt("<path d=\"M6,-58 C14,-56 22,-54 28,-52\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"7\" stroke-linecap=\"round\"/>",
                robe);
        body +=
            fmt("<path d=\"M28,-52 L70,-70 L72,-66 L30,-49 Z\" fill=\"#eef6fa\" stroke=\"%s\" "
                "stroke-width=\"2\" stroke-linejoin=\"round\"/>"
                "<path d=\"M25,-56 L33,-46\" stroke=\"%s\" stroke-width=\"4\" "
                "stroke-linecap=\"round\"/>",
                ink_.c_str(), ink::GOLD_DEEP);
    } else {
        // hands folded before the chest
        body +=
            fmt("<circle cx=\"4\" cy=\"-50\" r=\"4\" fill=\"#f3d8bc\" stroke=\"%s\" "
                "stroke-width=\"2\"/>",
                ink_.c_str());
    }
    body += fmt(
        "<circle cx=\"0\" cy=\"-72\" r=\"9\" fill=\"#f3d8bc\" stroke=\"%s\" stroke-width=\"2.5\"/>"
        "<path d=\"M-9,-74 C-8,-84 8,-84 9,-74 C4,-79 -4,-79 -9,-74 Z\" fill=\"%s\" "
        "stroke=\"%s\" stroke-width=\"2\"/>"
        "<circle cx=\"-1\" cy=\"-84\" r=\"4.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
        ink_.c_str(), ink_.c_str(), ink_.c_str(), ink_.c_str(), ink_.c_str());
    // One factor sizes the figure, and a negative x factor turns it to the left. Since the feet
    // are at the origin, mirroring leaves them at `x`. Stroke widths shrink along with the figure:
    // at `h` 62 a line of 3 becomes 1.86.
    const double k = h / 100.0;
    return fmt("<g transform=\"translate(%s %s) scale(%s %s)\">%s</g>", num(x).c_str(),
               num(foot).c_str(), fmt("%.3f", facing_right ? k : -k).c_str(),
               fmt("%.3f", k).c_str(), body.c_str());
}

// The tournament's two illustrations. The team event: a terrace on the peaks under pennants,
// a gate behind, two lines of disciples facing each other. The single duel: two swordsmen
// on a cliff under the moon, their sword light meeting between them.
std::string illustration_svg(bool team) {
    // Both scenes share the canvas, clip, gradient ids and border; `team` chooses the seed, the
    // sky colours and what is drawn inside the group. The group is opened before the branch and
    // closed after it, so neither branch may close it.
    Svg s(560, 300);
    Rng rng(team ? 970 : 971);
    s.def(linear("sky", {{0, team ? "#f8e2b0" : "#aebfe0"},
                         {0.65, team ? "#eaa66a" : "#52689a"},
                         {1, team ? "#b8583a" : "#2a3a62"}}));
    s.def(linear("stone", {{0, "#e8dcc2"}, {1, "#a8977a"}}));
    s.def(radial("burst", {{0, "#ffffff@0.95"}, {0.35, "#fff2b8@0.7"}, {1, "#fff2b8@0"}}));
    s.def(blur_filter("soft", 6));
    s.def(
        "<clipPath id=\"card\"><rect x=\"0\" y=\"0\" width=\"560\" height=\"300\" "
        "rx=\"24\"/></clipPath>");
    s.add("<g clip-path=\"url(#card)\">");
    s.add(rrect(0, 0, 560, 300, 24, "fill=\"url(#sky)\""));
    if (team) {
        s.add(fmt("<circle cx=\"440\" cy=\"70\" r=\"34\" fill=\"#fff0c0\" opacity=\"0.9\"/>"));
        // The ridges run from -20 to 580, past both sides of the 560 wide picture, so their ends
        // fall outside the visible area.
        s.add(mountains(rng, -20, 580, 200, 130, 6, "#c98a62", 0.55));
        s.add(mountains(rng, -20, 580, 230, 90, 5, "#8a4a30", 0.75));
        s.add(cloud(110, 120, 120, "#fff6e4", "#c98a62", 2, 0.85));
        s.add(cloud(470, 150, 100, "#fff6e4", "#c98a62", 2, 0.8));
        // The gate (pailou) behind the terrace: two pillars, a beam and a roof.
        s.add(
            fmt("<g stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\">"
                "<path d=\"M232,214 V128 H244 V214 Z M316,214 V128 H328 V214 Z\" fill=\"%s\"/>"
                "<path d=\"M220,128 H340 V140 H220 Z\" fill=\"%s\"/>"
                "<path d=\"M206,118 C240,108 320,108 354,118 L344,102 C310,94 250,94 216,102 Z\" "
                "fill=\"%s\"/>"
                "<path d=\"M262,140 H298 V156 H262 Z\" fill=\"%s\"/></g>",
                ink::INK, ink::CINNABAR, ink::CINNABAR_DEEP, ink::JADE_DEEP, ink::GOLD));
        // The terrace and its steps.
        s.add(
            fmt("<path d=\"M40,214 L520,214 L540,240 L20,240 Z\" fill=\"url(#stone)\" "
                "stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\"/>"
                "<path d=\"M20,240 L540,240 L556,262 L4,262 Z\" fill=\"#b8a684\" stroke=\"%s\" "
                "stroke-width=\"3\" stroke-linejoin=\"round\"/>",
                ink::INK, ink::INK));
        // Three pennants on each side, clear of the gate.
        const double poles[6] = {36, 96, 156, 366, 426, 486};
        // The flags fly 40 to the right of their poles, so the two sides are not mirrored. The
        // third left pole at 156 has its flag end at 196, before the gate's roof begins at 206,
        // and the first right pole at 366 stands past the roof's end at 354. Check both limits
        // when moving a pole.
        for (int k = 0; k < 6; ++k) {
            double x = poles[k];
            const char* flag = k < 3 ? ink::JADE : ink::CINNABAR;
            s.add(fmt("<path d=\"M%s,214 V92\" stroke=\"%s\" stroke-width=\"3.5\"/>",
                      num(x).c_str(), ink::INK));
            s.add(
                fmt("<path d=\"M%s,94 C%s,98 %s,90 %s,100 L%s,122 C%s,114 %s,120 %s,116 Z\" "
                    "fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
                    num(x).c_str(), num(x + 16).c_str(), num(x + 28).c_str(), num(x + 40).c_str(),
                    num(x + 36).c_str(), num(x + 24).c_str(), num(x + 12).c_str(), num(x).c_str(),
                    flag, ink::INK));
        }
        // Two lines of disciples, jade on the left and cinnabar on the right, facing in.
        for (int i = 0; i < 3; ++i) {
            // The x positions mirror about 280: 120, 154, 188 on the left and 440, 406, 372 on the
            // right. Only the innermost of each line (i = 2) is armed. At height 58 its sword tip
            // reaches about 230, just short of the gate pillar at 232.
            s.add(robed_figure(120 + i * 34, 214, 62 - i * 2, ink::JADE, true, i == 2));
            s.add(robed_figure(440 - i * 34, 214, 62 - i * 2, ink::CINNABAR, false, i == 2));
        }
    } else {
        s.add(fmt("<circle cx=\"280\" cy=\"78\" r=\"46\" fill=\"#f4f0dc\" opacity=\"0.95\"/>"));
        s.add(mountains(rng, -20, 580, 200, 120, 6, "#3a4c78", 0.6));
        s.add(mountains(rng, -20, 580, 240, 80, 5, "#22304f", 0.8));
        s.add(cloud(100, 150, 110, "#dfe6f4", "#3a4c78", 2, 0.8));
        s.add(cloud(470, 130, 110, "#dfe6f4", "#3a4c78", 2, 0.8));
        // The cliff top they stand on, a pine leaning out at its edge.
        s.add(
            fmt("<path d=\"M60,300 L90,222 C160,208 400,208 470,222 L500,300 Z\" "
                "fill=\"url(#stone)\" stroke=\"%s\" stroke-width=\"3\" "
                "stroke-linejoin=\"round\"/>",
                ink::INK));
        s.add(
            fmt("<path d=\"M470,224 C488,196 500,170 530,150\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"7\" stroke-linecap=\"round\"/>",
                ink::INK_SOFT));
        // The needle clusters climb along the leaning trunk, at (494,178), (510,164) and
        // (526,150), which ends near the trunk's tip at (530,150).
        for (int k = 0; k < 3; ++k)
            s.add(fmt(
                "<ellipse cx=\"%s\" cy=\"%s\" rx=\"22\" ry=\"8\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2\"/>",
                num(494 + k * 16).c_str(), num(178 - k * 14).c_str(), ink::JADE_DEEP, ink::INK));
        // The sword light meeting between them.
        s.add("<circle cx=\"280\" cy=\"150\" r=\"60\" fill=\"url(#burst)\"/>");
        // The blurred arcs come before the swordsmen, so the figures and blades stay sharp on top
        // of the light.
        s.add(
            fmt("<path d=\"M214,168 C240,140 262,132 282,136 M346,168 C320,140 298,132 "
                "278,136\" fill=\"none\" stroke=\"#dff6ff\" stroke-width=\"8\" "
                "stroke-linecap=\"round\" opacity=\"0.85\" filter=\"url(#soft)\"/>"));
        // The placing makes the blades almost meet in the burst at (280,150). With a scale of 0.96
        // the left tip lands at x 200 + 72 * 0.96, about 269, and the right one at about 291, both
        // close to y 150. Moving or resizing a figure means moving the light as well.
        s.add(robed_figure(200, 216, 96, ink::JADE, true, true));
        s.add(robed_figure(360, 216, 96, ink::CINNABAR, false, true));
    }
    s.add("</g>");
    // Drawn after the clip group closes. Its stroke of 6, centred 3 in from the edge, covers 0 to
    // 6 and so sits flush with the picture's border.
    s.add(
        rrect(3, 3, 554, 294, 22, fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"6\"", ink::INK)));
    return s.str();
}

// Words drawn into a picture: light with a dark rim.
std::string words(double x, double y, double size, const std::string& text_, const char* rim,
                  double rim_width = 6) {
    // paint-order puts the stroke beneath the fill, so a wide rim does not eat into the thin
    // strokes of the characters. Half of the rim shows outside the letters: a rim of 7 adds 3.5
    // around them.
    return text(x, y, size, text_,
                fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" paint-order=\"stroke\" "
                    "font-weight=\"bold\"",
                    ink::PAPER_LIGHT, rim, num(rim_width).c_str()));
}

// The challenge page's title plate with its word.
std::string page_title_svg() {
    Svg s(500, 130);
    s.def(linear("f", {{0, ink::JADE}, {1, ink::JADE_DARK}}));
    s.def(paper_grain_filter("g", 1010, 0.06));
    // Held once because the filled plate and its ink outline must follow the same shape; the gold
    // line further in has its own path and has to be adjusted by hand.
    const char* shape = "M46,22 H454 L488,65 L454,108 H46 L12,65 Z";
    s.add(fmt("<path d=\"%s\" fill=\"url(#f)\" filter=\"url(#g)\"/>", shape));
    s.add(
        fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"6\" "
            "stroke-linejoin=\"round\"/>",
            shape, ink::INK));
    s.add(
        fmt("<path d=\"M56,33 H444 L469,65 L444,97 H56 L31,65 Z\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"2.5\"/>",
            ink::GOLD_LIGHT));
    s.add(cloud(86, 66, 56, ink::GOLD_LIGHT, ink::GOLD_DEEP, 2, 0.85));
    s.add(cloud(414, 66, 56, ink::GOLD_LIGHT, ink::GOLD_DEEP, 2, 0.85));
    s.add(words(250, 86, 56, "挑战", ink::JADE_DARK, 7));
    return s.str();
}

// An entry of the challenge page: a scene in a lacquered frame, the entry's name on a
// plate and a line beneath. The sect challenge shows crossed swords over ridges; the
// expedition a boat on a misty sea.
std::string page_entry_svg(bool sect) {
    // The left side is kept for the name plate, which ends at x 386, so the swords and the boat
    // are both placed around x 530. The scene is clipped, then the plates, words and frame are
    // laid over it.
    const int w = 700, h = 360;
    Svg s(w, h);
    Rng rng(sect ? 1020 : 1021);
    // Both arms spell out the vector type because a braced list cannot be an operand of the
    // conditional operator.
    s.def(linear(
        "sky", sect ? std::vector<std::pair<double, std::string>>{{0, "#f6dfa8"}, {1, "#c4683c"}}
                    : std::vector<std::pair<double, std::string>>{{0, "#cfe6ee"}, {1, "#2f6a86"}}));
    s.def(linear("plate", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER_DEEP}}));
    s.def(paper_grain_filter("g", sect ? 1030 : 1031, 0.12));
    s.def(ink_edge_filter("e", sect ? 1040 : 1041, 2.0, 0.06));
    s.add(
        fmt("<clipPath id=\"clip\">%s</clipPath>", rrect(10, 10, w - 20, h - 20, 30, "").c_str()));
    s.add("<g clip-path=\"url(#clip)\">");
    s.add(rrect(10, 10, w - 20, h - 20, 30, "fill=\"url(#sky)\""));
    if (sect) {
        s.add(
            fmt("<circle cx=\"560\" cy=\"96\" r=\"52\" fill=\"%s\" opacity=\"0.8\"/>", "#fff1c8"));
        s.add(mountains(rng, 0, w, 270, 150, 5, "#8a4a2a", 0.55));
        s.add(mountains(rng, 0, w, 330, 110, 6, "#5a2a1a", 0.9));
        // Two crossed swords.
        for (int side = 0; side < 2; ++side) {
            double sx = side ? -1 : 1;
            // The first sword runs from x 460 at the hilt to 600 at the tip and the second the
            // other way, so they cross at (530, 205). A pale line of 5 over an ink line of 11
            // leaves a dark rim of 3 on either side.
            double x0 = 530 - 70 * sx, x1 = 530 + 70 * sx;
            s.add(
                fmt("<path d=\"M%s,300 L%s,110\" stroke=\"%s\" stroke-width=\"11\" "
                    "stroke-linecap=\"round\"/>",
                    num(x0).c_str(), num(x1).c_str(), ink::INK));
            s.add(
                fmt("<path d=\"M%s,300 L%s,110\" stroke=\"%s\" stroke-width=\"5\" "
                    "stroke-linecap=\"round\"/>",
                    num(x0).c_str(), num(x1).c_str(), "#e8f2ff"));
            double gx = x0 + (x1 - x0) * 0.2;
            s.add(
                fmt("<path d=\"M%s,248 L%s,276\" stroke=\"%s\" stroke-width=\"9\" "
                    "stroke-linecap=\"round\"/>",
                    num(gx - 22).c_str(), num(gx + 22).c_str(), ink::GOLD));
        }
    } else {
        s.add(cloud(520, 90, 150, "#f4fbff", "#6a8ea0", 2, 0.7));
        s.add(cloud(620, 150, 110, "#f4fbff", "#6a8ea0", 2, 0.6));
        for (int k = 0; k < 5; ++k) {
            double y = 236 + k * 24;
            std::string d = fmt("M0,%s", num(y).c_str());
            // The loop adds a wave for x = 0, 70 and so on up to 700, eleven in total, so the line
            // runs to 770. The surplus past the right edge is removed by the clip.
            for (int x = 0; x <= w; x += 70) d += " q35,-14 70,0";
            s.add(
                fmt("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\" "
                    "opacity=\"%s\"/>",
                    d.c_str(), k % 2 ? "#eaf6fb" : "#1d4a60", num(0.55 + 0.08 * k).c_str()));
        }
        // A boat with a sail.
        s.add(
            fmt("<path d=\"M430,250 H630 L600,284 H460 Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"5\" stroke-linejoin=\"round\"/>",
                "#6a3a1e", ink::INK));
        s.add(fmt("<path d=\"M530,250 V112\" stroke=\"%s\" stroke-width=\"6\"/>", ink::INK));
        // The sail's straight edge stands at x 536, 6 right of the mast's centre line, so the mast
        // stays visible beside it. The hull, mast and sail come after the waves and hide those
        // behind them.
        s.add(
            fmt("<path d=\"M536,118 Q600,170 536,238 Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"4\"/>",
                ink::PAPER_LIGHT, ink::INK));
    }
    s.add("</g>");
    // The name plate and its line.
    s.add(rrect(
        46, 92, 340, 118, 22,
        fmt("fill=\"url(#plate)\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#g)\"", ink::INK)));
    // The gold line lies 12 inside the plate on all sides: 46 + 12 = 58 and 340 - 24 = 316. The
    // words use x 216, the plate's middle (46 + 340 / 2), so moving the plate means changing all
    // three.
    s.add(rrect(58, 104, 316, 94, 16,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"", ink::GOLD)));
    s.add(text(216, 172, 64, sect ? "宗门挑战" : "虚海远征",
               fmt("fill=\"%s\" font-weight=\"bold\"", ink::INK)));
    s.add(rrect(
        46, 232, 340, 52, 18,
        fmt("fill=\"%s\" opacity=\"0.82\" stroke=\"%s\" stroke-width=\"3\"", ink::INK, ink::GOLD)));
    s.add(text(216, 268, 28, sect ? "挑战敌宗 · 夺取资源" : "驾舟出海 · 探寻遗珍",
               fmt("fill=\"%s\"", ink::GOLD_LIGHT)));
    // The ink stroke of 9 covers 1.5 to 10.5 from the edge, which hides the scene's clip edge at
    // 10.
    add_card_frame(s, w, h, {32, 9, 20, 22, 30, 44});
    return s.str();
}

}  // namespace

// Appends to `out` and leaves what is already there. The width and height in an entry are repeated
// by hand from the size its drawing function gives to Svg, so the two must be changed together.
void add_challenge(Pictures& out) {
    out.push_back({"UI控件/挑战/挑战标题.png", 500, 130, page_title_svg()});
    out.push_back({"UI控件/挑战/宗门挑战入口.png", 700, 360, page_entry_svg(true)});
    out.push_back({"UI控件/挑战/虚海远征入口.png", 700, 360, page_entry_svg(false)});
    {
        Picture back =
            button_picture("UI控件/挑战/返回按钮.png", 240, 86, ButtonKind::Primary, 1050);
        // button_picture returns a finished document, so the word has to go in before its last
        // closing tag; placed there it is painted on top of the button. If the tag were absent,
        // rfind would give npos and insert would throw std::out_of_range.
        back.svg.insert(back.svg.rfind("</svg>"), words(120, 56, 40, "返回", ink::JADE_DARK));
        out.push_back(back);
    }
    // One number ties a card to its button: card 4 is "4.png" and its button "4-4.png". Cards 3, 6
    // and 9 get the Primary button and the others the Secondary one, and the button seeds run from
    // 981 to 989.
    for (int n = 1; n <= 9; ++n) {
        out.push_back({"UI控件/宗门挑战/" + std::to_string(n) + ".png", 387, 869, card_svg(n)});
        out.push_back(button_picture(
            "UI控件/宗门挑战/" + std::to_string(n) + "-" + std::to_string(n) + ".png", 240, 86,
            n % 3 == 0 ? ButtonKind::Primary : ButtonKind::Secondary, 980 + n));
    }
    out.push_back({"UI控件/宗门挑战/右箭头.png", 80, 120, arrow_svg()});
    out.push_back({"UI控件/宗门挑战/卡片光效层.png", 387, 869, glow_svg()});
    out.push_back({"UI控件/挑战/大标题框.png", 520, 120, title_frame_svg()});
    out.push_back({"UI控件/宗门大比/宗门大比插画.png", 560, 300, illustration_svg(true)});
    out.push_back({"UI控件/宗门大比/单人战插画.png", 560, 300, illustration_svg(false)});
}

}  // namespace artgen
