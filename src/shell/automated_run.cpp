#include "shell/automated_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/record_io.h"

#include "engine/control.h"
#include "engine/headless_driver.h"
#include "engine/line_edit.h"
#include "engine/render/asset_path.h"
#include "engine/render/image_compare.h"
#include "engine/render/renderer.h"
#include "engine/widgets.h"
#include "engine/window_driver.h"
#include "main_screen/main_screen.h"
#include "people/recruit_rules.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process_memory.h"
#include "platform/quit_signal.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/guide_service.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/settings_dialog.h"
#include "ui/art_stand_ins.h"
#include "ui/covered_text.h"
#include "ui/dialog_stack.h"
#include "ui/drawn_look.h"
#include "ui/secondary_popup.h"
#include "ui/text_contrast.h"
#include "ui/text_size.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {

void use_game_folders() {
    set_user_root(platform::user_dir());
    set_asset_root(platform::packaged_dir());
    SettingsDialog::register_layout_type();
    ui::SecondaryPopup::register_layout_type();
    // The game's pictures decode on workers: a tap that opens a screen shows it at once.
    set_pictures_decode_later(true);
}

void use_fresh_user_folder(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::set_user_dir(dir.string());
    use_game_folders();
    ui::set_ui_effects_override(false);
}

namespace {

constexpr double FRAME_STEP = 1.0 / 60.0;
// The window the look checks of a shot read it in: the default one.
constexpr int LOOK_WIDTH = 450, LOOK_HEIGHT = 800;

// A look check passes with nothing found, else fails with a line for each finding.
void report_findings(PlayResult& result, const PlayCommand& c,
                     const std::vector<std::string>& found, const char* what) {
    if (found.empty()) {
        ++result.passed;
        return;
    }
    ++result.failed;
    for (const std::string& l : found)
        std::printf("FAIL line %d: %s: %s\n", c.line, what, l.c_str());
}

// The sanitizers' checks, not the game, set a frame's length in their build (three to
// eight times the plain build's with AddressSanitizer, up to twenty with ThreadSanitizer):
// there the frame checks allow that much.
// Of the frames where things only moved, a run renders one in MOVED_FRAME_STRIDE (7.5 a
// second): drawing every one of an hour's frames would take minutes, and a frame that shows
// anything new is rendered whatever the count. Every frame's list is built, except in the
// sanitizer builds: their checks are after the memory and their frames several times longer,
// so of the frames with no input they draw one in DRAWN_FRAME_STRIDE and render fewer still.
#if defined(__SANITIZE_ADDRESS__)
constexpr double FRAME_BOUND_SCALE = 8.0;
constexpr int MOVED_FRAME_STRIDE = 8;
constexpr int DRAWN_FRAME_STRIDE = 4;
#elif defined(__SANITIZE_THREAD__)
constexpr double FRAME_BOUND_SCALE = 20.0;
constexpr int MOVED_FRAME_STRIDE = 8;
constexpr int DRAWN_FRAME_STRIDE = 4;
#else
constexpr double FRAME_BOUND_SCALE = 1.0;
constexpr int MOVED_FRAME_STRIDE = 8;
constexpr int DRAWN_FRAME_STRIDE = 1;
#endif

std::string own_text(const Control* c) {
    if (auto* l = dynamic_cast<const Label*>(c)) return l->get_text();
    if (auto* b = dynamic_cast<const Button*>(c)) return b->get_text();
    if (auto* e = dynamic_cast<const LineEdit*>(c)) return e->get_text();
    if (auto* r = dynamic_cast<const RichTextLabel*>(c)) return r->get_text();
    return {};
}

// What a player reads of a control: a rich text without its markup.
std::string read_text(const Control* c) {
    if (auto* r = dynamic_cast<const RichTextLabel*>(c)) return r->get_parsed_text();
    return own_text(c);
}

}  // namespace

const char* screen_mode_name(int mode) {
    static const char* names[] = {"LOADING", "ROLL", "NAME_SECT", "MAIN", "SECT_HOME"};
    return mode >= 0 && mode < 5 ? names[mode] : "UNKNOWN";
}

