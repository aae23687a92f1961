/*
 * Connects the account gate's rules to the real scene tree, the game host and the widgets. The
 * service's constructor wires the gate to its runtime through callbacks. From then on begin() and
 * the per-frame update let the gate act, which may swap the main screen, and refresh_overlay
 * copies the resulting GateView into the nodes. A pause model in the runtime sits between the two
 * sides: the current scene is recorded in it before the rules run, and its flags are put on the
 * real tree afterwards. The normal start order is service, boot screen, begin(), main screen.
 */
#include "account/account_gate_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "account/legacy_save_rules.h"
#include "engine/containers.h"
#include "engine/scene_tree.h"
#include "engine/theme.h"
#include "engine/widgets.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "shell/authenticated_save.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "ui/node_util.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::account {

namespace {

// Overlay rectangles use this 750 by 1334 space. PANEL_X is a centred position written out by
// hand, (750 - 640) / 2 = 55, so a new PANEL_W needs a new PANEL_X as well.
constexpr float DESIGN_W = 750.0f;
constexpr float DESIGN_H = 1334.0f;
constexpr float PANEL_X = 55.0f;
constexpr float PANEL_Y = 630.0f;
constexpr float PANEL_W = 640.0f;
constexpr float PANEL_PAD = 20.0f;
constexpr float COLUMN_GAP = 16.0f;
constexpr float CARD_W = 650.0f;
constexpr const char* UI_ART = "美术素材/UI控件/";

// Gives null when there is no tree, no current scene, or a scene of another type such as the boot
// screen, so callers must test the result. Look the host up on every use, because the scene can be
// replaced between two calls.
shell::GameHost* current_game(veltmar::SceneTree* tree) {
    return tree ? dynamic_cast<shell::GameHost*>(tree->current_scene()) : nullptr;
}

Label* add_label(Control* parent, const std::string& name, int size, Color colour) {
    auto* l = parent->create_named<Label>(name);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    return l;
}

// The border's alpha decides whether there is an edge at all: the default of 0 gives width 0, any
// visible colour gives 2. The returned pointer is borrowed, since the parent owns the button.
Button* add_button(Control* parent, const std::string& name, const std::string& text, int size,
                   Color face, Color ink, Color border = {0, 0, 0, 0}) {
    auto* b = parent->create_named<Button>(name, text);
    b->add_theme_font_size_override("font_size", size);
    for (const char* key : {"font_color", "font_hover_color", "font_pressed_color"})
        b->add_theme_color_override(key, ink);
    b->add_theme_color_override("font_disabled_color", Color(ink.r, ink.g, ink.b, 0.45f));
    const float edge = border.a > 0 ? 2.0f : 0.0f;
    b->add_theme_stylebox_override("normal", StyleBox::make_flat(face, 14, edge, border));
    // Hover and pressed blend towards white or black at the face's own alpha, so a fully clear
    // face stays invisible in both states. The disabled style ignores the face and is grey for
    // every button.
    b->add_theme_stylebox_override(
        "hover", StyleBox::make_flat(face.lerp(Color(1, 1, 1, face.a), 0.08f), 14, edge, border));
    b->add_theme_stylebox_override(
        "pressed", StyleBox::make_flat(face.lerp(Color(0, 0, 0, face.a), 0.12f), 14, edge, border));
    b->add_theme_stylebox_override(
        "disabled", StyleBox::make_flat(Color(0.42f, 0.45f, 0.47f, 0.85f), 14, edge, border));
    return b;
}

// The rectangle, not the image, sets the size: a picture of another shape is fitted inside it and
// centred. Mouse input is ignored so that pictures do not take clicks.
TextureRect* add_picture(Control* parent, const std::string& name, const std::string& path,
                         Rect2 rect) {
    auto* t = parent->create_named<TextureRect>(name);
    t->set_texture_path(path);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_rect(rect);
    return t;
}

// False covers both a path that cannot be resolved and a file that does not load; in the first
// case the config passed in is left untouched.
bool load_packaged_config(platform::ConfigFile& config) {
    platform::PathResult path = platform::resolve_packaged_path(CONFIG_PATH);
    return path.ok && config.load(path.path).ok;
}

}  // namespace

