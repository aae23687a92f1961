// The encounter popup in a running game: its choice page, the taps it hands the flow, its
// result pages, the rarity effects, the headless finished pages, the comparison page's lock
// and the copies it shows.

#include "core/number_formatter.h"
#include "core/record_io.h"
#include "engine/particles.h"
#include "game/xunyuan_popup/xunyuan_popup_fixture.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "xunyuan_popup/xunyuan_popup_border_particles.h"
#include "xunyuan_popup/xunyuan_popup_choice_rules.h"

namespace veltmar::game_test {
namespace {

using xunyuan_popup::XunyuanTemplateDialog;

// Builds a template with two nodes. "start" has only choices and no text of its own, so the
// template's top-level entry is the text the choice page shows for it; "deep" has its own text and
// an empty choice list, for pages that must come out without buttons. The "{actor}" in the default
// entry has to be replaced by the leader's name.
Dict simple_template(int rarity, Array choices, const char* entry = "{actor}在山口遇雨。") {
    return Dict{{"id", "test_rain"},
                {"name", "山口遇雨"},
                {"rarity", rarity},
                {"entry", entry},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}},
                               {"deep", Dict{{"entry", "洞里很暗。"}, {"choices", Array()}}}}}};
}

// The choice's text also serves as its key in these tests: the flow's hidden list and its price
// texts are both filled in by it, so choices on one page need different texts.
Value plain_choice(const char* text, const char* cost = "none") {
    return Value(Dict{{"text", text}, {"cost", cost}, {"effects", Dict()}});
}

class XunyuanPopupDialogTest : public XunyuanPopupFixture {
  protected:
    Control* content(XunyuanTemplateDialog* d) { return d->get_node_as<Control>("SceneContent"); }
    // Names come back in child order, which is the order of the buttons on the page. A page
    // without a ChoiceButtons box gives an empty list, the same as an empty box does.
    std::vector<std::string> button_names(XunyuanTemplateDialog* d) {
        std::vector<std::string> out;
        if (auto* box = d->get_node_as<Control>("SceneContent/ChoiceButtons"))
            for (const auto& c : box->children()) out.push_back(c->get_name());
        return out;
    }
    // Taps the middle of the control's global rectangle, so the touch takes the normal input path
    // instead of calling a handler, then runs two frames for the result to show. The null check
    // ends only this helper; the calling test goes on after it.
    void tap(Control* c) {
        ASSERT_NE(c, nullptr);
        session->tap_point(c->get_global_rect().center());
        session->frames(2);
    }
    // Makes a row whose delta always equals after minus before. The start lies 10 above the total
    // for from_step and the end lies extra above the total for to_step, so exp_row(s, s + 1, 5)
    // runs from total(s) + 10 to total(s + 1) + 5. Keep extra small, or the after total no longer
    // belongs to the step named in after_step.
    Dict exp_row(int64_t from_step, int64_t to_step, int64_t extra) {
        int64_t before = people::cultivation_exp_for_step(from_step) + 10;
        int64_t after = people::cultivation_exp_for_step(to_step) + extra;
        return Dict{{"delta", after - before},
                    {"before_effective", before},
                    {"after_effective", after},
                    {"before_step", from_step},
                    {"after_step", to_step}};
    }
};

