#pragma once

// Every picture the generator writes: its packaged path below 美术素材/, its base size and
// its SVG text.

#include <string>
#include <vector>

namespace artgen {

struct Picture {
    std::string path;  // "UI控件/主界面/top_frame.png"; one under "assets/" lies outside 美术素材
    int w = 0;
    int h = 0;
    std::string svg;
};

using Pictures = std::vector<Picture>;

void add_portraits(Pictures& out);           // 角色立绘/男, 角色立绘/女
void add_role_card_art(Pictures& out);       // card backgrounds, realm badges, dharma badges
void add_landscapes(Pictures& out);          // full-screen backgrounds and strips
void add_frames(Pictures& out);              // panels, plates, popup rolls, bars, buttons
void add_icons(Pictures& out);               // resource, HUD, shortcut and tab icons
void add_sheets(Pictures& out);              // item frames by quality and icon sheets
void add_titles(Pictures& out);              // settlement titles and glows
void add_sect_home(Pictures& out);           // buildings, plates, glow, clouds, smoke
void add_features(Pictures& out);            // detail, formations, battle frames, strips
void add_battle_view_art(Pictures& out);     // digit sheets, artifact sheets, strike flashes
void add_facility_screens(Pictures& out);    // the facility pavilions' plates and buttons
void add_challenge(Pictures& out);           // rival cards, their buttons, the tournament art
void add_role_equipment(Pictures& out);      // the equipment icons by kind, tier and family
void add_xunyuan_settings(Pictures& out);    // the encounter settings' frame, slot, selector
void add_xuhai_gear(Pictures& out);          // the expedition's gear, loot and cargo art
void add_auto_xunyuan_icons(Pictures& out);  // the automatic encounters' growth icons
void add_equipment_figures(Pictures& out);   // the character detail's standing figures
void add_item_icons(Pictures& out);          // the market and treasury items by category and tier
void add_tianji(Pictures& out);              // the ranking dialog's tabs, frames, medals, emblems
void add_xuhai_map(Pictures& out);           // the route select, the route maps and their HUD
void add_xuhai_voyage(Pictures& out);        // the voyage's crests, markers, frame, slot plate
void add_yunyou(Pictures& out);              // the squads' dialog and the relic collection's page

// 角色立绘/非人类立绘: the encounters' twelve creatures.
void add_creature_portraits(Pictures& out);
// 遇敌/问号: the card of an opponent the encounter does not show.
void add_encounter_unknown(Pictures& out);
// 寻缘系统: the encounter popup's frames, buttons, cards and titles; 特效/1: the burst.
void add_xunyuan_popup_art(Pictures& out);
// 七天签到, 离线收益, 仙门赐福, 道友厚礼, 设置: the daily rewards' cards, buttons, banner, field.
void add_daily_art(Pictures& out);

// Shared by the families: a brushed button (jade, cinnabar or grey) and a ribbon title
// with its words.
enum class ButtonKind { Primary, Secondary, Grey };
Picture button_picture(const std::string& path, int w, int h, ButtonKind kind, int seed);
std::string title_svg(int w, int h, const std::string& words, bool good, int seed);

inline Pictures all_pictures() {
    Pictures out;
    add_portraits(out);
    add_creature_portraits(out);
    add_encounter_unknown(out);
    add_daily_art(out);
    add_role_card_art(out);
    add_landscapes(out);
    add_frames(out);
    add_icons(out);
    add_sheets(out);
    add_titles(out);
    add_sect_home(out);
    add_features(out);
    add_battle_view_art(out);
    add_facility_screens(out);
    add_challenge(out);
    add_xuhai_gear(out);
    add_xuhai_map(out);
    add_xuhai_voyage(out);
    add_role_equipment(out);
    add_item_icons(out);
    add_equipment_figures(out);
    add_xunyuan_settings(out);
    add_xunyuan_popup_art(out);
    add_auto_xunyuan_icons(out);
    add_tianji(out);
    add_yunyou(out);
    return out;
}

}  // namespace artgen
