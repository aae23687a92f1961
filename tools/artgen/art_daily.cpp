// The daily rewards' pictures: the seven-day sign-in's card frames and claim buttons, the
// offline reward's panel and its three cards, the blessing's banner and its boost mark, the
// gifts dialog's long band and the settings' code field. Drawn at twice the size the
// dialogs show them.

#include <string>

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// A paper card with a coloured head band, ink rim and gold corner curls.
Picture card(const std::string& path, int w, int h, const std::string& head,
             const std::string& head_deep, const std::string& rim, bool glow, int seed) {
    // Shapes are painted in the order they are added: halo, paper sheet, head band, gold rule,
    // inner line, rim. The ids defined here are the ones the shapes name in url(#...), so a
    // renamed id has to change in both places.
    Svg s(w, h);
    s.def(linear("p", {{0, ink::PAPER_LIGHT}, {1, ink::PAPER}}));
    s.def(linear("h", {{0, head}, {1, head_deep}}));
    s.def(paper_grain_filter("g", seed, 0.14));
    s.def(ink_edge_filter("e", seed + 3, 2.2, 0.06));
    s.def(blur_filter("b", 10));
    const double r = 26;
    // The halo's stroke is centred 6 units in and is 14 wide, so before the blur it covers -1 to
    // 13. It has to come before the sheet, which starts at 12 and hides the halo's inner side.
    if (glow)
        s.add(rrect(6, 6, w - 12, h - 12, r,
                    fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"14\" opacity=\"0.7\" "
                        "filter=\"url(#b)\"",
                        ink::GOLD_LIGHT)));
    s.add(rrect(12, 12, w - 24, h - 24, r, "fill=\"url(#p)\" filter=\"url(#g)\""));
    const double band = h * 0.24;
    // The clip repeats the sheet's rectangle and radius, which gives the head band the sheet's
    // rounded top corners while its lower edge stays straight. If the inset or radius of one
    // changes, the other must follow.
    s.add(
        fmt("<clipPath id=\"c\"><rect x=\"12\" y=\"12\" width=\"%d\" height=\"%d\" "
            "rx=\"%s\"/></clipPath>",
            w - 24, h - 24, num(r).c_str()));
    s.add(
        fmt("<rect x=\"12\" y=\"12\" width=\"%d\" height=\"%s\" fill=\"url(#h)\" "
            "clip-path=\"url(#c)\"/>",
            w - 24, num(band).c_str()));
    // The rule sits on the band's lower edge: at h = 420 the band is 100.8 high and starts at 12,
    // so the line runs at y 112.8.
    s.add(fmt("<path d=\"M24,%s L%d,%s\" stroke=\"%s\" stroke-width=\"3\" opacity=\"0.85\"/>",
              num(12 + band).c_str(), w - 24, num(12 + band).c_str(), ink::GOLD));
    s.add(rrect(
        26, 26, w - 52, h - 52, r - 10,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" opacity=\"0.6\"", ink::GOLD_DEEP)));
    s.add(rrect(
        12, 12, w - 24, h - 24, r,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"7\" filter=\"url(#e)\"", rim.c_str())));
    return {path, w, h, s.str()};
}

// A broad paper panel with an inner rule and cloud curls.
Picture panel(const std::string& path, int w, int h, const std::string& fill,
              const std::string& deep, int seed) {
    Svg s(w, h);
    s.def(linear("f", {{0, fill}, {1, deep}}));
    s.def(paper_grain_filter("g", seed, 0.12));
    s.def(ink_edge_filter("e", seed + 7, 2.4, 0.05));
    // The radius follows the height up to a cap of 30: the 116-high band gets 25.52, the 880-high
    // panel 30. The inner rule takes 10 less, with a floor of 4 that matters when h is below about
    // 64.
    const double r = std::min(30.0, h * 0.22);
    s.add(rrect(6, 6, w - 12, h - 12, r, "fill=\"url(#f)\" filter=\"url(#g)\""));
    s.add(rrect(
        22, 20, w - 44, h - 40, std::max(4.0, r - 10),
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"3\" opacity=\"0.75\"", ink::GOLD_DEEP)));
    s.add(rrect(6, 6, w - 12, h - 12, r,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" opacity=\"0.8\" "
                    "filter=\"url(#e)\"",
                    ink::INK_SOFT)));
    const double cs = std::min(40.0, h * 0.28);
    // The two signs mirror one curl into the four corners: the first flips on the right side, the
    // second at the bottom.
    s.add(corner_curl(34, 30, cs, 1, 1, ink::GOLD_DEEP, 3.5));
    s.add(corner_curl(w - 34, 30, cs, -1, 1, ink::GOLD_DEEP, 3.5));
    s.add(corner_curl(34, h - 30, cs, 1, -1, ink::GOLD_DEEP, 3.5));
    s.add(corner_curl(w - 34, h - 30, cs, -1, -1, ink::GOLD_DEEP, 3.5));
    return {path, w, h, s.str()};
}

