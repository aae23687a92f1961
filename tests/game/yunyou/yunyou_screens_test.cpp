// The squads' dialog and 藏珍录 on a running game: what the rows show and offer, the back
// order through the picker, a claim without room, the purchase popup, the task guide's two
// captions; a relic collected from its treasury detail, a sale refused after the record
// moved, the refusals of a relic action, and the relic page's order and warm-up.

#include <gtest/gtest.h>

#include "engine/headless_driver.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "platform/folders.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tasks/task_catalog.h"
#include "tasks/task_guide_flow.h"
#include "treasury/host_treasury.h"
#include "ui/covered_text.h"
#include "ui/dialog_stack.h"
#include "ui/text_styling.h"
#include "yunyou/relic_actions.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/relic_collection_dialog.h"
#include "yunyou/relic_collection_rules.h"
#include "yunyou/relic_flight.h"
#include "yunyou/yunyou_action_rules.h"
#include "yunyou/yunyou_dialog.h"
#include "yunyou/yunyou_portrait.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar::yunyou {
namespace {

// Founds a sect and opens all features before each test body runs, so the dialogs under test are
// reachable from the start. The helpers read and write the live roster, and they report a missing
// label or tip as an ordinary value, so a failed lookup shows up in the expectation that used it.
class YunyouScreensTest : public game_test::GameHostFixture {
  protected:
    YunyouScreensTest() : GameHostFixture("yunyou-screens") {
        found_sect();
        open_all_features();
        session->frames(3);
    }
    // This is a reference to the running game's state: a test that writes through it changes what
    // the next dialog shows, and a test that needs the earlier values must take a deep copy first.
    Dict& state() { return host().roster.state; }
    // Opens the dialog through the feature entry and runs twenty frames before looking it up. The
    // lookup gives null when the dialog is not on screen, so callers assert the result before
    // using it.
    YunyouDialog* open() {
        game().open_feature("yunyou", Dict());
        session->frames(20);
        return yunyou_dialog(game());
    }
    std::string caption(Control* parent, const std::string& path) {
        auto* label = parent ? dynamic_cast<Label*>(parent->get_node(path)) : nullptr;
        return label ? label->get_text() : "<none>";
    }
    // Joins the tips shown so far into one line for failure messages, where the refusal a player
    // would have read usually explains the failed step.
    std::string tips() {
        std::string all;
        for (const std::string& t : game().shown_tips()) all += t + " | ";
        return all;
    }
    // Matches part of a tip, and looks through all the tips the game reports, not just the newest.
    // A text that an earlier step has already shown therefore satisfies a later check too.
    bool tip_shown(const std::string& text) {
        for (const std::string& t : game().shown_tips())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // A squad back home with its rewards waiting.
    void ready_squad(const Array& rewards) {
        // The record has to exist before a squad can be picked out of it. The changed squad is not
        // set back into the state, so the helper depends on get_dict giving the stored record
        // itself.
        ensure(state());
        Dict squad = state().get_dict("yunyou").get_array("squads").get_dict(0);
        // An end of 1 is set, yet lies far in the past, so the squad counts as back home with
        // something to claim rather than as idle or still travelling.
        squad.set("end", 1);
        squad.set("rewards", rewards);
    }
};

TEST(YunyouClockTest, HoursRunPastADayAndNothingGoesBelowZero) {
    // 3725 seconds are 1 × 3600 + 2 × 60 + 5, and each part is padded to two digits. A full day
    // stays at 24 hours instead of wrapping to zero, and a negative remainder is held at zero.
    EXPECT_EQ(clock_text(3725), "01:02:05");
    EXPECT_EQ(clock_text(24 * 3600), "24:00:00");
    EXPECT_EQ(clock_text(-5), "00:00:00");
    // The window keeps the rows in view and one beyond each side.
    EXPECT_EQ(row_window(0, LIST_VIEWPORT, 3), std::make_pair(0, 3));
    // Rows are 258 pixels apart and the second number is one past the last row. Scrolled to 258 ×
    // 5, row 5 is at the top, so the window starts one earlier at 4 and ends before 9.
    EXPECT_EQ(row_window(258 * 5, LIST_VIEWPORT, 30), std::make_pair(4, 9));
    // Scrolled to row 27 of 30, the window starts at 26, and its end is held at the row count
    // because no row 30 exists.
    EXPECT_EQ(row_window(258 * 27, LIST_VIEWPORT, 30), std::make_pair(26, 30));
}

// A seat shows the person's face whether or not their record names a portrait (a record
// without one shows the gender's, as a role card does).
TEST_F(YunyouScreensTest, ASeatShowsAFaceWithOrWithoutItsOwnPortrait) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    // The first two records carry no portrait path and must fall back on the gender's face, one
    // for each gender. The third borrows the leader's path, so the branch that uses a named
    // portrait is covered as well.
    for (const Dict& person :
         {Dict{{"name", "林青"}, {"gender", "男"}}, Dict{{"name", "苏婉"}, {"gender", "女"}},
          Dict{{"name", "苏婉"},
               {"gender", "女"},
               {"portrait_card_path", host().roster.leader.get_string("portrait_card_path")}}}) {
        YunyouPortrait seat;
        seat.configure(person, {94, 94});
        auto* head = dynamic_cast<TextureRect*>(seat.get_node("Head"));
        ASSERT_NE(head, nullptr) << person.get_string("name");
        EXPECT_NE(head->texture, nullptr);
    }
}

// A seat's caption keeps the realm whatever the name's length: on one line while both fit
// at the smallest readable size, else on a line of its own above the name, and the face
// stays clear of both.
TEST_F(YunyouScreensTest, ASeatCaptionNeverDropsTheRealm) {
    // The cases sit on both sides of the line break. Two characters of realm and two of name fit
    // on one line, while a three-character name already pushes the realm onto its own line. The
    // last case adds a longer name and another realm, taken from level index 2.
    struct Case {
        const char* name;
        int64_t level;
        const char* caption;
    };
    const Case cases[] = {
        {"林青", 0, "炼气林青"}, {"花晚晴", 0, "炼气\n花晚晴"}, {"慕容青霜", 2, "结丹\n慕容青霜"}};
    for (const Case& c : cases) {
        Dict& leader = host().roster.leader;
        leader.set("name", c.name);
        leader.set("jianghu_level_index", c.level);
        ensure(state());
        Dict squad = state().get_dict("yunyou").get_array("squads").get_dict(0);
        // The leader takes the first of six slots by registry number and -1 leaves a slot empty,
        // so the caption to read is the one under Portrait1 in the first row.
        squad.set("slots", Array{leader.get_int("registry_no"), -1, -1, -1, -1, -1});
        std::string why;
        ASSERT_TRUE(session->tap_path("YunyouTreasureButton", why)) << why;
        session->frames(20);
        YunyouDialog* d = yunyou_dialog(game());
        ASSERT_NE(d, nullptr);
        auto* label = dynamic_cast<Label*>(d->row(0)->get_node("Portrait1/Name"));
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->get_text(), c.caption);
        const int size = label->get_theme_font_size("font_size");
        // Shrinking the font is allowed just down to this limit. Without the check, a long caption
        // could pass the width test below by becoming too small to read.
        EXPECT_GE(size, CAPTION_SMALLEST) << c.name;
        // Every line fits the seat at that size.
        for (const char* line : {c.name, "炼气"})
            EXPECT_LE(ui::text_width_for_font(line, size), 94 + 8) << line;
        // Neither line lies on the face.
        for (const ui::CoveredText& t : ui::find_covered_text(&session->driver().tree(), d))
            ADD_FAILURE() << c.name << ": " << ui::describe(t);
        // The dialog has to be gone before the next case changes the leader; otherwise the lookup
        // could find the old dialog with the previous caption. The assertion after the wait proves
        // that it closed.
        game().handle_back_request();
        session->frames(40);
        ASSERT_EQ(yunyou_dialog(game()), nullptr);
    }
}

