// The exclusion list: who is listed and marked, the filter tabs, Save and Cancel, and the
// gesture over the card list (taps toggle, drags scroll, other pointers are swallowed).

#include <gtest/gtest.h>

#include "auto_xunyuan/auto_xunyuan_exclusion_dialog.h"
#include "auto_xunyuan/auto_xunyuan_panel.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "engine/containers.h"
#include "engine/input.h"
#include "engine/widgets.h"
#include "game/auto_xunyuan/auto_xunyuan_game_fixture.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "sect/roster_rules.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_settings_dialog.h"

namespace veltmar::auto_xunyuan {
namespace {

// Drives the exclusion dialog inside a running game and checks what it shows, what it hands back
// on Save and how it treats raw pointer events. A test adds members first, then calls open_list(),
// which goes through the settings dialog and its automatic panel and also fills `panel`. Cards are
// found by registry number, and a null card is how a test proves that somebody is not listed. Two
// coordinate spaces meet here: touch_path() takes points of the dialog and converts them, while
// events given to handle_gesture() directly carry global points.
class AutoXunyuanExclusionTest : public AutoXunyuanGameTest {
  protected:
    AutoXunyuanExclusionTest() : AutoXunyuanGameTest("auto-xunyuan-list") {}

    // The list opened from the panel, as the player opens it.
    AutoXunyuanExclusionDialog* open_list() {
        game().open_feature("settings", Dict());
        session->frames(3);
        auto* d =
            dynamic_cast<xunyuan::XunyuanSettingsDialog*>(game().dialogs().dialog("notice_dialog"));
        // A null return covers both a missing settings dialog and a missing panel, so callers
        // assert the result before they touch the list.
        if (!d) return nullptr;
        d->select_mode(true);
        session->frames(2);
        panel = dynamic_cast<AutoXunyuanPanel*>(d->auto_panel());
        if (!panel) return nullptr;
        panel->open_exclusion_list();
        session->frames(5);
        return panel->exclusion_dialog();
    }

    // Looked up anew on every call, because taking a mark off under the selected tab removes the
    // card and a kept pointer would go stale.
    Control* card(AutoXunyuanExclusionDialog* d, int64_t registry) {
        return d->get_node_as<Control>("Content/CharacterScroll/CharacterGrid/" +
                                       xunyuan::picker::card_name(registry));
    }
    // The result is global. A person without a card gives a default Vector2 and not an error, so
    // the card must be known to exist before the point is used.
    Vector2 centre(AutoXunyuanExclusionDialog* d, int64_t registry) {
        Control* c = card(d, registry);
        return c ? c->get_global_rect().center() : Vector2{};
    }
    float scroll(AutoXunyuanExclusionDialog* d) {
        return d->character_scroll()->get_scroll_vertical();
    }
    // Press, moves and release of one finger (or the mouse with finger -1), at points of
    // the dialog's own coordinates (the dialog may be drawn scaled).
    void touch_path(AutoXunyuanExclusionDialog* d, std::vector<Vector2> local, int finger = 0,
                    bool cancel_release = false) {
        // The path must hold at least one point: the first is the press and the last is also the
        // release. A path {la, la} therefore plays a press, a move of no length and a release.
        std::vector<Vector2> points;
        for (Vector2 p : local) points.push_back(d->get_global_transform().xform(p));
        auto press = [&](Vector2 at, bool down) {
            return finger < 0 ? InputEvent::mouse_button(at, down)
                              : InputEvent::touch(at, down, finger);
        };
        d->handle_gesture(press(points.front(), true));
        for (size_t i = 1; i < points.size(); ++i)
            d->handle_gesture(
                finger < 0 ? InputEvent::mouse_motion(points[i])
                           : InputEvent::touch_drag(points[i], points[i] - points[i - 1], finger));
        // The release happens where the last move ended, and the cancel flag is put on this event
        // alone, so a cancelled touch looks normal until the finger lifts.
        InputEvent up = press(points.back(), false);
        up.canceled = cancel_release;
        d->handle_gesture(up);
    }