GameSession::GameSession(std::vector<std::string> args) : args_(std::move(args)) {
    platform::limit_malloc_arenas();
    // Every frame is drawn as the window draws it, in the window's first size with the
    // software renderer: a first open pays here what it pays on screen.
    HeadlessOptions o;
    o.renderer = RendererKind::Offscreen;
    o.width = WindowOptions{}.width;
    o.height = WindowOptions{}.height;
    o.as_window = true;
    o.moved_frame_stride = MOVED_FRAME_STRIDE;
    o.drawn_frame_stride = DRAWN_FRAME_STRIDE;
    o.frame_step = FRAME_STEP;
    driver_ = std::make_unique<HeadlessDriver>(o);
    driver_->set_settle([this] { finish_work(); });
}

GameSession::GameSession(std::vector<std::string> args, std::unique_ptr<WindowDriver> window)
    : args_(std::move(args)), window_(window.get()) {
    platform::limit_malloc_arenas();
    // The window's frames are presented as the headless ones are drawn; its shots present
    // the last frame first.
    window_->set_moved_frame_stride(MOVED_FRAME_STRIDE);
    driver_ = std::move(window);
    driver_->set_settle([this] { finish_work(); });
}

GameSession::~GameSession() {
    driver_->tree().change_scene(nullptr);
    driver_.reset();
}

void GameSession::stop() {
    if (auto* old = dynamic_cast<GameHost*>(driver_->tree().current_scene())) {
        old->finish_save_load();
        // A restart as a fresh start would see it: no save on the way out.
        Host& h = old->host();
        h.persistence.gameplay_checkpoint_pending = false;
        finish_gameplay_autosave(h, true, false);
        h.autosave_ready = false;
    }
    driver_->tree().change_scene(nullptr);
    driver_->tree().flush_end_of_frame();
}

void GameSession::start(bool sandbox_reads_save) {
    stop();
    GameOptions o;
    o.args = args_;
    o.headless = true;
    o.sandbox_reads_save = sandbox_reads_save;
    o.load_in_background = load_in_background;
    o.seed = seed;
    quit_ = false;
    driver_->tree().change_scene(first_scene(driver_->tree(), o, [this] { quit_ = true; }));
    driver_->tree().flush_end_of_frame();
}

GameHost& GameSession::game() {
    return *dynamic_cast<GameHost*>(driver_->tree().current_scene());
}

GameHost* GameSession::current_game() const {
    return dynamic_cast<GameHost*>(driver_->tree().current_scene());
}

bool GameSession::stopping() const {
    return quit_ || platform::quit_signal_received() || (window_ && window_->closed());
}

void GameSession::frames(int64_t count) {
    // A quit signal is heard on every frame, so a long `wait` ends as the window would.
    for (int64_t i = 0; i < count && !stopping(); ++i) {
        // In a window every frame is the window's whole frame: drawn, and presented.
        // Undrawn, nothing is drawn ahead either: a screen waiting on that goes on.
        if (draws_frames || window_)
            driver_->frame();
        else
            driver_->undrawn_frame();
        note_unlit_lesson();
    }
}

void GameSession::note_unlit_lesson() {
    // What the player sees, frame after frame of the run's clock: a lesson's dim with nothing
    // lit, or a focus that flickers on for a moment and goes dark again, leaves the player
    // nothing to read.
    constexpr double LIT_LONG_ENOUGH = 0.5;
    auto* guide = current_game() ? game().host().features.service<shell::GuideService>() : nullptr;
    const bool dims = guide && guide->dims();
    const bool lit = dims && !guide->dims_unlit();
    lit_seconds_ = lit ? lit_seconds_ + FRAME_STEP : 0;
    if (!dims || lit_seconds_ >= LIT_LONG_ENOUGH)
        unlit_seconds_ = 0;
    else
        unlit_seconds_ += FRAME_STEP;
    longest_unlit_ = std::max(longest_unlit_, unlit_seconds_);
}

namespace {
// Far beyond any wait seen, even under the sanitizers; a hung worker still ends the run.
constexpr std::chrono::seconds WORK_LIMIT{300};
}  // namespace

bool GameSession::work_left() const {
    // The one channel: budgets that stopped, a screen held until drawn ahead (a player taps
    // what the window shows), the host's workers; each notes its work when it begins and at
    // the end of every frame it lasts.
    return platform::take_work_left();
}

