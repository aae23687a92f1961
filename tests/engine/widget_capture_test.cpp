#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/containers.h"
#include "engine/draw_ahead.h"
#include "engine/headless_driver.h"
#include "engine/layout.h"
#include "engine/render/render_test_support.h"
#include "engine/widgets.h"
#include "platform/clock.h"

namespace veltmar {
namespace {

Color pixel(const Image& img, Vector2 p) {
    return img.get_pixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

// Share of pixels differing by more than `tol` in any channel.
double differing_share(const Image& a, const Image& b, int tol) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    size_t bad = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tol) {
                ++bad;
                break;
            }
    return static_cast<double>(bad) / (a.pixels.size() / 4.0);
}

TEST(WidgetCapture, LayersZAndModulateShowInThePixels) {
    HeadlessDriver driver;
    auto* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    static_cast<Control*>(screen)->set_full_rect();
    auto* red = screen->create_named<ColorRect>("Red", Color(1, 0, 0, 1));
    red->set_rect({100, 100, 200, 200});
    auto* green = screen->create_named<ColorRect>("Green", Color(0, 1, 0, 1));
    green->set_rect({200, 200, 200, 200});
    red->set_z_index(1);  // drawn over the later sibling
    auto* faded = screen->create_named<ColorRect>("Faded", Color(1, 1, 1, 1));
    faded->set_rect({500, 100, 100, 100});
    faded->modulate = Color(0, 0, 1, 1);
    auto* clipper = screen->create_named<Control>("Clipper");
    clipper->set_rect({500, 500, 100, 100});
    clipper->clip_contents = true;
    auto* wide = clipper->create_named<ColorRect>("Wide", Color(1, 1, 0, 1));
    wide->set_rect({-100, -100, 400, 400});
    auto* layer = driver.tree().root()->create_named<CanvasLayer>("Overlay", 10);
    auto* veil = layer->create_named<ColorRect>("Veil", Color(0, 0, 0, 0.5f));
    veil->set_rect({0, 1000, 750, 334});
    driver.frame();
    Image img = driver.capture();
    ASSERT_EQ(img.width, 750);
    EXPECT_TRUE(test::near_color(pixel(img, {250, 250}), Color(1, 0, 0, 1)));
    EXPECT_TRUE(test::near_color(pixel(img, {350, 350}), Color(0, 1, 0, 1)));
    EXPECT_TRUE(test::near_color(pixel(img, {550, 150}), Color(0, 0, 1, 1)));
    EXPECT_TRUE(test::near_color(pixel(img, {550, 550}), Color(1, 1, 0, 1)));
    Color bg = driver.renderer().capture().get_pixel(5, 5);
    EXPECT_FALSE(test::near_color(pixel(img, {450, 550}), Color(1, 1, 0, 1)));  // clipped
    EXPECT_TRUE(test::near_color(pixel(img, {450, 550}), bg));
    Color veiled = pixel(img, {10, 1200});
    EXPECT_TRUE(test::near_color(veiled, Color(bg.r * 0.5f, bg.g * 0.5f, bg.b * 0.5f, 1), 4));
}

const char* CARD = R"({"type": "PanelContainer", "name": "Card",
  "props": {"position": [75, 300], "custom_minimum_size": [600, 0]},
  "children": [{"type": "VBoxContainer", "name": "Column", "props": {"separation": 12},
    "children": [
      {"type": "Label", "name": "Title", "props": {"text": "宗门大殿", "horizontal_alignment": "center"}},
      {"type": "Label", "name": "Body", "props": {"text": "弟子们正在修炼，灵气充盈。", "autowrap": "word"}},
      {"type": "Button", "name": "Ok", "props": {"text": "确定", "custom_minimum_size": [0, 72]}}
    ]}]})";

std::unique_ptr<Control> card_in_code() {
    auto card = std::make_unique<PanelContainer>();
    card->set_name("Card");
    card->set_position({75, 300});
    card->set_custom_minimum_size({600, 0});
    auto* column = card->create_named<VBoxContainer>("Column");
    column->add_theme_constant_override("separation", 12);
    auto* title = column->create_named<Label>("Title", "宗门大殿");
    title->horizontal_alignment = HAlign::Center;
    column->create_named<Label>("Body", "弟子们正在修炼，灵气充盈。")->set_wrap(WrapMode::Word);
    column->create_named<Button>("Ok", "确定")->set_custom_minimum_size({0, 72});
    return card;
}

