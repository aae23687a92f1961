/*
 * Answers questions about texture keys from two tables: paths read from packaged data at first
 * use, and margins written out in the code. The path table is filled once and only read
 * afterwards, so lookups need no lock. If the data does not parse, the path table stays empty and
 * paths come back empty, while margins still work.
 */
#include "ui/ui_texture_catalog.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/packaged_data.h"
#include "ui/level_color_rules.h"

namespace veltmar::ui {

namespace {

struct Table {
    std::map<std::string, std::string, std::less<>> paths;
    // Keys in the order the parsed dictionary gives them, which the sorted map does not keep.
    std::vector<std::string> order;
};

const Table& table() {
    static std::once_flag once;
    static Table t;
    std::call_once(once, [] {
        Value parsed = platform::packaged_data_table(UI_TEXTURE_TABLE_PATH);
        if (!parsed.is_dict()) return;  // the reader has told stderr why
        Dict d = parsed.as_dict();
        for (const std::string& key : d.keys()) {
            std::string path = d.get_string(key);
            // A key with an empty path is left out altogether, so it takes the fallback path just
            // as an unknown key does.
            if (path.empty()) continue;
            t.paths.emplace(key, path);
            t.order.push_back(key);
        }
    });
    return t;
}

const std::map<std::string, int, std::less<>>& margins() {
    static const std::map<std::string, int, std::less<>> m = {
        {"panel", 96},
        {"short_panel", 96},
        {"panel_dark", 36},
        {"button", 42},
        {"button_primary", 48},
        {"button_secondary", 48},
        {"button_short_primary", 42},
        {"button_short_secondary", 42},
        {"button_danger", 42},
        {"button_disabled", 12},
        {"title_frame", 48},
        {"card", 48},
        {"nameplate", 58},
        {"slot", 18},
        {"rank", 56},
        {"setting", 16},
        {"lock", 16},
        {"main_resource_frame", 18},
        {"main_top_frame", 0},
        {"main_rank", 42},
        {"main_title_gate", 36},
        {"main_time_frame", 14},
        {"main_time_panel", 0},
        {"main_time_start", 0},
        {"main_time_pause", 0},
        {"main_bottom_frame", 0},
        {"main_star", 0},
        {"main_notice_frame", 0},
        {"main_notice_mark", 0},
        {"main_role_add", 12},
    };
    return m;
}

}  // namespace

std::string ui_texture_path(std::string_view key) {
    const Table& t = table();
    auto it = t.paths.find(key);
    if (it != t.paths.end()) return it->second;
    auto fallback = t.paths.find(UI_TEXTURE_FALLBACK_KEY);
    return fallback != t.paths.end() ? fallback->second : std::string();
}

std::vector<std::string> ui_texture_keys() {
    return table().order;
}

int ui_texture_margin(std::string_view key) {
    auto it = margins().find(key);
    // A listed margin of 0 is returned as 0; the default of 12 is for keys absent from the list.
    return it != margins().end() ? it->second : UI_TEXTURE_DEFAULT_MARGIN;
}

std::string bright_button_key_for_path(std::string_view path) {
    if (path.empty()) return {};
    for (std::string_view key : BRIGHT_BUTTON_TEXTURE_KEYS) {
        // Searched directly and not through ui_texture_path, whose fallback would make a missing
        // bright key match the panel's path.
        auto it = table().paths.find(key);
        if (it != table().paths.end() && it->second == path) return std::string(key);
    }
    return {};
}

}  // namespace veltmar::ui
