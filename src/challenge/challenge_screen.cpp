/*
 * Builds the challenge page, places it inside the safe area, and turns each press into closing the
 * page and telling the host what to open next. The constructor takes the parts from the layout and
 * builds the missing ones, entering the tree connects the buttons, and setup brings the host that
 * the notices and the responsive placing depend on. Entering the tree and setup may come in either
 * order: both refresh the notices, which does nothing without a host. The host is borrowed, and
 * the page lets go of it at the first press.
 */
#include "challenge/challenge_screen.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/layout.h"
#include "ui/responsive_game_layout.h"
#include "ui/window_layout_service.h"

namespace veltmar::challenge {

namespace {

namespace layout = ui::responsive_game_layout;

constexpr const char* ART = "美术素材/UI控件/挑战/";
constexpr const char* BUTTON_NAMES[3] = {"SectChallengeButton", "XuhaiChallengeButton",
                                         "BackButton"};
// Clear of the safe area's top and bottom edges.
constexpr float TOP_INSET = 60.0f;
constexpr float BOTTOM_INSET = 24.0f;

// One picture is passed for all three textures, so a press shows only through the tint that wire()
// sets.
TextureButton* make_button(Control* parent, const char* name, Rect2 rect, const std::string& art) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->set_texture_paths(art, art, art);
    return parent->add_child(std::move(b));
}

}  // namespace

ChallengeScreen::ChallengeScreen() {
    set_name(CHALLENGE_SCREEN_NAME);
    set_rect(Rect2(0, 0, 750, 1334));
    set_custom_minimum_size({750, 1334});
    mouse_filter = MouseFilter::Stop;
    build();
}

// The parts come from the layout; without it the page builds the same parts in code.
void ChallengeScreen::build() {
    if (LayoutRef made = load_layout(CHALLENGE_SCREEN_SCENE)) {
        LayoutResult result = made->instance();
        if (result.ok && result.root) {
            // Copied out first, because reparenting takes a part out of the child list that the
            // loop would otherwise still be walking.
            std::vector<Node*> parts;
            for (const auto& child : result.root->children()) parts.push_back(child.get());
            for (Node* part : parts) part->reparent(this);
        }
    }
    // Each part is checked by its own name, so a layout that holds only some of them is completed
    // with the rest.
    if (!get_node("Background")) {
        auto bg = std::make_unique<TextureRect>();
        bg->set_name("Background");
        bg->set_rect(Rect2(0, 0, 750, 1334));
        bg->ignore_texture_size = true;
        bg->stretch_mode = StretchMode::KeepAspectCovered;
        bg->mouse_filter = MouseFilter::Ignore;
        bg->set_texture_path("美术素材/UI控件/bg/bg1.png");
        add_child(std::move(bg));
    }
    if (!get_node("Title")) {
        auto title = std::make_unique<TextureRect>();
        title->set_name("Title");
        title->set_rect(Rect2(125, 70, 500, 130));
        title->ignore_texture_size = true;
        title->stretch_mode = StretchMode::KeepAspectCentered;
        title->mouse_filter = MouseFilter::Ignore;
        title->set_texture_path(std::string(ART) + "挑战标题.png");
        add_child(std::move(title));
    }
    if (!get_node("SectChallengeButton"))
        make_button(this, "SectChallengeButton", Rect2(25, 250, 700, 360),
                    std::string(ART) + "宗门挑战入口.png");
    if (!get_node("XuhaiChallengeButton"))
        make_button(this, "XuhaiChallengeButton", Rect2(25, 660, 700, 360),
                    std::string(ART) + "虚海远征入口.png");
    if (!get_node("BackButton"))
        make_button(this, "BackButton", Rect2(255, 1190, 240, 86),
                    std::string(ART) + "返回按钮.png");
    for (const char* name : BUTTON_NAMES)
        if (auto* b = get_node_as<BaseButton>(name)) {
            b->focus_mode = FocusMode::None;
            // The page's own press tint is its feedback.
            b->set_meta("skip_wuxia_impact", true);
        }
}

void ChallengeScreen::on_enter_tree() {
    Control::on_enter_tree();
    wire();
    refresh_notices();
}