TEST_F(YunyouScreensTest, OneSquadShowsTwoLockedRowsOfTheNextTiers) {
    YunyouDialog* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(caption(d, "SummaryLabel"), "云游中0队·可领取0队·空闲1队");
    // One owned squad still gives three rows: the squad itself at index 0, then two locked rows
    // that preview the next expansions. The loop below therefore starts at 1.
    ASSERT_EQ(d->order().size(), 3u);
    EXPECT_EQ(caption(d->row(1), "RealmLabel"), "炼气");
    EXPECT_EQ(caption(d->row(2), "RealmLabel"), "筑基");
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(caption(d->row(i), "ActionButton/Caption"), "待扩充");
        // The caption alone would not stop a tap, so the button under it must be disabled too.
        auto* b = dynamic_cast<BaseButton*>(d->row(i)->get_node("ActionButton"));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->is_disabled());
    }
    auto* claim_all = dynamic_cast<BaseButton*>(d->find_child("ClaimAllButton", false));
    ASSERT_NE(claim_all, nullptr);
    EXPECT_TRUE(claim_all->is_disabled()) << "nothing is ready";
    // With three rows nothing scrolls.
    EXPECT_EQ(d->list()->max_scroll_vertical(), 0.0f);
}

// Each back request removes one layer. The picker and the expansion popup are both opened over the
// same dialog, and the pointer comparisons show that the dialog survives each time as the same
// object instead of being rebuilt.
TEST_F(YunyouScreensTest, BackClosesThePickerBeforeTheDialog) {
    YunyouDialog* d = open();
    ASSERT_NE(d, nullptr);
    d->open_seat(0, 0);
    session->frames(10);
    ASSERT_NE(d->picker(), nullptr);
    game().handle_back_request();
    session->frames(10);
    EXPECT_EQ(d->picker(), nullptr);
    ASSERT_EQ(yunyou_dialog(game()), d) << "the dialog itself stays";
    d->open_expansion();
    session->frames(10);
    ASSERT_NE(d->expansion(), nullptr);
    EXPECT_EQ(caption(d->expansion(), "ContentRoot/Heading"), "第2队 · 炼气队");
    game().handle_back_request();
    session->frames(10);
    EXPECT_EQ(d->expansion(), nullptr);
    EXPECT_EQ(yunyou_dialog(game()), d);
    // With no popup left on top, the same request now closes the dialog itself, which gets 40
    // frames instead of 10 to disappear.
    game().handle_back_request();
    session->frames(40);
    EXPECT_EQ(yunyou_dialog(game()), nullptr);
}