void GameSession::finish_work() {
    if (finishing_work_) return;  // the work frames' own input and frames
    const bool was = std::exchange(finishing_work_, true);
    using clock = std::chrono::steady_clock;
    const clock::time_point give_up = clock::now() + WORK_LIMIT;
    while (!stopping() && work_left() && clock::now() < give_up) {
        if (draws_frames || window_)
            driver_->work_frame();
        else
            driver_->undrawn_frame(false);
        // Room for the workers, on a machine whose cores are all busy.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    finishing_work_ = was;
}

void GameSession::settle() {
    finish_work();
    // What is left of a loading is its bar's last moment, a fixed number of frames.
    while (!stopping() && current_game() && game().update_enabled() &&
           game().host().screen_mode == ScreenMode::LOADING && !game().save_load_pending())
        frames(1);
}

int64_t GameSession::take_longest_frame_usec() {
    return driver_->take_longest_frame_user_usec();
}

void GameSession::wait(double seconds) {
    frames(static_cast<int64_t>(std::ceil(seconds / FRAME_STEP - 1e-9)));
}

Control* GameSession::find_text_control(const std::string& text) const {
    SceneTree& tree = driver_->tree();
    tree.flush_layout();
    Control* found = nullptr;
    for (const CanvasItem& item : collect_canvas_items(&tree)) {
        Control* c = item.control;
        if (!c || !c->is_visible_in_tree() || own_text(c) != text) continue;
        Vector2 at;
        if (driver_->visible_center(c, at)) found = c;  // later items draw on top
    }
    return found;
}

bool GameSession::visible_text_contains(const std::string& text) const {
    SceneTree& tree = driver_->tree();
    tree.flush_layout();
    // A text wrapped ahead of its label reads across its line breaks, as a player reads it.
    auto unwrapped = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        return s;
    };
    for (const CanvasItem& item : collect_canvas_items(&tree)) {
        Control* c = item.control;
        if (!c || !c->is_visible_in_tree()) continue;
        const std::string own = own_text(c), read = read_text(c);
        if (own.find(text) != std::string::npos || read.find(text) != std::string::npos ||
            unwrapped(own).find(text) != std::string::npos)
            return true;
    }
    return false;
}

namespace {
// The planted frame still to come, in ms: VELTMAR_PLANT_FRAME_MS's until a tap takes it.
double& planted_frame_ms() {
    static double ms = [] {
        const char* v = std::getenv(PLANT_FRAME_ENV);
        return v ? std::max(0.0, std::strtod(v, nullptr)) : 0.0;
    }();
    return ms;
}
}  // namespace

void GameSession::plant_long_frame(double ms) {
    planted_frame_ms() = ms;
}

void GameSession::plant_in_tap() {
    // As long against the bound in every build: the sanitizers' frames are that much longer.
    const double ms = std::exchange(planted_frame_ms(), 0.0) * FRAME_BOUND_SCALE;
    if (ms <= 0) return;
    // At the end of the next step: the tap's first frame (or a frame of the work that
    // settles the game first), wherever the driver measures it.
    // Spun in the program's own code, as the guard counts it: the clock is read between
    // rounds of arithmetic, since reading it is a call into the kernel.
    driver_->tree().call_deferred([ms] {
        const int64_t until = platform::thread_user_cpu_usec() + static_cast<int64_t>(ms * 1000.0);
        volatile uint64_t spin = 0;
        while (platform::thread_user_cpu_usec() < until)
            for (int i = 0; i < 100000; ++i) spin = spin + static_cast<uint64_t>(i);
    });
}

bool GameSession::tap_text(const std::string& text, std::string& reason) {
    // The text's control may stand on held frames: wait for them as a tap by path does.
    driver_->wait_for_held_frames();
    Control* c = find_text_control(text);
    Vector2 at;
    if (!c || !driver_->visible_center(c, at)) {
        reason = "no visible control with the text \"" + text + "\"";
        return false;
    }
    plant_in_tap();
    driver_->tap_at(at);
    return true;
}

