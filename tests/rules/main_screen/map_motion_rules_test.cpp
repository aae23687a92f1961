#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "main_screen/map_motion_rules.h"
#include "main_screen/role_card_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

TEST(RoleCard, TextsAndBadgeGeometry) {
    Dict p{{"member_post", "外门弟子"}, {"name", "林青"}};
    EXPECT_EQ(role_card_title("外务堂弟子", p), "外务堂弟子 林青");
    EXPECT_EQ(role_card_income_text(p, 12345), "+1.23万灵石/月");
    p.set("deceased", true);
    EXPECT_EQ(role_card_income_text(p, 12345), "已圆寂");

    EXPECT_EQ(ready_badge_rect(Rect2(10, 100, 320, 300)), Rect2(10, 100 - 84 * 0.3f, 114, 84));
    Rect2 half = ready_badge_rect(Rect2(0, 0, 160, 150));
    EXPECT_FLOAT_EQ(half.size.x, 57);
    EXPECT_FLOAT_EQ(half.size.y, 42);
}

TEST(RoleCard, LevelUpRisesFadesAndEnds) {
    Rect2 bounds(0, 0, 320, 200);
    LevelUpFrame start = level_up_frame(bounds, 0);
    EXPECT_FLOAT_EQ(start.alpha, 0);
    EXPECT_EQ(start.rect.size, Vector2(118, 129));
    EXPECT_FLOAT_EQ(start.rect.center().y, 100 + 24);
    EXPECT_FLOAT_EQ(level_up_frame(bounds, 0.35).alpha, 1);
    EXPECT_FLOAT_EQ(level_up_frame(bounds, 1.3).alpha, 1);
    EXPECT_NEAR(level_up_frame(bounds, 1.55).alpha, 0.5, 1e-5);
    LevelUpFrame end = level_up_frame(bounds, 1.8);
    EXPECT_TRUE(end.done);
    EXPECT_FLOAT_EQ(end.rect.center().y, 100 - 24);
}

TEST(RoleCard, PendingUpgradesKeepOneEntryPerPerson) {
    PendingRoleUpgrades pending;
    pending.queue(7, 3, 4);
    pending.queue(7, 4, 5);  // rose twice: still one effect
    pending.queue(8, 5, 5);  // no rise
    pending.queue(0, 1, 2);  // no registry number
    pending.queue(9, 1, 3);
    EXPECT_EQ(pending.entries(), (std::vector<int64_t>{7, 9}));
    pending.erase(7);
    EXPECT_EQ(pending.entries(), (std::vector<int64_t>{9}));
}

TEST(Chatter, PopCurveAndPlacement) {
    EXPECT_NEAR(bubble_pop_scale(0), 0.06, 1e-6);
    EXPECT_NEAR(bubble_pop_scale(0.22), 1.16, 1e-6);
    EXPECT_NEAR(bubble_pop_scale(0.34), 0.92, 1e-6);
    EXPECT_NEAR(bubble_pop_scale(0.68), 1.0, 1e-6);
    EXPECT_NEAR(bubble_pop_scale(3.0), 1.0, 1e-6);
    EXPECT_NEAR(bubble_pop_scale(0.11), 0.06 + 1.1 * std::sin(0.5 * 3.14159265 / 2), 1e-5);
    EXPECT_EQ(default_head_position({100, 200}), Vector2(70, 48));
    EXPECT_EQ(bubble_local_rect({70, 48}), Rect2(64, -84, 246, 138));
    EXPECT_TRUE(head_in_map_band({0, 192}));
    EXPECT_FALSE(head_in_map_band({10, 1200}));
    Rect2 a(0, 0, 246, 138);
    EXPECT_TRUE(bubble_overlaps(Rect2(250, 0, 246, 138), {a}));  // within 12
    EXPECT_FALSE(bubble_overlaps(Rect2(260, 0, 246, 138), {a}));
}

