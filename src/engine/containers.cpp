/*
 * Places the children of box, grid, margin, centre, panel and scroll containers. Sizes travel
 * upward first: get_minimum_size combines the children's minimums, and a change in one of them
 * queues a layout. Placement then travels downward: on_layout calls the container's sort, which
 * gives the children rectangles in local coordinates. Both halves have to agree on separations and
 * margins, or children overflow a container sized to its own minimum. The scroll container also
 * keeps an offset, applied as the content's negative position and changed through set_scroll.
 */
#include "engine/containers.h"

#include "engine/scene_tree.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

// Skipped controls neither take space nor count for separations. The pointers are borrowed from
// the child list and hold until that list changes.
std::vector<Control*> Container::layout_children() const {
    std::vector<Control*> out;
    for (const auto& c : children()) {
        auto* ctl = to_control(c.get());
        if (ctl && ctl->is_visible() && !ctl->top_level) out.push_back(ctl);
    }
    return out;
}

void Container::on_layout() {
    sort();
    sort_children.emit();
}

// ---------------------------------------------------------------- boxes

Vector2 BoxContainer::get_minimum_size() const {
    Vector2 total;
    int n = 0;
    for (Control* c : layout_children()) {
        Vector2 m = c->get_combined_minimum_size();
        if (vertical_) {
            total.y += m.y;
            total.x = std::max(total.x, m.x);
        } else {
            total.x += m.x;
            total.y = std::max(total.y, m.y);
        }
        ++n;
    }
    // Gaps lie between children, so three of height 20 in a vertical box with separation 4 need 60
    // + 8 = 68. The max keeps an empty box from getting a negative gap.
    float sep = static_cast<float>(separation()) * std::max(0, n - 1);
    if (vertical_)
        total.y += sep;
    else
        total.x += sep;
    return total;
}

// Minimum sizes are the floor; the space left over goes either to the expanding children by ratio
// or, with no ratio to share by, to the alignment offset, not to both.
void BoxContainer::sort() {
    std::vector<Control*> kids = layout_children();
    if (kids.empty()) return;
    Vector2 size = get_size();
    float avail = vertical_ ? size.y : size.x;
    float sep = static_cast<float>(separation());
    size_t n = kids.size();
    std::vector<float> mins(n), lens(n);
    std::vector<bool> expand(n);
    float total_min = sep * static_cast<float>(n - 1);
    float ratio_sum = 0;
    for (size_t i = 0; i < n; ++i) {
        Vector2 m = kids[i]->get_combined_minimum_size();
        mins[i] = vertical_ ? m.y : m.x;
        total_min += mins[i];
        int flags = vertical_ ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        expand[i] = (flags & SIZE_EXPAND) != 0;
        if (expand[i]) ratio_sum += std::max(0.0f, kids[i]->size_flags_stretch_ratio);
    }
    float extra = std::max(0.0f, avail - total_min);
    // Expanding children share the space by ratio; one whose share is below its minimum
    // keeps the minimum and drops out, and the rest share again.
    std::vector<bool> fixed(n, false);
    for (size_t i = 0; i < n; ++i) lens[i] = mins[i];
    if (ratio_sum > 0) {
        // The expanding children's minimums go back into the space to share, so the ratios divide
        // final lengths and not just the surplus.
        float stretch_space = extra;
        for (size_t i = 0; i < n; ++i)
            if (expand[i]) stretch_space += mins[i];
        // With 304 px, separation 4, equal ratios and minimums 200 and 50, the space is 300. The
        // first pass offers 150 each and fixes the first child at 200; the second gives the other
        // 300 - 200 = 100, fixes nothing new and ends the loop.
        for (int pass = 0; pass < 8; ++pass) {
            float ratios = 0, space = stretch_space;
            for (size_t i = 0; i < n; ++i) {
                if (!expand[i]) continue;
                if (fixed[i])
                    space -= mins[i];
                else
                    ratios += std::max(0.0f, kids[i]->size_flags_stretch_ratio);
            }
            if (ratios <= 0) break;
            bool changed = false;
            for (size_t i = 0; i < n; ++i) {
                if (!expand[i] || fixed[i]) continue;
                float share = space * std::max(0.0f, kids[i]->size_flags_stretch_ratio) / ratios;
                if (share < mins[i]) {
                    fixed[i] = true;
                    changed = true;
                }
                lens[i] = std::max(share, mins[i]);
            }
            if (!changed) break;
        }
        extra = 0;
    }
    float pos = 0;
    // Children flagged to expand but with a ratio sum of 0 also land here, so they keep their
    // minimums and the alignment moves them as a block.
    if (ratio_sum <= 0) {
        if (alignment == BoxAlignment::Center) pos = std::floor(extra * 0.5f);
        if (alignment == BoxAlignment::End) pos = extra;
    }
    for (size_t i = 0; i < n; ++i) {
        float len = std::round(lens[i]);
        Rect2 r = vertical_ ? Rect2(0, pos, size.x, len) : Rect2(pos, 0, len, size.y);
        fit_child_in_rect(kids[i], r);
        pos += len + sep;
    }
}