TEST(WidgetCapture, ALayoutDrawsLikeTheSameScreenBuiltInCode) {
    auto capture = [](std::unique_ptr<Node> screen) {
        HeadlessDriver driver;
        driver.tree().change_scene(std::move(screen));
        driver.frame(2);
        return driver.capture();
    };
    LayoutResult from_json = instance_layout_json(CARD);
    ASSERT_TRUE(from_json.ok) << from_json.reason;
    Image a = capture(std::move(from_json.root));
    Image b = capture(card_in_code());
    EXPECT_LT(differing_share(a, b, 8), 0.001);
    if (getenv("KEEP_CAPTURES")) {
        image_write_png(a, "/tmp/cap_a.png");
        image_write_png(b, "/tmp/cap_b.png");
    }
    // The card and its text are really there: the panel differs from the background.
    Image empty = capture(std::make_unique<Control>());
    EXPECT_GT(differing_share(a, empty, 8), 0.05);
    test::TempDir dir;
    std::string out = dir.file("card.png");
    ASSERT_TRUE(image_write_png(a, out));
    Image back = image_decode_file(out);
    EXPECT_EQ(differing_share(a, back, 0), 0.0);
}

// A driver drawing as the window: what only moved is rendered one frame in the stride, what
// shows a texture not drawn before at once, and a frame like the last not again.
TEST(WidgetCapture, AsTheWindowMovedFramesWaitForTheStrideANewTextureDoesNot) {
    HeadlessOptions o;
    o.as_window = true;
    o.moved_frame_stride = 3;
    HeadlessDriver driver(o);
    auto* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    static_cast<Control*>(screen)->set_full_rect();
    auto* box = screen->create_named<ColorRect>("Box", Color(1, 0, 0, 1));
    box->set_rect({0, 0, 100, 100});
    driver.frame();
    auto red_at = [&](float x) {
        return test::near_color(pixel(driver.capture(), {x + 50, 50}), Color(1, 0, 0, 1));
    };
    ASSERT_TRUE(red_at(0));
    driver.frame();  // nothing changed: no count toward the stride
    for (int moved = 1; moved <= 3; ++moved) {
        box->set_position({100.0f * static_cast<float>(moved), 0});
        driver.frame();
        EXPECT_EQ(red_at(100.0f * static_cast<float>(moved)), moved == 3) << moved;
    }
    box->set_position({400, 0});
    auto* picture = screen->create_named<TextureRect>("Picture");
    picture->set_texture(Texture::create(Image::create(8, 8, Color(0, 0, 1, 1)), "blue"));
    picture->set_rect({0, 600, 100, 100});
    driver.frame();
    EXPECT_TRUE(red_at(400));
    EXPECT_TRUE(test::near_color(pixel(driver.capture(), {50, 650}), Color(0, 0, 1, 1)));
    EXPECT_GT(driver.take_longest_frame_cpu_usec(), 0);
}

// The runs' gross guard reads a frame's time in our own code: a frame that spends its time
// faulting fresh pages in (as a thread does on a machine short of memory) reads long on the
// whole CPU clock and short on the guard's, one spent in arithmetic reads long on both.
TEST(WidgetCapture, TheGuardsFrameTimeLeavesTheKernelsPageWorkOut) {
    HeadlessDriver driver(HeadlessOptions{});
    driver.tree().change_scene(std::make_unique<Control>("Screen"));
    driver.frame();
    driver.take_longest_frame_cpu_usec();
    driver.take_longest_frame_user_usec();
    driver.tree().call_deferred([] {
        const int64_t until = platform::thread_cpu_usec() + 40000;
        constexpr size_t SIZE = size_t{4} << 20;
        while (platform::thread_cpu_usec() < until) {
            void* mapped =
                mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(mapped, MAP_FAILED);
            auto* pages = static_cast<volatile char*>(mapped);
            for (size_t i = 0; i < SIZE; i += 4096) pages[i] = 1;
            munmap(mapped, SIZE);
        }
    });
    driver.frame();
    EXPECT_GE(driver.take_longest_frame_cpu_usec(), 40000);
    EXPECT_LT(driver.take_longest_frame_user_usec(), 30000);
    driver.tree().call_deferred([] {
        const int64_t until = platform::thread_user_cpu_usec() + 40000;
        volatile uint64_t spin = 0;
        while (platform::thread_user_cpu_usec() < until)
            for (int i = 0; i < 100000; ++i) spin = spin + static_cast<uint64_t>(i);
    });
    driver.frame();
    EXPECT_GE(driver.take_longest_frame_user_usec(), 40000);
}

