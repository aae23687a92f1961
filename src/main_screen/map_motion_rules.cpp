#include "main_screen/map_motion_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/number_formatter.h"

namespace veltmar::main_screen {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double SCALE_TIMES[] = {0.0, 0.22, 0.34, 0.46, 0.57, 0.68};
constexpr double SCALE_VALUES[] = {0.06, 1.16, 0.92, 1.07, 0.97, 1.0};
}  // namespace

float bubble_pop_scale(double elapsed) {
    constexpr int n = 6;
    for (int i = 1; i < n; ++i) {
        if (SCALE_TIMES[i] >= elapsed) {
            double span = SCALE_TIMES[i] - SCALE_TIMES[i - 1];
            double t = std::clamp((elapsed - SCALE_TIMES[i - 1]) / span, 0.0, 1.0);
            double eased = std::sin(t * PI / 2.0);
            return static_cast<float>(SCALE_VALUES[i - 1] +
                                      (SCALE_VALUES[i] - SCALE_VALUES[i - 1]) * eased);
        }
    }
    return 1.0f;
}

Vector2 default_head_position(Vector2 card_size) {
    return {card_size.x * 0.7f, card_size.y * 0.24f};
}

bool head_in_map_band(Vector2 p) {
    return p.x >= 0.0f && p.x <= 750.0f && p.y >= MAP_BAND_TOP && p.y <= MAP_BAND_BOTTOM;
}

Rect2 bubble_local_rect(Vector2 head, Vector2 size) {
    return Rect2(head - bubble_tail_tip(size), size);
}

int bubble_font_size(float card_scale) {
    if (!(card_scale > 0.0f)) return BUBBLE_FONT_SIZE;
    int size = static_cast<int>(std::ceil(BUBBLE_READABLE_CANVAS_SIZE / card_scale));
    return std::clamp(size, BUBBLE_FONT_SIZE, BUBBLE_MAX_FONT_SIZE);
}

Vector2 bubble_size_for_text(Vector2 text_size) {
    Vector2 need = text_size + BUBBLE_TEXT_LEAD + BUBBLE_TEXT_TRAIL;
    return {std::max(BUBBLE_NATIVE_SIZE.x, std::ceil(need.x)),
            std::max(BUBBLE_NATIVE_SIZE.y, std::ceil(need.y))};
}

Vector2 bubble_tail_tip(Vector2 size) {
    return {BUBBLE_TAIL_TIP.x, size.y - (BUBBLE_NATIVE_SIZE.y - BUBBLE_TAIL_TIP.y)};
}

bool bubble_overlaps(const Rect2& candidate, const std::vector<Rect2>& active) {
    Rect2 grown = candidate.grow(CHATTER_OVERLAP_MARGIN);
    for (const Rect2& r : active)
        if (grown.intersects(r)) return true;
    return false;
}

bool ChatterSchedule::tick(double delta) {
    if (remaining_ < 0.0) remaining_ = rng_.randf_range(CHATTER_MIN_INTERVAL, CHATTER_MAX_INTERVAL);
    remaining_ -= std::max(0.0, delta);
    if (remaining_ > 0.0) return false;
    remaining_ = rng_.randf_range(CHATTER_MIN_INTERVAL, CHATTER_MAX_INTERVAL);
    return true;
}

int64_t ChatterSchedule::pick_speaker(std::vector<int64_t> candidates) {
    if (candidates.size() >= 2)
        candidates.erase(std::remove(candidates.begin(), candidates.end(), last_speaker_),
                         candidates.end());
    if (candidates.empty()) return -1;
    return candidates[static_cast<size_t>(
        rng_.randi_range(0, static_cast<int64_t>(candidates.size()) - 1))];
}

std::string ChatterSchedule::pick_line(const std::vector<std::string>& lines) {
    std::vector<const std::string*> pool;
    for (const auto& l : lines)
        if (std::find(recent_.begin(), recent_.end(), l) == recent_.end()) pool.push_back(&l);
    if (pool.empty()) return {};
    std::string line =
        *pool[static_cast<size_t>(rng_.randi_range(0, static_cast<int64_t>(pool.size()) - 1))];
    recent_.push_back(line);
    while (recent_.size() > static_cast<size_t>(CHATTER_RECENT_LINES)) recent_.pop_front();
    return line;
}

void ChatterSchedule::reset() {
    remaining_ = -1.0;
    last_speaker_ = -1;
    recent_.clear();
}

