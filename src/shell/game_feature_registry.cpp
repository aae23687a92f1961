/*
 * Builds the game-side registry from the feature list and answers which feature opens an id or
 * owns a notice. Each feature is checked on its own, then against the rules registry and the
 * features already added, so in a clash the earlier line of the list wins. Lookups scan the
 * features in that same order.
 */
#include <cstdio>

#include "shell/game_feature.h"
#include "shell/standard_features.h"

namespace veltmar {

#define FEATURE(name)                         \
    namespace name {                          \
    const shell::GameFeature& game_feature(); \
    }
// Lines without a game side expand to nothing, so no game_feature() is declared or linked for
// them.
#define RULES_FEATURE(name)
#define BOUND_FEATURE(name)
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
#undef BOUND_FEATURE

namespace shell {

std::string check_game_feature(const GameFeature& feature) {
    // Checked first because the name prefixes every later message.
    if (feature.name.empty()) return "a game feature has no name";
    const std::string& n = feature.name;
    for (size_t i = 0; i < feature.opens.size(); ++i) {
        const FeatureOpener& o = feature.opens[i];
        if (o.id.empty()) return n + ": a feature id is empty";
        if (!o.open) return n + ": feature id '" + o.id + "' has no opener";
        // Looks only at earlier entries, so each pair is compared once: a third entry repeating
        // the first is caught at i = 2, j = 0.
        for (size_t j = 0; j < i; ++j)
            if (feature.opens[j].id == o.id) return n + ": feature id '" + o.id + "' twice";
    }
    for (const auto* list : {&feature.preload_scenes, &feature.preload_textures})
        for (const Preload& p : *list)
            if (p.name.empty() || p.path.empty()) return n + ": a preload lacks its name or path";
    for (const NoticeCondition& c : feature.notices)
        if (c.control_path.empty() || !c.shows)
            return n + ": a notice lacks its control path or its condition";
    for (const GuideTarget& t : feature.guide_targets)
        if (t.surface.empty() || !t.find)
            return n + ": a guide target lacks its screen or its finder";
    return {};
}

std::string GameFeatureRegistry::add(const GameFeature& feature,
                                     const registry::FeatureRegistry& rules) {
    std::string error = check_game_feature(feature);
    if (error.empty() && find(feature.name)) error = feature.name + ": registered twice";
    if (error.empty() && !rules.find(feature.name))
        error = feature.name + ": no rules module of that name";
    // The feature is not in features_ yet, so a match here belongs to another one. The
    // error.empty() tests keep the first clash found from being overwritten by later ones.
    if (error.empty()) {
        for (const FeatureOpener& o : feature.opens)
            if (const FeatureOpener* other = opener(o.id); other && error.empty())
                error = feature.name + ": feature id '" + o.id + "' is opened elsewhere";
        for (const NoticeCondition& c : feature.notices)
            for (const GameFeature* other : features_)
                for (const NoticeCondition& oc : other->notices)
                    if (oc.control_path == c.control_path && error.empty())
                        error = feature.name + ": notice '" + c.control_path + "' belongs to " +
                                other->name;
    }
    if (!error.empty()) {
        errors_.push_back(error);
        return error;
    }
    // Keeps the address, not a copy: the feature must outlive the registry, and opener() hands out
    // pointers into its list. Copying the registry leaves these pointers valid.
    features_.push_back(&feature);
    return {};
}

const GameFeature* GameFeatureRegistry::find(std::string_view name) const {
    for (const GameFeature* f : features_)
        if (f->name == name) return f;
    return nullptr;
}

const FeatureOpener* GameFeatureRegistry::opener(std::string_view id) const {
    for (const GameFeature* f : features_)
        for (const FeatureOpener& o : f->opens)
            if (o.id == id) return &o;
    return nullptr;
}

bool GameFeatureRegistry::notice_shows(GameHost& host, std::string_view control_path) const {
    for (const GameFeature* f : features_)
        for (const NoticeCondition& c : f->notices)
            if (c.control_path == control_path) return c.shows(host);
    return false;
}

const GameFeatureRegistry& standard_game_features() {
    static const GameFeatureRegistry registry = [] {
        GameFeatureRegistry r;
        // This call finishes building the rules registry if nobody asked for it before, so add()
        // can look up every rules module.
        const registry::FeatureRegistry& rules = standard_feature_registry();
#define FEATURE(name) r.add(name::game_feature(), rules);
#define RULES_FEATURE(name)
#define BOUND_FEATURE(name)
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
#undef BOUND_FEATURE
        // A refused feature is reported and left out; feature_opens is then false for its ids
        // unless another feature opens them.
        for (const std::string& error : r.errors())
            std::fprintf(stderr, "veltmar: feature registration refused: %s\n", error.c_str());
        return r;
    }();
    return registry;
}

bool feature_opens(std::string_view id) {
    return standard_game_features().opens(id);
}

}  // namespace shell

}  // namespace veltmar
