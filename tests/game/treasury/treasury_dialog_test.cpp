// The treasury in a headless game: tabs and scrolling, drags through the real input path,
// the batch sale, the detail popup and its actions, the page unlock, and what a failed
// save leaves behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/number_formatter.h"
#include "core/random.h"
#include "engine/headless_driver.h"
#include "engine/input.h"
#include "engine/widgets.h"
#include "facilities/sect_facility_rules.h"
#include "game/frame_rim.h"
#include "game/game_host_fixture.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "registry/expedition_screen.h"
#include "shell/authenticated_save.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "treasury/host_treasury.h"
#include "treasury/inventory_slot_view.h"
#include "treasury/relic_collection_service.h"
#include "treasury/slot_view_rules.h"
#include "treasury/treasury_dialog.h"
#include "treasury/treasury_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/cargo_grid_view.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"

namespace veltmar::treasury {
namespace {

// The expedition preparation screen as a later screen would implement it.
class PrepScreen : public Node, public registry::XuhaiPrepScreen {
  public:
    PrepScreen() : Node("PrepScreen") {}
    Dict records;
    int draws = 0;
    int deferred = 0;
    std::vector<std::string> notices;
    std::vector<std::string> cleared;
    Dict& prep_records() override { return records; }
    void draw_prep() override { ++draws; }
    void defer_prep_refresh() override { ++deferred; }
    void show_prep_notice(const std::string& t) override { notices.push_back(t); }
    void bound_slot_cleared(const std::string& s) override { cleared.push_back(s); }
};

class ExplorationScreen : public Node, public registry::XuhaiExplorationScreen {
  public:
    ExplorationScreen() : Node("ExplorationScreen") {}
    Dict records;
    std::vector<std::string> calls;
    Dict& exploration_records() override { return records; }
    void use_repair_slot(const std::string& s) override { calls.push_back("repair:" + s); }
    void use_support_slot(const std::string& s) override { calls.push_back("support:" + s); }
    void add_voyage_time(int64_t n) override { calls.push_back("time:" + std::to_string(n)); }
    void save_active_run() override { calls.push_back("save"); }
    void write_active_run(Dict& state) override { state.set("xuhai_saved_run", Dict{{"ok", 1}}); }
};

// Two relics of the collection, below full rank.
struct Relics : RelicCollectionService {
    std::vector<std::string> actions;
    bool is_relic(const std::string& id) override { return id.rfind("relic_", 0) == 0; }
    int rank(const Dict&, const std::string&) override { return 1; }
    std::vector<std::pair<std::string, std::string>> attribute_rows(const std::string&,
                                                                    int rank) override {
        if (rank == 0) return {};
        return {{"全宗修炼速度", "+2%"}, {"全宗寿元", "+1年"}};
    }
    std::string sale_warning(const Dict&, const Dict& def) override {
        return is_relic(def.get_string("definition_id")) ? "尚未满阶" : "";
    }
    void request_relic_detail_action(shell::GameHost&, const std::string& action, const Dict&,
                                     const Dict& context) override {
        actions.push_back(action + ":" + context.get_string("instance_id"));
    }
};

class TreasuryScreenTest : public game_test::GameHostFixture {
  protected:
    TreasuryScreenTest() : GameHostFixture("treasury") {
        start_new_game();
        open_all_features();
    }
    ~TreasuryScreenTest() override { host().features.withdraw<RelicCollectionService>(); }
    Dict& state() { return game().host().roster.state; }
    TreasuryDialog* dialog() { return inventory_dialog(game()); }

