// Settlement titles (text only where the screens put it: the title words themselves) and
// their glows and rings.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// A brushed title: a ribbon banner behind big ink-outlined characters.
std::string title(int w, int h, const std::string& words, bool good, int seed) {
    // Painted back to front: ribbon, two clouds at its corners, then the words. The seed reaches
    // only the ribbon's edge filter; good chooses the colours of both ribbon and lettering.
    Svg s(w, h);
    std::string a = good ? ink::GOLD_LIGHT : "#c8c8c8", b = good ? ink::GOLD : "#7c7c80";
    std::string band_a = good ? "#b3382a" : "#3c3c44", band_b = good ? "#6e1c13" : "#1c1c22";
    s.def(linear("t", {{0, "#fffbe8"}, {0.45, a}, {1, b}}));
    s.def(linear("band", {{0, band_a}, {1, band_b}}));
    s.def(ink_edge_filter("e", seed, 3.0));
    s.def(shadow_filter("sh", 4, 4, 0.5));
    double cy = h * 0.55, bh = h * 0.46, bw = w * 0.86, x0 = (w - bw) / 2;
    s.add(fmt(
        "<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"url(#band)\" stroke=\"%s\" "
        "stroke-width=\"5\" filter=\"url(#e)\"/>",
        num(x0).c_str(), num(cy - bh / 2).c_str(), num(x0 + bw).c_str(), num(cy - bh / 2).c_str(),
        num(x0 + bw - 30).c_str(), num(cy).c_str(), num(x0 + bw).c_str(), num(cy + bh / 2).c_str(),
        num(x0).c_str(), num(cy + bh / 2).c_str(), num(x0 + 30).c_str(), num(cy).c_str(),
        ink::INK));
    s.add(cloud(x0 + 40, cy - bh / 2 - 6, 90, ink::PAPER_LIGHT, ink::INK, 2.5, 0.95));
    s.add(cloud(x0 + bw - 40, cy + bh / 2 - 4, 90, ink::PAPER_LIGHT, ink::INK, 2.5, 0.95));
    // Dividing the byte count by three gives the number of characters, as a Chinese character
    // takes three bytes in UTF-8. Four characters on a 578 px card would have 115.6 px each, so
    // half the height, 99 px, wins; the width limit matters for longer words or narrower cards.
    double size = std::min(h * 0.5, w * 0.8 / (words.size() / 3.0));
    // The stroke is painted before the fill, so only its outer half shows: at size 99 it is 11.9
    // px wide and leaves an outline of about 6 px.
    s.add(fmt("<g filter=\"url(#sh)\">%s</g>",
              text(w / 2.0, cy + size * 0.36, size, words,
                   fmt("fill=\"url(#t)\" stroke=\"%s\" stroke-width=\"%s\" paint-order=\"stroke\" "
                       "font-weight=\"bold\" letter-spacing=\"6\"",
                       ink::INK, num(size * 0.12).c_str()))
                  .c_str()));
    return s.str();
}

std::string hint(int w, int h, const std::string& words) {
    Svg s(w, h);
    s.add(text(w / 2.0, h * 0.72, h * 0.62, words,
               fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"4\" paint-order=\"stroke\"",
                   ink::PAPER_LIGHT, ink::INK)));
    return s.str();
}

// The colour must be a bare hex value: an @opacity suffix is added to it for the radial helper,
// while the ray gradient uses it as it stands with its own stop-opacity.
std::string ray_glow(int w, int h, const std::string& colour) {
    Svg s(w, h);
    s.def(radial("g", {{0, colour + "@0.85"}, {0.5, colour + "@0.3"}, {1, colour + "@0"}}, 0.5, 0.5,
                 0.5));
    s.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"url(#g)\"/>",
              num(w / 2.0).c_str(), num(h * 0.55).c_str(), num(w / 2.0).c_str(),
              num(h / 2.0).c_str()));
    // Rays fade before the picture's edge, so no rectangle shows.
    s.def(fmt(
        "<radialGradient id=\"ray\" gradientUnits=\"userSpaceOnUse\" cx=\"%s\" cy=\"%s\" r=\"%s\">"
        "<stop offset=\"0\" stop-color=\"%s\" stop-opacity=\"0.5\"/><stop offset=\"1\" "
        "stop-color=\"%s\" stop-opacity=\"0\"/></radialGradient>",
        num(w / 2.0).c_str(), num(h * 0.55).c_str(), num(h * 0.45).c_str(), colour.c_str(),
        colour.c_str()));
    // Each wedge has its tip at the glow's centre and reaches out half the height, past the
    // gradient's radius of 0.45 h, so its blunt end is already transparent. Rotating about the
    // gradient's own centre keeps the fade the same for each ray.
    for (int i = 0; i < 16; ++i)
        s.add(
            fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"url(#ray)\" transform=\"rotate(%d %s "
                "%s)\"/>",
                num(w / 2.0).c_str(), num(h * 0.55).c_str(), num(w / 2.0 - 16).c_str(),
                num(h * 0.05).c_str(), num(w / 2.0 + 16).c_str(), num(h * 0.05).c_str(),
                i * 22 + 11, num(w / 2.0).c_str(), num(h * 0.55).c_str()));
    return s.str();
}

