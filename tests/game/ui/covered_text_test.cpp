// The covered-text finder: words under another control's opaque paint are found; words on
// their own panel, beside a cover, or under a shade or a dialog's backdrop are not.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ui/ui_fixture.h"
#include "ui/covered_text.h"

namespace veltmar::ui::testing {
namespace {

class CoveredTextTest : public UiFixture {
  public:
    using UiFixture::root;
    // A screen with one label "灵石一千" at (100, 100) on its own panel.
    Label* screen_label() {
        auto panel = std::make_unique<ColorRect>();
        panel->set_name("Plate");
        panel->color = Color(0.95f, 0.9f, 0.8f, 1);
        panel->set_rect({90, 90, 220, 60});
        Control* plate = root->add_child(std::move(panel));
        auto l = std::make_unique<Label>();
        l->set_name("Figure");
        l->set_text("灵石一千");
        l->add_theme_font_size_override("font_size", 28);
        l->add_theme_color_override("font_color", Color(0.1f, 0.1f, 0.1f, 1));
        l->set_rect({10, 10, 200, 40});
        return plate->add_child(std::move(l));
    }
    ColorRect* rect_over(Rect2 r, Color c, const char* name = "Cover") {
        auto cover = std::make_unique<ColorRect>();
        cover->set_name(name);
        cover->color = c;
        cover->set_rect(r);
        return root->add_child(std::move(cover));
    }
    std::vector<CoveredText> covered(Node* scope = nullptr) {
        driver.frame();
        return find_covered_text(&driver.tree(), scope ? scope : root);
    }
};

TEST_F(CoveredTextTest, FindsWordsUnderAnotherControlsOpaquePaint) {
    struct Case {
        const char* what;
        std::function<void(CoveredTextTest&)> add;
        bool found;
    } cases[] = {
        {"the label on its own panel", [](CoveredTextTest&) {}, false},
        {"an opaque pill over the figure's first characters",
         [](CoveredTextTest& t) {
             t.rect_over({95, 95, 50, 50}, Color(0.2f, 0.5f, 0.3f, 1));
         },
         true},
        {"a pill over the empty end of the label's box",
         [](CoveredTextTest& t) {
             t.rect_over({250, 95, 50, 50}, Color(0.2f, 0.5f, 0.3f, 1));
         },
         false},
        {"a translucent shade over all of it",
         [](CoveredTextTest& t) {
             t.rect_over({0, 0, 750, 1334}, Color(0, 0, 0, 0.4f));
         },
         false},
        {"an opaque panel drawn before the label's own plate",
         [](CoveredTextTest& t) {
             ColorRect* under = t.rect_over({80, 80, 300, 80}, Color(0.3f, 0.2f, 0.1f, 1));
             t.root->move_child(under, 0);
         },
         false},
        {"another control's words over the figure",
         [](CoveredTextTest& t) {
             auto other = std::make_unique<Label>();
             other->set_name("Amount");
             other->set_text("+96");
             other->add_theme_font_size_override("font_size", 40);
             other->set_rect({100, 98, 120, 50});
             t.root->add_child(std::move(other));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = root->get_child_count() - 1; i >= 0; --i)
            root->remove_child(root->get_child(i)).reset();
        Label* figure = screen_label();
        c.add(*this);
        std::vector<CoveredText> found = covered();
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found[0].text, "灵石一千");
            EXPECT_EQ(found[0].path, figure->get_path());
            EXPECT_GT(found[0].covered_pixels, 0);
            EXPECT_NE(describe(found[0]).find("is covered by"), std::string::npos);
        }
    }
}

TEST_F(CoveredTextTest, OnlyWhatIsVisibleOnTopOfAModalCounts) {
    screen_label();
    // A dialog over the screen: its backdrop and its own panel cover the screen's label, but
    // only the dialog's words are the player's to read now.
    Control* dialog = open("sect_detail_dialog", {400, 300});
    dialog->set_position({50, 50});
    auto panel = std::make_unique<ColorRect>();
    panel->color = Color(0.9f, 0.85f, 0.7f, 1);
    panel->set_rect({0, 0, 400, 300});
    dialog->add_child(std::move(panel));
    auto words = std::make_unique<Label>();
    words->set_name("Message");
    words->set_text("确定出售");
    words->add_theme_font_size_override("font_size", 28);
    words->set_rect({40, 40, 200, 40});
    Label* message = dialog->add_child(std::move(words));
    EXPECT_TRUE(covered(dialog).empty());
    // A seal the dialog stamps over its own message is still a fault.
    auto seal = std::make_unique<ColorRect>();
    seal->set_name("Seal");
    seal->color = Color(0.7f, 0.2f, 0.15f, 1);
    seal->set_rect({30, 30, 60, 60});
    dialog->add_child(std::move(seal));
    std::vector<CoveredText> found = covered(dialog);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, message->get_path());
    EXPECT_NE(found[0].cover.find("Seal"), std::string::npos);
}

// A portrait marked with its face: a badge, a caption or a plate laid on the face is found
// as a covered text is; one on the robe below is not, and a frame the page scrolls under
// hiding the face lies over a card out of view.
TEST_F(CoveredTextTest, FindsWhatLiesOnAMarkedFace) {
    struct Case {
        const char* what;
        Rect2 cover;  // on the 200 x 200 portrait at (100, 400); empty for none
        bool edge;    // the cover is a frame the page scrolls under
        bool found;
    } cases[] = {
        {"nothing over it", {}, false, false},
        {"a caption across the face", {100, 470, 200, 30}, false, true},
        {"a caption over the robe under the face", {100, 560, 200, 40}, false, false},
        {"a plate over the head", {80, 380, 240, 130}, false, true},
        {"the frame the map scrolls under, over the head", {80, 380, 240, 130}, true, false},
        {"that frame over the lower face only", {80, 480, 240, 140}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = root->get_child_count() - 1; i >= 0; --i)
            root->remove_child(root->get_child(i)).reset();
        auto picture = std::make_unique<TextureRect>();
        picture->set_name("Portrait");
        picture->ignore_texture_size = true;
        picture->set_texture(Texture::create(Image::create(50, 50, Color(0.9f, 0.8f, 0.7f, 1))));
        picture->set_rect({100, 400, 200, 200});
        // The face: the middle of the picture's upper half.
        mark_face(picture.get(), Rect2(0.3f, 0.2f, 0.4f, 0.3f));
        TextureRect* portrait = root->add_child(std::move(picture));
        if (c.cover.has_area()) {
            ColorRect* cover = rect_over(c.cover, Color(0.2f, 0.15f, 0.1f, 1), "Caption");
            if (c.edge) mark_view_edge(cover);
        }
        std::vector<CoveredText> found = covered();
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found[0].text, FACE_TEXT);
            EXPECT_EQ(found[0].path, portrait->get_path());
            EXPECT_NE(found[0].cover.find("Caption"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace veltmar::ui::testing