TEST_F(YunyouScreensTest, AClaimWithoutRoomKeepsTheRewardsAndOpensNothing) {
    // A treasury filled with small pieces.
    items::ensure_state(state());
    const Dict small = items::loot_by_id("loot_green_1");
    // The loop stops at the first piece that is refused, and the limit of 2000 merely keeps it
    // finite. The assertion after it separates the two endings: one more piece must be refused, or
    // the treasury was not really full.
    for (int i = 0; i < 2000 && items::add_xuhai_loot(state(), small); ++i) {
    }
    ASSERT_FALSE(items::add_xuhai_loot(state(), small));
    // Funds need no room and the loot piece does. Pairing them shows that the claim checks the
    // whole set before paying out: a claim that paid reward by reward would raise the funds by 500
    // and then fail on the piece.
    ready_squad(Array{Dict{{"resource", "funds"}, {"amount", 500}},
                      Dict{{"kind", "loot"}, {"item", small}, {"amount", 1}}});
    const int64_t funds = state().get_int("funds");
    YunyouDialog* d = open();
    ASSERT_NE(d, nullptr);
    d->claim(0);
    session->frames(10);
    EXPECT_TRUE(tip_shown(NO_ROOM));
    EXPECT_EQ(state().get_int("funds"), funds) << "all or nothing";
    EXPECT_EQ(game().dialogs().dialog("settlement_dialog"), nullptr);
    // The caption still offers the claim, so the rewards stay with the squad and can be taken once
    // there is room.
    EXPECT_EQ(caption(d->row(0), "ActionButton/Caption"), "领取");
}

TEST_F(YunyouScreensTest, TheGuidePointsAtTheFillThenAtTheDeparture) {
    Dict task;
    // The task comes from the game's own catalog by id, so the guide gets a real row. The
    // assertion below catches a renamed or removed id before the guide is started with an empty
    // task.
    for (const Dict& row : tasks::cycle_rows())
        if (row.get_string("id") == "cycle_yunyou") task = row;
    ASSERT_FALSE(task.empty());
    // The chain is done and the squads' cycle task is the one shown.
    state().set("tutorial_task_index", 25);
    task.set("baseline", 0);
    state().set("cycle_task", task);
    std::string why;
    ASSERT_TRUE(session->tap_path("YunyouTreasureButton", why)) << why;
    session->frames(20);
    tasks::TaskGuideFlow* flow = tasks::task_guide_flow(game(), true);
    flow->begin_manual(game(), task);
    session->frames(3);
    // The target is asked for again on each pass, because tapping the fill button must move the
    // guide on to the departure button. Holding on to the first control would hide a guide that is
    // stuck.
    for (const char* expected : {"一键派遣", "确认出发"}) {
        Control* target = flow->target();
        ASSERT_NE(target, nullptr) << expected;
        EXPECT_EQ(caption(target, "Caption"), expected);
        EXPECT_TRUE(flow->usable(target));
        // The tap goes to the path of the control the guide itself chose, so the guide is proved
        // to lead to a working button and not just to one with the right caption.
        ASSERT_TRUE(session->tap_path(target->get_path(), why)) << why;
        session->frames(20);
    }
    // A nonzero end time is what marks the squad as sent out, so this confirms that the two taps
    // carried out the task.
    EXPECT_GT(state().get_dict("yunyou").get_array("squads").get_dict(0).get_int("end"), 0);
}

