#pragma once

// The encounter feature as the host sees it: the rules' host over the game's Host and the
// service other features call. Registered by the `FEATURE(xunyuan)` line of the host's list.

#include <memory>

#include "registry/xunyuan_service.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::xunyuan {

// The encounter rules' host over the game's Host: state, generator, people rules, portraits
// and the neighbouring features.
class HostXunyuan : public XunyuanHost {
  public:
    explicit HostXunyuan(Host& host) : host_(host) {}
    Dict state() override;
    SeededRandom& rng() override;
    people::PeopleHost* people_host() override;
    // The catalogue and its identity and reward layers.
    const xunyuan_catalog::TemplateCatalog& enabled_templates() override;
    Dict apply_designed_identity(Dict person) override;
    Dict battle_outcome_reward(const Dict& tpl, const Dict& effects, bool won,
                               std::string_view seed) override;
    int64_t lifespan_choice_cost(const Dict& person) override;
    std::string named_character_portrait(std::string_view name) override;
    // The encounter settings and the progress tables of the flow.
    int64_t funds_reward_multiplier() override;
    int64_t exp_reward_multiplier() override;
    int64_t attribute_reward_multiplier() override;
    std::optional<int64_t> progress_funds_reward(std::string_view scale) override;
    int64_t progress_exp_reward(const Dict& person, int64_t rarity,
                                std::string_view scale) override;
    // Counted through the tasks feature (which refreshes the task shortcut) when present.
    void increment_task_spent_resource(std::string_view resource_key, int64_t amount) override;
    // The story revisions' equipment copy, when the module is present.
    Dict paid_choice(const Dict& tpl, const Dict& choice) override;
    std::string equipment_slot_text(std::string_view kind, std::string_view key) override;
    std::string equipment_repeat_opening(std::string_view template_id) override;
    Array portrait_card_paths(std::string_view gender) override;
    std::string first_portrait_card_path(std::string_view gender) override;
    bool portrait_exists(std::string_view path) override;

  private:
    Host& host_;
};

struct XunyuanFields : registry::XunyuanService {
    std::unique_ptr<HostXunyuan> adapter;
    XunyuanHost& rules_host() { return *adapter; }
    Dict finish_battle_choice(Dict person, const Dict& tpl, const Dict& choice,
                              const Dict& pending_result, bool won) override;
    std::string fixed_portrait_card_path(std::string_view gender, std::string_view seed) override;
    Dict detail_person(const Dict& source) override;
};

XunyuanFields& xunyuan_fields(Host& host);

// The growth hooks of the battle rules' encounter context. Idempotent.
void install_rules_hooks();

}  // namespace veltmar::xunyuan
