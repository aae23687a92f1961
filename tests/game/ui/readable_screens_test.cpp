// Every screen and dialog the game opens, laid out at the default window: no text on it may
// be drawn below the readable floor, none may read too faint.
// A new feature opener must be added to the table, so no screen is left unlooked at.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/record_io.h"
#include "engine/headless_driver.h"
#include "engine/scene_tree.h"
#include "facilities/sect_facility_rules.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "shell/game_feature.h"
#include "ui/dialog_stack.h"
#include "ui/ui_effects.h"

namespace veltmar::game_test {
namespace {

struct ScreenCase {
    const char* name;
    // A feature opener's id (with `args`), or empty when `open` taps its way there.
    const char* opener;
    std::function<Dict(shell::GameSession&)> args;
    std::function<void(shell::GameSession&)> open;
    // A node that must show once it is open (the dialog, or the screen's own part).
    const char* shows;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* ONE_MEMBER =
    R"([{"registry_no":2,"name":"林青","member_post":"外门弟子","gender":"男",)"
    R"("age_months":240,"jianghu_level_index":0,"jianghu_sublevel_index":3}])";
constexpr const char* DUE_TOURNAMENT =
    R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
    R"("event":{"id":1,"type":"solo","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
    R"("seed":20261231,"status":"preview"},"next_event":{"id":2,"type":"team","realm":0,)"
    R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},"active":{}})";

Dict none(shell::GameSession&) {
    return Dict();
}
Dict leader(shell::GameSession& s) {
    return Dict{{"person", s.game().host().roster.leader}, {"animate", false}};
}
std::function<Dict(shell::GameSession&)> leader_on(const char* tab) {
    return [tab](shell::GameSession& s) {
        return Dict{{"person", s.game().host().roster.leader}, {"tab", tab}, {"animate", false}};
    };
}
Dict first_formation(shell::GameSession& s) {
    items::unlock_formation(s.game().host().roster.state, "formation_01");
    return Dict{{"formation_id", "formation_01"}, {"route_id", "qingming"}};
}
Dict a_member(shell::GameSession& s) {
    EXPECT_TRUE(s.set_value("members", parse_json(ONE_MEMBER).value));
    return Dict{{"registry_no", 2}};
}
Dict a_pill_and_a_member(shell::GameSession& s) {
    a_member(s);
    EXPECT_TRUE(facilities::grant_pills(s.game().host().roster.state, Dict{{"0:1", 1}}));
    return Dict{{"pill_kind", 0}, {"tier", 1}};
}
Dict a_due_tournament(shell::GameSession& s) {
    a_member(s);
    s.game().host().roster.state.set("tournament", parse_json(DUE_TOURNAMENT).value);
    return Dict();
}
std::function<void(shell::GameSession&)> taps(std::vector<std::string> paths) {
    return [paths](shell::GameSession& s) {
        for (const std::string& p : paths) {
            std::string reason;
            ASSERT_TRUE(s.tap_path(p, reason)) << p << ": " << reason;
            s.frames(20);
            s.settle();
        }
    };
}