// ---------------------------------------------------------------- the pause

void PauseBridge::track_scene(SceneTree& model, veltmar::SceneTree& tree) {
    Node* current = tree.current_scene();
    // Comparing pointers alone is not enough. When the old scene has been freed and none follows,
    // the weak reference and the current scene are both null, and only had_scene_ still tells that
    // the model describes a scene that is gone.
    if (current == scene_.get() && (current != nullptr) == had_scene_) return;
    model.processing.clear();
    if (current) {
        // Every newly seen scene gets a fresh id, so flags stored for an earlier scene cannot be
        // applied to a later one. Ids start at 2 and 0 stands for no scene. The update flag starts
        // from what the node really has.
        const int64_t id = next_id_++;
        model.current = id;
        model.processing[id] = current->is_processing();
        model.current_is_main = dynamic_cast<shell::GameHost*>(current) != nullptr;
        scene_ = current->weak_ref();
        had_scene_ = true;
    } else {
        model.current = 0;
        model.current_is_main = false;
        scene_.reset();
        had_scene_ = false;
    }
}

// Call it after track_scene; otherwise the flags of the previous scene would land on the wrong
// node, or on none. The pause is set even when no scene is left.
void PauseBridge::apply(const SceneTree& model, veltmar::SceneTree& tree) {
    tree.set_paused(model.paused);
    if (Node* scene = scene_.get())
        if (model.exists(model.current)) scene->set_process(model.process_of(model.current));
}

// ---------------------------------------------------------------- the service

AccountGateService::AccountGateService(shell::BootWorld world) : world_(std::move(world)) {
    set_name(GATE_SERVICE_NAME);
    // The gate unpauses the game, so it runs while the tree is paused.
    set_process_mode(ProcessMode::Always);
    set_process(true);
    const std::string folder = platform::user_dir();
    // The gate receives raw pointers to the plug-ins, pause model and ad service in this runtime,
    // so they must exist before it does and stay until it is reset.
    runtime_ = make_account_runtime(true, folder);
    platform::FileSystem& fs = platform::real_file_system();
    platform::PluginRegistry* plugins = &runtime_->plugins;
    GateWorld w;
    w.android = true;
    w.plugins = plugins;
    w.fs = &fs;
    w.user_folder = folder;
    w.load_config = load_packaged_config;
    w.tree = &runtime_->tree;
    w.ads = runtime_->ads.get();
    w.load_main_screen = [this] { return load_main_screen(); };
    // The callbacks look up the game when they run, not here, because no main screen exists yet.
    // Without one, autosave counts as not ready, a save fails and the failure reason is empty.
    w.autosave_ready = [this] {
        shell::GameHost* game = current_game(get_tree());
        return game && game->host().autosave_ready;
    };
    w.save_main_screen = [this] {
        shell::GameHost* game = current_game(get_tree());
        return game && shell::save_game(game->host());
    };
    w.save_failure_reason = [this] {
        shell::GameHost* game = current_game(get_tree());
        return game ? shell::save_failure_reason(game->host()) : std::string();
    };
    w.destroy_main_screen = [this] { destroy_main_screen(); };
    w.quit = [this] {
        if (world_.quit) world_.quit();
    };
    // A Taku test build carries its full policy: it is read here and shown in a viewer.
    platform::ConfigFile packaged;
    load_packaged_config(packaged);
    w.bundled_text = load_bundled_text(packaged, [] {
        platform::ReadResult r = platform::read_packaged_text(TAKU_TEST_TEXT_PATH);
        return r.ok() ? r.bytes : std::string();
    });
    w.show_policy_text = [this](const std::string& text) { open_policy_viewer(text); };
    w.open_url = [this](const std::string& url) {
        // The address is recorded before the attempt, so the list also holds those that did not
        // open. In a headless run, or without SDL video, the test stops before SDL_OpenURL and
        // just logs; that call returns 0 on success.
        opened_urls_.push_back(url);
        if (platform::is_headless() || !SDL_WasInit(SDL_INIT_VIDEO) ||
            SDL_OpenURL(url.c_str()) != 0)
            std::fprintf(stderr, "[account] the browser cannot open %s here\n", url.c_str());
    };
    // The device's older save and the account's new one share the device-bound key.
    w.move_legacy_save = [folder, plugins, &fs](const std::string& from, const std::string& to) {
        shell::SaveKeySource key{true, plugins};
        shell::AuthenticatedSave older(fs, key), newer(fs, key);
        older.set_user_root(folder);
        newer.set_user_root(folder);
        return move_legacy_save(older, newer, from, to);
    };
    runtime_->gate = std::make_unique<AccountGate>(std::move(w));
    // The ad service now holds a pointer into the gate, which is why the destructor must detach it
    // before the gate is reset.
    runtime_->ads->attach_gate(&runtime_->gate->fields());
    runtime_->tip_sink = [this](const std::string& text) {
        if (shell::GameHost* game = current_game(get_tree())) game->show_small_tip(text, "#c4233e");
    };
    // Published last, when gate, ads and tip sink are all connected. A host installed from here on
    // picks up this runtime and does not build its own.
    set_shared_runtime(runtime_);
}

