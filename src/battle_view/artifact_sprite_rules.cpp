/*
 * Decides how a fighter's artifact and its trail look, without drawing anything. An actor record
 * is reduced to an index from 1 to 24, and that index selects the cut-out, the tail anchor and the
 * trail colours. Trail points are stored as the tail moves, pruned by age and count, then smoothed
 * and thinned into the line to draw. Rotation and tail position share one convention, art that
 * points left, so a change to it must reach both.
 */
#include "battle_view/artifact_sprite_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/stable_hash.h"

namespace veltmar::battle_view {

namespace {

// The cut is in sheet pixels; the tail is a fraction of the cut's width and height.
struct SpriteRow {
    int x, y, w, h;
    float tail_x, tail_y;
};

// Row i belongs to artifact i + 1, and the first twelve rows are sheet 1, the rest sheet 2.
// Reordering rows would change both which art a fighter flies and which sheet it is cut from.
constexpr SpriteRow SPRITES[ARTIFACT_COUNT] = {
    {7, 8, 255, 41, 0.9824f, 0.5542f},     {270, 0, 230, 55, 0.9804f, 0.5364f},
    {509, 1, 217, 61, 0.9793f, 0.4931f},   {7, 108, 247, 49, 0.9818f, 0.4797f},
    {265, 111, 231, 62, 0.9805f, 0.4798f}, {507, 102, 222, 67, 0.9932f, 0.6405f},
    {8, 211, 241, 59, 0.9813f, 0.5128f},   {257, 220, 234, 45, 0.9808f, 0.6094f},
    {500, 212, 229, 64, 0.9978f, 0.7235f}, {10, 315, 227, 58, 0.9802f, 0.5038f},
    {262, 315, 202, 59, 0.9777f, 0.553f},  {500, 320, 223, 51, 0.9798f, 0.5156f},
    {7, 0, 252, 55, 0.9821f, 0.5037f},     {268, 0, 225, 58, 0.98f, 0.4899f},
    {504, 3, 220, 51, 0.9795f, 0.5051f},   {9, 105, 240, 57, 0.9812f, 0.5147f},
    {266, 104, 212, 66, 0.9788f, 0.5071f}, {493, 102, 233, 70, 0.985f, 0.3458f},
    {4, 215, 244, 53, 0.9816f, 0.5548f},   {267, 214, 217, 77, 0.9793f, 0.3834f},
    {497, 220, 229, 46, 0.9978f, 0.5475f}, {15, 302, 234, 78, 0.9808f, 0.5573f},
    {264, 316, 224, 57, 0.9799f, 0.4825f}, {499, 308, 218, 70, 0.9794f, 0.4348f},
};

// The columns run base, bright, soft, accent, spark, the order in which trail_palette fills its
// fields.
const char* const PALETTES[8][5] = {
    {"#9fe8ff", "#efffff", "#6fd6ff", "#ffd29a", "#ffffff"},
    {"#8ff5d1", "#eafff4", "#5bd6ae", "#d7ffae", "#f7fff2"},
    {"#ff765d", "#fff0dc", "#ff4d42", "#ffc074", "#fff8e8"},
    {"#d5d2ff", "#ffffff", "#aab5ff", "#ffe2ba", "#f4f8ff"},
    {"#7dffd0", "#edfff8", "#49dba3", "#ffd38a", "#f5fff2"},
    {"#78c8ff", "#eef9ff", "#4ba8ff", "#a5fff0", "#ffffff"},
    {"#ff5c45", "#ffe9d6", "#ff2f2f", "#ffb166", "#fff5e8"},
    {"#5fb6ff", "#eaf7ff", "#2f8cff", "#b8e2ff", "#ffffff"},
};

// Skips the leading '#'. A channel that doesn't parse stays 0.
Color parse_hex(const char* hex) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(hex + 1, "%02x%02x%02x", &r, &g, &b);
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// The clamp keeps each channel at two digits, so the text fills the buffer exactly: '#', six
// digits and the terminator.
std::string to_hex(Color c) {
    char buf[8];
    auto byte = [](float v) {
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

// Presence decides, not value: a source_registry_no of 0 still hides registry_no.
int64_t registry_number(const Dict& actor) {
    if (actor.has("source_registry_no")) return actor.get_int("source_registry_no", -1);
    if (actor.has("registry_no")) return actor.get_int("registry_no", -1);
    return -1;
}

std::string trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

// The remainder of a negative number is negative in C++, so -1 becomes -1 + 24 = 23.
int wrap_index(int64_t value) {
    int64_t m = value % ARTIFACT_COUNT;
    if (m < 0) m += ARTIFACT_COUNT;
    return static_cast<int>(m);
}

double point_segment_distance_squared(Vec2d p, Vec2d a, Vec2d b) {
    Vec2d ab = b - a;
    double len2 = ab.x * ab.x + ab.y * ab.y;
    Vec2d d;
    // A segment this short has no usable direction and would divide by almost nothing; it counts
    // as a point.
    if (len2 <= 1e-6) {
        d = p - a;
    } else {
        double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
        d = p - (a + ab * t);
    }
    return d.x * d.x + d.y * d.y;
}

// Douglas-Peucker step: keeps the point farthest from the chord if it lies beyond the tolerance,
// then treats both halves alike. The caller marks the two ends and passes the tolerance squared,
// which spares the square roots.
void simplify_range(const std::vector<Vec2d>& pts, size_t first, size_t last, double tol2,
                    std::vector<bool>& keep) {
    if (last <= first + 1) return;
    double best = -1.0;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
        double d = point_segment_distance_squared(pts[i], pts[first], pts[last]);
        if (d > best) {
            best = d;
            at = i;
        }
    }
    if (best > tol2) {
        keep[at] = true;
        simplify_range(pts, first, at, tol2, keep);
        simplify_range(pts, at, last, tol2, keep);
    }
}

}  // namespace

// The strongest identity wins: a positive registry number, then the first id that isn't blank,
// then side, name, portrait and post joined. The prefix keeps kinds apart, so registry 7 and
// role_id 7 give different keys. Changing the format changes the artifact of actors that are
// placed by hash.
std::string artifact_identity_key(const Dict& actor) {
    int64_t registry = registry_number(actor);
    if (registry > 0) return "registry:" + std::to_string(registry);
    for (const char* key : {"character_id", "role_id", "template_id", "npc_id"}) {
        std::string v = trimmed(actor.get_string(key, ""));
        if (!v.empty()) return std::string(key) + ":" + v;
    }
    std::string post = actor.has("member_post") ? actor.get_string("member_post", "")
                                                : actor.get_string("post", "");
    return actor.get_string("side", "unknown") + "|" + actor.get_string("name", "无名") + "|" +
           actor.get_string("portrait_card_path", "") + "|" + post;
}

// An explicit index beats the registry number, which beats the hash. Indices count from 1, so they
// are shifted down to wrap and up again: 24 stays 24 and 25 becomes 1.
int artifact_index_for_actor(const Dict& actor) {
    int64_t explicit_index = actor.get_int("battle_artifact_index", 0);
    if (explicit_index > 0) return wrap_index(explicit_index - 1) + 1;
    int64_t registry = registry_number(actor);
    if (registry > 0) return wrap_index(registry - 1) + 1;
    // A hash with its top bit set turns negative in the cast; wrap_index still brings it into
    // range.
    return wrap_index(static_cast<int64_t>(stable_hash(artifact_identity_key(actor)))) + 1;
}

ArtifactSprite artifact_sprite(int index) {
    ArtifactSprite s;
    s.index = std::clamp(index, 1, ARTIFACT_COUNT);
    // Artifact 13 gives sheet 12 / 12 + 1 = 2 and cell 0.
    s.sheet = (s.index - 1) / ARTIFACTS_PER_SHEET + 1;
    s.cell = (s.index - 1) % ARTIFACTS_PER_SHEET;
    const SpriteRow& row = SPRITES[s.index - 1];
    s.region = Rect2(static_cast<float>(row.x), static_cast<float>(row.y),
                     static_cast<float>(row.w), static_cast<float>(row.h));
    s.tail_anchor = {row.tail_x, row.tail_y};
    float length = static_cast<float>(ARTIFACT_VISUAL_LENGTH * ARTIFACT_VISUAL_SCALE);
    // The length is fixed at 96 * 0.7 = 67.2 and the height follows the cut: artifact 1, at 255 by
    // 41, is drawn about 10.8 high.
    s.drawn_size = {length, length * row.h / row.w};
    return s;
}

Dict TrailPalette::to_record() const {
    Dict d;
    d.set("base", to_hex(base));
    d.set("bright", to_hex(bright));
    d.set("soft", to_hex(soft));
    d.set("accent", to_hex(accent));
    d.set("spark", to_hex(spark));
    return d;
}

TrailPalette trail_palette(int artifact_index, const std::string& side) {
    // The eight rows repeat, so artifact 9 shares the colours of artifact 1; an index below 1
    // takes the first row.
    int row = ((std::max(artifact_index, 1) - 1) % 8);
    const auto& p = PALETTES[row];
    TrailPalette t{parse_hex(p[0]), parse_hex(p[1]), parse_hex(p[2]), parse_hex(p[3]),
                   parse_hex(p[4])};
    if (side == "enemy") {
        t.soft = t.soft.lerp(t.accent, 0.10f);
        t.base = t.base.lerp(t.accent, 0.05f);
    }
    return t;
}

bool crowded_battle(const Dict& run) {
    size_t n = run.get_array("player_team").size() + run.get_array("enemy_team").size();
    return n > static_cast<size_t>(CROWDED_FIGHTER_COUNT);
}

// Expects times that don't run backwards, as the oldest point must be at the front. Ageing stops
// at two points, so a tail at rest keeps a last segment; the count limit then drops the oldest
// beyond 46.
void add_trail_point(std::vector<TrailPoint>& points, Vec2d tail, double now) {
    if (points.empty() || (tail - points.back().pos).length() >= TRAIL_MIN_POINT_DISTANCE)
        points.push_back({tail, now});
    while (points.size() > 2 && now - points.front().time > TRAIL_LIFETIME)
        points.erase(points.begin());
    while (points.size() > static_cast<size_t>(TRAIL_MAX_POINTS)) points.erase(points.begin());
}

std::vector<Vec2d> smooth_trail_points(const std::vector<Vec2d>& points) {
    if (points.size() <= 3) return points;
    std::vector<Vec2d> out = points;
    // Reads the untouched input, so a smoothed point doesn't feed into the next. The weights add
    // up to 1 and the ends stay where they are.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        out[i] = points[i - 1] * 0.24 + points[i] * 0.52 + points[i + 1] * 0.24;
    return out;
}

std::vector<Vec2d> simplify_trail_points(const std::vector<Vec2d>& points, double tolerance) {
    if (points.size() <= 3) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    simplify_range(points, 0, points.size() - 1, tolerance * tolerance, keep);
    std::vector<Vec2d> out;
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

std::vector<Vec2d> trail_geometry(const std::vector<TrailPoint>& points, Vec2d tail) {
    std::vector<Vec2d> pos;
    pos.reserve(points.size() + 1);
    for (const auto& p : points) pos.push_back(p.pos);
    // One point makes no line, so the current tail closes it; an empty list stays empty.
    if (pos.size() == 1) pos.push_back(tail);
    return simplify_trail_points(smooth_trail_points(pos));
}

// A heading too short to have a direction counts as the authored one, giving rotation 0. Flying
// right gives half a turn.
double artifact_rotation(Vec2d forward) {
    if (forward.length() <= 0.001) forward = ARTIFACT_AUTHORED_FORWARD;
    return forward.angle() - ARTIFACT_AUTHORED_FORWARD.angle();
}

Vec2d artifact_tail(const ArtifactSprite& sprite, Vec2d center, Vec2d forward) {
    // Measured from the sprite's centre: artifact 1's anchor of 0.9824 lies (0.9824 - 0.5) * 67.2,
    // about 32.4, to the right before rotation, behind art that points left.
    Vec2d offset{(sprite.tail_anchor.x - 0.5) * sprite.drawn_size.x,
                 (sprite.tail_anchor.y - 0.5) * sprite.drawn_size.y};
    return center + offset.rotated(artifact_rotation(forward));
}

}  // namespace veltmar::battle_view
