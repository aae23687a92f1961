// Full-screen paintings: ink mountains over warm paper, in the mood of each screen.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

struct Mood {
    const char* sky_top;
    const char* sky_bottom;
    const char* far;
    const char* near;
    const char* sun;
    bool moon;
    int seed;
    double grain;
};

std::string landscape(int w, int h, const Mood& m) {
    Rng rng(static_cast<uint64_t>(m.seed));
    Svg s(w, h);
    s.def(linear("sky", {{0, m.sky_top}, {1, m.sky_bottom}}));
    s.def(paper_grain_filter("grain", m.seed, m.grain, 0.7));
    s.def(blur_filter("mist", 18));
    s.def(blur_filter("soft", 3));
    s.def(radial("sun", {{0, std::string(m.sun) + "@0.95"},
                         {0.55, std::string(m.sun) + "@0.35"},
                         {1, std::string(m.sun) + "@0"}}));
    s.def(linear("far", {{0, std::string(m.far) + "@0.75"}, {1, std::string(m.far) + "@0.1"}}));
    s.def(linear("near", {{0, std::string(m.near) + "@0.95"},
                          {0.7, std::string(m.near) + "@0.5"},
                          {1, std::string(m.near) + "@0.2"}}));
    s.add(
        fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#sky)\" filter=\"url(#grain)\"/>", w, h));
    double sun_x = w * rng.range(0.62, 0.8), sun_y = h * rng.range(0.12, 0.2);
    s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"url(#sun)\"/>", num(sun_x).c_str(),
              num(sun_y).c_str(), num(w * 0.3).c_str()));
    if (m.moon)
        s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#f7eed3\" opacity=\"0.92\"/>",
                  num(sun_x).c_str(), num(sun_y).c_str(), num(w * 0.07).c_str()));
    // Four ridges, far to near, each with a band of mist at its foot.
    double bases[] = {0.5, 0.62, 0.78, 0.96};
    double heights[] = {0.2, 0.18, 0.17, 0.16};
    for (int i = 0; i < 4; ++i) {
        double base = h * bases[i];
        std::string fill = i < 2 ? "url(#far)" : "url(#near)";
        s.add(mountains(rng, -20, w + 20, base + h * 0.08, h * heights[i], 3 + i, fill,
                        0.45 + 0.15 * i, "filter=\"url(#soft)\""));
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" opacity=\"0.55\" "
                "filter=\"url(#mist)\"/>",
                num(w * rng.range(0.3, 0.7)).c_str(), num(base + h * 0.06).c_str(),
                num(w * 0.7).c_str(), num(h * 0.03).c_str(), m.sky_bottom));
    }
    // Clouds drifting across the sky.
    for (int i = 0; i < 5; ++i)
        s.add(cloud(w * rng.range(0.05, 0.95), h * rng.range(0.08, 0.45), w * rng.range(0.18, 0.3),
                    "#fffaf0", m.near, 2.2, 0.35));
    return s.str();
}

}  // namespace

void add_landscapes(Pictures& out) {
    // The page behind the org chart and most screens: pale paper, faint far hills.
    Mood page{"#f5ecd6", "#e6d5ae", "#9db8a6", "#5e7a68", "#fff6dc", false, 11, 0.16};
    // Battles and the market: dusk.
    Mood dusk{"#f0d9b0", "#c98f5e", "#8a6a7a", "#3c2f3a", "#ffe2a0", false, 12, 0.18};
    // Loading: night ink with a moon.
    Mood night{"#1c2a3c", "#4a5a66", "#6f8796", "#141c25", "#f3e6c0", true, 13, 0.05};
    out.push_back({"UI控件/bg/bg1.png", 750, 1334, landscape(750, 1334, page)});
    out.push_back({"UI控件/bg/bg2.jpg", 750, 1334, landscape(750, 1334, dusk)});
    out.push_back({"UI控件/bg/bg3.jpg", 750, 1334, landscape(750, 1334, night)});
    // The sea realm: the loot page's teal haze, the hold's dim lantern light, and the
    // preparation page's morning over the dock.
    Mood realm{"#d9ecea", "#7fa9a6", "#5d8a8c", "#22414a", "#f4f0d0", false, 14, 0.14};
    Mood hold{"#e8d6b4", "#8a6d4c", "#6e5a48", "#2d231c", "#ffd98a", false, 15, 0.2};
    Mood dock{"#f4ead2", "#b9cfc4", "#86a6a0", "#3d5a58", "#fff2c8", false, 16, 0.15};
    out.push_back({"UI控件/bg/bg4.jpg", 750, 1334, landscape(750, 1334, realm)});
    out.push_back({"UI控件/秘境整备/货舱bg.jpg", 750, 1334, landscape(750, 1334, hold)});
    out.push_back({"UI控件/秘境整备/整备背景.jpg", 750, 1334, landscape(750, 1334, dock)});
}

}  // namespace artgen
