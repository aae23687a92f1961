// The sect home: a mountain terrace at dawn and its five buildings, each with a vertical
// name plate, a glow for hovering, drifting clouds and smoke.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds SVG text from sizes, colours and seeds, and appends each finished picture to the caller's
// list with its output path and pixel size. The building and gate painters each fill an Svg of
// their own: gradients and filters are registered by id, shapes are gathered in one string, and
// that string is wrapped in a single shadow group before the document is turned into text. The
// last function draws the backdrop and the small controls itself and calls the painters for the
// five buildings. Ids such as "e" or "sh" recur from picture to picture, which works because each
// picture has its own Svg.
struct Roof {
    // The three pointers are not owned; the callers here pass string literals, which outlive the
    // call. Tile and wall feed gradients, while trim is used flat for the columns.
    const char* tile;
    const char* wall;
    const char* trim;
};

// A hall of `tiers` roofs on a stone base, w x h.
std::string building(int w, int h, int tiers, const Roof& r, int seed,
                     const std::string& extra = "") {
    Svg s(w, h);
    s.def(linear("tile", {{0, mix(r.tile, "#ffffff", 0.25)}, {1, mix(r.tile, ink::INK, 0.35)}}));
    s.def(linear("wall", {{0, r.wall}, {1, mix(r.wall, ink::INK, 0.35)}}));
    s.def(linear("stone", {{0, "#d8cfc0"}, {1, "#8e8472"}}));
    // This is the one place the seed goes, and only the roof path uses this filter, so a new seed
    // changes the roof outlines and nothing else.
    s.def(ink_edge_filter("e", seed, 2.2));
    s.def(shadow_filter("sh", 6, 5, 0.35));
    s.def(radial("mist", {{0, "#fffaf0@0.9"}, {1, "#fffaf0@0"}}));
    double cx = w / 2.0;
    std::string g;
    // Terrace.
    double base_y = h * 0.86;
    // The platform is wider at its foot than at its top. At 310 x 260 the top edge runs from x
    // 43.4 to 266.6 at y 223.6, and the foot from 18.6 to 291.4 at y 254.
    g +=
        fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"url(#stone)\" stroke=\"%s\" "
            "stroke-width=\"3\"/>",
            num(w * 0.06).c_str(), num(h - 6).c_str(), num(w * 0.14).c_str(), num(base_y).c_str(),
            num(w * 0.86).c_str(), num(base_y).c_str(), num(w * 0.94).c_str(), num(h - 6).c_str(),
            ink::INK);
    // Step lines at one, two and three quarters of the way down. Moving out by 0.02 of the width
    // per quarter follows the slanted sides exactly, since four quarters make the 0.08 between top
    // and foot. Quarters 0 and 4 are left out because the outline already draws them.
    for (int i = 1; i < 4; ++i)
        g +=
            fmt("<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" stroke-width=\"1.5\" "
                "opacity=\"0.6\"/>",
                num(w * (0.14 - 0.02 * i)).c_str(), num(base_y + (h - 6 - base_y) * i / 4).c_str(),
                num(w * (0.86 + 0.02 * i)).c_str(), num(base_y + (h - 6 - base_y) * i / 4).c_str(),
                ink::INK);
    // Storeys from the bottom up.
    double storey_h = (base_y - h * 0.08) / (tiers + 0.3);
    double width = w * 0.66;
    // The running floor line: each pass draws one storey upwards from y and then lifts y to the
    // floor of the next. After the loop it is where the finial starts.
    double y = base_y;
    for (int t = 0; t < tiers; ++t) {
        double body_h = storey_h * 0.55;
        // Each storey loses a fifth of the ground width: 1, 0.8, 0.6. The sixth would come out at
        // zero, so tiers has to stay at 5 or less.
        double bw = width * (1 - t * 0.2);
        // Wall with columns and a door or windows.
        g += rrect(cx - bw / 2, y - body_h, bw, body_h, 2,
                   fmt("fill=\"url(#wall)\" stroke=\"%s\" stroke-width=\"3\"", ink::INK));
        // Four gaps make five columns, because the loop includes both ends. Dividing bw - 6 rather
        // than bw keeps the last 6 wide column flush with the right edge of the wall.
        int cols = 4;
        for (int c = 0; c <= cols; ++c)
            g += fmt("<rect x=\"%s\" y=\"%s\" width=\"6\" height=\"%s\" fill=\"%s\"/>",
                     num(cx - bw / 2 + c * (bw - 6) / cols).c_str(), num(y - body_h).c_str(),
                     num(body_h).c_str(), r.trim);
        // The ground storey gets a door that is 0.8 of the wall high and stands on the floor line.
        // Storeys above get two windows, mirrored about the centre by k = -1 and k = 1.
        if (t == 0)
            g += rrect(
                cx - bw * 0.12, y - body_h * 0.8, bw * 0.24, body_h * 0.8, 3,
                fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"", ink::GOLD_DEEP, ink::INK));
        else
            for (int k = -1; k <= 1; k += 2)
                g +=
                    rrect(cx + k * bw * 0.2 - bw * 0.07, y - body_h * 0.75, bw * 0.14, body_h * 0.5,
                          2, fmt("fill=\"#f6e6b0\" stroke=\"%s\" stroke-width=\"2\"", ink::INK));
        // Sweeping roof with upturned eaves.
        double ry = y - body_h;
        // The eaves pass the wall by 16% of its width on each side, and the upturned tips add a
        // fixed 8 pixels that do not scale with the building.
        double rw = bw * 1.32;
        double rh = storey_h * 0.42;
        // The outline starts at the raised left tip, dips to the eave, crosses to the right tip
        // and returns in one curve. The control point at 1.6 rh is never reached: the crest of the
        // curve lies halfway, about 1.03 rh above the wall.
        g +=
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z\" "
                "fill=\"url(#tile)\" "
                "stroke=\"%s\" stroke-width=\"3.5\" filter=\"url(#e)\"/>",
                num(cx - rw / 2 - 8).c_str(), num(ry - rh * 0.45).c_str(),
                num(cx - rw / 2 + 10).c_str(), num(ry + 4).c_str(), num(cx - rw / 2 + 24).c_str(),
                num(ry + 2).c_str(), num(cx + rw / 2 - 24).c_str(), num(ry + 2).c_str(),
                num(cx + rw / 2 - 10).c_str(), num(ry + 4).c_str(), num(cx + rw / 2 + 8).c_str(),
                num(ry - rh * 0.45).c_str(), num(cx).c_str(), num(ry - rh * 1.6).c_str(),
                num(cx - rw / 2 - 8).c_str(), num(ry - rh * 0.45).c_str(), ink::INK);
        // The gold line repeats the roof curve lower down. Its crest is 0.55 rh above the wall,
        // the height at which the next storey begins.
        g += fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>",
                 num(cx - rw / 2 + 6).c_str(), num(ry - rh * 0.2).c_str(), num(cx).c_str(),
                 num(ry - rh * 0.9).c_str(), num(cx + rw / 2 - 6).c_str(),
                 num(ry - rh * 0.2).c_str(), ink::GOLD);
        // Lifting by only 0.55 rh leaves the floor of the next storey below the roof's crest, so
        // the wall drawn later overlaps the roof and no gap opens. The finial's stem is rooted
        // inside the last roof in the same way.
        y = ry - rh * 0.55;
    }
    // Finial.
    g +=
        fmt("<path d=\"M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"4\"/><circle cx=\"%s\" "
            "cy=\"%s\" r=\"6\" "
            "fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
            num(cx).c_str(), num(y).c_str(), num(cx).c_str(), num(y - 16).c_str(), ink::INK,
            num(cx).c_str(), num(y - 20).c_str(), ink::GOLD, ink::INK);
    // One filter around the whole group gives the building a single shadow, instead of one per
    // wall and column falling on its neighbours.
    s.add("<g filter=\"url(#sh)\">" + g + "</g>");
    // Extra markup goes outside the group, so it takes no shadow and lies over the roofs. Its
    // coordinates are raw picture pixels and have to be written for the size passed in.
    s.add(extra);
    // Drawn last to veil the foot of the terrace. The lower part of the ellipse falls outside the
    // picture and is cut off.
    s.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"url(#mist)\"/>",
              num(cx).c_str(), num(h - 8).c_str(), num(w * 0.5).c_str(), num(h * 0.07).c_str()));
    return s.str();
}