// The order matters: first the sink that captures this node is cleared, then the ad service lets
// go of the gate's fields, and then the gate is destroyed together with its callbacks. The shared
// slot is emptied only if it still holds this runtime, so a newer one is kept.
AccountGateService::~AccountGateService() {
    // A host may outlive the node by a frame: it keeps the plug-ins, never the gate.
    runtime_->tip_sink = nullptr;
    runtime_->ads->attach_gate(nullptr);
    runtime_->gate.reset();
    if (shared_runtime() == runtime_) set_shared_runtime(nullptr);
}

AccountGateService* AccountGateService::of(veltmar::SceneTree* tree) {
    return tree ? tree->service_as<AccountGateService>(GATE_SERVICE_NAME) : nullptr;
}

// Fills in the theme and the layout service only when the tree has none, so an existing one is
// kept. Both are then ready before the overlay is built.
void AccountGateService::on_enter_tree() {
    Node::on_enter_tree();
    veltmar::SceneTree* tree = get_tree();
    if (!tree->theme) tree->theme = ui::apply_game_font_theme();
    if (!ui::WindowLayoutService::of(tree)) ui::WindowLayoutService::install(*tree);
}

// Runs once per service; a boot screen shown again later finds begun_ set and changes nothing. The
// scene is tracked first so that the gate starts with the boot screen in the model, and the pause
// it asks for is applied in the same call.
void AccountGateService::begin() {
    if (begun_) return;
    begun_ = true;
    pause_.track_scene(runtime_->tree, *get_tree());
    gate().begin();
    pause_.apply(runtime_->tree, *get_tree());
    refresh_overlay();
}

void AccountGateService::on_process(double) {
    veltmar::SceneTree* tree = get_tree();
    // Catches a scene that was changed outside the gate, for example by a restart, before any
    // plug-in answer is handled against the model.
    pause_.track_scene(runtime_->tree, *tree);
    runtime_->plugins.drain();
    runtime_->ads->frame();
    // Plug-in answers and the ad frame can lead to another main screen, so the scene is tracked
    // again before the flags are applied.
    pause_.track_scene(runtime_->tree, *tree);
    pause_.apply(runtime_->tree, *tree);
    refresh_overlay();
}