// A full-window screen as the driver's scene, after its first frame.
// As the window draws, at its first size.
HeadlessOptions window_options() {
    HeadlessOptions o;
    o.as_window = true;
    o.width = 450;
    o.height = 800;
    return o;
}

Control* add_screen(HeadlessDriver& driver) {
    auto* screen =
        static_cast<Control*>(driver.tree().change_scene(std::make_unique<Control>("Screen")));
    screen->set_full_rect();
    driver.frame();
    return screen;
}

// A full-screen view under `screen` with a blue picture at (0, 600) and a title of its name.
Control* add_picture_view(Node* screen, const char* name) {
    auto* view = screen->create_named<Control>(name);
    view->set_full_rect();
    auto* picture = view->create_named<TextureRect>("Picture");
    picture->set_texture(Texture::create(Image::create(8, 8, Color(0, 0, 1, 1)), name));
    picture->set_rect({0, 600, 300, 100});
    view->create_named<Label>("Title", name)->set_rect({0, 0, 300, 60});
    return view;
}

// A screen built hidden and drawn ahead: the frame that shows it uploads and stretches
// nothing; one that was not drawn ahead uploads its text and stretches its picture there
// (drawn only from its stretched copy, the picture is never uploaded whole).
TEST(WidgetCapture, AScreenDrawnAheadUploadsNothingInTheFrameThatShowsIt) {
    HeadlessOptions o;
    o.as_window = true;
    HeadlessDriver driver(o);
    Control* screen = add_screen(driver);
    auto hidden_view = [&](const char* name) {
        Control* view = add_picture_view(screen, name);
        view->hide();
        return view;
    };
    Control* ahead = hidden_view("ahead");
    driver.tree().ahead().add(ahead);
    for (int i = 0; i < 100 && driver.tree().ahead().busy(); ++i) driver.frame();
    ASSERT_FALSE(driver.tree().ahead().busy());
    ahead->show();
    driver.frame();
    EXPECT_EQ(driver.renderer().last_frame_stats().texture_uploads, 0);
    EXPECT_EQ(driver.renderer().last_frame_stats().copies_stretched, 0);
    ahead->hide();
    hidden_view("shown at once")->show();
    driver.frame();
    EXPECT_EQ(driver.renderer().last_frame_stats().texture_uploads, 1);
    EXPECT_EQ(driver.renderer().last_frame_stats().copies_stretched, 1);
}

// A large picture scaled past the window, as a route map's, is stretched on a worker while
// its screen is drawn ahead: the frame that shows it neither uploads nor stretches it, and
// it shows the pixels SDL's own stretch gives.
TEST(WidgetCapture, ALargePictureDrawnAheadIsStretchedOffTheFrame) {
    HeadlessDriver driver(window_options());
    Control* screen = add_screen(driver);
    Image art = Image::create(1200, 1800);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            art.set_pixel(x, y, Color((x % 97) / 97.0f, (y % 89) / 89.0f, ((x + y) % 7) / 7.0f));
    auto* view = screen->create_named<Control>("Map");
    view->set_full_rect();
    view->hide();
    auto* picture = view->create_named<TextureRect>("Background");
    picture->ignore_texture_size = true;
    picture->stretch_mode = StretchMode::Scale;
    picture->set_texture(Texture::create(art, "large map"));
    picture->set_rect({-130, -70, 1200, 1800});
    driver.tree().ahead().add(view);
    for (int i = 0; i < 2000 && driver.tree().ahead().busy(); ++i) {
        driver.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker stretches
    }
    ASSERT_FALSE(driver.tree().ahead().busy());
    view->show();
    driver.frame();
    const RenderStats shown = driver.renderer().last_frame_stats();
    EXPECT_EQ(shown.texture_uploads, 0);
    EXPECT_EQ(shown.copies_stretched, 0);
    EXPECT_EQ(shown.stretched_copies, 1);
    const Image kept = driver.renderer().capture();
    driver.renderer().set_stretched_copies_kept(false);
    picture->set_rect({-130, -70, 1200, 1800.5f});  // a list of its own, drawn again
    picture->set_rect({-130, -70, 1200, 1800});
    view->hide();
    driver.frame();
    view->show();
    driver.frame();
    driver.renderer().set_stretched_copies_kept(true);
    EXPECT_EQ(driver.renderer().last_frame_stats().texture_uploads, 1) << "drawn by SDL alone";
    EXPECT_TRUE(kept.pixels == driver.renderer().capture().pixels);
}

