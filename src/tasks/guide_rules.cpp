#include "tasks/guide_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "shell/guide_targets.h"

namespace veltmar::tasks {

namespace {

constexpr const char* FACILITY_METRICS[] = {
    "cave_views",          "refine_views",     "alchemy_views",     "cave_residents",
    "cave_upgrades",       "smith_installed",  "furnace_installed", "refinement_stars",
    "refinement_attempts", "alchemy_enqueued", "alchemy_claimed"};

bool one_of(std::string_view metric, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), metric) != list.end();
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// ---------------------------------------------------------------- lessons

Dict startup_lesson_record() {
    return Dict{{"startup_xunyuan", true}, {"guide", "xunyuan"}};
}

bool is_startup_lesson(const Dict& task) {
    return task.get_bool("startup_xunyuan");
}

std::string lesson_id(const Dict& task) {
    if (is_startup_lesson(task)) return "tutorial_xunyuan";
    return shell::guide_text(task.get("id"));
}

bool lesson_seen(const Dict& state, const Dict& task) {
    const std::string id = lesson_id(task);
    if (id.empty()) return false;
    if (state.get_dict("tutorial_presented_tasks").get_bool(id)) return true;
    const Dict seen = state.get_dict("tutorial_guide_seen");
    const std::string prefix = id + ":";
    for (const auto& [key, v] : seen)
        if (key.rfind(prefix, 0) == 0) return true;
    if (id == "tutorial_xunyuan" &&
        (seen.has(STARTUP_STEP) || state.get_bool("startup_guide_skipped")))
        return true;
    return false;
}

bool extraction_route_finished(const Dict& state, const Dict& task, bool xuhai_dialog_has_current) {
    if (task.get_string("id") != EXTRACT_TASK_ID) return false;
    if (state.get_dict("tutorial_route_finished_tasks").get_bool(EXTRACT_TASK_ID)) return true;
    if (state.get_dict("xuhai_saved_run").get_bool("active")) return true;
    return xuhai_dialog_has_current;
}

// ---------------------------------------------------------------- surfaces

bool is_facility_metric(std::string_view metric) {
    for (const char* m : FACILITY_METRICS)
        if (metric == m) return true;
    return false;
}

bool surface_matches_task(const SurfaceInfo& s, std::string_view metric, bool main_or_home,
                          bool spirit_dialog_open) {
    const bool xuhai = metric == "xuhai_explorations" || metric == "xuhai_extractions";
    switch (s.kind) {
        case SurfaceKind::NONE:
            return false;
        case SurfaceKind::MAIN_SCREEN:
            return main_or_home;
        default:
            break;
    }
    if (is_facility_metric(metric))
        return s.kind == SurfaceKind::SECT_FACILITY ||
               (s.kind == SurfaceKind::DIALOG &&
                one_of(s.field, {"notice_dialog", "inventory_dialog", "item_detail_dialog"}));
    if (s.kind == SurfaceKind::SECT_FACILITY) return false;
    if (s.kind == SurfaceKind::XUHAI_RESUME) return xuhai;
    if (s.kind == SurfaceKind::INSIDE_XUHAI)
        return xuhai && (s.name == "StorageNotEmptyPopup" || s.name == "LowPowerPopup" ||
                         s.name == "EncounterPopup");
    const std::string& f = s.field;
    if (f == "xunyuan_dialog" || f == "recruit_dialog") return metric == "xunyuan_choices";
    if (f == "notice_dialog") {
        if (s.name == "阵法改派SecondaryDialog")
            return metric == "formation_configurations" || metric == "sect_challenge_attempts" ||
                   xuhai;
        if (metric == "xunyuan_settings_saved") return s.name == "XunyuanSettingsDialog";
        if (metric == "market_upgrades") return s.name == "FangshiUpgradeDialog";
        if (metric == "spirit_product_upgrades")
            return ends_with(s.name, "UpgradeDialog") && spirit_dialog_open;
        if (xuhai) return s.name == "StorageNotEmptyPopup";
        return false;
    }
    if (f == "item_detail_dialog")
        return one_of(metric, {"formations_unlocked", "market_purchases", "xuhai_equipped_slots",
                               "xuhai_prepared_slots"});
    if (f == "formation_dialog")
        return one_of(metric, {"formation_upgrades", "formation_configurations",
                               "sect_challenge_attempts"}) ||
               xuhai;
    if (f == "fangshi_dialog") return metric == "market_purchases" || metric == "market_upgrades";
    if (f == "inventory_dialog")
        return one_of(metric,
                      {"formations_unlocked", "xuhai_equipped_slots", "xuhai_prepared_slots"});
    if (f == "offline_reward_dialog") return metric == "welfare_claims";
    if (f == "sign_in_dialog") return metric == "sign_in_claims";
    if (f == "spirit_product_dialog") return metric == "spirit_product_upgrades";
    if (f == "yunyou_dialog") return metric == "yunyou_dispatches";
    if (f == "facility_dialog") return metric == "facility_upgrades";
    if (f == "sect_upgrade_dialog") return metric == "sect_upgrades";
    if (f == "batch_breakthrough_dialog") return metric == "batch_breakthrough_views";
    if (f == "sect_battle_dialog") return metric == "sect_challenge_attempts";
    if (f == "xuhai_dialog") return metric == "sect_challenge_attempts" || xuhai;
    return false;
}

bool is_xunyuan_result_surface(const SurfaceInfo& s, std::string_view metric) {
    return s.kind == SurfaceKind::DIALOG &&
           (s.field == "xunyuan_dialog" || s.field == "recruit_dialog") &&
           metric == "xunyuan_choices";
}

// ---------------------------------------------------------------- step keys

std::string clean_node_path(std::string_view path) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '@') {
            out += path[i];
            continue;
        }
        size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        i = j - 1;  // an "@" and its digits, or a bare "@", go
    }
    return out;
}

