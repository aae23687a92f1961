#pragma once

// Battle encounters retold with a human opponent: a new title, opening, labels and
// endings, and the opponent's identity with a portrait card; the fight keeps the numbers of
// the opponent it replaces (assets/data/xunyuan_human_battle_stories.json).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_human_battle_stories {

inline constexpr int VERSION = 1;
inline constexpr const char* PORTRAIT_PATTERN = "美术素材/UI控件/角色模板/角色立绘/%s/%s.png";

struct Enemy {
    std::string name;
    std::string role;
    std::string gender;  // "男" or "女"
    int64_t portrait = 0;
    std::string persona;
    std::string artifact;
    std::string martial_art;
};
struct StoryNode {
    std::string id;
    std::optional<std::string> text;
    std::vector<std::vector<std::string>> choices;  // [label, result] / [label, transition] /
                                                    // [label, win, loss]
};
struct Story {
    std::string name;
    std::string entry;
    Enemy enemy;
    std::vector<StoryNode> nodes;
};

struct Tables {
    KeyedRows<Story> stories;
};
Tables parse(const Value& raw);
const Tables& tables();

// The portrait card of a gender's numbered portrait ("07.png").
std::string portrait_path(std::string_view gender, int64_t number);

// What keeps a story off its template (empty when it fits).
std::string structure_fault(const Dict& tpl, const Story& story);

// Rebinds a battle's opponent, keeping the replaced opponent's balance profile once.
void bind_enemy(Dict battle, const Enemy& enemy);
void apply_story(Dict tpl, const Story& story);
void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables);

}  // namespace veltmar::xunyuan_revisions::xunyuan_human_battle_stories
