// The facility pavilions' frames, seats, tabs and buttons: plain brushed plates in the
// palette of docs/art.md, with a plus, a lock or a corner frame where the screen needs one.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// The defaults make the plain paper plate. Other plates are filled by position, so a new or moved
// field changes what every braced list in add_facility_screens() means. The colours are bare
// pointers that the struct does not own; string literals and palette constants outlive it.
struct Plate {
    const char* fill = ink::PAPER_LIGHT;
    const char* deep = ink::PAPER_DEEP;
    const char* border = ink::INK_SOFT;
    double border_width = 3;
    double radius = 10;
    bool hollow = false;  // only the frame, the inside left clear
};

std::string plate_svg(int w, int h, const Plate& p, const std::string& extra = {}) {
    Svg s(w, h);
    s.def(
        fmt("<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
            "stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></linearGradient>",
            p.fill, p.deep));
    // The border width drives both outlines. The inner line starts 2.2 widths in and is 4.4 widths
    // shorter, which keeps it centred: a border of 3 puts it 6.6 from the edge, a border of 5 puts
    // it 11.
    const double b = p.border_width;
    // A stroke straddles its path, so the rectangle is moved in by half the border. With a border
    // of 3 it starts at 1.5 and the stroke's outer side lands exactly on the picture's edge.
    s.add(rrect(b / 2, b / 2, w - b, h - b, p.radius,
                fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", p.hollow ? "none" : "url(#g)",
                    p.border, num(b).c_str())));
    // A fine inner line, the brushed edge of the family.
    s.add(rrect(
        b * 2.2, b * 2.2, w - b * 4.4, h - b * 4.4, std::max(2.0, p.radius - b),
        fmt("fill=\"none\" stroke=\"%s\" stroke-opacity=\"0.45\" stroke-width=\"1.2\"", p.border)));
    // The extra markup uses the plate's own coordinates and is added last, so it lies on top of
    // the fill and both lines.
    if (!extra.empty()) s.add(extra);
    return s.str();
}

// The size is half an arm's span. A size of 26 around 82 gives bars from 56 to 108 with a stroke
// of 5.72.
std::string plus_glyph(double cx, double cy, double size, const char* colour) {
    return fmt(
        "<path d=\"M%s,%s h%s M%s,%s v%s\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linecap=\"round\"/>",
        num(cx - size).c_str(), num(cy).c_str(), num(size * 2).c_str(), num(cx).c_str(),
        num(cy - size).c_str(), num(size * 2).c_str(), colour, num(size * 0.22).c_str());
}

// All measures are shares of s, which must be positive because the minus sign of the upward stroke
// is already in the format. The shackle comes first so that the body covers its feet: they end at
// cy - 0.1 s and the body starts at cy - 0.15 s. Its arc spans 0.9 s, twice the radius, and so is
// a half circle.
std::string small_lock(double cx, double cy, double s) {
    return fmt("<path d=\"M%s,%s v-%s a%s,%s 0 0 1 %s,0 v%s\" fill=\"none\" stroke=\"%s\" "
               "stroke-width=\"%s\"/>",
               num(cx - s * 0.45).c_str(), num(cy - s * 0.1).c_str(), num(s * 0.35).c_str(),
               num(s * 0.45).c_str(), num(s * 0.45).c_str(), num(s * 0.9).c_str(),
               num(s * 0.35).c_str(), ink::INK, num(s * 0.16).c_str()) +
           rrect(cx - s * 0.65, cy - s * 0.15, s * 1.3, s * 0.95, s * 0.16,
                 fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", ink::GOLD, ink::INK,
                     num(s * 0.1).c_str()));
}

// ---- the cave worlds: eight small landscapes, each in its own light

struct CaveMood {
    // The last three colours get an opacity such as "@0.9" appended in cave_scene(), so they must
    // be plain colours without one. The lower sky colour also tints the mist at the ridges' feet.
    const char* sky_top;
    const char* sky_bottom;
    const char* far;
    const char* near;
    const char* glow;
    // Night adds a moon disc and stars and makes the clouds fainter.
    bool night;
};

