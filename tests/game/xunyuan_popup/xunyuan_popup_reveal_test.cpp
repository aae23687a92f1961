// The staged reveal with interface effects on: the growing frame and its stages, the tap that
// speeds it up, the rolls and the bar's climb with its flashes, cancels and the close; and a
// seeded property: random setups, taps, cancels and closes never let an old sequence act.

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/effects/canvas_effects.h"
#include "game/xunyuan_popup/xunyuan_popup_fixture.h"
#include "people/cultivation_rules.h"
#include "ui/node_util.h"
#include "ui/ui_effects.h"

namespace veltmar::game_test {
namespace {

using xunyuan_popup::XunyuanTemplateDialog;

Dict rain_template(int rarity, int choices) {
    Array list;
    const char* texts[] = {"避雨", "冒雨赶路", "搭棚", "请人送伞"};
    for (int i = 0; i < choices; ++i)
        list.push_back(Value(Dict{{"text", texts[i % 4]}, {"cost", "none"}, {"effects", Dict()}}));
    return Dict{{"id", "test_rain"},
                {"name", "山口遇雨"},
                {"rarity", rarity},
                {"entry", "{actor}在山口遇雨，雨声渐密，远处有人撑伞而来。"},
                {"nodes", Dict{{"start", Dict{{"choices", list}}},
                               {"deep", Dict{{"entry", "洞里很暗。"}, {"choices", list}}}}}};
}

class XunyuanPopupRevealTest : public XunyuanPopupFixture {
  protected:
    void SetUp() override {
        XunyuanPopupFixture::SetUp();
        ui::set_ui_effects_override(true);
    }
    Control* bottom(XunyuanTemplateDialog* d) {
        return d->get_node_as<Control>("FramePieces/BottomPiece");
    }
    std::vector<Control*> buttons(XunyuanTemplateDialog* d) {
        std::vector<Control*> out;
        if (auto* box = d->get_node_as<Control>("SceneContent/ChoiceButtons"))
            for (const auto& c : box->children()) out.push_back(c->as_control());
        return out;
    }
    // Frames until the reveal ends (or `limit`), checking that the frame only grows.
    int run_reveal(XunyuanTemplateDialog* d, int limit = 600) {
        float last = bottom(d)->get_position().y;
        int64_t token = d->content_sequence_token();
        for (int i = 0; i < limit; ++i) {
            if (!d->reveal_in_progress()) return i;
            session->frames(1);
            if (d->content_sequence_token() != token) return i;
            float y = bottom(d)->get_position().y;
            EXPECT_GE(y + 0.01f, last) << "the frame shrank in a reveal";
            EXPECT_LE(y, d->sequence_final_bottom_y() + 0.51) << "the frame passed its place";
            last = y;
        }
        return limit;
    }
    Dict climb_result(int ranks) {
        int64_t step = people::current_small_level(leader());
        int64_t before = people::cultivation_exp_for_step(step) + 10;
        int64_t after = people::cultivation_exp_for_step(step + ranks) + 20;
        return Dict{
            {"summary", "修为精进。"},
            {"stat_changes",
             Array{Value(Dict{{"label", "悟性"}, {"before", 40}, {"after", 60}, {"delta", 20}})}},
            {"exp_changes", Array{Value(Dict{{"delta", after - before},
                                             {"before_effective", before},
                                             {"after_effective", after},
                                             {"before_step", step},
                                             {"after_step", step + ranks}})}},
            {"before_snapshot", Dict{{"small_level", step}}}};
    }
};

TEST_F(XunyuanPopupRevealTest, TheChoicePageGrowsStageByStage) {
    auto* d = open_popup();
    show_choice(d, rain_template(4, 3));
    ASSERT_TRUE(d->reveal_in_progress());
    const Control* top = d->get_node_as<Control>("FramePieces/TopPiece");
    // Collapsed: the bottom roll right under the top roll, the body untyped, buttons off.
    EXPECT_NEAR(bottom(d)->get_position().y, top->get_position().y + top->get_size().y, 1.0);
    auto* body = d->get_node_as<RichTextLabel>("SceneContent/BodyLabel");
    EXPECT_EQ(body->visible_characters, 0);
    for (Control* b : buttons(d)) {
        EXPECT_TRUE(dynamic_cast<BaseButton*>(b)->is_disabled());
        EXPECT_FLOAT_EQ(b->modulate.a, 0.0f);
    }
    // At speed 1: one frame, the header 0.3 s, the typing of 29 characters (1.015 s) and
    // three buttons of 0.3 s, about 2.25 s in all.
    int frames = run_reveal(d);
    EXPECT_GT(frames, 120);
    EXPECT_LT(frames, 170);
    EXPECT_FALSE(d->reveal_in_progress());
    EXPECT_NEAR(bottom(d)->get_position().y, d->sequence_final_bottom_y(), 0.6);
    EXPECT_EQ(body->visible_characters, -1);
    for (Control* b : buttons(d)) {
        EXPECT_FALSE(dynamic_cast<BaseButton*>(b)->is_disabled());
        EXPECT_FLOAT_EQ(b->modulate.a, 1.0f);
        // Choice buttons sit in their box and never move.
        EXPECT_FALSE(b->get_meta("xunyuan_button_appear_uses_position").as_bool());
    }
    // The middle paper is no longer clipped; the glow bakes once the frame stands still.
    EXPECT_EQ(canvas_effects(d->get_node_as<Control>("FramePieces/MiddlePiece01")), nullptr);
    session->frames(4);
    EXPECT_TRUE(d->contour_bake().use_cached_glow());
}

// While the frame grows, the contour glow beside the visible paper is there, about as strong
// as beside the finished frame, at every height of the paper shown (no gap, no hard edge).
TEST_F(XunyuanPopupRevealTest, TheGlowFollowsThePaperWhileTheFrameGrows) {
    auto* d = open_popup();
    show_choice(d, rain_template(6, 3));
    const Control* top = d->get_node_as<Control>("FramePieces/TopPiece");
    const Control* middle = d->get_node_as<Control>("FramePieces/MiddlePiece01");
    auto* glow = d->get_node_as<Control>("BackEffects/PopupOuterGlow");
    ASSERT_TRUE(top && middle && glow);
    const float start = top->get_position().y + top->get_size().y;
    // Half way down its run.
    for (int i = 0; i < 400 && d->reveal_in_progress(); ++i) {
        if (bottom(d)->get_position().y > start + (d->sequence_final_bottom_y() - start) * 0.5)
            break;
        session->frames(1);
    }
    ASSERT_TRUE(d->reveal_in_progress());
    const float paper_bottom = bottom(d)->get_position().y;
    ASSERT_GT(paper_bottom - start, 150.0f);
    // The bottom roll stands on a whole screen pixel row; the middle paper shows down to its
    // top plus the join overlap (3 units, or 2 screen pixels when more), over its height.
    const float row = bottom(d)->get_global_transform().origin.y;
    EXPECT_NEAR(row, std::round(row), 1e-3);
    const double overlap = std::max(3.0, 2.0 / d->get_global_transform().y.y);
    const double ratio = std::clamp(
        (paper_bottom - middle->get_position().y + overlap) / middle->get_size().y, 0.0, 1.0);
    ASSERT_LT(ratio, 1.0);
    EXPECT_NEAR(middle->get_meta("reveal_ratio").as_float(-1), ratio, 1e-4);
    const CanvasEffects* clip = canvas_effects(middle);
    ASSERT_TRUE(clip && clip->clip_below_y);
    EXPECT_NEAR(*clip->clip_below_y,
                middle->get_global_transform()
                    .xform(Vector2{0, static_cast<float>(ratio * middle->get_size().y)})
                    .y,
                0.01);
    // Canvas points just outside the paper's left edge, from high to low on the paper shown.
    std::vector<Vector2> beside;
    for (float k : {0.2f, 0.4f, 0.6f, 0.8f})
        beside.push_back(d->get_global_transform().xform(
            Vector2{middle->get_position().x - 12.0f, start + (paper_bottom - start) * k}));
    // The glow's light at a point: the picture with it less the picture without it.
    auto light = [&](const Vector2& at) {
        const Image with = session->capture_image();
        glow->hide();
        const Image without = session->capture_image();
        glow->show();
        int sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += with.pixel(static_cast<int>(at.x), static_cast<int>(at.y))[c] -
                   without.pixel(static_cast<int>(at.x), static_cast<int>(at.y))[c];
        return sum;
    };
    std::vector<int> moving;
    for (const Vector2& at : beside) moving.push_back(light(at));
    for (int i = 0; i < 600 && d->reveal_in_progress(); ++i) session->frames(1);
    session->frames(6);
    ASSERT_FALSE(d->reveal_in_progress());
    for (size_t i = 0; i < beside.size(); ++i) {
        const int finished = light(beside[i]);
        SCOPED_TRACE(i);
        ASSERT_GT(finished, 15) << "the finished frame glows there";
        EXPECT_GE(moving[i], finished / 2) << "no glow beside the paper while it grows";
        EXPECT_LE(moving[i], finished * 3 / 2) << "two glows laid over each other";
    }
}

TEST_F(XunyuanPopupRevealTest, ATapSpeedsTheRevealUpAndPressesNothing) {
    auto* d = open_popup();
    show_choice(d, rain_template(3, 3));
    session->frames(20);
    ASSERT_TRUE(d->reveal_in_progress());
    // On a button that has not appeared yet: the tap is taken by the reveal.
    session->tap_point(buttons(d)[0]->get_global_rect().center());
    session->frames(1);
    EXPECT_DOUBLE_EQ(d->reveal_speed(), 3.0);
    EXPECT_TRUE(flow.requested.empty());
    EXPECT_EQ(game().dialogs().dialog("xunyuan_dialog"), d);
    session->tap_point({375, 100});
    EXPECT_DOUBLE_EQ(d->reveal_speed(), 3.0);
    int frames = run_reveal(d);
    EXPECT_LT(frames, 60);
    // Once finished a tap reaches the button again.
    session->tap_point(buttons(d)[0]->get_global_rect().center());
    session->frames(2);
    EXPECT_EQ(flow.requested.size(), 1u);
}

TEST_F(XunyuanPopupRevealTest, ANewNodeCancelsTheOldSequence) {
    auto* d = open_popup();
    show_choice(d, rain_template(5, 3));
    session->frames(30);
    d->accelerate_reveal_sequence();
    int64_t token = d->content_sequence_token();
    show_choice(d, rain_template(5, 2), "deep", Dict{{"text", "入洞"}});
    EXPECT_GT(d->content_sequence_token(), token);
    EXPECT_DOUBLE_EQ(d->reveal_speed(), 1.0);
    const Control* top = d->get_node_as<Control>("FramePieces/TopPiece");
    EXPECT_NEAR(bottom(d)->get_position().y, top->get_position().y + top->get_size().y, 1.0);
    run_reveal(d);
    EXPECT_FALSE(d->reveal_in_progress());
    EXPECT_EQ(buttons(d).size(), 2u);
}

TEST_F(XunyuanPopupRevealTest, ResultRowsRollAndTheBarClimbsWithAFlashPerRank) {
    auto* d = open_popup();
    show_result(d, rain_template(4, 0), climb_result(3));
    ASSERT_TRUE(d->reveal_in_progress());
    Control* root = d->get_node_as<Control>("SceneContent/SettlementResultContent");
    auto* after = root->get_node_as<Label>("SettlementStatRow00/AfterValue");
    EXPECT_EQ(after->get_text(), "40");
    auto* confirm = root->get_node_as<BaseButton>("SettlementConfirmButton");
    EXPECT_TRUE(confirm->is_disabled());
    int64_t step = people::current_small_level(leader());
    auto* realm = root->get_node_as<Label>("CurrentRealmRow/CurrentRealmValue");
    EXPECT_EQ(realm->get_text(), people::jianghu_detailed_label_from_small_level(step));
    // The role card and the outcome line come first, as one plain block: a 0.14 s fade.
    Node* summary = root->find_child("SettlementSummary");
    ASSERT_NE(summary, nullptr);
    auto* opening = summary->get_parent()->as_control();
    ASSERT_NE(opening, root);
    EXPECT_EQ(opening->modulate.a, 0.0f);
    int fading = 0;
    int flashes = 0;
    bool flash_up = false;
    std::vector<std::string> realms{realm->get_text()};
    for (int i = 0; i < 1200 && d->reveal_in_progress(); ++i) {
        session->frames(1);
        if (opening->modulate.a > 0.0f && opening->modulate.a < 1.0f) ++fading;
        bool now = root->get_node("CurrentRealmRow/RealmUpgradeEffect") != nullptr;
        if (now && !flash_up) ++flashes;
        flash_up = now;
        if (realm->get_text() != realms.back()) realms.push_back(realm->get_text());
    }
    EXPECT_NEAR(fading / 60.0, 0.14, 1.5 / 60) << "frames the opening block took to fade in";
    EXPECT_FALSE(d->reveal_in_progress());
    EXPECT_EQ(flashes, 3);
    ASSERT_EQ(realms.size(), 4u);
    EXPECT_EQ(realms.back(), people::jianghu_detailed_label_from_small_level(step + 3));
    EXPECT_EQ(after->get_text(), "60");
    EXPECT_FALSE(confirm->is_disabled());
    // The confirm button dropped into place.
    EXPECT_TRUE(confirm->get_meta("xunyuan_button_appear_uses_position").as_bool());
    EXPECT_EQ(confirm->get_position(),
              confirm->get_meta("xunyuan_button_appear_position").as_vector2());
}

TEST_F(XunyuanPopupRevealTest, ClosingMidRevealRollsUpFromWhereTheFrameIs) {
    auto* d = open_popup();
    show_choice(d, rain_template(6, 3));
    session->frames(40);
    float at = bottom(d)->get_position().y;
    TweenRef close = d->create_scroll_close_tween();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(d->rarity_effects_closing());
    EXPECT_FALSE(d->reveal_in_progress());
    EXPECT_NEAR(bottom(d)->get_position().y, at, 1.0);
    session->frames(30);
    const Control* top = d->get_node_as<Control>("FramePieces/TopPiece");
    EXPECT_NEAR(bottom(d)->get_position().y, top->get_position().y + top->get_size().y, 1.0);
    EXPECT_NEAR(d->get_node_as<Control>("BackEffects")->modulate.a, 0.0f, 1e-3);
}

// Random setups, taps, speed-ups, cancels and closes, each followed by a few frames: no old
// sequence ever moves the frame of a newer page, every page ends finished, and (under the
// sanitizer) nothing resumes into a freed node.
TEST_F(XunyuanPopupRevealTest, SeededRunsNeverLetAnOldSequenceAct) {
    for (uint32_t seed : {11u, 23u, 37u, 41u}) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        XunyuanTemplateDialog* d = open_popup();
        WeakRef<XunyuanTemplateDialog> weak = d->weak_ref<XunyuanTemplateDialog>();
        for (int op = 0; op < 40; ++op) {
            if (!weak.valid()) {
                d = open_popup();
                weak = d->weak_ref<XunyuanTemplateDialog>();
            }
            int kind = pick(7);
            if (std::getenv("XPOPUP_TRACE")) std::printf("seed %u op %d kind %d\n", seed, op, kind);
            switch (kind) {
                case 0:
                case 1:
                    show_choice(d, rain_template(1 + pick(6), pick(5)), pick(2) ? "start" : "deep",
                                Dict{{"text", "入洞"}});
                    break;
                case 2:
                    show_result(d, rain_template(1 + pick(6), 0), climb_result(pick(3)));
                    break;
                case 3:
                    session->tap_point(
                        {static_cast<float>(pick(750)), static_cast<float>(pick(1334))});
                    break;
                case 4:
                    game().dialogs().close_dialog_with_effect(d);
                    break;
                case 5:
                    if (pick(3) == 0) game().dialogs().close_dialog_node(d);
                    break;
                default:
                    d->accelerate_reveal_sequence();
                    break;
            }
            int frames = 1 + pick(25);
            for (int i = 0; i < frames && weak.valid(); ++i) {
                int64_t token = d->content_sequence_token();
                float before = bottom(d) ? bottom(d)->get_position().y : 0;
                bool revealing = d->reveal_in_progress();
                session->frames(1);
                if (!weak.valid() || d->content_sequence_token() != token) break;
                if (revealing && d->reveal_in_progress() && bottom(d)) {
                    EXPECT_GE(bottom(d)->get_position().y + 0.01f, before) << seed << " op " << op;
                }
            }
            // Notices a tap may have opened go away.
            if (Node* notice = game().dialogs().dialog("notice_dialog"))
                game().dialogs().close_dialog_node(notice);
        }
        if (weak.valid() && !d->rarity_effects_closing()) {
            run_reveal(d, 2000);
            EXPECT_FALSE(d->reveal_in_progress()) << seed;
            Control* content = d->get_node_as<Control>("SceneContent");
            ui::walk_tree(content, [&](Node* n) {
                if (auto* b = dynamic_cast<BaseButton*>(n)) {
                    EXPECT_FALSE(b->is_disabled()) << seed << " " << n->get_path();
                }
            });
        }
        if (weak.valid()) game().dialogs().close_dialog_node(d);
        session->frames(3);
        EXPECT_FALSE(weak.valid()) << seed;
    }
}

}  // namespace
}  // namespace veltmar::game_test