// The blessing's banner: a dawn sky over ink ridges, the sect gate on a peak and gold rays
// falling on it from a cloud.
Picture banner(const std::string& path, int w, int h, int seed) {
    Svg s(w, h);
    // Both ridge calls draw on this one generator in turn, so swapping them, or taking a number in
    // between, changes the scenery.
    Rng rng(seed);
    s.def(linear("sky", {{0, "#f7e2b0"}, {0.55, "#f3ecd6"}, {1, "#d9ead9"}}));
    s.def(radial("sun", {{0, "#fff6d0@0.95"}, {0.5, "#f2d98e@0.45"}, {1, "#f2d98e@0"}}, 0.5, 0.2,
                 0.55));
    s.def(linear("ray", {{0, "#fff3c2@0.75"}, {1, "#fff3c2@0"}}));
    s.def(linear("far", {{0, "#9fbfb0"}, {1, "#6f988a"}}));
    s.def(linear("near", {{0, ink::JADE_DEEP}, {1, ink::JADE_DARK}}));
    s.def(paper_grain_filter("g", seed, 0.1));
    s.def(ink_edge_filter("e", seed + 2, 2.4, 0.05));
    s.def(blur_filter("b", 6));
    s.add(
        fmt("<clipPath id=\"c\"><rect x=\"10\" y=\"10\" width=\"%d\" height=\"%d\" "
            "rx=\"28\"/></clipPath>",
            w - 20, h - 20));
    // Everything up to the closing tag is cut to the rounded rectangle, so sky, rays and ridges
    // may run past the frame.
    s.add("<g clip-path=\"url(#c)\">");
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#sky)\" filter=\"url(#g)\"/>", w, h));
    s.add(fmt("<rect width=\"%d\" height=\"%d\" fill=\"url(#sun)\"/>", w, h));
    const double cx = w * 0.5;
    // Seven triangles share one apex and fan out with i. At w = 1120 a step is 78.4 and a foot is
    // 80 wide, so neighbours overlap by 1.6 and leave no gap at the bottom.
    for (int i = -3; i <= 3; ++i) {
        const double spread = i * w * 0.07;
        s.add(fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"url(#ray)\" opacity=\"0.7\"/>",
                  num(cx - 18).c_str(), num(h * 0.12).c_str(), num(cx + spread - 40).c_str(),
                  num(h * 0.95).c_str(), num(cx + spread + 40).c_str(), num(h * 0.95).c_str()));
    }
    s.add(mountains(rng, 0, w, h * 0.86, h * 0.42, 6, "url(#far)", 0.8));
    s.add(fmt("<g filter=\"url(#b)\">%s%s</g>",
              cloud(w * 0.2, h * 0.62, w * 0.26, "#ffffff", "#ffffff", 2, 0.7).c_str(),
              cloud(w * 0.8, h * 0.58, w * 0.24, "#ffffff", "#ffffff", 2, 0.7).c_str()));
    // The base lies below the picture, at y 367.2 for h = 360, so the clip hides the ridge's foot.
    s.add(mountains(rng, 0, w, h * 1.02, h * 0.34, 5, "url(#near)", 1.0));
    // The gate: two posts and a sweeping roof on the middle peak.
    const double gy = h * 0.56;
    // The posts cover -60 to -46 and 46 to 60 from the centre, so they are symmetrical although
    // their offsets differ. The roof is one closed path, out along the upper curve and back along
    // the lower one. Values meet the %s marks by position, so a shape that moves must take its
    // arguments along.
    s.add(
        fmt("<g stroke=\"%s\" stroke-width=\"4\" filter=\"url(#e)\">"
            "<rect x=\"%s\" y=\"%s\" width=\"14\" height=\"%s\" fill=\"%s\"/>"
            "<rect x=\"%s\" y=\"%s\" width=\"14\" height=\"%s\" fill=\"%s\"/>"
            "<path d=\"M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z\" fill=\"%s\"/>"
            "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"10\" fill=\"%s\"/></g>",
            ink::INK, num(cx - 60).c_str(), num(gy).c_str(), num(h * 0.3).c_str(), ink::CINNABAR,
            num(cx + 46).c_str(), num(gy).c_str(), num(h * 0.3).c_str(), ink::CINNABAR,
            num(cx - 100).c_str(), num(gy - 4).c_str(), num(cx).c_str(), num(gy - 46).c_str(),
            num(cx + 100).c_str(), num(gy - 4).c_str(), num(cx).c_str(), num(gy - 20).c_str(),
            num(cx - 100).c_str(), num(gy - 4).c_str(), ink::INK_SOFT, num(cx - 70).c_str(),
            num(gy + 10).c_str(), num(140).c_str(), ink::GOLD));
    // Added after the rays because it covers the point where they meet: they start at 0.12 of the
    // height and the cloud is centred at 0.14.
    s.add(cloud(cx, h * 0.14, w * 0.22, ink::PAPER_LIGHT, ink::GOLD_DEEP, 3, 0.95));
    s.add("</g>");
    // The frame stays outside the clipped group, since the clip follows this same rectangle and
    // would cut away the outer half of the stroke.
    s.add(
        fmt("<rect x=\"10\" y=\"10\" width=\"%d\" height=\"%d\" rx=\"28\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"8\" filter=\"url(#e)\"/>",
            w - 20, h - 20, ink::INK));
    s.add(
        fmt("<rect x=\"22\" y=\"22\" width=\"%d\" height=\"%d\" rx=\"20\" fill=\"none\" "
            "stroke=\"%s\" stroke-width=\"3\"/>",
            w - 44, h - 44, ink::GOLD));
    return {path, w, h, s.str()};
}

