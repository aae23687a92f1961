// The challenge feature's game side: the rival carousel and where its challenge leads, the
// sect challenge's stage flow and result, and the tournament's popups, poll and back
// handling, all over the game host.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "challenge/challenge_feature.h"
#include "challenge/challenge_guide_targets.h"
#include "challenge/challenge_module.h"
#include "challenge/challenge_screen.h"
#include "challenge/member_select_dialog.h"
#include "challenge/member_select_rules.h"
#include "challenge/rival_carousel_screen.h"
#include "challenge/sect_challenge_flow_rules.h"
#include "challenge/tournament_dialog.h"
#include "challenge/tournament_flow_rules.h"
#include "challenge/tournament_rules.h"
#include "engine/widgets.h"
#include "formations/formation_module.h"
#include "formations/host_formations.h"
#include "main_screen/main_screen.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "platform/frame_budget.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"
#include "shell/feature_unlock_service.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/game_state_rules.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_roster_picker_service.h"

namespace veltmar {

namespace challenge {

namespace {

constexpr const char* TOURNAMENT_FEATURE_ID = "tournament";
constexpr const char* SECT_CHALLENGE_FEATURE_ID = "sect_challenge";
constexpr const char* FORECAST_NAME = "TournamentForecast";
// Readable in the default window (12 px there, on the scaled main screen); the outline thin enough
// to leave the strokes open, and the lines far enough apart that one's outline stays off the next.
constexpr int FORECAST_FONT_SIZE = 22;
constexpr int FORECAST_OUTLINE = 3;
constexpr int FORECAST_LINE_SPACING = 6;
// A frame's share of the entrants' powers worked out while the invitation is read.
constexpr int64_t ENTRANT_POWER_BUDGET_US = 1500;
constexpr float FORECAST_WIDTH = 370;
constexpr float FORECAST_HEIGHT = 60;
// A soft dark band under the lines, so they read over the map's cards and their names.
constexpr const char* FORECAST_BAND_NAME = "TournamentForecastBand";
constexpr float FORECAST_BAND_PAD_X = 10;
constexpr float FORECAST_BAND_PAD_Y = 3;
// The lines stand centred under the sect's name plate, below the year's bulletin strip that
// runs there: the leader's card is framed below them and the chart grows downward, so no role
// card lies under them (over the time panel they covered the members' row).
constexpr float FORECAST_GAP_BELOW_PLATE = 64;
constexpr const char* XUHAI_DIALOG_FIELD = "xuhai_dialog";
constexpr const char* XUHAI_MAP_FEATURE_ID = "xuhai_map";
// Battle dialogs a clean-up frees even when no slot holds them any more.
constexpr const char* BATTLE_DIALOG_NAMES[] = {"SectBattleTeamDialog", "SectBattleCardDialog",
                                               "SectBattleMemberDialog", RIVAL_DIALOG_NAME};

class GameChallenge : public ChallengeFlowHost,
                      public TournamentFlowHost,
                      public RivalScreenHost,
                      public battle::ChallengeFlowHooks,
                      public battle::SectBattleStageFlow,
                      public ChallengeScreenHost {
  public:
    explicit GameChallenge(shell::GameHost& game) : game_(game) {}

    TournamentFlow& flow() { return challenge_fields(game_.host()).tournament; }
    ui::DialogStack& stack() { return game_.dialogs(); }

    // ---- shared
    battle::BattleHost& battle() override {
        return battle::battle_fields(game_.host()).battle_host();
    }
    void refresh_resource_hud() override { game_.refresh_resource_hud(); }
    void sync_time_pause_state() override { game_.sync_time_pause_state(); }
    // Back to the main screen. Rebuilding it frees every dialog, so while a dialog that was
    // open beneath the battle is still there, the screen under it stays and only refreshes.
    void show_main_screen() override {
        if (stack().depth() > 0) {
            game_.refresh_resource_hud();
            game_.refresh_time_controls();
            return;
        }
        game_.show_main_screen();
    }
    // The tournament's battle, result and reward lie over the main view, which stays the one
    // shown: it is kept rather than built again (a sect of thousands rebuilds its map for
    // tens of milliseconds); the flow refreshes the HUD.
    void return_to_main_screen() override {
        main_screen::MainScreen& screen = game_.main_screen();
        Control* root = screen.root_layer();
        if (game_.host().screen_mode == ScreenMode::MAIN && root && root->is_visible_in_tree() &&
            !screen.building()) {
            game_.refresh_time_controls();
            return;
        }
        show_main_screen();
    }

    // ---- the sect challenge flow
    void apply_monthly_cultivation(Dict person, int64_t amount) override {
        game_.host().sect_host.apply_monthly_cultivation(person, amount);
    }
    void increment_task_metric(std::string_view name, int64_t amount) override {
        game_.host().sect_host.increment_task_metric(name, amount);
    }
    void close_dialog(std::string_view slot) override {
        if (Node* d = stack().dialog(slot)) stack().close_dialog_node(d);
    }
    void remove_battle_dialog_nodes(bool include_result) override {
        Control* root = stack().root_layer();
        if (!root) return;
        std::vector<Node*> strays;
        for (const auto& owned : root->children()) {
            Node* child = owned.get();
            std::string name = child->get_name();
            bool battle = include_result && name == "SectBattleResultDialog";
            for (const char* n : BATTLE_DIALOG_NAMES) battle = battle || name == n;
            if (battle && !child->is_queued_for_deletion()) strays.push_back(child);
        }
        for (Node* n : strays) n->queue_free();
    }
    void clear_battle_view_state() override { battle().clear_battle_view_state(); }
    void next_frame(std::function<void()> fn) override { next_frame_.push_back(std::move(fn)); }
    void open_result(const ChallengeResult& result, std::function<void()> dismissed) override {
        ui::BattleSentence s =
            ui::battle_settlement_sentence(result.success, result.sect_name, result.rival_name);
        // Reward rows on a win only: a lost run's consolation is granted without a row.
        Dict data{
            {"kind", result.success ? "victory" : "failure"},
            {"description", s.description},
            {"highlights", s.highlights},
            {"rewards", result.success ? ui::settlement_reward_entries(result.rewards) : Array()}};
        ui::SettlementDialog* dialog =
            game_.settlement_launcher().open_settlement_dialog(data, dismissed);
        if (!dialog) {
            if (dismissed) dismissed();
            return;
        }
        // The way back runs as the popup closes, before the reward icons fly.
        dialog->set_meta("reward_return_to_main", true);
    }

    // ---- the carousel
    bool rival_defeated(const Dict& rival) override {
        return battle::is_sect_battle_rival_defeated(battle(), rival);
    }
    bool rival_unlocked(const Dict& rival) override {
        return battle::is_sect_battle_rival_unlocked(battle(), rival);
    }
    bool realm_unlocked(const Dict& rival) override {
        return battle::is_sect_battle_realm_unlocked(battle(), rival);
    }
    int64_t max_unlocked_rival_index() override {
        return battle::max_unlocked_sect_battle_rival_index(battle());
    }
    std::string lock_reason(const Dict& rival) override {
        return battle::sect_battle_lock_reason(battle(), rival);
    }
    std::string credential_name(const std::string& id) override {
        return sect::sect_promotion_credential_name(id);
    }
    void show_notice(const std::string& text) override { ui::open_notice_dialog(stack(), text); }
    bool accepts_input(const Control* screen) override {
        return stack().dialog_accepts_global_input(screen);
    }
    // Frame time, so that a headless run holds the carousel over the span a player sees.
    uint64_t now_ms() override { return static_cast<uint64_t>(clock_seconds_ * 1000.0); }
    void close_screen(Control* screen) override { stack().close_dialog_node(screen); }
    void open_challenge(const Dict& rival) override {
        // The formation configuration chooses the fighters; a host without it picks them
        // in the member selection.
        if (game_.host().features.service<battle::FormationHost>()) {
            battle::open_sect_battle_formation_config_dialog(battle(), rival);
            return;
        }
        open_member_select(rival, 0, member_mode_, false);
    }
    void open_member_select(const Dict& rival, int64_t page, const std::string& mode, bool keep) {
        if (!battle::is_sect_battle_rival_unlocked(battle(), rival)) return;
        GameChallenge* self = this;
        MemberSelectHost h;
        h.stack = &stack();
        h.sorted = [self](const std::string& m) { return self->members_by(m); };
        h.power = [self](const Dict& p) { return self->power(p); };
        h.limit = DEFAULT_MEMBER_LIMIT;
        h.selected = &member_selection_;
        h.page = &member_page_;
        h.mode = &member_mode_;
        h.previous_mode = &member_previous_mode_;
        h.cards = &game_;
        h.notice = [self](const std::string& t) { self->show_notice(t); };
        Dict target = rival.duplicate(true);
        h.start = [self, target](const Array& team) {
            self->next_frame([self, target, team] {
                battle::start_sect_battle_run(self->battle(), target, team);
            });
        };
        open_member_select_dialog(h, page, mode, keep);
    }
    Array members_by(const std::string& mode) {
        people::PeopleHost* ph = &game_.host().people_host;
        GameChallenge* self = this;
        return sorted_members(candidates(-1), [self, ph, mode](const Dict& p) -> int64_t {
            if (mode == "realm")
                return people::small_level_from_indices(p.get_int("jianghu_level_index", 0),
                                                        p.get_int("jianghu_sublevel_index", 0));
            if (mode == "comprehension") return people::effective_comprehension(p, ph);
            if (mode == "initiative") return people::effective_initiative(p, ph);
            return self->power(p);
        });
    }

    // ---- the challenge page
    bool has_available_sect_battle_challenge() override {
        return battle::has_available_sect_battle_challenge(battle());
    }
    int64_t xuhai_attempts_remaining() override {
        Dict state = game_.host().roster.state;
        return shell::xuhai_attempts_remaining(state);
    }
    bool xuhai_can_start() override {
        return xuhai_attempts_remaining() > 0 && shell::feature_opens(XUHAI_MAP_FEATURE_ID) &&
               !battle().highest_unlocked_formation_id().empty();
    }
    void set_notice(Control* control, bool show, Vector2 offset) override {
        game_.main_screen().set_main_upgrade_notice(control, show, offset);
    }
    ui::WindowLayoutService* layout_service() override {
        return ui::WindowLayoutService::of(game_.get_tree());
    }
    void close_page(Control* page) override { stack().close_dialog_node(page); }
    void open_sect_battle_dialog() override { battle::open_sect_battle_dialog(battle()); }
    void open_xuhai_map_select() override { battle::open_xuhai_map_select(battle()); }

    // ---- the battle rules' hand-overs
    void open_challenge_screen() override {
        auto page = std::make_unique<ChallengeScreen>();
        ChallengeScreen* raw = page.get();
        if (!stack().open_dialog(XUHAI_DIALOG_FIELD, std::move(page))) return;
        raw->setup(this);
    }
    // The route map is the expedition's own screen; until a feature opens it the entry
    // says so.
    void open_xuhai_map_select(const std::string& formation_id) override {
        if (shell::feature_opens(XUHAI_MAP_FEATURE_ID)) {
            game_.open_feature(XUHAI_MAP_FEATURE_ID, Dict{{"formation_id", formation_id}});
            return;
        }
        game_.show_small_tip(shell::authored_text("challenge.xuhai_unavailable"));
    }
    // The live battle's stage end: only a sect challenge's run is carried on here.
    bool finish_stage(bool success) override {
        if (!SectChallengeFlow::takes_run(battle().sect_battle_run())) return false;
        SectChallengeFlow::finish_stage(*this, success);
        return true;
    }
    bool cancel_unstarted_run() override {
        if (!SectChallengeFlow::takes_run(battle().sect_battle_run())) return false;
        SectChallengeFlow::dismiss_result(*this);
        return true;
    }
    void open_rival_dialog() override {
        for (const char* slot :
             {"sect_battle_dialog", "sect_battle_member_dialog", "sect_battle_team_dialog"})
            close_dialog(slot);
        auto screen = std::make_unique<RivalCarouselScreen>();
        RivalCarouselScreen* raw = screen.get();
        if (!stack().open_dialog("sect_battle_dialog", std::move(screen))) return;
        raw->setup(this);
    }
    void open_formation_config_dialog(const std::string& formation_id,
                                      const Dict& target) override {
        formations::open_formation_config_dialog(formations::formation_screens(game_), formation_id,
                                                 target);
    }
    void tournament_start(const Array& party) override { flow().start(*this, party); }
    void tournament_finish_round(bool success) override { flow().finish_round(*this, success); }
    void tournament_checkpoint(Dict run) override { flow().checkpoint(*this, run); }

    // ---- the tournament flow
    bool has_leader() override { return !game_.host().roster.leader.empty(); }
    uint64_t schedule_seed(int64_t serial) override {
        return game_.host().stream_seed("tournament|" + std::to_string(serial));
    }
    bool main_mode() override {
        ScreenMode mode = game_.host().screen_mode;
        return mode == ScreenMode::MAIN || mode == ScreenMode::SECT_HOME;
    }
    bool feature_available(const std::string& feature) override {
        return game_.feature_available(feature);
    }
    // In the roster's order: working out each person's power to sort them took a 2,000-person
    // sect's frame 40 ms when an event fell due, and every caller orders or looks up itself.
    Array candidates(int64_t realm) override {
        Array out;
        for (const Value& v : battle().roster_people()) {
            Dict p = v.as_dict();
            if (p.empty() || p.get_bool("vacant") || people::is_person_deceased(p)) continue;
            if (realm >= 0 &&
                std::clamp<int64_t>(p.get_int("jianghu_level_index", 0), 0, 7) != realm)
                continue;
            out.push_back(p);
        }
        return out;
    }
    int64_t power(const Dict& person) {
        auto* service = game_.host().features.service<battle::BattleService>();
        return service ? service->sect_battle_power(person) : 0;
    }
    bool save_game() override { return shell::save_game(game_.host()); }
    void save_game_in_background(std::function<void()> put_back,
                                 std::function<void(bool saved)> answered) override {
        shell::save_in_background(game_.host(), std::move(put_back), std::move(answered));
    }
    // The wave checkpoint goes to the background writer; a failed write shows the save tip.
    void request_background_save() override { shell::request_gameplay_checkpoint(game_.host()); }
    int dialog_depth() override { return stack().depth(); }
    bool reward_flight_active() override { return game_.reward_flight_active(); }
    bool writes_wait() override { return shell::frame_writers_wait(game_.host()); }
    // The task guide's and the feature unlocks' holds (the modules' holds include the
    // tournament's own).
    bool other_flows_block_time() override {
        auto* unlocks = game_.host().features.service<shell::FeatureUnlockService>();
        return game_.task_guide_blocks_time() || (unlocks && unlocks->blocks_time());
    }
    void show_tip(const std::string& text) override { game_.show_small_tip(text); }
    bool has_invitation_view() override {
        return invitation_.valid() || selector_.valid() || confirmation_.valid() ||
               stack().dialog(formations::FORMATION_DIALOG_FIELD) != nullptr;
    }
    void open_invitation() override;
    void close_invitation_views() override {
        for (WeakRef<Control>* view : {&confirmation_, &selector_, &invitation_})
            if (Control* c = view->get()) stack().close_dialog_node(c);
        if (Node* f = stack().dialog(formations::FORMATION_DIALOG_FIELD))
            stack().close_dialog_node(f);
    }
    void show_resume_choice() override;
    void show_result(const TournamentResultView& view) override {
        GameChallenge* self = this;
        ui::SettlementDialog* dialog = game_.settlement_launcher().open_battle_settlement(
            view.success, view.player_name, view.enemy_name, "", Dict(),
            [self] { self->flow().result_dismissed(*self); });
        if (!dialog) flow().result_dismissed(*this);
    }
    void show_reward(const std::string& description, const Dict& rewards) override {
        GameChallenge* self = this;
        Dict data{{"kind", "reward"},
                  {"description", description},
                  {"rewards", ui::settlement_reward_entries(rewards)},
                  {"content_offset", -30}};
        ui::SettlementDialog* dialog = game_.settlement_launcher().open_settlement_dialog(
            data, [self] { self->flow().finish_event(*self); });
        if (!dialog) flow().finish_event(*this);
    }
    void cleanup_battle_runtime() override { SectChallengeFlow::cleanup_battle_runtime(*this); }
    void refresh_forecast() override;

    // ---- the popups
    void participate();
    void confirm_person(int64_t registry_no);
    void confirm_skip();
    bool handle_back(bool from_backdrop);

    // ---- the frame
    void frame(double delta) {
        clock_seconds_ += std::max(0.0, delta);
        std::vector<std::function<void()>> due;
        due.swap(next_frame_);
        for (auto& fn : due) fn();
        flow().frame(*this, delta);
        warm_entrant_powers();
    }

  private:
    Dict event() { return TournamentSystem::data(game_.host().roster.state).get_dict("event"); }
    void warm_entrant_powers();

    shell::GameHost& game_;
    std::vector<std::function<void()>> next_frame_;
    double clock_seconds_ = 1.0;
    std::vector<int64_t> member_selection_;
    int64_t member_page_ = 0;
    std::string member_mode_ = "power";
    std::string member_previous_mode_;
    WeakRef<Control> invitation_, selector_, confirmation_;
    // The solo entrants whose powers go into the power cache while the invitation is read.
    std::vector<Dict> warm_queue_;
    size_t warm_cursor_ = 0;
    bool warm_queued_ = false;
};

void GameChallenge::warm_entrant_powers() {
    if (!invitation_.valid()) {
        warm_queued_ = false;
        warm_queue_.clear();
        return;
    }
    sect::SectRoster& roster = game_.host().roster;
    if (!warm_queued_) {
        // The picker that 参加 opens lists every entrant by power: worked out a share a frame
        // here, its tap reads them from the cache instead of computing the whole sect.
        warm_queued_ = true;
        warm_cursor_ = 0;
        warm_queue_.clear();
        Dict e = event();
        if (e.get_string("type") == "team") return;
        const int64_t realm = std::clamp<int64_t>(e.get_int("realm", 0), 0, 7);
        for (const Value& v : sect::get_roster(roster))
            if (xunyuan::picker::picker_lists(v, realm, {})) warm_queue_.push_back(v.as_dict());
    }
    if (warm_cursor_ >= warm_queue_.size()) return;
    platform::FrameBudget budget(ENTRANT_POWER_BUDGET_US);
    sect::RosterCalculationScope scope(roster);
    while (warm_cursor_ < warm_queue_.size()) {
        const Dict& p = warm_queue_[warm_cursor_++];
        if (sect::roster_contains_in_scope(roster, p)) game_.sect_battle_power(p);
        if (warm_cursor_ < warm_queue_.size() && !budget.may_go_on()) break;
    }
    if (warm_cursor_ >= warm_queue_.size()) warm_queue_.clear();
}

void GameChallenge::open_invitation() {
    Dict e = event();
    if (e.empty()) return;
    flow().active_ui = true;
    sync_time_pause_state();
    if (Control* old = invitation_.get()) stack().close_dialog_node(old);
    GameChallenge* self = this;
    std::string title = TournamentSystem::title(e);
    Control* c = open_tournament_invitation(
        stack(), e, title, TournamentSystem::rewards(e, 3),
        {[self] { self->participate(); }, [self] { self->confirm_skip(); }});
    if (c) invitation_ = c->weak_ref<Control>();
}

void GameChallenge::participate() {
    Dict e = event();
    if (e.empty()) return;
    if (Control* c = invitation_.get()) stack().close_dialog_node(c);
    std::string title = TournamentSystem::title(e);
    if (e.get_string("type") == "team") {
        formations::open_formation_dialog(
            formations::formation_screens(game_),
            Dict{{"tournament", true}, {"name", title}, {"id", "tournament"}});
        return;
    }
    // The entrant comes from the encounters' roster picker, on a level of its own (the
    // confirmation takes the notice slot above it).
    auto* pickers = game_.host().features.service<xunyuan::RosterPickerService>();
    if (!pickers) return;
    GameChallenge* self = this;
    xunyuan::RosterPickerRequest request;
    request.name = TOURNAMENT_SELECTOR;
    request.title = "选择参赛弟子";
    request.realm_filter = std::clamp<int64_t>(e.get_int("realm", 0), 0, 7);
    request.notice_slot = false;
    request.picked = [self](int64_t no) { self->confirm_person(no); };
    request.closed = [self] {
        if (Control* s = self->selector_.get()) self->stack().close_dialog_node(s);
        self->open_invitation();
    };
    Control* c = pickers->open_roster_picker(std::move(request));
    if (!c) return;
    selector_ = c->weak_ref<Control>();
    // Built in the 参加 tap's frame: its first drawing is paid ahead, not on top of that.
    if (SceneTree* tree = c->get_tree()) tree->ahead().hold_until_drawn(c);
}

void GameChallenge::confirm_person(int64_t registry_no) {
    if (confirmation_.valid()) return;
    Dict person = TournamentFlow::solo_entrant(*this, registry_no);
    if (person.empty()) return;
    Dict e = event();
    char text[256];
    std::snprintf(text, sizeof text, "是否选择%s参加%s？", person.get_string("name").c_str(),
                  TournamentSystem::title(e).c_str());
    GameChallenge* self = this;
    ui::SecondaryPopup* p = open_tournament_choice(
        stack(), TOURNAMENT_CONFIRM, "确定角色", text, "确定", "取消",
        [self, registry_no] {
            if (self->flow().busy) return;
            Dict again = TournamentFlow::solo_entrant(*self, registry_no);
            if (again.empty()) {
                self->show_tip(TOURNAMENT_ENTRANT_GONE_TIP);
                return;
            }
            self->flow().start(*self, Array{again});
        },
        nullptr);
    if (p) confirmation_ = p->weak_ref<Control>();
}

void GameChallenge::confirm_skip() {
    Dict e = event();
    if (flow().busy || !TournamentFlow::active(game_.host().roster.state).empty() ||
        confirmation_.valid() || e.empty())
        return;
    std::string title = TournamentSystem::title(e);
    int64_t shown_id = e.get_int("id", 0);
    char text[256];
    std::snprintf(text, sizeof text, "确定放弃本届%s？放弃后需等待下一届。", title.c_str());
    GameChallenge* self = this;
    ui::SecondaryPopup* p = open_tournament_choice(
        stack(), TOURNAMENT_SKIP, "放弃本届比赛", text, "继续参赛", "放弃本届", nullptr,
        [self, shown_id] {
            if (self->flow().busy || self->event().get_int("id", 0) != shown_id) return;
            if (Control* c = self->invitation_.get()) self->stack().close_dialog_node(c);
            self->flow().finish_event(*self);
        },
        SKIP_BUTTON_DELAY);
    if (p) confirmation_ = p->weak_ref<Control>();
}

void GameChallenge::show_resume_choice() {
    GameChallenge* self = this;
    open_tournament_choice(
        stack(), TOURNAMENT_RESUME, "继续比赛",
        "有一场未完成的比赛。是否继续？退出将按本届已获胜场次结算。", "继续比赛", "退出比赛",
        [self] { self->flow().resume(*self, true); },
        [self] { self->flow().resume(*self, false); });
}

bool GameChallenge::handle_back(bool from_backdrop) {
    TournamentFlow& f = flow();
    if (!f.active_ui) return false;
    bool in_play = !TournamentFlow::active(game_.host().roster.state).empty();
    // A tap beside the invitation's popups does nothing; the player answers them.
    if (from_backdrop && !in_play) return true;
    if (in_play) {
        // The battle, its result and the reward are left only through their own ends; an
        // open result or reward takes the request as a tap.
        ui::SettlementLauncher& settlement = game_.settlement_launcher();
        if (ui::SettlementDialog* d = settlement.settlement_dialog())
            if (!d->get_meta("requires_action", false).truthy()) ui::request_settlement_dismiss(d);
        return true;
    }
    if (Control* c = confirmation_.get()) {
        stack().close_dialog_node(c);
    } else if (Control* s = selector_.get()) {
        stack().close_dialog_node(s);
        open_invitation();
    } else if (Node* form = stack().dialog(formations::FORMATION_DIALOG_FIELD)) {
        stack().close_dialog_node(form);
        open_invitation();
    } else {
        confirm_skip();
    }
    return true;
}

void GameChallenge::refresh_forecast() {
    Control* panel = game_.main_screen_control("MapArea/TimePanel");
    if (!panel) return;
    Control* parent = dynamic_cast<Control*>(panel->get_parent());
    if (!parent) return;
    auto* band = dynamic_cast<Panel*>(parent->get_node(FORECAST_BAND_NAME));
    if (!band) {
        auto made = std::make_unique<Panel>();
        made->set_name(FORECAST_BAND_NAME);
        made->mouse_filter = MouseFilter::Ignore;
        made->add_theme_stylebox_override("panel",
                                          StyleBox::make_flat(Color(0.1f, 0.07f, 0.04f, 0.5f), 12));
        band = parent->add_child(std::move(made));
    }
    auto* label = dynamic_cast<Label*>(parent->get_node(FORECAST_NAME));
    if (!label) {
        auto made = ui::make_label("", FORECAST_FONT_SIZE, HAlign::Center);
        made->set_name(FORECAST_NAME);
        made->mouse_filter = MouseFilter::Ignore;
        label = parent->add_child(std::move(made));
        ui::style_scene_label(label, FORECAST_FONT_SIZE, Color(1.0f, 0.97f, 0.88f, 1),
                              Color(0.16f, 0.1f, 0.05f, 1), FORECAST_OUTLINE);
        label->add_theme_constant_override("line_spacing", FORECAST_LINE_SPACING);
        label->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.6f));
        label->add_theme_constant_override("shadow_offset_y", 2);
        label->horizontal_alignment = HAlign::Center;
        label->vertical_alignment = VAlign::Bottom;
    }
    // Over the map's cards, as the panel it belongs to.
    band->set_z_index(panel->get_z_index());
    label->set_z_index(panel->get_z_index());
    Rect2 r = panel->get_rect();
    Vector2 at{r.position.x + r.size.x - FORECAST_WIDTH,
               r.position.y - FORECAST_HEIGHT - FORECAST_OUTLINE};
    if (Control* plate = game_.main_screen_control("SectNameFrame");
        plate && plate->is_visible_in_tree()) {
        const Rect2 g = plate->get_global_rect();
        at = parent->to_local({g.position.x + g.size.x / 2, g.end().y + FORECAST_GAP_BELOW_PLATE});
        at.x -= FORECAST_WIDTH / 2;
    }
    label->set_rect(Rect2(at, {FORECAST_WIDTH, FORECAST_HEIGHT}));
    Dict record = TournamentSystem::data(game_.host().roster.state);
    std::string text;
    for (const char* key : {"event", "next_event"}) {
        Dict e = record.get_dict(key);
        if (e.empty()) continue;
        char line[200];
        std::snprintf(line, sizeof line, "◇ %s — 修仙历%lld年%lld月%lld日",
                      TournamentSystem::title(e).c_str(),
                      static_cast<long long>(e.get_int("year", 0)),
                      static_cast<long long>(e.get_int("month", 1)),
                      static_cast<long long>(e.get_int("day", 1)));
        if (!text.empty()) text += "\n";
        text += line;
    }
    if (label->get_text() != text) label->set_text(text);
    band->set_visible(!text.empty());
    const TextStyle style = label->text_style();
    const Vector2 ink{text_width(text, style), text_height(text, style, 0)};
    const Rect2 l = label->get_rect();
    const Vector2 end = l.position + l.size;
    band->set_rect(Rect2(l.position.x - FORECAST_BAND_PAD_X, end.y - ink.y - FORECAST_BAND_PAD_Y,
                         l.size.x + 2 * FORECAST_BAND_PAD_X, ink.y + 2 * FORECAST_BAND_PAD_Y));
    // The time panel's pause note makes room above the lines.
    game_.refresh_time_controls();
}

struct ChallengeScreenFields {
    std::unique_ptr<GameChallenge> game;
};

GameChallenge& game_challenge(shell::GameHost& game) {
    auto& fields = game.host().features.fields<ChallengeScreenFields>();
    if (!fields.game) fields.game = std::make_unique<GameChallenge>(game);
    return *fields.game;
}

}  // namespace

