/*
 * Decodes a GIF into textures once and plays them as a short additive sprite at the point of a
 * press. Entering the tree loads the frames, hooks input ahead of the GUI and watches for new
 * children of the root, so that the layer can move itself back to the last place. Presses go
 * through play_at, which does nothing without frames and keeps weak references to the running
 * sprites in order of age.
 */
#include "ui/global_click_effect.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/effects/canvas_effects.h"
#include "engine/render/asset_path.h"
#include "engine/scene_tree.h"

namespace veltmar::ui {

std::vector<TextureRef> decode_click_animation(const std::string& file_path) {
    {
        // Thirteen bytes must be readable, so a shorter file is refused even if it starts with
        // GIF. The inner scope closes the stream before the image library opens the same path.
        std::ifstream in(file_path, std::ios::binary);
        char head[13] = {};
        if (!in.read(head, sizeof head) || std::string_view(head, 3) != "GIF") return {};
    }
    IMG_Animation* anim = IMG_LoadAnimation(file_path.c_str());
    if (!anim) return {};
    std::vector<TextureRef> frames;
    for (int i = 0; i < anim->count; ++i) {
        // On a little-endian machine this format lies in memory as R, G, B, A, which the byte
        // indexes 0 to 3 below depend on.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(anim->frames[i], SDL_PIXELFORMAT_ABGR8888, 0);
        if (!rgba) {
            // One frame that cannot be converted discards them all, so callers get the whole
            // animation or an empty list.
            frames.clear();
            break;
        }
        Image canvas = Image::create(rgba->w, rgba->h, Color(0, 0, 0, 1));
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            // Rows are stepped by pitch, not by width * 4, since a surface may pad its rows.
            const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) {
                const uint8_t* p = row + x * 4;
                // Transparent pixels leave the black canvas; the rest are laid over it.
                float a = p[3] / 255.0f;
                uint8_t* d = canvas.pixel(x, y);
                // Over black, blending reduces to colour times alpha: red 200 at alpha 128 gives
                // 100.4, stored as 100. Adding 0.5 rounds to nearest.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(p[c] * a + 0.5f);
                d[3] = 255;
            }
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        frames.push_back(Texture::create(
            image_resize(canvas, CLICK_EFFECT_FRAME_SIZE, CLICK_EFFECT_FRAME_SIZE, true),
            file_path + "#" + std::to_string(i)));
    }
    IMG_FreeAnimation(anim);
    return frames;
}

GlobalClickEffect::GlobalClickEffect() : CanvasLayer(CLICK_EFFECT_LAYER) {
    set_name(GLOBAL_CLICK_EFFECT_NAME);
    set_process_mode(ProcessMode::Always);
}

GlobalClickEffect* GlobalClickEffect::install(SceneTree& tree) {
    // Repeated installs return the service already registered, so there is one set of hooks per
    // tree.
    if (auto* s = tree.service_as<GlobalClickEffect>(GLOBAL_CLICK_EFFECT_NAME)) return s;
    return static_cast<GlobalClickEffect*>(tree.add_service(std::make_unique<GlobalClickEffect>()));
}

void GlobalClickEffect::on_enter_tree() {
    SceneTree* tree = get_tree();
    if (!decoded_ && frames_.empty()) {
        // Set before the attempt, so a missing or broken file is tried and reported once, not on
        // each entry into the tree. Frames handed in beforehand skip decoding altogether.
        decoded_ = true;
        ResolvedPath path = resolve_asset_path(CLICK_EFFECT_GIF);
        if (path.ok) frames_ = decode_click_animation(path.path);
        if (frames_.empty()) std::fprintf(stderr, "无法读取任意点击效果.gif\n");
    }
    // Deferred so the root's child list is not reordered while a node is still being added to it.
    call_deferred([this] { keep_last(); });
    std::shared_ptr<LifeToken> life = life_token();
    tree->node_added.connect_bound(life, [this](Node* n) {
        if (n->get_parent() == get_tree()->root() && n != this)
            call_deferred([this] { keep_last(); });
    });
    // The hook is registered with the life token, as the signal above is, because both lambdas
    // capture this.
    tree->gui().add_pre_gui_hook(
        [this](const InputEvent& e) {
            // Emulated events are passed over, so a touch that also arrives as an emulated mouse
            // press does not sparkle twice.
            if (e.emulated) return false;
            bool down = (e.type == InputEventType::MouseButton && e.pressed &&
                         e.button == MOUSE_BUTTON_LEFT) ||
                        (e.type == InputEventType::Touch && e.pressed && !e.canceled);
            if (down) play_at(transform.affine_inverse().xform(e.position));
            return false;  // the touch still reaches the control below
        },
        life);
}

void GlobalClickEffect::keep_last() {
    Node* root = get_tree() ? get_tree()->root() : nullptr;
    // The index check avoids a needless move when the layer is already last; a layer placed
    // elsewhere than under the root is left alone.
    if (root && get_parent() == root && get_index() != root->get_child_count() - 1)
        root->move_child(this, root->get_child_count() - 1);
}

size_t GlobalClickEffect::active_count() const {
    return static_cast<size_t>(
        std::count_if(active_.begin(), active_.end(), [](const auto& w) { return w.valid(); }));
}

void GlobalClickEffect::play_at(Vector2 point) {
    if (frames_.empty()) return;
    // Finished sprites leave the list here and not when they end, so the cap below counts running
    // ones. References queued for deletion are still valid but go too.
    active_.erase(
        std::remove_if(active_.begin(), active_.end(),
                       [](const auto& w) { return !w.valid() || w->is_queued_for_deletion(); }),
        active_.end());
    if (active_.size() >= MAX_ACTIVE_SPARKLES) {
        // With 16 running, the seventeenth press removes the front entry, the oldest, because new
        // sprites are appended at the back.
        if (AnimatedSprite* oldest = active_.front().get()) oldest->queue_free();
        active_.erase(active_.begin());
    }
    auto sprite = std::make_unique<AnimatedSprite>();
    sprite->set_name("Sparkle");
    sprite->frames.add_animation("default", FrameAnimation{frames_, CLICK_EFFECT_FPS, false});
    sprite->centered = true;
    sprite->mouse_filter = MouseFilter::Ignore;
    sprite->set_position(point);
    sprite->set_scale({1.5f, 1.5f});
    sprite->speed_scale = 2.0;
    AnimatedSprite* raw = add_child(std::move(sprite));
    CanvasEffects fx;
    fx.blend = BlendMode::Additive;
    set_canvas_effects(raw, fx);
    WeakRef<AnimatedSprite> weak = raw->weak_ref<AnimatedSprite>();
    // The sprite may already have been freed by the cap, so the callback holds a weak reference
    // and not the raw pointer.
    raw->animation_finished.connect_once([weak] {
        if (AnimatedSprite* s = weak.get()) s->queue_free();
    });
    raw->play("default");
    active_.push_back(weak);
}

}  // namespace veltmar::ui
