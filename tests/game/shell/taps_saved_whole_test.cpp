// The taps whose saves are written off their frames, each ended by a quit or a kill at the
// moments of its save (queued, its copy made, its steps run, writing, answered): reopened,
// what the tap did is wholly there or wholly absent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "challenge/tournament_rules.h"
#include "core/record_io.h"
#include "daily/daily_screens.h"
#include "game/game_host_fixture.h"
#include "tasks/task_screens.h"
#include "tianji/tianji_dialog.h"
#include "treasury/host_treasury.h"
#include "treasury/treasury_dialog.h"
#include "treasury/treasury_rules.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_launcher.h"

namespace veltmar::game_test {
namespace {

// A quit in the tap's own frame, in each frame of the save's steps and after its answer, and
// a kill the moment the file changes.
const std::vector<int> MOMENTS = {0, 1, 2, 3, 6, -1};

// Each test hands expect_saved_whole an arrange step, the tap itself, a probe and MOMENTS. The
// arrange step brings the game to the point just before the tap, so that only the tap's own save
// meets the quit or kill. The probe picks from a payload the values the tap changes together: a
// save that held one of them without the others would match neither the state before the tap nor
// the state after it.
class TapsSavedWholeTest : public GameHostFixture {
  protected:
    TapsSavedWholeTest() : GameHostFixture("taps-saved-whole") {}

    Dict& state() { return host().roster.state; }
    // A failed ASSERT returns from this helper only, not from the lambda that called it; the
    // message says why the path could not be tapped.
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    // Reads the payload alone and nothing of the fixture, so one probe serves for any payload it
    // is given. The values are duplicated so that what was picked does not change with the state
    // it came from.
    static Value pick(const Dict& payload, std::initializer_list<const char*> keys) {
        const Dict s = payload.get_dict("state");
        Dict out;
        for (const char* k : keys) out.set(k, s.get(k).duplicate(true));
        return Value(out);
    }

    // A tournament whose event is due (a team event, the two novices seated) or whose result
    // waits to be left.
    void arrange_tournament(bool result) {
        start_new_game();
        open_all_features();
        // A fixed balance, since the tournament probe compares the funds.
        state().set("funds", 1000);
        // Registry numbers 2 and 3 are the ones seated in formation_01 below; the two lists must
        // agree.
        RecordResult members =
            parse_json(R"([{"registry_no":2,"name":"林青","member_post":"外门弟子","gender":"男",)"
                       R"("age_months":240,"jianghu_level_index":0,"jianghu_sublevel_index":1},)"
                       R"({"registry_no":3,"name":"苏婉","member_post":"外门弟子","gender":"女",)"
                       R"("age_months":230,"jianghu_level_index":0,"jianghu_sublevel_index":1}])");
        ASSERT_TRUE(members.ok) << members.reason;
        host().roster.members = members.value.as_array();
        // This Dict is never set back into the state: the seating relies on get_dict handing out
        // the stored Dict itself, so that the two sets below write through to it.
        Dict formation = state().get_dict("formations").get_dict("formation_01");
        formation.set("unlocked", true);
        formation.set("members", Array{Value(2), Value(3)});
        state().set("active_formation_id", "formation_01");
        // The waiting result is not granted yet, so its 5000 funds are still to be paid when the
        // page is left. Its run names the same event as the record below (id 1, team, realm 0,
        // tier 0). An empty active means the event has not been entered.
        const std::string active =
            result ? R"({"phase":"result","success":false,"wins":1,"granted":false,)"
                     R"("rewards":{"funds":5000},"run":{"tournament_event":{"id":1,)"
                     R"("type":"team","realm":0,"tier":0}}})"
                   : "{}";
        // Event 1 is dated year 0, so it is due at once, while event 2 lies in year 8 and does not
        // come up during the test.
        RecordResult record = parse_json(
            R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
            R"("event":{"id":1,"type":"team","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
            R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"solo","realm":0,)"
            R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},"active":)" +
            active + "}");
        ASSERT_TRUE(record.ok) << record.reason;
        state().set("tournament", record.value);
    }
    // The result or reward page shown and its reveal over.
    ui::SettlementDialog* settled_page() {
        ui::SettlementDialog* d = nullptr;
        // Stops at the first frame that has a dialog and gives up after 120, returning null;
        // callers assert on the result before they use it.
        for (int i = 0; i < 120 && !d; ++i) {
            session->frames(1);
            d = game().settlement_launcher().settlement_dialog();
        }
        if (d) session->frames(240);
        return d;
    }
    // The record is read through TournamentSystem::data, and the funds stand beside the granted
    // flag on purpose: a save with the flag set but the funds unpaid, or paid with the flag unset,
    // equals neither whole outcome.
    static Value tournament(const Dict& payload) {
        const Dict t = challenge::TournamentSystem::data(payload.get_dict("state"));
        return Value(Dict{{"serial", t.get("serial").duplicate(true)},
                          {"event", t.get("event").duplicate(true)},
                          {"phase", t.get_dict("active").get("phase").duplicate(true)},
                          {"granted", t.get_dict("active").get("granted").duplicate(true)},
                          {"funds", payload.get_dict("state").get("funds").duplicate(true)}});
    }

    // Set by a row's arrange step and used by its tap step, which are separate lambdas. Each
    // arrange that needs a page finds it anew, so the tap never dismisses one left from an earlier
    // play.
    ui::SettlementDialog* page = nullptr;
};