// The words read at 12 px in the 450 x 800 window whatever the card's drawn scale, down to the
// least zoom's; the board grows to its words, its tail staying on the head.
TEST(Chatter, BubbleWordsKeepAReadableSizeAndTheBoardHoldsThem) {
    struct FontCase {
        float card_scale;
        int font;
    };
    for (const FontCase& c : {FontCase{1.2f, 22}, FontCase{0.95f, 23}, FontCase{0.74f, 29},
                              FontCase{0.4335f, 49}, FontCase{0.3f, 50}, FontCase{0.0f, 22}}) {
        EXPECT_EQ(bubble_font_size(c.card_scale), c.font) << c.card_scale;
        if (c.card_scale >= 0.43f) {
            EXPECT_GE(c.font * c.card_scale * 0.6f, 12.0f) << c.card_scale;
        }
    }
    struct SizeCase {
        Vector2 words, board;
    };
    for (const SizeCase& c : {SizeCase{{100, 30}, {246, 138}}, SizeCase{{300, 30}, {364, 138}},
                              SizeCase{{203, 100}, {267, 146}}}) {
        EXPECT_EQ(bubble_size_for_text(c.words), c.board);
        EXPECT_EQ(bubble_tail_tip(c.board), Vector2(6, c.board.y - 6));
        EXPECT_EQ(bubble_local_rect({70, 48}, c.board).end().y, 48 + 6);
    }
}

TEST(Chatter, SpeakersAndLines) {
    ChatterSchedule chatter(42);
    // The countdown lies in 10..30 s and restarts when it fires.
    EXPECT_FALSE(chatter.tick(9.99));
    EXPECT_TRUE(chatter.tick(20.02));
    EXPECT_GE(chatter.remaining(), 10.0);
    EXPECT_LE(chatter.remaining(), 30.0);

    chatter.set_last_speaker(5);
    EXPECT_EQ(chatter.pick_speaker({5}), 5);  // the only candidate speaks again
    for (int i = 0; i < 50; ++i) EXPECT_NE(chatter.pick_speaker({5, 6, 7}), 5);
    EXPECT_EQ(chatter.pick_speaker({}), -1);

    std::vector<std::string> lines;
    for (int i = 0; i < 21; ++i) lines.push_back("line" + std::to_string(i));
    std::map<std::string, int> said;
    std::vector<std::string> order;
    for (int i = 0; i < 200; ++i) order.push_back(chatter.pick_line(lines));
    for (size_t i = 20; i < order.size(); ++i)
        for (size_t k = i - 20; k < i; ++k) EXPECT_NE(order[i], order[k]);
    EXPECT_EQ(chatter.recent_lines().size(), 20u);
    EXPECT_EQ(chatter.pick_line({"only"}), "only");
    EXPECT_EQ(chatter.pick_line({"only"}), "");  // still recent
}

TEST(PowerMotion, RollDurations) {
    EXPECT_DOUBLE_EQ(rolling_duration(100, 9999), 0.65);
    EXPECT_NEAR(rolling_duration(10000, 1000000), 0.65 + 0.4 * std::log10(99.0) + 0.35, 1e-9);
    EXPECT_NEAR(rolling_duration(10000, 1000000), 1.80, 0.01);
    EXPECT_DOUBLE_EQ(rolling_duration(0, 9000000000000LL), 2.4);
}

