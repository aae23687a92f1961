// The contrast finder as the default window draws a screen: small light words with a thin dark
// rim laid on a portrait's pale sky are found (their rim does not carry them there), the same
// words on a band of ink, on a plate, on a picture of no person or drawn large are not; a
// seat's sign reads only with ink that stands out from its disc.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "game/ui/ui_fixture.h"
#include "ui/covered_text.h"
#include "ui/role_card_scene.h"
#include "ui/text_contrast.h"

namespace veltmar::ui::testing {
namespace {

class TextContrastTest : public UiFixture {
  public:
    using UiFixture::root;
    void clear() {
        for (int i = root->get_child_count() - 1; i >= 0; --i)
            root->remove_child(root->get_child(i)).reset();
    }
    // A picture at `rect`: its top half `top`, its bottom half `bottom`.
    TextureRect* picture(Node* parent, const char* name, Rect2 rect, Color top, Color bottom) {
        Image image = Image::create(40, 40, top);
        for (int y = 20; y < 40; ++y)
            for (int x = 0; x < 40; ++x) image.set_pixel(x, y, bottom);
        auto p = std::make_unique<TextureRect>();
        p->set_name(name);
        p->ignore_texture_size = true;
        p->set_texture(Texture::create(std::move(image)));
        p->set_rect(rect);
        return parent->add_child(std::move(p));
    }
    Label* words(Node* parent, Rect2 rect, int size) {
        auto l = std::make_unique<Label>();
        l->set_name("Title");
        l->set_text("掌门叶明川");
        l->horizontal_alignment = HAlign::Center;
        l->add_theme_font_size_override("font_size", size);
        l->add_theme_color_override("font_color", Color::from_html("#fff9e4"));
        l->add_theme_color_override("font_outline_color", Color::from_html("#17100a"));
        l->add_theme_constant_override("outline_size", 3);
        l->set_rect(rect);
        return parent->add_child(std::move(l));
    }
    std::vector<LowContrastText> low() {
        driver.frame();
        driver.tree().flush_layout();
        if (!renderer) renderer = create_offscreen_renderer(450, 800);
        const CanvasMapping m = renderer->mapping();
        return find_low_contrast_text(&driver.tree(), root,
                                      [this](const DrawList& list) {
                                          renderer->begin_frame(Color(0.08f, 0.07f, 0.07f, 1));
                                          renderer->submit(list);
                                          renderer->end_frame();
                                          return renderer->capture();
                                      },
                                      {m.scale, m.offset});
    }
    std::unique_ptr<Renderer> renderer;
};

TEST_F(TextContrastTest, SmallWordsOnAPortraitReadAgainstThePictureNotTheirRim) {
    const Color sky = Color::from_html("#ece6d6"), robe = Color::from_html("#2a2030");
    struct Case {
        const char* what;
        bool person;  // the picture is marked with a head
        int size;     // the words' font size on the design canvas
        std::function<void(TextContrastTest&, Control* card, Label* title)> add;
        bool found;
    } cases[] = {
        {"light words on the pale sky of a portrait", true, 24, nullptr, true},
        {"the same on a band of ink", true, 24,
         [](TextContrastTest&, Control*, Label* title) { ensure_words_band(title); }, false},
        {"the same on a plate drawn over the picture", true, 24,
         [](TextContrastTest&, Control* card, Label* title) {
             auto plate = std::make_unique<ColorRect>(Color::from_html("#3b2a1c"));
             plate->set_name("Plate");
             plate->set_rect(title->get_rect().grow(6));
             card->move_child(card->add_child(std::move(plate)), title->get_index());
         },
         false},
        {"the same on a picture of no person", false, 24, nullptr, false},
        {"the same drawn large enough for its rim to carry it", true, 40, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        auto card_control = std::make_unique<Control>("Card");
        card_control->set_rect({200, 300, 240, 240});
        Control* card = root->add_child(std::move(card_control));
        TextureRect* portrait = picture(card, "Portrait", {0, 0, 240, 240}, sky, robe);
        if (c.person) mark_face(portrait, Rect2(0.3f, 0.05f, 0.4f, 0.35f));
        Label* title = words(card, {0, 40, 240, 60}, c.size);
        if (c.add) c.add(*this, card, title);
        std::vector<LowContrastText> found = low();
        ASSERT_EQ(found.size(), c.found ? 1u : 0u) << (found.empty() ? "" : found[0].text);
        if (c.found) {
            EXPECT_EQ(found[0].path, title->get_path());
            EXPECT_TRUE(found[0].on_portrait);
        }
    }
}

// The ground a cut-out head stands on counts as the portrait: words over its sky are found.
TEST_F(TextContrastTest, WordsOnAPortraitsGroundAreReadAsOnThePortrait) {
    const Color sky = Color::from_html("#ece6d6");
    for (bool ground : {false, true}) {
        SCOPED_TRACE(ground ? "the sky marked as the portrait's ground" : "an unmarked sky");
        clear();
        auto seat_control = std::make_unique<Control>("Seat");
        seat_control->set_rect({200, 300, 240, 240});
        Control* seat = root->add_child(std::move(seat_control));
        TextureRect* back = picture(seat, "Background", {0, 0, 240, 240}, sky, sky);
        if (ground) mark_portrait_ground(back);
        // The head: a dark disc low in the seat, clear of the words at its top.
        TextureRect* head = picture(seat, "Head", {60, 140, 120, 100}, Color(0.1f, 0.1f, 0.1f, 1),
                                    Color(0.2f, 0.15f, 0.1f, 1));
        mark_face(head, Rect2(0.2f, 0.1f, 0.6f, 0.6f));
        words(seat, {0, 20, 240, 60}, 24);
        EXPECT_EQ(low().size(), ground ? 1u : 0u);
    }
}

TEST_F(TextContrastTest, ASignReadsOnlyWithInkThatStandsOutFromItsDisc) {
    const Color paper = Color::from_html("#f3e6c8");
    struct Case {
        const char* what;
        Color ink;    // the mark in the middle of the disc
        bool sign;    // marked as a sign
        bool dimmed;  // on a card greyed on purpose
        bool found;
        bool scrolled_out = false;  // below the card, which clips it away (a seat grid scrolled)
    } cases[] = {
        {"a dark plus on the light disc", Color::from_html("#4a3b2c"), true, false, false},
        {"a faint figure on the disc", Color::from_html("#d9c9a6"), true, false, true},
        {"the faint figure on a card greyed on purpose", Color::from_html("#d9c9a6"), true, true,
         false},
        {"the faint figure on a picture no one reads as a sign", Color::from_html("#d9c9a6"), false,
         false, false},
        {"the faint figure scrolled out of its card", Color::from_html("#d9c9a6"), true, false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        auto ground = std::make_unique<ColorRect>(paper);
        ground->set_name("Card");
        ground->set_rect({200, 300, 200, 200});
        Control* card = root->add_child(std::move(ground));
        Image image = Image::create(48, 48, Color::from_html("#fbf4e2"));
        for (int i = 12; i < 36; ++i)
            for (int w = 21; w < 27; ++w) {
                image.set_pixel(w, i, c.ink);
                image.set_pixel(i, w, c.ink);
            }
        auto seat = std::make_unique<TextureRect>();
        seat->set_name("Seat");
        seat->ignore_texture_size = true;
        seat->set_texture(Texture::create(std::move(image)));
        seat->set_rect({50, c.scrolled_out ? 250.0f : 50.0f, 96, 96});
        card->clip_contents = c.scrolled_out;
        TextureRect* shown = card->add_child(std::move(seat));
        if (c.sign) mark_sign(shown);
        if (c.dimmed) mark_dimmed(card);
        std::vector<LowContrastText> found = low();
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found[0].text, SIGN_TEXT);
            EXPECT_EQ(found[0].path, shown->get_path());
        }
    }
}

}  // namespace
}  // namespace veltmar::ui::testing