bool GameSession::tap_path(const std::string& path, std::string& reason) {
    plant_in_tap();
    TapResult r = driver_->tap(path);
    if (!r.ok) {
        // A path inside the main screen's layout ("ZoomPlusButton", "MapArea/TimePanel/...").
        if (auto* g = dynamic_cast<GameHost*>(driver_->tree().current_scene()))
            if (Control* c = g->main_screen().main_screen_control(path))
                r = driver_->tap(driver_->tree().root()->get_path_to(c));
    }
    if (!r.ok) {
        // A dialog's node wherever the dialog is mounted ("SectDetailDialog/Panel/...").
        Node* scene = driver_->tree().current_scene();
        const size_t slash = path.find('/');
        Node* first = scene ? scene->find_child(path.substr(0, slash), true) : nullptr;
        Node* target =
            first && slash != std::string::npos ? first->get_node(path.substr(slash + 1)) : first;
        if (target) r = driver_->tap(driver_->tree().root()->get_path_to(target));
    }
    if (!r.ok) reason = r.reason;
    return r.ok;
}

void GameSession::tap_point(Vector2 at) {
    plant_in_tap();
    driver_->tap_at(at);
}

void GameSession::drag(Vector2 from, Vector2 to, int steps) {
    driver_->drag(from, to, steps);
}

void GameSession::type_text(const std::string& text) {
    driver_->type_text(text);
    driver_->frame();
}

void GameSession::back() {
    driver_->back();
    driver_->frame();
}

Renderer* GameSession::capture_renderer(int width, int height) {
    const Vector2 size(static_cast<float>(width), static_cast<float>(height));
    for (const std::unique_ptr<Renderer>& r : capture_renderers_)
        if (r->mapping().output_size == size) return r.get();
    // A shot's size and the checks' window each keep theirs, with their textures.
    constexpr size_t KEPT = 3;
    if (capture_renderers_.size() >= KEPT) capture_renderers_.erase(capture_renderers_.begin());
    std::unique_ptr<Renderer> made = create_offscreen_renderer(width, height);
    if (!made) return nullptr;
    capture_renderers_.push_back(std::move(made));
    return capture_renderers_.back().get();
}

Image GameSession::render_list(const DrawList& list, int width, int height) {
    Renderer* r = capture_renderer(width, height);
    if (!r) return {};
    r->begin_frame(Color(0.08f, 0.07f, 0.07f, 1));
    r->submit(list);
    r->end_frame();
    return r->capture();
}

Image GameSession::capture_image(int width, int height) {
    if (window_) {
        driver_->tree().flush_layout();
        return window_->capture_at(width, height);
    }
    Renderer* r = capture_renderer(width, height);
    if (!r) return {};
    SceneTree& tree = driver_->tree();
    tree.flush_layout();
    DrawList list;
    const CanvasMapping& m = r->mapping();
    list.set_text_raster_scale(m.scale);
    // The shot's own view: its size may show more of the canvas than the game's output.
    std::optional<Rect2> view;
    if (m.scale > 0)
        view = Rect2(m.output_to_canvas({0, 0}), m.output_size / m.scale)
                   .merge(default_draw_view(tree));
    draw_tree(&tree, list, nullptr, view);
    return render_list(list, width, height);
}

bool GameSession::capture(const std::string& file, int width, int height) {
    Image image = capture_image(width, height);
    if (window_) window_->restore_size();
    return !image.empty() && image_write_png(image, file);
}

Node* GameSession::top_scope() {
    Node* scope = driver_->tree().current_scene();
    // Before the game (the account gate's screens) the whole scene is the screen.
    if (!current_game()) return scope;
    ui::DialogStack& dialogs = game().dialogs();
    if (Control* layer = dialogs.root_layer(); layer && dialogs.depth() > 0) {
        // The dialog on top: what lies beneath it is dimmed on purpose.
        for (int i = layer->get_child_count() - 1; i >= 0; --i) {
            auto* c = dynamic_cast<Control*>(layer->get_child(i));
            if (c && c->is_visible_in_tree()) {
                scope = c;
                break;
            }
        }
        // A popup with its own backdrop inside that dialog dims the dialog's page in turn.
        ui::SecondaryPopup* top = nullptr;
        for (int i = 0; i < scope->get_child_count(); ++i) {
            auto* p = dynamic_cast<ui::SecondaryPopup*>(scope->get_child(i));
            if (p && p->is_visible_in_tree() && !p->is_queued_for_deletion() &&
                p->backdrop_control() && (!top || p->get_z_index() >= top->get_z_index()))
                top = p;
        }
        // So does a popup built on a scene of its own that says so (meta `modal_popup`).
        Control* modal = nullptr;
        for (int i = 0; i < scope->get_child_count(); ++i) {
            auto* c = dynamic_cast<Control*>(scope->get_child(i));
            if (c && c->has_meta("modal_popup") && c->is_visible_in_tree() &&
                !c->is_queued_for_deletion() &&
                (!modal || c->get_z_index() >= modal->get_z_index()))
                modal = c;
        }
        if (modal && (!top || modal->get_z_index() >= top->get_z_index()))
            scope = modal;
        else if (top)
            scope = top;
    }
    return scope;
}