TEST(PowerMotion, FirstBindShowsWithoutARollThenRollsOnce) {
    PowerMotionState m;
    Vector2 centre{375, 175};
    m.bind(1000);
    EXPECT_EQ(m.displayed(), 1000);
    EXPECT_FALSE(m.advance(0.1, true, centre).rolling);

    m.bind(1500);
    m.bind(2000);  // several changes: one roll to the latest
    PowerMotionFrame f = m.advance(0.1, true, centre);
    EXPECT_TRUE(f.rolling);
    EXPECT_TRUE(f.rise);
    EXPECT_EQ(f.displayed, 1000);  // the old value until the badge lands
    EXPECT_EQ(f.badge_position, POWER_BADGE_CENTER - POWER_BADGE_SIZE * 0.5f);
    // Below the name plate and left of the gear, so the count-up covers neither.
    EXPECT_EQ(f.badge_position, Vector2(306, 308.5f));
    double t = 0.1;
    while (t < 0.65 + 0.42 + 0.45 + 0.05) {
        f = m.advance(0.05, true, centre);
        t += 0.05;
    }
    EXPECT_FALSE(m.rolling());
    EXPECT_EQ(m.displayed(), 2000);

    // Landing on a figure by the right edge, the badge stays whole on the canvas.
    {
        PowerMotionState edge;
        edge.bind(100);
        edge.bind(300);
        PowerMotionFrame g = edge.advance(0.1, true, {690, 205});
        for (int i = 0; i < 40 && g.rolling; ++i) {
            EXPECT_GE(g.badge_position.x, 0.0f);
            EXPECT_LE(g.badge_position.x + POWER_BADGE_SIZE.x, 750.0f) << i;
            g = edge.advance(0.05, true, {690, 205});
        }
    }

    // A fall within the 7 s cooldown waits; a dialog ends a running roll at the old value.
    m.bind(1200);
    EXPECT_FALSE(m.advance(0.1, true, centre).rolling);
    for (int i = 0; i < 60; ++i) m.advance(0.1, true, centre);
    f = m.advance(0.1, true, centre);
    ASSERT_TRUE(f.rolling);
    EXPECT_FALSE(f.rise);
    EXPECT_EQ(f.amount_text.substr(0, 1), "-");
    m.advance(0.1, false, centre);
    EXPECT_FALSE(m.rolling());
    EXPECT_EQ(m.displayed(), 2000);
}

// The main screen at 750 x 1334 as the focus sees it: the HUD over the map and a column of
// cards, each hanging from the one above it, the lowest focused and centred in the view.
struct ChainScene {
    static constexpr float CARD_H = 233, PITCH = 297;
    FocusScene scene;
    std::vector<Rect2> cards;
    ChainScene(int levels, bool lines) {
        scene.view = {0, 192, 750, 1004};
        scene.hud_top = {{191, 184, 368, 140}, {560, 176, 180, 56}, {428, 272, 268, 44}};
        if (lines) scene.yielding = {{188, 389, 388, 59}};
        scene.hud_bottom = {{39, 1106, 264, 70}, {181, 1052, 59, 60}, {299, 1138, 152, 176}};
        // The frames, and the compass standing on the bottom one.
        scene.hud_edges = {{0, 16, 750, 155}, {16, 1231, 718, 105}, {299, 1138, 152, 176}};
        const float centre = scene.view.center().y;
        for (int i = 0; i < levels; ++i) {
            const Rect2 card{248, centre - CARD_H / 2 - (levels - 1 - i) * PITCH, 254, CARD_H};
            cards.push_back(card);
            scene.words.push_back({card.position.x + 8, card.position.y + 150, 238, 78});
            scene.faces.push_back({357, card.position.y + 60, 36, 40});
        }
        scene.card = cards.back();
        if (levels > 1) scene.above = cards[levels - 2];
    }
    static Rect2 moved(Rect2 r, float by) { return {r.position + Vector2(0, by), r.size}; }
    static bool meets(Rect2 r, const std::vector<Rect2>& list) {
        for (const Rect2& h : list)
            if (r.intersects(h)) return true;
        return false;
    }
};