// ---- relics

class RelicScreensTest : public YunyouScreensTest {
  protected:
    // Adds a one-cell item to the first page. Its row is the number of items already held, so the
    // first lands on row 0 and the next on row 1 and they never overlap. The next instance id is
    // moved past the given one, so an item created later cannot share it.
    void give_relic(const std::string& id, int64_t instance, int64_t quantity = 1) {
        Array items = state().get_array("inventory_items");
        items.push_back(Dict{{"instance_id", instance},
                             {"definition_id", id},
                             {"quantity", quantity},
                             {"inventory_page", 0},
                             {"gx", 0},
                             {"gy", static_cast<int64_t>(items.size())},
                             {"storage_w", 1},
                             {"storage_h", 1}});
        state().set("inventory_items", items);
        state().set("next_item_instance_id", instance + 1);
    }
    // Builds the context that a treasury detail passes along with its action. The id travels as
    // text although the inventory stores a number, and the refusal test leaves out parts of this
    // context to reach the earlier checks.
    Dict context(int64_t instance) {
        return Dict{{"source", "inventory"},
                    {"relic_source", "inventory"},
                    {"instance_id", std::to_string(instance)}};
    }
    // Normalizes the raw record before reading it, so a game that has never collected anything
    // gives rank 0.
    int64_t rank_of(const std::string& id) {
        return yunyou::rank(yunyou::normalize(state().get("relic_collection")), id);
    }
};