// ---------------------------------------------------------------- grid

void GridContainer::measure(std::vector<float>& col_w, std::vector<float>& row_h,
                            std::vector<bool>& col_x, std::vector<bool>& row_x) const {
    std::vector<Control*> kids = layout_children();
    int cols = std::max(1, columns);
    // Rounds up, so a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows, and no children give 0 rows.
    int rows = static_cast<int>((kids.size() + cols - 1) / cols);
    col_w.assign(cols, 0);
    row_h.assign(rows, 0);
    col_x.assign(cols, false);
    row_x.assign(rows, false);
    for (size_t i = 0; i < kids.size(); ++i) {
        int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        Vector2 m = kids[i]->get_combined_minimum_size();
        col_w[c] = std::max(col_w[c], m.x);
        row_h[r] = std::max(row_h[r], m.y);
        if (kids[i]->size_flags_horizontal & SIZE_EXPAND) col_x[c] = true;
        if (kids[i]->size_flags_vertical & SIZE_EXPAND) row_x[r] = true;
    }
}

Vector2 GridContainer::get_minimum_size() const {
    std::vector<float> cw, rh;
    std::vector<bool> cx, rx;
    measure(cw, rh, cx, rx);
    float hs = static_cast<float>(get_theme_constant("h_separation", 4));
    float vs = static_cast<float>(get_theme_constant("v_separation", 4));
    Vector2 total;
    for (float w : cw) total.x += w;
    for (float h : rh) total.y += h;
    if (!rh.empty()) {
        // Only columns that hold a child count.
        size_t used_cols = std::min(cw.size(), layout_children().size());
        total.x += hs * std::max<float>(0, static_cast<float>(used_cols) - 1);
        total.y += vs * static_cast<float>(rh.size() - 1);
    }
    total.y += leading_space;
    return total;
}

void GridContainer::sort() {
    std::vector<Control*> kids = layout_children();
    if (kids.empty()) return;
    std::vector<float> cw, rh;
    std::vector<bool> cx, rx;
    measure(cw, rh, cx, rx);
    float hs = static_cast<float>(get_theme_constant("h_separation", 4));
    float vs = static_cast<float>(get_theme_constant("v_separation", 4));
    Vector2 min = get_minimum_size();
    Vector2 extra{std::max(0.0f, get_size().x - min.x), std::max(0.0f, get_size().y - min.y)};
    // Spare space is split evenly among the expanding columns and rows, without regard to stretch
    // ratios: 90 px spare and two expanding columns give each 45. When none expand, the divisions
    // are not reached and the space stays empty.
    int ncx = static_cast<int>(std::count(cx.begin(), cx.end(), true));
    int nrx = static_cast<int>(std::count(rx.begin(), rx.end(), true));
    for (size_t c = 0; c < cw.size(); ++c)
        if (cx[c]) cw[c] += extra.x / static_cast<float>(ncx);
    for (size_t r = 0; r < rh.size(); ++r)
        if (rx[r]) rh[r] += extra.y / static_cast<float>(nrx);
    int cols = static_cast<int>(cw.size());
    float y = leading_space;
    size_t i = 0;
    for (size_t r = 0; r < rh.size(); ++r) {
        float x = 0;
        for (int c = 0; c < cols && i < kids.size(); ++c, ++i) {
            fit_child_in_rect(kids[i], {x, y, cw[c], rh[r]});
            x += cw[c] + hs;
        }
        y += rh[r] + vs;
    }
}

// ---------------------------------------------------------------- margin and centre

void MarginContainer::set_margins(int left, int top, int right, int bottom) {
    add_theme_constant_override("margin_left", left);
    add_theme_constant_override("margin_top", top);
    add_theme_constant_override("margin_right", right);
    add_theme_constant_override("margin_bottom", bottom);
}

namespace {
// The children share one area, so the largest width and the largest height count, even from
// different children: 100x20 and 40x60 need 100x60.
Vector2 max_child_min(const std::vector<Control*>& kids) {
    Vector2 m;
    for (Control* c : kids) {
        Vector2 k = c->get_combined_minimum_size();
        m = {std::max(m.x, k.x), std::max(m.y, k.y)};
    }
    return m;
}
}  // namespace

Vector2 MarginContainer::get_minimum_size() const {
    Vector2 m = max_child_min(layout_children());
    return {m.x + get_theme_constant("margin_left") + get_theme_constant("margin_right"),
            m.y + get_theme_constant("margin_top") + get_theme_constant("margin_bottom")};
}