TEST(FocusOnACard, TheCardAndItsHeadStandInTheOpenRoomAndNoCardsWordsUnderTheHud) {
    struct Case {
        const char* what;
        int levels;
        bool lines;
    } cases[] = {
        {"a disciple under the leader, the tournament lines shown", 2, true},
        {"a disciple under a head under the leader", 3, false},
        {"the same with the tournament lines", 3, true},
        {"a chain of four", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainScene chain(c.levels, c.lines);
        const FocusScene& s = chain.scene;
        const float by = focus_shift(s);
        // The focused card and the one it hangs from, whole between the HUD above and below.
        float top = 324;
        if (c.lines) top = 448;
        for (const Rect2& framed : {s.card, *s.above}) {
            const Rect2 at = ChainScene::moved(framed, by);
            EXPECT_GE(at.position.y, top);
            EXPECT_LE(at.end().y, 1106.0f);
        }
        // Every card's words in view stand clear of the HUD (the lines fade for them).
        for (const Rect2& w : s.words) {
            const Rect2 at = ChainScene::moved(w, by);
            const bool gone = at.end().y <= 0 || at.position.y >= 1334 ||
                              (at.position.y >= 16 && at.end().y <= 171);
            if (gone) continue;
            EXPECT_FALSE(ChainScene::meets(at, s.hud_top)) << at.position.y;
            EXPECT_FALSE(ChainScene::meets(at, s.hud_bottom)) << at.position.y;
            EXPECT_FALSE(ChainScene::meets(at, s.hud_edges)) << at.position.y;
        }
    }
}

TEST(FocusOnACard, TheLeadersFaceIsKeptOffThePlateWhereTheRoomAllows) {
    // Two cards with room to spare: the leader's face clear of the plate and the pill.
    ChainScene chain(2, false);
    const float by = focus_shift(chain.scene);
    const Rect2 face = ChainScene::moved(chain.scene.faces[0], by);
    EXPECT_FALSE(ChainScene::meets(face, chain.scene.hud_top));
    // A margin from the HUD, and the middle of the room otherwise.
    const Rect2 leader = ChainScene::moved(chain.cards[0], by);
    const Rect2 disciple = ChainScene::moved(chain.cards[1], by);
    EXPECT_GE(leader.position.y, 324 + FOCUS_MARGIN);
    EXPECT_LE(disciple.end().y, 1106 - FOCUS_MARGIN);
}

// A head peeking above the bottom frame is in view though its card's words lie under the
// frame: behind a tab that rises above the frame (出战 and its lock) it is a head covered, so
// the map moves until the frame hides it or the tab no longer does.
TEST(FocusOnACard, AHeadPeekingAboveTheBottomFrameBehindATabCountsThoughItsWordsAreHidden) {
    FocusScene s;
    s.view = {0, 192, 750, 1004};
    const Rect2 tab{560, 1150, 130, 150}, frame{16, 1231, 718, 105};
    s.hud_bottom = {tab};
    s.hud_edges = {{0, 16, 750, 155}, frame};
    s.card = {248, 600, 254, 230};
    const Rect2 head{600, 1200, 36, 40}, name{560, 1245, 130, 30}, realm{580, 1278, 90, 30};
    s.faces = {head};
    s.face_cards = {name.merge(realm)};
    s.face_words = {{name, realm}};
    const FocusPlace place = focus_place(s);
    const Rect2 at = ChainScene::moved(head, place.shift);
    const Rect2 hidden = at.intersection(frame);
    const bool under_frame = hidden.size.y >= at.size.y * 0.9f;
    EXPECT_TRUE(under_frame || !at.intersects(tab)) << "the head behind the tab at " << place.shift;
    EXPECT_FLOAT_EQ(place.faces, 0.0f);
}

// A head slipped under the plate is out of view only with its card: while the card shows
// below the plate, the map moves until the head is clear of it.
TEST(FocusOnACard, AHeadUnderThePlateCountsWhileItsCardShows) {
    ChainScene chain(2, false);
    FocusScene s = chain.scene;
    const Rect2 plate{191, 184, 368, 140};
    s.hud_top.clear();
    s.hud_edges.push_back(plate);
    s.card = {248, 700, 254, 230};
    s.above.reset();
    s.words.clear();
    const Rect2 head{357, 200, 36, 40};
    s.faces = {head};
    // Judged alone, the head lies whole under the plate and the frame: out of view, no move
    // brings it out.
    EXPECT_LT(focus_place(s).shift, 124.0f);
    // With its card's words showing below the plate, it is moved clear.
    s.face_cards = {{248, 180, 254, 230}};
    const FocusPlace place = focus_place(s);
    EXPECT_FALSE(ChainScene::moved(head, place.shift).intersects(plate)) << place.shift;
    EXPECT_FLOAT_EQ(place.faces, 0.0f);
}

// A card beside the focused one stands under the right-hand column of buttons where the room's
// middle would put it: its words count as covered there, and the map stops where they are clear.
TEST(FocusOnACard, WordsUnderASideColumnButtonCountAsCovered) {
    ChainScene chain(2, false);
    FocusScene s = chain.scene;
    const Rect2 button{653, 850, 80, 100};
    s.hud_sides = {button};
    const Rect2 beside{600, chain.cards[1].position.y + 150, 120, 78};
    s.words.push_back(beside);
    const FocusPlace place = focus_place(s);
    EXPECT_FALSE(ChainScene::moved(beside, place.shift).intersects(button)) << place.shift;
    EXPECT_EQ(place.words, 0);
    EXPECT_TRUE(place.room);
}

// The moves sideways the focus tries: the nearest at which each card in view just passes the
// side buttons, none that puts another under the other column, none wider than a column.
TEST(FocusOnACard, SideMovesAreTheEdgesAtWhichCardsPassTheSideButtons) {
    const Rect2 right{653, 300, 80, 80}, left{16, 300, 80, 80};
    struct Case {
        const char* what;
        std::vector<Rect2> words;
        float shift;
        std::vector<float> moves;
    } cases[] = {
        {"nothing beside a button", {{300, 310, 200, 30}}, 0, {}},
        // Its right end 40 into the button: 42 to the left, or past the button's right end.
        {"words under the right column", {{493, 310, 200, 30}}, 0, {-42}},
        // The words lie below the column until the map moves them up into it.
        {"under it once moved", {{493, 510, 200, 30}}, -200, {-42}},
        {"off the screen below", {{493, 1400, 200, 30}}, 0, {}},
        // 42 left would leave the second card under it: 69, which clears both.
        {"two cards under the column", {{493, 310, 200, 30}, {520, 350, 200, 20}}, 0, {-69}},
        // 42 left would put the left-hand card under the left column, and no move within a
        // column's width clears both.
        {"the other column in the way", {{493, 310, 200, 30}, {120, 320, 100, 30}}, 0, {}},
        {"wider than a column", {{560, 310, 200, 30}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FocusScene s;
        s.hud_sides = {right, left};
        s.words = c.words;
        const std::vector<float> moves = side_moves(s, c.shift, 96, 3);
        ASSERT_EQ(moves.size(), c.moves.size());
        for (size_t i = 0; i < moves.size(); ++i) EXPECT_NEAR(moves[i], c.moves[i], 0.01f);
    }
}

// The view the game opens on: the leader centred at the top of a column of cards, the first
// one a longer step below it, as the chart lays them out at the default zoom.
FocusScene opening_scene(int below) {
    ChainScene chain(1, false);
    FocusScene s = chain.scene;
    s.opening = true;
    s.words.clear();
    s.faces.clear();
    const Rect2 leader{248, 575.6f, 254, 233.3f};
    s.card = leader;
    for (int i = 0; i <= below; ++i) {
        const float top = leader.position.y + (i == 0 ? 0 : 336.3f + (i - 1) * 296.5f);
        const Rect2 words{256, top + 150, 238, 79};
        s.words.push_back(words);
        s.faces.push_back({339.5f, top + 7, 71, 93});
        s.face_cards.push_back(words);
        s.pictures.push_back({248, top, 254, 233.3f});
        s.picture_words.push_back(words);
    }
    return s;
}

TEST(FocusOnACard, TheOpeningViewKeepsEveryCardWhoseWordsShowWholeAndStaysNearTheCentre) {
    struct Case {
        const char* what;
        int below;
        float shift_at_least;  // as near the centred place as that
    } cases[] = {
        {"the leader alone stays centred", 0, 0},
        {"one card below, its foot on the task's reward: up as little as clears it", 1, -42},
        // The third card's head goes behind the compass and its words under the bottom
        // frame, partly past the screen's foot: out of view, not in the way.
        {"a long column: the same", 6, -42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FocusScene s = opening_scene(c.below);
        const FocusPlace place = focus_place(s);
        EXPECT_TRUE(place.unhidden());
        EXPECT_LE(place.shift, 0.0f);
        EXPECT_GE(place.shift, c.shift_at_least);
        if (c.below == 0) {
            EXPECT_FLOAT_EQ(place.shift, 0.0f);
        }
        // The leader's and the next card's pictures whole above the task strip.
        for (int i = 0; i <= std::min(c.below, 1); ++i)
            EXPECT_LE(s.pictures[i].end().y + place.shift, 1107.0f) << i;
    }
}

TEST(FocusOnACard, AHudWithTooLittleRoomLeavesTheCardCentred) {
    ChainScene chain(2, false);
    chain.scene.hud_top.push_back({0, 192, 750, 700});
    EXPECT_EQ(focus_shift(chain.scene), 0.0f);
}