    Dict item(int64_t id, const std::string& def, int page, int gx, int gy) {
        Dict e{{"instance_id", id}, {"definition_id", def},
               {"quantity", 1},     {"inventory_page", page},
               {"gx", gx},          {"gy", gy}};
        auto fp = page_footprint(e);
        e.set("storage_w", fp.first);
        e.set("storage_h", fp.second);
        return e;
    }
    void put(const std::vector<Dict>& entries) {
        Array inv;
        for (const Dict& e : entries) inv.push_back(e);
        state().set("inventory_items", inv);
        state().set("next_item_instance_id", 100);
    }
    // A gray flying-boat hold of `w` x `h` cells in the expedition loadout.
    void equip_hold(int w, int h) {
        state()
            .get_dict("xuhai_equipment_loadout")
            .set("cargo", Dict{{"instance_id", "hold"},
                               {"inventory_instance_id", "hold"},
                               {"definition_id", "xuhai_cargo_gray_1"},
                               {"xuhai_slot", "cargo"},
                               {"w", w},
                               {"h", h}});
    }
    void open() {
        game().open_feature("warehouse", Dict());
        session->frames(5);
        ASSERT_NE(dialog(), nullptr);
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
        session->frames(3);
    }
    // A point of the dialog's design space on the canvas (the dialog is fitted to the
    // window's safe area).
    Vector2 at(Vector2 local) { return dialog()->get_global_transform().xform(local); }
    // The canvas centre of a cell of the page grid.
    Vector2 cell(int x, int y) { return at({40.0f + 67 * x + 34, 67.0f + 67 * y + 34}); }
    Dict find(int64_t id) {
        int at = items::inventory_index_for_instance_id(state(), std::to_string(id));
        return at < 0 ? Dict() : state().get_array("inventory_items").get_dict(at);
    }
    void capture(const std::string& name) {
        std::filesystem::path out = std::filesystem::path("captures") / name;
        std::filesystem::create_directories(out.parent_path());
        session->frames(2);
        ASSERT_TRUE(session->capture(out.string()));
    }
    ui::SecondaryPopup* detail() { return item_detail_dialog(game()); }
    // What the treasury's moves touch (time and the market's timer run on).
    Dict storage() {
        Dict out;
        for (const char* k :
             {"inventory_items", "xuhai_equipment_loadout", "xuhai_support_1_loadout",
              "xuhai_support_2_loadout", "xuhai_return_safe_items", "xuhai_return_cargo_items",
              "next_item_instance_id"})
            out.set(k, state().get(k).duplicate(true));
        return out;
    }
    std::string last_tip() {
        const auto& tips = game().shown_tips();
        return tips.empty() ? std::string() : tips.back();
    }
    std::string button_label(const char* name) {
        auto* l = detail() ? dynamic_cast<Label*>(
                                 detail()->get_node(std::string("ContentRoot/") + name + "/Label"))
                           : nullptr;
        return l ? l->get_text() : std::string();
    }
};

// Once the main screen shows, a treasury is built hidden and drawn ahead, then let go: the
// tap that first opens the treasury uploads almost none of its pictures and words (29
// without the hidden copy; a slow build, as the sanitizers', still makes a few of the new
// dialog's words in that frame, as its drawing ahead runs on a time budget).
TEST_F(TreasuryScreenTest, TheFirstOpenFindsItsPicturesUploadedAhead) {
    put({});
    SceneTree& tree = session->driver().tree();
    bool built = false;  // the frames before the copy is made are no end
    bool let_go = false;
    for (int i = 0; i < 600 && !let_go; ++i) {
        session->frames(1);
        const bool held = tree.root()->get_node("TreasuryDrawnAhead") != nullptr;
        built = built || held;
        let_go = built && !held && !tree.ahead().busy();
    }
    ASSERT_TRUE(built);
    ASSERT_TRUE(let_go);
    // What the main screen held until the drawing ahead ended shows now, its pictures with it.
    const Renderer& renderer = session->driver().renderer();
    for (int i = 0; i < 60 && (renderer.last_frame_stats().texture_uploads > 0 ||
                               renderer.frame_lacked_pictures());
         ++i)
        session->frames(1);
    EXPECT_EQ(tree.root()->get_node("TreasuryDrawnAhead"), nullptr);
    std::string why;
    ASSERT_TRUE(session->tap_path("BottomTabs/WarehouseButton", why)) << why;
    ASSERT_NE(dialog(), nullptr);
    EXPECT_LE(session->driver().renderer().last_frame_stats().texture_uploads, 8);
}

TEST_F(TreasuryScreenTest, TabsAndScrolling) {
    put({item(1, "luck_accessory_01", 0, 0, 10)});
    std::string why;
    ASSERT_TRUE(session->tap_path("BottomTabs/WarehouseButton", why)) << why;
    session->frames(5);
    ASSERT_NE(dialog(), nullptr) << "the bottom tab opens the treasury";
    EXPECT_NE(dialog()->get_node("PageView/PageContent/TreasuryItem_1"), nullptr);
    capture("treasury/treasury.png");

    // One page open: tab 2 offers the unlock, later tabs ask for it first.
    tap("TreasuryTab3");
    EXPECT_EQ(last_tip(), "需先解锁前面的宝库");
    tap("TreasuryTab2");
    auto* popup = dynamic_cast<ui::SecondaryPopup*>(game().dialogs().dialog("notice_dialog"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_name(), "InventoryUpgradeDialog");
    EXPECT_NE(popup->get_node("ContentRoot/MaterialFrame0"), nullptr);
    // The buttons' words stand in the middle of the buttons they were sized to.
    for (const char* name : {"ConfirmButton", "CancelButton"}) {
        auto* button = popup->get_node_as<Control>(std::string("ContentRoot/") + name);
        ASSERT_NE(button, nullptr) << name;
        auto* label = button->get_node_as<Control>("Label");
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->get_rect(), Rect2({0, 0}, button->get_size())) << name;
    }
    capture("treasury/page_unlock.png");
    // Short of materials: the popup closes and says so; nothing is paid.
    state().set("funds", 10000000);
    tap("InventoryUpgradeDialog/ContentRoot/ConfirmButton");
    session->wait(0.5);
    EXPECT_EQ(state().get_int("inventory_unlocked_pages"), 1);
    EXPECT_EQ(last_tip(), "解锁失败，材料不足");
    // With its material held it unlocks, and the tab is open at once.
    Dict preview = items::inventory_upgrade_preview(state());
    Dict need = preview.get_array("materials").get_dict(0);
    items::add_item(state(), need.get_string("material_id"),
                    static_cast<int>(need.get_int("material_quantity")));
    // Short of spirit stones it says so in its own words, not in the breakthrough's.
    state().set("funds", 0);
    tap("TreasuryTab2");
    tap("InventoryUpgradeDialog/ContentRoot/ConfirmButton");
    session->wait(0.5);
    EXPECT_EQ(state().get_int("inventory_unlocked_pages"), 1);
    // The shortfall offers the funds supply.
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    EXPECT_FALSE(session->visible_text_contains("无法突破"));
    game().dialogs().close_dialog_node(game().dialogs().dialog("notice_dialog"));
    session->frames(3);
    state().set("funds", 10000000);
    tap("TreasuryTab2");
    tap("InventoryUpgradeDialog/ContentRoot/ConfirmButton");
    session->wait(0.5);
    EXPECT_EQ(state().get_int("inventory_unlocked_pages"), 2);
    EXPECT_EQ(last_tip(), "已解锁2号宝库");

    // The wheel: 64 over the grid, 67 over a side strip; the track's ends give 0 and 1.
    session->driver().wheel_at(at({300, 300}), -1);
    session->frames(2);
    EXPECT_FLOAT_EQ(dialog()->scroll_offset(), 64);
    session->driver().wheel_at(at({20, 300}), -1);
    session->frames(2);
    EXPECT_FLOAT_EQ(dialog()->scroll_offset(), 131);
    session->driver().tap_at(at({719, 21 + 419}));
    session->frames(2);
    EXPECT_FLOAT_EQ(dialog()->scroll_ratio(), 1);
    session->driver().tap_at(at({719, 22}));
    session->frames(2);
    EXPECT_FLOAT_EQ(dialog()->scroll_ratio(), 0);
    // Dragging empty grid scrolls; a tab switch shows the new page from the top.
    session->drag(cell(8, 5), cell(8, 2), 8);
    session->frames(2);
    EXPECT_GT(dialog()->scroll_offset(), 150);
    tap("TreasuryTab2");
    EXPECT_EQ(state().get_int("inventory_active_page"), 1);
    EXPECT_FLOAT_EQ(dialog()->scroll_offset(), 0);
}

// Drags through the real input path: within the page, onto a taken place, into the safe
// box and the hold and back, and one rebuild after the drop however many frames pass.
TEST_F(TreasuryScreenTest, DragsBetweenPageSafeAndHold) {
    state().set("inventory_unlocked_pages", 2);
    state().set("inventory_upgrade_count", 1);
    put({item(1, "luck_accessory_01", 0, 0, 0), item(2, "luck_accessory_02", 0, 2, 0)});
    equip_hold(4, 2);
    open();
    struct Step {
        const char* what;
        Vector2 from, to;
        std::function<bool()> holds;
    };
    const Vector2 safe00 = at({349 + 34, 560 + 34});
    const Vector2 cargo00 = at({28 + (695 - 268) / 2.0f + 34, 845 + 34});
    const std::vector<Step> steps = {
        {"within the page", cell(0, 0), cell(5, 3),
         [&] { return find(1).get_int("gx") == 5 && find(1).get_int("gy") == 3; }},
        {"onto the other good: refused", cell(5, 3), cell(2, 0),
         [&] { return find(1).get_int("gx") == 5 && find(2).get_int("gx") == 2; }},
        {"into the safe box", cell(5, 3), safe00,
         [&] {
             return find(1).empty() && state().get_array("xuhai_return_safe_items").size() == 1;
         }},
        {"into the hold", cell(2, 0), cargo00,
         [&] {
             return find(2).empty() && state().get_array("xuhai_return_cargo_items").size() == 1;
         }},
        {"hold onto the safe box's disabled cells: refused", cargo00,
         at({349 + 2 * 66.5f + 34, 560 + 34}),
         [&] { return state().get_array("xuhai_return_cargo_items").size() == 1; }},
        {"safe box back onto the page", safe00, cell(7, 4),
         [&] { return find(1).get_int("gx") == 7 && find(1).get_int("gy") == 4; }},
    };
    for (const auto& s : steps) {
        int before = dialog()->rebuild_count();
        session->drag(s.from, s.to, 10);
        session->frames(5);
        EXPECT_TRUE(s.holds()) << s.what;
        EXPECT_EQ(dialog()->rebuild_count(), before + 1) << s.what << ": one rebuild per drop";
    }
    capture("treasury/after_drags.png");
    // The hold's card double-clicked goes back to the treasury, saved at once.
    tap("CargoGridViewport/Clip/Content/CargoItem_2");
    tap("CargoGridViewport/Clip/Content/CargoItem_2");
    session->frames(5);
    EXPECT_FALSE(find(2).empty());
    EXPECT_TRUE(state().get_array("xuhai_return_cargo_items").empty());
    // The hold itself leaves its slot only when empty; dropped on the page it keeps its turn.
    state()
        .get_array("xuhai_return_cargo_items")
        .push_back(Dict{{"instance_id", "l1"},
                        {"inventory_kind", "xuhai_loot"},
                        {"w", 1},
                        {"h", 1},
                        {"gx", 0},
                        {"gy", 0},
                        {"name", "古镜"},
                        {"quality", "green"}});
    dialog()->refresh_treasury();
    session->frames(2);
    session->drag(at({40 + 66.5f + 30, 560 + 133 + 30}), cell(2, 1), 10);
    session->frames(5);
    EXPECT_EQ(last_tip(), "请先清空飞舟货舱，再移动货舱本体");
    EXPECT_TRUE(state().get_dict("xuhai_equipment_loadout").has("cargo"));
}

// Gear dragged from the page onto its loadout card goes into that slot: the hold onto the
// hold's card, the ship onto the ship's.
TEST_F(TreasuryScreenTest, GearDroppedOnItsCardIsEquipped) {
    put({item(1, "xuhai_cargo_gray_1", 0, 0, 0), item(2, "xuhai_ship_gray_1", 0, 3, 0)});
    open();
    session->drag(cell(1, 1), at({40 + 66.5f + 30, 560 + 133 + 30}), 10);
    session->frames(5);
    EXPECT_EQ(
        state().get_dict("xuhai_equipment_loadout").get_dict("cargo").get_string("definition_id"),
        "xuhai_cargo_gray_1")
        << last_tip();
    session->drag(cell(4, 1), at({40 + 60, 560 + 60}), 10);
    session->frames(5);
    EXPECT_EQ(
        state().get_dict("xuhai_equipment_loadout").get_dict("ship").get_string("definition_id"),
        "xuhai_ship_gray_1")
        << last_tip();
}

// The short buttons beside the page keep their words clear of the rims and of the corner
// scrolls, at a size a small window still reads, in both of the page's modes.
TEST_F(TreasuryScreenTest, ShortButtonCaptionsKeepAMarginInside) {
    std::string why;
    ASSERT_TRUE(session->tap_path("BottomTabs/WarehouseButton", why)) << why;
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    for (const char* name : {"OrganizeButton", "SellButton"})
        expect_caption_clear(dialog()->get_node_as<Control>(name), 12);
    tap("SellButton");
    for (const char* name : {"ConfirmSellButton", "AutoSelectButton"})
        expect_caption_clear(dialog()->get_node_as<Control>(name), 12);
}

// The hold's heading inside its frame: its glyphs clear of the frame's top rim by a margin a
// player sees (they stood 3 points under the rim's gold line) and above the first cells.
TEST_F(TreasuryScreenTest, TheHoldHeadingSitsClearOfItsFramesRim) {
    equip_hold(4, 2);
    open();
    auto* title = dialog()->get_node_as<Label>("CargoTitle");
    auto* frame = dynamic_cast<TextureRect*>(dialog()->get_node("CargoFrame"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(frame && frame->texture);
    const Rect2 words = title->get_global_rect();
    const float scale = dialog()->get_global_transform().get_scale().y;
    const float centre = words.position.y + words.size.y / 2;
    const float half = title->get_theme_font_size() * scale / 2.0f;
    EXPECT_GE(centre - half - game_test::rim_bottom(frame), 6 * scale)
        << "the heading crowds the frame's top rim";
    auto* cell = dynamic_cast<Control*>(dialog()->find_child("CargoCell_0_0", true));
    ASSERT_NE(cell, nullptr);
    EXPECT_LE(centre + half, cell->get_global_rect().position.y) << "the heading on the cells";
}

TEST_F(TreasuryScreenTest, BatchSaleAndOrganise) {
    put({item(1, "luck_accessory_01", 0, 6, 6), item(2, "inventory_material_02_01", 0, 0, 8)});
    Dict loot{{"instance_id", "l1"},
              {"id", "loot_green_1"},
              {"name", "古镜"},
              {"inventory_kind", "xuhai_loot"},
              {"w", 1},
              {"h", 1},
              {"gx", 0},
              {"gy", 0}};
    state().get_array("xuhai_return_safe_items").push_back(loot);
    open();
    tap("OrganizeButton");
    EXPECT_EQ(find(2).get_int("gx"), 0) << "the higher tier first";
    EXPECT_EQ(find(2).get_int("gy"), 0);
    EXPECT_EQ(find(1).get_int("gx"), 2);
    auto* card = dynamic_cast<Control*>(dialog()->get_node("PageView/PageContent/TreasuryItem_1"));
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->get_position().x, 134) << "the cards move without a rebuild";

    tap("SellButton");
    ASSERT_TRUE(dialog()->selecting());
    tap("ConfirmSellButton");
    EXPECT_EQ(last_tip(), "请先选择要出售的物品");
    tap("AutoSelectButton");
    EXPECT_EQ(dialog()->selected_ids(), (std::set<std::string>{"l1"})) << "plain loot only";
    tap("SuppliesToggle");
    EXPECT_EQ(dialog()->selected_ids().size(), 3u) << "材料装备 selects again at once";
    auto* total = dynamic_cast<Label*>(dialog()->get_node("SaleTotal/Value"));
    ASSERT_NE(total, nullptr);
    int64_t expected = selection_total(state(), dialog()->selected_ids());
    EXPECT_EQ(total->get_text(), NumberFormatter::compact(expected));
    capture("treasury/sale_mode.png");
    int64_t funds = state().get_int("funds");
    tap("ConfirmSellButton");
    EXPECT_FALSE(dialog()->selecting());
    EXPECT_EQ(state().get_int("funds"), funds + expected);
    EXPECT_TRUE(state().get_array("inventory_items").empty());
    EXPECT_EQ(last_tip(), "已出售，获得" + std::to_string(expected) + "灵石");
}

// A sale the model refuses closes the popup first and says why over the treasury.
TEST_F(TreasuryScreenTest, ARefusedSaleClosesThePopupAndSaysWhy) {
    put({item(1, "luck_accessory_01", 0, 0, 0)});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    ASSERT_EQ(button_label("SecondaryButton"), "出售");
    // Marked for the guide while the popup was open: the model now refuses the sale.
    state().get_array("inventory_items").get_dict(0).set("tutorial_protected", true);
    tap("ItemDetailDialog/ContentRoot/SecondaryButton");
    session->frames(20);
    EXPECT_EQ(detail(), nullptr) << "the popup closed";
    EXPECT_NE(dialog(), nullptr) << "the treasury stays";
    EXPECT_TRUE(session->visible_text_contains("该物品暂不能出售。"));
    EXPECT_FALSE(find(1).empty());
}

// The close hint under an item's popup lies over the dimmed page: over the hold's words when
// no hold is fitted. Within the hint's box those words are hidden, not run through the hint.
TEST_F(TreasuryScreenTest, TheCloseHintHidesThePageWordsBehindIt) {
    put({item(1, "formation_01_complete", 0, 0, 0)});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    session->frames(30);
    Label* hint = detail()->dismiss_hint();
    auto* words = dynamic_cast<Label*>(dialog()->get_node("CargoEmpty"));
    ASSERT_TRUE(hint && hint->is_visible_in_tree() && words);
    const Rect2 box = hint->get_global_rect();
    const float width = ui::text_width_for_font(words->get_text(), 26);
    const Rect2 under = words->get_global_rect();
    const float x0 = std::max(box.position.x, under.center().x - width / 2);
    const float x1 = std::min(box.end().x, under.center().x + width / 2);
    ASSERT_GT(x1, x0);
    ASSERT_TRUE(box.intersects(under)) << "the hint lies on the hold's words";
    // The hint's own glyphs taken away, what is left in its box is the ground it lies on.
    hint->modulate.a = 0;
    session->frames(2);
    // In the default window, where the hint was seen over the words.
    const Image shot = session->capture_image(450, 800);
    ASSERT_FALSE(shot.empty());
    // The shot is of the window: canvas points scaled to its pixels.
    const float k = static_cast<float>(shot.width) / 750.0f;
    float lo = 1, hi = 0;
    for (int y = static_cast<int>(box.position.y * k) + 1;
         y < static_cast<int>(box.end().y * k) - 1; ++y)
        for (int x = static_cast<int>(x0 * k); x < static_cast<int>(x1 * k); ++x) {
            const Color c = shot.get_pixel(x, y);
            const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    // Dimmed under the backdrop the words are dark on dark; hidden, they leave the ground
    // even (a ratio as a contrast is taken: 1.2 before the band was made to hide them).
    EXPECT_LT((hi + 0.05f) / (lo + 0.05f), 1.1f) << "the page's words show through the hint's box";
}

// A pill's detail: its description, as drawn, ends above the price frame for every pill.
TEST_F(TreasuryScreenTest, APillsTextNeverRunsUnderThePrice) {
    put({});
    for (int kind = 0; kind < 8; ++kind)
        ASSERT_TRUE(items::add_xuhai_loot(state(), facilities::pill_item(kind, 8)));
    open();
    Array inv = state().get_array("inventory_items");
    ASSERT_EQ(inv.size(), 8u);
    for (int kind = 0; kind < 8; ++kind) {
        tap("PageView/PageContent/TreasuryItem_" +
            items::instance_id_text(inv.get_dict(kind).get("instance_id")));
        session->frames(3);
        ASSERT_NE(detail(), nullptr) << kind;
        auto* text = dynamic_cast<Label*>(detail()->get_node("ContentRoot/Description"));
        auto* price = dynamic_cast<Control*>(detail()->get_node("ContentRoot/PriceFrame"));
        ASSERT_TRUE(text && price) << kind;
        const float drawn = text->get_minimum_size().y;
        // Centred in its rect, the text ends inside it; the rect ends above the price.
        EXPECT_LE(text->get_position().y + text->get_size().y, price->get_position().y)
            << kind << ": " << text->get_text();
        EXPECT_GE(text->get_size().y, drawn) << kind;
        if (kind == 0) capture("treasury/pill_detail.png");
        game().dialogs().close_dialog_node(detail());
        session->frames(3);
    }
}

// While a card is dragged, a ghost shows where it would land: in its colour on a free place,
// red over another good; it goes with the drag.
TEST_F(TreasuryScreenTest, ADragShowsWhereItWouldLand) {
    put({item(1, "luck_accessory_01", 0, 0, 0), item(2, "luck_accessory_02", 0, 2, 0)});
    open();
    HeadlessDriver& d = session->driver();
    Vector2 last = cell(0, 0);
    auto move_to = [&](Vector2 to) {
        for (int i = 1; i <= 8; ++i) {
            Vector2 p = last.lerp(to, static_cast<float>(i) / 8.0f);
            d.send(InputEvent::mouse_motion(p, p - last));
            last = p;
            d.frame();
        }
    };
    d.press_at(last);
    move_to(cell(5, 3));
    auto* ghost = dynamic_cast<Control*>(dialog()->find_child(DROP_GHOST_NAME, true));
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->is_visible_in_tree());
    EXPECT_TRUE(ghost->get_meta("drop_accepted").as_bool());
    capture("treasury/drop_ghost.png");
    move_to(cell(2, 0));
    EXPECT_TRUE(ghost->is_visible_in_tree());
    EXPECT_FALSE(ghost->get_meta("drop_accepted").as_bool()) << "over the other good";
    move_to(cell(5, 3));
    d.release_at(last);
    session->frames(5);
    EXPECT_EQ(find(1).get_int("gx"), 5);
    auto* after = dynamic_cast<Control*>(dialog()->find_child(DROP_GHOST_NAME, true));
    EXPECT_TRUE(!after || !after->is_visible_in_tree()) << "gone with the drag";
}

// A sand stack tells its count as "×n", small on a card one cell wide; and on a window wider
// than the fitted dialog the side strips reach the window's edges, so its margins scroll too.
TEST_F(TreasuryScreenTest, SandCountsAndStripsToTheWindowsEdges) {
    Dict lying = item(1, "facility_sand_1", 0, 0, 0);
    lying.set("facility_material", "sand");
    lying.set("quantity", 37);
    Dict standing = item(2, "facility_sand_1", 0, 3, 0);
    standing.set("facility_material", "sand");
    standing.set("quantity", 5);
    standing.set("storage_w", 1);
    standing.set("storage_h", 2);
    put({lying, standing});
    auto* layout = ui::WindowLayoutService::of(&session->driver().tree());
    ASSERT_NE(layout, nullptr);
    layout->set_visible_rect({-200, 0, 1150, 1334});
    open();
    struct Case {
        const char* card;
        const char* text;
        int font;
    };
    for (const Case& c : {Case{"TreasuryItem_1", "×37", 20}, Case{"TreasuryItem_2", "×5", 14}}) {
        auto* count =
            dialog()->get_node_as<Label>(std::string("PageView/PageContent/") + c.card + "/Count");
        ASSERT_NE(count, nullptr) << c.card;
        EXPECT_EQ(count->get_text(), c.text) << c.card;
        EXPECT_EQ(count->get_theme_font_size("font_size"), c.font) << c.card;
    }
    auto* left = dialog()->get_node_as<Control>("LeftTouchStrip");
    auto* right = dialog()->get_node_as<Control>("RightTouchStrip");
    ASSERT_TRUE(left && right);
    const Rect2 window = layout->full_rect();
    EXPECT_NEAR(left->get_global_rect().position.x, window.position.x, 0.5f);
    EXPECT_NEAR(right->get_global_rect().end().x, window.end().x, 0.5f);
    EXPECT_NEAR(left->get_rect().end().x, 40, 1e-3);
    EXPECT_NEAR(right->get_rect().position.x, 711, 1e-3);
    // A drag in the window's margin beside the dialog scrolls the page.
    const Vector2 margin{(window.position.x + dialog()->get_global_rect().position.x) / 2,
                         at({0, 300}).y};
    ASSERT_LT(margin.x, at({0, 0}).x);
    session->drag(margin, margin - Vector2{0, 120}, 10);
    session->frames(3);
    EXPECT_GT(dialog()->scroll_offset(), 40);
}

// An eight-row hold shows six: a drag on its cells, or on the strip beside it, scrolls it.
TEST_F(TreasuryScreenTest, DragsOnTheHoldAndItsStripScrollIt) {
    put({});
    equip_hold(6, 8);
    open();
    auto* view =
        dynamic_cast<xuhai_gear::CargoGridViewport*>(dialog()->get_node("CargoGridViewport"));
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->scroll_range(), 0);
    auto* cell = dynamic_cast<Control*>(view->find_child("CargoCell_2_3", true));
    ASSERT_NE(cell, nullptr);
    const Vector2 on_cell = cell->get_global_rect().center();
    session->drag(on_cell, on_cell - Vector2{0, 80}, 10);
    session->frames(3);
    EXPECT_GT(view->scroll_offset(), 40) << "the content follows the finger";
    view->set_scroll_offset(0);
    auto* strip = dynamic_cast<Control*>(view->get_node("CargoScrollTouchArea"));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->is_visible_in_tree());
    const Vector2 on_strip = strip->get_global_rect().center();
    session->drag(on_strip - Vector2{0, 60}, on_strip + Vector2{0, 60}, 10);
    session->frames(3);
    EXPECT_GT(view->scroll_offset(), 20) << "down the strip shows lower rows";
}

// Two taps 0.1 s apart on a card just opened move it into the hold: the cards' own double
// click is not cut by the buttons' 0.2 s limit.
TEST_F(TreasuryScreenTest, ADoubleTapOnAFreshCardMovesItToTheHold) {
    put({item(1, "luck_accessory_01", 0, 0, 0)});
    equip_hold(4, 2);
    open();
    const Vector2 at_card = cell(0, 0);
    session->tap_point(at_card);
    session->frames(6);
    session->tap_point(at_card);
    session->frames(5);
    EXPECT_TRUE(find(1).empty()) << "left the page";
    EXPECT_EQ(state().get_array("xuhai_return_cargo_items").size(), 1u);
}

// A bundle's five-fold jackpot tells itself apart from an ordinary opening.
TEST_F(TreasuryScreenTest, BundleJackpotHasItsOwnNotice) {
    put({item(1, "formation_stone_bundle", 0, 0, 0)});
    const double chance =
        items::item_by_id("formation_stone_bundle").get_float("jackpot_chance", 0.0);
    ASSERT_GT(chance, 0.0);
    uint64_t seed = 1;
    while (SeededRandom(seed).randf() >= chance) ++seed;
    game().host().rng = SeededRandom(seed);
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->frames(20);
    const int64_t stones = state().get_int("formation_stone");
    EXPECT_GT(stones, 0);
    EXPECT_TRUE(session->visible_text_contains("鸿运当头！本次打开获得阵法石 × " +
                                               std::to_string(stones) + "（五倍大奖）。"));
}

// A furnace installed from its detail: a refusal keeps the popup and tells why, a failed
// save puts the item and the facility back, a good one installs it.
TEST_F(TreasuryScreenTest, FurnaceInstallStandsOnlyWithItsSave) {
    put({item(1, "refining_furnace_01", 0, 0, 0), item(2, "refining_furnace_02", 0, 4, 0)});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(button_label("ActionButton"), "使用");
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    EXPECT_EQ(last_tip(), "已有更高级的锻造炉，无法使用");
    ASSERT_NE(detail(), nullptr) << "the refusal keeps the popup";
    EXPECT_TRUE(find(1).has("definition_id"));
    game().dialogs().close_dialog_node(detail());
    session->frames(3);

    tap("PageView/PageContent/TreasuryItem_2");
    ASSERT_NE(detail(), nullptr);
    Dict before = storage();
    Dict facilities = state().get("sect_facilities").duplicate(true).as_dict();
    Dict leader = game().host().roster.leader;
    game().host().roster.leader = Dict();  // the transactional save refuses without a leader
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    game().host().roster.leader = leader;
    EXPECT_EQ(last_tip(), "保存失败，本次操作已回退，请重试");
    EXPECT_EQ(storage(), before);
    EXPECT_EQ(state().get("sect_facilities").as_dict(), facilities);

    session->wait(0.3);  // past the click rate limit
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    EXPECT_FALSE(find(2).has("definition_id"));
    EXPECT_EQ(state().get_dict("sect_facilities").get_int("smith", 1), 2);
    session->frames(180);  // the icon's flight home closes the popup on its way
    EXPECT_EQ(detail(), nullptr);
}

// An equip whose save fails on the disk, answered frames after the tap: the popup waits for
// the answer, stays open with the failure tip and everything as it was, and says 装备成功
// only once a later try is written.
TEST_F(TreasuryScreenTest, DetailEquipWaitsForItsSaveOnTheDisk) {
    Dict ship = item(1, "xuhai_ship_gray_1", 0, 0, 0);
    items::normalize_xuhai_ship_instance(ship, items::item_by_id("xuhai_ship_gray_1"));
    put({ship});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    const Dict before = storage();
    fail_saves();
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    frames_until_saved();
    session->frames(3);
    EXPECT_EQ(last_tip(), "保存失败，装备和物品已恢复，请重试");
    for (const std::string& t : game().shown_tips()) EXPECT_NE(t, "装备成功");
    EXPECT_EQ(storage(), before);
    ASSERT_NE(detail(), nullptr) << "the popup stays open";

    mend_saves();
    session->wait(0.4);  // past the click rate limit
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    frames_until_saved();
    session->frames(3);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_EQ(last_tip(), "装备成功");
    EXPECT_FALSE(state().get_dict("xuhai_equipment_loadout").get_dict("ship").empty());
}

// The detail popup from a card: its buttons, the sale, and an equip whose save fails
// leaving everything exactly as it was.
TEST_F(TreasuryScreenTest, DetailPopupSellAndEquipRestore) {
    Dict ship = item(1, "xuhai_ship_gray_1", 0, 0, 0);
    items::normalize_xuhai_ship_instance(ship, items::item_by_id("xuhai_ship_gray_1"));
    put({ship, item(2, "luck_accessory_01", 0, 4, 0), item(3, "treasure_map_01_upper", 0, 6, 0)});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    session->frames(3);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(button_label("ActionButton"), "装备");
    EXPECT_EQ(button_label("SecondaryButton"), "出售");
    capture("treasury/item_detail.png");

    Dict before = storage();
    Dict leader = game().host().roster.leader;
    game().host().roster.leader = Dict();  // the transactional save refuses without a leader
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->frames(3);
    game().host().roster.leader = leader;
    EXPECT_EQ(last_tip(), "保存失败，装备和物品已恢复，请重试");
    EXPECT_EQ(storage(), before);
    ASSERT_NE(detail(), nullptr) << "the popup stays open";
    EXPECT_EQ(button_label("ActionButton"), "装备");
    session->wait(0.4);  // past the click rate limit
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->frames(5);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_EQ(last_tip(), "装备成功");
    EXPECT_FALSE(state().get_dict("xuhai_equipment_loadout").get_dict("ship").empty());
    EXPECT_NE(dialog()->get_node("LoadoutShip/QualityFrame"), nullptr);

    tap("PageView/PageContent/TreasuryItem_3");
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(button_label("ActionButton"), "合成");
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->frames(3);
    EXPECT_EQ(last_tip(), "未集齐该藏宝图上片、中片、下片");
    ASSERT_NE(detail(), nullptr) << "a refused compose leaves the popup open";
    // A press beside the popup closes it.
    session->driver().tap_at({20, 1300});
    session->wait(0.6);
    EXPECT_EQ(detail(), nullptr);

    int64_t funds = state().get_int("funds");
    tap("PageView/PageContent/TreasuryItem_2");
    tap("ItemDetailDialog/ContentRoot/SecondaryButton");
    session->frames(3);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_TRUE(find(2).empty());
    EXPECT_GT(state().get_int("funds"), funds);
    EXPECT_EQ(last_tip().rfind("获得灵石 ", 0), 0u);

    // A piece gone from its place since its popup opened is named so, not refused as unsellable.
    session->wait(0.4);
    tap("PageView/PageContent/TreasuryItem_3");
    ASSERT_NE(detail(), nullptr);
    state()
        .get_array("inventory_items")
        .erase_at(static_cast<size_t>(items::inventory_index_for_instance_id(state(), "3")));
    session->wait(0.4);
    tap("ItemDetailDialog/ContentRoot/SecondaryButton");
    session->frames(3);
    EXPECT_EQ(last_tip(), "该物品已不在原处");
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), nullptr);
    capture("treasury/item_detail_piece_gone.png");
}

