#include "challenge/rival_carousel_screen.h"

#include <cmath>
#include <cstdio>

#include "battle/battle_catalog.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/wall_bounce_effect.h"
#include "engine/effects/canvas_effects.h"
#include "engine/scene_tree.h"
#include "ui/button_feedback.h"
#include "ui/responsive_game_layout.h"
#include "ui/text_contrast.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "ui/window_layout_service.h"

namespace veltmar::challenge {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double CHROME_BOUNCE_SECONDS = 0.31;
constexpr double BREATH_SECONDS = 1.55;
const char* const SLOT_NAMES[4] = {"LeftCard", "CenterCard", "RightCard", "TransitionCard"};
const Color ARROW_TINT{1.0f, 0.94f, 0.7f, 0.7f};
const Color ARROW_BREATH{1.0f, 1.0f, 0.88f, 1.0f};

Color hex(const char* h) {
    return Color::from_html(h, Color(1, 1, 1, 1));
}

Label* add_label(Control* parent, const std::string& name, Rect2 rect, int size, const char* colour,
                 const char* outline, int outline_size) {
    auto l = std::make_unique<Label>();
    l->set_name(name);
    l->set_rect(rect);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->set_wrap(WrapMode::Any);
    l->clip_text = true;
    l->mouse_filter = MouseFilter::Ignore;
    ui::style_scene_label(l.get(), size, hex(colour), hex(outline), outline_size);
    return parent->add_child(std::move(l));
}

TextureRect* add_picture(Control* parent, const std::string& name, Rect2 rect,
                         const std::string& path,
                         StretchMode mode = StretchMode::KeepAspectCentered) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_rect(rect);
    t->ignore_texture_size = true;
    t->stretch_mode = mode;
    t->mouse_filter = MouseFilter::Ignore;
    if (!path.empty()) t->set_texture_path(path);
    return parent->add_child(std::move(t));
}

TextureButton* add_button(Control* parent, const std::string& name, Rect2 rect,
                          const std::string& art) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->focus_mode = FocusMode::None;
    if (!art.empty()) b->set_texture_paths(art, art, art, art);
    return parent->add_child(std::move(b));
}

// An invisible press area (the card's tap area, the arrows under their icons).
Button* add_press_area(Control* parent, const std::string& name, Rect2 rect) {
    auto b = std::make_unique<Button>();
    b->set_name(name);
    b->set_rect(rect);
    b->flat = true;
    b->focus_mode = FocusMode::None;
    return parent->add_child(std::move(b));
}

}  // namespace

RivalCarouselScreen::RivalCarouselScreen() {
    set_name(RIVAL_DIALOG_NAME);
    set_rect(Rect2(0, 0, CAROUSEL_DESIGN_SIZE.x, CAROUSEL_DESIGN_SIZE.y));
    set_custom_minimum_size(CAROUSEL_DESIGN_SIZE);
    mouse_filter = MouseFilter::Stop;
    // The screen fits itself into the safe area, scaled about its corner: the stack neither
    // fits it as a popup nor plays a popup's reveal about its centre.
    set_meta("responsive_page", true);
    set_meta("suppress_popup_reveal", true);
    build();
    set_process(true);
}