// The task index is compared together with the formation stones and the items, so a task moved on
// without its reward, or a reward kept with the task still open, shows up.
TEST_F(TapsSavedWholeTest, ATaskClaimIsSavedWhole) {
    expect_saved_whole(
        [&] {
            start_new_game();
            state().get_dict("task_metrics").set("xunyuan_choices", 3);
            // The metric above was written straight into the state, so the shortcut is refreshed
            // by hand to offer its reward button before the tap.
            tasks::refresh_main_task_shortcut(game());
            session->frames(2);
        },
        [&] { tap("TaskShortcutButton/RewardButton"); },
        [](const Dict& p) {
            return pick(p, {"tutorial_task_index", "formation_stone", "inventory_items"});
        },
        MOMENTS);
}

// The offline reward's claim: its save is the claim's own (the world's time waits for it),
// the persons' shares paid a budget a frame before it.
TEST_F(TapsSavedWholeTest, TheOfflineClaimIsSavedWhole) {
    expect_saved_whole(
        [&] {
            start_new_game();
            open_all_features();
            daily::open_offline_reward_dialog(game());
            session->frames(5);
        },
        [&] { tap("OfflineRewardDialog/Content/ClaimButton"); },
        [](const Dict& p) {
            Dict out =
                pick(p, {"funds", "aptitude_jade", "feature_welfare_starter_claimed"}).as_dict();
            // The claim counter lies one level deeper, in task_metrics, where pick does not reach.
            out.set(
                "claims",
                p.get_dict("state").get_dict("task_metrics").get("welfare_claims").duplicate(true));
            // The leader is stored beside the state in the payload, not inside it. His experience
            // brings a person's share of the reward into the comparison, along with what went to
            // the sect.
            out.set("leader_exp", p.get_dict("leader").get("martial_exp").duplicate(true));
            return Value(out);
        },
        MOMENTS);
}

TEST_F(TapsSavedWholeTest, TheRankingsRewardIsSavedWhole) {
    expect_saved_whole(
        [&] {
            start_new_game();
            // Keeps the world's time from running on through the frames spent opening the page.
            game().set_user_time_paused(true);
            open_all_features();
            session->frames(3);
            tap("TianjiButton");
            session->frames(20);
            tianji::TianjiDialog* d = tianji::tianji_dialog(game());
            ASSERT_NE(d, nullptr);
            // Put straight into the stored pending rewards, so no ranking cycle has to be played
            // out.
            state().get_dict("tianji").get_dict("pending").set(
                "sect", Dict{{"rewards", Dict{{"funds", 42000}, {"aptitude_jade", 300}}},
                             {"cycles", 2},
                             {"rank", 4},
                             {"name", ""}});
            // The dialog was opened before the pending entry existed; choosing scope and board
            // only now lets the page show it with its claim button.
            d->select_scope(true);
            d->select_board(0);
            session->frames(2);
        },
        [&] { tap("TianjiDialog/Page/ClaimButton"); },
        [](const Dict& p) {
            Dict out = pick(p, {"funds", "aptitude_jade"}).as_dict();
            // Only the presence of the entry counts: it must be gone exactly when its funds and
            // jade have arrived, or a reopened game could claim it twice or lose it.
            out.set("pending",
                    p.get_dict("state").get_dict("tianji").get_dict("pending").has("sect"));
            return Value(out);
        },
        MOMENTS);
}