// A transfer into the treasury whose save fails is undone completely.
TEST_F(TreasuryScreenTest, FailedStoreIsUndone) {
    state()
        .get_array("xuhai_return_safe_items")
        .push_back(Dict{{"instance_id", "l1"},
                        {"id", "loot_green_1"},
                        {"name", "古镜"},
                        {"inventory_kind", "xuhai_loot"},
                        {"w", 1},
                        {"h", 1},
                        {"gx", 0},
                        {"gy", 0}});
    open();
    Dict before = storage();
    Dict leader = game().host().roster.leader;
    game().host().roster.leader = Dict();
    tap("StoreButton");
    game().host().roster.leader = leader;
    EXPECT_EQ(storage(), before);
    EXPECT_EQ(last_tip(), "保存失败，入库已回退，请重试");
    tap("StoreButton");
    EXPECT_TRUE(state().get_array("xuhai_return_safe_items").empty());
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
    EXPECT_EQ(last_tip(), "物品已收入宝库");
}

// A complete map explored from the treasury into its guardian: the map leaves the
// treasury, but its pending record is saved before the battle.
TEST_F(TreasuryScreenTest, TreasureMapWaitsForItsBattle) {
    put({item(1, "treasure_map_01_complete", 0, 0, 0)});
    ASSERT_FALSE(items::item_by_id("treasure_map_01_complete").empty());
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(button_label("ActionButton"), "探索");
    EXPECT_EQ(button_label("SecondaryButton"), "") << "a complete map is not sold here";
    // Force the guardian: the map's beast chance at its cap.
    Dict map = items::item_by_id("treasure_map_01_complete");
    double chance = map.get_float("boss_chance", 0.0);
    map.set("boss_chance", 0.2);
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    for (int seed = 0; seed < 200; ++seed) {
        SeededRandom probe;
        probe.set_state(static_cast<uint64_t>(seed) + 1);
        if (items::beast_met(0.2, probe.randf())) {
            game().host().rng.set_state(static_cast<uint64_t>(seed) + 1);
            break;
        }
    }
    std::string why;
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->frames(5);
    map.set("boss_chance", chance);
    EXPECT_TRUE(state().get_array("inventory_items").empty());
    Array pending = items::pending_treasure_map_battles(state());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(session->visible_text_contains("进入战斗"));
    // The save already holds it: a reload hands the map back when no battle reported.
    session->start();
    session->run_until_loaded();
    EXPECT_TRUE(items::pending_treasure_map_battles(state()).empty());
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
}