void RivalCarouselScreen::build() {
    add_picture(this, "Background", Rect2(0, 0, 750, 1334), "美术素材/UI控件/bg/bg2.jpg",
                StretchMode::KeepAspectCovered);
    auto title = std::make_unique<Control>();
    title->set_name("Title");
    title->set_rect(Rect2(115, 36, 520, 120));
    title->mouse_filter = MouseFilter::Ignore;
    Control* t = add_child(std::move(title));
    add_picture(t, "TitleTexture", Rect2(0, 0, 520, 120), "美术素材/UI控件/挑战/大标题框.png");
    Label* tl = add_label(t, "TitleLabel", Rect2(60, 20, 400, 80), 40, "#25190f", "#f3e4c2b3", 2);
    tl->set_text("宗门挑战");
    tl->clip_text = false;
    tl->set_z_index(5);
    title_ = t->weak_ref<Control>();

    auto viewport = std::make_unique<Control>();
    viewport->set_name("CardsViewport");
    viewport->set_rect(Rect2(0, 0, 750, 1334));
    viewport->mouse_filter = MouseFilter::Ignore;
    Control* vp = add_child(std::move(viewport));
    auto layer = std::make_unique<Control>();
    layer->set_name("CardsLayer");
    layer->set_rect(Rect2(0, -65.5f, 750, 1334));
    layer->mouse_filter = MouseFilter::Ignore;
    Control* cards = vp->add_child(std::move(layer));
    cards_layer_ = cards->weak_ref<Control>();
    for (int i = 0; i < 4; ++i) {
        Control* card = make_card(SLOT_NAMES[i]);
        card->set_meta("rival_index", -999);
        card->set_meta("transition_slot", i == 3);
        slots_[i] = card->weak_ref<Control>();
    }

    std::string arrow = std::string(CHALLENGE_ART_ROOT) + "右箭头.png";
    for (int side = 0; side < 2; ++side) {
        // Placed beside the centre card: the authored place plus the cards layer's.
        arrow_authored_[side] = {side == 0 ? 8.0f : 662.0f, 672.5f};
        Button* b = add_press_area(this, side == 0 ? "LeftArrowButton" : "RightArrowButton",
                                   Rect2(arrow_authored_[side] + cards->get_position(), {80, 120}));
        b->set_z_index(140);
        b->set_pivot_offset({40, 60});
        // The arrow's own press: a deeper charge and a livelier impact than other buttons.
        auto impact = std::make_unique<ui::ButtonImpactEffect>();
        impact->charge_scale = {0.965f, 0.965f};
        impact->impact_scale = {1.08f, 1.08f};
        impact->release_duration = 0.1;
        impact->recover_duration = 0.22;
        impact->auto_play_on_button_down = ui::ui_effects_enabled();
        b->add_child(std::move(impact));
        b->set_meta("wuxia_impact_prepared", true);
        TextureRect* icon = add_picture(b, "Icon", Rect2(0, 0, 80, 120), arrow);
        icon->set_pivot_offset({40, 60});
        icon->flip_h = side == 0;
        icon->modulate = ARROW_TINT;
        auto weak = weak_ref<RivalCarouselScreen>();
        b->pressed.connect_bound(life_token(), [weak, side] {
            RivalCarouselScreen* s = weak.get();
            if (!s || !s->host_) return;
            uint64_t now = s->host_->now_ms();
            s->play(side == 0 ? s->motion_.press_left(now) : s->motion_.press_right(now));
            s->layout_cards();
        });
        (side == 0 ? left_arrow_ : right_arrow_) = b->weak_ref<BaseButton>();
    }

    TextureButton* back =
        add_button(this, "BackButton", Rect2(260, 1196, 230, 82), card_button_art_path(0));
    back->set_z_index(140);
    back->pressed.connect_bound(life_token(), [this] { press_back(); });
    back_button_ = back->weak_ref<Control>();
    Label* bl =
        add_label(this, "BackLabel", Rect2(260, 1196, 230, 82), 39, "#fff8df", "#173324", 5);
    bl->set_text("返回");
    bl->set_z_index(141);
    back_label_ = bl->weak_ref<Control>();

    for (Control* c :
         {cards, static_cast<Control*>(t), static_cast<Control*>(back), static_cast<Control*>(bl)})
        battle_view::WallBounceEffect::cache_base(c, true);
}