std::vector<std::string> GameSession::low_contrast_text(int width, int height) {
    Node* scope = top_scope();
    std::vector<std::string> lines;
    Renderer* r = capture_renderer(width, height);
    if (!r) return lines;
    driver_->tree().flush_layout();
    const CanvasMapping mapping = r->mapping();
    char ratio[32];
    for (const ui::LowContrastText& t :
         ui::find_low_contrast_text(&driver_->tree(), scope,
                                    [this, width, height](const DrawList& list) {
                                        return render_list(list, width, height);
                                    },
                                    {mapping.scale, mapping.offset})) {
        std::snprintf(ratio, sizeof ratio, "%.2f", t.ratio);
        lines.push_back("\"" + t.text + "\" at " + t.path + " reads " + ratio + " : 1" +
                        (t.on_portrait ? " on the portrait under it" : ""));
    }
    if (window_) window_->restore_size();
    return lines;
}

std::vector<std::string> GameSession::small_text() {
    std::vector<std::string> lines;
    char pixels[32];
    SceneTree& tree = driver_->tree();
    tree.flush_layout();
    Node* scope = top_scope();
    for (const ui::SmallText& t : ui::find_small_text(scope)) {
        std::snprintf(pixels, sizeof pixels, "%.1f", t.pixels);
        lines.push_back("\"" + t.text + "\" at " + t.path + " is " + pixels + " px");
    }
    // As the default window draws it: the glyphs' own height after every scale.
    const ui::DrawnLook look = ui::draw_for_look(&tree, ui::DEFAULT_WINDOW_SCALE);
    for (const ui::SmallText& t : ui::find_small_glyphs(look, scope)) {
        std::snprintf(pixels, sizeof pixels, "%.1f", t.pixels);
        lines.push_back("\"" + t.text + "\" at " + t.path +
                        (t.ink ? " stands " + std::string(pixels) + " px high"
                               : " is drawn at " + std::string(pixels) + " px"));
    }
    return lines;
}

std::vector<std::string> GameSession::covered_text() {
    std::vector<std::string> lines;
    for (const ui::CoveredText& t : ui::find_covered_text(&driver_->tree(), top_scope()))
        lines.push_back(ui::describe(t));
    return lines;
}

void GameSession::report_look(PlayResult& result, const PlayCommand& c) {
    report_findings(result, c, covered_text(), "covered text");
    report_findings(result, c, small_text(), "text too small");
    report_findings(result, c, low_contrast_text(LOOK_WIDTH, LOOK_HEIGHT), "low contrast");
}

Dict GameSession::live_record(const std::string& path) {
    // Before the main screen (the account gate's screens) there is no game to read.
    if (!current_game()) return Dict{{"screen_mode", "GATE"}};
    Dict record = live_payload(game());
    record.set("screen_mode", screen_mode_name(static_cast<int>(game().host().screen_mode)));
    // What the screen shows but the save does not keep.
    main_screen::MainScreen& screen = game().main_screen();
    Dict map{{"zoom", screen.map_zoom()},
             {"offset_x", screen.map_offset().x},
             {"offset_y", screen.map_offset().y},
             {"role_cards", static_cast<int64_t>(screen.role_card_count())},
             {"bubbles", static_cast<int64_t>(screen.bubble_count())}};
    // The cards the HUD cuts, as the look checks tell them: a drawing of the tree, made only
    // when asked for.
    if (path.starts_with("main_map.cards_under_hud") ||
        path.starts_with("main_map.cards_under_side_buttons")) {
        Array cut, beside;
        for (const std::string& line : screen.cards_under_hud()) {
            cut.push_back(Value(line));
            // Those cut by a button of the columns down the sides.
            if (line.find("/SafeLeftButtons/") != std::string::npos ||
                line.find("/SafeRightButtons/") != std::string::npos)
                beside.push_back(Value(line));
        }
        map.set("cards_under_hud", Value(cut));
        map.set("cards_under_side_buttons", Value(beside));
    }
    record.set("main_map", map);
    record.set("dialog_depth", game().dialogs().depth());
    auto* guide = game().host().features.service<shell::GuideService>();
    record.set("guide_target", guide ? guide->target_name() : std::string());
    record.set("guide_pointer", guide ? guide->route_pointer_path() : std::string());
    record.set("guide_unlit_seconds_max", longest_unlit_);
    return record;
}

