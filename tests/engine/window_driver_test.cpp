// The windowed driver in a real window: taps go through SDL's event queue and the window's
// own loop, shots read the window's pixels as presented, and the window keeps its minimum
// size. The ctest entry `window_tests` runs these on a virtual display of their own; in the
// headless shares they are skipped.

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/control.h"
#include "engine/render/image_compare.h"
#include "engine/widgets.h"
#include "engine/window_driver.h"

// Last, and this file outside the unity batches: the X11 headers under it define macros
// (Bool, None, Status, ...) that would rename names in the game's and the test library's headers.
#include <SDL_syswm.h>

namespace veltmar {
namespace {

class WindowDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* video = std::getenv("SDL_VIDEODRIVER");
        if (!video || std::strcmp(video, "x11") != 0)
            GTEST_SKIP() << "needs a display (the ctest entry window_tests gives one)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        std::string why;
        driver = WindowDriver::open(450, 800, 450, 800, why);
        ASSERT_TRUE(driver) << why;
        auto root = std::make_unique<ColorRect>(Color(0, 0, 1, 1));
        root->set_rect({0, 0, 750, 1334});
        button = root->create_named<Button>("Button", "按");
        button->set_rect({100, 200, 300, 120});
        patch = root->create_named<ColorRect>("Patch", Color(1, 0, 0, 1));
        patch->set_rect({500, 900, 200, 200});
        driver->tree().change_scene(std::move(root));
        driver->frame();
    }
    void TearDown() override {
        if (driver) driver->tree().change_scene(nullptr);
        driver.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    struct Size {
        int x = 0, y = 0;
    };
    SDL_Window* window() { return driver->renderer().sdl_window(); }
    Size window_size() {
        Size s;
        SDL_GetWindowSize(window(), &s.x, &s.y);
        return s;
    }

    std::unique_ptr<WindowDriver> driver;
    Button* button = nullptr;
    ColorRect* patch = nullptr;
};

// Red, green and blue of a pixel of the canvas point `at` in an image of the whole window.
Color pixel_at(const Image& image, Vector2 at, float scale) {
    return image.get_pixel(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
}

TEST_F(WindowDriverTest, TapsGoThroughSdlsQueueAndShotsReadWhatTheWindowShows) {
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    driver->tap_at({250, 260});
    EXPECT_EQ(presses, 1);
    driver->tap_at({250, 600});  // beside it
    EXPECT_EQ(presses, 1);

    const float scale = 800.0f / 1334.0f;
    Image shown = driver->capture_at(450, 800);
    ASSERT_EQ(shown.width, 450);
    EXPECT_EQ(pixel_at(shown, {600, 1000}, scale), Color(1, 0, 0, 1));
    // A change the window has not presented yet is not in its pixels; the next frame is.
    patch->color = Color(0, 1, 0, 1);
    EXPECT_EQ(pixel_at(driver->capture_at(450, 800), {600, 1000}, scale), Color(1, 0, 0, 1));
    driver->frame();
    Image next = driver->capture_at(450, 800);
    EXPECT_EQ(pixel_at(next, {600, 1000}, scale), Color(0, 1, 0, 1));

    // A shot of another size resizes the window for it; the window then goes back.
    Image large = driver->capture_at(750, 1334);
    ASSERT_EQ(large.width, 750);
    EXPECT_EQ(pixel_at(large, {600, 1000}, 1.0f), Color(0, 1, 0, 1));
    driver->restore_size();
    EXPECT_EQ(window_size().x, 450);
    EXPECT_TRUE(compare_images(next, driver->capture_at(450, 800)).within_bound());
}

// Texts are readable from the minimum on: a window asked smaller opens at it, refuses a
// smaller size and, made smaller behind SDL's back (a window manager that ignores the hint),
// goes back to it.
TEST_F(WindowDriverTest, TheWindowStaysAtLeastItsMinimumSize) {
    std::string why;
    driver->tree().change_scene(nullptr);
    driver.reset();
    driver = WindowDriver::open(360, 640, 450, 800, why);
    ASSERT_TRUE(driver) << why;
    EXPECT_EQ(window_size().x, 450);
    EXPECT_EQ(window_size().y, 800);
    EXPECT_TRUE(driver->capture_at(360, 640).empty());
    SDL_SetWindowSize(window(), 360, 640);
    EXPECT_EQ(window_size().x, 450);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
    ASSERT_TRUE(x11);
    using Resize = int (*)(Display*, ::Window, unsigned, unsigned);
    using Sync = int (*)(Display*, int);
    auto resize = reinterpret_cast<Resize>(dlsym(x11, "XResizeWindow"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    ASSERT_TRUE(resize && sync);
    // The size the window was given, as its resize event tells it.
    int narrowest = 10000;
    SDL_EventFilter watch = [](void* seen, SDL_Event* e) {
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_RESIZED)
            *static_cast<int*>(seen) = std::min(*static_cast<int*>(seen), e->window.data1);
        return 1;
    };
    SDL_AddEventWatch(watch, &narrowest);
    resize(info.info.x11.display, info.info.x11.window, 360, 640);
    sync(info.info.x11.display, 0);
    for (int i = 0; i < 2000 && !(narrowest < 450 && window_size().x == 450); ++i) {
        driver->frame();
        SDL_Delay(1);
    }
    SDL_DelEventWatch(watch, &narrowest);
    EXPECT_EQ(narrowest, 360);
    EXPECT_EQ(window_size().x, 450);
    EXPECT_EQ(window_size().y, 800);
    dlclose(x11);
}

}  // namespace
}  // namespace veltmar