Control* RivalCarouselScreen::make_card(const std::string& name) {
    auto made = std::make_unique<Control>();
    made->set_name(name);
    made->set_rect(Rect2(Vector2(), CAROUSEL_CARD_SIZE));
    made->set_pivot_offset({CAROUSEL_CARD_SIZE.x / 2, CAROUSEL_CARD_SIZE.y / 2});
    made->mouse_filter = MouseFilter::Ignore;
    Control* card = cards_layer_.get()->add_child(std::move(made));
    add_picture(card, "Frame", Rect2(0, 0, 387, 869), "");
    TextureRect* glow =
        add_picture(card, "Glow", Rect2(-6, -6, 399, 881),
                    std::string(CHALLENGE_ART_ROOT) + "卡片光效层.png", StretchMode::Scale);
    glow->modulate.a = 0.0f;
    Button* tap = add_press_area(card, "TapArea", Rect2(0, 0, 387, 869));
    tap->mouse_filter = MouseFilter::Pass;
    auto weak = weak_ref<RivalCarouselScreen>();
    auto card_weak = card->weak_ref<Control>();
    tap->pressed.connect_bound(life_token(), [weak, card_weak] {
        RivalCarouselScreen* s = weak.get();
        Control* c = card_weak.get();
        if (!s || !c || !s->host_ || s->moved_this_press_) return;
        int64_t position = c->get_meta("rival_index", -999).as_int();
        if (position < 0) return;
        s->play(s->motion_.tap_card(position, s->host_->now_ms()));
        s->layout_cards();
    });
    add_label(card, "NameLabel", Rect2(44, 44, 299, 92), 42, "#fff8df", "#173324", 4);
    add_label(card, "TagLeftLabel", Rect2(36, 156, 150, 52), 31, "#fff8df", "#173324", 3);
    Label* right =
        add_label(card, "TagRightLabel", Rect2(196, 156, 156, 52), 24, "#fff8df", "#173324", 3);
    right->set_wrap(WrapMode::None);
    const char* icons[3] = {"玄晶", "宗门令", "声望"};
    const char* names[3] = {"Crystal", "Token", "Reputation"};
    for (int k = 0; k < 3; ++k) {
        float x = 28.0f + static_cast<float>(k) * 112.0f;
        add_picture(card, std::string(names[k]) + "Icon", Rect2(x + 24, 624, 60, 56),
                    std::string("美术素材/UI控件/资源图标/") + icons[k] + ".png");
        add_label(card, std::string(names[k]) + "Label", Rect2(x + 2, 680, 103, 60), 24, "#1d160f",
                  "#fff4c7", 1);
    }
    TextureButton* challenge = add_button(card, "ChallengeButton", Rect2(73, 762, 240, 86), "");
    challenge->pressed.connect_bound(life_token(), [this] { press_challenge(); });
    add_label(card, "ChallengeLabel", Rect2(73, 762, 240, 86), 42, "#fff8df", "#173324", 5);
    return card;
}

void RivalCarouselScreen::setup(RivalScreenHost* host) {
    host_ = host;
    Array rivals = battle::SectBattleCatalog::rivals();
    if (host_) {
        motion_.limit = navigation_limit(host_->max_unlocked_rival_index());
        motion_.selected = initial_selection(
            motion_.limit, [&](int64_t i) { return host_->rival_unlocked(rival_at(i)); },
            [&](int64_t i) { return host_->rival_defeated(rival_at(i)); });
    } else {
        motion_.limit = 0;
        motion_.selected = 0;
    }
    motion_.set_offset(0.0);
    layout_cards();
}

Dict RivalCarouselScreen::rival_at(int64_t position) const {
    Array rivals = battle::SectBattleCatalog::rivals();
    if (position < 0 || position >= static_cast<int64_t>(rivals.size())) return Dict();
    return rivals[static_cast<size_t>(position)].as_dict();
}

int64_t RivalCarouselScreen::slot_position(int slot) const {
    Control* c = slot >= 0 && slot < 4 ? slots_[slot].get() : nullptr;
    return c ? c->get_meta("rival_index", -999).as_int() : -999;
}