double rolling_duration(int64_t from, int64_t to) {
    double d = std::fabs(static_cast<double>(to) - static_cast<double>(from));
    if (d < 10000.0) return POWER_ROLL_DURATION;
    double from_abs = std::max(1.0, std::fabs(static_cast<double>(from)));
    double v = POWER_ROLL_DURATION + 0.4 * std::max(0.0, std::log10(d / 10000.0)) +
               0.35 * std::min(1.0, d / from_abs);
    return std::clamp(v, POWER_ROLL_DURATION, POWER_MAX_ROLL_DURATION);
}

void PowerMotionState::bind(int64_t total) {
    target_ = total;
    if (displayed_ < 0) displayed_ = total;
}

void PowerMotionState::clear_motion() {
    elapsed_ = -1.0;
}

PowerMotionFrame PowerMotionState::advance(double delta, bool active, Vector2 label_center) {
    PowerMotionFrame f;
    delta = std::max(0.0, delta);
    cooldown_ = std::max(0.0, cooldown_ - delta);
    f.displayed = displayed_;
    if (!active) {
        if (rolling()) f.ended = true;
        clear_motion();
        return f;
    }
    if (!rolling()) {
        if (target_ == displayed_ || cooldown_ > 0.0) return f;
        origin_ = displayed_;
        destination_ = target_;
        roll_duration_ = rolling_duration(origin_, destination_);
        elapsed_ = 0.0;
        cooldown_ = POWER_INTERVAL;
    }
    elapsed_ += delta;
    f.rolling = true;
    f.rise = destination_ > origin_;
    double d = std::fabs(static_cast<double>(destination_ - origin_));
    double arrival = roll_duration_ + POWER_FLIGHT_DURATION;
    Vector2 start = POWER_BADGE_CENTER - POWER_BADGE_SIZE * 0.5f;
    // The badge lands on the figure but never past the canvas's edges (the figure sits near
    // the right edge, and a pill wider than it would be cut there).
    Vector2 landing = label_center - POWER_BADGE_SIZE * 0.5f;
    landing.x =
        std::clamp(landing.x, POWER_BADGE_EDGE, 750.0f - POWER_BADGE_EDGE - POWER_BADGE_SIZE.x);
    std::string sign = f.rise ? "+" : "-";
    if (elapsed_ < roll_duration_) {
        double t = elapsed_ / roll_duration_;
        double shown = std::round(d * (1.0 - std::pow(1.0 - t, 3.0)));
        f.amount_text = sign + NumberFormatter::compact(static_cast<int64_t>(shown));
        f.badge_position = start;
    } else if (elapsed_ < arrival) {
        double s = (elapsed_ - roll_duration_) / POWER_FLIGHT_DURATION;
        f.amount_text = sign + NumberFormatter::compact(static_cast<int64_t>(d));
        f.badge_position = start.lerp(landing, static_cast<float>(s * s));
    } else {
        f.amount_text = sign + NumberFormatter::compact(static_cast<int64_t>(d));
        f.badge_position = landing;
        double fade = std::clamp((elapsed_ - arrival) / POWER_FADE_DURATION, 0.0, 1.0);
        f.badge_alpha = static_cast<float>(1.0 - fade * fade * (3.0 - 2.0 * fade));
        displayed_ = destination_;
        double u = std::clamp((elapsed_ - arrival) / POWER_SHAKE_DURATION, 0.0, 1.0);
        f.shake_degrees =
            static_cast<float>(std::sin(u * 4.0 * 3.14159265358979) * 3.0 * (1.0 - u));
        if (elapsed_ >= arrival + std::max(POWER_SHAKE_DURATION, POWER_FADE_DURATION)) {
            clear_motion();
            f.ended = true;
            f.rolling = false;
        }
    }
    f.displayed = displayed_;
    return f;
}

PowerCoverAlphas power_cover_alphas(bool over, float badge_alpha) {
    if (!over) return {};
    const float a = std::clamp(badge_alpha, 0.0f, 1.0f);
    return {std::clamp(2.0f * a - 1.0f, 0.0f, 1.0f), std::clamp(1.0f - 2.0f * a, 0.0f, 1.0f)};
}