// The market's item frame opens the same popup with 购买; a formation stone bundle bought
// there whose save fails is undone and says why.
TEST_F(TreasuryScreenTest, MarketDetailAndBundleSave) {
    Dict bundle = items::item_by_id("formation_stone_bundle");
    ASSERT_FALSE(bundle.empty());
    Dict slot{{"slot_id", 1},
              {"definition_id", "formation_stone_bundle"},
              {"real_definition_id", "formation_stone_bundle"},
              {"display_tier", 2},
              {"real_tier", 2},
              {"dusty", false},
              {"identified", true},
              {"price", bundle.get_int("price")},
              {"purchased", false}};
    Array slots;  // the market keeps exactly five
    for (int i = 1; i <= 5; ++i) {
        Dict copy = slot.duplicate(true);
        copy.set("slot_id", i);
        slots.push_back(copy);
    }
    state().set("market_slots", slots);
    state().set("funds", 1000000);
    game().open_feature("market", Dict());
    session->frames(5);
    tap("FangshiDialog/ProductsScroll/ProductsList/ProductRow01/ItemSlot");
    session->frames(5);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(button_label("ActionButton"), "购买");
    // Too few spirit stones: the purchase's own words over the popup, nothing bought.
    state().set("funds", 0);
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    // The shortfall offers the funds supply.
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    EXPECT_NE(detail(), nullptr);
    game().dialogs().close_dialog_node(game().dialogs().dialog("notice_dialog"));
    state().set("funds", 1000000);
    session->wait(0.3);                 // past the click rate limit
    game().set_user_time_paused(true);  // no stipend moves the funds meanwhile
    int64_t funds = state().get_int("funds");
    int64_t stones = state().get_int("formation_stone");
    // A save store that is not there: every write fails.
    auto store = std::move(host().persistence.protected_save);
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->wait(0.5);
    host().persistence.protected_save = std::move(store);
    EXPECT_EQ(state().get_int("funds"), funds);
    EXPECT_EQ(state().get_int("formation_stone"), stones);
    EXPECT_FALSE(state().get_array("market_slots").get_dict(0).get_bool("purchased"));
    EXPECT_FALSE(last_tip().empty());
}

