/*
 * Turns values handed in by the caller into the captions, numbers and choices the ranking dialog
 * shows. Nothing here keeps state between calls: fixed names come from the catalogue, the rest
 * from the arguments. A board is picked by scope plus tab index, so the same index means different
 * things in the two scopes, and headers and value texts must branch alike. The reward strip merges
 * a pending record with a preview, and the revision hash lets a poll notice when its three inputs
 * change.
 */
#include "tianji/tianji_dialog_rules.h"

#include <algorithm>
#include <cstdio>

#include "battle/sect_battle_power_rules.h"
#include "people/cultivation_rules.h"
#include "tianji/tianji_catalog.h"
#include "ui/resource_value_rules.h"

namespace veltmar::tianji {

BoardHeaders board_headers(bool world_page, int board) {
    const TianjiCatalog& c = catalog();
    if (!world_page) {
        // An index outside the catalogue yields an empty caption, not a bad read.
        const std::string caption =
            board >= 0 && static_cast<size_t>(board) < c.internal_boards.size()
                ? c.internal_boards[static_cast<size_t>(board)]
                : std::string();
        return {"弟子", caption};
    }
    if (board == 0) return {"宗门", "战力"};
    if (board == 1) return {"人物", "战力"};
    return {"人物", "境界"};
}

// An index outside the list falls back to "sect", so the result is usable as a key for any input.
std::string world_board_key(int board) {
    const auto& keys = catalog().world_keys;
    return board >= 0 && static_cast<size_t>(board) < keys.size() ? keys[static_cast<size_t>(board)]
                                                                  : std::string("sect");
}

std::string board_value_text(bool world_page, int board, int64_t value) {
    // The realm column is tab 2 in the world scope but tab 1 in the sect's own. There the value is
    // a small level to be named, not an amount to be formatted.
    const bool realm = world_page ? board == 2 : board == 1;
    if (realm) return people::jianghu_detailed_label_from_small_level(value);
    if (!world_page) {
        if (board == 2) return std::to_string(value);
        if (board == 3) return ui::formatted_resource_value(value) + "/月";
        if (board == 4) return ui::formatted_resource_value(value) + "灵石/月";
    }
    return ui::formatted_resource_value(value);
}

std::string calendar_text(int64_t year, int64_t month) {
    char text[64];
    std::snprintf(text, sizeof text, "修仙历%lld年%lld月", static_cast<long long>(year),
                  static_cast<long long>(month));
    return text;
}

std::string countdown_text(int64_t remaining_months) {
    char text[64];
    // 27 months gives 2年3月.
    std::snprintf(text, sizeof text, "距离结算排名%lld年%lld月",
                  static_cast<long long>(remaining_months / 12),
                  static_cast<long long>(remaining_months % 12));
    return text;
}

std::string internal_subtitle(size_t people, const std::string& board_caption) {
    char text[96];
    std::snprintf(text, sizeof text, "全宗%zu人 · %s排行", people, board_caption.c_str());
    return text;
}

RewardStrip reward_strip(std::string_view board, const Dict& pending, const Dict& best,
                         int64_t settlement_month) {
    RewardStrip out;
    const bool has_pending = !pending.empty();
    // Rank 0 stands for unranked. A pending record's rank wins; the best current entry fills in
    // only when that is missing or 0.
    int64_t rank = has_pending ? pending.get_int("rank", 0) : 0;
    if (rank == 0 && !best.empty()) rank = best.get_int("rank", 0);
    std::string name = has_pending ? pending.get_string("name") : std::string();
    // The two sources differ in shape: a pending record holds the name at its top level, an entry
    // under "person".
    if (name.empty() && !best.empty()) name = best.get_dict("person").get_string("name");
    char title[160];
    if (rank == 0)
        std::snprintf(title, sizeof title, "本宗未入前30名");
    else if (board == "sect")
        std::snprintf(title, sizeof title, "本宗最佳第%lld名", static_cast<long long>(rank));
    else
        std::snprintf(title, sizeof title, "本宗%s获得第%lld名", name.c_str(),
                      static_cast<long long>(rank));
    // A pending "sect" record with rank 3 and cycles 2 reads "本宗最佳第3名 · 待领取 · 累计2期".
    out.summary = title;
    out.summary += has_pending ? " · 待领取" : " · 本期预览";
    const int64_t cycles = pending.get_int("cycles", 0);
    if (has_pending && cycles > 1) {
        char more[48];
        std::snprintf(more, sizeof more, " · 累计%lld期", static_cast<long long>(cycles));
        out.summary += more;
    }
    // Pending amounts are shown as recorded; only a preview is computed from rank and settlement
    // month.
    const Dict amounts =
        has_pending ? pending.get_dict("rewards") : rewards(board, rank, settlement_month);
    // The key list fixes the display order. Absent keys are skipped, but a present key with amount
    // 0 is still listed.
    for (const char* key : {"funds", "recruit_jade", "formation_stone", "aptitude_jade"})
        if (amounts.has(key)) out.rewards.emplace_back(key, amounts.get_int(key, 0));
    out.claimable = has_pending;
    return out;
}

uint64_t dialog_revision(int64_t world_month, const std::string& sect_name, const Dict& pending) {
    return battle::record_content_hash(Value(Array{world_month, sect_name, pending}));
}

std::string row_name(const Dict& person) {
    const std::string name = person.get_string("name");
    return name.empty() ? std::string("无名") : name;
}

std::string row_post(const Dict& person) {
    std::string post = person.get_string("member_post");
    if (post.empty()) post = person.get_string("post");
    return post.empty() ? std::string("弟子") : post;
}

std::string row_affiliation(int64_t sect, const std::string& own_sect_name) {
    if (sect < 0) return "散修";
    if (sect == 0) return own_sect_name;
    return sect_name(static_cast<int>(sect));
}

// Cells run row by row: index 23 gives column 3, row 2. Negative indexes share cell 0.
std::pair<int, int> sect_icon_cell(int64_t index) {
    const int i = static_cast<int>(std::max<int64_t>(0, index));
    return {i % ICON_COLUMNS, i / ICON_COLUMNS};
}

// With nominal 20, width 90 and a text 5 wide per size step, 20 and 19 are too wide and 18 fits
// exactly. At 14 it stops even if the text is still too wide, and without a measuring function
// nominal is returned.
int fitted_font_size(int nominal, float width, const std::function<float(int)>& width_at) {
    int size = nominal;
    while (size > 14 && width_at && width_at(size) > width) --size;
    return size;
}

}  // namespace veltmar::tianji