void MarginContainer::sort() {
    float l = static_cast<float>(get_theme_constant("margin_left"));
    float t = static_cast<float>(get_theme_constant("margin_top"));
    float r = static_cast<float>(get_theme_constant("margin_right"));
    float b = static_cast<float>(get_theme_constant("margin_bottom"));
    Rect2 area{l, t, get_size().x - l - r, get_size().y - t - b};
    for (Control* c : layout_children()) fit_child_in_rect(c, area);
}

Vector2 CenterContainer::get_minimum_size() const {
    return max_child_min(layout_children());
}

void CenterContainer::sort() {
    for (Control* c : layout_children()) {
        Vector2 m = c->get_combined_minimum_size();
        // Children get their minimum size and their size flags are ignored. With use_top_left the
        // child's centre lies on the container's origin, so a 100x40 child sits at (-50, -20);
        // otherwise a 50 px child in 101 px goes to floor(25.5) = 25.
        Vector2 pos = use_top_left ? (m * -0.5f)
                                   : Vector2{std::floor((get_size().x - m.x) * 0.5f),
                                             std::floor((get_size().y - m.y) * 0.5f)};
        c->set_position(pos);
        c->set_size(m);
    }
}

// ---------------------------------------------------------------- panel container

Vector2 PanelContainer::get_minimum_size() const {
    Vector2 m = max_child_min(layout_children());
    if (StyleBoxRef box = get_theme_stylebox("panel")) m += box->minimum_size();
    return m;
}

void PanelContainer::on_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("panel")) box->draw(list, {{0, 0}, get_size()});
}

void PanelContainer::sort() {
    Rect2 area{{0, 0}, get_size()};
    if (StyleBoxRef box = get_theme_stylebox("panel")) {
        area.position = {box->get_margin(0), box->get_margin(1)};
        area.size -= box->minimum_size();
    }
    for (Control* c : layout_children()) fit_child_in_rect(c, area);
}

// ---------------------------------------------------------------- scroll

Control* ScrollContainer::content() const {
    // Just the first laid out child scrolls; further ones are neither placed nor measured.
    auto kids = layout_children();
    return kids.empty() ? nullptr : kids.front();
}

Vector2 ScrollContainer::get_minimum_size() const {
    // A scrolling axis asks for no space, which lets the view be smaller than its content; a
    // disabled axis has to be as large as the content needs.
    Vector2 m;
    if (Control* c = content()) {
        Vector2 k = c->get_combined_minimum_size();
        if (horizontal_scroll_mode == ScrollMode::Disabled) m.x = k.x;
        if (vertical_scroll_mode == ScrollMode::Disabled) m.y = k.y;
    }
    return m;
}

// Reads the content's current size, so a pending layout makes the result stale. Content 1000 high
// in a 400 high view scrolls from 0 to 600.
float ScrollContainer::max_scroll_vertical() const {
    Control* c = content();
    if (!c) return 0;
    return std::max(0.0f, c->get_size().y - get_size().y);
}

float ScrollContainer::max_scroll_horizontal() const {
    Control* c = content();
    if (!c) return 0;
    return std::max(0.0f, c->get_size().x - get_size().x);
}

// The one place where the offset changes. An unchanged result returns before the signal, so
// scrolling against an end emits nothing.
void ScrollContainer::set_scroll(Vector2 s) {
    Vector2 clamped{std::clamp(s.x, 0.0f, max_scroll_horizontal()),
                    std::clamp(s.y, 0.0f, max_scroll_vertical())};
    if (horizontal_scroll_mode == ScrollMode::Disabled) clamped.x = 0;
    if (vertical_scroll_mode == ScrollMode::Disabled) clamped.y = 0;
    if (clamped == scroll_) return;
    scroll_ = clamped;
    if (Control* c = content()) c->set_position(-scroll_);
    scroll_changed.emit(scroll_.y);
}

void ScrollContainer::set_scroll_vertical(float v) {
    // The content may not be laid out yet; lay out first so the range is right.
    if (SceneTree* tree = get_tree()) tree->flush_layout();
    set_scroll({scroll_.x, v});
}

// Corners are taken in content coordinates, which the offset does not affect. With a view 400 high
// at offset 0, a child from 450 to 500 moves the offset to 500 - 400 = 100. The bottom test runs
// last, so a child taller than the view shows its lower end.
void ScrollContainer::ensure_control_visible(Control* child) {
    Control* c = content();
    if (!child || !c || !(child == c || c->is_ancestor_of(child))) return;
    if (SceneTree* tree = get_tree()) tree->flush_layout();
    Transform2D xf = child->get_transform_to(c);
    Vector2 top = xf.xform({0, 0});
    Vector2 bottom = xf.xform(child->get_size());
    Vector2 s = scroll_;
    if (top.y < s.y) s.y = top.y;
    if (bottom.y > s.y + get_size().y) s.y = bottom.y - get_size().y;
    if (top.x < s.x) s.x = top.x;
    if (bottom.x > s.x + get_size().x) s.x = bottom.x - get_size().x;
    set_scroll(s);
}