// The rows follow one tournament through its three saves: entering from the invitation, leaving
// the result page, which grants the reward, and leaving the reward page, which closes it.
TEST_F(TapsSavedWholeTest, TheTournamentsEntryGrantAndCloseAreSavedWhole) {
    // Inside the lambdas below, tap("...") is the fixture's helper and not this member.
    struct Row {
        const char* name;
        std::function<void()> arrange, tap;
    };
    const Row rows[] = {
        {"the entry",
         [&] {
             // An ASSERT that fails inside arrange_tournament only returns from it; this wrapper
             // makes the failure stop the arrange step too.
             ASSERT_NO_FATAL_FAILURE(arrange_tournament(false));
             session->frames(30);
             // This tap and the next only lead to the formation dialog. The entry is made by its
             // start button, which is left to the tap step.
             tap("TournamentInvitation/ParticipateButton");
             session->frames(20);
             std::string why;
             ASSERT_TRUE(session->tap_text("选择", why)) << why;
             session->frames(20);
         },
         [&] { tap("FormationConfigDialog/StartBattleButton"); }},
        {"the grant",
         [&] {
             ASSERT_NO_FATAL_FAILURE(arrange_tournament(true));
             page = settled_page();
             ASSERT_NE(page, nullptr);
         },
         [&] { ui::request_settlement_dismiss(page); }},
        {"the close",
         [&] {
             ASSERT_NO_FATAL_FAILURE(arrange_tournament(true));
             page = settled_page();
             ASSERT_NE(page, nullptr);
             ui::request_settlement_dismiss(page);
             // The grant's save has to be finished first; otherwise the moments meant for the
             // close would fall on the grant's save.
             frames_until_saved();
             page = settled_page();
             ASSERT_NE(page, nullptr);
             // Shows that the page found is the second one and not the result page still on its
             // way out.
             ASSERT_EQ(page->current_kind(), "reward");
         },
         [&] { ui::request_settlement_dismiss(page); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expect_saved_whole(r.arrange, r.tap, tournament, MOMENTS);
    }
}

// Gear equipped outside a voyage: a hold dragged from the warehouse page onto its loadout
// card, and the same hold equipped by its detail popup's 装备 (the popup waits for the
// save). Reopened, the hold is in the loadout and its cell on the page free, or neither.
TEST_F(TapsSavedWholeTest, GearEquippedOutsideAVoyageIsSavedWhole) {
    // Both ways end in the same change of the loadout, so they share one arrangement and one
    // probe.
    for (const bool by_popup : {false, true}) {
        SCOPED_TRACE(by_popup ? "by the detail popup" : "dragged onto its card");
        expect_saved_whole(
            [&] {
                start_new_game();
                open_all_features();
                Dict hold{{"instance_id", 1}, {"definition_id", "xuhai_cargo_gray_1"},
                          {"quantity", 1},    {"inventory_page", 0},
                          {"gx", 0},          {"gy", 0}};
                // The footprint is worked out from the hold itself and stored with it, so that it
                // takes up its right cells on the page from cell 0,0.
                const auto [w, h] = treasury::page_footprint(hold);
                hold.set("storage_w", w);
                hold.set("storage_h", h);
                state().set("inventory_items", Array{Value(hold)});
                // Well above the hold's id 1, so an item made later cannot share it.
                state().set("next_item_instance_id", 100);
                game().open_feature("warehouse", Dict());
                session->frames(5);
                ASSERT_NE(treasury::inventory_dialog(game()), nullptr);
                // The popup is opened while arranging, which leaves the equip button as the only
                // tap under test.
                if (by_popup) {
                    std::string why;
                    ASSERT_TRUE(session->tap_path("PageView/PageContent/TreasuryItem_1", why))
                        << why;
                    session->frames(3);
                    ASSERT_NE(treasury::item_detail_dialog(game()), nullptr);
                }
            },
            [&] {
                if (by_popup) {
                    std::string why;
                    ASSERT_TRUE(session->tap_path("ItemDetailDialog/ContentRoot/ActionButton", why))
                        << why;
                    return;
                }
                // The points are in the dialog's own coordinates and go through its transform, so
                // the drag still hits if the dialog is moved or scaled. It runs from (141, 168) on
                // the page to (136.5, 723) on the card.
                const Transform2D to_canvas =
                    treasury::inventory_dialog(game())->get_global_transform();
                // From the hold's cell on the page onto the hold's loadout card.
                session->drag(to_canvas.xform({40 + 67 + 34, 67 + 67 + 34}),
                              to_canvas.xform({40 + 66.5f + 30, 560 + 133 + 30}), 10);
            },
            [](const Dict& p) {
                // Loadout and page are compared together, so a hold saved in both places, or in
                // neither, is caught.
                const Dict s = p.get_dict("state");
                return Value(Dict{
                    {"worn", s.get_dict("xuhai_equipment_loadout").get("cargo").duplicate(true)},
                    {"page", s.get("inventory_items").duplicate(true)}});
            },
            MOMENTS);
    }
}

}  // namespace
}  // namespace veltmar::game_test