namespace {

bool spans_meet(float a0, float a1, float b0, float b1) {
    return a0 < b1 && b0 < a1;
}

// The room between the HUD above and below a rect's columns.
std::pair<float, float> open_room(const FocusScene& s, Rect2 r) {
    float top = s.view.position.y, bottom = s.view.end().y;
    const float middle = s.view.center().y;
    for (const std::vector<Rect2>* list : {&s.hud_top, &s.yielding, &s.hud_edges})
        for (const Rect2& h : *list)
            if (h.center().y < middle &&
                spans_meet(h.position.x, h.end().x, r.position.x, r.end().x))
                top = std::max(top, h.end().y);
    for (const std::vector<Rect2>* list : {&s.hud_bottom, &s.hud_edges})
        for (const Rect2& h : *list)
            if (h.center().y >= middle &&
                spans_meet(h.position.x, h.end().x, r.position.x, r.end().x))
                bottom = std::min(bottom, h.position.y);
    return {top, bottom};
}

// The share of `r` under the pieces (their overlaps added, at most all of it).
float share_under(Rect2 r, const std::vector<const std::vector<Rect2>*>& pieces) {
    const float area = r.size.x * r.size.y;
    if (area <= 0) return 0;
    float under = 0;
    for (const std::vector<Rect2>* list : pieces)
        for (const Rect2& h : *list) {
            const Rect2 m = r.intersection(h);
            if (m.size.x > 0 && m.size.y > 0) under += m.size.x * m.size.y;
        }
    return std::min(1.0f, under / area);
}

}  // namespace

namespace {
// Hidden this much by the frames and the plate, a rectangle is out of view: a little more
// than the look checks ask of the pixels.
constexpr float OUT_OF_VIEW = 0.9f;
}  // namespace

FocusPlace focus_place(const FocusScene& s) {
    FocusPlace place;
    // The card, with the one above while both fit the room under their columns.
    Rect2 framed = s.card;
    auto [top, bottom] = open_room(s, framed);
    if (s.above) {
        const Rect2 both = s.card.merge(*s.above);
        const auto [t, b] = open_room(s, both);
        if (both.size.y <= b - t) {
            framed = both;
            top = t;
            bottom = b;
        }
    }
    if (bottom - top < s.view.size.y * 0.4f) return place;
    const float middle = (top + bottom) * 0.5f - framed.center().y;
    float lo = top - framed.position.y, hi = bottom - framed.end().y;
    if (lo > hi) {
        place.shift = middle;
        return place;
    }
    const float rest = s.opening ? 0.0f : middle;
    place.room = true;
    const std::vector<const std::vector<Rect2>*> hud = {&s.hud_top, &s.hud_bottom, &s.hud_edges,
                                                        &s.hud_sides};
    // What no shift from lo to hi brings onto the screen and under the HUD counts at none of
    // them: only the rest is looked at shift by shift (of the cards near a large sect's
    // leader, most lie clear of the HUD wherever the map stops).
    auto swept = [&](const Rect2& r) {
        return Rect2(r.position + Vector2(0, lo), r.size + Vector2(0, hi - lo)).grow(1);
    };
    auto may_count = [&](const Rect2& r, const Rect2& shown) {
        if (!swept(shown).intersects(s.screen)) return false;
        const Rect2 at = swept(r);
        for (const std::vector<Rect2>* list : hud)
            for (const Rect2& h : *list)
                if (at.intersects(h)) return true;
        return false;
    };
    std::vector<Rect2> words, faces, face_cards, pictures, picture_words;
    std::vector<std::vector<Rect2>> face_words;
    for (const Rect2& w : s.words)
        if (may_count(w, w)) words.push_back(w);
    for (size_t i = 0; i < s.faces.size(); ++i) {
        const Rect2 whole = i < s.face_cards.size() ? s.face_cards[i] : s.faces[i];
        if (!may_count(s.faces[i], whole) && !may_count(s.faces[i], s.faces[i])) continue;
        faces.push_back(s.faces[i]);
        face_cards.push_back(whole);
        face_words.push_back(i < s.face_words.size() ? s.face_words[i] : std::vector<Rect2>{});
    }
    for (size_t i = 0; i < s.pictures.size() && i < s.picture_words.size(); ++i)
        if (may_count(s.pictures[i], s.picture_words[i])) {
            pictures.push_back(s.pictures[i]);
            picture_words.push_back(s.picture_words[i]);
        }
    struct Cost {
        int words = 0;
        float faces = 0;
        int pictures = 0;
        float cramp = 0;
        float away = 0;
        bool operator<(const Cost& o) const {
            if (words != o.words) return words < o.words;
            if (std::fabs(faces - o.faces) > 1e-3f) return faces < o.faces;
            if (pictures != o.pictures) return pictures < o.pictures;
            if (std::fabs(cramp - o.cramp) > 0.5f) return cramp < o.cramp;
            return away < o.away;
        }
    };
    auto cost_at = [&](float shift) {
        Cost c;
        c.away = std::fabs(shift - rest);
        // Short of a margin from the HUD around the room, the cards read as touching it.
        c.cramp = std::max(0.0f, FOCUS_MARGIN - (shift - lo)) +
                  std::max(0.0f, FOCUS_MARGIN - (hi - shift));
        const Vector2 by{0, shift};
        // Words and heads off the screen or hidden whole under the frames the map scrolls
        // under are out of view; in view, no words may lie under the HUD, and a head as little
        // as can be. The share hidden is of the part on the screen: what lies past it is not
        // looked at.
        auto in_view = [&](const Rect2& at) {
            const Rect2 shown = at.intersection(s.screen);
            return shown.size.x > 0 && shown.size.y > 0 &&
                   share_under(shown, {&s.hud_edges}) < OUT_OF_VIEW;
        };
        for (const Rect2& w : words) {
            const Rect2 at{w.position + by, w.size};
            if (in_view(at) && share_under(at, hud) > 0) ++c.words;
        }
        // A head cut by the HUD is in the way; only the head hidden by the frames too, and
        // every word of its card with it (off the screen, under a frame or the plate), take it
        // out of view: a head peeking above the bottom frame behind a tab is a head covered,
        // and so is one under the top frame while its name shows below it.
        for (size_t i = 0; i < faces.size(); ++i) {
            const Rect2 at{faces[i].position + by, faces[i].size};
            bool words_show = false;
            if (face_words[i].empty())
                words_show = in_view({face_cards[i].position + by, face_cards[i].size});
            for (const Rect2& w : face_words[i])
                words_show = words_show || in_view({w.position + by, w.size});
            if (!words_show && !in_view(at)) continue;
            c.faces += share_under(at, hud);
        }
        // A picture whose card's words show is cut by any of the HUD it meets by more than
        // a pixel's sliver.
        for (size_t i = 0; i < pictures.size(); ++i) {
            const Rect2 its_words{picture_words[i].position + by, picture_words[i].size};
            if (!in_view(its_words)) continue;
            const Rect2 at{pictures[i].position + by, pictures[i].size};
            bool cut = false;
            for (const std::vector<Rect2>* list : hud)
                for (const Rect2& h : *list) {
                    const Rect2 m = at.intersection(h);
                    cut = cut || (m.size.x > 1 && m.size.y > 1);
                }
            c.pictures += cut;
        }
        return c;
    };
    float best = std::clamp(rest, lo, hi);
    Cost best_cost = cost_at(best);
    for (float shift = lo; shift <= hi + 0.5f; shift += 1.0f) {
        const float at = std::min(shift, hi);
        const Cost c = cost_at(at);
        if (c < best_cost) {
            best = at;
            best_cost = c;
        }
    }
    place.shift = best;
    place.words = best_cost.words;
    place.faces = best_cost.faces;
    place.pictures = best_cost.pictures;
    place.cramp = best_cost.cramp;
    return place;
}

