/*
 * Turns pointer input into a scroll offset and draws a long list with a few recycled slots.
 * Presses, drags and wheel turns end in scroll_to, which clamps the offset, rebuilds the rows when
 * the first one changes, shifts their container by the remainder and places the thumb. A press
 * sets the state that later motion and release events read until end_press clears it. configure
 * has to run before there is anything to show, since it supplies the entries and the factory and
 * creates the clip and row container.
 */
#include "tianji/tianji_rank_list.h"

#include <cmath>

namespace veltmar::tianji {

TianjiRankList::TianjiRankList() {
    set_name("RankingList");
    mouse_filter = MouseFilter::Stop;
}

void TianjiRankList::configure(const Array& rows, int count, RowFactory factory) {
    entries_ = rows;
    visible_rows_ = std::max(1, count);
    factory_ = std::move(factory);
    // The clip and its row container are made once; later calls reuse them through the weak
    // references, while the node tree owns them.
    if (!clip_.valid()) {
        auto clip = std::make_unique<Control>("Clip");
        clip->set_rect(
            Rect2(0, 0, RANK_LIST_CLIP_WIDTH, rank_list_clip_height(visible_rows_, row_height_)));
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Ignore;
        auto content = std::make_unique<Control>("Rows");
        content->mouse_filter = MouseFilter::Ignore;
        content->set_size(
            {RANK_LIST_CLIP_WIDTH, rank_list_clip_height(visible_rows_, row_height_)});
        Control* made_clip = add_child(std::move(clip));
        content_ = made_clip->add_child(std::move(content))->weak_ref<Control>();
        clip_ = made_clip->weak_ref<Control>();
    }
    // No clamped offset gives row -1, so this forces a rebuild even if the new entries start at
    // the same row. The old offset is kept but clamped: 1104 becomes 184 when 10 entries replace
    // 20 with 8 in view.
    first_row_ = -1;
    scroll_to(offset_);
}

float TianjiRankList::max_offset() const {
    return rank_list_max_offset(entries_.size(), visible_rows_, row_height_);
}

// With a pitch of 92 and 8 rows, offset 200 builds from row 2 and puts the container at -16. The
// ninth slot, at 736, then shows at 720, inside the clip height of 731; at offset 184 it would sit
// at 736 and be hidden.
void TianjiRankList::scroll_to(float value) {
    const float top = max_offset();
    offset_ = rank_list_clamp(value, top);
    const int first = rank_list_first_row(offset_, row_height_);
    Control* content = content_.get();
    // Rows are rebuilt only on crossing a row boundary; smaller moves just shift the container.
    if (content && first != first_row_) {
        while (content->get_child_count() > 0)
            content->remove_child(content->get_child(-1)).reset();
        const int rows = rank_list_built_rows(entries_.size(), first, visible_rows_);
        for (int i = 0; i < rows && factory_; ++i) {
            std::unique_ptr<Control> row = factory_(entries_.get_dict(first + i));
            // A null row leaves its slot empty, because positions follow the slot number and not
            // the child count.
            if (!row) continue;
            row->set_position({0, static_cast<float>(i) * row_height_});
            content->add_child(std::move(row));
        }
        first_row_ = first;
    }
    if (content) {
        const float y = rank_list_content_y(offset_, first_row_, row_height_);
        content->set_position({0, y});
        // A row wholly below the clip draws nothing.
        const float clip = rank_list_clip_height(visible_rows_, row_height_);
        for (int i = 0; i < content->get_child_count(); ++i)
            if (Control* row = content->get_child(i)->as_control())
                row->set_visible(row->get_position().y + y < clip);
    }
    if (TextureRect* t = thumb.get()) {
        t->set_visible(top > 0);
        t->set_position({t->get_position().x, rank_list_thumb_y(track.position.y, track.size.y,
                                                                t->get_size().y, offset_, top)});
    }
    // Emitted on every call, even when clamping left the offset unchanged.
    offset_changed.emit(offset_);
}

// Zero without a thumb, so the jump and drag arithmetic then uses the whole track.
float TianjiRankList::track_span() const {
    const TextureRect* t = thumb.get();
    return t ? t->get_size().y : 0.0f;
}

void TianjiRankList::begin_press(Vector2 point) {
    dragging_ = true;
    moved_ = false;
    start_ = last_ = point;
    // A track of zero width turns scroll bar presses off, and the press then drags the list.
    scrollbar_ = track.size.x > 0 && track.has_point(point);
    if (!scrollbar_) return;
    // A scroll bar press is a scroll from the start; off the thumb the view jumps to it.
    moved_ = true;
    const TextureRect* t = thumb.get();
    const bool on_thumb = t && t->is_visible() && t->get_rect().has_point(point);
    if (!on_thumb)
        scroll_to(rank_list_track_jump(point.y, track.position.y, track.size.y, track_span(),
                                       max_offset()));
}

void TianjiRankList::end_press() {
    dragging_ = false;
    touch_id_ = -1;
}

// Leaving the tree in mid-drag may mean the release never arrives, so the press is dropped here.
void TianjiRankList::on_exit_tree() {
    end_press();
    Control::on_exit_tree();
}

bool TianjiRankList::on_gui_input(const InputEvent& event) {
    const Vector2 point = event.position;
    if (!dragging_) {
        if (event.type == InputEventType::Wheel && event.wheel.y != 0) {
            scroll_to(offset_ + (event.wheel.y > 0 ? -row_height_ : row_height_));
            return true;
        }
        // Emulated mouse events are passed over so that one touch does not also start a mouse
        // press.
        const bool mouse_press = event.type == InputEventType::MouseButton && event.pressed &&
                                 event.button == MOUSE_BUTTON_LEFT && touch_id_ < 0 &&
                                 !event.emulated;
        const bool touch_press = event.type == InputEventType::Touch && event.pressed;
        if ((mouse_press || touch_press) && (!input_allowed || input_allowed())) {
            if (touch_press) touch_id_ = event.finger;
            begin_press(point);
            return true;
        }
        return false;
    }
    // Losing visibility or permission ends the press without reporting a tap.
    if (!is_visible_in_tree() || (input_allowed && !input_allowed())) {
        end_press();
        return false;
    }
    // The press is followed by the pointer that began it: a finger by its id, otherwise the left
    // mouse button.
    const bool following_touch = touch_id_ >= 0;
    const bool release = following_touch ? event.type == InputEventType::Touch && !event.pressed &&
                                               event.finger == touch_id_
                                         : event.type == InputEventType::MouseButton &&
                                               !event.pressed && event.button == MOUSE_BUTTON_LEFT;
    if (release) {
        RankListGeometry g;
        g.row_height = row_height_;
        g.visible_rows = visible_rows_;
        g.portrait_from = portrait_from;
        g.portrait_to = portrait_to;
        if (rank_list_is_tap(g, start_, point, moved_, event.canceled)) {
            // The view has not scrolled during an unmoved press, so the current offset still
            // matches the row that was pressed.
            const int index = rank_list_tap_index(point.y, offset_, entries_.size(), row_height_);
            if (index >= 0) {
                const Dict entry = entries_.get_dict(index);
                if (entry.has("person") || entry.has("actor")) portrait_clicked.emit(entry);
            }
        }
        end_press();
        return true;
    }
    const bool motion = following_touch
                            ? event.type == InputEventType::TouchDrag && event.finger == touch_id_
                            : event.type == InputEventType::MouseMotion;
    // Other touch events are consumed while a finger is followed, so a second finger does not act
    // on what lies behind.
    if (!motion) return following_touch && event.type == InputEventType::Touch;
    // Once past the slop the press stays a drag, even if it returns to its start. Pressing at 300
    // and moving to 305, then 310, scrolls by 5 and not 10, since last_ advances during the slop
    // too.
    if ((point - start_).length() >= RANK_TAP_SLOP) moved_ = true;
    if (moved_) {
        const float dy = point.y - last_.y;
        if (scrollbar_)
            scroll_to(rank_list_track_drag(offset_, dy, track.size.y, track_span(), max_offset()));
        else
            scroll_to(offset_ - dy);
    }
    last_ = point;
    return true;
}

}  // namespace veltmar::tianji