// A large picture that will be shown 1080 or 1079 output pixels tall, by where its edges
// fall between pixels (1800 x 0.5997): a route map scrolled to a start point it was not
// drawn ahead at. It keeps one size wherever it sits, so the copy made ahead serves it.
Image large_art() {
    Image art = Image::create(1200, 1800);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            art.set_pixel(x, y, Color((x % 97) / 97.0f, (y % 89) / 89.0f, ((x + y) % 7) / 7.0f));
    return art;
}

TextureRect* large_picture_drawn_ahead(HeadlessDriver& driver, Control* view) {
    auto* picture = view->create_named<TextureRect>("Background");
    picture->ignore_texture_size = true;
    picture->stretch_mode = StretchMode::Scale;
    picture->set_texture(Texture::create(large_art(), "large map"));
    picture->set_rect({-130, -70, 1200, 1800});
    driver.tree().ahead().add(view);
    for (int i = 0; i < 2000 && driver.tree().ahead().busy(); ++i) {
        driver.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker stretches
    }
    return picture;
}

TEST(WidgetCapture, ALargePictureDrawnAheadServesItWhereverItIsShown) {
    HeadlessDriver driver(window_options());
    Control* screen = add_screen(driver);
    auto* view = screen->create_named<Control>("Map");
    view->set_full_rect();
    view->hide();
    TextureRect* picture = large_picture_drawn_ahead(driver, view);
    ASSERT_FALSE(driver.tree().ahead().busy());
    view->show();
    for (float dy : {0.0f, 0.3f, 0.55f, 0.8f, -0.45f, -898.7f, -899.2f, 41.1f}) {
        SCOPED_TRACE(dy);
        picture->set_position({-130, -70 + dy});
        driver.frame();
        const RenderStats shown = driver.renderer().last_frame_stats();
        EXPECT_EQ(shown.copies_stretched, 0);
        EXPECT_EQ(shown.stretched_copies, 1);
        // Its last row is where its place and its size, each rounded, end.
        const CanvasMapping& m = driver.renderer().mapping();
        const int top = static_cast<int>(std::round(m.canvas_to_output({0, -70 + dy}).y));
        const int bottom = top + static_cast<int>(std::round(1800 * m.scale));
        const Image out = driver.renderer().capture();
        if (bottom > 0 && bottom < out.height) {
            const Color last = out.get_pixel(200, bottom - 1), below = out.get_pixel(200, bottom);
            EXPECT_FALSE(test::near_color(last, below, 0)) << "the picture ends at row " << bottom;
        }
    }
}

// Drawing ahead takes only free room among the kept stretched copies: those of pictures
// gone are no one's and make room for it, the periodic trim not yet come.
TEST(WidgetCapture, CopiesOfPicturesGoneMakeRoomForALargePictureDrawnAhead) {
    HeadlessDriver driver(window_options());
    Control* screen = add_screen(driver);
    auto* filler = screen->create_named<Control>("Filler");
    filler->set_full_rect();
    for (int i = 0; i < 24; ++i) {  // 24 copies of 443 x 791: the budget (8 M pixels) full
        auto* part = filler->create_named<TextureRect>("Part" + std::to_string(i));
        part->ignore_texture_size = true;
        part->stretch_mode = StretchMode::Scale;
        part->set_texture(
            Texture::create(Image::create(4, 4, Color(0.1f * (i % 10), 0.5f, 0.2f, 0.05f)),
                            "part " + std::to_string(i)));
        part->set_rect({0, 0, 740, 1320});
    }
    driver.frame();
    ASSERT_GE(driver.renderer().last_frame_stats().stretched_copies, 20);
    filler->queue_free();
    driver.frame();
    auto* view = screen->create_named<Control>("Map");
    view->set_full_rect();
    view->hide();
    large_picture_drawn_ahead(driver, view);
    ASSERT_FALSE(driver.tree().ahead().busy());
    view->show();
    driver.frame();
    EXPECT_EQ(driver.renderer().last_frame_stats().copies_stretched, 0);
    EXPECT_EQ(driver.renderer().last_frame_stats().stretched_copies, 1);
}