// The row number is the cave number, which the motif switch in cave_scene() uses as well. Moving a
// row moves its colours but not its motif, so both have to change together.
const CaveMood CAVE_MOODS[8] = {
    {"#dcebe6", "#f6efd9", "#8fb8a8", "#2f6a57", "#fff4cf", false},  // 云岫: peaks in cloud
    {"#9fcbe8", "#e4f1ee", "#6f9fb8", "#1f5a6a", "#ffffff", false},  // 碧落: azure and falls
    {"#1b2440", "#45507a", "#5b6a94", "#161c33", "#f5ecc8", true},   // 栖月: a moonlit night
    {"#f3ddb0", "#f8efd8", "#c9a67a", "#6b4a2a", "#ffe7a8", false},  // 琅嬛: a hidden library
    {"#4a2f6a", "#b48bc4", "#7a5a9a", "#2a1840", "#f2d0ff", false},  // 紫霄: violet heights
    {"#0e1630", "#28375e", "#3d4f7e", "#0a0f22", "#cfe0ff", true},   // 星河: the star river
    {"#e9e7e2", "#f7f5f0", "#b9bab8", "#6f7372", "#ffffff", false},  // 无相: formless mist
    {"#2a1c10", "#6a4a22", "#8a6a3a", "#1c120a", "#ffd77a", false},  // 鸿蒙: the first chaos
};

