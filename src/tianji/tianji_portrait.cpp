#include "tianji/tianji_portrait.h"

#include <algorithm>
#include <cmath>

#include "engine/coroutine.h"
#include "engine/effects/effect_library.h"
#include "people/portrait_rules.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"
#include "shell/game_host.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_system_rules.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/ui_textures.h"

namespace veltmar::tianji {

namespace {

constexpr const char* HEAD_X = "head_focus_x";
constexpr const char* HEAD_Y = "head_focus_y";
// How much of the portrait the head framing keeps around the focus.
constexpr float HEAD_FRAMING_ZOOM = 1.35f;
constexpr int64_t PERSON_BATCH_USEC = 3000;

std::unique_ptr<TextureRect> layer(const std::string& name, const TextureRef& texture, Rect2 rect) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_rect(rect);
    t->set_texture(texture);
    t->set_visible(texture != nullptr);
    return t;
}

// The head-framing effect: the window of the picture around the focus, 1 / zoom of its
// size, drawn at the picture's size.
Image frame_head(const Image& src, const EffectParams& params) {
    if (src.empty()) return src;
    auto param = [&](const char* key, float fallback) {
        auto it = params.find(key);
        return it == params.end() ? fallback : it->second;
    };
    const float fx = std::clamp(param(HEAD_X, 0.5f), 0.0f, 1.0f);
    const float fy = std::clamp(param(HEAD_Y, 0.28f), 0.0f, 1.0f);
    const int w = std::max(1, static_cast<int>(std::lround(src.width / HEAD_FRAMING_ZOOM)));
    const int h = std::max(1, static_cast<int>(std::lround(src.height / HEAD_FRAMING_ZOOM)));
    // The head sits a third down the window, so the shoulders stay in view.
    int x = static_cast<int>(std::lround(fx * src.width - w / 2.0f));
    int y = static_cast<int>(std::lround(fy * src.height - h / 3.0f));
    x = std::clamp(x, 0, src.width - w);
    y = std::clamp(y, 0, src.height - h);
    return image_resize(image_crop(src, Rect2i{x, y, w, h}), src.width, src.height, true);
}

bool still_live(const WeakRef<shell::GameHost>& ref, TianjiSystem* system) {
    shell::GameHost* game = ref.get();
    if (!game) return false;
    auto* service = game->host().features.service<TianjiService>();
    return service && service->live_system() == system;
}

// After a wait: on while the host is in the tree and keeps this system. A host that left the
// tree keeps the system, which may warm again later; a replaced system is not touched.
bool warm_may_go_on(const WeakRef<shell::GameHost>& ref, TianjiSystem* system) {
    if (!still_live(ref, system)) return false;
    if (ref.get()->is_inside_tree()) return true;
    system->ui_warming = false;
    return false;
}

Task<void> warm_task(WeakRef<shell::GameHost> ref, TianjiSystem* system) {
    TianjiVisuals& visuals = visuals_of(*system);
    for (const std::string& path : ranking_art_paths()) {
        co_await next_frame();
        if (!warm_may_go_on(ref, system)) co_return;
        art_texture(visuals, path);
    }
    WaitClock any_frame;
    any_frame.any_frame = true;  // the batches go on in frames of no time too
    platform::FrameBudget batch(PERSON_BATCH_USEC);
    const Array actors = system->data().get_array("actors");
    for (const Value& v : actors) {
        Dict actor = v.as_dict();
        if (actor.get_int("power", 0) > 0) continue;
        system->person_for(actor, false);
        if (!batch.may_go_on()) {
            co_await next_frame(any_frame);
            if (!warm_may_go_on(ref, system)) co_return;
            batch = platform::FrameBudget(PERSON_BATCH_USEC);
        }
    }
    // The own sect's powers a batch a frame: the first internal board reads every one of
    // them (a sect of 2,000 just loaded took 20 ms in one frame).
    const Array own = system->own_people();
    size_t next_own = 0;
    while (!system->warm_own_powers(own, next_own, PERSON_BATCH_USEC)) {
        co_await next_frame(any_frame);
        if (!warm_may_go_on(ref, system)) co_return;
    }
    std::vector<Dict> people;
    auto take = [&](const Array& entries, size_t n) {
        for (size_t i = 0; i < entries.size() && i < n; ++i)
            people.push_back(entries.get_dict(static_cast<int64_t>(i)));
    };
    take(system->monthly_internal(0), 9);
    take(system->monthly_world("person"), 8);
    take(system->monthly_world("realm"), 8);
    for (const Dict& entry : people) {
        co_await next_frame();
        if (!warm_may_go_on(ref, system)) co_return;
        Dict person = entry.get_dict("person");
        if (person.empty() && entry.has("actor"))
            person = system->person_for(entry.get_dict("actor"), true);
        // The portrait's pictures decode on workers first: placing it reads their pixels.
        const TextureRef pictures[] = {
            art_texture(visuals, people::role_template_background_path(person)),
            portrait_art_texture(visuals, people::shown_portrait_card_path(person)),
            art_texture(visuals, people::role_template_dharma_badge_path(person))};
        // A worker's wait: an automated run finishes it in frames of no time, so how many
        // portraits stand by a given moment of the game (their nodes among the game's) does
        // not follow the workers' speed.
        while (!std::all_of(std::begin(pictures), std::end(pictures),
                            [](const TextureRef& t) { return !t || t->ready(); })) {
            platform::note_work_left();
            co_await next_frame(any_frame);
            if (!warm_may_go_on(ref, system)) co_return;
        }
        std::unique_ptr<Control> portrait = make_ranking_portrait(visuals, person);
        smooth_portrait(visuals, portrait.get());
        focus_portrait(visuals, portrait.get());
    }
    system->ui_warmed = true;
    system->ui_warming = false;
}

}  // namespace