    AutoXunyuanPanel* panel = nullptr;
};

TEST_F(AutoXunyuanExclusionTest, ListsTheLivingAndMarksTheStoredList) {
    // Steps run from 11 for member 2 to 26 for member 7, so the members differ in strength and the
    // order by power can be told apart from the order by number.
    for (int64_t r = 2; r <= 7; ++r) add_member(r, 5 + static_cast<int>(r) * 3);
    for (int64_t r : {3, 4, 6}) member(r).set(EXCLUDED_KEY, true);
    // add_member() has already put this person in the roster; the keys set below count only
    // because the returned Dict shares its data with the roster's entry.
    Dict dead = add_member(9, 30);
    dead.set("deceased", true);
    dead.set(EXCLUDED_KEY, true);
    // The rival is alive and unmarked, so the post alone must keep this one off the list.
    add_member(10, 30).set("member_post", RIVAL_DUELIST_POST);
    AutoXunyuanExclusionDialog* d = open_list();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->people().size(), 7u) << "the leader and six members";
    EXPECT_EQ(card(d, 9), nullptr);
    EXPECT_EQ(card(d, 10), nullptr);
    EXPECT_FALSE(d->is_selected(9));
    for (int64_t r : {3, 4, 6}) {
        auto* mark = card(d, r)->get_node_as<SelectionMark>("SelectionMark");
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->selected) << r;
    }
    EXPECT_FALSE(card(d, 2)->get_node_as<SelectionMark>("SelectionMark")->selected);
    // Four people carry the stored mark, but the dead one is not counted, which leaves 3.
    EXPECT_EQ(d->get_node_as<Label>("Content/SelectedCount")->get_text(), "已选3人不参与自主寻缘");
    d->select_filter(true);
    session->frames(2);
    std::vector<int64_t> shown;
    for (const Dict& p : d->people()) shown.push_back(p.get_int("registry_no"));
    // This check is about who is shown, so the numbers are sorted. The order itself is compared
    // further down with an unsorted copy.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int64_t>{3, 4, 6}));
    // The saved list follows the list's order (power, high first), and the dead lose the mark.
    std::vector<int64_t> order;
    for (const Dict& p : d->people()) order.push_back(p.get_int("registry_no"));
    std::vector<int64_t> emitted;
    int saves = 0;
    d->saved.connect([&](const std::vector<int64_t>& list) {
        emitted = list;
        ++saves;
    });
    // The second call must not emit again, or the panel would store the list twice.
    d->save();
    d->save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(emitted, order);
    // The frames give the panel time to receive the list and write the marks. Member 9 was not in
    // the emitted list and so ends without one.
    session->frames(30);
    EXPECT_FALSE(member(9).has(EXCLUDED_KEY));
    for (int64_t r : {3, 4, 6}) EXPECT_TRUE(member(r).get_bool(EXCLUDED_KEY)) << r;
}

TEST_F(AutoXunyuanExclusionTest, SelectedTabEmptiesAndCancelAfterSaveDoesNothing) {
    for (int64_t r = 2; r <= 4; ++r) add_member(r, 10 * static_cast<int>(r));
    AutoXunyuanExclusionDialog* d = open_list();
    ASSERT_NE(d, nullptr);
    // Nobody is marked yet, so the selected tab has no cards and the empty label takes their
    // place.
    d->select_filter(true);
    EXPECT_TRUE(d->get_node_as<Control>("Content/EmptyLabel")->is_visible());
    d->select_filter(false);
    EXPECT_FALSE(d->get_node_as<Control>("Content/EmptyLabel")->is_visible());
    dynamic_cast<BaseButton*>(card(d, 2))->emit_click();
    dynamic_cast<BaseButton*>(card(d, 3))->emit_click();
    d->select_filter(true);
    EXPECT_EQ(d->people().size(), 2u);
    dynamic_cast<BaseButton*>(card(d, 2))->emit_click();  // taken off: its card goes
    EXPECT_EQ(card(d, 2), nullptr);
    EXPECT_EQ(d->people().size(), 1u);
    EXPECT_EQ(scroll(d), 0);
    int closes = 0;
    // Save and Cancel follow with no frame in between, so the dialog is still there to take the
    // second press and has to ignore it by its own state.
    d->close_requested.connect([&] { ++closes; });
    d->save();
    dynamic_cast<BaseButton*>(d->get_node_as<Control>("Content/CancelButton"))->emit_click();
    EXPECT_EQ(closes, 0) << "nothing after Save";
    EXPECT_TRUE(
        dynamic_cast<BaseButton*>(d->get_node_as<Control>("Content/SaveButton"))->is_disabled());
}

