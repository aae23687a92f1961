// The automatic encounters' panel in the settings dialog, its journal pages and links, the
// exclusion list with its gestures, and the character detail's automatic entries.

#include <gtest/gtest.h>

#include "auto_xunyuan/auto_xunyuan_exclusion_dialog.h"
#include "auto_xunyuan/auto_xunyuan_journal_rules.h"
#include "auto_xunyuan/auto_xunyuan_module.h"
#include "auto_xunyuan/auto_xunyuan_panel.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "character/character_detail_dialog.h"
#include "core/utf8.h"
#include "engine/containers.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "game/auto_xunyuan/auto_xunyuan_game_fixture.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "sect/roster_rules.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_settings_dialog.h"

namespace veltmar::auto_xunyuan {
namespace {

// Opens the automatic panel in a real game and compares what its nodes show with the record kept
// in the sect's state. Most tests write the record first and open the panel afterwards, so that it
// is built from those values; others change it through the panel and read the record back. Nodes
// are reached by path through small helpers that tolerate a missing node, so a wrong path fails as
// a comparison. The later tests follow the panel outwards, to the journal, the exclusion list, the
// step that a dialog holds and the character detail.
const Color GAIN = Color::from_html("#155d43", Color());
// LOSS is expected for negative growth and for lifespan spent, even when that is 0. GAIN is
// expected for a growth value of exactly 0 as well.
const Color LOSS = Color::from_html("#b52822", Color());

class AutoXunyuanPanelTest : public AutoXunyuanGameTest {
  protected:
    AutoXunyuanPanelTest() : AutoXunyuanGameTest("auto-xunyuan") {}
    void SetUp() override {
        AutoXunyuanGameTest::SetUp();
        // The base SetUp() has to run first, since it founds the sect whose state is written here.
        state().set("aptitude_jade", int64_t{50});
        state().set("funds", int64_t{100000});
    }

    // A null root gives null, so lookups can be chained without a check at every step.
    static Control* node(Control* root, const std::string& path) {
        return root ? root->get_node_as<Control>(path) : nullptr;
    }
    // The node's own label is tried first, then the painted caption, then the plain button text.
    // If none fits, the returned text names the path, so a failed comparison shows which node was
    // missing.
    static std::string text(Control* root, const std::string& path) {
        if (auto* l = dynamic_cast<Label*>(node(root, path))) return l->get_text();
        // A painted button carries its caption in a label of its own.
        if (auto* l = dynamic_cast<Label*>(node(root, path + "/PaintedLabel")))
            return l->get_text();
        if (auto* b = dynamic_cast<Button*>(node(root, path))) return b->get_text();
        return "<missing " + path + ">";
    }
    // A missing node gives the default Color, not an error.
    static Color colour(Control* root, const std::string& path) {
        Control* c = node(root, path);
        return c ? c->get_theme_color("font_color") : Color();
    }
    // This prefix is for nodes of the panel's main view. The journal page hangs directly under the
    // panel and is addressed without it.
    static std::string list(const std::string& rest) { return "AutoScroll/AutoList/" + rest; }
    // A card's own press, as a tap plays it.
    static void toggle(AutoXunyuanExclusionDialog* d, int64_t registry) {
        auto* card = d->get_node_as<BaseButton>("Content/CharacterScroll/CharacterGrid/" +
                                                xunyuan::picker::card_name(registry));
        // An ASSERT leaves just this helper: the test is marked as failed but the caller runs on.
        ASSERT_NE(card, nullptr) << registry;
        card->emit_click();
    }

