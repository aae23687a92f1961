#pragma once

// The words, icons and buttons of one item as the detail popup and the treasury show it:
// descriptions, display tier and colour, the generated icon paths, the popup's footprint,
// title, attribute rows, price and button row. Pure reads of the records they are given.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::treasury {

inline constexpr const char* ICON_ROOT =
    "assets/generated/fangshi_item_icons_refstyle_20260703/transparent_200x200";

// ---- texts ----
std::string item_detail_material_description(const Dict& definition);
std::string treasure_map_reward_preview_text(const Dict& definition);
std::string fangshi_item_description(const Dict& definition);
int item_display_tier(const Dict& definition);
std::string item_tier_color(const Dict& definition);
inline std::string item_tier_display_color(const Dict& d) {
    return item_tier_color(d);
}

// ---- icons ----
std::string inventory_icon_path(const Dict& definition);

// ---- the detail popup ----
// The shown definition: a deep copy with the stored entry's instance fields over it.
Dict detail_definition(const Dict& state, const Dict& definition, const Dict& context);
std::pair<int, int> item_detail_footprint(const Dict& state, const Dict& definition,
                                          const Dict& context);
std::string item_detail_title(const Dict& definition, std::pair<int, int> footprint);
struct AttributeRow {
    std::string label;
    std::string value;
};
std::vector<AttributeRow> item_detail_attribute_rows(const Dict& definition);
int64_t item_detail_price(const Dict& state, const Dict& definition, const Dict& context);
std::string item_detail_price_word(const Dict& definition, const Dict& context, bool relic = false);
// A relic's collection progress in the relic collection's own view.
std::string relic_progress_text(int rank);
// The relic's id as the collection knows it: `definition_id`, else `id`.
std::string relic_id(const Dict& definition);
std::string formatted_item_value_per_cell(int64_t total, int64_t cells);

// One button of the popup's row, left to right.
struct DetailButton {
    std::string node;  // ActionButton, ExtraActionButton or SecondaryButton
    std::string label;
    std::string action;  // what the press runs
    bool enabled = true;
};
// What the popup needs to know beyond the records to choose its buttons.
struct ButtonFacts {
    bool return_entry_found = false;
    bool return_entry_protected = false;
    bool inventory_entry_protected = false;
    bool repair_possible = false;  // treasury on screen, no expedition
    bool repair_needed = false;
    bool treasury_alive = false;
    bool relic = false;  // a true relic of the relic collection
    std::string market_reason;
};
std::vector<DetailButton> item_detail_buttons(const Dict& definition, const Dict& context,
                                              const ButtonFacts& facts);
bool can_equip(const Dict& definition, const Dict& context);

// ---- the treasury's page unlock popup ----
struct UnlockCardPlace {
    float x = 0;
    float y = 0;
};
UnlockCardPlace unlock_card_place(int index, int count);
float unlock_button_top(int count);

}  // namespace veltmar::treasury