TEST_F(XunyuanPopupDialogTest, ChoicePageShowsThreeSortedButtonsAndHandsTapsOn) {
    Dict tpl =
        simple_template(3, Array{plain_choice("冒雨赶路", "high"), plain_choice("避雨"),
                                 plain_choice("搭棚", "low"), plain_choice("请人送伞", "ad")});
    auto* d = open_popup();
    ASSERT_NE(d, nullptr);
    show_choice(d, tpl);
    session->frames(2);
    EXPECT_EQ(d->current_rarity(), 3);
    // A newly shown page must start with this mark cleared; the next-node test sets it by hand and
    // checks that it is cleared again.
    EXPECT_FALSE(d->get_meta("lifespan_choice_committed").as_bool());
    EXPECT_EQ(d->get_meta("visible_story_node").as_string(), "start");
    // Free first, video last and left out: three buttons (siblings' names stay unique).
    EXPECT_EQ(button_names(d),
              (std::vector<std::string>{"ChoiceButton", "ChoiceButton2", "ChoiceButton3"}));
    // Taken by position and not by name, because the position is what sorting decides: 避雨 is
    // second in the template but costs nothing, so it must come first here.
    auto* first = d->get_node_as<Control>("SceneContent/ChoiceButtons")->get_child(0)->as_control();
    auto* label = first->get_node_as<Label>("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "避雨");
    // The body shows the opening with the actor's name, highlighted.
    auto* body = d->get_node_as<RichTextLabel>("SceneContent/BodyLabel");
    ASSERT_NE(body, nullptr);
    // The parsed text carries no markup, so the highlighted name and the plain words after it can
    // be matched as one run.
    EXPECT_NE(body->get_parsed_text().find(leader().get_string("name") + "在山口遇雨。"),
              std::string::npos);
    // Headless: the page shows finished at once.
    EXPECT_FALSE(d->reveal_in_progress());
    EXPECT_FLOAT_EQ(first->modulate.a, 1.0f);
    EXPECT_FALSE(dynamic_cast<BaseButton*>(first)->is_disabled());
    tap(first);
    // Stops the test here if the tap did not arrive, since the next line reads element 0.
    ASSERT_EQ(flow.requested.size(), 1u);
    EXPECT_EQ(flow.requested[0].get_string("text"), "避雨");
    // The title: the template's name.
    auto* title = d->get_node_as<Label>("SceneContent/TitleLabel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "山口遇雨");
}

TEST_F(XunyuanPopupDialogTest, HiddenChoicesStayOutAndPricesShowInTheirLabel) {
    Dict tpl = simple_template(2, Array{plain_choice("献寿"), plain_choice("走开")});
    // Hiding goes by the choice's text. Of the two choices only 献寿 remains, which leaves one
    // button and lets the frame be compact.
    flow.hidden.push_back(Value("走开"));
    flow.cost_texts.set("献寿", "消耗寿命");
    auto* d = open_popup();
    show_choice(d, tpl);
    ASSERT_EQ(button_names(d).size(), 1u);
    auto* label = d->get_node_as<Label>("SceneContent/ChoiceButtons/ChoiceButton/Label");
    ASSERT_NE(label, nullptr);
    // The label is the choice's text, two spaces, then the price text from the flow.
    EXPECT_EQ(label->get_text(), "献寿  消耗寿命");
    // One visible choice and a short body: a compact frame.
    EXPECT_TRUE(d->last_choice_plan().compact);
}

TEST_F(XunyuanPopupDialogTest, AVideoChoiceThatArrivesSaysThereIsNoVideo) {
    // Here the video choice is the only one, so it stays on the page and gets a button name of its
    // own. In the sorted page above, a choice with cost "ad" came after three others and was left
    // out.
    Dict tpl =
        simple_template(2, Array{Value(Dict{{"text", "看个视频"}, {"cost", "ad"}, {"ad", true}})});
    auto* d = open_popup();
    show_choice(d, tpl);
    auto* video = d->get_node_as<Control>("SceneContent/ChoiceButtons/SpecialChoiceButton");
    ASSERT_NE(video, nullptr);
    // The button has to be enabled although there is nothing to play: the notice appears only in
    // answer to a tap.
    EXPECT_FALSE(dynamic_cast<BaseButton*>(video)->is_disabled());
    tap(video);
    // The tap ends in the popup itself, and the flow never hears of this choice.
    EXPECT_TRUE(flow.requested.empty());
    EXPECT_TRUE(session->visible_text_contains("暂无可播放的视频，请稍后再试"));
}

TEST_F(XunyuanPopupDialogTest, NextNodeShowsTheTransitionOnTheSamePopup) {
    Dict tpl = simple_template(2, Array{plain_choice("入洞")});
    auto* d = open_popup();
    show_choice(d, tpl);
    // Read before the second page is shown, so the check below can tell that the same popup moved
    // on to new content. Only growth is required, not a step of exactly one.
    int64_t token = d->content_sequence_token();
    // Stands for a choice made on the first page. If showing the next node left it set, the new
    // page would begin as already committed.
    d->set_meta("lifespan_choice_committed", true);
    show_choice(d, tpl, "deep", Dict{{"text", "入洞"}});
    session->frames(2);
    EXPECT_GT(d->content_sequence_token(), token);
    EXPECT_FALSE(d->get_meta("lifespan_choice_committed").as_bool());
    auto* body = d->get_node_as<RichTextLabel>("SceneContent/BodyLabel");
    ASSERT_NE(body, nullptr);
    // Compared whole, unlike the opening page: the leader's name, the chosen text 入洞, a fixed
    // clause, a space, then the entry of "deep".
    EXPECT_EQ(body->get_parsed_text(),
              leader().get_string("name") + "入洞，眼前局势随之变化。 洞里很暗。");
    // No choices: no buttons, the frame ends 144 under the body.
    EXPECT_TRUE(button_names(d).empty());
}

TEST_F(XunyuanPopupDialogTest, RarityEffectsStayWithTheRarityAndRarityOneHasNone) {
    auto* d = open_popup();
    show_choice(d, simple_template(1, Array{plain_choice("走")}));
    // The BackEffects container is there at rarity 1 too; it just has no children.
    EXPECT_EQ(d->get_node("BackEffects")->get_child_count(), 0);
    show_choice(d, simple_template(4, Array{plain_choice("走")}));
    Node* glow = d->get_node("BackEffects/PopupOuterGlow");
    Node* particles = d->get_node("BackEffects/PopupBorderParticles");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(particles, nullptr);
    ASSERT_NE(d->get_node("BackEffects/PopupTitleGlow"), nullptr);
    auto* halo = dynamic_cast<xunyuan_popup::XunyuanPopupBorderParticles*>(particles);
    EXPECT_EQ(halo->particle_amount(), 87);
    // The same rarity keeps the nodes; another replaces them.
    show_choice(d, simple_template(4, Array{plain_choice("再走"), plain_choice("停")}));
    // Pointer equality shows the nodes were kept, not rebuilt with the same look. The second page
    // differs in its choices, so only the rarity can decide this.
    EXPECT_EQ(d->get_node("BackEffects/PopupOuterGlow"), glow);
    EXPECT_EQ(d->get_node("BackEffects/PopupBorderParticles"), particles);
    show_choice(d, simple_template(6, Array{plain_choice("走")}));
    // Looked up again because the change from 4 to 6 replaces the node; the earlier pointer must
    // not be used from here on.
    auto* red = dynamic_cast<xunyuan_popup::XunyuanPopupBorderParticles*>(
        d->get_node("BackEffects/PopupBorderParticles"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->particle_amount(), 150);
    // Once the frame stands still the glow is shown baked.
    session->frames(4);
    // The popup's bake state and the mark on the glow node must agree, so both are checked.
    EXPECT_TRUE(d->contour_bake().use_cached_glow());
    EXPECT_TRUE(d->get_node("BackEffects/PopupOuterGlow")->get_meta("use_cached_glow").as_bool());
}

TEST_F(XunyuanPopupDialogTest, SettlementShowsEverythingFinishedHeadless) {
    int64_t step = people::current_small_level(leader());
    Dict exp = exp_row(step, step + 2, 30);
    Dict result{
        {"summary", "雨停了，山路上多了一道虹。"},
        {"resource_changes",
         Array{Value(Dict{{"resource", "funds"}, {"delta", -200}, {"source", "choice_cost"}}),
               Value(Dict{{"resource", "funds"}, {"delta", 12345}}),
               Value(Dict{{"resource", "recruit_jade"}, {"delta", 3}})}},
        {"stat_changes",
         Array{Value(Dict{{"label", "悟性"}, {"before", 50}, {"after", 57}, {"delta", 7}}),
               Value(Dict{{"label", "寿元（年）"}, {"before", 80}, {"after", 75}, {"delta", -5}})}},
        {"exp_changes", Array{Value(exp)}},
        {"before_snapshot", Dict{{"small_level", step}, {"jianghu_level", "炼气一层"}}}};
    auto* d = open_popup();
    show_result(d, simple_template(5, Array()), result);
    Control* root = d->get_node_as<Control>("SceneContent/SettlementResultContent");
    ASSERT_NE(root, nullptr);
    // Two resource slots (the price paid never shows), amounts final, green whatever the sign.
    EXPECT_NE(root->get_node("SettlementResourceGroup/ResourceIcon01"), nullptr);
    // Three resource rows went in. The one with source "choice_cost" is dropped before slots are
    // numbered, so the other two take 00 and 01 and there is no 02.
    EXPECT_EQ(root->get_node("SettlementResourceGroup/ResourceIcon02"), nullptr);
    auto* amount = root->get_node_as<Label>("SettlementResourceGroup/ResourceAmount00");
    ASSERT_NE(amount, nullptr);
    // Slot 00 is therefore the 12345 gain and not the -200 price. 12345 / 10000 is 1.2345, shown
    // with two decimals as 1.23万.
    EXPECT_EQ(amount->get_text(), "+1.23万");
    auto* after = root->get_node_as<Label>("SettlementStatRow00/AfterValue");
    ASSERT_NE(after, nullptr);
    // Both stat rows show the final value, for a rise (50 to 57) and for a fall (80 to 75).
    EXPECT_EQ(after->get_text(), "57");
    EXPECT_EQ(root->get_node_as<Label>("SettlementStatRow01/AfterValue")->get_text(), "75");
    // The bar at its end: the final realm, the after total in its window.
    auto* realm = root->get_node_as<Label>("CurrentRealmRow/CurrentRealmValue");
    ASSERT_NE(realm, nullptr);
    EXPECT_EQ(realm->get_text(), people::jianghu_detailed_label_from_small_level(step + 2));
    auto* gain = root->get_node_as<Label>("CultivationProgressSection/ExpGainedValue");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->get_text(), "+" + NumberFormatter::compact(exp.get_int("delta", 0)));
    auto* bar = root->get_node_as<Label>("CultivationProgressSection/ExpProgressValue");
    // The expected text comes from the same window rules, taken at step + 2 and not at the
    // starting step; the after total lies 30 above the total for that step.
    xunyuan_popup::ExpBarShown end = xunyuan_popup::exp_bar_shown(
        exp.get_int("after_effective", 0), xunyuan_popup::cultivation_progress_window(step + 2));
    EXPECT_EQ(bar->get_text(), end.text);
    auto* confirm = root->get_node_as<BaseButton>("SettlementConfirmButton");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->is_disabled());
    EXPECT_FALSE(d->decision_pending());
}

TEST_F(XunyuanPopupDialogTest, TwoCultivationRowsClimbToTheLastRowsEnd) {
    int64_t step = people::current_small_level(leader());
    Dict first = exp_row(step, step + 1, 5);
    Dict second = exp_row(step + 1, step + 3, 40);
    // exp_row starts every row 10 above its step, but the first row ends only 5 above step + 1.
    // The second row is moved to start where the first ends, and its delta is worked out again, so
    // the two form one unbroken climb.
    second.set("before_effective", first.get_int("after_effective", 0));
    second.set("delta", second.get_int("after_effective", 0) - first.get_int("after_effective", 0));
    Dict result{{"summary", "两番所得。"}, {"exp_changes", Array{Value(first), Value(second)}}};
    auto* d = open_popup();
    show_result(d, simple_template(3, Array()), result);
    auto* realm = d->get_node_as<Label>(
        "SceneContent/SettlementResultContent/CurrentRealmRow/CurrentRealmValue");
    ASSERT_NE(realm, nullptr);
    EXPECT_EQ(realm->get_text(), people::jianghu_detailed_label_from_small_level(step + 3));
    auto* gain = d->get_node_as<Label>(
        "SceneContent/SettlementResultContent/CultivationProgressSection/ExpGainedValue");
    // Last end minus first start. As the rows join, this equals the sum of both deltas, and a page
    // counting only one row would show less.
    int64_t total = second.get_int("after_effective", 0) - first.get_int("before_effective", 0);
    EXPECT_EQ(gain->get_text(), "+" + NumberFormatter::compact(total));
}

TEST_F(XunyuanPopupDialogTest, ComparisonPageStaysOpenUntilItsButtonsDecide) {
    Dict current = people::make_personal_item("artifact", 2, 1, 0);
    Dict fresh = people::make_personal_item("artifact", 3, 2, 0);
    // Records as they may come: not normalised yet.
    current.erase("combat_bonuses");
    // Filling the missing field in place would change the record's bytes, which is what the
    // comparison below catches.
    fresh.erase("combat_bonuses");
    // A copy of the leader: what the game does with its own leader meanwhile (its power read
    // for the ranking, say) is not the page's doing.
    Dict person = leader().duplicate(true);
    person.set("equipment", Array{Value(current)});
    Dict result{
        {"summary", "得一柄新剑。"},
        {"item_changes",
         Array{Value(Dict{{"before", current}, {"after", fresh}, {"pending_decision", true}})}}};
    // Encoded before the popup sees anything. Comparing the bytes covers nested values too, such
    // as the item inside the equipment list.
    std::string person_before = encode_cbor(Value(person));
    std::string result_before = encode_cbor(Value(result));
    auto* d = open_popup();
    d->set_meta("xunyuan_choice_locked", false);
    // The popup gets a deep copy here, so writes to its stored result cannot reach the one being
    // compared.
    d->set_meta("xunyuan_result_data", result.duplicate(true));
    // Called directly so that the page works on this test's own person and result, the very
    // objects that were encoded above.
    d->setup_result(&flow, person, simple_template(4, Array()), Dict(), result);
    d->fit_to_design_screen({750, 1334});
    session->frames(2);
    // The page showed both items without writing a record.
    EXPECT_EQ(encode_cbor(Value(person)), person_before);
    EXPECT_EQ(encode_cbor(Value(result)), result_before);
    Control* root = d->get_node_as<Control>("SceneContent/EquipmentResultContent");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->get_node("CurrentEquipmentCard"), nullptr);
    EXPECT_NE(root->get_node("NewEquipmentCard"), nullptr);
    EXPECT_NE(root->get_node("DecomposeEquipmentButton"), nullptr);
    EXPECT_TRUE(d->decision_pending());
    // Back and the backdrop leave it open.
    WeakRef<Node> weak = d->weak_ref();
    // Every way of closing is tried in turn: the dialog manager with either flag, then the back
    // key.
    game().dialogs().close_top_dialog(false);
    game().dialogs().close_top_dialog(true);
    session->back();
    session->frames(3);
    // A popup that did close may already be freed, so the weak reference is checked before d or
    // root is used again.
    ASSERT_TRUE(weak.valid());
    EXPECT_EQ(game().dialogs().dialog("xunyuan_dialog"), d);
    // 替换 goes to the flow with the result and the index.
    tap(root->get_node_as<Control>("ReplaceEquipmentButton"));
    ASSERT_EQ(flow.decisions.size(), 1u);
    // The default of -1 makes a missing index fail instead of passing as 0. The index is the row's
    // place in item_changes.
    EXPECT_EQ(flow.decisions[0].get_int("index", -1), 0);
    EXPECT_TRUE(flow.decisions[0].get_bool("replace", false));
}