// What is held until drawn ahead holds the frames (not captures) until then: the last frame
// stays, and the one that shows it uploads nothing; a release shows it at the next frame.
TEST(WidgetCapture, AHeldControlShowsOnceDrawnAheadWithNothingLeftToUpload) {
    HeadlessOptions o;
    o.as_window = true;
    HeadlessDriver driver(o);
    Control* screen = add_screen(driver);
    auto dialog = [&](const char* name) {
        Control* d = add_picture_view(screen, name);
        driver.tree().ahead().hold_until_drawn(d);
        return d;
    };
    const Vector2 at = driver.renderer().mapping().canvas_to_output({150, 650});
    auto blue = [&] { return test::near_color(pixel(driver.capture(), at), Color(0, 0, 1, 1)); };
    Control* held = dialog("held");
    EXPECT_TRUE(driver.tree().holds_frames());
    driver.frame();
    EXPECT_FALSE(blue()) << "not in the frame that built it";
    for (int i = 0; i < HELD_FRAMES_MAX && driver.tree().holds_frames(); ++i) driver.frame();
    ASSERT_FALSE(driver.tree().holds_frames());
    driver.frame();
    EXPECT_TRUE(blue());
    EXPECT_EQ(driver.renderer().last_frame_stats().texture_uploads, 0);
    held->queue_free();
    dialog("released");
    driver.tree().ahead().release_held();
    EXPECT_FALSE(driver.tree().holds_frames());
    driver.frame();
    EXPECT_TRUE(blue());
}

// A held control built in a frame whose own work took half the drawing-ahead budget is begun
// in the next frame (its first control, drawn whatever the time left, may be a long one); the
// frame after begins it however busy.
TEST(WidgetCapture, AHeldControlBuiltInABusyFrameIsBegunInTheNext) {
    HeadlessOptions o;
    o.as_window = true;
    HeadlessDriver driver(o);
    Control* screen = add_screen(driver);
    auto* held = screen->create_named<Panel>("Held");
    held->set_rect({10, 10, 300, 200});
    held->add_theme_stylebox_override("panel", StyleBox::make_flat(Color(0.2f, 0.4f, 0.1f, 1), 13));
    driver.tree().ahead().hold_until_drawn(held);
    ASSERT_TRUE(driver.tree().holds_frames());
    DrawAhead ahead;
    // From an empty cache: a full one, as an earlier test may leave it, drops one for each new.
    set_style_box_cache_enabled(false);
    set_style_box_cache_enabled(true);
    const size_t boxes = style_box_cache_size();
    auto busy_frame = [&] {
        ahead.step(driver.tree(), driver.renderer(),
                   platform::FrameBudget(DRAW_AHEAD_FRAME_USEC / 4));
    };
    busy_frame();
    EXPECT_EQ(style_box_cache_size(), boxes) << "left for the next frame";
    busy_frame();
    EXPECT_EQ(style_box_cache_size(), boxes + 1) << "begun in it";
    for (int i = 0; i < 100 && driver.tree().holds_frames(); ++i) busy_frame();
    EXPECT_FALSE(driver.tree().holds_frames());
}

// A copy drawn ahead for its pictures and words only leaves its panels undrawn.
// A picture control of a feature's own: it joins the pictures and words drawn ahead by
// saying so.
class Emblem : public Control {
    VELTMAR_NODE_CLASS(Emblem)
    TextureRef texture;
    bool draws_pictures_or_words() const override { return true; }
    void on_draw(DrawList& list) override { list.draw_texture_rect(texture, {{0, 0}, get_size()}); }
};

TEST(WidgetCapture, ACopyDrawnAheadForItsPicturesAndWordsLeavesItsPanels) {
    HeadlessOptions o;
    o.as_window = true;
    HeadlessDriver driver(o);
    Control* screen = add_screen(driver);
    auto* copy = screen->create_named<Control>("Copy");
    copy->hide();
    auto* panel = copy->create_named<Panel>("Frame");
    panel->set_rect({10, 10, 300, 200});
    panel->add_theme_stylebox_override("panel",
                                       StyleBox::make_flat(Color(0.3f, 0.2f, 0.1f, 1), 17));
    auto* picture = copy->create_named<TextureRect>("Picture");
    picture->set_texture(Texture::create(Image::create(8, 8, Color(0, 0, 1, 1)), "copy"));
    picture->set_rect({0, 600, 300, 100});
    auto* emblem = copy->create_named<Emblem>("Emblem");
    emblem->texture = Texture::create(Image::create(8, 8, Color(0, 1, 0, 1)), "emblem");
    emblem->set_rect({0, 300, 200, 100});
    const size_t boxes = style_box_cache_size();
    driver.tree().ahead().add(copy, true);
    for (int i = 0; i < 100 && driver.tree().ahead().busy(); ++i) driver.frame();
    ASSERT_FALSE(driver.tree().ahead().busy());
    EXPECT_EQ(style_box_cache_size(), boxes);
    copy->show();
    driver.frame();
    EXPECT_EQ(driver.renderer().last_frame_stats().texture_uploads, 1) << "the panel's box only";
}

}  // namespace
}  // namespace veltmar