std::string step_key(const StepParts& p) {
    std::string path = clean_node_path(p.path);
    if (!p.caption.empty()) path += ":" + p.caption;
    if (p.cycle_manual_route) return p.task_id + ":" + p.surface_name + ":" + path;
    return p.task_id + ":" + p.surface_name + ":" + std::to_string(p.screen_mode) + ":" + path +
           ":" + std::to_string(p.progress) + ":" + std::to_string(p.identity);
}

// ---------------------------------------------------------------- the extraction route

std::string extraction_next_node(const Dict& route, const std::string& current) {
    std::map<std::string, Dict> nodes;
    for (const Value& v : route.get_array("nodes")) {
        Dict node = v.as_dict();
        nodes.emplace(shell::guide_text(node.get("id")), node);
    }
    std::map<std::string, std::string> previous;
    std::set<std::string> reached{current};
    std::deque<std::string> queue{current};
    std::string found;
    while (!queue.empty()) {
        std::string id = queue.front();
        queue.pop_front();
        auto it = nodes.find(id);
        if (it != nodes.end() && it->second.get_string("t") == "extract") {
            found = id;
            break;
        }
        if (it == nodes.end()) continue;  // an id without a node has no neighbours
        for (const Value& n : it->second.get_array("n")) {
            std::string next = shell::guide_text(n);
            if (reached.insert(next).second) {
                previous[next] = id;
                queue.push_back(next);
            }
        }
    }
    if (found.empty() || found == current) return std::string();
    std::string at = found;
    for (size_t guard = 0; guard <= nodes.size() + 1; ++guard) {
        auto it = previous.find(at);
        if (it == previous.end()) return std::string();
        if (it->second == current) return at;
        at = it->second;
    }
    return std::string();
}

// ---------------------------------------------------------------- the spotlight

SpotlightGeometry spotlight_geometry(Rect2 focus) {
    SpotlightGeometry g;
    g.center = focus.position + focus.size * 0.5f;
    g.half_diagonal = std::sqrt(focus.size.x * focus.size.x + focus.size.y * focus.size.y) * 0.5f;
    g.margin = std::clamp(g.half_diagonal * 0.12f, 10.0f, 24.0f);
    g.radius = std::max(52.0f, g.half_diagonal + g.margin + 6.0f);
    g.clear_radius = g.radius - g.margin;
    g.feather = std::clamp(g.half_diagonal * 0.6f, 36.0f, 96.0f);
    g.shader_radius = g.clear_radius + g.feather;
    g.click_scale = std::min(g.radius, 100.0f) / 100.0f;
    return g;
}

float bubble_width(Rect2 safe) {
    return std::min(BUBBLE_MAX_WIDTH, safe.size.x - 24.0f);
}