TianjiVisuals& visuals_of(TianjiSystem& system) {
    if (!system.ui_caches) system.ui_caches = std::make_shared<TianjiVisuals>();
    return *std::static_pointer_cast<TianjiVisuals>(system.ui_caches);
}

TextureRef art_texture(TianjiVisuals& visuals, const std::string& path) {
    auto it = visuals.ui_textures.find(path);
    if (it != visuals.ui_textures.end()) return it->second;
    TextureRef t = ui::load_ui_image(path);
    visuals.ui_textures.emplace(path, t);
    return t;
}

TextureRef portrait_art_texture(TianjiVisuals& visuals, const std::string& path) {
    const std::string key = path + "#1/4";
    auto it = visuals.ui_textures.find(key);
    if (it != visuals.ui_textures.end()) return it->second;
    TextureRef t = path.empty() ? nullptr : texture_cache().get_reduced(path, 4);
    // Already the smaller copy the board draws: smoothing keeps it as it is.
    if (t) visuals.portrait_mipmaps.emplace(t->id(), t);
    if (!t) t = art_texture(visuals, path);
    visuals.ui_textures.emplace(key, t);
    return t;
}

const std::vector<std::string>& ranking_art_paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const char* f :
             {"短选中按钮", "短未选中按钮", "长选中按钮", "长未选中按钮", "排名信息展示框",
              "排名展示框", "排名展示框玩家宗门", "排名1", "排名2", "排名3", "普通排名",
              "标题左装饰", "标题右装饰", "奖励展示框"})
            out.push_back(std::string(RANKING_ART_FOLDER) + f + ".png");
        for (const char* f : {"关闭按钮", "长通用按钮1", "长通用按钮灰", "宝库/滑动进度条底框长版",
                              "宝库/滑动按钮"})
            out.push_back(std::string("美术素材/UI控件/") + f + ".png");
        for (int i = 1; i <= 8; ++i)
            out.push_back("美术素材/UI控件/角色详情/属性/d" + std::to_string(i) + ".png");
        return out;
    }();
    return paths;
}

Vector2 measure_head_focus(const Image& image) {
    Vector2 focus{0.5f, 0.28f};
    if (image.empty()) return focus;
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y)[3] > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left || bottom < top) return focus;
    const int h = bottom - top + 1;
    const int from = top + static_cast<int>(h * 0.12);
    const int to = top + static_cast<int>(h * 0.30);
    double sum = 0;
    int count = 0;
    for (int y = from; y < to; y += 3)
        for (int x = left; x <= right; x += 3)
            if (image.pixel(x, y)[3] > 127) {
                sum += x;
                ++count;
            }
    // A head band without a solid pixel keeps the centre, not the picture's left edge.
    focus.x = count > 0 ? static_cast<float>(sum / count / image.width) : 0.5f;
    focus.y = static_cast<float>((top + h * 0.27) / image.height);
    return focus;
}

namespace {

Image smoothed_image(const Image& src) {
    const int w = std::max(1, src.width / 2);
    const int h = std::max(1, src.height / 2);
    Image out = Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A 2 x 2 box in premultiplied colour, so transparent edges do not darken.
            double r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = src.pixel(std::min(src.width - 1, 2 * x + dx),
                                                 std::min(src.height - 1, 2 * y + dy));
                    const double pa = p[3] / 255.0;
                    r += p[0] * pa;
                    g += p[1] * pa;
                    b += p[2] * pa;
                    a += pa;
                }
            uint8_t* q = out.pixel(x, y);
            if (a > 0) {
                q[0] = static_cast<uint8_t>(std::lround(r / a));
                q[1] = static_cast<uint8_t>(std::lround(g / a));
                q[2] = static_cast<uint8_t>(std::lround(b / a));
            }
            q[3] = static_cast<uint8_t>(std::lround(a / 4 * 255));
        }
    return out;
}

}  // namespace