std::string cave_gate(int w, int h, int seed) {
    Svg s(w, h);
    // The seed serves both this generator, which shapes the rock, and the ink filter, so changing
    // it alters the two together.
    Rng rng(static_cast<uint64_t>(seed));
    s.def(linear("rock", {{0, "#9aa89a"}, {1, "#3e4a42"}}));
    s.def(radial("portal", {{0, "#ffffff"}, {0.4, "#bff2ff"}, {1, "#2f6a8a"}}));
    s.def(ink_edge_filter("e", seed, 3));
    s.def(shadow_filter("sh", 6, 5, 0.35));
    std::string g =
        mountains(rng, w * 0.04, w * 0.96, h - 8, h * 0.85, 3, "url(#rock)", 1.0,
                  fmt("stroke=\"%s\" stroke-width=\"3.5\" filter=\"url(#e)\"", ink::INK));
    // The portal is painted over the rock, which makes it read as an opening. At 260 x 220 its
    // centre is (130, 145.2) with radii 41.6 and 48.4.
    g +=
        fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"url(#portal)\" stroke=\"%s\" "
            "stroke-width=\"4\"/>",
            num(w / 2.0).c_str(), num(h * 0.66).c_str(), num(w * 0.16).c_str(),
            num(h * 0.22).c_str(), ink::INK);
    g += fmt(
        "<path d=\"M%s,%s C%s,%s %s,%s %s,%s\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3\" "
        "opacity=\"0.8\"/>",
        num(w * 0.42).c_str(), num(h * 0.7).c_str(), num(w * 0.46).c_str(), num(h * 0.55).c_str(),
        num(w * 0.56).c_str(), num(h * 0.56).c_str(), num(w * 0.58).c_str(), num(h * 0.66).c_str());
    s.add("<g filter=\"url(#sh)\">" + g + "</g>");
    // The clouds follow the shadow group, so they cover the foot of the rock and cast no shadow
    // themselves.
    s.add(cloud(w * 0.25, h * 0.86, w * 0.4, ink::PAPER_LIGHT, ink::INK, 2.5, 0.9));
    s.add(cloud(w * 0.78, h * 0.9, w * 0.36, ink::PAPER_LIGHT, ink::INK, 2.5, 0.9));
    return s.str();
}

}  // namespace