// False means there is no factory or it returned null, and the current scene then stays as it was.
// On success the tree owns the new scene, and it is tracked at once so the gate's next steps see
// the main screen, not the boot screen.
bool AccountGateService::load_main_screen() {
    if (!world_.make_main) return false;
    std::unique_ptr<Node> scene = world_.make_main();
    if (!scene) return false;
    veltmar::SceneTree* tree = get_tree();
    tree->change_scene(std::move(scene));
    pause_.track_scene(runtime_->tree, *tree);
    return true;
}

// Tracking straight after the change sets the model's current scene to 0, so the gate does not go
// on with flags of a screen that is gone.
void AccountGateService::destroy_main_screen() {
    veltmar::SceneTree* tree = get_tree();
    tree->change_scene(nullptr);
    pause_.track_scene(runtime_->tree, *tree);
}

// Turns a clicked address back into its config key, since the gate opens links by key. An address
// that matches neither key does nothing, and the empty check stops a blank link from matching an
// unset key. If both keys hold the same address, the policy key wins.
void AccountGateService::on_notice_link(const std::string& url) {
    const platform::ConfigFile& config = gate().config();
    for (const char* key : {"policy_url", "terms_url"})
        if (!url.empty() && config.get_string("privacy", key) == url) return gate().open_link(key);
}

// ---------------------------------------------------------------- the overlay

// The bundled full policy of a test build, as plain text at 22 in a window over the
// overlay; it works while the game is paused, and its button or a second open closes it.
void AccountGateService::open_policy_viewer(const std::string& text) {
    CanvasLayer* layer = layer_.get();
    auto* root = layer ? layer->get_node_as<Control>("GateRoot") : nullptr;
    if (!root) return;
    // A viewer that is still open is removed before the new one is built, so its name stays unique
    // under the root and the new text is shown.
    if (Node* old = root->get_node(POLICY_VIEWER_NAME)) ui::detach_and_free_deferred(old);
    Vector2 view{DESIGN_W, DESIGN_H};
    if (ui::WindowLayoutService* layout = ui::WindowLayoutService::of(get_tree()))
        view = layout->safe_design_rect().size;
    // On the plain 750 by 1334 view this gives 660 by 1000, placed at (45, 167). A smaller safe
    // rectangle shrinks the window and leaves 16 units at each side and 32 above and below.
    const Vector2 size{std::min(660.0f, view.x - 32), std::min(1000.0f, view.y - 64)};
    auto* window = root->create_named<Panel>(POLICY_VIEWER_NAME);
    window->add_theme_stylebox_override(
        "panel", StyleBox::make_flat(Color::from_html("#f7efdc"), 18, 2,
                                     Color::from_html("#c99a3c", Color(1, 1, 1, 1))));
    window->set_rect({(Vector2{DESIGN_W, DESIGN_H} - size) * 0.5f, size});
    window->set_z_index(10);
    Label* title = add_label(window, "TitleLabel", 28, Color::from_html("#3b2a14"));
    title->set_text(TAKU_TEST_POLICY_TITLE);
    title->set_rect({{16, 14}, {size.x - 32, 44}});
    auto* scroll = window->create_named<ScrollContainer>("TextScroll");
    scroll->set_rect({{20, 70}, {size.x - 40, size.y - 160}});
    Label* body = add_label(scroll, "PolicyText", 22, Color::from_html("#2b2016"));
    body->set_wrap(WrapMode::Any);
    body->horizontal_alignment = HAlign::Left;
    // The width is fixed and the height left open, so the text wraps and grows downwards inside
    // the scroll area. At a window width of 660 the area is 620 wide and the text 604, which
    // leaves 16 for the bar.
    body->set_custom_minimum_size({size.x - 56, 0});
    body->set_text(text);
    Button* close = add_button(window, "CloseButton", "关闭", 28, Color::from_html("#1f8f88"),
                               Color::from_html("#ffffff"));
    close->set_rect({{(size.x - 200) / 2, size.y - 76}, {200, 60}});
    // The window may already have been replaced when this runs, so it is held weakly. Freeing is
    // deferred because the button that is sending the signal is a child of the window.
    WeakRef<Panel> weak = window->weak_ref<Panel>();
    close->pressed.connect_bound(close->life_token(), [weak] {
        if (Panel* w = weak.get()) ui::detach_and_free_deferred(w);
    });
}

