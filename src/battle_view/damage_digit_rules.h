#pragma once

// The rising numbers of the battle: which glyphs a text shows, where each glyph sits on its
// sheet, how far the pen moves between two glyphs, and the timings of the floats, the card
// hit reaction, the formation tremble and the fall shake.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr const char* DAMAGE_DIGITS_KEY = "battle_damage_digits";
inline constexpr const char* CRIT_DIGITS_KEY = "battle_crit_digits";
inline constexpr const char* HEAL_DIGITS_KEY = "battle_heal_digits";
inline constexpr const char* DAMAGE_GLYPHS = "-.0123456789万亿";
inline constexpr const char* HEAL_GLYPHS = "+0123456789";
inline constexpr int DAMAGE_GLYPH_HEIGHT = 119;
inline constexpr int HEAL_GLYPH_HEIGHT = 110;

struct GlyphRegion {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// The glyphs of a text: a sign first ("+" for a heal, "-" when the text has one), then its
// digits (and, for damage, "." "万" "亿"); "0" when nothing but a sign is left.
std::vector<std::string> battle_float_characters(const std::string& text, bool heal);
GlyphRegion battle_float_glyph_region(const std::string& sheet_key, const std::string& glyph);
double battle_float_glyph_advance(const std::string& sheet_key, const std::string& glyph,
                                  const std::string& next, double scale);
double battle_float_digit_width(const std::string& sheet_key,
                                const std::vector<std::string>& glyphs, double scale);
// The pen positions of each glyph (skipped glyphs included, at the pen where they would be).
std::vector<double> battle_float_pen_positions(const std::string& sheet_key,
                                               const std::vector<std::string>& glyphs,
                                               double scale);

enum class FloatKind { Dodge, Heal, Crit, Damage };
FloatKind float_kind(const std::string& text, bool crit);
struct FloatStyle {
    FloatKind kind;
    std::string sheet_key;  // empty for the dodge badge
    double scale = 0.0;
    int z = 116;
    double effect_width = 0.0;  // the crit burst's share in front of the digits
};
FloatStyle float_style(const std::string& text, bool crit);

// The holder of a number: its size and its resting top-left around the target centre.
struct FloatLayout {
    std::vector<std::string> glyphs;
    double digits_width = 0.0;
    double glyph_height = 0.0;
    Vector2 size;
    Vector2 rest;
    Vector2 digits_at;
};
FloatLayout float_layout(const std::string& text, bool crit, Vector2 center);

inline constexpr double FLOAT_RISE_IN = 0.28;
inline constexpr double FLOAT_HOLD = 0.36;
inline constexpr double FLOAT_RISE_OUT = 0.54;
inline constexpr double FLOAT_START_DROP = 32.0;
inline constexpr double FLOAT_END_RISE = 46.0;
inline constexpr double DODGE_FADE_IN = 0.14;
inline constexpr double DODGE_STILL = 0.28;
inline constexpr double DODGE_HOLD = 0.62;
inline constexpr double DODGE_RISE_OUT = 0.52;
inline constexpr double DODGE_END_RISE = 42.0;
inline constexpr Vector2 DODGE_SIZE{112.0f, 65.0f};

// ---- hit feedback
inline constexpr double CARD_HIT_CRIT_INTENSITY = 1.4;
inline constexpr double CARD_HIT_INTENSITY = 0.65;
struct CardHitStep {
    double duration;
    double arrive;  // position and scale arrive after this share of the step (seconds)
    Vector2 offset;
    Vector2 scale;
};
// The card reaction's steps at a battle speed (durations divided by max(1, speed)).
std::vector<CardHitStep> card_hit_steps(bool critical, double battle_speed);
double card_hit_duration(bool critical, double battle_speed);

// The formation art's tremble: four offsets and the way back, each step this long.
std::vector<Vector2> formation_hit_offsets();
double formation_hit_step(double battle_speed);

// The field's fall shake: four offsets, 0.045 s each, back in 0.055 s.
std::vector<Vector2> fall_shake_offsets();
inline constexpr int64_t FALL_SHAKE_COOLDOWN_MS = 4000;
// Whether a player fighter's fall shakes the field now; sets the run's cooldown when it
// does. A cooldown that lies further ahead than one cooldown came from another clock (a
// battle resumed after a restart) and no longer holds.
bool take_fall_shake(Dict run, int64_t now_ms);
// A run resumed from storage: its monotonic-clock times belong to a clock that is gone.
void rebase_resumed_feedback_clock(Dict run);

Color defeated_modulate(Color alive);

}  // namespace veltmar::battle_view