void ScrollContainer::sort() {
    Control* c = content();
    if (!c) return;
    Vector2 m = c->get_combined_minimum_size();
    Vector2 size = get_size();
    Vector2 content_size{
        horizontal_scroll_mode == ScrollMode::Disabled ? size.x : std::max(size.x, m.x),
        vertical_scroll_mode == ScrollMode::Disabled ? size.y : std::max(size.y, m.y)};
    c->set_position(-scroll_);
    // The size is set before the clamp because the limit is read from it. At offset 600 in a 400
    // high view, content shrinking from 1000 to 700 lowers the limit, and with it the offset, to
    // 300.
    c->set_size(content_size);
    // A shrunk content clamps the offset.
    set_scroll(scroll_);
    c->set_position(-scroll_);
}

void ScrollContainer::on_ready() {
    queue_layout();
}

void ScrollContainer::on_draw_overlay(DrawList& list) {
    // A thin vertical bar; NeverShow hides it while scrolling still works.
    float max = max_scroll_vertical();
    bool show = vertical_scroll_mode == ScrollMode::AlwaysShow ||
                (vertical_scroll_mode == ScrollMode::Auto && max > 0);
    if (!show) return;
    Vector2 size = get_size();
    float content_h = size.y + max;
    // The height follows the share of content in view, but is at least 24. View 400 and content
    // 1000 give 400 * 400 / 1000 = 160; the other 240 px are the travel, so offset 300 of 600 puts
    // the bar at 120.
    float bar_h = std::max(24.0f, size.y * size.y / std::max(1.0f, content_h));
    float y = max > 0 ? (size.y - bar_h) * (scroll_.y / max) : 0;
    Rect2 bar{{size.x - 8, y}, {6, bar_h}};
    if (StyleBoxRef box = get_theme_stylebox("grabber"))
        box->draw(list, bar);
    else
        list.draw_rect(bar, Color(1, 1, 1, 0.4f));
}

// Takes over a drag that began on a child. The press is noted but answered with false; true comes
// once the pointer has moved far enough along an axis that has room to scroll, so a sideways drag
// over a vertical list is not taken.
bool ScrollContainer::intercept_pointer(const InputEvent& event) {
    if (event.type == InputEventType::Wheel) {
        if (vertical_scroll_mode == ScrollMode::Disabled &&
            horizontal_scroll_mode == ScrollMode::Disabled)
            return false;
        Vector2 before = scroll_;
        if (vertical_scroll_mode != ScrollMode::Disabled)
            set_scroll({scroll_.x, scroll_.y - event.wheel.y * wheel_step});
        else
            set_scroll({scroll_.x - event.wheel.y * wheel_step, scroll_.y});
        return before != scroll_ || true;
    }
    if (event.is_press()) {
        tracking_ = true;
        dragging_ = false;
        press_at_ = event.global_position;
        scroll_at_press_ = scroll_;
        return false;
    }
    if (event.is_motion() && tracking_ && !dragging_) {
        Vector2 d = event.global_position - press_at_;
        bool v = vertical_scroll_mode != ScrollMode::Disabled && max_scroll_vertical() > 0 &&
                 std::fabs(d.y) >= scroll_deadzone;
        bool h = horizontal_scroll_mode != ScrollMode::Disabled && max_scroll_horizontal() > 0 &&
                 std::fabs(d.x) >= scroll_deadzone;
        if (v || h) {
            dragging_ = true;
            scroll_started.emit();
            return true;
        }
    }
    return false;
}

bool ScrollContainer::on_gui_input(const InputEvent& event) {
    if (event.is_press()) {
        tracking_ = true;
        dragging_ = false;
        press_at_ = event.global_position;
        scroll_at_press_ = scroll_;
        return true;
    }
    if (event.is_motion() && tracking_) {
        Vector2 d = event.global_position - press_at_;
        // The straight distance counts here, not each axis: a move of (6, 6) is about 8.5 long and
        // passes a dead zone of 8, while intercept_pointer would still wait.
        if (!dragging_ && d.length() >= scroll_deadzone) {
            dragging_ = true;
            scroll_started.emit();
        }
        // Measured from the press, not from the last event, so overshooting an end does not shift
        // the content under the pointer when it comes back. Moving up 50 px from offset 100 gives
        // 150.
        if (dragging_) set_scroll(scroll_at_press_ - d);
        return true;
    }
    if (event.is_release()) {
        bool was = dragging_;
        tracking_ = false;
        dragging_ = false;
        if (was) scroll_ended.emit();
        return true;
    }
    if (event.type == InputEventType::Wheel) return intercept_pointer(event);
    return false;
}

}  // namespace veltmar