void RivalCarouselScreen::fill_card(Control* card, int64_t position) {
    if (card->get_meta("rival_index", -999).as_int() == position) return;
    card->set_meta("rival_index", position);
    Dict rival = rival_at(position);
    if (auto* frame = card->get_node_as<TextureRect>("Frame"))
        frame->set_texture_path(card_art_path(position));
    auto set = [&](const char* name, const std::string& text) {
        if (auto* l = card->get_node_as<Label>(name)) l->set_text(text);
    };
    std::string name = rival.get_string("name");
    set("NameLabel", name.empty() ? "敌宗" : name);
    set("TagLeftLabel", realm_tag(rival.get_int("realm_index", 0)));
    set("TagRightLabel", battle::SectBattleCatalog::characteristic_label(rival));
    Dict rewards = battle::SectBattleSystem::first_clear_rewards(rival);
    set("CrystalLabel", reward_label("玄晶", rewards.get_int("recruit_jade", 0)));
    set("TokenLabel", reward_label("宗门令", rewards.get_int("aptitude_jade", 0)));
    std::string credential = rewards.get_string("promotion_credential");
    auto* icon = card->get_node_as<TextureRect>("ReputationIcon");
    if (credential.empty()) {
        if (icon) icon->set_texture_path("美术素材/UI控件/资源图标/声望.png");
        set("ReputationLabel", reward_label("声望", rewards.get_int("sect_power", 0)));
    } else {
        if (icon) icon->set_texture_path("美术素材/UI控件/资源图标/晋升信物.png");
        std::string seal = host_ ? host_->credential_name(credential) : std::string();
        set("ReputationLabel", (seal.empty() ? std::string("晋升信物") : seal) + "\n+1");
    }
    if (auto* b = card->get_node_as<TextureButton>("ChallengeButton")) {
        std::string art = card_button_art_path(position);
        b->set_texture_paths(art, art, art, art);
    }
}

void RivalCarouselScreen::refresh_card_state(Control* card, int64_t position, bool centre) {
    Dict rival = rival_at(position);
    bool defeated = host_ && host_->rival_defeated(rival);
    bool unlocked = !host_ || host_->rival_unlocked(rival);
    bool realm = host_ && host_->realm_unlocked(rival);
    bool transition = card->get_meta("transition_slot", false).truthy();
    bool locked_look = !unlocked;
    if (card->get_meta("locked_card_grayscale", false).truthy() != locked_look) {
        set_subtree_saturation(card, locked_look ? 0.0f : 1.0f);
        card->set_meta("locked_card_grayscale", locked_look);
    }
    if (auto* tap = card->get_node_as<BaseButton>("TapArea"))
        tap->set_disabled(motion_.navigation_locked || transition);
    CardLook look = card_look(defeated, unlocked, realm);
    if (auto* b = card->get_node_as<BaseButton>("ChallengeButton")) {
        b->set_disabled(motion_.navigation_locked || !centre || transition || defeated ||
                        !unlocked);
        b->modulate = look.button_tint;
    }
    if (auto* l = card->get_node_as<Label>("ChallengeLabel")) {
        l->set_text(look.label);
        l->modulate = look.label_tint;
    }
}

void RivalCarouselScreen::place(Control* card, double distance) {
    CardPlacement p = place_card(distance, motion_.layout);
    card->set_visible(p.visible);
    if (!p.visible) return;
    card->set_position(p.position);
    card->set_scale({p.scale, p.scale});
    card->modulate = p.tint;
    // The rivals beside the one in front are shown dimmed: the carousel points at its middle.
    ui::mark_dimmed(card, p.tint.r < 0.99f || p.tint.g < 0.99f || p.tint.b < 0.99f);
    card->set_z_index(p.z);
    if (auto* glow = card->get_node_as<Control>("Glow")) {
        glow->set_visible(p.glow > 0.01f);
        glow->modulate.a = p.glow;
    }
    card->queue_redraw();
}

void RivalCarouselScreen::layout_cards() {
    int direction =
        motion_.direction != 0 ? motion_.direction : motion_.direction_for(motion_.drag_offset);
    for (int i = 0; i < 3; ++i) {
        Control* card = slots_[i].get();
        if (!card) continue;
        int64_t position = motion_.selected + i - 1;
        if (position < 0 || position > 25) {
            card->hide();
            continue;
        }
        fill_card(card, position);
        bool centre = direction == 0 && i == 1 && std::fabs(motion_.drag_offset) < 0.5;
        refresh_card_state(card, position, centre);
        place(card, static_cast<double>(i - 1) + motion_.drag_offset);
    }
    if (Control* transition = slots_[3].get()) {
        int64_t position = motion_.selected + 2 * direction;
        if (direction == 0 || position < 0 || position > 25 || !host_) {
            transition->hide();
        } else {
            fill_card(transition, position);
            refresh_card_state(transition, position, false);
            place(transition, 2.0 * direction + motion_.drag_offset);
        }
    }
    refresh_arrows();
}

