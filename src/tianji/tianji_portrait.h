#pragma once

// The ranking rows' portraits: a person's role card shrunk into a 90 x 86 holder, its
// layers given box-filtered smaller copies (no blur when a 500 x 460 card is drawn at a
// fifth of its size), the portrait layer framed on the head as the "tianji_portrait" effect
// frames it, its head focus measured from the picture (both copies made once, on decode
// workers); and the warm-up that loads the
// dialog's art and its first rows ahead of the first opening. Every cache lives on the world
// system, so it outlives the dialogs.

#include <map>
#include <memory>
#include <string>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tianji {

class TianjiSystem;

inline constexpr Vector2 RANKING_PORTRAIT_SIZE{90.0f, 86.0f};
inline constexpr const char* TIANJI_PORTRAIT_EFFECT = "tianji_portrait";
inline constexpr const char* RANKING_ART_FOLDER = "美术素材/UI控件/天机榜/";
inline constexpr const char* SECT_ICON_SHEET = "宗门图标";

// The caches the dialog and the warm-up share, held by the world system.
struct TianjiVisuals {
    // Art by path; a null entry is a picture that could not be loaded.
    std::map<std::string, TextureRef> ui_textures;
    // By the source texture's id: the source kept alive, and its smaller copy.
    std::map<uint64_t, TextureRef> portrait_sources;
    std::map<uint64_t, TextureRef> portrait_mipmaps;
    // By the id of the portrait layer's shown texture: its copy framed on the head.
    std::map<uint64_t, TextureRef> portrait_framed;
};
TianjiVisuals& visuals_of(TianjiSystem& system);

// The picture of a path through the system's cache (loaded on first use).
TextureRef art_texture(TianjiVisuals& visuals, const std::string& path);
// A person's portrait at a quarter of its size, the copy the map's cards hold (the board
// draws it at about a fifth), without the whole picture held for it.
TextureRef portrait_art_texture(TianjiVisuals& visuals, const std::string& path);
// The 27 pictures of the dialog the system keeps, in the order the warm-up loads them (the
// sect icons' sheet is the open dialog's alone).
const std::vector<std::string>& ranking_art_paths();

// The head focus of a portrait picture: x the mean of the opaque columns of the head band
// (12 % to 30 % of the used height), y at 27 %; (0.5, 0.28) for a picture without pixels.
Vector2 measure_head_focus(const Image& image);
// A box-filtered copy at half the size, made on a decode worker, or a null texture for a
// picture without pixels.
TextureRef smoothed_copy(const TextureRef& source);

std::unique_ptr<Control> make_ranking_portrait(TianjiVisuals& visuals, const Dict& person);
void smooth_portrait(TianjiVisuals& visuals, Node* node);
void focus_portrait(TianjiVisuals& visuals, Control* portrait);
// Registers the head-framing effect (once).
void register_portrait_effect();

// The warm-up, once per system: the art, the persons of every actor, and the first rows'
// portraits, a frame (or a 3000 µs batch of persons) at a time.
void warm_visuals(shell::GameHost& game, TianjiSystem* system);

}  // namespace veltmar::tianji
