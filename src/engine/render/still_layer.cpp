// The layer of a frame's still batches, under a frame that keeps changing above them.

#include "engine/render/sdl_backend.h"

#include <algorithm>

namespace veltmar {

size_t SdlBackend::under_layer(const DrawList& list) {
    const size_t first = list.commands().size() - drawing_.commands.size();
    // The batches whose commands are the same as the last frame's, from the bottom.
    size_t same = 0;
    const size_t common = std::min(drawn_.commands.size(), drawing_.commands.size());
    while (same < common && drawn_.commands[same].content == drawing_.commands[same].content)
        ++same;
    size_t still = 0;
    while (still < batches_.size() && batches_[still].to - first <= same) ++still;
    const size_t commands = still == 0 ? 0 : batches_[still - 1].to - first;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const bool held = under_.texture && under_.w == w && under_.h == h &&
                      under_.switches == switch_changes_ && under_.clear == frame_clear_ &&
                      under_.mapping.scale == mapping_.scale &&
                      under_.mapping.offset == mapping_.offset &&
                      under_.mapping.output_size == mapping_.output_size;
    if (held && under_.contents.size() <= drawing_.commands.size()) {
        const size_t n = under_.contents.size();
        size_t batches = 0;
        while (batches < batches_.size() && batches_[batches].to - first <= n) ++batches;
        bool same_layer = batches > 0 && batches_[batches - 1].to - first == n;
        for (size_t c = 0; same_layer && c < n; ++c)
            same_layer = under_.contents[c] == drawing_.commands[c].content;
        if (same_layer) {
            last_still_ = commands;
            return batches;
        }
    }
    if (under_.texture) drop_under_layer();
    // Made of what stayed still this frame and the last, when that is a good part of the
    // frame: drawing the layer costs about a whole frame of those batches.
    const size_t last = last_still_;
    last_still_ = commands;
    size_t layer = 0;
    while (layer < still && batches_[layer].to - first <= last) ++layer;
    const size_t held_commands = layer == 0 ? 0 : batches_[layer - 1].to - first;
    const bool worth = held_commands >= 8 && held_commands * 4 >= drawing_.commands.size() &&
                       held_commands < drawing_.commands.size();
    if (!worth || !SDL_RenderTargetSupported(renderer_)) return 0;
    SDL_Texture* made =
        SDL_CreateTexture(renderer_, output_format(), SDL_TEXTUREACCESS_TARGET, w, h);
    if (!made) return 0;
    if (SDL_SetRenderTarget(renderer_, made) != 0) {
        SDL_DestroyTexture(made);
        return 0;
    }
    clear_all();
    for (size_t b = 0; b < layer; ++b) draw_batch(list, batches_[b].from, batches_[b].to, nullptr);
    SDL_RenderFlush(renderer_);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_NONE);
    under_.texture = made;
    under_.w = w;
    under_.h = h;
    under_.switches = switch_changes_;
    under_.clear = frame_clear_;
    under_.mapping = mapping_;
    under_.contents.clear();
    for (size_t c = 0; c < held_commands; ++c)
        under_.contents.push_back(drawing_.commands[c].content);
    ++stats_.under_layers_made;
    return layer;
}

}  // namespace veltmar