TEST_F(RelicScreensTest, ACollectFliesHomeAndOpensTheBookOnTheRelic) {
    give_relic("loot_top_rainbow_1", 7);
    yunyou::request_relic_detail_action(game(), "collect", yunyou::definition("loot_top_rainbow_1"),
                                        context(7));
    // The rank is already recorded while the icon is still flying: the flight only displays a
    // finished transaction, and the busy mark keeps a second one from starting meanwhile.
    EXPECT_EQ(rank_of("loot_top_rainbow_1"), 1) << tips();
    EXPECT_TRUE(yunyou::transaction_busy(game())) << "the flight holds further actions";
    EXPECT_EQ(yunyou::block_reason(game()), yunyou::BLOCK_BUSY);
    ASSERT_NE(yunyou::collect_flight(game()), nullptr);
    // The shade clears before the icon leaves the risen spot for the relic button.
    bool risen = false, flew_while_shaded = false;
    // The flight is looked up again after each frame, because stepping a frame can end it and
    // leave the earlier pointer dangling. The limit of 180 keeps a flight that never ends from
    // hanging the test.
    for (int frame = 0; frame < 180 && yunyou::collect_flight(game()); ++frame) {
        session->frames(1);
        CanvasLayer* flight = yunyou::collect_flight(game());
        if (!flight) break;
        auto* shade = dynamic_cast<Control*>(flight->find_child("CollectionShade", true));
        auto* icon = dynamic_cast<Control*>(flight->find_child("FlyingRelic1", true));
        if (!shade || !icon) continue;
        // A width of 209 or more marks the risen spot, and a smaller one after that means the icon
        // has left for the button. A width of 210 followed by 205 with the shade still at alpha
        // 0.1 would set the flag and fail the test.
        if (icon->get_size().x >= 209.0f) risen = true;
        if (risen && icon->get_size().x < 209.0f && shade->modulate.a > 0.0f)
            flew_while_shaded = true;
    }
    EXPECT_TRUE(risen);
    EXPECT_FALSE(flew_while_shaded);
    session->frames(180);
    EXPECT_EQ(yunyou::collect_flight(game()), nullptr);
    EXPECT_FALSE(yunyou::transaction_busy(game()));
    yunyou::RelicCollectionDialog* d = yunyou::relic_collection_dialog(game());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(tip_shown("成功收录，当前收录等级一"));
    EXPECT_EQ(caption(d, "CountLabel"), "已收录珍品1/20");
    EXPECT_EQ(caption(d->card("loot_top_rainbow_1"), "Name"), "诸天源核");
    EXPECT_EQ(caption(d->card("loot_top_rainbow_1"), "StatusLabel"), "收录等级一");
    // A relic not yet collected keeps its name hidden, so the book shows that a place is open
    // without telling what belongs there.
    EXPECT_EQ(caption(d->card("loot_top_red_1"), "Name"), "？？？？？");
    const std::vector<std::string> lines =
        yunyou::effect_lines(yunyou::normalize(state().get("relic_collection")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("（1/5）："), std::string::npos);
}

TEST_F(RelicScreensTest, TheHelpShowsEveryLineOfItsTextInsideItsPaper) {
    ASSERT_NE(yunyou::open_relic_collection_dialog(game()), nullptr);
    session->frames(30);
    std::string why;
    ASSERT_TRUE(session->tap_path("RelicCollectionDialog/HelpButton", why)) << why;
    session->frames(30);
    auto* popup =
        dynamic_cast<Control*>(session->driver().tree().root()->find_child("RelicHelpPopup", true));
    ASSERT_NE(popup, nullptr);
    auto* text = dynamic_cast<Label*>(popup->find_child("HelpText", true));
    auto* paper = dynamic_cast<Control*>(popup->find_child("ContentRoot", true));
    ASSERT_TRUE(text && paper);
    // The lines as the label lays them out, centred in its box, against the paper's clip.
    const TextLayout lines = layout_text(text->get_text(), text->text_style(), text->get_size());
    ASSERT_EQ(lines.lines.size(), 7u);
    // Centred text that is taller than its box sticks out at both ends. With a box of 300 and
    // lines of 340, top is -20, so the drawn lines have to be compared with the paper; the label's
    // own box would look as if it fitted.
    const float top = (text->get_size().y - lines.content_size.y) / 2.0f;
    const Rect2 drawn = text->get_global_transform().xform_rect(
        Rect2(0, top, text->get_size().x, lines.content_size.y));
    const Rect2 shown = paper->get_global_rect();
    // Both rectangles are in global coordinates here, and half a pixel is allowed for rounding in
    // the layout.
    EXPECT_GE(drawn.position.y, shown.position.y - 0.5f);
    EXPECT_LE(drawn.end().y, shown.end().y + 0.5f) << "the last line is cut at the paper's foot";
}

TEST_F(RelicScreensTest, ASaleConfirmedAfterTheRecordMovedSellsNothing) {
    give_relic("loot_top_red_1", 3, 2);
    const int64_t funds = state().get_int("funds");
    // Asking to sell just opens a confirmation. The sale belongs to the moment of the tap on the
    // confirm button, which leaves time for the record to change in between.
    yunyou::request_relic_detail_action(game(), "sell", yunyou::definition("loot_top_red_1"),
                                        context(3));
    session->frames(10);
    auto* confirm = game().dialogs().dialog("notice_dialog");
    ASSERT_NE(confirm, nullptr) << tips();
    // The same relic collected meanwhile: the revision moved.
    Dict collection = yunyou::normalize(state().get("relic_collection"));
    // Raising the revision by one imitates another transaction finishing behind the popup. The
    // confirmation was opened against the old number, so it must refuse instead of selling on
    // outdated terms.
    collection.set("revision", collection.get_int("revision", 0) + 1);
    state().set("relic_collection", collection);
    std::string why;
    ASSERT_TRUE(session->tap_path("ConfirmSecondaryDialog/ContentRoot/ConfirmButton", why)) << why;
    session->frames(30);
    EXPECT_TRUE(tip_shown(yunyou::SALE_CHANGED));
    EXPECT_EQ(state().get_int("funds"), funds);
    // Quantities are added up over all stacks, and a stack without the field counts as one. Two
    // copies must remain however they are divided.
    int64_t copies = 0;
    for (const Value& v : state().get_array("inventory_items"))
        if (v.as_dict().get_string("definition_id") == "loot_top_red_1")
            copies += v.as_dict().get_int("quantity", 1);
    EXPECT_EQ(copies, 2);
}

TEST_F(RelicScreensTest, RelicActionsAreRefusedInOrderAndAFailedSaveChangesNothing) {
    give_relic("loot_top_red_2", 4);
    const Dict def = yunyou::definition("loot_top_red_2");
    struct Case {
        const char* name;
        Dict context;
        const char* tip;
    } cases[] = {
        {"not from the treasury", Dict{{"source", "return_storage"}}, yunyou::DETAIL_NOT_TREASURY},
        {"no relic source", Dict{{"source", "inventory"}}, yunyou::DETAIL_BRING_BACK},
        {"moved", context(99), yunyou::DETAIL_MOVED},
    };
    for (const Case& c : cases) {
        yunyou::request_relic_detail_action(game(), "collect", def, c.context);
        EXPECT_TRUE(tip_shown(c.tip)) << c.name;
    }
    state().set("xuhai_saved_run", Dict{{"active", true}});
    yunyou::request_relic_detail_action(game(), "collect", def, context(4));
    EXPECT_TRUE(tip_shown(yunyou::BLOCK_EXPEDITION));
    // The expedition has to be cleared first, or its reason would hide the locked feature that is
    // tested next.
    state().erase("xuhai_saved_run");
    state().set("feature_unlock_seen", Array());
    state().set("game_month", 0);
    EXPECT_EQ(yunyou::block_reason(game(), true), yunyou::BLOCK_LOCKED);
    EXPECT_EQ(yunyou::block_reason(game(), false), "") << "a sale before the unlock is allowed";
    // The unlock is restored so that the collect below gets past the lock and fails at the save.
    open_all_features();

    // A save the worker is writing ends first: its store goes away here.
    shell::finish_gameplay_autosave(host(), true);
    host().persistence.protected_save.reset();
    const Dict result = yunyou::collect_relic(game(), "inventory", "4", true);
    // The default is true, so a result that lacks the field fails this check instead of passing as
    // a refusal.
    EXPECT_FALSE(result.get_bool("ok", true));
    // After the failed save the rank, the item and the busy mark must all be as before. A mark
    // left set would hold back further relic actions.
    EXPECT_EQ(rank_of("loot_top_red_2"), 0);
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
    EXPECT_FALSE(yunyou::transaction_busy(game()));
}

// A furnace put in place from its treasury detail shares the collection's flight: while a
// collect holds the busy mark its 使用 does nothing at all; otherwise it installs once, and
// its icon flies to the sect tab while every further use waits.
TEST_F(RelicScreensTest, AFurnaceUseWaitsOutACollectAndFliesToTheSectTab) {
    Array items;
    for (int64_t i : {1, 2})
        items.push_back(
            Dict{{"instance_id", i},
                 {"definition_id", i == 1 ? "alchemy_material_02_01" : "alchemy_material_03_01"},
                 {"quantity", 1},
                 {"inventory_page", 0},
                 {"gx", 2 * (i - 1)},
                 {"gy", 0},
                 {"storage_w", 2},
                 {"storage_h", 2}});
    state().set("inventory_items", items);
    state().set("next_item_instance_id", 3);
    std::string why;
    ASSERT_TRUE(session->tap_path("BottomTabs/WarehouseButton", why)) << why;
    session->frames(10);
    ASSERT_TRUE(session->tap_path("TreasuryItem_1", why)) << why;
    session->frames(10);
    ASSERT_NE(game().dialogs().dialog("item_detail_dialog"), nullptr);

    // A deep copy is needed because state() is the live record; without it the comparisons below
    // would compare the state with itself.
    const Dict before = state().duplicate(true);
    const size_t tips_before = game().shown_tips().size();
    // The mark is set by hand, without a flight, so whatever the tap does or leaves undone comes
    // from the mark alone.
    yunyou::set_transaction_busy(game(), true);
    ASSERT_TRUE(session->tap_path("ItemDetailDialog/ContentRoot/ActionButton", why)) << why;
    session->frames(5);
    EXPECT_EQ(state().get("inventory_items"), before.get("inventory_items"));
    EXPECT_EQ(state().get("sect_facilities"), before.get("sect_facilities"));
    EXPECT_EQ(yunyou::collect_flight(game()), nullptr);
    // The refusal is silent: not even a tip is added. The detail also stays open, which the second
    // tap further down relies on.
    EXPECT_EQ(game().shown_tips().size(), tips_before) << tips();
    EXPECT_NE(game().dialogs().dialog("item_detail_dialog"), nullptr);
    yunyou::set_transaction_busy(game(), false);

    session->wait(0.4);  // past the click rate limit
    ASSERT_TRUE(session->tap_path("ItemDetailDialog/ContentRoot/ActionButton", why)) << why;
    const Dict facilities = state().get_dict("sect_facilities");
    EXPECT_EQ(facilities.get_int("furnace"), 2) << tips();
    EXPECT_EQ(items::inventory_index_for_instance_id(state(), "1"), -1);
    ASSERT_NE(yunyou::collect_flight(game()), nullptr);
    EXPECT_TRUE(yunyou::transaction_busy(game()));
    // The tier-3 furnace would install too, but not while the flight plays.
    const Dict mid = state().duplicate(true);
    // Calls the action directly instead of tapping, so the guard is shown to sit in the action
    // itself and not merely in the button or the open dialog.
    treasury::run_item_detail_action(game(), "use_furnace",
                                     items::item_by_id("alchemy_material_03_01"),
                                     Dict{{"instance_id", "2"}});
    EXPECT_EQ(state().get("sect_facilities"), mid.get("sect_facilities"));
    EXPECT_EQ(state().get("inventory_items"), mid.get("inventory_items"));

    // Frame by frame, where the flying icon last stood before the flight ended.
    Rect2 last;
    // The icon's place is read before each step, because the icon disappears together with the
    // flight. What remains in last is the final position seen, and it can be held against the tab
    // afterwards.
    for (int i = 0; i < 600 && yunyou::collect_flight(game()); ++i) {
        if (CanvasLayer* layer = yunyou::collect_flight(game()))
            if (auto* icon = dynamic_cast<Control*>(layer->find_child("FlyingRelic1", true));
                icon && icon->is_visible_in_tree())
                last = icon->get_global_rect();
        session->frames(1);
    }
    EXPECT_EQ(yunyou::collect_flight(game()), nullptr);
    EXPECT_FALSE(yunyou::transaction_busy(game()));
    EXPECT_EQ(game().dialogs().dialog("item_detail_dialog"), nullptr);
    Control* sect_tab = game().main_screen_control("BottomTabs/SectButton");
    ASSERT_NE(sect_tab, nullptr);
    const Rect2 goal = sect_tab->get_global_rect();
    EXPECT_NEAR(last.position.x, goal.position.x, 1.0);
    EXPECT_NEAR(last.position.y, goal.position.y, 1.0);
    EXPECT_NEAR(last.size.x, goal.size.x, 1.0);
    EXPECT_NEAR(last.size.y, goal.size.y, 1.0);
    EXPECT_EQ(state().get_dict("sect_facilities").get_int("furnace"), 2) << "installed once";
    EXPECT_NE(items::inventory_index_for_instance_id(state(), "2"), -1);
}

TEST(RelicPageTest, CardsRunByFootprintAndTheWarningsNameTheRelic) {
    // The ids do not run by number: 6 comes before 3 and 7 before 4, since the footprint decides
    // the order first. Sorting by id alone would break the layout this list fixes.
    EXPECT_EQ(yunyou::sorted_ids("red"),
              (std::vector<std::string>{"loot_top_red_1", "loot_top_red_2", "loot_top_red_6",
                                        "loot_top_red_3", "loot_top_red_7", "loot_top_red_4",
                                        "loot_top_red_8", "loot_top_red_5", "loot_top_red_9",
                                        "loot_top_red_10"}));
    EXPECT_EQ(yunyou::sorted_ids("rainbow").front(), "loot_top_rainbow_1");
    EXPECT_EQ(yunyou::sorted_ids("rainbow").back(), "loot_top_rainbow_10");
    EXPECT_EQ(yunyou::effect_lines(yunyou::normalize(Dict())),
              std::vector<std::string>{"尚未激活珍品效果"});
    const Dict state;
    // An empty state has collected nothing, so selling this relic would give up a chance to raise
    // it. An item outside the relic catalog gets an empty text, meaning no warning.
    EXPECT_EQ(yunyou::sale_warning(state, Dict{{"definition_id", "loot_top_red_1"}}),
              "此藏品尚未满阶，出售后失去本件收藏机会。");
    EXPECT_EQ(yunyou::sale_warning(state, Dict{{"definition_id", "luck_accessory_01"}}), "");
    EXPECT_EQ(yunyou::warmup_total(), 29);
}

}  // namespace
}  // namespace veltmar::yunyou