float bubble_text_width(Rect2 safe) {
    return bubble_width(safe) - 2.0f * BUBBLE_PADDING.x;
}

BubbleLayout bubble_layout(const SpotlightGeometry& g, Rect2 safe, Rect2 full, float text_height) {
    const float width = bubble_width(safe);
    const float text_width = width - 2.0f * BUBBLE_PADDING.x;
    text_height = std::max(28.0f, text_height);
    BubbleLayout out;
    out.heading = Rect2(BUBBLE_PADDING.x, BUBBLE_PADDING.y, text_width, 29);
    out.explanation = Rect2(BUBBLE_PADDING.x, 46, text_width, text_height + 2);
    const float height = std::max(134.0f, 46 + text_height + 2 + 18);
    float x = g.center.x - width / 2.0f;
    x = std::clamp(x, safe.position.x + 8.0f,
                   std::max(safe.position.x + 8.0f, safe.end().x - width - 8.0f));
    float y = g.center.y - g.radius - height - 14.0f;
    if (y < safe.position.y + 76.0f) y = g.center.y + g.radius + 14.0f;
    y = std::clamp(y, safe.position.y + 76.0f,
                   std::max(safe.position.y + 76.0f, safe.end().y - height - 8.0f));
    out.bubble = Rect2(Vector2{x, y} - full.position, {width, height});
    return out;
}

Vector2 skip_button_position(Rect2 safe, Rect2 full) {
    return Vector2{safe.end().x - SKIP_BUTTON_SIZE.x - 8.0f, safe.position.y + 8.0f} -
           full.position;
}

Vector2 skip_all_button_position(Rect2 safe, Rect2 full) {
    return skip_button_position(safe, full) - Vector2{SKIP_BUTTON_SIZE.x + SKIP_BUTTON_GAP, 0};
}

// ---------------------------------------------------------------- the finger

double smoothstep(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    const double t = (x - a) / (b - a);
    return 3 * t * t - 2 * t * t * t;
}

FingerPose finger_pose(Rect2 target, const Rect2* drag_target, double demo_elapsed,
                       double elapsed) {
    FingerPose out;
    Vector2 point = target.position + target.size * 0.5f;
    if (drag_target) {
        const double phase = std::fmod(std::max(0.0, demo_elapsed), DRAG_DEMO_DURATION);
        const float travel = static_cast<float>(smoothstep(0.3, 1.5, phase));
        const Vector2 end = drag_target->position + drag_target->size * 0.5f;
        point = point + (end - point) * travel;
        out.opacity = static_cast<float>(1.0 - smoothstep(1.85, 2.15, phase));
    } else {
        const float b = static_cast<float>(
            7.0 - 7.0 * std::cos(2.0 * 3.14159265358979 * elapsed / FINGER_BOB_PERIOD));
        point = point + Vector2{b, b};
    }
    out.position = point - GUIDE_FINGER_TIP;
    return out;
}

// ---------------------------------------------------------------- the focus

bool FocusCandidate::update(const std::string& new_step, Rect2 new_rect, double now) {
    const Vector2 moved = new_rect.position - rect.position;
    const Vector2 resized = new_rect.size - rect.size;
    const bool changed = new_step != step ||
                         std::sqrt(moved.x * moved.x + moved.y * moved.y) > FOCUS_TOLERANCE ||
                         std::sqrt(resized.x * resized.x + resized.y * resized.y) > FOCUS_TOLERANCE;
    if (!changed) return false;
    step = new_step;
    since = now;
    rect = new_rect;
    return true;
}

// ---------------------------------------------------------------- lesson input

LessonInput lesson_input(const LessonInputFacts& f) {
    if (!f.spotlight_visible) return LessonInput::PASS;
    if (f.key) return LessonInput::BLOCK;
    if (!f.pointer) return LessonInput::PASS;
    const bool inside = f.target_usable && f.in_circle && f.in_target;
    if (f.release && f.press_held && !inside) return LessonInput::PASS_AND_RELEASE;
    if (f.on_skip) return LessonInput::PASS;
    if (f.motion && f.press_held) return LessonInput::PASS;
    if (!(f.focus_stable && inside)) return LessonInput::BLOCK;
    if (f.press) return LessonInput::PASS_AND_HOLD;
    if (f.release) return LessonInput::PASS_AND_RELEASE;
    return LessonInput::PASS;
}

}  // namespace veltmar::tasks
