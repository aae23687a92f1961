#pragma once

// The scrolling body of the ranking dialog: a board of any length through seven or eight
// rows, only the rows in view plus one built, scrolled by drag, wheel or scroll bar, and a
// tap on the portrait column of a person's row reported. It knows nothing of boards: the
// dialog hands it the entries, the row count and a row factory.

#include <functional>
#include <memory>

#include "core/value.h"
#include "engine/signal.h"
#include "engine/widgets.h"
#include "tianji/tianji_rank_list_rules.h"

namespace veltmar::tianji {

class TianjiRankList : public Control {
  public:
    const char* class_name() const override { return "TianjiRankList"; }
    TianjiRankList();

    using RowFactory = std::function<std::unique_ptr<Control>(const Dict& entry)>;

    void configure(const Array& rows, int count, RowFactory factory);
    float max_offset() const;
    void scroll_to(float value);
    float offset() const { return offset_; }
    bool dragging() const { return dragging_; }
    int first_row() const { return first_row_; }
    size_t entry_count() const { return entries_.size(); }
    Control* content() const { return content_.get(); }

    // The dialog's hooks: whether input may act now, the track's hit area and thumb, and the
    // portrait column (list coordinates).
    std::function<bool()> input_allowed;
    Rect2 track;
    WeakRef<TextureRect> thumb;
    float portrait_from = 174.0f;
    float portrait_to = 268.0f;

    Signal<Dict> portrait_clicked;
    Signal<float> offset_changed;

  protected:
    bool on_gui_input(const InputEvent& event) override;
    void on_exit_tree() override;

  private:
    void begin_press(Vector2 point);
    void end_press();
    float track_span() const;

    Array entries_;
    RowFactory factory_;
    float row_height_ = RANK_ROW_PITCH;
    float offset_ = 0.0f;
    int visible_rows_ = 8;
    WeakRef<Control> clip_;
    WeakRef<Control> content_;
    int first_row_ = -1;
    bool dragging_ = false;
    int touch_id_ = -1;
    bool moved_ = false;
    Vector2 start_, last_;
    bool scrollbar_ = false;
};

}  // namespace veltmar::tianji
