/*
 * Works out how a battle number is spelled, sized and placed, and how the hit reactions are timed,
 * without drawing anything itself. float_layout drives the number side: text and crit flag choose
 * a style, the style's sheet key chooses the tables, and the glyph lookups supply widths and
 * heights. Glyph strings, region tables and advance tables share one index order, so they must
 * change together. The reaction functions return fixed offsets or values scaled by battle speed
 * and crit. The one state kept between calls is the fall shake's cooldown, stored in the run.
 */
#include "battle_view/damage_digit_rules.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"

namespace veltmar::battle_view {

namespace {

// Glyph regions on the damage (and crit) sheet and on the heal sheet, in glyph order.
constexpr GlyphRegion DAMAGE_REGIONS[14] = {
    {7, 0, 55, 119},     {99, 0, 34, 119},  {176, 0, 82, 119},  {294, 0, 53, 119},
    {378, 0, 74, 119},   {493, 0, 74, 119}, {601, 0, 83, 119},  {723, 0, 76, 119},
    {835, 0, 80, 119},   {957, 0, 78, 119}, {1068, 0, 79, 119}, {1186, 0, 75, 119},
    {1297, 0, 100, 119}, {1439, 0, 99, 119}};
// Indexed by glyph_index, so entry 0 is "+" and entry 1 is "0"; reordering HEAL_GLYPHS alone would
// cut the wrong pictures.
constexpr GlyphRegion HEAL_REGIONS[11] = {{6, 0, 53, 110},    {118, 0, 72, 110}, {235, 0, 43, 110},
                                          {319, 0, 66, 110},  {432, 0, 67, 110}, {543, 0, 74, 110},
                                          {662, 0, 69, 110},  {776, 0, 71, 110}, {899, 0, 68, 110},
                                          {1009, 0, 70, 110}, {1127, 0, 66, 110}};

// Pen advances measured on our sheets: row = glyph, column = the glyph after it.
constexpr double DAMAGE_ADVANCES[14][14] = {
    {44, 30.25, 45, 38, 45, 45, 45, 45, 45, 30.25, 45, 45, 30.25, 46},  // -
    {18.7, 22, 23, 23, 24, 27, 24, 27, 24, 19, 24, 20, 23, 21},         // .
    {70, 59, 69, 66, 62, 65, 63, 65, 68, 68, 66, 70, 61, 73},           // 0
    {37, 29.15, 36, 32, 31, 34, 32, 34, 34, 40, 33, 39, 35, 40},        // 1
    {60, 58, 61, 59, 61, 60, 60, 61, 61, 62, 61, 61, 60, 62},           // 2
    {60, 58, 61, 59, 61, 61, 60, 61, 61, 62, 61, 61, 60, 62},           // 3
    {67, 65, 68, 67, 68, 68, 68, 68, 68, 69, 68, 68, 68, 69},           // 4
    {61, 59, 62, 61, 62, 62, 62, 62, 62, 63, 62, 62, 62, 63},           // 5
    {65, 63, 66, 64, 66, 66, 65, 66, 66, 67, 66, 66, 65, 67},           // 6
    {63, 42.9, 64, 62, 64, 64, 63, 64, 64, 65, 64, 64, 63, 65},         // 7
    {64, 62, 65, 63, 65, 65, 64, 65, 65, 66, 65, 65, 64, 66},           // 8
    {60, 58, 61, 60, 61, 61, 61, 61, 61, 62, 61, 61, 61, 62},           // 9
    {81, 79, 82, 80, 82, 82, 82, 82, 82, 83, 82, 82, 82, 83},           // 万
    {80, 78, 81, 80, 81, 81, 81, 81, 81, 82, 81, 81, 81, 82},           // 亿
};
// Rows and columns both follow HEAL_GLYPHS: "1" followed by "2" reads row 2, column 3, which is 28
// before scaling.
constexpr double HEAL_ADVANCES[11][11] = {
    {51, 49, 44, 42, 43, 36, 44, 46, 36, 44, 48},  // +
    {65, 65, 63, 65, 65, 64, 65, 65, 66, 65, 65},  // 0
    {34, 31, 27, 28, 30, 29, 30, 28, 39, 29, 32},  // 1
    {59, 59, 58, 59, 59, 59, 62, 59, 60, 59, 59},  // 2
    {60, 60, 59, 60, 60, 60, 60, 60, 61, 60, 60},  // 3
    {67, 67, 65, 67, 67, 66, 67, 67, 68, 67, 67},  // 4
    {62, 62, 61, 62, 62, 62, 62, 62, 63, 62, 62},  // 5
    {64, 64, 62, 64, 64, 63, 64, 64, 65, 64, 64},  // 6
    {61, 61, 60, 61, 61, 61, 61, 61, 62, 61, 61},  // 7
    {63, 63, 62, 63, 63, 62, 63, 63, 64, 63, 63},  // 8
    {59, 59, 58, 59, 59, 59, 59, 59, 60, 59, 59},  // 9
};

// Splits by code point, not by byte: 万 and 亿 take three bytes each in UTF-8 and must stay one
// glyph for the indices to match the tables.
std::vector<std::string> split_glyphs(const char* text) {
    std::vector<std::string> out;
    for (char32_t c : utf8_decode(text)) out.push_back(utf8_encode(std::u32string(1, c)));
    return out;
}

const std::vector<std::string>& damage_glyphs() {
    static const std::vector<std::string> g = split_glyphs(DAMAGE_GLYPHS);
    return g;
}
const std::vector<std::string>& heal_glyphs() {
    static const std::vector<std::string> g = split_glyphs(HEAL_GLYPHS);
    return g;
}

// Every other key, the crit key included, reads the damage tables, so the crit sheet has to keep
// the damage sheet's geometry.
bool is_heal_sheet(const std::string& key) {
    return key == HEAL_DIGITS_KEY;
}

// Returns -1 for a glyph the sheet lacks; the callers test for that before they index a table.
int glyph_index(const std::string& sheet_key, const std::string& glyph) {
    const auto& list = is_heal_sheet(sheet_key) ? heal_glyphs() : damage_glyphs();
    auto it = std::find(list.begin(), list.end(), glyph);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// The sign is placed before the scan and the scan drops signs, so it shows once and in front
// wherever it stood. "-1.5万" gives "-", "1", ".", "5", "万"; as a heal, "+1.5" gives "+", "1", "5",
// because the heal sheet has no point.
std::vector<std::string> battle_float_characters(const std::string& text, bool heal) {
    std::vector<std::string> out;
    if (heal)
        out.push_back("+");
    else if (contains(text, "-"))
        out.push_back("-");
    for (char32_t c : utf8_decode(text)) {
        bool keep =
            (c >= U'0' && c <= U'9') || (!heal && (c == U'.' || c == U'\u4e07' || c == U'\u4ebf'));
        if (keep) out.push_back(utf8_encode(std::u32string(1, c)));
    }
    // Guarantees at least one glyph, which float_layout relies on: an empty text becomes "0" and a
    // bare "-" becomes "-", "0".
    if (out.empty() || (out.size() == 1 && (out[0] == "+" || out[0] == "-"))) out.push_back("0");
    return out;
}

GlyphRegion battle_float_glyph_region(const std::string& sheet_key, const std::string& glyph) {
    int i = glyph_index(sheet_key, glyph);
    if (i < 0) return {};
    return is_heal_sheet(sheet_key) ? HEAL_REGIONS[i] : DAMAGE_REGIONS[i];
}

// The last glyph takes its full width, while an earlier one takes the advance measured for its
// pair. On the damage sheet at scale 0.38, "1" before "0" moves the pen 36 * 0.38 = 13.68.
double battle_float_glyph_advance(const std::string& sheet_key, const std::string& glyph,
                                  const std::string& next, double scale) {
    GlyphRegion r = battle_float_glyph_region(sheet_key, glyph);
    if (next.empty()) return r.w * scale;
    int a = glyph_index(sheet_key, glyph), b = glyph_index(sheet_key, next);
    // A known glyph before an unknown one advances 55% of its width; an unknown glyph has an empty
    // region and so advances 0.
    if (a < 0 || b < 0) return r.w * 0.55 * scale;
    return (is_heal_sheet(sheet_key) ? HEAL_ADVANCES[a][b] : DAMAGE_ADVANCES[a][b]) * scale;
}

// "-10" on the damage sheet sums 38 for "-" before "1", 36 for "1" before "0" and the full 82 of
// the last "0": 156, or 59.28 at scale 0.38.
double battle_float_digit_width(const std::string& sheet_key,
                                const std::vector<std::string>& glyphs, double scale) {
    double w = 0.0;
    for (size_t i = 0; i < glyphs.size(); ++i)
        w += battle_float_glyph_advance(
            sheet_key, glyphs[i], i + 1 < glyphs.size() ? glyphs[i + 1] : std::string(), scale);
    return w;
}

std::vector<double> battle_float_pen_positions(const std::string& sheet_key,
                                               const std::vector<std::string>& glyphs,
                                               double scale) {
    std::vector<double> pens;
    double pen = 0.0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Pushed before the region test so that the result keeps one entry per glyph and shares
        // its index with `glyphs`.
        pens.push_back(pen);
        if (battle_float_glyph_region(sheet_key, glyphs[i]).empty()) continue;
        pen += battle_float_glyph_advance(
            sheet_key, glyphs[i], i + 1 < glyphs.size() ? glyphs[i + 1] : std::string(), scale);
    }
    return pens;
}

// The order decides mixed cases: a dodge text wins over everything, and a text with "+" stays a
// heal even when crit is set.
FloatKind float_kind(const std::string& text, bool crit) {
    if (contains(text, "回避") || contains(text, "闪避")) return FloatKind::Dodge;
    if (contains(text, "+")) return FloatKind::Heal;
    if (crit) return FloatKind::Crit;
    return FloatKind::Damage;
}

FloatStyle float_style(const std::string& text, bool crit) {
    FloatKind kind = float_kind(text, crit);
    switch (kind) {
        case FloatKind::Dodge:
            return {kind, "", 0.0, 114, 0.0};
        case FloatKind::Heal:
            return {kind, HEAL_DIGITS_KEY, 0.4, 116, 0.0};
        case FloatKind::Crit:
            return {kind, CRIT_DIGITS_KEY, 0.43, 116, 68.0};
        case FloatKind::Damage:
            break;
    }
    return {kind, DAMAGE_DIGITS_KEY, 0.38, 116, 0.0};
}

// Centres the whole holder, burst share included, on `center`. A plain "-10" is 59.28 wide and 119
// * 0.38 = 45.22 high, so it rests 29.64 left of and 22.61 above the centre. A dodge returns early
// with no glyphs and its fixed badge size.
FloatLayout float_layout(const std::string& text, bool crit, Vector2 center) {
    FloatStyle style = float_style(text, crit);
    FloatLayout l;
    if (style.kind == FloatKind::Dodge) {
        l.size = DODGE_SIZE;
        l.rest = center - DODGE_SIZE * 0.5f;
        return l;
    }
    l.glyphs = battle_float_characters(text, style.kind == FloatKind::Heal);
    l.digits_width = battle_float_digit_width(style.sheet_key, l.glyphs, style.scale);
    l.glyph_height = battle_float_glyph_region(style.sheet_key, l.glyphs.front()).h * style.scale;
    float total = static_cast<float>(style.effect_width + l.digits_width);
    l.size = {total, 76.0f};
    l.rest = center + Vector2(-total / 2.0f, static_cast<float>(-l.glyph_height / 2.0));
    l.digits_at = {static_cast<float>(style.effect_width),
                   style.kind == FloatKind::Crit ? -2.0f : 0.0f};
    return l;
}

// Intensity scales both the offset and the departure from unit scale: a crit (1.4) opens at offset
// (-5.6, 7) and scale (1.084, 0.804). Speeds below 1 count as 1, so a reaction is never slowed
// down.
std::vector<CardHitStep> card_hit_steps(bool critical, double battle_speed) {
    double i = critical ? CARD_HIT_CRIT_INTENSITY : CARD_HIT_INTENSITY;
    double d = 1.0 / std::max(1.0, battle_speed);
    auto v = [](double x, double y) {
        return Vector2(static_cast<float>(x), static_cast<float>(y));
    };
    // Where `arrive` is shorter than `duration`, the card holds its pose for the rest of the step,
    // 0.085 s in the second one at speed 1. The last step must stay at zero offset and unit scale,
    // or the card would end displaced.
    return {
        {0.055 * d, 0.055 * d, v(-4 * i, 5 * i), v(1 + 0.06 * i, 1 - 0.14 * i)},
        {0.14 * d, 0.055 * d, v(-8 * i, 2.5 * i), v(1 - 0.03 * i, 1 + 0.07 * i)},
        {0.061 * d, 0.061 * d, v(6 * i, -2 * i), v(1 + 0.025 * i, 1 - 0.06 * i)},
        {0.067 * d, 0.067 * d, v(-4 * i, 1.4 * i), v(1 - 0.015 * i, 1 + 0.035 * i)},
        {0.073 * d, 0.073 * d, v(2.5 * i, -0.8 * i), v(1 + 0.008 * i, 1 - 0.02 * i)},
        {0.079 * d, 0.079 * d, v(-1.2 * i, 0.3 * i), v(1, 1)},
        {0.05 * d, 0.04 * d, v(0, 0), v(1, 1)},
    };
}

double card_hit_duration(bool critical, double battle_speed) {
    double total = 0.0;
    for (const auto& s : card_hit_steps(critical, battle_speed)) total += s.duration;
    return total;
}

std::vector<Vector2> formation_hit_offsets() {
    return {{-2.5f, 1.2f}, {1.8f, -0.8f}, {-1.0f, 0.4f}, {0.4f, -0.2f}, {0.0f, 0.0f}};
}

double formation_hit_step(double battle_speed) {
    return 0.055 / std::max(1.0, battle_speed);
}

std::vector<Vector2> fall_shake_offsets() {
    return {{3, -2}, {-3, 2}, {2, 1}, {-2, -1}};
}

// A shake at 10000 blocks until 14000: a fall at 12000 returns false and leaves the cooldown as it
// is, one at 14000 shakes again.
bool take_fall_shake(Dict run, int64_t now_ms) {
    int64_t until = run.get_int("player_fall_shake_cooldown_until_ms", 0);
    // With a stored 500000 and a clock at 2000, the limit is 6000, so the stored time is ignored
    // instead of blocking shakes for minutes.
    bool foreign = until > now_ms + FALL_SHAKE_COOLDOWN_MS;
    if (now_ms < until && !foreign) return false;
    run.set("player_fall_shake_cooldown_until_ms", now_ms + FALL_SHAKE_COOLDOWN_MS);
    return true;
}

// Zero reads as an expired cooldown; a run without the key is left without it.
void rebase_resumed_feedback_clock(Dict run) {
    if (run.has("player_fall_shake_cooldown_until_ms"))
        run.set("player_fall_shake_cooldown_until_ms", 0);
}

// Alpha is kept, so a defeated figure darkens without turning transparent.
Color defeated_modulate(Color alive) {
    return {alive.r * 0.58f, alive.g * 0.58f, alive.b * 0.58f, alive.a};
}

}  // namespace veltmar::battle_view
