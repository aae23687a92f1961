/*
 * Tracks a prebuilt screen and its mount through weak references, so the node tree keeps ownership
 * and either may vanish between calls. Control runs from hold or hold_under to built, which queues
 * the drawing, and ends in take, drop or free_now. Those endings clear the same state through
 * forget, leaving the holder ready for another screen.
 */
#include "engine/screen_ahead.h"

#include "engine/scene_tree.h"

namespace veltmar {

Control* ScreenAhead::hold_under(Node* parent, std::unique_ptr<Control> screen) {
    screen->hide();
    screen->set_process_mode(ProcessMode::Disabled);
    Control* raw = parent->add_child(std::move(screen));
    hold(raw, raw);
    // Set after hold, whose drop ends in forget and would clear the flag again.
    shows_when_taken_ = true;
    return raw;
}

void ScreenAhead::hold(Node* mount, Control* screen) {
    drop();
    mount_ = mount->weak_ref();
    screen_ = screen->weak_ref<Control>();
}

void ScreenAhead::built(std::function<bool()> current, bool pictures_and_words) {
    Control* s = screen();
    if (!s) return;
    whole_ = true;
    current_ = std::move(current);
    if (SceneTree* tree = s->get_tree()) tree->ahead().add(s, pictures_and_words);
}

bool ScreenAhead::drawn() const {
    Control* s = screen();
    if (!whole_ || !s) return false;
    SceneTree* tree = s->get_tree();
    // A screen outside a tree has no queue to wait in, so it counts as drawn.
    return !tree || !tree->ahead().queued(s);
}

Control* ScreenAhead::take(bool changed_ok) {
    Control* s = screen();
    Node* mount = mount_.get();
    if (!s || !mount || mount->is_queued_for_deletion() || !whole_ || (!changed_ok && !current())) {
        drop();
        return nullptr;
    }
    if (SceneTree* tree = s->get_tree()) tree->ahead().cancel(s);
    if (shows_when_taken_) {
        s->show();
        s->set_process_mode(ProcessMode::Inherit);
    }
    // Forgetting without freeing leaves the screen mounted, out of reach of a later drop or the
    // destructor.
    forget();
    return s;
}

void ScreenAhead::drop() {
    if (Node* mount = mount_.get(); mount && !mount->is_queued_for_deletion()) {
        if (Control* s = screen())
            if (SceneTree* tree = s->get_tree()) tree->ahead().cancel(s);
        mount->set_name(mount->get_name() + "_dropped");
        mount->queue_free();
    }
    forget();
}

void ScreenAhead::free_now() {
    Node* mount = mount_.get();
    Node* parent = mount ? mount->get_parent() : nullptr;
    // Without a parent to detach from, drop queues the mount, or merely forgets if it is gone.
    if (!parent) {
        drop();
        return;
    }
    forget();
    parent->remove_child(mount).reset();
}

void ScreenAhead::forget() {
    mount_.reset();
    screen_.reset();
    current_ = {};
    whole_ = false;
    shows_when_taken_ = false;
}

}  // namespace veltmar