// Opened as the preparation screen's storage view: the panels show that screen's working
// records, every move writes them and the state alike, and closing redraws the screen.
// The loadout cards tell their numbers at their foot: the ship's durability, the hold's
// size, a repair talisman's reserve; an empty card tells nothing. Over the preparation page
// a support reads the page's charges.
TEST_F(TreasuryScreenTest, LoadoutCardsCarryTheirCaptions) {
    Dict ship = item(2, "xuhai_ship_gray_1", 0, 4, 0);
    items::normalize_xuhai_ship_instance(ship, items::item_by_id("xuhai_ship_gray_1"));
    ship.set("durability_current", 90);
    Dict loadout = state().get_dict("xuhai_equipment_loadout");
    loadout.set("ship", ship);
    equip_hold(4, 3);
    state().set("xuhai_support_1_loadout", Dict{{"instance_id", "r1"},
                                                {"id", "xuhai_repair_blue"},
                                                {"xuhai_slot", "repair"},
                                                {"utility_kind", "repair"},
                                                {"restore_value", 30000},
                                                {"remaining_restore_value", 25000}});
    open();
    auto caption = [&](const char* card) {
        auto* l = dialog()->get_node_as<Label>(std::string(card) + "/EquipmentCaption");
        return l ? l->get_text() : std::string("<none>");
    };
    const auto [current, maximum] = xuhai_gear::ship_visual_durability(ship);
    EXPECT_EQ(current, 90);
    EXPECT_EQ(caption("LoadoutShip"), "90/" + std::to_string(maximum));
    EXPECT_EQ(caption("LoadoutCargo"), "4×3");
    EXPECT_EQ(caption("LoadoutSupport1"), "2.5万");
    EXPECT_EQ(caption("LoadoutBanner"), "<none>") << "an empty card has no caption";
    // Every caption inside its card.
    for (const char* card : {"LoadoutShip", "LoadoutCargo", "LoadoutSupport1"}) {
        auto* c = dialog()->get_node_as<Control>(card);
        auto* l = dialog()->get_node_as<Control>(std::string(card) + "/EquipmentCaption");
        ASSERT_TRUE(c && l) << card;
        EXPECT_LE(l->get_rect().end().y, c->get_size().y) << card;
        EXPECT_GE(l->get_position().x, 0.0f) << card;
    }
    capture("treasury/loadout_captions.png");
    dialog()->queue_free();
    session->frames(3);

    auto* prep = game().dialogs().root_layer()->add_child(std::make_unique<PrepScreen>());
    prep->records = holder_from_state(state());
    prep->records.set("support_1_charges", 4000);
    open_inventory_dialog_for_prep(game(), prep);
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(caption("LoadoutSupport1"), "4000") << "the page's charges";
}