std::string halo(bool clockwise) {
    Svg s(400, 400);
    s.def(blur_filter("b", 4));
    std::string arcs;
    // The arc covers an eighth of a circle of radius 180 about (200, 200), from the top to (327,
    // 73), so eight turns of 45 degrees close the ring. The flag changes only the colour and a
    // 22-degree offset.
    for (int i = 0; i < 8; ++i)
        arcs +=
            fmt("<path d=\"M200,20 A180,180 0 0 1 327,73\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"%d\" "
                "stroke-linecap=\"round\" transform=\"rotate(%d 200 200)\"/>",
                clockwise ? ink::GOLD_LIGHT : ink::JADE_LIGHT, 6 + (i % 2) * 4,
                i * 45 + (clockwise ? 0 : 22));
    // The same arcs go in twice: blurred as a glow, then sharp on top.
    s.add("<g filter=\"url(#b)\" opacity=\"0.8\">" + arcs + "</g>" + arcs);
    return s.str();
}

}  // namespace

std::string title_svg(int w, int h, const std::string& words, bool good, int seed) {
    return title(w, h, words, good, seed);
}

void add_titles(Pictures& out) {
    // Width and height appear twice in an entry, once for the catalogue and once for the drawing,
    // and the two must agree.
    out.push_back({"UI控件/结算页/恭喜获得.png", 578, 198, title(578, 198, "恭喜获得", true, 1)});
    out.push_back({"UI控件/结算页/战斗胜利.png", 578, 198, title(578, 198, "战斗胜利", true, 2)});
    out.push_back({"UI控件/结算页/战斗失败.png", 578, 198, title(578, 198, "战斗失败", false, 3)});
    out.push_back({"UI控件/结算页/撤离成功.png", 578, 198, title(578, 198, "撤离成功", true, 4)});
    out.push_back({"UI控件/结算页/撤离失败.png", 578, 198, title(578, 198, "撤离失败", false, 5)});
    // Five characters at 578 px would shrink to about 92 px; the 750 px card keeps them at the 99
    // px of the other titles.
    out.push_back(
        {"UI控件/结算页/新功能开放.png", 750, 198, title(750, 198, "新功能开放", true, 6)});
    out.push_back({"UI控件/结算页/获得奖励.png", 300, 48, hint(300, 48, "— 获得奖励 —")});
    out.push_back({"UI控件/结算页/点击关闭.png", 300, 40, hint(300, 40, "点击空白处关闭")});
    out.push_back({"UI控件/结算页/成功底光.png", 750, 300, ray_glow(750, 300, "#f6d77a")});
    out.push_back({"UI控件/结算页/失败底光.png", 750, 300, ray_glow(750, 300, "#8a94a8")});
    out.push_back({"UI控件/结算页/光环顺.png", 400, 400, halo(true)});
    out.push_back({"UI控件/结算页/光环逆.png", 400, 400, halo(false)});
    {
        Svg s(40, 40);
        s.add(rrect(
            3, 8, 26, 24, 5,
            fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"", ink::PAPER_LIGHT, ink::INK)));
        s.add(fmt(
            "<path d=\"M29,16 L38,10 V30 L29,24 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
            ink::PAPER_LIGHT, ink::INK));
        s.add(fmt("<path d=\"M12,14 L22,20 L12,26 Z\" fill=\"%s\"/>", ink::CINNABAR));
        out.push_back({"UI控件/结算页/视频.png", 40, 40, s.str()});
    }
}

}  // namespace artgen