    // A journal entry of its own for `registry`.
    static Dict entry(int64_t id, int64_t registry = 2, bool dated = true) {
        // The id is also part of the title, so a row can be traced to its entry: id 41 is titled
        // 试炼41.
        Dict e{{"id", id},
               {"registry", registry},
               {"actor", "林青"},
               {"name", "试炼" + std::to_string(id)},
               {"encounter", "林青行至山门，见一老者独坐石上。"},
               {"steps",
                Array{Dict{{"text", "上前问道"}, {"summary", "林青得老者指点，悟性更进一步。"}}}},
               {"exp", 100}};
        // Without a date the two keys are absent, not 0, which lets a test see how the journal
        // shows such an entry.
        if (dated) {
            e.set("year", 3);
            e.set("month", 4);
        }
        return e;
    }
};

TEST_F(AutoXunyuanPanelTest, FreshRecordReadsAllOff) {
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(panel, list("OverviewSection/MainSwitch/Label")), "已关闭");
    EXPECT_EQ(text(panel, list("OverviewSection/FundsSwitch/Label")), "已关闭");
    auto* funds = dynamic_cast<BaseButton*>(node(panel, list("OverviewSection/FundsSwitch")));
    ASSERT_NE(funds, nullptr);
    // Spending funds depends on the main switch, so its switch is dimmed while that one is off.
    EXPECT_TRUE(funds->is_disabled());
    EXPECT_EQ(text(panel, list("StatusRow/StatusLabel")), "已关闭");
    // Values and keys are matched by index: entry 7, `obtained`, reads 0件, and entry 11,
    // `battle_wins`, shows wins and losses together. Adding a cell means extending both lists and
    // the loop's 12.
    const char* values[] = {"+0", "+0",  "+0",  "+0",  "+0",  "+0",
                            "+0", "0件", "0次", "0次", "0年", "0胜0负"};
    const char* keys[] = {"exp",      "vitality",   "attack",         "defense",
                          "speed",    "initiative", "comprehension",  "obtained",
                          "replaced", "decomposed", "lifespan_spent", "battle_wins"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(
            text(panel, list(std::string("GrowthSection/GrowthGrid/Growth_") + keys[i] + "/Value")),
            values[i])
            << keys[i];
    for (const char* key : RESOURCE_KEYS)
        EXPECT_EQ(text(panel, list(std::string("PendingSection/Pending_") + key + "/Amount")), "0");
    auto* claim = dynamic_cast<BaseButton*>(node(panel, list("ClaimRow/ClaimButton")));
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(claim->is_disabled());
    // Pressing the dimmed funds switch changes nothing.
    funds->emit_click();
    // The fallback is true, so a missing key would fail as well: the record must hold an explicit
    // false.
    EXPECT_FALSE(record().get_bool("allow_funds", true));
}

TEST_F(AutoXunyuanPanelTest, SwitchesWriteTheStateAtOnce) {
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    // The main switch has to come first, because funds cannot be allowed while it is off, as the
    // end of this test shows.
    panel->set_enabled(true);
    panel->set_allow_funds(true);
    EXPECT_TRUE(record().get_bool("enabled"));
    EXPECT_TRUE(record().get_bool("allow_funds"));
    EXPECT_EQ(text(panel, list("OverviewSection/FundsSwitch/Label")), "已开启");
    EXPECT_EQ(text(panel, list("StatusRow/StatusLabel")), STATUS_RUNNING);
    // The save may still be waiting or may already be with the worker by the time this runs, so
    // either state will do.
    EXPECT_TRUE(host().persistence.gameplay_checkpoint_pending ||
                shell::autosave_worker_running(host()))
        << "a checkpoint save follows every change";
    // A queued draw is planted to show that switching off empties the queue and withdraws the
    // leave to spend funds.
    record().get_array("queue").push_back(Dict{{"registry", 1}});
    panel->set_enabled(false);
    EXPECT_FALSE(record().get_bool("allow_funds", true));
    EXPECT_TRUE(record().get_array("queue").empty());
    panel->set_enabled(true);
    EXPECT_FALSE(record().get_bool("allow_funds", true)) << "switching on leaves stones off";
    panel->set_enabled(false);
    panel->set_allow_funds(true);
    EXPECT_FALSE(record().get_bool("allow_funds", true)) << "snaps back while off";
}

TEST_F(AutoXunyuanPanelTest, CountsSkipRivalsAndTheDead) {
    for (int64_t r = 2; r <= 12; ++r) add_member(r);  // with the leader: 12 living
    for (int64_t r : {3, 5, 7})
        sect::find_person_by_registry(host().roster, r).set(EXCLUDED_KEY, true);
    add_member(20).set("member_post", RIVAL_DUELIST_POST);
    Dict dead = add_member(21);
    dead.set("deceased", true);
    dead.set(EXCLUDED_KEY, true);
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    // Twelve living less three marked leaves 9. Counting the rival would give 10, and counting the
    // dead one's mark would give 4 excluded.
    EXPECT_EQ(text(panel, list("OverviewSection/Counts")), "可参与9人 · 已排除3人");
    EXPECT_EQ(text(panel, list("ButtonRow/ExclusionButton")), "不参与名单（3）");
}

TEST_F(AutoXunyuanPanelTest, GrowthValuesCarryTheirColours) {
    // Keys left out of the summary read as 0, which is how lifespan spent gets its value below.
    record().set("summary", Dict{{"attributes", Dict{{"attack", -2}, {"defense", 0}}},
                                 {"exp", 12000},
                                 {"battle_wins", 3},
                                 {"battle_losses", 1}});
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    const std::string cell = list("GrowthSection/GrowthGrid/Growth_");
    EXPECT_EQ(text(panel, cell + "attack/Value"), "-2");
    EXPECT_EQ(colour(panel, cell + "attack/Value"), LOSS);
    EXPECT_EQ(text(panel, cell + "defense/Value"), "+0");
    EXPECT_EQ(colour(panel, cell + "defense/Value"), GAIN);
    EXPECT_EQ(colour(panel, cell + "lifespan_spent/Value"), LOSS) << "red even at 0";
    EXPECT_EQ(text(panel, cell + "exp/Value"), "+1.2万");
    EXPECT_EQ(text(panel, cell + "battle_wins/Value"), "3胜1负");
    EXPECT_EQ(text(panel, cell + "attack/Caption"), "攻击");
    EXPECT_EQ(node(panel, cell + "attack/Value")->tooltip_text, "攻击 -2");
    auto* icon = dynamic_cast<TextureRect*>(node(panel, cell + "battle_wins/Icon"));
    ASSERT_NE(icon, nullptr);
    // The icon's region is checked only if a texture was loaded. With two icons to a row, 11 / 2 =
    // 5 with 1 left over: five heights down and one width across.
    if (icon->texture) {
        EXPECT_EQ(icon->region.position.x, icon->region.size.x)
            << "icon 11 is in the second column";
        EXPECT_EQ(icon->region.position.y, icon->region.size.y * 5) << "and the sixth row";
    }
}

TEST_F(AutoXunyuanPanelTest, ClaimFeedbackLastsUntilASwitchChanges) {
    // The pending amounts are set before the panel opens, so the claim button is already enabled
    // when it is first built.
    record().get_dict("pending").set("funds", int64_t{12000});
    record().get_dict("pending").set("aptitude_jade", int64_t{3});
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    // The stock is read before the claim, so the checks are on what was added and not on fixed
    // totals.
    const int64_t funds = state().get_int("funds"), tokens = state().get_int("aptitude_jade");
    auto* claim = dynamic_cast<BaseButton*>(node(panel, list("ClaimRow/ClaimButton")));
    ASSERT_NE(claim, nullptr);
    ASSERT_FALSE(claim->is_disabled());
    claim->emit_click();
    EXPECT_EQ(state().get_int("funds"), funds + 12000);
    EXPECT_EQ(state().get_int("aptitude_jade"), tokens + 3);
    EXPECT_EQ(text(panel, list("StatusRow/StatusLabel")), "领取成功，资源已入宗门库存");
    EXPECT_EQ(colour(panel, list("StatusRow/StatusLabel")), Color::from_html("#03241a", Color()));
    EXPECT_EQ(node(panel, list("StatusRow/StatusLabel"))->tooltip_text,
              "领取成功：灵石 +1.2万\u3000宗门令 +3");
    EXPECT_EQ(text(panel, list("PendingSection/Pending_funds/Amount")), "0");
    // The button is looked up again, so the check does not rest on the old pointer outliving the
    // refresh after the claim.
    EXPECT_TRUE(
        dynamic_cast<BaseButton*>(node(panel, list("ClaimRow/ClaimButton")))->is_disabled());
    // A visit to the journal must leave the claim message in place; the switch below is what
    // replaces it.
    panel->open_journal();
    panel->close_journal();
    EXPECT_EQ(text(panel, list("StatusRow/StatusLabel")), "领取成功，资源已入宗门库存");
    panel->set_enabled(true);
    EXPECT_EQ(text(panel, list("StatusRow/StatusLabel")), STATUS_RUNNING);
    // Called directly because the button is disabled by now. With nothing pending, the claim
    // answers with a message of its own.
    panel->claim_rewards();
    EXPECT_EQ(panel->claim_feedback(), "暂无可领取资源。");
}

TEST_F(AutoXunyuanPanelTest, EmptyJournalPage) {
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    panel->open_journal();
    // The journal borrows the settings dialog's title and hides its tabs, so closing it has to put
    // the title back.
    EXPECT_EQ(settings()->get_node_as<Label>("TitleLabel")->get_text(), "寻缘日志");
    EXPECT_FALSE(settings()->get_node_as<Control>("Content/ModeTabs")->is_visible());
    // An empty journal still counts as one page, so the counter reads 1 / 1 and not 1 / 0.
    EXPECT_EQ(text(panel, "JournalPage/PageCounter"), "第1 / 1页 · 共0条");
    EXPECT_EQ(text(panel, "JournalPage/PageValue"), "1 / 1");
    EXPECT_EQ(text(panel, "JournalPage/JournalScroll/JournalList/EmptyJournal"),
              "暂无自主寻缘经历。\n开启后，门人将随游戏月份各遇机缘。");
    EXPECT_TRUE(dynamic_cast<BaseButton*>(node(panel, "JournalPage/PrevButton"))->is_disabled());
    EXPECT_TRUE(dynamic_cast<BaseButton*>(node(panel, "JournalPage/NextButton"))->is_disabled());
    panel->close_journal();
    EXPECT_EQ(node(panel, "JournalPage"), nullptr);
    EXPECT_EQ(settings()->get_node_as<Label>("TitleLabel")->get_text(), "寻缘设置");
}

TEST_F(AutoXunyuanPanelTest, JournalOfFortyOneEntriesInThreePages) {
    // The log is filled newest first, so the pages hold entries 41 to 22, 21 to 2, and entry 1
    // alone. The newest is the one without a date.
    Array logs = record().get_array("logs");
    for (int64_t i = 41; i >= 1; --i) logs.push_back(entry(i, 2, i != 41));
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    panel->open_journal();
    EXPECT_EQ(text(panel, "JournalPage/PageCounter"), "第1 / 3页 · 共41条");
    // A page fills in steps: a first batch at once, then a limited number of rows with the frames
    // that follow, until its 20 are there.
    EXPECT_EQ(panel->filled_rows(), JOURNAL_ROWS_AT_ONCE);
    session->frames(1);
    EXPECT_LE(panel->filled_rows(), JOURNAL_ROWS_AT_ONCE + JOURNAL_ROWS_PER_FRAME);
    session->frames(12);
    EXPECT_EQ(panel->filled_rows(), 20);
    auto* row0 = node(panel, "JournalPage/JournalScroll/JournalList/JournalRow_0");
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(text(row0, "Heading/Date"), "0年1月") << "the undated newest entry";
    EXPECT_NE(dynamic_cast<RichTextLabel*>(node(row0, "Heading/Title"))->get_text().find("试炼41"),
              std::string::npos);
    // Kept to compare addresses, which tells a reused page from a new one.
    Control* page = node(panel, "JournalPage");
    panel->turn_page(1);
    EXPECT_EQ(node(panel, "JournalPage"), page) << "twenty rows again: the page is reused";
    EXPECT_EQ(node(panel, "JournalPage/JournalScroll/JournalList/JournalRow_0"), row0);
    EXPECT_EQ(text(panel, "JournalPage/PageCounter"), "第2 / 3页 · 共41条");
    // The reused row now shows entry 21, which has a date, so nothing of entry 41 may be left in
    // it.
    EXPECT_EQ(text(row0, "Heading/Date"), "3年4月");
    panel->turn_page(1);
    session->frames(1);
    EXPECT_NE(node(panel, "JournalPage"), page) << "one row: built afresh";
    EXPECT_EQ(text(panel, "JournalPage/PageCounter"), "第3 / 3页 · 共41条");
    EXPECT_EQ(text(panel, "JournalPage/PageValue"), "3 / 3");
    Control* only = node(panel, "JournalPage/JournalScroll/JournalList/JournalRow_0");
    ASSERT_NE(only, nullptr);
    // The single row must not bring along leftovers of the twenty before it.
    EXPECT_EQ(node(panel, "JournalPage/JournalScroll/JournalList/JournalRow_1"), nullptr);
    EXPECT_FALSE(node(only, "Divider")->is_visible()) << "the page's last row has no divider";
    EXPECT_TRUE(dynamic_cast<BaseButton*>(node(panel, "JournalPage/NextButton"))->is_disabled());
    EXPECT_FALSE(dynamic_cast<BaseButton*>(node(panel, "JournalPage/PrevButton"))->is_disabled());
}

TEST_F(AutoXunyuanPanelTest, LinksOpenTheTooltipAndPeople) {
    Dict sword{{"name", "青锋剑"}, {"major_tier", 2}, {"minor_stage", 3}};
    // Nobody in the roster has number 99, so this entry outlives its actor and its title link has
    // no one to open.
    Dict e = entry(7, 99);
    e.set(
        "items",
        Array{Dict{{"kind", "artifact"}, {"before", Dict()}, {"after", sword}, {"replace", true}}});
    record().get_array("logs").push_back(e);
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    panel->open_journal();
    // The link key is made of entry id 7, item 0 and the side; `before` is empty here, so the new
    // sword is the one to show.
    ASSERT_TRUE(panel->links().has("7:0:new"));
    panel->on_body_link("7:0:new", {40, 300});
    Control* tip = node(panel, "EquipmentTooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->get_position().x, 52, 1) << "just off the pointer";
    panel->on_body_link("7:0:new", {60, 320});
    // One frame passes before the count, so that a replaced tooltip can be gone. The children are
    // counted because a lookup by name would not reveal a second one.
    session->frames(1);
    int tips = 0;
    for (const auto& c : panel->children()) tips += c->get_name() == "EquipmentTooltip";
    EXPECT_EQ(tips, 1) << "one tooltip at a time";
    panel->on_body_link("9:0:new", {60, 320});  // an unknown link does nothing
    // A press outside closes it and goes on.
    session->tap_point(panel->get_global_transform().xform(Vector2{600, 900}));
    session->frames(2);
    EXPECT_EQ(node(panel, "EquipmentTooltip"), nullptr);
    // The actor left the roster: nothing opens; "actor:x" is refused as well.
    const int depth = stack().depth();
    panel->on_title_link("actor:99");
    panel->on_title_link("actor:-1");
    panel->on_title_link("actor:x2");
    session->frames(2);
    EXPECT_EQ(stack().depth(), depth);
    // A member's name opens their own detail, editable, above the panel's dialog.
    const Dict leader = host().roster.leader;
    panel->on_title_link("actor:" + std::to_string(leader.get_int("registry_no")));
    session->frames(5);
    character::CharacterDetailDialog* d = character::character_dialog(game());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->readonly());
    // The check is for the same record, not an equal one: the detail is editable, so a copy would
    // lose the edits.
    EXPECT_TRUE(d->person().same(leader));
    EXPECT_GT(d->get_z_index(), settings()->get_z_index());
}

TEST_F(AutoXunyuanPanelTest, ExclusionListSavesFromThePanel) {
    for (int64_t r = 2; r <= 5; ++r) add_member(r, 10 + static_cast<int>(r));
    AutoXunyuanPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    // Kept in a variable because the name notice_dialog leads to the exclusion list while that is
    // open, and settings() would not find this dialog then.
    xunyuan::XunyuanSettingsDialog* d = settings();
    const int depth = stack().depth();
    panel->open_exclusion_list();
    session->frames(3);
    AutoXunyuanExclusionDialog* list_dialog = panel->exclusion_dialog();
    ASSERT_NE(list_dialog, nullptr);
    panel->open_exclusion_list();  // a second request is ignored
    EXPECT_EQ(stack().depth(), depth + 1);
    // The settings dialog is hidden and not closed, so it can come back with its panel once the
    // list is done.
    EXPECT_FALSE(d->is_visible());
    EXPECT_EQ(stack().dialog("notice_dialog"), list_dialog);
    toggle(list_dialog, 3);
    toggle(list_dialog, 5);
    list_dialog->save();
    session->frames(30);
    EXPECT_EQ(panel->exclusion_dialog(), nullptr);
    EXPECT_TRUE(d->is_visible());
    EXPECT_EQ(stack().dialog("notice_dialog"), d);
    EXPECT_EQ(stack().depth(), depth);
    // The fallback of false lets a member without the key count as not excluded.
    for (int64_t r = 2; r <= 5; ++r)
        EXPECT_EQ(sect::find_person_by_registry(host().roster, r).get_bool(EXCLUDED_KEY, false),
                  r == 3 || r == 5)
            << r;
    EXPECT_EQ(text(panel, list("ButtonRow/ExclusionButton")), "不参与名单（2）");
    // The leader and four members make five, and two marked leave three to take part.
    EXPECT_EQ(text(panel, list("OverviewSection/Counts")), "可参与3人 · 已排除2人");
    // Cancel stores nothing but still refreshes.
    panel->open_exclusion_list();
    session->frames(3);
    ASSERT_NE(panel->exclusion_dialog(), nullptr);
    // Member 2 is marked in the dialog alone; closing without Save has to drop that.
    toggle(panel->exclusion_dialog(), 2);
    game().dialogs().close_top_dialog();  // the back request
    session->frames(30);
    EXPECT_EQ(panel->exclusion_dialog(), nullptr);
    EXPECT_FALSE(sect::find_person_by_registry(host().roster, 2).get_bool(EXCLUDED_KEY, false));
    EXPECT_TRUE(d->is_visible());
}

// Any open dialog holds the step (its pause stops the figures the panel shows); the month
// timer runs on, and the draws a month loses meanwhile are made up after the turn.
TEST_F(AutoXunyuanPanelTest, OpenDialogHoldsTheStep) {
    HostAutoXunyuan& rules_host = auto_xunyuan_host(host());
    EXPECT_FALSE(rules_host.step_held());
    record().set("enabled", true);
    session->frames(2);
    // The later check compares with last_month, so a month must have been scheduled before the
    // dialog opens.
    ASSERT_TRUE(record().has("last_month")) << "the month is scheduled";
    ASSERT_NE(open_panel(), nullptr);
    EXPECT_TRUE(rules_host.step_held());
    const double timer = host().month_timer;
    session->frames(30);
    EXPECT_GT(host().month_timer, timer) << "an open dialog does not stop time";
    // The hold is noted under the month it happened in, the same stamp the record carries.
    EXPECT_EQ(auto_xunyuan_fields(host()).cursor.held_stamp, record().get_int("last_month"));
    stack().close_dialog_node(settings());
    session->frames(2);
    EXPECT_FALSE(rules_host.step_held());
}

// The character detail's experience page tells each automatic encounter first, in its
// one-line form of at most 46 characters.
TEST_F(AutoXunyuanPanelTest, CharacterDetailTellsEachAutomaticEncounter) {
    Dict person = add_member(2);
    // The name has to match the one in the entry's texts, since the one-line form leaves it out
    // where those texts repeat it.
    person.set("name", "林青");
    Dict e = entry(1, 2);
    e.set("name", "山门试炼");
    // The detail reads the person's own history, so nothing needs to be added to the sect's
    // journal.
    person.set(HISTORY_KEY, Array{e});
    game().open_feature("character", Dict{{"person", person}, {"tab", "经历"}, {"animate", false}});
    session->frames(5);
    character::CharacterDetailDialog* d = character::character_dialog(game());
    ASSERT_NE(d, nullptr);
    Control* row = d->get_node_as<Control>(
        "CharacterDetailContent/ExperiencePage/ExperienceScroll/ExperienceRows/ExperienceItem0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->get_node_as<Label>("CategoryLabel")->get_text(), "寻缘");
    // The parsed text is compared because the label's raw text may carry markup.
    const std::string desc = row->get_node_as<RichTextLabel>("DescLabel")->get_parsed_text();
    const std::string told = journal::personal_description(e, "林青");
    // The literal pins the wording, while the comparison below ties it to the page.
    // 林青行至山门，见一老者独坐石上 shrinks to 行至山门: the name is not repeated and the second clause is dropped.
    EXPECT_EQ(told, "林青遭遇了「山门试炼」。行至山门，选择「上前问道」，悟性更进一步，提升实力。");
    // The limit is in characters, not bytes; a Chinese character takes three bytes in UTF-8, so
    // size() would be far too large.
    EXPECT_LE(utf8_length(told), 46u);
    EXPECT_EQ(desc, told);
}

}  // namespace
}  // namespace veltmar::auto_xunyuan
