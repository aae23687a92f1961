#pragma once

// The choice passes of the catalogue: cost order, the event focus every generated label ends
// with, one stat per effects record, labels for empty and colliding texts, and the fixed
// openings of recruit events. Lengths count code points.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// `ad` true or `cost` "ad".
bool is_ad_choice(const Dict& choice);
// 0 (free) .. 4 (video): the order of a node's choices.
int choice_rank(const Dict& choice);
// Stable sort of every node's choices by rank, in place.
void sort_template_choices(Dict tpl);

// Blanks removed, ends trimmed; "此事" when empty, else at most the last four characters.
std::string short_story_focus(std::string_view text);
// The focus of `story_focus`, else of `name`, else of "此事".
std::string template_event_focus(const Dict& tpl);

// Focus, normalised effects, recruit labels, labels for empty texts, distinct labels per
// node and the premium flag of video choices, in place.
void normalize_template_choices(Dict tpl);
// One stat per `stats` record (the first stat key; zero empties it; -1.0 for a setback; a
// gain rounded into 1..5 as a real), through nested records and lists, in place. Returns
// the value.
Value normalize_effect_stats(Value value);

// The generated label of a choice whose text is empty.
std::string short_choice_text(const Dict& choice);
// Replaces, in order, a label that repeats or overlaps an earlier one by its first free
// variant of at most 8 characters.
void ensure_choice_text_variety(Array choices);
// Both non-empty after trimming, and equal, or the shorter (of 2 characters or more)
// contained in the other.
bool choice_texts_overlap(std::string_view a, std::string_view b);
bool choice_text_is_available(std::string_view candidate, const std::vector<std::string>& used);
std::vector<std::string> choice_text_variants(const Dict& choice);

// The label of a video choice that has no settled label.
std::string premium_video_choice_text(const Dict& choice);

// A template that recruits anywhere loses its person and gets the gate visitor's opening.
void normalize_recruit_preview(Dict tpl);
// The two openings of recruit events (from assets/data/xunyuan_recruit_openings.json).
std::string recruit_preview_entry(bool parallel);

// Trims code points up to U+0020 at both ends.
std::string trim_text(std::string_view text);

}  // namespace veltmar::xunyuan_catalog