TEST_F(AutoXunyuanExclusionTest, GesturesTapDragAndSwallow) {
    // Twenty members and the leader make 21 cards, three to a row in seven rows.
    for (int64_t r = 2; r <= 21; ++r) add_member(r, 5 + static_cast<int>(r));
    AutoXunyuanExclusionDialog* d = open_list();
    ASSERT_NE(d, nullptr);
    session->frames(3);
    ASSERT_GT(d->max_scroll(), 300) << "seven rows of cards scroll";
    // The first two people sit in the top row, so both cards are in view while the list is
    // scrolled to 0.
    const int64_t a = d->people()[0].get_int("registry_no");
    const int64_t b = d->people()[1].get_int("registry_no");
    // Positions taken from controls are global, but registry_at() and touch_path() want the
    // dialog's own points. If the dialog were drawn at half size, 8 px here would be 4 px on the
    // screen.
    const Transform2D to_local = d->get_global_transform().affine_inverse();
    const Vector2 pa = centre(d, a), pb = centre(d, b);
    const Vector2 la = to_local.xform(pa);
    ASSERT_EQ(d->registry_at(la), a);

    // `toggles` tells whether the mark of card a flips, and `scrolled` is the offset expected at
    // the end, counted from 0.
    struct Row {
        const char* what;
        std::vector<Vector2> points;
        int finger;
        bool cancel;
        bool toggles;
        float scrolled;
    };
    // The corner is the card's bottom right, so 6 across and 10 down lands in the space between
    // the cards.
    const Vector2 gap = to_local.xform(card(d, a)->get_global_rect().end()) + Vector2{6, 10};
    // The limit lies between 8 and 9 px. Once passed, the whole distance counts: a finger moving
    // up by 9 scrolls by 9, not by 1.
    const Row rows[] = {
        {"a tap", {la, la}, 0, false, true, 0},
        {"8 px is still a tap", {la, la + Vector2{8, 0}, la + Vector2{8, 0}}, 0, false, true, 0},
        {"9 px is a drag", {la, la + Vector2{0, -9}, la + Vector2{0, -9}}, 0, false, false, 9},
        {"a cancelled touch", {la, la}, 0, true, false, 0},
        {"the gap between cards", {gap, gap}, 0, false, false, 0},
        {"a mouse click", {la, la}, -1, false, true, 0},
    };
    for (const Row& r : rows) {
        session->frames(15);  // past the cards' click rate limit
        d->scroll_to(0);
        // Marks carry over from row to row, so a row is judged by whether the mark changed and not
        // by its value.
        const bool before = d->is_selected(a);
        touch_path(d, r.points, r.finger, r.cancel);
        EXPECT_EQ(d->is_selected(a) != before, r.toggles) << r.what;
        EXPECT_EQ(scroll(d), r.scrolled) << r.what;
    }

    // A second finger and the mouse's mirror of the touch do nothing while a touch lasts.
    session->frames(15);
    d->scroll_to(0);
    const bool a_before = d->is_selected(a), b_before = d->is_selected(b);
    // This finger stays down until its release further below. Everything sent in between must
    // return true, meaning it was taken, yet change nothing.
    d->handle_gesture(InputEvent::touch(pa, true, 0));
    EXPECT_TRUE(d->handle_gesture(InputEvent::touch(pb, true, 1)));
    EXPECT_TRUE(d->handle_gesture(InputEvent::touch_drag(pb + Vector2{0, -60}, {0, -60}, 1)));
    EXPECT_TRUE(d->handle_gesture(InputEvent::touch(pb, false, 1)));
    EXPECT_TRUE(d->handle_gesture(InputEvent::mouse_button(pb, true)));
    EXPECT_TRUE(d->handle_gesture(InputEvent::mouse_button(pb, false)));
    EXPECT_TRUE(d->handle_gesture(InputEvent::wheel_at(pb, {0, -1})));
    d->handle_gesture(InputEvent::touch(pa, false, 0));
    EXPECT_EQ(scroll(d), 0);
    EXPECT_EQ(d->is_selected(b), b_before);
    // The first finger never moved, so its release is still a tap in spite of the events in
    // between.
    EXPECT_NE(d->is_selected(a), a_before) << "the first finger's tap counts";

    // The wheel: 80 a step, within 0 .. the end.
    EXPECT_TRUE(d->handle_gesture(InputEvent::wheel_at(pa, {0, -1})));
    EXPECT_EQ(scroll(d), 80);
    // Two steps up from 80 would reach -80, so the offset has to stop at 0.
    d->handle_gesture(InputEvent::wheel_at(pa, {0, 1}));
    d->handle_gesture(InputEvent::wheel_at(pa, {0, 1}));
    EXPECT_EQ(scroll(d), 0);
    // Thirty steps ask for 2400, which is past the end of this list.
    for (int i = 0; i < 30; ++i) d->handle_gesture(InputEvent::wheel_at(pa, {0, -1}));
    EXPECT_EQ(scroll(d), d->max_scroll());

    // A long drag follows the finger the whole way, clamped.
    d->scroll_to(0);
    // Moves of 20 and then 100 more add up to 120, so the part that turns the press into a drag is
    // not lost.
    touch_path(d, {la, la + Vector2{0, -20}, la + Vector2{0, -120}});
    EXPECT_EQ(scroll(d), 120);

    // Presses outside the area, or on a tab, are left to the controls.
    Control* tab = d->get_node_as<Control>("Content/SelectedMembersButton");
    // False means the event was not taken, which lets the tab button react to the press itself.
    EXPECT_FALSE(d->handle_gesture(InputEvent::touch(tab->get_global_rect().center(), true, 0)));
    EXPECT_FALSE(d->handle_gesture(InputEvent::touch({20, 600}, true, 0)));
    EXPECT_FALSE(d->gesture_area_contains({700, 1200}));
}

}  // namespace
}  // namespace veltmar::auto_xunyuan
