/*
 * Works out the numbers of the staged reveal from plain values, touching no node and keeping no
 * state. A node's name gives its stage kind, the kind and the requested seconds give the timing,
 * and the kind's gap gives the bottom the frame moves to. The closing functions turn the popup's
 * scale into overlaps and cuts that land on screen pixels.
 */
#include "xunyuan_popup/xunyuan_popup_reveal_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace veltmar::xunyuan_popup {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string realm_up_frame_path(int frame) {
    return std::string(REALM_UP_EFFECT_ROOT) + "/" + std::to_string(frame) + ".png";
}

double typewriter_duration(int characters) {
    // Ten characters ask for 0.35 s and are raised to 0.4; a hundred ask for 3.5 s and are cut to
    // 3.2. A negative count is taken as zero.
    return std::clamp(std::max(0, characters) * TYPEWRITER_SECONDS_PER_CHARACTER,
                      TYPEWRITER_MIN_SECONDS, TYPEWRITER_MAX_SECONDS);
}

StageTiming stage_timing(StageKind kind, double duration, double cadence, int characters) {
    StageTiming t;
    t.duration = kind == StageKind::Typewriter ? typewriter_duration(characters) : duration;
    double c = kind == StageKind::Typewriter ? t.duration : cadence;
    // std::clamp needs its low bound not above its high one, so the high one is lifted to 0.05; a
    // zero duration still yields a cadence of 0.05.
    t.cadence = std::clamp(c, 0.05, std::max(0.05, t.duration));
    t.frame_seconds = std::min(t.cadence, FRAME_STAGE_MAX_SECONDS);
    // A row of 0.24 s with cadence 0.16 waits another 0.08 s.
    if ((kind == StageKind::Scale || kind == StageKind::ButtonAppear) && t.duration > t.cadence)
        t.trailing_wait = t.duration - t.cadence;
    return t;
}

double result_fade_duration(std::string_view node_name) {
    std::string n = lower(node_name);
    // The first match wins, so a name holding both "role" and "resource" fades in 0.22 s.
    if (n.find("role") != std::string::npos) return 0.22;
    if (n.find("equipment") != std::string::npos) return 0.18;
    if (n.find("resource") != std::string::npos) return 0.1;
    return 0.14;
}

StageKind result_stage_kind(std::string_view name, bool is_button) {
    if (is_button) return StageKind::ButtonAppear;
    if (starts_with(name, "SettlementStatRow") || name == "CurrentRealmRow" ||
        name == "SettlementResourceGroup" || name == "CultivationProgressSection")
        return StageKind::Scale;
    return StageKind::Fade;
}

bool is_result_header_name(std::string_view node_name) {
    return lower(node_name).find("header") != std::string::npos;
}

double stage_frame_target(double final_bottom, double current_bottom,
                          const std::vector<double>& node_bottoms, StageKind kind) {
    double gap = kind == StageKind::Typewriter ? TYPEWRITER_FRAME_GAP : STAGE_FRAME_GAP;
    double target = final_bottom;
    for (double bottom : node_bottoms)
        target = std::min(target, std::max(current_bottom, bottom + gap));
    return target;
}

double frame_join_overlap(double vertical_screen_scale) {
    double scale = std::max(0.01, vertical_screen_scale);
    return std::max<double>(3.0, 2.0 / scale);
}

double snap_to_pixel_row(double y, double scale, double origin_y) {
    double s = std::max(0.01, scale);
    double screen = origin_y + y * s;
    // At scale 0.5 from origin 10, y 5 lies on screen row 12.5, rounds to 13 and comes back as 6.
    return (std::round(screen) - origin_y) / s;
}

double middle_reveal_ratio(double line_y, double overlap, double piece_height) {
    if (piece_height <= 0) return 1.0;
    return std::clamp((line_y + overlap) / piece_height, 0.0, 1.0);
}

}  // namespace veltmar::xunyuan_popup