// One cave's landscape in the rectangle (x, y, w, h), clipped to it with rounded corners.
std::string cave_scene(Svg& s, int cave, double x, double y, double w, double h,
                       const std::string& id, bool band) {
    // Definitions go straight into s, but the drawing is only returned, so the caller has to add
    // it. The cave must be 0 to 7 as it is not checked, and id must be unique within s.
    const CaveMood& m = CAVE_MOODS[cave];
    // The band flag shifts the seed, so a cave's tab and its large picture start from different
    // numbers: cave 3 gives 793 without the band and 800 with it.
    Rng rng(static_cast<uint64_t>(700 + cave * 31 + (band ? 7 : 0)));
    s.def(fmt("<clipPath id=\"%s_clip\">%s</clipPath>", id.c_str(),
              rrect(x, y, w, h, std::min(w, h) * 0.08, "").c_str()));
    // Several scenes share one SVG, where ids are global. The prefix keeps one cave from being
    // painted with another's sky, glow or ridges.
    s.def(linear(id + "_sky", {{0, m.sky_top}, {1, m.sky_bottom}}));
    s.def(radial(id + "_glow", {{0, std::string(m.glow) + "@0.95"},
                                {0.5, std::string(m.glow) + "@0.35"},
                                {1, std::string(m.glow) + "@0"}}));
    s.def(
        linear(id + "_far", {{0, std::string(m.far) + "@0.9"}, {1, std::string(m.far) + "@0.3"}}));
    s.def(linear(id + "_near",
                 {{0, std::string(m.near) + "@1"}, {1, std::string(m.near) + "@0.65"}}));
    // The blur grows with the scene's height, so the mist looks alike on a 96-high tab and a
    // 188-high illustration.
    s.def(blur_filter(id + "_mist", h * 0.05));
    std::string g = fmt("<g clip-path=\"url(#%s_clip)\">", id.c_str());
    g += rrect(x, y, w, h, 0, fmt("fill=\"url(#%s_sky)\"", id.c_str()));
    // The sun or moon, off to one side.
    const double gx = x + w * rng.range(0.62, 0.82), gy = y + h * rng.range(0.2, 0.32);
    g += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#%s_glow)\"/>", num(gx).c_str(),
             num(gy).c_str(), num(h * 0.42).c_str(), id.c_str());
    // The forty stars use up random numbers before the ridges do, so changing their count also
    // changes the ridges and clouds of the night caves. They keep to the upper 60% of the sky.
    if (m.night) {
        g += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" opacity=\"0.95\"/>",
                 num(gx).c_str(), num(gy).c_str(), num(h * 0.09).c_str(), m.glow);
        for (int i = 0; i < 40; ++i)
            g += fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#ffffff\" opacity=\"%s\"/>",
                     num(x + w * rng.uni()).c_str(), num(y + h * rng.range(0, 0.6)).c_str(),
                     num(h * rng.range(0.004, 0.012)).c_str(), num(rng.range(0.35, 0.9)).c_str());
    }
    // The motif of each world, behind the ridges.
    switch (cave) {
        case 1:  // a waterfall down the far cliff
            g +=
                fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s\" stroke=\"#ffffff\" stroke-width=\"%s\" "
                    "opacity=\"0.7\" fill=\"none\" stroke-linecap=\"round\"/>",
                    num(x + w * 0.3).c_str(), num(y + h * 0.28).c_str(), num(x + w * 0.31).c_str(),
                    num(y + h * 0.5).c_str(), num(x + w * 0.29).c_str(), num(y + h * 0.6).c_str(),
                    num(x + w * 0.3).c_str(), num(y + h * 0.85).c_str(), num(w * 0.018).c_str());
            break;
        case 3: {  // a pavilion roof on a ledge
            // Roof and wall are both measured from pw, so the pavilion keeps its proportions in
            // wide and narrow scenes.
            const double px = x + w * 0.3, py = y + h * 0.46, pw = w * 0.14;
            g += fmt("<path d=\"M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z\" fill=\"%s\"/>",
                     num(px - pw * 0.6).c_str(), num(py).c_str(), num(px).c_str(),
                     num(py - pw * 0.35).c_str(), num(px + pw * 0.6).c_str(), num(py).c_str(),
                     num(px + pw * 0.4).c_str(), num(py - pw * 0.05).c_str(), num(px).c_str(),
                     num(py - pw * 0.2).c_str(), num(px - pw * 0.4).c_str(),
                     num(py - pw * 0.05).c_str(), ink::INK_SOFT);
            g += rrect(px - pw * 0.3, py, pw * 0.6, pw * 0.3, 1,
                       fmt("fill=\"%s\" opacity=\"0.9\"", ink::CINNABAR_DEEP));
            break;
        }
        case 4:  // a lightning stroke from violet clouds
            g +=
                fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s\" stroke=\"#fbe9ff\" "
                    "stroke-width=\"%s\" fill=\"none\" opacity=\"0.85\"/>",
                    num(x + w * 0.25).c_str(), num(y + h * 0.05).c_str(), num(x + w * 0.22).c_str(),
                    num(y + h * 0.28).c_str(), num(x + w * 0.27).c_str(), num(y + h * 0.3).c_str(),
                    num(x + w * 0.23).c_str(), num(y + h * 0.55).c_str(), num(h * 0.015).c_str());
            break;
        case 5:  // the river of stars across the sky
            // The stroke begins and ends 5% outside the scene, so the clip hides its ends and the
            // river seems to run on.
            g +=
                fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s\" stroke=\"#cfe0ff\" stroke-width=\"%s\" "
                    "opacity=\"0.28\" fill=\"none\" filter=\"url(#%s_mist)\"/>",
                    num(x - w * 0.05).c_str(), num(y + h * 0.65).c_str(), num(x + w * 0.3).c_str(),
                    num(y + h * 0.1).c_str(), num(x + w * 0.7).c_str(), num(y + h * 0.5).c_str(),
                    num(x + w * 1.05).c_str(), num(y + h * 0.05).c_str(), num(h * 0.22).c_str(),
                    id.c_str());
            break;
        case 6:  // one brushed circle in the mist
            // The outline is about 1.63 h long. A dash of 1.4 h plus a gap of 0.25 h is slightly
            // more than that, so the pattern never starts again and one opening remains at the
            // upper right, like a single brush stroke.
            g += fmt(
                "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%s\" opacity=\"0.45\" stroke-dasharray=\"%s %s\"/>",
                num(x + w * 0.38).c_str(), num(y + h * 0.42).c_str(), num(h * 0.26).c_str(),
                ink::INK_WASH, num(h * 0.035).c_str(), num(h * 1.4).c_str(), num(h * 0.25).c_str());
            break;
        case 7: {  // a swirl of the first breath
            // A half circle of radius r leads from the left to the right, then one of half that
            // radius comes back by r, so the swirl ends at its own centre: cx - r + 2r - r = cx.
            const double cx = x + w * 0.35, cy = y + h * 0.4, r = h * 0.24;
            g +=
                fmt("<path d=\"M%s,%s a%s,%s 0 1 1 %s,0 a%s,%s 0 1 0 %s,0\" fill=\"none\" "
                    "stroke=\"%s\" stroke-width=\"%s\" opacity=\"0.8\"/>",
                    num(cx - r).c_str(), num(cy).c_str(), num(r).c_str(), num(r).c_str(),
                    num(r * 2).c_str(), num(r * 0.5).c_str(), num(r * 0.5).c_str(), num(-r).c_str(),
                    ink::GOLD_LIGHT, num(h * 0.02).c_str());
            break;
        }
        // Caves 0 and 2 have no case of their own and show just sky, light and ridges.
        default:
            break;
    }
    // Three ridges, far to near, with mist at their feet and clouds between.
    const double bases[] = {0.72, 0.86, 1.02};
    // The two arrays are read by the same index. Bases move down while heights shrink, and the
    // last base, 1.02, lies below the scene so that the nearest ridge has no visible foot.
    const double heights[] = {0.5, 0.42, 0.36};
    // Painted far to near, each ridge covers the one before. The first uses the far gradient, the
    // other two the near one, with opacities of 0.55, 0.75 and 0.95.
    for (int i = 0; i < 3; ++i) {
        const std::string fill = fmt("url(#%s_%s)", id.c_str(), i == 0 ? "far" : "near");
        // The ridge runs 5% past both sides so that the clip cuts off its ends.
        g += mountains(rng, x - w * 0.05, x + w * 1.05, y + h * bases[i], h * heights[i], 3 + i,
                       fill, 0.55 + 0.2 * i);
        g +=
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"0.5\" "
                "filter=\"url(#%s_mist)\"/>",
                num(x + w * rng.range(0.3, 0.7)).c_str(), num(y + h * (bases[i] - 0.04)).c_str(),
                num(w * 0.6).c_str(), num(h * 0.06).c_str(), m.sky_bottom, id.c_str());
        // Clouds follow the first two ridges only, which lets the next ridge cover them and keeps
        // the nearest one clear. Their line has a floor of 1, which applies to scenes lower than
        // about 83.
        if (i < 2)
            g += cloud(x + w * rng.range(0.1, 0.9), y + h * rng.range(0.3, 0.6),
                       w * rng.range(0.18, 0.26), "#fffaf0", m.near, std::max(1.0, h * 0.012),
                       m.night ? 0.25 : 0.55);
    }
    // The tabs carry the name along their foot: a dark band under it keeps it legible.
    if (band) {
        // The gradient starts fully clear, so the band has no hard upper edge at 60% of the
        // height. It is added while the clipped group is still open and so keeps the rounded
        // corners.
        s.def(linear(id + "_band", {{0, "#000000@0"}, {0.35, "#1a140c@0.55"}, {1, "#1a140c@0.8"}}));
        g += rrect(x, y + h * 0.6, w, h * 0.4, 0, fmt("fill=\"url(#%s_band)\"", id.c_str()));
    }
    g += "</g>";
    // Centred 1 unit in and 2 wide, the frame fills the outermost two units of the rectangle and
    // does not spill into a neighbouring scene.
    g += rrect(
        x + 1, y + 1, w - 2, h - 2, std::min(w, h) * 0.08,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.7\"", ink::GOLD_DEEP));
    return g;
}