TEST_F(TreasuryScreenTest, PreparationModeEditsTheScreensRecords) {
    Dict ship = item(2, "xuhai_ship_gray_1", 0, 4, 0);
    items::normalize_xuhai_ship_instance(ship, items::item_by_id("xuhai_ship_gray_1"));
    put({item(1, "luck_accessory_01", 0, 0, 0), ship});
    Dict loot{{"instance_id", "l1"},
              {"id", "loot_green_1"},
              {"name", "古镜"},
              {"inventory_kind", "xuhai_loot"},
              {"w", 1},
              {"h", 1},
              {"gx", 0},
              {"gy", 0}};
    state().set("xuhai_safe_capacity", 12);  // room for the hold's 3 x 3
    auto* prep = game().dialogs().root_layer()->add_child(std::make_unique<PrepScreen>());
    prep->records = holder_from_state(state());
    prep->records.get_dict("equipment")
        .set("cargo", Dict{{"instance_id", "hold"},
                           {"inventory_instance_id", "hold"},
                           {"definition_id", "xuhai_cargo_gray_1"},
                           {"xuhai_slot", "cargo"},
                           {"w", 4},
                           {"h", 2}});
    prep->records.get_array("safe_items").push_back(loot);
    open_inventory_dialog_for_prep(game(), prep);
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    ASSERT_EQ(dialog()->xuhai_prep(), prep);
    EXPECT_NE(dialog()->get_node("PrepSafeDropZone"), nullptr);
    EXPECT_NE(dialog()->get_node("CargoGridViewport/Clip/Content/PrepCargoDropZone"), nullptr);
    EXPECT_NE(dialog()->get_node("SafeItem_l1"), nullptr) << "the screen's safe box is shown";
    EXPECT_EQ(state().get_array("xuhai_return_safe_items").size(), 1u) << "and the state agrees";
    capture("treasury/preparation_mode.png");

    const Vector2 safe00 = at({349 + 34, 560 + 34});
    const Vector2 cargo00 = at({28 + (695 - 268) / 2.0f + 34, 845 + 34});
    auto agree = [&] {
        Dict mirror;
        state_into_prep_records(state(), mirror);
        for (const char* k : {"equipment", "support_1_item", "safe_items", "cargo_items"})
            if (!(mirror.get(k) == prep->records.get(k))) {
                ADD_FAILURE() << k << ": " << mirror.get(k).debug_string() << " vs "
                              << prep->records.get(k).debug_string();
                return false;
            }
        return true;
    };
    // Page into the hold: the screen's cargo list takes it.
    session->drag(cell(0, 0), cargo00, 10);
    session->frames(5);
    EXPECT_EQ(prep->records.get_array("cargo_items").size(), 1u);
    EXPECT_TRUE(agree());
    // Safe box onto the page whose save fails: the screen's records are put back too.
    Dict before = prep->records.duplicate(true);
    Dict leader = host().roster.leader;
    host().roster.leader = Dict();
    session->drag(safe00, cell(7, 4), 10);
    session->frames(5);
    host().roster.leader = leader;
    EXPECT_EQ(prep->records, before);
    EXPECT_EQ(last_tip(), "保存失败，入库已回退，请重试");
    session->drag(safe00, cell(7, 4), 10);
    session->frames(5);
    EXPECT_TRUE(prep->records.get_array("safe_items").empty());
    EXPECT_EQ(find(1).empty(), true);
    EXPECT_TRUE(agree());
    // The ship onto its loadout card, its save failing on the disk: no success is said, and
    // the screen's records and the page are as they were.
    before = prep->records.duplicate(true);
    const size_t tips_before = game().shown_tips().size();
    fail_saves();
    session->drag(cell(4, 0), at({40 + 30, 560 + 30}), 10);
    frames_until_saved();
    session->frames(3);
    mend_saves();
    EXPECT_EQ(last_tip(), "保存失败，装备和物品已恢复，请重试");
    for (size_t i = tips_before; i < game().shown_tips().size(); ++i)
        EXPECT_NE(game().shown_tips()[i], "已放入对应装备栏");
    EXPECT_EQ(prep->records, before);
    EXPECT_FALSE(find(2).empty()) << "the ship is back on the page";
    // Again with the save written: equipped on the screen's records, with its tip.
    int deferred = prep->deferred;
    session->drag(cell(4, 0), at({40 + 30, 560 + 30}), 10);
    frames_until_saved();
    session->frames(3);
    EXPECT_EQ(last_tip(), "已放入对应装备栏");
    EXPECT_FALSE(prep->records.get_dict("equipment").get_dict("ship").empty());
    EXPECT_GT(prep->deferred, deferred);
    EXPECT_TRUE(agree());
    // The hold itself, still loaded, onto the safe box: the screen says why nothing moves.
    session->drag(at({40 + 66.5f + 30, 560 + 133 + 30}), safe00, 10);
    session->frames(5);
    ASSERT_EQ(prep->notices.size(), 1u);
    EXPECT_EQ(prep->notices[0], "请先清空货舱物品，再移动货舱本体。");
    EXPECT_FALSE(prep->records.get_dict("equipment").get_dict("cargo").empty());
    // A hold card's detail names the screen; its sale goes through the screen's list.
    tap("CargoGridViewport/Clip/Content/CargoItem_1");
    session->wait(0.5);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->get_meta("item_context").as_dict().get_string("xuhai_dialog"),
              "xuhai_prep");
    tap("ItemDetailDialog/ContentRoot/SecondaryButton");
    session->frames(5);
    EXPECT_TRUE(prep->records.get_array("cargo_items").empty());
    EXPECT_TRUE(agree());
    // Closing redraws the screen before the treasury goes.
    tap("CloseButton");
    EXPECT_EQ(prep->draws, 1);
    session->wait(0.6);
    EXPECT_EQ(dialog(), nullptr);
}