// Builds the nodes once; texts, visibility and the panel's layout come from refresh_overlay. The
// nodes belong to the tree and the members are weak references, so later code tests each one
// before use.
void AccountGateService::build_overlay() {
    ui::WindowLayoutService* layout = ui::WindowLayoutService::of(get_tree());
    // Without a layout service the canvas is a plain layer under this node; the overlay then keeps
    // its fixed design positions.
    CanvasLayer* layer = layout ? layout->create_design_canvas(this, GATE_LAYER_NAME, GATE_LAYER)
                                : add_child(std::make_unique<CanvasLayer>(GATE_LAYER));
    layer->set_name(GATE_LAYER_NAME);
    layer_ = layer->weak_ref<CanvasLayer>();
    auto* root = layer->create_named<Control>("GateRoot");
    root->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    root->mouse_filter = MouseFilter::Ignore;

    auto* background = root->create_named<ColorRect>("Background", Color::from_html("#151c25"));
    background->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    background_ = background->weak_ref<Control>();
    auto* art = root->create_named<TextureRect>("BackgroundArt");
    art->set_texture_path(std::string(UI_ART) + "bg/bg3.jpg");
    art->ignore_texture_size = true;
    art->stretch_mode = StretchMode::KeepAspectCovered;
    art->mouse_filter = MouseFilter::Ignore;
    art->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    backdrop_art_ = art->weak_ref<Control>();
    if (layout) {
        layout->register_fullscreen(background);
        layout->register_fullscreen(art);
    }

    logo_ = add_picture(root, "Logo", std::string(UI_ART) + "游戏logo.png", {165, 200, 420, 398})
                ->weak_ref<Control>();
    age_rating_ =
        add_picture(root, "AgeRating", std::string(UI_ART) + "12+适龄提示.png", {40, 40, 111, 142})
            ->weak_ref<Control>();
    health_advice_ = add_picture(root, "HealthAdvice", std::string(UI_ART) + "健康游戏忠告 .png",
                                 {55, 1210, 640, 100})
                         ->weak_ref<Control>();

    auto* panel = root->create_named<Panel>("LoginPanel");
    panel->add_theme_stylebox_override(
        "panel", StyleBox::make_flat(Color(0.05f, 0.07f, 0.10f, 0.82f), 26, 2,
                                     Color::from_html("#c99a3c", Color(1, 1, 1, 1))));
    // The height of 300 is a starting value that layout_panel replaces once the texts are known.
    panel->set_rect({{PANEL_X, PANEL_Y}, {PANEL_W, 300}});
    panel->hide();
    panel_ = panel->weak_ref<Panel>();
    Label* status = add_label(panel, "StatusLabel", 25, Color::from_html("#f3e6c8"));
    status->set_wrap(WrapMode::Word);
    status_ = status->weak_ref<Label>();
    auto* links = panel->create_named<Control>("PolicyLinks");
    links->mouse_filter = MouseFilter::Ignore;
    links_ = links->weak_ref<Control>();
    const Color clear(0, 0, 0, 0);
    const Color gold = Color::from_html("#f2d98e");
    Button* policy = add_button(links, "PolicyLinkButton", "阅读隐私政策", 22, clear, gold);
    Button* terms = add_button(links, "TermsLinkButton", "阅读用户协议", 22, clear, gold);
    policy->pressed.connect_bound(policy->life_token(), [this] { gate().open_link("policy_url"); });
    terms->pressed.connect_bound(terms->life_token(), [this] { gate().open_link("terms_url"); });
    policy_link_ = policy->weak_ref<Button>();
    terms_link_ = terms->weak_ref<Button>();
    Button* action = add_button(panel, "ActionButton", "", 34, Color::from_html("#1f8f88"),
                                Color::from_html("#ffffff"));
    // Refreshing here shows the new state in the same frame as the press, without waiting for the
    // next update.
    action->pressed.connect_bound(action->life_token(), [this] {
        gate().press_action();
        refresh_overlay();
    });
    action_ = action->weak_ref<Button>();
    Button* quit = add_button(panel, "QuitButton", "", 24, Color(1, 1, 1, 0.08f),
                              Color::from_html("#e2cc9e"), Color::from_html("#7d7266"));
    quit->pressed.connect_bound(quit->life_token(), [this] { gate().press_quit(); });
    quit_ = quit->weak_ref<Button>();

    // The privacy prompt: a dark backdrop and a white card.
    auto* prompt = root->create_named<Control>("PrivacyPrompt");
    prompt->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    prompt->mouse_filter = MouseFilter::Ignore;
    prompt->hide();
    prompt_ = prompt->weak_ref<Control>();
    auto* shade = prompt->create_named<ColorRect>("Backdrop", Color(0, 0, 0, 0.9f));
    shade->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    // Takes the clicks that miss the card, so the login panel beneath cannot be used while the
    // prompt is up.
    shade->mouse_filter = MouseFilter::Stop;
    if (layout) layout->register_fullscreen(shade);
    // The card's rows are fixed offsets within this height: notice 92 to 552, error 560 to 600,
    // buttons 620 to 708, with 32 left below. Change one and the others must move.
    const float card_h = 740;
    auto* card = prompt->create_named<Panel>("Card");
    card->add_theme_stylebox_override("panel",
                                      StyleBox::make_flat(Color::from_html("#ffffff"), 24));
    card->set_rect({{(DESIGN_W - CARD_W) / 2, (DESIGN_H - card_h) / 2}, {CARD_W, card_h}});
    Label* title = add_label(card, "Title", 38, Color::from_html("#221b14"));
    title->set_text("个人信息保护指引");
    title->set_rect({{0, 22}, {CARD_W, 56}});
    auto* scroll = card->create_named<ScrollContainer>("NoticeScroll");
    scroll->set_rect({{28, 92}, {CARD_W - 56, 460}});
    // A margin on the right keeps the scroll bar off the text.
    auto* margin = scroll->create_named<MarginContainer>("NoticeMargin");
    margin->set_margins(0, 0, 20, 0);
    auto* notice = margin->create_named<RichTextLabel>("Notice");
    // The label grows to the full height of its text, which is what gives the scroll container
    // something to scroll. Its width of 574 is the area's 594 less the margin of 20.
    notice->fit_content = true;
    notice->add_theme_font_size_override("normal_font_size", 23);
    notice->add_theme_font_size_override("font_size", 23);
    notice->add_theme_color_override("default_color", Color::from_html("#5b5248"));
    notice->add_theme_color_override("font_color", Color::from_html("#5b5248"));
    notice->set_custom_minimum_size({CARD_W - 76, 0});
    notice->meta_clicked.connect_bound(notice->life_token(),
                                       [this](const std::string& url) { on_notice_link(url); });
    notice_ = notice->weak_ref<RichTextLabel>();
    Label* error = add_label(card, "ErrorLabel", 22, Color::from_html("#c4233e"));
    error->set_rect({{28, 560}, {CARD_W - 56, 40}});
    error->set_wrap(WrapMode::Word);
    error->hide();
    prompt_error_ = error->weak_ref<Label>();
    // Card width less two side margins of 28 and a gap of 20, halved: (650 - 56 - 20) / 2 = 287.
    // The buttons then span 28 to 315 and 335 to 622.
    const float button_w = (CARD_W - 56 - 20) / 2;
    Button* decline = add_button(card, "DeclineButton", "不同意", 32, Color::from_html("#ffffff"),
                                 Color::from_html("#4a3b2c"), Color::from_html("#c9ad78"));
    decline->set_rect({{28, 620}, {button_w, 88}});
    decline->pressed.connect_bound(decline->life_token(), [this] { gate().decline_privacy(); });
    Button* accept = add_button(card, "AcceptButton", "同意", 32, Color::from_html("#f2c94c"),
                                Color::from_html("#3b2a14"));
    accept->set_rect({{28 + button_w + 20, 620}, {button_w, 88}});
    accept->pressed.connect_bound(accept->life_token(), [this] {
        gate().accept_privacy();
        refresh_overlay();
    });
    accept_ = accept->weak_ref<Button>();
    // Comes after the weak references are set, because place_overlay skips whatever is not there.
    // The connection below is tied to this node's life token, since its callback uses this node.
    place_overlay();
    if (layout)
        layout->layout_changed.connect_bound(life_token(), [this] {
            place_overlay();
            layout_panel();
        });
}