namespace {
constexpr int64_t MADE_MEMBERS_LIMIT = 10000;
}  // namespace

bool GameSession::set_value(const std::string& key, const Value& value) {
    if (!current_game()) return false;
    GameHost& g = game();
    Host& h = g.host();
    if (key == "user_time_paused") {
        if (!value.is_bool()) return false;
        g.set_user_time_paused(value.as_bool());
        g.refresh_time_controls();
        return true;
    }
    if (key == "month_timer") {
        if (!value.is_number()) return false;
        h.month_timer = value.as_float();
        return true;
    }
    if (key == "rng_state") {
        // The host generator's state (the saved `rng_state`): the next draws, a roll among
        // them, come out as from that state.
        if (!value.is_int()) return false;
        h.rng.set_state(static_cast<uint64_t>(value.as_int()));
        return true;
    }
    if (key == "members") {
        // The regular members, replaced whole (a run's stand-in for recruiting).
        if (!value.is_array()) return false;
        h.roster.members.clear();
        for (const Value& v : value.as_array())
            if (v.is_dict()) h.roster.members.push_back(v.duplicate(true));
        return true;
    }
    if (key == "made_members") {
        // That many made persons join the regular members, numbered after everyone seated:
        // a run's stand-in for a large sect.
        if (!value.is_int() || value.as_int() < 0 || value.as_int() > MADE_MEMBERS_LIMIT)
            return false;
        int64_t next = 1;
        for (const Value& v : sect::get_roster(h.roster))
            if (v.is_dict()) next = std::max(next, v.as_dict().get_int("registry_no", 0) + 1);
        for (int64_t i = 0; i < value.as_int(); ++i) {
            Dict p = people::generate_recruit_candidate(&h.people_host);
            p.set("registry_no", next++);
            h.roster.members.push_back(Value(p));
        }
        // The sect's next recruit is numbered after them.
        h.roster.state.set("next_registry_no",
                           std::max(next, h.roster.state.get_int("next_registry_no", 2)));
        return true;
    }
    Dict root{{"state", Value(h.roster.state)}, {"leader", Value(h.roster.leader)}};
    const bool ok = assign_at_path(root, key, value);
    if (ok) g.refresh_time_controls();
    return ok;
}

void GameSession::run_until_loaded(int64_t max_frames) {
    for (int64_t i = 0; i < max_frames && !stopping(); ++i) {
        // The loading's work takes frames of no time; what is left is its bar's last moment.
        finish_work();
        // The host is the save worker's until its read is taken in.
        const bool reading = current_game() && game().save_load_pending();
        if (!reading && (!current_game() || game().host().screen_mode != ScreenMode::LOADING ||
                         !game().update_enabled()))
            return;
        frames(1);
    }
}

