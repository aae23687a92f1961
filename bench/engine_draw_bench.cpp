// A screen of 500 controls with text (a grid of buttons): one frame of the tree's step,
// the draw list and the backend, null and offscreen; the grid moves a point each frame, so
// the backend draws all of it again as the anchor does (a still frame it leaves as it is). The
// anchor beside them draws the same 500 boxes and labels straight through SDL's software renderer
// on a canvas-sized surface, the way a plain SDL program would: a filled rectangle and one copied
// text texture per button, the label textures made once up front.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_longest.h"
#include "engine/containers.h"
#include "engine/headless_driver.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/widgets.h"

namespace {

using namespace veltmar;

constexpr int BUTTONS = 500;
constexpr int COLUMNS = 10;
constexpr float CELL_W = 72, CELL_H = 24, GAP = 2, ORIGIN = 5;
constexpr int FONT_SIZE = 14;
const Color BOX(0.3f, 0.27f, 0.24f, 1);

std::string label(int i) {
    return "弟子" + std::to_string(i);
}

GridContainer* build_screen(HeadlessDriver& driver) {
    auto root = std::make_unique<Control>("Screen");
    root->set_full_rect();
    auto* grid = root->create_named<GridContainer>("Grid");
    grid->set_columns(COLUMNS);
    grid->set_position({ORIGIN, ORIGIN});
    grid->add_theme_constant_override("h_separation", static_cast<int>(GAP));
    grid->add_theme_constant_override("v_separation", static_cast<int>(GAP));
    StyleBoxRef look = StyleBox::make_flat(BOX, 4);
    for (float& m : look->content_margin) m = 2;
    // 500 buttons, each a style box and a line of text.
    for (int i = 0; i < BUTTONS; ++i) {
        auto* b = grid->create_named<Button>("Cell" + std::to_string(i), label(i));
        b->add_theme_font_size_override("font_size", FONT_SIZE);
        b->add_theme_stylebox_override("normal", look);
        b->set_custom_minimum_size({CELL_W, CELL_H});
    }
    driver.tree().change_scene(std::move(root));
    driver.frame();
    return grid;
}

void draw_frames(benchmark::State& state, RendererKind kind) {
    HeadlessOptions options;
    options.renderer = kind;
    HeadlessDriver driver(options);
    GridContainer* grid = build_screen(driver);
    bench::LongestIteration longest;
    int64_t frame = 0;
    for (auto _ : state) {
        grid->set_position({ORIGIN + static_cast<float>(++frame % 2), ORIGIN});
        longest.time([&] { driver.frame(); });
    }
    // Rendered, it is a whole frame; into the null backend, its step and list alone.
    if (kind == RendererKind::Offscreen)
        longest.report_frame(state);
    else
        longest.report(state);
    state.counters["controls"] = BUTTONS;
}

void BM_Draw500ControlsNull(benchmark::State& state) {
    draw_frames(state, RendererKind::Null);
}
void BM_Draw500ControlsOffscreen(benchmark::State& state) {
    draw_frames(state, RendererKind::Offscreen);
}

// The anchor: SDL's software renderer drawing the same boxes and labels by itself.
void BM_AnchorSdlSoftware500Buttons(benchmark::State& state) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(CANVAS_WIDTH),
                                       static_cast<int>(CANVAS_HEIGHT), 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    FontRef font = Font::default_font();
    if (!renderer || !font) {
        state.SkipWithError("no software renderer or font");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    struct Cell {
        SDL_Rect box;
        SDL_Rect text;
        SDL_Texture* texture = nullptr;
    };
    std::vector<Cell> cells;
    for (int i = 0; i < BUTTONS; ++i) {
        Cell c;
        c.box = {static_cast<int>(ORIGIN + (i % COLUMNS) * (CELL_W + GAP)),
                 static_cast<int>(ORIGIN + (i / COLUMNS) * (CELL_H + GAP)),
                 static_cast<int>(CELL_W), static_cast<int>(CELL_H)};
        Font::LineImage line = font->line_image(label(i), FONT_SIZE);
        if (line.texture) {
            const Image& img = line.texture->image();
            c.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, img.width, img.height);
            if (c.texture) {
                SDL_UpdateTexture(c.texture, nullptr, img.pixels.data(), img.width * 4);
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            }
            c.text = {c.box.x + (c.box.w - img.width) / 2, c.box.y + (c.box.h - img.height) / 2,
                      img.width, img.height};
        }
        cells.push_back(c);
    }
    const auto byte = [](float v) { return static_cast<Uint8>(v * 255.0f + 0.5f); };
    bench::LongestIteration longest;
    for (auto _ : state) {
        longest.begin();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        for (const Cell& c : cells) {
            SDL_SetRenderDrawColor(renderer, byte(BOX.r), byte(BOX.g), byte(BOX.b), 255);
            SDL_RenderFillRect(renderer, &c.box);
            if (c.texture) SDL_RenderCopy(renderer, c.texture, nullptr, &c.text);
        }
        SDL_RenderFlush(renderer);
        longest.end();
    }
    longest.report(state);
    for (const Cell& c : cells)
        if (c.texture) SDL_DestroyTexture(c.texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    state.counters["controls"] = BUTTONS;
    state.counters["frame_budget_ms"] = 16.7;
}

BENCHMARK(BM_Draw500ControlsNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw500ControlsOffscreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorSdlSoftware500Buttons)->Unit(benchmark::kMillisecond);

}  // namespace
