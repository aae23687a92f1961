#include "engine/draw_ahead.h"

#include "engine/render/renderer.h"
#include "engine/scene_tree.h"
#include "platform/clock.h"

namespace veltmar {

void DrawAhead::step(SceneTree& tree, Renderer& renderer, const platform::FrameBudget& budget) {
    tree.ahead().set_enabled(true);
    Node* root = tree.ahead().front();
    if (!root) {
        root_ = nullptr;
        return;
    }
    if (root != root_.get()) {
        // A held root built in a frame whose own work took half the budget is begun in the
        // next (the frames show the last one meanwhile): its first control, which a frame
        // always draws, may be a long one.
        if (tree.ahead().front_held() && root != deferred_.get() &&
            budget.left_usec() < DRAW_AHEAD_FRAME_USEC / 2) {
            deferred_ = root->weak_ref();
            return;
        }
        tree.flush_layout();
        root_ = root->weak_ref();
        // Only what the frames will draw: the cards of a map far outside the view are not.
        items_ = collect_canvas_items_under(root, default_draw_view(tree));
        if (tree.ahead().front_pictures_and_words())
            std::erase_if(items_, [](const CanvasItem& item) {
                return !item.control->draws_pictures_or_words();
            });
        refs_.clear();
        refs_.reserve(items_.size());
        for (const CanvasItem& item : items_) refs_.push_back(item.control->weak_ref<Control>());
        next_item_ = 0;
        next_command_ = 0;
        steps_ = 0;
        began_usec_ = platform::ticks_usec();
        list_.clear();
        list_.set_text_raster_scale(renderer.mapping().scale);
    }
    if (tree.ahead().front_held() && ++steps_ > HELD_FRAMES_MAX &&
        (!renderer.prepare_waits_for_decoding() ||
         platform::ticks_usec() - began_usec_ > HELD_DECODING_WAIT_USEC)) {
        finish(tree);
        return;
    }
    // A control's drawing (a large rounded box rasterised, say) takes up to a few ms: the
    // next one is taken only while one as long as the last would still end in the budget.
    int64_t last_usec = 0;
    const bool drew = next_item_ < items_.size();
    for (bool first = true; next_item_ < items_.size(); first = false) {
        const int64_t now = platform::thread_cpu_usec();
        if (!first && budget.left_usec() <= last_usec) return;
        if (Control* ctl = refs_[next_item_].get())
            draw_canvas_item_painted(items_[next_item_], ctl, list_);
        ++next_item_;
        last_usec = platform::thread_cpu_usec() - now;
    }
    // The renderer's first batch is its own call's, in a frame with room left.
    if (drew && budget.spent()) return;
    if (!renderer.prepare(list_, next_command_, budget)) return;
    // Done: the list's textures stay with the caches and the renderer's uploads.
    finish(tree);
}

void DrawAhead::finish(SceneTree& tree) {
    items_.clear();
    refs_.clear();
    list_.clear();
    root_ = nullptr;
    tree.ahead().pop_front();
}

}  // namespace veltmar