// The blessing turning on widens the safe box at once, and a sale under way stays.
TEST_F(TreasuryScreenTest, BlessingRebuildKeepsTheSale) {
    put({item(1, "luck_accessory_01", 0, 0, 0)});
    state().set("xuhai_safe_capacity", 12);
    open();
    EXPECT_EQ(dialog()->get_node("SafeCell_0_3"), nullptr);
    tap("SellButton");
    dialog()->toggle_item_selection("1");
    int rebuilds = dialog()->rebuild_count();
    state().set("immortal_blessing_started_at", 0);
    state().set("immortal_blessing_expires_at", int64_t{1} << 40);
    session->frames(3);
    EXPECT_EQ(dialog()->rebuild_count(), rebuilds + 1);
    EXPECT_NE(dialog()->get_node("SafeCell_0_3"), nullptr) << "14 cells in four rows";
    EXPECT_TRUE(dialog()->selecting());
    EXPECT_EQ(dialog()->selected_ids(), (std::set<std::string>{"1"}));
    session->frames(3);
    EXPECT_EQ(dialog()->rebuild_count(), rebuilds + 1) << "once per change";
}

// Relics against the collection's interface: the popup, its two buttons, and the sale
// that asks first about kinds not yet at full rank.
TEST_F(TreasuryScreenTest, RelicsInTheTreasury) {
    static Relics relics;
    relics.actions.clear();
    host().features.provide<RelicCollectionService>(relics);
    auto relic = [](const std::string& id, const std::string& def, int gx) {
        return Dict{{"instance_id", id},
                    {"definition_id", def},
                    {"name", "青铜古灯"},
                    {"inventory_kind", "xuhai_loot"},
                    {"top_tier", true},
                    {"quality", "red"},
                    {"sell_price", 900},
                    {"w", 1},
                    {"h", 1},
                    {"storage_w", 1},
                    {"storage_h", 1},
                    {"inventory_page", 0},
                    {"gx", gx},
                    {"gy", 0}};
    };
    put({relic("1", "relic_lamp", 0), relic("2", "relic_lamp", 1), relic("3", "relic_mirror", 2),
         item(4, "luck_accessory_01", 0, 4, 0)});
    open();
    tap("PageView/PageContent/TreasuryItem_1");
    session->wait(0.5);
    ASSERT_NE(detail(), nullptr);
    auto* frame = dynamic_cast<Control*>(detail()->get_node("ContentRoot/IconFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->get_size(), Vector2(116, 110));
    EXPECT_EQ(detail()->get_node("ContentRoot/RowLabel0"), nullptr) << "no rows outside";
    auto* price = dynamic_cast<Label*>(detail()->get_node("ContentRoot/PriceLabel"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->get_text().rfind("价值：", 0), 0u);
    capture("treasury/relic_detail.png");
    EXPECT_EQ(button_label("ActionButton"), "收藏");
    EXPECT_EQ(button_label("SecondaryButton"), "出售");
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    session->frames(2);
    EXPECT_EQ(relics.actions, (std::vector<std::string>{"collect:1"}));
    close_item_detail_dialog(game());

    // The collection's own view: progress under the words, its rows, no price.
    open_item_detail_dialog(game(), relic("1", "relic_lamp", 0), Dict{{"source", "relic_catalog"}});
    session->frames(3);
    ASSERT_NE(detail(), nullptr);
    auto* words = dynamic_cast<Label*>(detail()->get_node("ContentRoot/Description"));
    ASSERT_NE(words, nullptr);
    EXPECT_NE(words->get_text().find("\n收录等级一"), std::string::npos);
    EXPECT_NE(detail()->get_node("ContentRoot/RowLabel1"), nullptr);
    EXPECT_EQ(detail()->get_node("ContentRoot/PriceFrame"), nullptr);
    EXPECT_EQ(detail()->get_node("ContentRoot/ActionButton"), nullptr);
    capture("treasury/relic_catalog_detail.png");
    close_item_detail_dialog(game());
    session->frames(2);

    tap("SellButton");
    for (const char* id : {"1", "2", "3", "4"}) dialog()->toggle_item_selection(id);
    tap("ConfirmSellButton");
    EXPECT_TRUE(session->visible_text_contains("选中了2种尚未满阶的真品。"));
    std::string why;
    ASSERT_TRUE(session->tap_text("取消", why)) << why;
    session->frames(3);
    EXPECT_EQ(state().get_array("inventory_items").size(), 4u);
    EXPECT_EQ(dialog()->selected_ids().size(), 4u) << "cancelling keeps the selection";
    session->wait(ui::DEFAULT_INTERVAL_SECONDS);  // past the button's rate limit
    tap("ConfirmSellButton");
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->frames(5);
    EXPECT_TRUE(state().get_array("inventory_items").empty());
    EXPECT_FALSE(dialog()->selecting());
}

// The exploration screen's repair talisman and time core, used from the popup.
TEST_F(TreasuryScreenTest, ExplorationSupportsUsedFromTheDetail) {
    auto* screen = game().dialogs().root_layer()->add_child(std::make_unique<ExplorationScreen>());
    Dict talisman{{"instance_id", "r1"},
                  {"inventory_instance_id", "r1"},
                  {"name", "补阵符"},
                  {"xuhai_slot", "repair"},
                  {"restore_value", 800}};
    Dict core{{"instance_id", "c1"},
              {"name", "时之核"},
              {"xuhai_slot", "time_core"},
              {"time_add", 8},
              {"w", 1},
              {"h", 1},
              {"gx", 0},
              {"gy", 0}};
    screen->records = Dict{{"support_1_item", talisman},
                           {"support_2_item", Dict()},
                           {"cargo_items", Array{Value(core)}},
                           {"safe_items", Array()},
                           {"loot_items", Array()}};
    set_exploration_screen(game(), screen);
    Dict slot_context{{"source", "xuhai_exploration"},
                      {"xuhai_dialog", "xuhai_exploration"},
                      {"xuhai_equipment_slot", "support_1"},
                      {"xuhai_support_slot", "support_1"},
                      {"support_instance_id", "r1"}};
    // A context naming another instance than the slot's does nothing.
    Dict stale = slot_context.duplicate(true);
    stale.set("support_instance_id", "r0");
    open_item_detail_dialog(game(), talisman, stale);
    session->frames(3);
    EXPECT_EQ(button_label("ExtraActionButton"), "使用");
    tap("ItemDetailDialog/ContentRoot/ExtraActionButton");
    EXPECT_NE(detail(), nullptr);
    EXPECT_TRUE(screen->calls.empty());
    open_item_detail_dialog(game(), talisman, slot_context);
    session->frames(3);
    EXPECT_EQ(button_label("ActionButton"), "已装备");
    tap("ItemDetailDialog/ContentRoot/ExtraActionButton");
    EXPECT_EQ(detail(), nullptr);
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"repair:support_1"}));

    screen->calls.clear();
    open_item_detail_dialog(game(), core,
                            Dict{{"source", "xuhai_exploration"},
                                 {"xuhai_dialog", "xuhai_exploration"},
                                 {"storage_zone", "cargo"},
                                 {"instance_id", "c1"},
                                 {"time_core_zone", "cargo"},
                                 {"time_core_instance_id", "c1"}});
    session->frames(3);
    EXPECT_EQ(button_label("ActionButton"), "装备");
    EXPECT_EQ(button_label("ExtraActionButton"), "使用");
    tap("ItemDetailDialog/ContentRoot/ExtraActionButton");
    EXPECT_EQ(detail(), nullptr);
    EXPECT_TRUE(screen->records.get_array("cargo_items").empty());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"time:8", "save"}));

    // Equipping from the hold with both supports full: the replaced talisman stays aboard
    // where it fits, and the run, not the return lists, is written with the save.
    screen->calls.clear();
    Dict second = talisman.duplicate(true);
    second.set("instance_id", "r2");
    second.set("inventory_instance_id", "r2");
    screen->records.set("support_2_item", second);
    screen->records.set("item_detail_source", "xuhai_exploration");
    Dict third{{"instance_id", "r3"},
               {"id", "xuhai_repair_green"},
               {"name", "补阵符"},
               {"xuhai_slot", "repair"},
               {"restore_value", 800},
               {"w", 1},
               {"h", 1},
               {"gx", 0},
               {"gy", 0}};
    screen->records.get_array("cargo_items").push_back(third);
    Array returns = state().get_array("xuhai_return_cargo_items").duplicate(true);
    open_item_detail_dialog(game(), third,
                            Dict{{"source", "xuhai_exploration"},
                                 {"xuhai_dialog", "xuhai_exploration"},
                                 {"storage_zone", "cargo"},
                                 {"instance_id", "r3"}});
    session->frames(3);
    EXPECT_EQ(button_label("ActionButton"), "装备");
    tap("ItemDetailDialog/ContentRoot/ActionButton");
    EXPECT_EQ(detail(), nullptr);
    EXPECT_EQ(last_tip(), "装备成功");
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(items::instance_id_text(
                  screen->records.get_dict("support_1_item").get("inventory_instance_id")),
              "r3");
    // No hold is fitted, so the replaced talisman goes into the safe box.
    EXPECT_TRUE(screen->records.get_array("cargo_items").empty());
    ASSERT_EQ(screen->records.get_array("safe_items").size(), 1u);
    EXPECT_EQ(items::instance_id_text(
                  screen->records.get_array("safe_items").get_dict(0).get("instance_id")),
              "r1");
    EXPECT_EQ(state().get_dict("xuhai_saved_run").get_int("ok"), 1);
    EXPECT_EQ(state().get_array("xuhai_return_cargo_items"), returns);
    set_exploration_screen(game(), nullptr);
}

