#pragma once

// The market screen's texts and choices, apart from its nodes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::items {

std::string fangshi_chinese_level(int level);
int64_t fangshi_reputation_required_for_next_level(int guest_level);
double fangshi_reputation_progress(int64_t reputation, int guest_level);
std::string fangshi_guest_discount_text(int level);
int64_t fangshi_shop_upgrade_cost(int level);
std::string fangshi_upgrade_level_markup(int target_level);
std::vector<Dict> fangshi_upgrade_preview_items(int target_level);
float fangshi_upgrade_preview_grid_height(int count);
float fangshi_upgrade_content_height(int count);
// A purchase button by reason: its label, whether it is enabled, whether it is green.
struct PurchaseButtonLook {
    std::string label;
    bool enabled = true;
    bool green = true;
    int font_size = 24;
};
PurchaseButtonLook purchase_button_look(const std::string& reason);
std::string fangshi_purchase_reason_text(const std::string& reason);
bool fangshi_purchase_reason_is_owned_unique(const std::string& reason);
std::string fangshi_item_card_description(const Dict& definition);
std::string fangshi_refresh_prompt(int cap);

}  // namespace veltmar::items