// The presses, connected once the page is in the tree.
void ChallengeScreen::wire() {
    // A page that leaves the tree and enters it again would otherwise connect a second set of
    // handlers to the same buttons.
    if (wired_) return;
    wired_ = true;
    auto weak = weak_ref<ChallengeScreen>();
    auto connect = [&](const char* name, void (ChallengeScreen::*action)()) {
        // Searched through the whole subtree, because setup() may have moved the button into a
        // group under the safe root before the page entered the tree.
        auto* b =
            find_child(name, true) ? dynamic_cast<BaseButton*>(find_child(name, true)) : nullptr;
        if (!b) return;
        auto bw = b->weak_ref<BaseButton>();
        b->button_down.connect_bound(life_token(), [bw] {
            if (BaseButton* x = bw.get()) x->modulate = CHALLENGE_PRESS_TINT;
        });
        b->button_up.connect_bound(life_token(), [bw] {
            if (BaseButton* x = bw.get()) x->modulate = Color(1, 1, 1, 1);
        });
        b->pressed.connect_bound(life_token(), [weak, action] {
            if (ChallengeScreen* s = weak.get()) (s->*action)();
        });
    };
    connect("SectChallengeButton", &ChallengeScreen::press_sect_challenge);
    connect("XuhaiChallengeButton", &ChallengeScreen::press_xuhai);
    connect("BackButton", &ChallengeScreen::press_back);
}

// A null host is accepted: the page then keeps its built positions and shows no notices.
void ChallengeScreen::setup(ChallengeScreenHost* host) {
    host_ = host;
    install_layout();
    refresh_notices();
}

void ChallengeScreen::install_layout() {
    // The flag is set only once a layout service is found, so a later setup() with a service can
    // still install the layout, while a repeated one does not group the parts twice.
    if (responsive_page_ || !host_) return;
    ui::WindowLayoutService* service = host_->layout_service();
    if (!service) return;
    responsive_page_ = true;
    set_meta("responsive_page", true);  // the page places itself; the stack does not fit it
    Control* root = layout::safe_root(this);
    std::vector<Control*> content;
    for (const char* name : {"Title", "SectChallengeButton", "XuhaiChallengeButton"})
        content.push_back(get_node_as<Control>(name));
    layout::group(root, "ChallengeContent", content);
    layout::group(root, "ChallengeBack", {get_node_as<Control>("BackButton")});
    auto weak = weak_ref<ChallengeScreen>();
    // The page and its root are looked up again on each run, since either may be gone by then.
    layout::connect_layout(service, this, [service, weak] {
        ChallengeScreen* page = weak.get();
        Control* r = page ? page->get_node_as<Control>("SafeHudRoot") : nullptr;
        if (!r) return;
        Rect2 safe = service->safe_design_rect();
        r->set_position(safe.position);
        r->set_size(safe.size);
        if (Control* c = r->get_node_as<Control>("ChallengeContent")) {
            // Fitted before it is centred, because the x below is worked out from the group's
            // size: a group 700 wide in a 750 wide safe area stands at 25.
            layout::fit_art_width(c, safe.size.x);
            c->set_position({(safe.size.x - c->get_size().x) / 2, TOP_INSET});
        }
        // Measured up from the bottom edge: a group 86 high in a safe area 1334 high stands at
        // 1334 - 86 - 24 = 1224.
        if (Control* b = r->get_node_as<Control>("ChallengeBack"))
            b->set_position({(safe.size.x - b->get_size().x) / 2,
                             safe.size.y - b->get_size().y - BOTTOM_INSET});
    });
}

void ChallengeScreen::refresh_notices() {
    if (!host_) return;
    if (auto* sect = dynamic_cast<Control*>(find_child("SectChallengeButton", true)))
        host_->set_notice(sect, host_->has_available_sect_battle_challenge(),
                          SECT_CHALLENGE_NOTICE_OFFSET);
    if (auto* xuhai = dynamic_cast<Control*>(find_child("XuhaiChallengeButton", true)))
        host_->set_notice(xuhai, host_->xuhai_can_start(), XUHAI_CHALLENGE_NOTICE_OFFSET);
}

// Every way out of the page goes through here. The host is kept in a local because the member is
// cleared before the calls, and the page is closed before the next one opens. With no host the
// page queues its own deletion, unless that has already been done.
void ChallengeScreen::close_then(const std::function<void(ChallengeScreenHost&)>& next) {
    ChallengeScreenHost* host = host_;
    host_ = nullptr;  // a second press in the same frame finds no host
    if (!host) {
        if (!is_queued_for_deletion()) queue_free();
        return;
    }
    host->close_page(this);
    if (next) next(*host);
}

void ChallengeScreen::press_sect_challenge() {
    close_then([](ChallengeScreenHost& h) { h.open_sect_battle_dialog(); });
}

void ChallengeScreen::press_xuhai() {
    close_then([](ChallengeScreenHost& h) { h.open_xuhai_map_select(); });
}

// The null becomes an empty function, so the page closes and nothing is opened after it.
void ChallengeScreen::press_back() {
    close_then(nullptr);
}

}  // namespace veltmar::challenge