void finish_sect_challenge_stage(shell::GameHost& game, bool success) {
    SectChallengeFlow::finish_stage(game_challenge(game), success);
}

RivalCarouselScreen* open_rival_screen(shell::GameHost& game) {
    return dynamic_cast<RivalCarouselScreen*>(game.dialogs().dialog("sect_battle_dialog"));
}

ChallengeScreen* open_challenge_page(shell::GameHost& game) {
    return dynamic_cast<ChallengeScreen*>(game.dialogs().dialog(XUHAI_DIALOG_FIELD));
}

ChallengeScreenHost& challenge_page_host(shell::GameHost& game) {
    return game_challenge(game);
}

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "challenge";
        f.guide_targets = challenge::guide_targets();
        f.opens = {
            // The main screen's challenge tab: the page of the sect challenge and the
            // expedition, behind the feature gate.
            {"challenge",
             [](shell::GameHost& game, const Dict&) {
                 battle::open_challenge_dialog(challenge::game_challenge(game).battle());
             }},
            // The rival carousel: the page's sect challenge entry and the formation
            // configuration's way back.
            {challenge::SECT_CHALLENGE_FEATURE_ID,
             [](shell::GameHost& game, const Dict&) {
                 battle::open_sect_battle_dialog(challenge::game_challenge(game).battle());
             }},
            // The invitation of a due event (the formation list's way back).
            {challenge::TOURNAMENT_FEATURE_ID,
             [](shell::GameHost& game, const Dict&) {
                 challenge::GameChallenge& c = challenge::game_challenge(game);
                 if (!challenge::TournamentSystem::data(game.host().roster.state)
                          .get_dict("event")
                          .empty())
                     c.open_invitation();
             }},
        };
        // The challenge tab shows its dot while a rival up to the highest unlocked one is
        // still undefeated (the main screen checks the feature's unlock itself).
        f.notices = {
            {"BottomTabs/FightButton", [](shell::GameHost& game) {
                 return challenge::game_challenge(game).has_available_sect_battle_challenge();
             }}};
        // The challenge tab's page opens without a wait for its layout and pictures.
        f.preload_scenes = {{"挑战页面", challenge::CHALLENGE_SCREEN_SCENE}};
        f.preload_textures = {{"挑战标题", "美术素材/UI控件/挑战/挑战标题.png"},
                              {"宗门挑战入口", "美术素材/UI控件/挑战/宗门挑战入口.png"},
                              {"虚海远征入口", "美术素材/UI控件/挑战/虚海远征入口.png"},
                              {"挑战返回", "美术素材/UI控件/挑战/返回按钮.png"}};
        f.handle_back = [](shell::GameHost& game, bool from_backdrop) {
            return challenge::game_challenge(game).handle_back(from_backdrop);
        };
        f.frame = [](shell::GameHost& game, double delta) {
            challenge::game_challenge(game).frame(delta);
        };
        f.install = [](shell::GameHost& game) {
            challenge::GameChallenge& c = challenge::game_challenge(game);
            game.host().features.provide<battle::ChallengeFlowHooks>(c);
            game.host().features.provide<battle::SectBattleStageFlow>(c);
        };
        return f;
    }();
    return feature;
}

}  // namespace challenge

}  // namespace veltmar
