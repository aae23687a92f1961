#pragma once

// The texts of an automatic encounter's journal entry: the panel's row (a title linking the
// person, a body in rich-text markup that retells the story, links every item and lists
// the net gains and losses) and the one line of the person's experience list, with the
// shortening the character detail fits its lines with. Story texts of the entries are only
// cut and recombined, never rewritten. Nothing here changes an entry.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {
class TemplateCatalog;
}

namespace veltmar::auto_xunyuan::journal {

inline constexpr const char* ACTOR_COLOUR = "#22657b";
inline constexpr const char* ITEM_COLOUR = "#956018";
inline constexpr const char* GAIN_COLOUR = "#227844";
inline constexpr const char* LOSS_COLOUR = "#b54335";
inline constexpr int PERSONAL_LIMIT = 46;

// Every "[" written "[lb]".
std::string escape(std::string_view value);
std::string actor_link(const Dict& event);
std::string title(const Dict& event);
// The body markup; item links go into `links` (link key -> {item, kind}).
std::string body_text(const Dict& event, Dict links);
Array net_changes(const Array& changes);
std::string delta_text(std::string_view label, int64_t amount);
std::string sentence(std::string_view value);
std::string story(const Dict& event);
std::string opening(const Dict& event);
std::string concise(std::string_view value, std::string_view actor, int limit);
std::string personal_description(const Dict& event, std::string_view actor_name = {});
std::string compact_personal_text(std::string_view value, int limit = PERSONAL_LIMIT);
std::string personal_fragment(std::string_view value, std::string_view actor, int limit,
                              bool omit_accounting = true);

// The templates an entry without its own opening is looked up in, by "id:" and "name:"
// (a name two templates share finds none). The catalogue's own unless set (tests).
void use_templates(const xunyuan_catalog::TemplateCatalog* catalog);

}  // namespace veltmar::auto_xunyuan::journal
