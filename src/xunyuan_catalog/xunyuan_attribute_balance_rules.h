#pragma once

// The attribute reward balance: a late layer of the catalogue build that keeps each
// single-attribute reward's amount and chooses again which of the six attributes it
// grants, spreading them evenly among rewards of one kind and within one template, while
// still preferring an attribute whose keywords the choice's text holds. A reward whose
// story tells which attribute grew keeps that one (xunyuan_attribute_story_rules.h).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// One place of the catalogue where a reward is granted: a terminal choice ("direct"), a
// duel's "win" (not on a choice that leads on) or its "loss".
struct RewardSlot {
    Dict tpl;
    std::string node_id;
    int64_t index = 0;
    Dict choice;
    std::string outcome;
    Dict reward;  // the slot's effects record itself (a fresh empty one when absent)
    std::string id;
};

// "<template id>/<node id>/<choice index>/<outcome>".
std::string reward_slot_id(std::string_view tpl_id, std::string_view node_id, int64_t index,
                           std::string_view outcome);
// Every keyed choice of the enabled templates, in catalogue order, nodes in record order,
// choices by index; `fn` also learns when a template ends.
struct ChoiceVisitor {
    std::function<void(const Dict& tpl, const std::string& node_id, int64_t index,
                       const Dict& choice)>
        choice;
    std::function<void(const Dict& tpl)> template_done;
};
void visit_enabled_choices(const Array& templates, const ChoiceVisitor& visitor);
// Every slot of the enabled templates, in catalogue order, nodes in record order, choices
// by index, a duel's win before its loss.
void visit_reward_slots(const Array& templates, const std::function<void(const RewardSlot&)>& fn);
// The attribute of a reward whose `stats` holds exactly one attribute with an amount above
// zero; empty otherwise.
std::string single_positive_attribute(const Dict& reward);
// A real written the same way in every key: 2 as "2.0".
std::string real_text(double value);

namespace xunyuan_attribute_balance {

struct Entry {
    std::string id;
    std::string event;
    Dict effects;
    double amount = 0.0;
    std::string old;
    std::string text;
};
using Buckets = std::map<std::string, std::vector<Entry>>;

// Adds the slot's entry to the bucket of its key when the reward qualifies.
void collect(Buckets& buckets, const Dict& tpl, const Dict& choice, const Dict& reward,
             std::string_view node_id, int64_t index, std::string_view outcome);
void apply_all(Array templates);

}  // namespace xunyuan_attribute_balance

}  // namespace veltmar::xunyuan_catalog