const std::vector<ScreenCase>& screens() {
    // clang-format off
    static const std::vector<ScreenCase> cases = {
        {"main_screen", "", none, taps({}), "BottomTabs"},
        {"sect_home", "", none, taps({"BottomTabs/SectButton"}), "Buildings"},
        {"sect_detail", "", none, taps({"BottomTabs/SectButton", "Buildings/ZongmenHall/BuildingButton"}), "SectDetailDialog"},
        {"rank", "", none, taps({"RankButton"}), ""},
        {"rename", "", none, taps({"EditNameButton"}), "NameEditDialog"},
        {"tasks", "", none, taps({"TaskListButton"}), "TaskDialog"},
        {"cave_world", "CaveWorld", none, {}, "SectFacilityDialog"},
        {"refinement", "ForgePavilion", none, {}, "SectFacilityDialog"},
        {"alchemy", "AlchemyPavilion", none, {}, "SectFacilityDialog"},
        {"facility_page", "sect_facility", none, {}, "SectFacilityDialog"},
        {"spirit_product", "SpiritProduct", none, {}, "SpiritProductPanel"},
        {"spirit_product_upgrade", "", none, [](shell::GameSession& s) {
            s.game().open_feature("SpiritProduct", Dict());
            s.frames(30);
            taps({"ProductCards/SpiritSpringCard/UpgradeButton"})(s);
        }, "ConfirmButton"},
        {"pill_consumer", "pill_consumer", a_pill_and_a_member, {}, ""},
        {"treasure_house", "sect_treasure_house", none, {}, "WarehouseDialog"},
        {"construction", "construction", none, {}, ""},
        {"formations", "formation", none, {}, ""},
        {"formation_config", "", none, [](shell::GameSession& s) {
            items::unlock_formation(s.game().host().roster.state, "formation_01");
            s.game().open_feature("formation", Dict());
            s.frames(30);
            taps({"FormationCard01/ConfigButton"})(s);
        }, "FormationConfigDialog"},
        {"settings", "settings_dialog", none, {}, "SettingsDialog"},
        {"market", "market", none, {}, "FangshiDialog"},
        {"market_item", "", none, [](shell::GameSession& s) {
            s.game().open_feature("market", Dict());
            s.frames(30);
            taps({"FangshiDialog/ProductsScroll/ProductsList/ProductRow01/ItemSlot"})(s);
        }, ""},
        {"treasury", "warehouse", none, {}, ""},
        {"treasure_map_beast", "treasure_map_beast", none, {}, ""},
        {"challenge", "challenge", none, {}, ""},
        {"sect_challenge", "sect_challenge", none, {}, "SectBattleRivalDialog"},
        {"tournament", "tournament", a_due_tournament, {}, "TournamentInvitation"},
        {"ad_diagnostics_tip", "ad_diagnostics", none, {}, "SmallTipBox"},
        {"forum_tip", "forum", none, {}, "SmallTipBox"},
        {"recruit", "recruit_offer", none, {}, "RecruitDialog"},
        {"expel", "expel_character", a_member, {}, ""},
        {"breakthrough", "breakthrough", leader, {}, ""},
        {"batch_breakthrough", "batch", none, {}, ""},
        {"character_detail", "character", leader, {}, "CharacterDetailDialog"},
        {"character_equipment", "character", leader_on("装备"), {}, "CharacterDetailDialog"},
        {"character_dharma", "character", leader_on("法相"), {}, "CharacterDetailDialog"},
        {"character_history", "character", leader_on("经历"), {}, "CharacterDetailDialog"},
        {"encounter", "", none, [](shell::GameSession& s) {
            taps({"BottomTabs/XunyuanButton"})(s);
            s.wait(3);  // the button's spin and flight before the popup
            s.settle();
        }, "XunyuanTemplateDialog"},
        {"encounter_person", "xunyuan_role_card_detail", leader, {}, ""},
        {"encounter_settings", "settings", none, {}, "XunyuanSettingsDialog"},
        {"funds_supply", "funds_supply", none, {}, ""},
        {"recruit_jade_supply", "recruit_jade_supply", none, {}, ""},
        {"xuhai_prep", "xuhai_prep", first_formation, {}, "PrepScreen"},
        {"xuhai_map", "xuhai_map", none, {}, ""},
        {"tianji", "tianji", none, {}, "TianjiDialog"},
        {"welfare", "welfare", none, {}, ""},
        {"sign_in", "sign_in", none, {}, ""},
        {"blessing", "blessing", none, {}, ""},
        {"daoyou_gifts", "daoyou_gifts", none, {}, ""},
        {"redeem_code", "redeem_code", none, {}, ""},
        {"yunyou", "yunyou", none, {}, ""},
        {"relic_collection", "relic_collection", none, {}, ""},
    };
    // clang-format on
    return cases;
}