void RivalCarouselScreen::refresh_arrows() {
    if (BaseButton* left = left_arrow_.get()) {
        left->set_visible(motion_.selected > 0);
        left->set_disabled(motion_.selected <= 0);
    }
    if (BaseButton* right = right_arrow_.get()) {
        right->set_visible(motion_.selected < 25);
        right->set_disabled(motion_.navigation_locked || motion_.selected >= 25);
        right->self_modulate = motion_.selected < motion_.limit ? Color(1, 1, 1, 1)
                                                                : Color(0.42f, 0.42f, 0.42f, 0.72f);
        if (auto* icon = right->get_node_as<Control>("Icon"))
            icon->self_modulate = right->self_modulate;
    }
}

// Fits the screen into the safe area and re-places the chrome around the safe rectangle;
// a bounce in flight ends at the new resting places and a drag ends.
void RivalCarouselScreen::apply_safe_layout(Rect2 safe) {
    Control* title = title_.get();
    Control* cards = cards_layer_.get();
    Control* back = back_button_.get();
    Control* label = back_label_.get();
    if (!title || !cards || !back || !label) return;
    CarouselFrame f = carousel_frame(safe, title->get_size(), back->get_size(), label->get_size(),
                                     motion_.layout);
    set_pivot_offset({0, 0});
    set_scale({f.factor, f.factor});
    set_position(f.screen_position);
    for (Control* c : {title, cards, back, label}) battle_view::WallBounceEffect::reset(c);
    title->set_position(f.title_position);
    cards->set_position(f.cards_position);
    back->set_position(f.back_position);
    label->set_position(f.back_label_position);
    int side = 0;
    for (BaseButton* arrow : {left_arrow_.get(), right_arrow_.get()}) {
        if (arrow) arrow->set_position(arrow_authored_[side] + f.cards_position);
        ++side;
    }
    for (Control* c : {title, cards, back, label})
        battle_view::WallBounceEffect::cache_base(c, true);
    motion_.dragging = false;
}

void RivalCarouselScreen::on_enter_tree() {
    Control::on_enter_tree();
    if (hook_installed_ || !get_tree()) return;
    hook_installed_ = true;
    if (ui::WindowLayoutService* service = ui::WindowLayoutService::of(get_tree())) {
        auto weak = weak_ref<RivalCarouselScreen>();
        ui::responsive_game_layout::connect_layout(service, this, [weak, service] {
            if (RivalCarouselScreen* s = weak.get())
                s->apply_safe_layout(service->safe_design_rect());
        });
    }
    auto weak = weak_ref<RivalCarouselScreen>();
    get_tree()->gui().add_pre_gui_hook(
        [weak](const InputEvent& e) {
            RivalCarouselScreen* s = weak.get();
            return s ? s->on_pointer(e) : false;
        },
        life_token());
}

bool RivalCarouselScreen::on_pointer(const InputEvent& event) {
    if (!host_ || !is_visible_in_tree() || !event.is_pointer()) return false;
    if (event.type == InputEventType::MouseButton && event.button != MOUSE_BUTTON_LEFT)
        return false;
    uint64_t now = host_->now_ms();
    if (!host_->accepts_input(this)) {
        if (motion_.dragging) motion_.dragging = false;
        return false;
    }
    Control* layer = cards_layer_.get();
    if (!layer) return false;
    Vector2 local = layer->get_global_transform().affine_inverse().xform(event.position);
    if (event.is_press()) {
        moved_this_press_ = false;
        if (local.y < 242 || local.y > 1167) return false;
        Control* hit = get_tree()->gui().control_at(event.position);
        for (Control* c = hit; c; c = dynamic_cast<Control*>(c->get_parent())) {
            std::string n = c->get_name();
            if (n == "LeftArrowButton" || n == "RightArrowButton" || n == "BackButton")
                return false;
            if (n == "ChallengeButton") {
                auto* b = dynamic_cast<BaseButton*>(c);
                if (b && !b->is_disabled() && b->is_visible_in_tree()) return false;
            }
        }
        motion_.begin_drag(local, now);
        layout_cards();
        return false;
    }
    if (event.is_release()) {
        if (!motion_.dragging) return false;
        moved_this_press_ = std::fabs(motion_.drag_total) >= DRAG_BOUNCE_DISTANCE;
        motion_.finish_drag(now);
        layout_cards();
        return false;
    }
    if (motion_.dragging &&
        (event.type == InputEventType::MouseMotion || event.type == InputEventType::TouchDrag)) {
        play(motion_.update_drag(local, now));
        if (std::fabs(motion_.drag_total) >= DRAG_BOUNCE_DISTANCE) moved_this_press_ = true;
        layout_cards();
    }
    return false;
}

