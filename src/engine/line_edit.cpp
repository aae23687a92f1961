/*
 * Edits one line of text held as UTF-32 code points, so the caret and max_length count code points
 * while callers, signals and the drawing code get UTF-8. Typed and pasted text both go through
 * insert_text_at_caret, which filters and trims it before storing. Unfinished input-method text
 * stays apart in composition_, drawn at the caret but absent from get_text(). Code that changes
 * text_ must keep caret_ between 0 and text_.size(), because it is used as an index. User edits
 * emit text_changed; set_text does not.
 */
#include "engine/line_edit.h"

#include <SDL.h>

#include <algorithm>

#include "core/utf8.h"

namespace veltmar {

LineEdit::LineEdit() {
    focus_mode = FocusMode::Click;
    cursor_shape = CursorShape::IBeam;
}

std::string LineEdit::get_text() const {
    return utf8_encode(text_);
}

// Overlong text is cut without a signal, and a max_length of 0 means no limit. With max_length 5,
// "abcdefg" becomes "abcde" and a caret at 7 moves to 5.
void LineEdit::set_text(const std::string& text) {
    text_ = utf8_decode(text);
    if (max_length > 0 && static_cast<int>(text_.size()) > max_length)
        text_.resize(static_cast<size_t>(max_length));
    caret_ = std::min(caret_, static_cast<int>(text_.size()));
    update_minimum_size();
}

void LineEdit::set_editable(bool editable) {
    editable_ = editable;
    if (!editable && has_focus()) release_focus();
}

void LineEdit::set_caret_column(int column) {
    caret_ = std::clamp(column, 0, static_cast<int>(text_.size()));
}

void LineEdit::insert_text_at_caret(const std::string& text) {
    if (!editable_ || text.empty()) return;
    std::u32string in = utf8_decode(text);
    // A single line: line breaks and other control characters do not go in.
    in.erase(std::remove_if(in.begin(), in.end(), [](char32_t c) { return c < 0x20 || c == 0x7f; }),
             in.end());
    bool cut = false;
    if (max_length > 0) {
        // With max_length 10 and 8 stored, 5 new characters leave room for 2, so the first two go
        // in and cut is set. Room is negative if max_length was lowered below the stored length;
        // returning early keeps that out of the size_t cast.
        int room = max_length - static_cast<int>(text_.size());
        if (room <= 0) {
            text_change_rejected.emit(text);
            return;
        }
        if (static_cast<int>(in.size()) > room) {
            in.resize(static_cast<size_t>(room));
            cut = true;
        }
    }
    if (in.empty()) return;
    text_.insert(static_cast<size_t>(caret_), in);
    caret_ += static_cast<int>(in.size());
    // Signals come last, once text and caret agree. After a cut both fire, the rejection first and
    // carrying the whole original string.
    std::string now = get_text();
    if (cut) text_change_rejected.emit(text);
    text_changed.emit(now);
}

void LineEdit::delete_char_before_caret() {
    if (!editable_ || caret_ <= 0) return;
    text_.erase(static_cast<size_t>(caret_ - 1), 1);
    --caret_;
    std::string now = get_text();
    text_changed.emit(now);
}

void LineEdit::paste() {
    if (!editable_ || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    char* clip = SDL_GetClipboardText();
    if (!clip) return;
    // SDL allocated the clipboard string, so it is copied and then released with SDL_free.
    std::string text = clip;
    SDL_free(clip);
    insert_text_at_caret(text);
}

TextStyle LineEdit::style() const {
    TextStyle s;
    s.font = get_theme_font();
    s.size = get_theme_font_size();
    s.color = get_theme_color("font_color", Color(1, 1, 1, 1));
    s.v_align = VAlign::Center;
    s.h_align = alignment;
    s.clip = true;
    return s;
}

// Depends on font and box, not on the text: a line height of 20 gives 40 by 20 plus the box's
// minimum.
Vector2 LineEdit::get_minimum_size() const {
    TextStyle s = style();
    Vector2 m{text_line_height(s) * 2, text_line_height(s)};
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void LineEdit::on_draw(DrawList& list) {
    Vector2 size = get_size();
    StyleBoxRef box = get_theme_stylebox(has_focus() ? "focus" : "normal");
    if (!box) box = get_theme_stylebox("normal");
    if (box) box->draw(list, {{0, 0}, size});
    Rect2 inner{{0, 0}, size};
    if (box) {
        inner.position = {box->get_margin(0), box->get_margin(1)};
        inner.size -= box->minimum_size();
    }
    TextStyle s = style();
    std::string shown = secret ? std::string(text_.size(), '*') : get_text();
    // The caret counts code points but insert() needs a byte offset, so the prefix is encoded and
    // measured: in "éa", caret 1 is byte 2.
    if (!composition_.empty() && !secret) {
        // The composition shows inside the text at the caret, underlined below.
        shown.insert(utf8_encode(text_.substr(0, static_cast<size_t>(caret_))).size(),
                     composition_);
    }
    const bool placeholder = shown.empty() && !placeholder_text.empty();
    if (placeholder) {
        TextStyle p = s;
        p.color = get_theme_color("font_placeholder_color", Color(1, 1, 1, 0.5f));
        list.draw_text(inner, placeholder_text, p);
    } else {
        list.draw_text(inner, shown, s);
    }
    if (has_focus() && editable_) {
        // Leaves the composition out, so x first marks where the composition starts; the caret
        // moves past it below.
        std::string before = secret ? std::string(static_cast<size_t>(caret_), '*')
                                    : utf8_encode(text_.substr(0, static_cast<size_t>(caret_)));
        float x = inner.position.x + text_width(before, s);
        // Adds the offset of the aligned text: centred in 200, a width of 80 starts at 60.
        if (alignment != HAlign::Left) {
            // Over an empty field the caret waits just before the placeholder, not in it.
            float w = text_width(placeholder ? placeholder_text : shown, s);
            x += alignment == HAlign::Center ? (inner.size.x - w) * 0.5f : inner.size.x - w;
            if (placeholder) x -= 4.0f;
        }
        float h = text_line_height(s);
        float y = inner.position.y + (inner.size.y - h) * 0.5f;
        if (!composition_.empty() && !secret) {
            float cw = text_width(composition_, s);
            list.draw_rect({{x, y + h}, {cw, 2}}, s.color);
            x += cw;
        }
        list.draw_rect({{x, y}, {2, h}}, get_theme_color("caret_color", s.color));
    }
}

bool LineEdit::on_gui_input(const InputEvent& event) {
    if (event.is_press()) {
        if (!editable_) return true;
        // Caret to the nearest character boundary under the pointer.
        TextStyle s = style();
        float x = event.position.x;
        if (StyleBoxRef box = get_theme_stylebox("normal")) x -= box->get_margin(0);
        int best = 0;
        float best_d = 1e9f;
        // Runs through size() inclusive to offer the boundary after the last character. With
        // boundaries at 0, 10 and 20 and x at 14, the distances 14, 4 and 6 pick index 1; a tie
        // keeps the earlier one.
        for (int i = 0; i <= static_cast<int>(text_.size()); ++i) {
            float w = text_width(utf8_encode(text_.substr(0, static_cast<size_t>(i))), s);
            float d = std::abs(w - x);
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        caret_ = best;
        return true;
    }
    if (event.is_release() || event.is_motion()) return true;
    if (!editable_) return false;
    if (event.type == InputEventType::TextEditing) {
        composition_ = event.text;
        return true;
    }
    if (event.type == InputEventType::Text) {
        // Cleared before inserting, or the finished text would be drawn together with its own
        // composition.
        composition_.clear();
        insert_text_at_caret(event.text);
        return true;
    }
    if (event.type == InputEventType::Key && event.pressed) {
        switch (event.key) {
            case SDLK_BACKSPACE:
                delete_char_before_caret();
                return true;
            case SDLK_DELETE:
                // At the end of the text nothing changes and no signal fires, but the key still
                // counts as handled.
                if (caret_ < static_cast<int>(text_.size())) {
                    text_.erase(static_cast<size_t>(caret_), 1);
                    std::string now = get_text();
                    text_changed.emit(now);
                }
                return true;
            case SDLK_LEFT:
                set_caret_column(caret_ - 1);
                return true;
            case SDLK_RIGHT:
                set_caret_column(caret_ + 1);
                return true;
            case SDLK_HOME:
                caret_ = 0;
                return true;
            case SDLK_END:
                caret_ = static_cast<int>(text_.size());
                return true;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: {
                std::string now = get_text();
                text_submitted.emit(now);
                return true;
            }
            case SDLK_v:
                // Without Ctrl the key is left unhandled here; the letter itself arrives as a Text
                // event.
                if (event.ctrl) {
                    paste();
                    return true;
                }
                break;
            case SDLK_c:
                // A secret field never puts its text on the clipboard.
                if (event.ctrl && !secret && SDL_WasInit(SDL_INIT_VIDEO)) {
                    SDL_SetClipboardText(get_text().c_str());
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

void LineEdit::on_focus_changed(bool focused) {
    composition_.clear();
    // The IME and on-screen keyboard follow focus.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // A field that is not editable stops text input even when it gains focus.
    if (focused && editable_)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace veltmar
