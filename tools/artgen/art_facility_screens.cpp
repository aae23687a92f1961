// The facility pavilions' frames, seats, tabs and buttons: plain brushed plates in the
// palette of docs/art.md, with a plus, a lock or a corner frame where the screen needs one.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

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
    const double b = p.border_width;
    s.add(rrect(b / 2, b / 2, w - b, h - b, p.radius,
                fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", p.hollow ? "none" : "url(#g)",
                    p.border, num(b).c_str())));
    // A fine inner line, the brushed edge of the family.
    s.add(rrect(
        b * 2.2, b * 2.2, w - b * 4.4, h - b * 4.4, std::max(2.0, p.radius - b),
        fmt("fill=\"none\" stroke=\"%s\" stroke-opacity=\"0.45\" stroke-width=\"1.2\"", p.border)));
    if (!extra.empty()) s.add(extra);
    return s.str();
}

std::string plus_glyph(double cx, double cy, double size, const char* colour) {
    return fmt(
        "<path d=\"M%s,%s h%s M%s,%s v%s\" stroke=\"%s\" stroke-width=\"%s\" "
        "stroke-linecap=\"round\"/>",
        num(cx - size).c_str(), num(cy).c_str(), num(size * 2).c_str(), num(cx).c_str(),
        num(cy - size).c_str(), num(size * 2).c_str(), colour, num(size * 0.22).c_str());
}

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

}  // namespace

void add_facility_screens(Pictures& out) {
    Plate paper;
    Plate jade{ink::JADE, ink::JADE_DEEP, ink::JADE_DARK, 3, 10, false};
    Plate dark{"#3d3427", "#241e16", ink::GOLD_DEEP, 3, 12, false};
    Plate grey{"#b9b2a3", "#8f8778", ink::INK_SOFT, 3, 12, false};
    Plate gold_frame{ink::GOLD_LIGHT, ink::GOLD, ink::GOLD, 5, 10, true};

    // Seats and the person card.
    out.push_back({"UI控件/洞天世界/角色加号.png", 164, 164,
                   plate_svg(164, 164, paper, plus_glyph(82, 82, 26, ink::INK_SOFT))});
    out.push_back({"UI控件/洞天世界/角色锁号.png", 164, 164,
                   plate_svg(164, 164, grey, small_lock(82, 86, 40))});
    out.push_back({"UI控件/寻缘设置/角色加号.png", 190, 190,
                   plate_svg(190, 190, paper, plus_glyph(95, 95, 30, ink::INK_SOFT))});
    // The cave world's bars and marks.
    out.push_back({"UI控件/洞天世界/洞天信息栏.png", 596, 63, plate_svg(596, 63, paper)});
    out.push_back({"UI控件/洞天世界/洞天等级框.png", 127, 43, plate_svg(127, 43, jade)});
    out.push_back({"UI控件/洞天世界/洞天图标选中.png", 144, 100, plate_svg(144, 100, gold_frame)});
    {
        Svg s(35, 40);
        s.add(small_lock(17.5, 22, 24));
        out.push_back({"UI控件/洞天世界/锁.png", 35, 40, s.str()});
        out.push_back({"UI控件/丹鼎阁/锁.png", 35, 40, s.str()});
    }
    // The alchemy pavilion.
    out.push_back(button_picture("UI控件/丹鼎阁/炼制按钮.png", 120, 42, ButtonKind::Primary, 91));
    out.push_back({"UI控件/丹鼎阁/品阶选中按钮.png", 114, 64, plate_svg(114, 64, jade)});
    out.push_back({"UI控件/丹鼎阁/品阶未选中按钮.png", 114, 64, plate_svg(114, 64, paper)});
    for (const char* file : {"器物展示框.png", "品阶竖框.png", "丹药大框.png", "标题栏.png"})
        out.push_back({std::string("UI控件/丹鼎阁/") + file, 200, 120, plate_svg(200, 120, paper)});
    out.push_back({"UI控件/丹鼎阁/丹药展示框.png", 202, 140, plate_svg(202, 140, paper)});
    out.push_back({"UI控件/丹鼎阁/等待中.png", 102, 150, plate_svg(102, 150, paper)});
    out.push_back({"UI控件/丹鼎阁/炼制中.png", 102, 150, plate_svg(102, 150, jade)});
    // The refinement pavilion.
    out.push_back(
        button_picture("UI控件/仙门赐福/领取按钮.png", 250, 100, ButtonKind::Primary, 92));
    out.push_back({"UI控件/淬灵阁/选中框物品框.png", 88, 88, plate_svg(88, 88, gold_frame)});
    out.push_back({"UI控件/淬灵阁/装备展示框.png", 590, 250, plate_svg(590, 250, dark)});
    out.push_back({"UI控件/淬灵阁/消耗框.png", 590, 56, plate_svg(590, 56, paper)});
}

}  // namespace artgen
