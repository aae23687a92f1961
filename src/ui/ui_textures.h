#pragma once

// Keyed interface art, the game font and its theme, and the functions that put a keyed
// texture on a texture rectangle or button. Art we lack draws as the engine's placeholder
// at the sizes asked for, so screens keep their geometry.

#include <string>
#include <string_view>

#include "core/math_types.h"
#include "engine/theme.h"
#include "engine/widgets.h"

namespace veltmar::ui {

// The key's texture, or null when its art is missing (remembered; never retried).
TextureRef ui_texture(std::string_view key);
// The game font, else the system's kai font; never null once fonts load at all. Drawn at fewer
// pixels than SMALL_PRINT_PIXELS its strokes are thickened.
inline constexpr int SMALL_PRINT_PIXELS = 19;
FontRef ui_font();
// The plain face for figures in small print (the HUD's counts and the power figure): the
// brush face's strokes thin out to antialiased edge at 12 to 14 px, the plain one's stay
// solid. The game font covers what the plain face lacks; `ui_font` when it is missing.
FontRef figure_font();
// The brush face with its strokes thickened, for light names drawn small on busy art.
FontRef heavy_font();
// Builds the game theme once; applies it to `root` when given.
ThemeRef apply_game_font_theme(Control* root = nullptr);
ThemeRef game_theme();
// Forgets cached textures, font and theme (tests with fresh asset folders).
void reset_ui_texture_state();

StyleBoxRef make_ui_style(std::string_view key, int content_margin = 12);

std::unique_ptr<TextureRect> make_main_texture_rect(std::string_view key, Vector2 position,
                                                    Vector2 size);
std::unique_ptr<TextureButton> make_main_texture_button(std::string_view key, Vector2 position,
                                                        Vector2 size);
void apply_scene_texture_rect(TextureRect* rect, std::string_view key);
void apply_scene_texture_button(TextureButton* button, std::string_view key);
Vector2 native_texture_size(std::string_view key, Vector2 fallback);
void apply_native_scene_texture_rect(TextureRect* rect, std::string_view key, Vector2 position,
                                     Vector2 fallback_size);
void apply_native_scene_texture_button(TextureButton* button, std::string_view key,
                                       Vector2 position, Vector2 fallback_size);
void apply_sized_scene_texture_button(TextureButton* button, std::string_view key, Vector2 position,
                                      Vector2 size);
std::unique_ptr<TextureButton> make_labeled_texture_button(std::string_view key,
                                                           const std::string& text, Vector2 size,
                                                           int font_size, Color font_color,
                                                           Color outline_color, int outline_size);

// A packaged image by path through the shared cache; null when missing.
TextureRef load_ui_image(std::string_view path);

}  // namespace veltmar::ui
