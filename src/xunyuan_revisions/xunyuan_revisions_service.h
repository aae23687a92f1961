#pragma once

// What the encounter rules and screens read of the story revisions at play time, offered by
// the `xunyuan_revisions` module (`host.features.service<StoryRevisionService>()`).

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_revisions {

class StoryRevisionService {
  public:
    virtual ~StoryRevisionService() = default;
    // The paid copy of a top-tier equipment choice (cost "equipment_premium", no `ad`, the
    // story's premium texts where it has them); any other choice is returned itself.
    virtual Dict paid_choice(const Dict& tpl, const Dict& choice) = 0;
    // A slot kind's text for "first", "minor", "major", "unchanged", "minor_only" or
    // "capped" ("{actor}" unfilled), or "".
    virtual std::string equipment_slot_text(std::string_view kind, std::string_view key) = 0;
    // The opening of a repeat visit to one of the equipment stories, or "".
    virtual std::string equipment_repeat_opening(std::string_view template_id) = 0;
    // The short form of a label for a button with a known-attribute note, else the label.
    virtual std::string known_choice_action(std::string_view label) = 0;
};

}  // namespace veltmar::xunyuan_revisions
