#pragma once

// People met in encounters (the person of a template, a duel opponent, an ally) turned into
// complete person records: realm grown by game time, age, lifespan, spirit root, stipend,
// portrait, combat figures and talents, all hung on one identity text, so the same person
// shows the same values whenever it is opened within a growth period. Also the fixed
// portrait other features reuse for their generated people, and the texts of the result
// rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

int64_t xunyuan_stable_hash(std::string_view text);

// A new, normalised record; the source is never changed.
Dict xunyuan_detail_person(XunyuanHost& host, const Dict& source);
// The detail person of the template's encounter, or the placeholder "有缘人".
Dict xunyuan_encounter_person(XunyuanHost& host, const Dict& tpl);
// Always the same card for the same gender and seed: female cards 01..23 (or, for 60 of 100
// seeds, an expansion card 24..56), male cards by the seed's hash.
std::string xunyuan_fixed_portrait_card_path(XunyuanHost& host, std::string_view gender,
                                             std::string_view seed);
void xunyuan_detail_array_defaults(Dict person);
// A normalised record whose talents and growth are of this version and game month: shown
// again unchanged instead of normalised afresh.
bool xunyuan_detail_is_current(XunyuanHost& host, const Dict& person);

// The rows of the result page, in order; "此番没有数值变化。" alone when nothing changed.
std::vector<std::string> xunyuan_result_row_texts(const Dict& result);
std::string xunyuan_item_change_text(const Dict& change);
// The first item change still awaiting its decision, or -1.
int64_t xunyuan_first_pending_item_index(const Dict& result);

}  // namespace veltmar::xunyuan
