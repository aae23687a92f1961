/*
 * Builds the popup's wording and picks its picture cells, each result depending on the arguments
 * alone. Whatever varies with the mode goes through normal_mode first, so the copy and both
 * buttons agree even on an unknown mode. Names pass through coloured, which escapes them before
 * adding its own tags; the realm and formation lines come straight from the enemy record.
 */
#include "xuhai/xuhai_encounter_text_rules.h"

#include <algorithm>
#include <cstdio>

namespace veltmar::xuhai::encounter {

namespace {

std::string coloured(const std::string& name) {
    return std::string("[color=") + EMPHASIS_COLOR + "]" + escape_bbcode(name) + "[/color]";
}

}  // namespace

std::string escape_bbcode(const std::string& value) {
    std::string out;
    // Going byte by byte is fine in UTF-8: an ASCII bracket never occurs inside a multi-byte
    // character.
    for (char c : value) {
        if (c == '[')
            out += "［";
        else if (c == ']')
            out += "］";
        else
            out += c;
    }
    return out;
}

std::string normal_mode(const std::string& mode) {
    // An empty or unknown mode counts as active.
    return mode == "passive" ? "passive" : "active";
}

std::string encounter_copy_bbcode(const std::string& player_name, const std::string& enemy_name,
                                  const std::string& mode, bool is_boss) {
    std::string player = coloured(player_name.empty() ? DEFAULT_PLAYER : player_name);
    std::string enemy = coloured(enemy_name.empty() ? DEFAULT_ENEMY : enemy_name);
    std::string first, second;
    if (normal_mode(mode) == "passive") {
        first = enemy + "截住了" + player + "的飞舟。";
        second = "迎战将承受后手减益；逃离有30%几率成功。";
    } else {
        // Only the active copy tells a boss from a raider; the passive copy ignores is_boss.
        first = is_boss ? player + "的飞舟主动闯入" + enemy + "的领地。"
                        : player + "的飞舟主动接近了" + enemy + "。";
        second = "攻击获得先手加成；绕开必定脱离但无法搜刮此节点。";
    }
    return "[center]" + first + "\n" + second + "[/center]";
}

std::string attack_label(const std::string& mode) {
    return normal_mode(mode) == "passive" ? "迎战" : "攻击";
}

std::string bypass_label(const std::string& mode) {
    return normal_mode(mode) == "passive" ? "逃离" : "绕开";
}

std::string realm_line(const Dict& enemy) {
    std::string realm = enemy.get_string("realm_label");
    if (realm.empty()) realm = enemy.get_string("threat");
    if (realm.empty()) realm = "未知";
    return "最高境界：" + realm;
}

std::string formation_line(const Dict& enemy) {
    char buf[256];
    int64_t advised = enemy.get_int("recommended_member_count");
    // A boss without a positive advised count falls through to the enemy formation line, where
    // missing fields read as 无阵法, level 1 and one member.
    if (enemy.get_bool("is_boss") && advised > 0) {
        std::string name = enemy.get_string("recommended_formation_name", "满编阵法");
        std::snprintf(buf, sizeof buf, "建议：%s·%lld人", name.c_str(),
                      static_cast<long long>(advised));
        return buf;
    }
    std::string name = enemy.get_string("formation_name", "无阵法");
    std::snprintf(buf, sizeof buf, "敌阵：%s·%lld级·%lld人", name.c_str(),
                  static_cast<long long>(enemy.get_int("formation_level", 1)),
                  static_cast<long long>(enemy.get_int("member_count", 1)));
    return buf;
}

IconCell enemy_icon_cell(int64_t level) {
    // Four levels share a sheet, filled row by row: level 7 gives l = 6, so sheet 1, cell 2, which
    // is column 0, row 1.
    int l = static_cast<int>(std::clamp<int64_t>(level, 1, 16)) - 1;
    int cell = l % 4;
    return {l / 4, cell % 2, cell / 2};
}

std::string enemy_sheet_path(int sheet) {
    return "美术素材/UI控件/遇敌/敌人" + std::to_string(std::clamp(sheet, 0, 3) + 1) + ".png";
}

std::string help_bbcode() {
    auto heading = [](const char* h) {
        return std::string("[color=") + EMPHASIS_COLOR + "]" + h + "[/color]";
    };
    // The 30% escape chance is plain text here and in encounter_copy_bbcode, so the two must be
    // changed together.
    return heading("主动遭遇") +
           "：移动到已有敌人的节点时触发。攻击获得先手效果，本场战力提高20%；绕开必定成功，但无法"
           "搜刮当前节点。\n\n" +
           heading("被动遭遇") +
           "：搜刮时遇敌、双方同回合碰上或遭到埋伏时触发。迎战获得后手效果，本场战力降低10%；逃离"
           "有30%几率成功。\n\n" +
           heading("使用遁空符") +
           "：使用遁空符可以必定逃离本场战斗，且随机传送到附近区域。未携带遁空符时不可使用。";
}

}  // namespace veltmar::xuhai::encounter