// The notices keep their distance from the safe rectangle's top and bottom.
void AccountGateService::place_overlay() {
    ui::WindowLayoutService* layout = ui::WindowLayoutService::of(get_tree());
    Rect2 safe = layout ? layout->safe_design_rect() : Rect2{0, 0, DESIGN_W, DESIGN_H};
    if (Control* c = age_rating_.get()) c->set_position({40, 40 + safe.position.y});
    // Keeps the distance to the bottom edge constant. With a safe rectangle from -100 and 1534
    // high, y is 1210 - 100 + 1534 - 1334 = 1310, so the picture ends at 1410, 24 above the edge
    // at 1434, just as on the plain canvas.
    if (Control* c = health_advice_.get())
        c->set_position({55, 1210 + safe.position.y + safe.size.y - DESIGN_H});
}

// Stacks the panel's parts from top to bottom and fits the panel's height to them. It reads the
// labels' text and the links' visibility from the nodes, so those must be set first.
void AccountGateService::layout_panel() {
    Panel* panel = panel_.get();
    Label* status = status_.get();
    Control* links = links_.get();
    Button* action = action_.get();
    Button* quit = quit_.get();
    if (!panel || !status || !links || !action || !quit) return;
    const GateView& v = gate().view();
    const float width = PANEL_W - 2 * PANEL_PAD;
    // The width has to be set before the content is measured, because wrapping depends on it. A
    // content height of 30 then gives the minimum of 40, and 90 gives 98.
    status->set_size({width, 40});
    const float status_h = std::max(40.0f, status->content_height() + 8);
    status->set_size({width, status_h});
    // The link row shows only the configured documents, centred.
    std::vector<Button*> shown;
    for (Button* b : {policy_link_.get(), terms_link_.get()})
        if (b && b->is_visible()) shown.push_back(b);
    const float link_w = 200, link_gap = 24;
    // The width is 600, so two links make a row of 424 starting at 88, with the second at 312; a
    // single link starts at 200. The empty case is separate because size() - 1 would wrap around.
    const float row_w = shown.empty() ? 0 : shown.size() * link_w + (shown.size() - 1) * link_gap;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->set_rect({{(width - row_w) / 2 + i * (link_w + link_gap), 0}, {link_w, 44}});
    std::vector<std::pair<Control*, float>> column;
    auto put_links = [&] {
        // A row without visible links is left out entirely, so it leaves no gap in the column.
        if (links->is_visible() && !shown.empty()) column.push_back({links, 44});
    };
    if (v.action_on_top) {
        column.push_back({action, 80});
        column.push_back({status, status_h});
        put_links();
    } else {
        column.push_back({status, status_h});
        put_links();
        column.push_back({action, 80});
    }
    column.push_back({quit, 48});
    float y = PANEL_PAD;
    for (auto& [control, h] : column) {
        control->set_rect({{PANEL_PAD, y}, {width, h}});
        y += h + COLUMN_GAP;
    }
    // The loop adds a gap after the last part too, so one is taken off again. With a status of 40
    // and the link row shown, y ends at 296 and the panel is 296 - 16 + 20 = 300 high.
    panel->set_size({PANEL_W, y - COLUMN_GAP + PANEL_PAD});
}