void add_sect_home(Pictures& out) {
    {
        // The terrace behind the buildings: dawn over layered peaks.
        Svg s(750, 1334);
        // One generator serves both mountain ranges and the mist further down. An extra draw
        // anywhere shifts whatever is drawn from it afterwards.
        Rng rng(77);
        s.def(linear("sky", {{0, "#f6e6c4"}, {0.45, "#efd9b0"}, {1, "#cfe0cc"}}));
        s.def(paper_grain_filter("g", 77, 0.16, 0.7));
        s.def(blur_filter("soft", 3));
        s.def(blur_filter("mist", 16));
        s.def(radial("sun", {{0, "#fff6dc@0.95"}, {1, "#fff6dc@0"}}));
        s.def(linear("far", {{0, "#8fb4a2@0.8"}, {1, "#8fb4a2@0.1"}}));
        s.def(linear("near", {{0, "#4d7a66@0.9"}, {1, "#4d7a66@0.25"}}));
        // The opaque sky comes first and fills the whole canvas, as the picture is saved as a
        // JPEG, which has no transparency.
        s.add("<rect width=\"750\" height=\"1334\" fill=\"url(#sky)\" filter=\"url(#g)\"/>");
        s.add("<circle cx=\"520\" cy=\"250\" r=\"260\" fill=\"url(#sun)\"/>");
        // The far range is painted before the near one so that the near peaks cover it. Both run
        // from -20 to 770, past the 750 wide canvas, which keeps their blurred ends out of sight.
        s.add(mountains(rng, -20, 770, 520, 240, 4, "url(#far)", 0.7, "filter=\"url(#soft)\""));
        s.add(mountains(rng, -20, 770, 760, 220, 5, "url(#near)", 0.5, "filter=\"url(#soft)\""));
        // Terraces for the buildings: stone platforms where they stand.
        const double pads[5][4] = {{375, 555, 200, 26},
                                   {170, 835, 150, 22},
                                   {580, 835, 150, 22},
                                   {185, 1105, 140, 20},
                                   {565, 1105, 140, 20}};
        // A row of pads holds centre x, centre y and the two radii. The path coordinates below are
        // written by hand to meet these centres, so moving a pad means editing the paths too.
        for (auto& p : pads)
            s.add(
                fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"#b9b09a\" "
                    "stroke=\"%s\" stroke-width=\"3\" opacity=\"0.9\"/>",
                    num(p[0]).c_str(), num(p[1]).c_str(), num(p[2]).c_str(), num(p[3]).c_str(),
                    ink::INK_SOFT));
        // Stone paths between them.
        s.add(
            fmt("<path d=\"M375,560 C300,650 200,720 170,830 M375,560 C450,650 560,720 580,830 "
                "M170,840 C180,950 185,1000 185,1100 "
                "M580,840 C570,950 565,1000 565,1100 M185,1110 C300,1200 450,1200 565,1110\" "
                "fill=\"none\" stroke=\"#a89a7e\" "
                "stroke-width=\"18\" stroke-linecap=\"round\" opacity=\"0.55\"/>"));
        for (int i = 0; i < 6; ++i)
            s.add(
                fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"26\" fill=\"#fffaf0\" "
                    "opacity=\"0.5\" filter=\"url(#mist)\"/>",
                    num(rng.range(0, 750)).c_str(), num(rng.range(600, 1250)).c_str(),
                    num(rng.range(120, 240)).c_str()));
        out.push_back({"UI控件/宗门/宗门背景.jpg", 750, 1334, s.str()});
    }
    out.push_back({"UI控件/宗门/宗门大殿.png", 310, 260,
                   building(310, 260, 3, {"#1f5a46", "#b3382a", "#6e1c13"}, 1)});
    out.push_back({"UI控件/宗门/洞天世界建筑.png", 260, 220, cave_gate(260, 220, 2)});
    out.push_back({"UI控件/宗门/宗门灵产.png", 260, 220,
                   building(260, 220, 2, {"#2c4a7a", "#ebe4d4", "#8a6220"}, 3)});
    // The extra flame is placed for this 250 x 210 canvas, where its foot at y 80 meets the right
    // eave of the upper roof.
    out.push_back({"UI控件/宗门/淬灵阁.png", 250, 210,
                   building(250, 210, 2, {"#3a3a44", "#a33a2c", "#2a2622"}, 4,
                            "<path d=\"M190,80 C200,60 186,50 196,30 C206,50 214,60 204,80 Z\" "
                            "fill=\"#f08a3a\" stroke=\"#221b14\" stroke-width=\"2\"/>")});
    out.push_back(
        {"UI控件/宗门/丹鼎阁.png", 250, 210,
         building(
             250, 210, 2, {"#6b3a5e", "#ebe4d4", "#6b3a5e"}, 5,
             "<path d=\"M52,70 C44,54 60,46 52,30 M62,70 C70,56 56,48 64,34\" fill=\"none\" "
             "stroke=\"#fffaf0\" stroke-width=\"5\" stroke-linecap=\"round\" opacity=\"0.8\"/>")});
    {
        Svg s(350, 300);  // the hover glow behind a building
        s.def(radial("g", {{0, "#fff3c0@0.85"}, {0.6, "#f2d98e@0.35"}, {1, "#f2d98e@0"}}));
        // The radii are half the canvas, and the last gradient stop is fully transparent, so the
        // glow reaches zero exactly at the picture's sides.
        s.add("<ellipse cx=\"175\" cy=\"150\" rx=\"175\" ry=\"150\" fill=\"url(#g)\"/>");
        out.push_back({"UI控件/宗门/建筑光.png", 350, 300, s.str()});
    }
    {
        Svg s(80, 140);  // a vertical name plate
        s.def(linear("p", {{0, "#2f8a68"}, {1, "#134a38"}}));
        s.def(ink_edge_filter("e", 9, 1.6));
        s.add(rrect(
            6, 4, 68, 132, 8,
            fmt("fill=\"url(#p)\" stroke=\"%s\" stroke-width=\"4\" filter=\"url(#e)\"", ink::INK)));
        s.add(rrect(12, 10, 56, 120, 5,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\"", ink::GOLD_LIGHT)));
        s.add(
            fmt("<rect x=\"2\" y=\"0\" width=\"76\" height=\"8\" rx=\"3\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2\"/>"
                "<rect x=\"2\" y=\"132\" width=\"76\" height=\"8\" rx=\"3\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2\"/>",
                ink::GOLD, ink::INK, ink::GOLD, ink::INK));
        out.push_back({"UI控件/宗门/名牌.png", 80, 140, s.str()});
    }
    {
        Svg s(89, 92);  // the return button: a curled arrow on a jade seal
        s.def(radial("j", {{0, "#6fc4a0"}, {0.7, "#2f8a68"}, {1, "#0f3b2e"}}, 0.4, 0.35, 0.7));
        s.add(
            fmt("<circle cx=\"44.5\" cy=\"46\" r=\"40\" fill=\"url(#j)\" stroke=\"%s\" "
                "stroke-width=\"4\"/>",
                ink::INK));
        s.add(
            fmt("<circle cx=\"44.5\" cy=\"46\" r=\"34\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"2\"/>",
                ink::GOLD_LIGHT));
        s.add(
            fmt("<path d=\"M60,62 C66,44 56,30 40,30 L40,22 L24,36 L40,50 L40,42 C50,42 56,50 "
                "52,62 Z\" fill=\"%s\" "
                "stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>",
                ink::PAPER_LIGHT, ink::INK));
        out.push_back({"UI控件/宗门/返回按钮.png", 89, 92, s.str()});
    }
    {
        Svg s(320, 120);
        s.add(cloud(160, 64, 300, "#fffaf0", "#9a8a70", 3, 0.85));
        out.push_back({"UI控件/宗门/云.png", 320, 120, s.str()});
        // Smoke fades out well inside its picture, so no edge shows.
        Svg m(750, 300);
        m.def(radial("b", {{0, "#fffaf0@0.6"}, {0.6, "#fffaf0@0.25"}, {1, "#fffaf0@0"}}));
        // The centres run from x 110 to 640 in steps of 106, alternating between y 130 and 170.
        // With radii 110 and 90 the puffs span x 0 to 750 and y 40 to 260, and neighbours overlap
        // into one bank.
        for (int i = 0; i < 6; ++i)
            m.add(fmt("<ellipse cx=\"%d\" cy=\"%d\" rx=\"%d\" ry=\"%d\" fill=\"url(#b)\"/>",
                      110 + i * 106, 150 + (i % 2 ? 20 : -20), 110, 90));
        out.push_back({"UI控件/宗门/烟.png", 750, 300, m.str()});
    }
}

}  // namespace artgen