std::vector<float> side_moves(const FocusScene& s, float shift, float most, size_t count) {
    // Each card in view beside a button may not stand anywhere from just left of it to just
    // right of it: what is left are the moves between those spans.
    std::vector<std::pair<float, float>> barred;
    auto bar = [&](Rect2 r) {
        r.position.y += shift;
        const Rect2 reach{s.screen.position.x - most, s.screen.position.y,
                          s.screen.size.x + 2 * most, s.screen.size.y};
        if (!r.intersects(reach)) return;
        for (const Rect2& b : s.hud_sides)
            if (r.position.y < b.end().y && b.position.y < r.end().y)
                barred.emplace_back(b.position.x - r.end().x, b.end().x - r.position.x);
    };
    for (const Rect2& w : s.words) bar(w);
    for (const Rect2& f : s.faces) bar(f);
    std::vector<float> moves;
    if (barred.empty()) return moves;
    constexpr float CLEAR = 2;
    for (const auto& [from, to] : barred)
        for (const float at : {from - CLEAR, to + CLEAR}) {
            if (std::fabs(at) > most) continue;
            bool free = true;
            for (const auto& [f, t] : barred) free = free && (at <= f || at >= t);
            if (free) moves.push_back(at);
        }
    std::sort(moves.begin(), moves.end(), [](float a, float b) {
        return std::fabs(a) < std::fabs(b) || (std::fabs(a) == std::fabs(b) && a < b);
    });
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    if (moves.size() > count) moves.resize(count);
    return moves;
}

}  // namespace veltmar::main_screen