void GameSession::run_check(const PlayCommand& c, PlayResult& result) {
    switch (c.op) {
        case PlayOp::EXPECT: {
            auto actual = value_at_path(Value(live_record(c.text)), c.text);
            const bool ok = actual && expect_holds(*actual, c.compare, c.value);
            if (ok) {
                ++result.passed;
            } else {
                ++result.failed;
                std::printf("FAIL line %d: expect %s %s %s (it is %s)\n", c.line, c.text.c_str(),
                            c.compare.c_str(), to_json(c.value).c_str(),
                            actual ? to_json(*actual).c_str() : "missing");
            }
            break;
        }
        case PlayOp::EXPECT_TEXT:
        case PlayOp::EXPECT_NO_TEXT: {
            const bool wanted = c.op == PlayOp::EXPECT_TEXT;
            if (visible_text_contains(c.text) == wanted) {
                ++result.passed;
            } else {
                ++result.failed;
                std::printf("FAIL line %d: %s visible text contains \"%s\"\n", c.line,
                            wanted ? "no" : "a", c.text.c_str());
            }
            break;
        }
        case PlayOp::EXPECT_CONTRAST:
            report_findings(result, c,
                            c.value.is_array()
                                ? low_contrast_text(static_cast<int>(c.value.as_array().get_int(0)),
                                                    static_cast<int>(c.value.as_array().get_int(1)))
                                : low_contrast_text(),
                            "low contrast");
            break;
        case PlayOp::EXPECT_TEXT_SIZE:
            report_findings(result, c, small_text(), "text too small");
            break;
        case PlayOp::EXPECT_ART: {
            std::vector<std::string> wrong = ui::find_art_stand_ins(top_scope());
            for (const std::string& card : ui::find_cards_without_portrait(top_scope()))
                wrong.push_back(card + " (a role card without its portrait)");
            report_findings(result, c, wrong, "stand-in art");
            break;
        }
        case PlayOp::EXPECT_NO_OVERLAP:
            report_findings(result, c, covered_text(), "covered text");
            break;
        default:
            break;
    }
}

void GameSession::shoot(const PlayCommand& c, PlayResult& result) {
    const bool sized = c.value.is_array();
    const int w = sized ? static_cast<int>(c.value.as_array().get_int(0)) : 750;
    const int h = sized ? static_cast<int>(c.value.as_array().get_int(1)) : 1334;
    Image image = capture_image(w, h);
    if (window_) window_->restore_size();
    if (image.empty() || !image_write_png(image, c.text)) {
        ++result.command_failures;
        std::printf("FAIL line %d: shot: cannot write %s\n", c.line, c.text.c_str());
        return;
    }
    if (!shots_like.empty()) {
        const std::string why =
            shot_difference(image, (std::filesystem::path(shots_like) / c.text).string());
        if (!why.empty()) {
            ++result.failed;
            std::printf("FAIL line %d: shot %s %s\n", c.line, c.text.c_str(), why.c_str());
        } else {
            ++result.passed;
        }
    }
    // Every capture is also looked at as a player reads it: words hidden under something
    // else, too small or too faint in the default window.
    report_look(result, c);
}

