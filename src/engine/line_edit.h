#pragma once

// A single-line text field: caret, placeholder, max length, paste, and text typed through
// SDL text input (IME commits included) while it has focus.

#include <string>

#include "engine/control.h"
#include "engine/render/font.h"

namespace veltmar {

class LineEdit : public Control {
    VELTMAR_NODE_CLASS(LineEdit)
    LineEdit();

    std::string get_text() const;
    // Replaces the text (cut to max_length); does not emit text_changed.
    void set_text(const std::string& text);
    std::string placeholder_text;
    bool is_editable() const { return editable_; }
    void set_editable(bool editable);
    // In characters; 0 for no limit.
    int max_length = 0;
    bool secret = false;
    HAlign alignment = HAlign::Left;
    int get_caret_column() const { return caret_; }
    const std::string& get_composition() const { return composition_; }
    void set_caret_column(int column);

    // Inserts at the caret as typing would (respecting max_length and editable) and
    // emits text_changed when something went in.
    void insert_text_at_caret(const std::string& text);
    void delete_char_before_caret();
    void clear() { set_text({}); }
    // Pastes the clipboard (through SDL) at the caret.
    void paste();

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;
    // Emitted when typing was cut by max_length.
    Signal<const std::string&> text_change_rejected;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;
    bool on_gui_input(const InputEvent& event) override;
    void on_focus_changed(bool focused) override;

  protected:
    LineEdit(const LineEdit&) = default;

  private:
    TextStyle style() const;
    std::u32string text_;
    std::string composition_;  // the IME's text in progress, drawn at the caret
    int caret_ = 0;
    bool editable_ = true;
};

}  // namespace veltmar
