#pragma once

// The encounter catalogue: every template built in one go, the first time
// `enabled_templates` is asked, and kept unchanged for the rest of the run. The build uses
// no random source, so the same tables give the same catalogue on every run and device;
// play-time memories keyed by template id and choice source stay valid from run to run.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// The two old stories whose video choices are paid choices now.
inline constexpr std::array<std::string_view, 2> LEGACY_PAID_STORY_IDS = {
    "red_founder_final_lesson", "parallel_guardian_tree_speaks"};

// A video choice of a legacy story comes back as a deep copy costing "high" without `ad`
// and `xunyuan_premium_video_text`; any other choice comes back as the very record given.
Dict paid_legacy_story_choice(const Dict& tpl, const Dict& choice);

// The seed of a duel outcome's reward: "<template id>|<reward_seed_text, else
// text>|runtime_battle". The play-time rules seed the same outcome with the same text.
std::string battle_outcome_seed_text(const Dict& tpl, const Dict& choice);

// The reward of one duel outcome: (template, the outcome's effects, won, seed text) -> new
// effects.
using BattleOutcomeReward =
    std::function<Dict(const Dict& tpl, const Dict& outcome, bool won, std::string_view seed_text)>;
// Replaces the `win` and `loss` of every non-empty duel by its reward, the loss only on a
// route choice (winning there goes on with the story instead of paying). In place.
void apply_battle_outcome_rewards(Array templates, const BattleOutcomeReward& reward);

// The story revision layers, offered by the module that writes them. A layer left empty is
// skipped. Register before the first `enabled_templates` call (a host installs its modules
// before its loading screen asks for the catalogue).
struct CatalogRevisionLayers {
    using Layer = std::function<void(Array templates)>;
    Layer story_coherence;
    Layer human_battle_stories;
    Layer authored_revision;
    Layer equipment_copy;
    Layer concise_revision;
    Layer storybook;
};
void register_catalog_revision_layers(CatalogRevisionLayers layers);
const CatalogRevisionLayers& catalog_revision_layers();

struct BuildOptions {
    bool with_storybook = true;
    bool with_attribute_balance = true;
};

// Runs one named step of the build; without one each step simply runs. The benchmark times
// the steps through it. The passes run on each template in turn are named and run through it
// once per template.
using StepRunner = std::function<void(std::string_view step, const std::function<void()>& run)>;

// The names of the build's steps, in order (the per-template passes after their step).
std::vector<std::string> build_step_names(const BuildOptions& options = {});

// A fresh build of every template, in catalogue order. The catalogue itself comes from
// `enabled_templates`; this is for checks and measurements.
Array build_templates(const BuildOptions& options = {}, const StepRunner& runner = {});

// Units of one template on the loading screen: 1 + the choices of all its nodes.
int64_t template_loading_units(const Dict& tpl);

// The finished catalogue, read-only. Its records are shared with every reader: nothing may
// write through them, nor through the records nested in them. A rule that changes a
// template works on `copy`.
class TemplateCatalog {
  public:
    TemplateCatalog() = default;
    explicit TemplateCatalog(const Array& built);  // keeps the enabled templates in order

    size_t size() const { return templates_.size(); }
    bool empty() const { return templates_.empty(); }
    const Dict& operator[](size_t i) const { return templates_[i]; }
    std::vector<Dict>::const_iterator begin() const { return templates_.begin(); }
    std::vector<Dict>::const_iterator end() const { return templates_.end(); }

    // The template with that id, or null.
    const Dict* find(std::string_view id) const;
    // A deep copy of template `i` (an empty record when out of range).
    Dict copy(size_t i) const;
    // Sum of `template_loading_units` over the catalogue.
    int64_t loading_units() const { return loading_units_; }

  private:
    std::vector<Dict> templates_;
    std::unordered_map<std::string, size_t> by_id_;
    int64_t loading_units_ = 0;
};

// The enabled templates of the finished catalogue, in build order. The first call builds
// it; every later call returns the same catalogue.
const TemplateCatalog& enabled_templates();

}  // namespace veltmar::xunyuan_catalog
