#pragma once

// The one-line toast every feature shows refusals, short results and save failures with.
// It rises from below the canvas, holds and drifts away; above the result screen when one
// is open. It never takes input.

#include <string>

#include "engine/widgets.h"
#include "ui/settlement_host.h"
#include "ui/tip_box_rules.h"

namespace veltmar::ui {

inline const Color TIP_DEFAULT_TEXT_COLOR = Color::from_rgba8(0x3b, 0x2a, 0x14);

// The tip shown, or null without any layer to show it in.
Control* show_small_tip_box(SettlementHost& host, const std::string& message,
                            Color color = TIP_DEFAULT_TEXT_COLOR, int row_index = 0,
                            double delay = 0.0, int level_index = -1);
Control* show_long_info_float(SettlementHost& host, const std::string& message, Color color,
                              int row_index = 0, double delay = 0.0, int level_index = -1);
// Fits the message on one line within `max_width`; returns the font size applied.
int fit_small_tip_label(Label* label, const std::string& message,
                        float max_width = TIP_MAX_TEXT_WIDTH);
// The tip's nodes built in code, for when its layout is missing.
std::unique_ptr<Control> build_tip_box_fallback();
// The layer a tip goes into: the open result screen's canvas, else the root layer.
Node* tip_box_parent(SettlementHost& host);
// A dialog or notice opening over the tips shown so far ends them: they float above every
// dialog and would hide its words; what they said is the screen's that the dialog covers.
void clear_small_tips(SceneTree* tree);

}  // namespace veltmar::ui
