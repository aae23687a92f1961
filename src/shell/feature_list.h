// The registry: one line per feature, in the order the host runs their steps.
//   FEATURE(name)        a module with a rules side and a game side (screens, openers);
//   RULES_FEATURE(name)  a module with a rules side only;
//   BOUND_FEATURE(name)  a base layer's rules side, bound to the host by the shell.
// `name` is the feature's folder and namespace; the feature defines
//   const registry::FeatureModule& name::feature_module();   (in a *_rules.cpp)
//   const shell::GameFeature& name::game_feature();          (FEATURE only)
// and the shell defines `shell::name_feature_module()` for a BOUND_FEATURE.
// A missing definition fails the link; a faulty module fails its registration test.
// No include guard: the includer defines the three macros.

BOUND_FEATURE(people)
BOUND_FEATURE(sect)
FEATURE(facilities)
FEATURE(formations)
FEATURE(shell)
FEATURE(items)
FEATURE(treasury)
RULES_FEATURE(battle)
FEATURE(battle_view)
FEATURE(challenge)
FEATURE(account)
FEATURE(recruit)
FEATURE(breakthrough)
FEATURE(character)
RULES_FEATURE(xunyuan_catalog)
RULES_FEATURE(xunyuan_revisions)
FEATURE(xunyuan)
FEATURE(auto_xunyuan)
FEATURE(xunyuan_popup)
FEATURE(tasks)
FEATURE(xuhai_gear)
FEATURE(tianji)
FEATURE(daily)
FEATURE(xuhai)
FEATURE(yunyou)