TEST_F(XunyuanPopupDialogTest, FirstItemOfAKindOffersOneAcquireButton) {
    Dict fresh = people::make_personal_item("armor", 2, 1, 0);
    // An empty "before" record means nothing is worn in that place: there is nothing to compare or
    // to keep, so the current card and the decompose button are absent.
    Dict result{
        {"item_changes",
         Array{Value(Dict{{"before", Dict()}, {"after", fresh}, {"pending_decision", true}})}}};
    auto* d = open_popup();
    show_result(d, simple_template(3, Array()), result);
    Control* root = d->get_node_as<Control>("SceneContent/EquipmentResultContent");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->get_node("CurrentEquipmentCard"), nullptr);
    EXPECT_EQ(root->get_node("DecomposeEquipmentButton"), nullptr);
    ASSERT_NE(root->get_node("NewEquipmentCard/IncreaseArrow"), nullptr);
    tap(root->get_node_as<Control>("AcquireEquipmentButton"));
    ASSERT_EQ(flow.decisions.size(), 1u);
    // Acquiring reaches the flow as the same decision as replacing, with replace set to true.
    EXPECT_TRUE(flow.decisions[0].get_bool("replace", false));
    // After the decision's own result the settlement page unlocks the popup.
    show_result(d, Dict{{"name", "寻缘所得"}, {"rarity", 3}}, Dict{{"summary", "收下。"}});
    // The same popup now shows a result without a pending item, which ends the lock. Its template
    // has only a name and a rarity, which is enough for a settlement page.
    EXPECT_FALSE(d->decision_pending());
    EXPECT_EQ(d->get_node_as<Label>("SceneContent/TitleLabel")->get_text(), "寻缘所得");
}

TEST_F(XunyuanPopupDialogTest, ARoleCardTapOpensTheDetailAndADragDoesNot) {
    auto* d = open_popup();
    show_choice(d, simple_template(2, Array{plain_choice("走")}));
    Control* hit =
        d->get_node_as<Control>("SceneContent/CharacterHeader/SoloRoleCard/RoleDetailHitArea");
    ASSERT_NE(hit, nullptr);
    // Both drags start at this point and differ only in length: 9 down counts as a drag, 8 still
    // counts as a tap.
    Vector2 at = hit->get_global_rect().center();
    // The longer drag goes first, while no detail dialog is open, so the null check after it means
    // something.
    session->drag(at, at + Vector2{0, 9}, 3);
    session->frames(3);
    EXPECT_EQ(game().dialogs().dialog("character_dialog"), nullptr);
    session->drag(at, at + Vector2{0, 8}, 3);
    session->frames(5);
    EXPECT_NE(game().dialogs().dialog("character_dialog"), nullptr);
}

}  // namespace
}  // namespace veltmar::game_test