TextureRef smoothed_copy(const TextureRef& source) {
    if (!source || source->width() <= 0 || source->height() <= 0) return nullptr;
    // Made on a decode worker: a dialog that shows it waits for its pixels as for a picture's.
    return Texture::create_later(std::max(1, source->width() / 2),
                                 std::max(1, source->height() / 2), source->name() + "#tianji_half",
                                 [source] { return smoothed_image(source->image()); });
}

std::unique_ptr<Control> make_ranking_portrait(TianjiVisuals& visuals, const Dict& person) {
    auto holder = std::make_unique<Control>("PortraitHolder");
    holder->set_size(RANKING_PORTRAIT_SIZE);
    holder->mouse_filter = MouseFilter::Ignore;
    auto card = std::make_unique<Control>("RankingPortraitCard");
    card->set_size(ui::ROLE_CARD_SIZE);
    card->mouse_filter = MouseFilter::Ignore;
    auto preview = std::make_unique<Control>("CharacterPreview");
    preview->set_size(ui::ROLE_CARD_SIZE);
    preview->mouse_filter = MouseFilter::Ignore;
    const Rect2 whole({0, 0}, ui::ROLE_CARD_SIZE);
    preview->add_child(layer(
        "RoleBg", art_texture(visuals, people::role_template_background_path(person)), whole));
    // A person without a portrait of their own shows the gender's, as on a role card.
    preview->add_child(
        layer("AvatarMask", portrait_art_texture(visuals, people::shown_portrait_card_path(person)),
              whole));
    preview->add_child(layer("DharmaTitleBadge",
                             art_texture(visuals, people::role_template_dharma_badge_path(person)),
                             ui::DHARMA_TITLE_BADGE_RECT));
    card->add_child(std::move(preview));
    Control* placed = holder->add_child(std::move(card));
    ui::place_scaled_role_card_in_holder(placed, RANKING_PORTRAIT_SIZE);
    return holder;
}

void smooth_portrait(TianjiVisuals& visuals, Node* node) {
    if (!node) return;
    if (auto* t = dynamic_cast<TextureRect*>(node); t && t->is_visible() && t->texture) {
        const uint64_t key = t->texture->id();
        auto it = visuals.portrait_mipmaps.find(key);
        if (it == visuals.portrait_mipmaps.end()) {
            visuals.portrait_sources[key] = t->texture;
            if (TextureRef copy = smoothed_copy(t->texture))
                it = visuals.portrait_mipmaps.emplace(key, copy).first;
        }
        if (it != visuals.portrait_mipmaps.end()) {
            t->set_texture(it->second);
            t->filter = TextureFilter::Linear;
        }
    }
    for (int i = 0; i < node->get_child_count(); ++i) smooth_portrait(visuals, node->get_child(i));
}

void focus_portrait(TianjiVisuals& visuals, Control* portrait) {
    if (!portrait) return;
    auto* mask = dynamic_cast<TextureRect*>(portrait->find_child("AvatarMask", true));
    if (!mask || !mask->texture) return;
    const uint64_t key = mask->texture->id();
    auto it = visuals.portrait_framed.find(key);
    if (it == visuals.portrait_framed.end()) {
        // Measured and framed on a decode worker, as the effect would frame it.
        const TextureRef shown = mask->texture;
        it = visuals.portrait_framed
                 .emplace(key, Texture::create_later(
                                   shown->width(), shown->height(),
                                   shown->name() + "#" + TIANJI_PORTRAIT_EFFECT,
                                   [shown] {
                                       const Image& image = shown->image();
                                       const Vector2 focus = measure_head_focus(image);
                                       return frame_head(image, EffectParams{{HEAD_X, focus.x},
                                                                             {HEAD_Y, focus.y}});
                                   }))
                 .first;
    }
    if (it->second) mask->set_texture(it->second);
    // The popup's unrolling clips this layer like every other drawn node.
    mask->set_meta("native_clip", true);
}

void register_portrait_effect() {
    static const bool registered = [] {
        register_effect(TIANJI_PORTRAIT_EFFECT, frame_head);
        return true;
    }();
    (void)registered;
}

void warm_visuals(shell::GameHost& game, TianjiSystem* system) {
    if (!system || system->ui_warming || system->ui_warmed) return;
    if (!game.is_inside_tree() || system->data().empty()) return;
    system->ui_warming = true;
    if (!spawn(&game, warm_task(game.weak_ref<shell::GameHost>(), system)).is_running())
        system->ui_warming = false;
}

}  // namespace veltmar::tianji