void AccountGateService::refresh_overlay() {
    if (!runtime_->gate) return;
    const GateView& v = gate().view();
    // While no view has asked for the overlay, nothing is built. Once built it is kept and hidden,
    // and the rest of the refresh is skipped until it is shown again.
    if (!v.overlay && !layer_) return;
    if (!layer_) build_overlay();
    CanvasLayer* layer = layer_.get();
    if (!layer) return;
    layer->visible = v.overlay;
    if (!v.overlay) return;
    if (Panel* p = panel_.get()) p->set_visible(v.panel);
    if (Label* s = status_.get()) s->set_text(v.status);
    if (Button* a = action_.get()) {
        a->set_text(v.action_text);
        a->set_disabled(!v.action_enabled);
    }
    if (Button* q = quit_.get()) q->set_text(v.quit_text);
    if (Control* l = links_.get()) l->set_visible(v.links);
    if (Button* b = policy_link_.get()) b->set_visible(v.policy_link);
    if (Button* b = terms_link_.get()) b->set_visible(v.terms_link);
    if (Control* p = prompt_.get()) p->set_visible(v.privacy);
    // This runs every frame, so the notice is parsed again only when its text differs from the one
    // shown last.
    if (RichTextLabel* n = notice_.get(); n && shown_notice_ != v.notice) {
        shown_notice_ = v.notice;
        // Our rich text draws bold plain: bold lines stand out by ink and size instead.
        std::string text = v.notice;
        // The search goes on behind the tag just handled, and the inserted text contains no bold
        // tag itself, so the loop ends.
        for (size_t at = text.find("[b]"); at != std::string::npos; at = text.find("[b]", at + 3))
            text.insert(at + 3, "[color=#221b14][font_size=26]");
        n->set_text("[color=#5b5248]" + text + "[/color]");
    }
    if (Label* e = prompt_error_.get()) {
        e->set_text(v.privacy_error);
        e->set_visible(!v.privacy_error.empty());
    }
    if (Button* a = accept_.get()) a->set_disabled(!v.accept_enabled);
    // Last, because the column depends on the texts and visibility set above.
    layout_panel();
}