// A treasury layout without the treasury dialog gets the older slot view: its tabs filter,
// a slot opens its item's detail, and the grid scrolls by wheel.
TEST_F(TreasuryScreenTest, FallbackSlotView) {
    std::vector<Dict> goods;
    for (int i = 0; i < 19; ++i) goods.push_back(item(10 + i, "luck_accessory_01", 0, 0, 0));
    goods.push_back(item(1, "xuhai_repair_green", 0, 0, 0));
    put(goods);
    Dict repair = items::inventory_entry_definition(state(), 19);
    ASSERT_FALSE(repair.empty());
    LayoutResult scene = instance_layout_json(
        R"({"type": "Control", "name": "OlderTreasury", "props": {"size": [668, 1188]}})");
    ASSERT_TRUE(scene.ok) << scene.reason;
    open_inventory_dialog(game(), std::move(scene));
    session->frames(5);
    Control* view = inventory_dialog_node(game());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(inventory_dialog(game()), nullptr);
    auto* cap = dynamic_cast<Label*>(view->get_node("SummaryPlaceholder/CapacityLabel"));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->get_text().rfind("容量", 0), 0u);
    auto* grid = dynamic_cast<Control*>(view->get_node("InventoryScroll/InventoryGrid"));
    ASSERT_NE(grid, nullptr);
    auto slot_for = [&](int64_t index) -> Control* {
        for (int i = 0; i < grid->get_child_count(); ++i) {
            auto* c = dynamic_cast<Control*>(grid->get_child(i));
            if (c && c->is_visible() &&
                c->get_meta("inventory_slot_index", Value(int64_t{-1})).as_int() == index)
                return c;
        }
        return nullptr;
    };
    // The repair support shows what it can still restore, even as a single item.
    Control* talisman = slot_for(19);
    ASSERT_NE(talisman, nullptr);
    auto* figure = dynamic_cast<Label*>(talisman->get_node("QuantityLabel"));
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->is_visible());
    EXPECT_EQ(figure->get_text(), slot_view_quantity(Dict(), repair).text);
    auto* single = dynamic_cast<Label*>(slot_for(0)->get_node("QuantityLabel"));
    EXPECT_FALSE(single->is_visible());
    capture("treasury/slot_view.png");

    // Twenty slots in five rows overflow the view: the wheel scrolls 48 at a notch.
    session->driver().wheel_at(view->get_global_transform().xform(Vector2{300, 600}), -1);
    session->frames(2);
    EXPECT_FLOAT_EQ(grid->get_position().y, -48);
    // A slot opens its item's detail, with the entry's instance added.
    std::string why;
    ASSERT_TRUE(session->tap_path("InventoryGrid/" + talisman->get_name(), why)) << why;
    session->frames(3);
    ASSERT_NE(detail(), nullptr);
    Dict context = detail()->get_meta("item_context").as_dict();
    EXPECT_EQ(context.get_string("source"), "inventory");
    EXPECT_EQ(context.get_string("instance_id"), "1");
    close_item_detail_dialog(game());
    session->frames(3);

    tap("CategoryTabs/MaterialTab");
    EXPECT_EQ(treasury_fields(game()).inventory_filter, "material");
    EXPECT_EQ(slot_for(0), nullptr) << "no materials: every slot hidden";
    EXPECT_FLOAT_EQ(grid->get_position().y, 0) << "nothing to scroll";
    set_inventory_filter(game(), "all");
}

}  // namespace
}  // namespace veltmar::treasury
