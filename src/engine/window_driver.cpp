#include "engine/window_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/input.h"
#include "platform/clock.h"

namespace veltmar {

namespace {

int rounded(float v) {
    return static_cast<int>(std::lround(v));
}

// SDL carries at most 31 bytes of text an event: longer text goes in pieces cut between
// characters.
void push_text(uint32_t window_id, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + sizeof(SDL_TextInputEvent::text) - 1);
        while (end > at && end < text.size() &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (end == at) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id;
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(at),
                  text.begin() + static_cast<std::ptrdiff_t>(end), e.text.text);
        SDL_PushEvent(&e);
        at = end;
    }
}

}  // namespace

std::unique_ptr<WindowDriver> WindowDriver::open(int width, int height, int min_width,
                                                 int min_height, std::string& why) {
    WindowOptions o;
    o.width = std::max(width, min_width);
    o.height = std::max(height, min_height);
    o.min_width = min_width;
    o.min_height = min_height;
    // A present must not wait for a display refresh: the run goes as fast as it can.
    o.vsync = false;
    std::unique_ptr<Renderer> renderer = create_window_renderer(o);
    if (!renderer) {
        why = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<WindowDriver>(new WindowDriver(std::move(renderer), o.width, o.height));
}

WindowDriver::WindowDriver(std::unique_ptr<Renderer> renderer, int width, int height)
    : HeadlessDriver(HeadlessOptions{RendererKind::Window, width, height}, std::move(renderer)),
      width_(width),
      height_(height) {
    tree().set_headless(false);
    WindowLoopOptions o;
    o.event_clock_ms = [this] { return clock_ms(); };
    loop_ = std::make_unique<WindowLoop>(tree(), this->renderer(), std::move(o));
    // The window shows its first frame before anything is asked of it.
    loop_->pump_events();
    loop_->present_now();
}

WindowDriver::~WindowDriver() {
    loop_.reset();
}

void WindowDriver::frame(int count) {
    for (int i = 0; i < count; ++i) {
        settle_first();
        advance_clock();
        run_window_frame(frame_step());
    }
}

void WindowDriver::work_frame() {
    run_window_frame(0);
}

void WindowDriver::run_window_frame(double delta) {
    const int64_t began = platform::thread_cpu_usec();
    const int64_t user_began = platform::thread_user_cpu_usec();
    if (!loop_->pump_events()) closed_ = true;
    loop_->run_frame(delta);
    longest_frame_usec_ = std::max(longest_frame_usec_, platform::thread_cpu_usec() - began);
    longest_frame_user_usec_ =
        std::max(longest_frame_user_usec_, platform::thread_user_cpu_usec() - user_began);
}

int64_t WindowDriver::take_longest_frame_cpu_usec() {
    return std::exchange(longest_frame_usec_, 0);
}

int64_t WindowDriver::take_longest_frame_user_usec() {
    return std::exchange(longest_frame_user_usec_, 0);
}

Vector2 WindowDriver::canvas_to_window(Vector2 canvas) {
    Vector2 px = renderer().mapping().canvas_to_output(canvas);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(renderer().sdl_window(), &ww, &wh);
    const Vector2 out = renderer().mapping().output_size;
    if (ww > 0 && wh > 0 && out.x > 0 && out.y > 0)
        px = {px.x * static_cast<float>(ww) / out.x, px.y * static_cast<float>(wh) / out.y};
    return px;
}

void WindowDriver::send(const InputEvent& event) {
    settle_first();
    SDL_Window* win = renderer().sdl_window();
    const uint32_t id = win ? SDL_GetWindowID(win) : 0;
    const Vector2 at = canvas_to_window(event.position);
    SDL_Event e{};
    switch (event.type) {
        case InputEventType::MouseMotion: {
            const Vector2 from = canvas_to_window(event.position - event.relative);
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = id;
            e.motion.state = buttons_;
            e.motion.x = rounded(at.x);
            e.motion.y = rounded(at.y);
            e.motion.xrel = rounded(at.x) - rounded(from.x);
            e.motion.yrel = rounded(at.y) - rounded(from.y);
            break;
        }
        case InputEventType::MouseButton: {
            const uint8_t button = event.button == MOUSE_BUTTON_RIGHT    ? SDL_BUTTON_RIGHT
                                   : event.button == MOUSE_BUTTON_MIDDLE ? SDL_BUTTON_MIDDLE
                                                                         : SDL_BUTTON_LEFT;
            if (event.pressed)
                buttons_ |= SDL_BUTTON(button);
            else
                buttons_ &= ~SDL_BUTTON(button);
            e.type = event.pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = id;
            e.button.button = button;
            e.button.state = event.pressed ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = rounded(at.x);
            e.button.y = rounded(at.y);
            break;
        }
        case InputEventType::Wheel:
            e.type = SDL_MOUSEWHEEL;
            e.wheel.windowID = id;
            e.wheel.x = rounded(event.wheel.x);
            e.wheel.y = rounded(event.wheel.y);
            e.wheel.preciseX = event.wheel.x;
            e.wheel.preciseY = event.wheel.y;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            break;
        case InputEventType::Key:
            e.type = event.pressed ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = id;
            e.key.state = event.pressed ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = event.echo ? 1 : 0;
            e.key.keysym.sym = event.key;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(event.key);
            e.key.keysym.mod = static_cast<uint16_t>((event.shift ? KMOD_LSHIFT : 0) |
                                                     (event.ctrl ? KMOD_LCTRL : 0));
            break;
        case InputEventType::Text:
            push_text(id, event.text);
            return;
        default:
            // Touches: a mouse is what a desktop window is given.
            HeadlessDriver::send(event);
            return;
    }
    SDL_PushEvent(&e);
}

bool WindowDriver::resize(int width, int height) {
    SDL_Window* win = renderer().sdl_window();
    if (!win) return false;
    const Vector2 want{static_cast<float>(width), static_cast<float>(height)};
    if (renderer().mapping().output_size == want) return true;
    int min_w = 0, min_h = 0;
    SDL_GetWindowMinimumSize(win, &min_w, &min_h);
    if (width < min_w || height < min_h) return false;
    SDL_SetWindowSize(win, width, height);
    // The display answers in its own time; its size change comes back as a window event.
    const int64_t give_up = platform::ticks_msec() + 5000;
    while (renderer().mapping().output_size != want && platform::ticks_msec() < give_up) {
        if (!loop_->pump_events()) closed_ = true;
        if (renderer().mapping().output_size != want) SDL_Delay(1);
    }
    return renderer().mapping().output_size == want;
}

Image WindowDriver::capture_at(int width, int height) {
    // At the window's size the pixels are the ones on screen; a new size shows the tree anew.
    const Vector2 before = renderer().mapping().output_size;
    bool shown = false;
    if (tree().holds_frames()) {
        // What still holds the frames is shown first, at the window's size, as the frames
        // would show it: drawn ahead a frame's budget at a time until its hold ends (a
        // picture still decoding holds it a quarter second at most), then drawn; each of
        // those counts as a frame. A script's frames outrun the decoding workers.
        const int64_t give_up = platform::ticks_msec() + 10000;
        while (tree().holds_frames() && platform::ticks_msec() < give_up) {
            const int64_t user_began = platform::thread_user_cpu_usec();
            longest_frame_usec_ = std::max(longest_frame_usec_, loop_->run_held_frame());
            longest_frame_user_usec_ =
                std::max(longest_frame_user_usec_, platform::thread_user_cpu_usec() - user_began);
            if (tree().holds_frames()) SDL_Delay(1);
        }
        const int64_t began = platform::thread_cpu_usec();
        const int64_t user_began = platform::thread_user_cpu_usec();
        tree().ahead().release_held();
        loop_->present_now();
        longest_frame_usec_ = std::max(longest_frame_usec_, platform::thread_cpu_usec() - began);
        longest_frame_user_usec_ =
            std::max(longest_frame_user_usec_, platform::thread_user_cpu_usec() - user_began);
        shown = true;
    }
    if (!resize(width, height)) return {};
    if (renderer().mapping().output_size != before)
        loop_->present_now();
    else if (!shown)
        loop_->present_last_frame();
    // A window leaves out a picture still decoding and shows it once it is in: the shot waits
    // for that frame (the game does not step meanwhile), as a headless capture waits for it.
    const int64_t give_up = platform::ticks_msec() + 10000;
    while (renderer().frame_lacked_pictures() && platform::ticks_msec() < give_up) {
        SDL_Delay(1);
        loop_->present_now();
    }
    return renderer().capture();
}

void WindowDriver::restore_size() {
    if (resize(width_, height_)) loop_->present_now();
}

}  // namespace veltmar