// Openers that show nothing of their own (none today).
const std::set<std::string>& not_screens() {
    static const std::set<std::string> ids;
    return ids;
}

class ReadableScreensTest : public GameHostFixture,
                            public ::testing::WithParamInterface<ScreenCase> {
  protected:
    ReadableScreensTest() : GameHostFixture("readable") {}

    // The case's screen opened on a new game with every feature met, settled; the control
    // it shows (its `shows`, else the dialog on top).
    Control* open_screen(const ScreenCase& c) {
        start_new_game();
        open_all_features();
        session->frames(10);
        session->settle();
        const int64_t depth = game().dialogs().depth();
        if (*c.opener) {
            EXPECT_TRUE(game().game_features().opens(c.opener)) << c.opener;
            game().open_feature(c.opener, c.args(*session));
        } else {
            c.open(*session);
        }
        // Long enough for a dialog's opening motion and a reveal to end; a tip is looked at
        // while it stands, before it fades.
        const bool tip = std::string_view(c.shows) == "SmallTipBox";
        session->frames(tip ? 30 : 150);
        session->settle();
        if (*c.shows) {
            auto* shown = session->driver().tree().root()->find_child_as<Control>(c.shows);
            EXPECT_TRUE(shown && shown->is_visible_in_tree()) << c.name << " shows no " << c.shows;
            return shown;
        }
        EXPECT_GT(game().dialogs().depth(), depth) << c.name << " opened no dialog";
        return dynamic_cast<Control*>(game().dialogs().top_most_dialog());
    }
};

TEST_P(ReadableScreensTest, EveryTextReadsAtTheDefaultWindow) {
    const ScreenCase& c = GetParam();
    open_screen(c);
    if (HasFailure()) return;
    std::string found;
    for (const std::string& line : session->small_text()) found += "\n  " + line;
    EXPECT_TRUE(found.empty()) << c.name << ": text too small at 450 x 800:" << found;
    std::string faint;
    for (const std::string& line : session->low_contrast_text(450, 800)) faint += "\n  " + line;
    EXPECT_TRUE(faint.empty()) << c.name << ": low contrast at 450 x 800:" << faint;
}

// A window plays the interface's motions: each screen ends its opening drawn whole, not
// stopped at a reveal's first frame (a sixth of its size and see-through), where the treasury
// once stayed because its rebuild retired the reveal the dialog stack had just started.
TEST_P(ReadableScreensTest, EveryScreenEndsItsOpeningMotionDrawnWhole) {
    struct Motions {
        Motions() { ui::set_ui_effects_override(true); }
        ~Motions() { ui::set_ui_effects_override(false); }
    } motions;
    const ScreenCase& c = GetParam();
    Control* seen = open_screen(c);
    if (HasFailure() || !seen) return;
    float alpha = 1;
    for (Node* n = seen; n; n = n->get_parent())
        if (auto* control = dynamic_cast<Control*>(n)) alpha *= control->modulate.a;
    const Vector2 axis = seen->get_global_transform().x;
    EXPECT_GT(alpha, 0.99f) << c.name << ": " << seen->get_name() << " is see-through";
    EXPECT_GT(axis.length(), 0.5f) << c.name << ": " << seen->get_name() << " is drawn shrunk";
}

INSTANTIATE_TEST_SUITE_P(Screens, ReadableScreensTest, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

// Whatever a feature opens is in the table above (or said to be no screen of its own).
TEST(ReadableScreensTable, EveryOpenerIsLookedAt) {
    std::set<std::string> listed;
    for (const ScreenCase& c : screens()) listed.insert(c.opener);
    for (const shell::GameFeature* f : shell::standard_game_features())
        for (const shell::FeatureOpener& o : f->opens)
            EXPECT_TRUE(listed.count(o.id) || not_screens().count(o.id))
                << f->name << " opens \"" << o.id << "\", which no case looks at";
}

}  // namespace
}  // namespace veltmar::game_test
