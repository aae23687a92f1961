/*
 * Computes the texts and rectangles of the role cards and keeps the list of persons whose level-up
 * is still owed. Sizes follow the card's width against a fixed reference width, so the pictures
 * grow and shrink with the card.
 */
#include "main_screen/role_card_rules.h"

#include "ui/role_card_rules.h"

#include <algorithm>

#include "core/number_formatter.h"

namespace veltmar::main_screen {

std::string role_card_title(const std::string& post, const Dict& person) {
    return ui::role_card_title_text(post, person.get_string("name"));
}

std::string role_card_income_text(const Dict& person, int64_t monthly_income) {
    if (person.get_bool("deceased")) return "已圆寂";
    return "+" + NumberFormatter::compact(monthly_income) + "灵石/月";
}

Rect2 ready_badge_rect(Rect2 bounds) {
    // A card 160 wide gives scale 0.5 and a 57 x 42 badge, its top 12.6 above the card's.
    float scale = bounds.size.x / READY_BADGE_REFERENCE_WIDTH;
    Vector2 size = READY_BADGE_BASE_SIZE * scale;
    return Rect2({bounds.position.x, bounds.position.y - size.y * READY_BADGE_RAISE}, size);
}

LevelUpFrame level_up_frame(Rect2 bounds, double t) {
    LevelUpFrame f;
    float scale = bounds.size.x / READY_BADGE_REFERENCE_WIDTH;
    Vector2 size = LEVEL_UP_BASE_SIZE * scale;
    float rise = LEVEL_UP_RISE * bounds.size.y;
    // Starts half the rise below centre and ends half above: at height 200 the rise is 48, from 24
    // below to 24 above.
    Vector2 start = bounds.center() - size * 0.5f + Vector2{0, rise / 2.0f};
    double k = std::clamp(t / LEVEL_UP_SECONDS, 0.0, 1.0);
    f.rect = Rect2(start - Vector2{0, rise * static_cast<float>(k)}, size);
    double alpha = std::clamp(t / LEVEL_UP_FADE_IN, 0.0, 1.0);
    // At t = 1.55 the fade is half done, so alpha is 0.5.
    if (t > LEVEL_UP_FADE_OUT_START)
        alpha = std::min(
            alpha, 1.0 - std::clamp((t - LEVEL_UP_FADE_OUT_START) / LEVEL_UP_FADE_OUT, 0.0, 1.0));
    f.alpha = static_cast<float>(alpha);
    f.done = t >= LEVEL_UP_SECONDS;
    return f;
}

void PendingRoleUpgrades::queue(int64_t registry_no, int before_step, int after_step) {
    // A person already queued keeps the first place.
    if (after_step <= before_step || registry_no <= 0) return;
    if (!contains(registry_no)) order_.push_back(registry_no);
}

bool PendingRoleUpgrades::contains(int64_t registry_no) const {
    return std::find(order_.begin(), order_.end(), registry_no) != order_.end();
}

void PendingRoleUpgrades::erase(int64_t registry_no) {
    order_.erase(std::remove(order_.begin(), order_.end(), registry_no), order_.end());
}

}  // namespace veltmar::main_screen