struct Region {
    double x, y, w, h;
};

// An illustration sheet: four caves at their regions on a clear ground.
Picture illustration_sheet(const char* path, int w, int h, int first, const Region (&at)[4]) {
    // The reference to an array of four rejects a longer list at compile time, but a shorter one
    // would be filled up with regions of zero size.
    Svg s(w, h);
    // The caves run from first to first + 3, so first may be at most 4. The ids follow the cave
    // number, c4 to c7 on the second sheet.
    for (int i = 0; i < 4; ++i)
        s.add(cave_scene(s, first + i, at[i].x, at[i].y, at[i].w, at[i].h, fmt("c%d", first + i),
                         false));
    return {path, w, h, s.str()};
}

}  // namespace

void add_facility_screens(Pictures& out) {
    // These few plates are shared by all the screens below, so a changed colour or border shows in
    // every picture that names the plate.
    Plate paper;
    Plate jade{ink::JADE, ink::JADE_DEEP, ink::JADE_DARK, 3, 10, false};
    Plate dark{"#3d3427", "#241e16", ink::GOLD_DEEP, 3, 12, false};
    Plate grey{"#b9b2a3", "#8f8778", ink::INK_SOFT, 3, 12, false};
    // Hollow, so that the item or tab it marks stays visible through the frame.
    Plate gold_frame{ink::GOLD_LIGHT, ink::GOLD, ink::GOLD, 5, 10, true};
    // The thin border suits its 26-high picture: the inner line starts 3.3 in and leaves 19.4 of
    // the height, where a border of 3 would leave 12.8.
    Plate jade_plate{ink::JADE_DEEP, ink::JADE_DARK, ink::GOLD, 1.5, 6, false};

    // Seats and the person card.
    out.push_back({"UI控件/洞天世界/角色加号.png", 164, 164,
                   plate_svg(164, 164, paper, plus_glyph(82, 82, 26, ink::INK_SOFT))});
    // The lock is set 4 below the plate's middle, and its outline then spans about y 50 to 118.
    out.push_back({"UI控件/洞天世界/角色锁号.png", 164, 164,
                   plate_svg(164, 164, grey, small_lock(82, 86, 40))});
    out.push_back({"UI控件/寻缘设置/角色加号.png", 190, 190,
                   plate_svg(190, 190, paper, plus_glyph(95, 95, 30, ink::INK_SOFT))});
    // The cave world's bars and marks.
    out.push_back({"UI控件/洞天世界/洞天信息栏.png", 596, 63, plate_svg(596, 63, paper)});
    out.push_back({"UI控件/洞天世界/洞天等级框.png", 127, 43, plate_svg(127, 43, jade)});
    // The frame has the size of one cell on the tab sheet, 144 x 100, so the two must change
    // together.
    out.push_back({"UI控件/洞天世界/洞天图标选中.png", 144, 100, plate_svg(144, 100, gold_frame)});
    // The eight tabs on one sheet (4 x 2 cells of 144 x 100), and the two illustration
    // sheets the dialog cuts each cave's picture from.
    {
        Svg s(576, 200);
        // The remainder gives the column and the whole division the row. Tab 6 lands in column 2,
        // row 1, at (290, 102); at 140 x 96 it keeps 2 units clear on each side of its cell.
        for (int i = 0; i < 8; ++i)
            s.add(cave_scene(s, i, (i % 4) * 144 + 2, (i / 4) * 100 + 2, 140, 96, fmt("t%d", i),
                             true));
        out.push_back({"UI控件/洞天世界/洞天图标.png", 576, 200, s.str()});
    }
    // The regions are places on the sheet that the dialog cuts out, so a moved or resized region
    // has to be matched there.
    out.push_back(illustration_sheet(
        "UI控件/洞天世界/洞天1-4.png", 1210, 545, 0,
        {{15, 103, 585, 188}, {615, 104, 577, 187}, {15, 337, 582, 190}, {616, 331, 579, 200}}));
    out.push_back(illustration_sheet(
        "UI控件/洞天世界/洞天5-8.png", 1230, 430, 4,
        {{10, 26, 593, 184}, {624, 26, 594, 185}, {9, 235, 593, 179}, {622, 231, 596, 186}}));
    {
        // One drawing is stored under two paths, since both screens show the same lock.
        Svg s(35, 40);
        s.add(small_lock(17.5, 22, 24));
        out.push_back({"UI控件/洞天世界/锁.png", 35, 40, s.str()});
        out.push_back({"UI控件/丹鼎阁/锁.png", 35, 40, s.str()});
    }
    // The alchemy pavilion.
    out.push_back(button_picture("UI控件/丹鼎阁/炼制按钮.png", 120, 42, ButtonKind::Primary, 91));
    // The chosen and the unchosen grade have the same size and differ only in the plate, so
    // switching between them does not shift the layout.
    out.push_back({"UI控件/丹鼎阁/品阶选中按钮.png", 114, 64, plate_svg(114, 64, jade)});
    out.push_back({"UI控件/丹鼎阁/品阶未选中按钮.png", 114, 64, plate_svg(114, 64, paper)});
    // The member selection's page count sits on the same paper plate.
    out.push_back({"UI控件/旧云游/地区按钮未选中.png", 106, 38, plate_svg(106, 38, paper)});
    // Four names share one blank plate. The first part is made a std::string because two character
    // pointers cannot be joined with a plus.
    for (const char* file : {"器物展示框.png", "品阶竖框.png", "丹药大框.png", "标题栏.png"})
        out.push_back({std::string("UI控件/丹鼎阁/") + file, 200, 120, plate_svg(200, 120, paper)});
    out.push_back({"UI控件/丹鼎阁/丹药展示框.png", 202, 140, plate_svg(202, 140, paper)});
    // Waiting and brewing follow the same pattern, paper for the idle state and jade for the
    // active one.
    out.push_back({"UI控件/丹鼎阁/等待中.png", 102, 150, plate_svg(102, 150, paper)});
    out.push_back({"UI控件/丹鼎阁/炼制中.png", 102, 150, plate_svg(102, 150, jade)});
    // The refinement pavilion.
    out.push_back(
        button_picture("UI控件/仙门赐福/领取按钮.png", 250, 100, ButtonKind::Primary, 92));
    out.push_back({"UI控件/淬灵阁/选中框物品框.png", 88, 88, plate_svg(88, 88, gold_frame)});
    out.push_back({"UI控件/淬灵阁/装备展示框.png", 590, 250, plate_svg(590, 250, dark)});
    out.push_back({"UI控件/淬灵阁/消耗框.png", 590, 56, plate_svg(590, 56, paper)});
    // The chosen slot's name plate, the divider over the next star, and the arrow between
    // now and then.
    out.push_back({"UI控件/淬灵阁/选中框名称框.png", 96, 26, plate_svg(96, 26, jade_plate)});
    {
        Svg s(560, 14);
        // The last four numbers run the gradient from left to right, so the line fades out towards
        // both ends.
        s.def(linear("d",
                     {{0, std::string(ink::GOLD_DEEP) + "@0"},
                      {0.5, std::string(ink::GOLD_DEEP) + "@1"},
                      {1, std::string(ink::GOLD_DEEP) + "@0"}},
                     0, 0, 1, 0));
        // The bar covers y 6 to 8, so its middle is at 7, the height at which the gem is centred.
        // The gem comes second and sits on top of it.
        s.add("<rect x=\"0\" y=\"6\" width=\"560\" height=\"2\" fill=\"url(#d)\"/>");
        s.add(gem(280, 7, 12, 6, ink::GOLD_LIGHT, ink::GOLD, ink::GOLD_DEEP, 1));
        out.push_back({"UI控件/淬灵阁/分隔符.png", 560, 14, s.str()});
    }
    {
        Svg s(48, 28);
        // The arrow is symmetrical about y 14, half the height: the shaft runs from 10 to 18 and
        // the head from 3 to 25. The tip stops at 45 of 48, which leaves room for the outline.
        s.add(
            fmt("<path d=\"M4,10 H28 V3 L45,14 L28,25 V18 H4 Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"1.6\" stroke-linejoin=\"round\"/>",
                ink::JADE, ink::JADE_DARK));
        out.push_back({"UI控件/淬灵阁/箭头.png", 48, 28, s.str()});
    }
}

}  // namespace artgen