PlayResult GameSession::play(const PlayScript& script) {
    PlayResult result;
    // The longest frame since the script's start or the last frame check, and its step.
    int64_t longest_usec = 0;
    const PlayCommand* longest_during = nullptr;
    take_longest_frame_usec();
    auto note_frame = [&](int64_t usec, const PlayCommand& during) {
        if (usec <= longest_usec) return;
        longest_usec = usec;
        longest_during = &during;
    };
    auto command_failed = [&](const PlayCommand& c, const std::string& why) {
        ++result.command_failures;
        std::printf("FAIL line %d: %s\n", c.line, why.c_str());
    };
    for (const PlayCommand& c : script.commands) {
        if (platform::quit_signal_received()) {
            std::printf("stopped by a quit signal before line %d\n", c.line);
            break;
        }
        if (window_ && window_->closed()) {
            std::printf("stopped: the window was closed before line %d\n", c.line);
            break;
        }
        if (quit_) {
            result.quit = true;
            break;
        }
        std::string reason;
        switch (c.op) {
            case PlayOp::WAIT:
                wait(c.seconds);
                break;
            case PlayOp::FRAMES:
                frames(c.frames);
                break;
            case PlayOp::TAP_TEXT:
                if (!tap_text(c.text, reason)) command_failed(c, "tap_text: " + reason);
                break;
            case PlayOp::TAP:
                if (!tap_path(c.text, reason)) command_failed(c, "tap: " + reason);
                break;
            case PlayOp::TAP_POINT: {
                Array p = c.value.as_array();
                tap_point({static_cast<float>(p.get_float(0)), static_cast<float>(p.get_float(1))});
                break;
            }
            case PlayOp::BACK:
                back();
                break;
            case PlayOp::SET:
                if (!set_value(c.text, c.value)) command_failed(c, "set: cannot set " + c.text);
                break;
            case PlayOp::SAVE:
                if (!current_game())
                    command_failed(c, "save: no game is running");
                else if (!save_game(game().host()))
                    command_failed(c, "save: " + save_failure_reason(game().host()));
                break;
            case PlayOp::RELOAD: {
                // As a quit and a new start: the old game goes first (a new process has none
                // to take down), then the start counts as a frame and reads the save on a
                // worker, as the window does.
                stop();
                const bool background = std::exchange(load_in_background, true);
                const int64_t began = platform::thread_cpu_usec();
                start(true);
                note_frame(platform::thread_cpu_usec() - began, c);
                load_in_background = background;
                run_until_loaded();
                break;
            }
            case PlayOp::EXPECT_FRAME_MS: {
                note_frame(take_longest_frame_usec(), c);
                const double bound = frame_bound_ms * FRAME_BOUND_SCALE;
                const double ms = static_cast<double>(longest_usec) / 1000.0;
                if (std::getenv("VELTMAR_FRAME_TRACE"))
                    std::printf("line %d: longest frame %.1f ms of CPU, in line %d\n", c.line, ms,
                                longest_during ? longest_during->line : 0);
                if (ms < bound) {
                    ++result.passed;
                } else {
                    ++result.failed;
                    std::printf(
                        "FAIL line %d: expect %s < %.1f (a frame took %.1f ms of CPU, in "
                        "line %d: %s)\n",
                        c.line, FRAME_MS_MAX_KEY, bound, ms, longest_during->line,
                        longest_during->source.c_str());
                }
                longest_usec = 0;
                longest_during = nullptr;
                break;
            }
            case PlayOp::KEY:
                for (int64_t i = 0; i < c.frames; ++i) driver_->key_named(c.text);
                break;
            case PlayOp::TYPE:
                type_text(c.text);
                break;
            case PlayOp::DRAG: {
                Array p = c.value.as_array();
                auto at = [&](size_t i) { return static_cast<float>(p.get_float(i)); };
                drag({at(0), at(1)}, {at(2), at(3)}, static_cast<int>(c.frames));
                break;
            }
            case PlayOp::RECRUIT_OFFER: {
                if (!current_game()) {
                    command_failed(c, "recruit_offer: no game is running");
                    break;
                }
                // The encounter charges first; the offer gives it back when no seat is free.
                Dict charged = c.value.as_dict();
                Dict& state = game().host().roster.state;
                for (const auto& [key, amount] : charged)
                    state.set(key, state.get_int(key, 0) - amount.as_int());
                const char* id = "recruit_offer";
                if (!game().game_features().opens(id)) {
                    command_failed(c, "recruit_offer: no feature opens it");
                    break;
                }
                game().open_feature(id, Dict{{"roll_mode", c.text}, {"charged", Value(charged)}});
                break;
            }
            case PlayOp::OPEN:
                if (!game().game_features().opens(c.text)) {
                    command_failed(c, "open: no feature opens " + c.text);
                    break;
                }
                game().open_feature(c.text, c.value.as_dict());
                break;
            case PlayOp::EXPECT:
            case PlayOp::EXPECT_TEXT:
            case PlayOp::EXPECT_NO_TEXT:
            case PlayOp::EXPECT_CONTRAST:
            case PlayOp::EXPECT_TEXT_SIZE:
            case PlayOp::EXPECT_ART:
            case PlayOp::EXPECT_NO_OVERLAP:
                run_check(c, result);
                break;
            case PlayOp::SHOT:
                shoot(c, result);
                break;
        }
        // Steps that run frames or hand the game input; the checks look at the game as is.
        switch (c.op) {
            case PlayOp::EXPECT:
            case PlayOp::EXPECT_TEXT:
            case PlayOp::EXPECT_NO_TEXT:
            case PlayOp::EXPECT_CONTRAST:
            case PlayOp::EXPECT_TEXT_SIZE:
            case PlayOp::EXPECT_ART:
            case PlayOp::EXPECT_NO_OVERLAP:
            case PlayOp::SHOT:
            case PlayOp::SET:
            case PlayOp::SAVE:
            case PlayOp::EXPECT_FRAME_MS:
                break;
            default:
                settle();
        }
        note_frame(take_longest_frame_usec(), c);
    }
    if (quit_) result.quit = true;
    return result;
}

}  // namespace veltmar::shell