// A small lozenge mark in gold for the boost lines.
Picture mark(const std::string& path, int n) {
    Svg s(n, n);
    s.add(gem(n / 2.0, n / 2.0, n * 0.36, n * 0.44, ink::GOLD_LIGHT, ink::GOLD, ink::INK, 3));
    return {path, n, n, s.str()};
}

// A sunken field of pale paper with an ink rim.
Picture field(const std::string& path, int w, int h, int seed) {
    Svg s(w, h);
    s.def(linear("f", {{0, "#e9dcbc"}, {0.3, ink::PAPER_LIGHT}, {1, ink::PAPER_LIGHT}}));
    s.def(ink_edge_filter("e", seed, 2.0, 0.05));
    // The same rectangle is painted twice so that the edge filter roughens the rim and leaves the
    // fill alone.
    s.add(rrect(6, 6, w - 12, h - 12, 22, "fill=\"url(#f)\""));
    s.add(rrect(
        6, 6, w - 12, h - 12, 22,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"5\" filter=\"url(#e)\"", ink::INK_SOFT)));
    s.add(rrect(
        16, 14, w - 32, h - 28, 14,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.7\"", ink::GOLD_DEEP)));
    return {path, w, h, s.str()};
}

}  // namespace

// Folder and file name are joined as they stand, so each prefix ends in a slash. The seeded
// pictures have a seed each, 6101 to 6112, and a new picture needs an unused one to get a grain of
// its own.
void add_daily_art(Pictures& out) {
    const std::string sign = "UI控件/七天签到/";
    out.push_back(
        card(sign + "奖励框.png", 576, 420, "#3a7a62", ink::JADE_DARK, ink::INK, false, 6101));
    out.push_back(card(sign + "奖励框当前.png", 576, 420, ink::GOLD_LIGHT, ink::GOLD,
                       ink::GOLD_DEEP, true, 6102));
    out.push_back(button_picture(sign + "已领取.png", 248, 96, ButtonKind::Grey, 6103));
    out.push_back(button_picture(sign + "签到领奖.png", 248, 96, ButtonKind::Primary, 6104));
    out.push_back(button_picture(sign + "待领取.png", 248, 96, ButtonKind::Secondary, 6105));
    out.push_back(
        panel("UI控件/道友厚礼/长横框.png", 1160, 116, ink::PAPER_LIGHT, ink::PAPER_DEEP, 6106));
    const std::string offline = "UI控件/离线收益/";
    out.push_back(panel(offline + "收益底框.png", 1160, 880, "#f6ecd4", "#e8d6ad", 6107));
    out.push_back(
        card(offline + "灵石卡.png", 320, 472, "#3f7fb8", "#1b4f8a", ink::INK, false, 6108));
    out.push_back(
        card(offline + "宗门令卡.png", 320, 472, ink::JADE, ink::JADE_DEEP, ink::INK, false, 6109));
    out.push_back(
        card(offline + "修为卡.png", 320, 472, "#8a5bb8", "#4a2a7a", ink::INK, false, 6110));
    out.push_back(banner("UI控件/仙门赐福/横幅.png", 1120, 360, 6111));
    out.push_back(mark("UI控件/仙门赐福/赐福纹.png", 60));
    out.push_back(field("UI控件/设置/输入框.png", 800, 144, 6112));
}

}  // namespace artgen
