/*
 * Turns a dialog depth into z values and tells whether a name is in the dialog field lists.
 */
#include "ui/dialog_layer_rules.h"

#include <algorithm>

namespace veltmar::ui {

int dialog_layer_for_depth(int depth) {
    return DIALOG_LAYER + std::max(0, depth - 1) * DIALOG_LAYER_STEP;
}

int blocker_layer_for_depth(int depth) {
    // Depth 2 gives 900 + 0 + 240 = 1140, between the dialogs of depth 1 (900) and depth 2 (1156).
    return DIALOG_LAYER + std::max(0, depth - 2) * DIALOG_LAYER_STEP + DIALOG_BLOCKER_OFFSET;
}

bool is_dialog_field(std::string_view field) {
    return std::find(DIALOG_FIELDS.begin(), DIALOG_FIELDS.end(), field) != DIALOG_FIELDS.end();
}

bool is_registered_dialog_field(std::string_view field) {
    return std::find(REGISTERED_DIALOG_FIELDS.begin(), REGISTERED_DIALOG_FIELDS.end(), field) !=
           REGISTERED_DIALOG_FIELDS.end();
}

}  // namespace veltmar::ui