// ---------------------------------------------------------------- the boot screen

TapTapBoot::TapTapBoot() {
    set_name("TapTapBoot");
    set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    // The same colour as the overlay's background, so the change from boot screen to overlay does
    // not flash.
    auto* back = create_named<ColorRect>("Background", Color::from_html("#151c25"));
    back->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    back->mouse_filter = MouseFilter::Ignore;
}

void TapTapBoot::on_ready() {
    Control::on_ready();
    // begin() can replace the current scene, which is this screen, so it is put off until on_ready
    // has finished.
    call_deferred([this] {
        if (AccountGateService* gate = AccountGateService::of(get_tree())) gate->begin();
    });
}

std::unique_ptr<Node> make_gate_boot_scene(veltmar::SceneTree& tree,
                                           const shell::BootWorld& world) {
    // Null tells the caller that the gate does not apply here and that it has to choose another
    // boot scene.
    if (!platform::android_paths()) return nullptr;
    AccountGateService* service = AccountGateService::of(&tree);
    if (!service) {
        service = static_cast<AccountGateService*>(
            tree.add_service(std::make_unique<AccountGateService>(world)));
    } else {
        // The service's callbacks read world_ when they run, so a new world takes effect without
        // rebuilding the gate. A main screen returned below does not pass through
        // load_main_screen; the next frame's track_scene registers it.
        service->set_world(world);
        // A restart while the account plays: its main screen comes again at once.
        if (service->begun() && service->gate().fields().access_allowed) return world.make_main();
    }
    return std::make_unique<TapTapBoot>();
}

}  // namespace veltmar::account
