/*
 * Checks where role cards land and how large they come out, then the pictures around them: item
 * frames, cached icon cells and star images. The card tests paint textures whose opaque rectangle
 * is known, put them in a hand-built card, call the placement code and compare sizes, positions
 * and the metadata it leaves on the card with sums that can be redone by hand. The icon cache
 * tests point several caches at one temporary folder, one after another, to tell what came from
 * memory, from disk or from a new cleaning. The star test reads pixels directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/scene_tree.h"
#include "platform/fault_file_system.h"
#include "platform/folders.h"
#include "settlement_fixture.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_scene.h"

namespace veltmar::ui::testing {
namespace {

// A texture whose opaque pixels fill only `opaque` of a w x h image.
TextureRef art(int w, int h, Rect2i opaque, const std::string& name) {
    Image img = Image::create(w, h);
    for (int y = opaque.y; y < opaque.y + opaque.h; ++y)
        for (int x = opaque.x; x < opaque.x + opaque.w; ++x) img.set_pixel(x, y, Color(1, 0, 0, 1));
    return Texture::create(std::move(img), name);
}

// Builds Card > CharacterPreview > RoleBg and RoleLabel, the node paths the placement and populate
// calls are tested against. The background fills the whole 500 x 460 card, so a 500 x 460 texture
// maps one pixel to one unit and its opaque rectangle can be used as the expected bounds
// unchanged.
std::unique_ptr<Control> card_with_art(TextureRef texture) {
    auto card = std::make_unique<Control>("Card");
    card->set_size(ROLE_CARD_SIZE);
    auto preview = std::make_unique<Control>("CharacterPreview");
    preview->set_size(ROLE_CARD_SIZE);
    auto bg = std::make_unique<TextureRect>();
    bg->set_name("RoleBg");
    bg->set_texture(texture);
    // With Scale, the texture is stretched to the box whatever its own size: a fully opaque 10 x
    // 10 picture covers the whole card.
    bg->ignore_texture_size = true;
    bg->stretch_mode = StretchMode::Scale;
    bg->set_size(ROLE_CARD_SIZE);
    preview->add_child(std::move(bg));
    // The label is larger than the card on purpose. If labels were counted, the visible bounds in
    // the tests below would grow to 600 x 600 and the comparisons would fail.
    auto label = std::make_unique<Label>("长老 张三");
    label->set_name("RoleLabel");
    label->set_rect({0, 0, 600, 600});  // labels never count
    preview->add_child(std::move(label));
    card->add_child(std::move(preview));
    return card;
}

class RoleCardPlacementTest : public SettlementFixture {
  protected:
    // Textures cached by an earlier test are dropped, so no result here depends on the order the
    // tests run in.
    void SetUp() override { clear_role_template_texture_cache(); }
};

// Centred takes the smaller ratio: 200/100 = 2 against 200/50 = 4 gives 200 x 100, with (200 -
// 100) / 2 = 50 left above. Covered takes the larger: 4 gives 400 x 200, which hangs over by 100
// on the left, hence x = -100.
TEST_F(RoleCardPlacementTest, DrawRectOfKeepAspectCentered) {
    TextureRect rect;
    rect.set_size({200, 200});
    rect.stretch_mode = StretchMode::KeepAspectCentered;
    EXPECT_EQ(texture_rect_draw_rect(&rect, {100, 50}), (Rect2{0, 50, 200, 100}));
    rect.stretch_mode = StretchMode::KeepAspectCovered;
    EXPECT_EQ(texture_rect_draw_rect(&rect, {100, 50}), (Rect2{-100, 0, 400, 200}));
    // A texture with no width has no ratio to keep, so the whole box comes back instead of a
    // division by zero.
    EXPECT_EQ(texture_rect_draw_rect(&rect, {0, 50}), (Rect2{0, 0, 200, 200}));
}

TEST_F(RoleCardPlacementTest, ArtInTheMiddleIsCentredInItsSlot) {
    auto card = card_with_art(art(500, 460, {100, 60, 300, 340}, "middle_art"));
    Control* c = root->add_child(std::move(card));
    EXPECT_EQ(role_template_visible_bounds(c), (Rect2{100, 60, 300, 340}));
    float inset = place_main_map_role_card(c, {50, 80});
    // The slot is the card at 0.65: 325 x 299. Map placement resizes the nodes and leaves the card
    // unscaled, so the stored bounds are already in slot units and can be added to the position as
    // they are.
    Vector2 visual = ROLE_CARD_SIZE * 0.65f;
    Rect2 bounds = c->get_meta("visible_bounds").as_rect2();
    // The art's left edge at 100 becomes 65 and its height of 340 becomes 221. The inset returned
    // is the gap above the art when it is centred in the slot: (299 - 221) / 2 = 39.
    EXPECT_NEAR(bounds.position.x, 65, 1e-3);
    EXPECT_NEAR(bounds.size.y, 221, 1e-3);
    Vector2 art_center = c->get_position() + bounds.center();
    EXPECT_NEAR(art_center.x, 50 + visual.x / 2, 1e-3);
    EXPECT_NEAR(art_center.y, 80 + visual.y / 2, 1e-3);
    EXPECT_NEAR(inset, (299 - 221) / 2.0f, 1e-3);
    EXPECT_EQ(c->get_z_index(), MAIN_LAYER_ROLE_CARD);
}

TEST_F(RoleCardPlacementTest, ScalingTwiceNeverCompounds) {
    Control* c = root->add_child(card_with_art(art(10, 10, {0, 0, 10, 10}, "full_art")));
    // Sizes must be worked out from the base size, not from the current one. Multiplying the
    // current size would leave the background 500 * 0.65 * 0.65 = 211.25 wide after the second
    // call, not 325.
    apply_main_map_role_card_scale(c);
    apply_main_map_role_card_scale(c);
    auto* bg = c->get_node_as<Control>("CharacterPreview/RoleBg");
    EXPECT_NEAR(bg->get_size().x, 500 * 0.65f, 1e-3);
    EXPECT_NEAR(c->get_size().y, 460 * 0.65f, 1e-3);
    auto* title = c->get_node_as<Control>("CharacterPreview/RoleLabel");
    EXPECT_FLOAT_EQ(title->get_size().x, 600);  // labels are laid out elsewhere
}

TEST_F(RoleCardPlacementTest, WithoutPreviewTheWholeBoxCounts) {
    Control bare;
    bare.set_size({300, 200});
    EXPECT_EQ(role_template_visible_bounds(&bare), (Rect2{0, 0, 300, 200}));
    // A control with no size of its own falls back to the standard card size, so later scale sums
    // do not start from zero.
    Control empty;
    EXPECT_EQ(role_template_base_size(&empty), ROLE_CARD_SIZE);
}

TEST_F(RoleCardPlacementTest, HolderFitCentresTheArt) {
    Control* c = root->add_child(card_with_art(art(500, 460, {0, 0, 250, 460}, "left_art")));
    // Unlike map placement, fitting into a holder sets the card's scale: 250/500 = 0.5. The stored
    // visual size is therefore the art's size times that scale, 250 x 460 becoming 125 x 230.
    place_scaled_role_card_in_holder(c, {250, 230});
    EXPECT_FLOAT_EQ(c->get_scale().x, 0.5f);
    // Art spans x 0..250 of the card: centred means its centre (125) lands on 125.
    EXPECT_NEAR(c->get_position().x + 125 * 0.5f, 125, 1e-3);
    EXPECT_EQ(c->get_meta("visible_visual_size").as_vector2(), (Vector2{125, 230}));
}

TEST_F(RoleCardPlacementTest, PopulatedDeadCardIsGreyAndOpensTheCharacterDialog) {
    struct Host : TestSettlementHost {
        using TestSettlementHost::TestSettlementHost;
        int breakthroughs = 0, characters = 0;
        // Ready for everyone, so the zero breakthroughs below show that a deceased person's card
        // opens the character dialog even when the host would allow a breakthrough.
        bool person_ready_for_breakthrough(const Dict&) override { return true; }
        void open_breakthrough_dialog(const Dict&) override { ++breakthroughs; }
        void open_character_dialog(const Dict&) override { ++characters; }
    } h(stack);
    Control* c = root->add_child(card_with_art(art(4, 4, {0, 0, 4, 4}, "a4")));
    Dict dead{{"name", "张三"}, {"deceased", true}, {"jianghu_level_index", 2}};
    populate_role_card_scene(h, c, "张三", "长老", "", true, dead, true);
    EXPECT_TRUE(c->get_meta("deceased_visual").as_bool());
    EXPECT_EQ(c->get_node_as<Label>("CharacterPreview/RoleLabel")->get_text(), "长老 张三");
    auto* hit = c->get_node_as<BaseButton>("FullCardHit");
    ASSERT_NE(hit, nullptr);
    // The click is emitted on the button itself, so this checks what the button is wired to and
    // not how a tap finds it.
    hit->emit_click();
    EXPECT_EQ(h.characters, 1);
    EXPECT_EQ(h.breakthroughs, 0);
    // The same card is filled again with an empty person. The background must be hidden and the
    // deceased mark cleared, or a reused card would keep the look of whoever it showed before.
    populate_role_card_scene(h, c, "张三", "", "", false, Dict(), false);
    EXPECT_FALSE(c->get_node_as<Control>("CharacterPreview/RoleBg")->is_visible());
    EXPECT_FALSE(c->get_meta("deceased_visual").as_bool());
}

TEST_F(RoleCardPlacementTest, StaticPreviewsScaleIntoTheirHolderAndIgnoreTaps) {
    Dict person{{"name", "李四"}, {"jianghu_level_index", 1}};
    std::unique_ptr<Control> holder =
        make_character_template_preview(settlement_host, person, {250, 230});
    ASSERT_EQ(holder->get_child_count(), 1);
    Control* card = to_control(holder->get_child(0));
    EXPECT_FLOAT_EQ(card->get_scale().x, 0.5f);
    EXPECT_TRUE(card->get_meta("skip_wuxia_impact").as_bool());
    EXPECT_EQ(card->get_node("FullCardHit"), nullptr);
    // Counts the controls that would still take the mouse. One left listening anywhere in the card
    // could catch a tap meant for whatever holds the preview.
    int listening = 0;
    ui::walk_tree(card, [&](Node* n) {
        if (Control* c = n->as_control(); c && c->mouse_filter != MouseFilter::Ignore) ++listening;
    });
    EXPECT_EQ(listening, 0);
    std::unique_ptr<Control> placeholder = make_person_placeholder_card(person, {118, 136});
    // The initial is the first character, not the first byte: this one takes three bytes in UTF-8,
    // and cutting inside it would leave broken text.
    EXPECT_EQ(placeholder->get_node_as<Label>("Initial")->get_text(), "李");
}

TEST_F(RoleCardPlacementTest, PreviewsKeepTheirWordsReadableHoweverSmall) {
    Dict person{{"name", "欧阳青云"}, {"jianghu_level_index", 1}};
    // Lettering is laid out in the card's own units and shrinks with the card, so the size on
    // screen is the font size times the scale: a 44 font on a card at 0.5 is drawn at 22.
    auto drawn = [](Control* holder, const char* path) {
        Control* card = to_control(holder->get_child(0));
        auto* l = card->get_node_as<Label>(path);
        return static_cast<float>(l->get_theme_font_size()) * card->get_scale().x;
    };
    for (Vector2 size : {Vector2{110, 100}, Vector2{164, 164}, Vector2{250, 230}}) {
        std::unique_ptr<Control> holder = make_character_template_preview(
            settlement_host, person, size, "外务堂弟子", true, true, true, true);
        EXPECT_GE(drawn(holder.get(), "CharacterPreview/RoleLabel"), 22.0f) << size.x;
        EXPECT_GE(drawn(holder.get(), "CharacterPreview/LevelBadge"), 22.0f) << size.x;
        // The title never runs wider than the card: where post and name do not fit, the
        // name stands alone.
        Control* card = to_control(holder->get_child(0));
        auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
        // Text width and visible bounds are both in the card's unscaled units, so they compare
        // directly without the preview's scale.
        float width = text_width(title->get_text(), title->text_style());
        EXPECT_LE(width, role_template_visible_bounds(card).size.x) << size.x;
        EXPECT_NE(title->get_text().find("欧阳青云"), std::string::npos) << size.x;
    }
    // A caller that fits the words itself gets the card's own lettering, small as it is.
    std::unique_ptr<Control> battle = make_character_template_preview(
        settlement_host, person, {110, 100}, "外务堂弟子", true, true, false, true, 1.0f, false);
    EXPECT_LT(drawn(battle.get(), "CharacterPreview/RoleLabel"), 22.0f);
}

// What counts of a control's box as its visible art: a picture's opaque part where it is
// drawn, never a label, the whole box of anything else.
TEST_F(RoleCardPlacementTest, VisibleBoundsOfEachKindOfControl) {
    // The 100 x 50 picture is drawn at twice its size from (0, 50), so its opaque part (10, 0, 50,
    // 25) becomes x = 0 + 20, y = 50 + 0, and 100 x 50 in size.
    TextureRect picture;
    picture.set_texture(art(100, 50, {10, 0, 50, 25}, "half_art"));
    picture.ignore_texture_size = true;
    picture.set_size({200, 200});
    picture.stretch_mode = StretchMode::KeepAspectCentered;  // drawn at (0, 50) twice as large
    TextureRect bare;
    bare.set_size({30, 40});
    Label words("长老 张三");
    words.set_size({600, 600});
    Control box;
    box.set_size({300, 120});
    // Each case carries its own wording, which is printed when its bounds differ. The last passes
    // a null control, which must give an empty rectangle.
    const struct {
        const char* what;
        const Control* control;
        Rect2 bounds;
    } cases[] = {{"the opaque part, where drawn", &picture, {20, 50, 100, 50}},
                 {"a picture with no art: its box", &bare, {0, 0, 30, 40}},
                 {"a label never counts", &words, {}},
                 {"any other control: its box", &box, {0, 0, 300, 120}},
                 {"nothing", nullptr, {}}};
    for (const auto& c : cases) EXPECT_EQ(control_visible_bounds(c.control), c.bounds) << c.what;
}

// A pinned preview is centred by its box (base size times its scale), whatever its art.
TEST_F(RoleCardPlacementTest, APinnedPreviewCentresItsWholeBox) {
    Control holder;
    holder.set_size({300, 300});
    pin_character_template_preview_frame(&holder);  // no card: nothing
    Control* card = holder.add_child(card_with_art(art(500, 460, {0, 0, 250, 460}, "pin_art")));
    card->set_scale({0.5f, 0.5f});
    pin_character_template_preview_frame(&holder);
    // At 0.5 the card's box is 250 x 230, so it sits at (300 - 250) / 2 = 25 and (300 - 230) / 2 =
    // 35. Centring the art, which fills only the left half, would have put x at 87.5. The scale
    // set beforehand is kept.
    EXPECT_EQ(card->get_position(), Vector2(25, 35));
    EXPECT_EQ(card->get_meta("visual_size").as_vector2(), Vector2(250, 230));
    // The visible bounds are stored unscaled, while both visual sizes are stored after scaling;
    // code reading this metadata must not mix the two.
    EXPECT_EQ(card->get_meta("visible_bounds").as_rect2(), Rect2(0, 0, 500, 460));
    EXPECT_EQ(card->get_meta("visible_visual_size").as_vector2(), Vector2(250, 230));
}

// The main card's map size is its layout's base size at 0.65; the connectors' inset is the
// layout's until a card is placed, then the placed card's.
TEST_F(RoleCardPlacementTest, TheMapCardsSizeAndTheConnectorsInset) {
    // Without the layout, the card's own size.
    LayoutResult made = instance_layout(MAIN_ROLE_CARD_SCENE_PATH);
    const Vector2 base = made.ok && made.root && made.root->as_control()
                             ? role_template_base_size(made.root->as_control())
                             : ROLE_CARD_SIZE;
    EXPECT_EQ(main_role_template_base_size(), base);
    EXPECT_EQ(main_map_role_card_visual_size(), base * 0.65f);
    // Only a lower bound is checked here, because the value comes from the layout or from a card
    // placed earlier in the same process. The exact figure, (460 - 340) * 0.65 / 2 = 39, is
    // checked once this test has placed its own card.
    EXPECT_GE(main_map_role_card_vertical_inset(), 0.0f);
    Control* c = root->add_child(card_with_art(art(500, 460, {100, 60, 300, 340}, "inset_art")));
    const float inset = place_main_map_role_card(c, {50, 80});
    EXPECT_NEAR(inset, (460 - 340) * 0.65f / 2, 1e-3);
    EXPECT_FLOAT_EQ(main_map_role_card_vertical_inset(), inset);
}

// A choice's portrait: its background only, drawn half again as large as a plain preview.
TEST_F(RoleCardPlacementTest, AChoicePortraitIsBackgroundOnlyAtOneAndAHalf) {
    Dict person{{"name", "李四"}, {"jianghu_level_index", 1}};
    std::unique_ptr<Control> plain = make_portrait_card(settlement_host, person, {250, 230});
    std::unique_ptr<Control> choice =
        make_choice_portrait_card(settlement_host, person, {250, 230});
    Control* p = to_control(plain->get_child(0));
    Control* c = to_control(choice->get_child(0));
    EXPECT_FLOAT_EQ(p->get_scale().x, 0.5f);
    // The plain preview fits at 250/500 = 0.5, and half again as much is 0.75, so the portrait is
    // larger than the holder it was asked to fit.
    EXPECT_FLOAT_EQ(c->get_scale().x, 0.75f);
    EXPECT_TRUE(c->get_node_as<Control>("CharacterPreview/RoleBg")->is_visible());
    for (const char* hidden : {"CharacterPreview/RealmTag", "CharacterPreview/LevelBadge",
                               "CharacterPreview/RoleLabel", "CharacterPreview/NameFrame"})
        if (auto* n = c->get_node_as<Control>(hidden)) {
            // These nodes are optional: one the card does not have is passed over, but one that is
            // there must be hidden.
            EXPECT_FALSE(n->is_visible()) << hidden;
        }
}

// An item frame on a button: the tier's 204 x 204 frame (tiers clamped to 1..8) in all four
// states, stretched to the button.
TEST_F(RoleCardPlacementTest, AnItemFrameDressesAButtonInEveryState) {
    // Tiers 0 and 12 lie outside the range and must get the frames of 1 and 8.
    for (const int64_t tier : {1, 5, 8, 0, 12}) {
        TextureButton b;
        ItemFrameAtlas::apply_to_button(&b, tier);
        const TextureRef frame = ItemFrameAtlas::texture_for_tier(std::clamp<int64_t>(tier, 1, 8));
        ASSERT_TRUE(frame) << tier;
        EXPECT_EQ(frame->size(), Vector2(204, 204)) << tier;
        for (const TextureRef& state :
             {b.texture_normal, b.texture_pressed, b.texture_hover, b.texture_disabled})
            EXPECT_EQ(state, frame) << tier;
        EXPECT_TRUE(b.ignore_texture_size);
        EXPECT_EQ(b.stretch_mode, StretchMode::Scale);
    }
    // Two neighbouring tiers must differ; otherwise one frame handed out for all of them would
    // pass the loop above.
    EXPECT_NE(ItemFrameAtlas::texture_for_tier(2), ItemFrameAtlas::texture_for_tier(3));
    // A null button must be accepted; the test only needs the call to return.
    ItemFrameAtlas::apply_to_button(nullptr, 3);
}

class CleanIconCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Clearing it first also removes what an interrupted run with the same id left. The folder
        // is not created here, so a cache has to make its own.
        dir = std::filesystem::temp_directory_path() /
              ("veltmar_clean_icons_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(CleanIconCacheTest, CellsAreCleanedOnceAndReloadedFromDisk) {
    TextureRef sheet = art(16, 16, {2, 2, 8, 8}, "sheet.png");
    // Counts cleanings across all three caches, while build_count is kept by each cache. The total
    // of 2 at the end is one by the first and one by the third; the second read its cell from
    // disk.
    int cleans = 0;
    auto clean = [&](const Image& src, Rect2i r, bool) {
        ++cleans;
        return image_crop(src, r);
    };
    CleanItemIconCache first;
    first.set_folder((dir / "clean_item_icons_v1").string());
    TextureRef a = first.texture(sheet, {2, 2, 8, 8}, true, clean);
    ASSERT_NE(a, nullptr);
    // Asking again for the same cell gives the very same texture, from memory.
    EXPECT_EQ(first.texture(sheet, {2, 2, 8, 8}, true, clean), a);
    EXPECT_EQ(first.build_count(), 1);
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir / "clean_item_icons_v1"))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);  // no staging file left behind
    EXPECT_EQ(files[0].extension(), ".png");

    CleanItemIconCache second;
    second.set_folder((dir / "clean_item_icons_v1").string());
    EXPECT_NE(second.texture(sheet, {2, 2, 8, 8}, true, clean), nullptr);
    EXPECT_EQ(second.build_count(), 0);

    // A damaged file is made again.
    std::FILE* f = std::fopen(files[0].c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    CleanItemIconCache third;
    third.set_folder((dir / "clean_item_icons_v1").string());
    EXPECT_NE(third.texture(sheet, {2, 2, 8, 8}, true, clean), nullptr);
    EXPECT_EQ(third.build_count(), 1);
    EXPECT_EQ(cleans, 2);
    // Without a sheet there is nothing to cut from, so the result is null.
    EXPECT_EQ(third.texture(nullptr, {0, 0, 1, 1}, false, clean), nullptr);
}

// A user folder removed while the game runs is not brought back by the icons: the cache
// cleans its cells and writes nothing.
TEST_F(CleanIconCacheTest, AUserFolderRemovedIsNotMadeAgain) {
    TextureRef sheet = art(16, 16, {2, 2, 8, 8}, "sheet.png");
    auto clean = [](const Image& src, Rect2i r, bool) { return image_crop(src, r); };
    // The user folder is a setting for the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which let the test go on after a failure and still reach that line.
    const std::string before = platform::user_dir();
    platform::set_user_dir((dir / "user").string());
    CleanItemIconCache cache;
    EXPECT_NE(cache.texture(sheet, {2, 2, 8, 8}, true, clean), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "user"));
    platform::set_user_dir(before);
}

// Written on the cache's own thread, the files are the same once the writes are through:
// every cell's file is there whole, and a later cache reads them instead of cleaning.
TEST_F(CleanIconCacheTest, CellsWrittenLaterReachTheDiskWhole) {
    TextureRef sheet = art(16, 16, {2, 2, 8, 8}, "sheet.png");
    auto clean = [](const Image& src, Rect2i r, bool) { return image_crop(src, r); };
    // The four quarters of the sheet. The opaque square runs from 2 to 9 both ways, so each
    // quarter holds a different piece of it, and files mixed up between cells would show in the
    // pixel comparison.
    const Rect2i cells[] = {{0, 0, 8, 8}, {8, 0, 8, 8}, {0, 8, 8, 8}, {8, 8, 8, 8}};
    {
        CleanItemIconCache first;
        first.set_folder((dir / "clean_item_icons_v1").string());
        first.write_later(true);
        for (Rect2i r : cells) ASSERT_NE(first.texture(sheet, r, false, clean), nullptr);
        // Waits for the queue to empty. Counting the files before this would race with the writing
        // thread.
        first.finish_writes();
        size_t files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir / "clean_item_icons_v1")) {
            EXPECT_EQ(e.path().extension(), ".png");
            ++files;
        }
        EXPECT_EQ(files, std::size(cells));
        // Writes still queued when a cache goes are finished first.
        CleanItemIconCache other;
        other.set_folder((dir / "other").string());
        other.write_later(true);
        other.texture(sheet, cells[0], true, clean);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "other"),
                            std::filesystem::directory_iterator()),
              1);
    CleanItemIconCache second;
    second.set_folder((dir / "clean_item_icons_v1").string());
    for (Rect2i r : cells) {
        TextureRef t = second.texture(sheet, r, false, clean);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->image().pixels, image_crop(sheet->image(), r).pixels);
    }
    EXPECT_EQ(second.build_count(), 0);
}

// A sheet held for cleaning is let go at the end of its frame: the cells made stay, and a
// later cell takes the sheet up again.
TEST_F(CleanIconCacheTest, HeldSheetsGoAtTheFrameEnd) {
    SceneTree tree;
    TextureRef sheet = art(16, 16, {2, 2, 8, 8}, "held_sheet.png");
    auto clean = [](const Image& src, Rect2i r, bool) { return image_crop(src, r); };
    CleanItemIconCache cache;
    cache.set_folder((dir / "clean_item_icons_v1").string());
    TextureRef a = cache.texture(sheet, {0, 0, 8, 8}, false, clean);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.held_sources(), 1u);
    // One step ends the frame. The cache is not handed the tree, yet it must drop its sheet here;
    // otherwise whole sheets would stay in memory for the sake of a few small cells.
    tree.step(1.0 / 60.0);
    EXPECT_EQ(cache.held_sources(), 0u);
    EXPECT_EQ(cache.texture(sheet, {0, 0, 8, 8}, false, clean), a);
    TextureRef b = cache.texture(sheet, {8, 8, 8, 8}, false, clean);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->image().pixels, image_crop(sheet->image(), {8, 8, 8, 8}).pixels);
    // Two builds for three requests: the repeated cell was answered from memory even though its
    // sheet had been let go.
    EXPECT_EQ(cache.build_count(), 2);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(cache.held_sources(), 0u);
}

// The star's clear rim carries the star's own colours, so a scaled star blends into them
// rather than into black.
class RefinementStarsTest : public UiFixture {};

TEST_F(RefinementStarsTest, ClearRimTakesTheStarsColour) {
    for (int64_t star : {1, 6, 40}) {
        SCOPED_TRACE(star);
        TextureRef t = RefinementStarAtlas::texture(star);
        ASSERT_NE(t, nullptr);
        const Image& img = t->image();
        int rim = 0, dark = 0;
        // The outermost pixels are skipped so that all four neighbours of a pixel lie inside the
        // image.
        for (int y = 1; y + 1 < img.height; ++y)
            for (int x = 1; x + 1 < img.width; ++x) {
                if (img.get_pixel(x, y).a > 0) continue;
                bool beside = false, lit_beside = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const Color c = img.get_pixel(x + dx, y + dy);
                    if (c.a <= 0) continue;
                    beside = true;
                    // Only clear pixels beside a bright one are judged. Next to a dark part of the
                    // star, a dark rim colour would be right.
                    lit_beside |= std::max({c.r, c.g, c.b}) > 0.2f;
                }
                if (!beside || !lit_beside) continue;
                ++rim;
                const Color c = img.get_pixel(x, y);
                // Filtering mixes in the colour of clear pixels too: halfway between opaque red
                // (1, 0, 0) and clear black the red falls to 0.5, which shows as a dark edge on a
                // scaled star.
                if (std::max({c.r, c.g, c.b}) < 0.05f) ++dark;
            }
        // Without this, an image with no clear rim at all would pass, having no dark pixels to
        // count.
        EXPECT_GT(rim, 0);
        EXPECT_EQ(dark, 0);
    }
}

}  // namespace
}  // namespace veltmar::ui::testing
