/*
 * Fills gaps between the rounds of a story: the sentence on a choice that leads on and the
 * situation of the node it leads to. `ensure_authored_multiround_story_context` walks the choices
 * and asks the two text functions only where a text is missing. Those prefer the authored record
 * for routes leaving "start" and otherwise build a generic sentence from the category.
 */
#include "xunyuan_catalog/xunyuan_multiround_context_rules.h"

#include <algorithm>
#include <array>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

constexpr const char* AUTHORED_TABLE = "data/xunyuan_multiround_context.json";
constexpr const char* GENERIC_TABLE = "data/xunyuan_multiround_generic.json";
constexpr std::string_view NAME_MARK = "{name}";
// Categories with sentences of their own; every other category reads "other".
constexpr std::array<std::string_view, 5> CATEGORY_SENTENCES = {"battle", "calamity", "trade",
                                                                "inheritance", "cultivation"};

// The generic sentence of a category ("deep" for a later round), with the story's full
// name in place of "{name}".
std::string generic_sentence(std::string_view group, const Dict& tpl, bool deep) {
    const Dict sentences = platform::packaged_data_table(GENERIC_TABLE).as_dict().get_dict(group);
    std::string key = "deep";
    // Later rounds share one sentence whatever the category. For the first round, a missing
    // category becomes "daily", which has no sentence of its own and so reads "other".
    if (!deep) {
        key = tpl.get_string("category", "daily");
        if (std::find(CATEGORY_SENTENCES.begin(), CATEGORY_SENTENCES.end(), key) ==
            CATEGORY_SENTENCES.end())
            key = "other";
    }
    std::string text = sentences.get_string(key);
    const std::string name = tpl.get_string("name", "这桩机缘");
    // Searching on behind the inserted name keeps a name that itself contains the mark from being
    // expanded without end.
    for (size_t at = text.find(NAME_MARK); at != std::string::npos;
         at = text.find(NAME_MARK, at + name.size()))
        text.replace(at, NAME_MARK.size(), name);
    return text;
}

}  // namespace

Dict authored_multiround_context(std::string_view id) {
    return platform::packaged_data_table(AUTHORED_TABLE).as_dict().get_dict(id);
}

std::string story_transition_text(const Dict& tpl, std::string_view action, bool deep) {
    const std::string lead = "{actor}" + std::string(action);
    if (!deep) {
        const Dict authored = authored_multiround_context(tpl.get_string("id"));
        // The authored transition follows the action directly and must bring its own connecting
        // words. The generic one gets "后，" first, so the action "登山" yields "{actor}登山后，" and then
        // the sentence.
        if (!authored.empty()) return lead + authored.get_string("transition");
    }
    return lead + "后，" + generic_sentence("transitions", tpl, deep);
}

std::string story_route_situation(const Dict& tpl, std::string_view, bool deep) {
    if (!deep) {
        const Dict authored = authored_multiround_context(tpl.get_string("id"));
        if (!authored.empty()) return authored.get_string("text");
    }
    return generic_sentence("situations", tpl, deep);
}

void ensure_authored_multiround_story_context(Dict tpl) {
    if (parallel_template_has_effect(tpl, "recruit")) return;
    const Dict nodes = tpl.get_dict("nodes");
    if (nodes.size() <= 1) return;
    for (const auto& [node_id, node] : nodes) {
        // Depth is judged by the node the route leaves, not by the one it reaches.
        const bool deep = node_id != "start";
        for (const Value& c : node.as_dict().get_array("choices")) {
            const Dict* choice = c.if_dict();
            if (!choice) continue;
            const std::string next = choice->get_string("next");
            // Choices that end the story, or whose `next` names no node, get no transition.
            const Value* reached = choice->has("next") ? nodes.find(next) : nullptr;
            if (!reached || !reached->is_dict()) continue;
            const std::string action = choice->get_string("text", "继续查探");
            Dict route = *choice;
            if (route.get_string("transition_text").empty())
                route.set("transition_text", story_transition_text(tpl, action, deep));
            // An `entry` key decides alone whether the node has a story; `text` is consulted only
            // when that key is absent.
            Dict target = reached->as_dict();
            const std::string story =
                target.has("entry") ? target.get_string("entry") : target.get_string("text");
            // When several routes reach one node, the first to write a situation settles it, since
            // later ones find the text present. Node order therefore matters where a shallow and a
            // deep route meet.
            if (story.empty()) target.set("text", story_route_situation(tpl, action, deep));
        }
    }
}

}  // namespace veltmar::xunyuan_catalog