void RivalCarouselScreen::play(CarouselBounce bounce) {
    if (!host_ || bounce == CarouselBounce::NONE) return;
    uint64_t now = host_->now_ms();
    bool forced = bounce != CarouselBounce::CHROME;
    using battle_view::WallBounceEffect;
    if (motion_.take_chrome_bounce(now, forced)) {
        WallBounceEffect::play(title_.get(), {1, 0}, 12);
        WallBounceEffect::play(back_button_.get(), {1, 0}, 11);
        WallBounceEffect::play(back_label_.get(), {1, 0}, 11);
    }
    if (bounce == CarouselBounce::BOUNDARY_LEFT || bounce == CarouselBounce::BOUNDARY_RIGHT)
        WallBounceEffect::play(cards_layer_.get(),
                               {bounce == CarouselBounce::BOUNDARY_RIGHT ? 1.0f : -1.0f, 0}, 10);
}

void RivalCarouselScreen::press_challenge() {
    if (!host_ || challenge_wait_ >= 0.0) return;
    if (motion_.busy(host_->now_ms())) return;
    play(CarouselBounce::CHROME_FORCED);
    Dict rival = rival_at(motion_.selected);
    if (!host_->rival_unlocked(rival)) {
        host_->show_notice(host_->lock_reason(rival));
        return;
    }
    if (host_->rival_defeated(rival)) {
        host_->show_notice(DEFEATED_RIVAL_NOTICE);
        return;
    }
    // The challenge goes on once the title's bounce has settled.
    challenge_wait_ = CHROME_BOUNCE_SECONDS;
}

void RivalCarouselScreen::start_challenge() {
    RivalScreenHost* host = host_;
    if (!host) return;
    Dict rival = rival_at(motion_.selected);
    host->close_screen(this);
    host->open_challenge(rival);
}

void RivalCarouselScreen::press_back() {
    if (host_)
        host_->close_screen(this);
    else
        queue_free();
}

void RivalCarouselScreen::on_process(double delta) {
    if (motion_.sliding) {
        motion_.step(delta);
        layout_cards();
    }
    breathing_ = std::fmod(breathing_ + delta, BREATH_SECONDS * 2);
    double phase = breathing_ < BREATH_SECONDS ? breathing_ / BREATH_SECONDS
                                               : 2.0 - breathing_ / BREATH_SECONDS;
    float k = static_cast<float>(0.5 - 0.5 * std::cos(PI * phase));
    Color tint{ARROW_TINT.r + (ARROW_BREATH.r - ARROW_TINT.r) * k,
               ARROW_TINT.g + (ARROW_BREATH.g - ARROW_TINT.g) * k,
               ARROW_TINT.b + (ARROW_BREATH.b - ARROW_TINT.b) * k,
               ARROW_TINT.a + (ARROW_BREATH.a - ARROW_TINT.a) * k};
    for (BaseButton* arrow : {left_arrow_.get(), right_arrow_.get()})
        if (arrow)
            if (auto* icon = arrow->get_node_as<Control>("Icon")) icon->modulate = tint;
    if (challenge_wait_ >= 0.0) {
        challenge_wait_ -= delta;
        if (challenge_wait_ < 0.0) start_challenge();
    }
}

}  // namespace veltmar::challenge
