/*
 * Turns entries of a pending gain list into descriptions of rising texts and computes where the
 * text and icon of an income floater sit. Nothing here draws or touches a control. The caller's
 * list is consumed from the front, so calling again with the same array carries on where the last
 * call stopped.
 */
#include "ui/floating_gain_rules.h"

#include <cmath>

namespace veltmar::ui {

std::string signed_gain_text(int64_t amount) {
    return amount > 0 ? "+" + std::to_string(amount) : std::to_string(amount);
}

std::vector<MonthlyFloater> take_monthly_floaters(Array& pending, int limit) {
    std::vector<MonthlyFloater> out;
    // Skipped entries count towards the limit as well, because they have already been popped: six
    // zero amounts at the front use up a call with limit 6 and yield nothing.
    for (int taken = 0; taken < limit && !pending.empty(); ++taken) {
        Value v = pending.pop_front();
        if (!v.is_dict()) continue;
        Dict e = v.as_dict();
        int64_t amount = e.get_int("amount", 0);
        if (amount == 0) continue;
        if (e.has("resource")) {
            std::string source = e.get_string("source");
            if (source == "character_total") continue;
            MonthlyFloater f;
            f.amount = amount;
            if (source == "spirit_product") {
                f.where = MonthlyFloater::Where::SpiritProduct;
                f.text = signed_gain_text(amount);
                f.color = GAIN_POSITIVE_COLOR;
            } else {
                f.where = MonthlyFloater::Where::Funds;
                f.text = signed_gain_text(amount);
                f.color = amount > 0 ? GAIN_POSITIVE_COLOR : GAIN_NEGATIVE_COLOR;
            }
            out.push_back(f);
            continue;
        }
        if (amount < 0) continue;
        MonthlyFloater f;
        f.where = MonthlyFloater::Where::Card;
        f.registry_no = e.get_int("registry_no", 0);
        f.amount = amount;
        f.text = signed_gain_text(amount);
        f.color = GAIN_POSITIVE_COLOR;
        out.push_back(f);
    }
    return out;
}

SpiritFloaterGeometry spirit_floater_geometry(float measured_text_width, Vector2 top_center) {
    SpiritFloaterGeometry g;
    // A measured width of 60.2 gives 61 + 4 = 65 for the text and 65 + 2 + 42.5 = 109.5 for the
    // group, which starts 54.75 left of the centre, with the icon at x 67.
    g.text_width = std::ceil(measured_text_width) + 4.0f;
    g.group_width = g.text_width + 2.0f + SPIRIT_ICON_SIDE;
    g.group_position = top_center - Vector2{g.group_width / 2.0f, 0.0f};
    g.icon_position = {g.text_width + 2.0f, 0.75f};
    return g;
}

}  // namespace veltmar::ui
