/*
 * Draws rewarded-ad buttons and keeps them in step with the placement's daily status.
 * bind_ad_status refreshes once and then hangs a timer node on the owner, which calls
 * refresh_ad_status again each second. That function picks between a plain centred label, for a
 * reached limit or a free claim, and the text-and-icon layout of apply_video_button. Both layouts
 * reuse the same named child nodes, so each has to undo what the other set.
 */
#include "account/rewarded_ad_button_view.h"

#include <algorithm>
#include <cmath>

#include "account/rewarded_ad_rules.h"
#include "engine/widgets.h"
#include "ui/secondary_popup.h"

namespace veltmar::account {

namespace {

bool flag(const Control* owner, const char* key) {
    return owner && owner->get_meta(key, false).as_bool();
}

// The refresh timer of one binding: a second of real frames, repeating.
class AdStatusTimer : public Node {
  public:
    const char* class_name() const override { return "AdStatusTimer"; }
    AdStatusTimer(std::function<void()> tick) : tick_(std::move(tick)) {
        set_name(AD_STATUS_TIMER);
        set_process(true);
    }

  protected:
    void on_process(double delta) override {
        elapsed_ += delta;
        if (elapsed_ < 1.0) return;
        // Keeps the remainder so the rhythm does not drift. A frame of 2.5 seconds gives one tick,
        // not two, and leaves 0.5.
        elapsed_ = std::fmod(elapsed_, 1.0);
        if (tick_) tick_();
    }

  private:
    std::function<void()> tick_;
    double elapsed_ = 0;
};

}  // namespace

void apply_video_button(BaseButton* button, const std::string& text, int font_size) {
    if (!button) return;
    // The button grows to its minimum size first, because the font fitting and centring below work
    // from this width.
    Vector2 size = button->get_size();
    const Vector2 min = button->get_combined_minimum_size();
    size = {std::max(size.x, min.x), std::max(size.y, min.y)};
    button->set_size(size);
    auto* label = dynamic_cast<Label*>(button->get_node("Label"));
    if (!label) {
        label = button->create_named<Label>("Label");
        label->add_theme_font_override("font", button->get_theme_font("font"));
        label->add_theme_color_override("font_color",
                                        button->get_theme_color("font_color", Color(1, 1, 1, 1)));
        label->add_theme_color_override("font_outline_color",
                                        button->get_theme_color("font_outline_color", {}));
        label->add_theme_constant_override("outline_size",
                                           button->get_theme_constant("outline_size", 0));
        // The new label takes over the words, so the button's own text is emptied to keep them
        // from being drawn twice.
        if (auto* b = dynamic_cast<Button*>(button)) b->set_text("");
    }
    label->set_text(text);
    label->set_wrap(WrapMode::None);
    label->mouse_filter = MouseFilter::Ignore;
    auto* icon = dynamic_cast<TextureRect*>(button->get_node("VideoIcon"));
    if (!icon) icon = button->create_named<TextureRect>("VideoIcon");
    if (!icon->texture) icon->set_texture_path(VIDEO_ICON_PATH);
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->mouse_filter = MouseFilter::Ignore;
    icon->show();
    int font = font_size > 0 ? font_size : label->get_theme_font_size("font_size");
    // Without a texture the fallback size still gives a usable aspect ratio, so the layout keeps
    // room for the icon.
    const Vector2 tex = icon->texture ? icon->texture->size() : Vector2{34, 28};
    const float aspect = tex.y > 0 ? tex.x / tex.y : 1.0f;
    TextStyle style = label->text_style();
    auto width_at = [&](int s) {
        style.size = s;
        return text_width(text, style);
    };
    // The button art's rim takes about 20 of each side: words and icon stay inside it.
    while (font > VIDEO_MIN_FONT && width_at(font) + font * aspect + VIDEO_ICON_GAP > size.x - 40)
        --font;
    // The loop above never shrinks below VIDEO_MIN_FONT, and a smaller size passed in is kept as
    // it is.
    label->add_theme_font_size_override("font_size", font);
    const float text_w = std::ceil(width_at(font));
    const float icon_w = std::round(font * aspect);
    // Text, gap and icon are centred as one block. With a button 200 wide, font 20, text 100 and a
    // 34 by 28 icon, icon_w is 24 and left is (200 - 100 - 7 - 24) / 2 = 34.5, so the icon starts
    // at 141.5.
    const float left = (size.x - text_w - VIDEO_ICON_GAP - icon_w) / 2;
    label->horizontal_alignment = HAlign::Left;
    label->vertical_alignment = VAlign::Center;
    label->set_rect({{left, 0}, {text_w, size.y}});
    icon->set_rect({{left + text_w + VIDEO_ICON_GAP, (size.y - font) / 2}, {icon_w, float(font)}});
    button->set_meta(VIDEO_BUTTON_META, true);
}

// The callbacks hold a raw pointer, so the service must outlive every binding made from this
// source.
AdStatusSource ad_status_source(RewardedAdService& ads) {
    RewardedAdService* a = &ads;
    return {[a](const std::string& p) { return a->daily_status(p); },
            [a](const std::string& p) { return a->daily_hint(p); }};
}

void refresh_ad_status(Control* owner, BaseButton* button, Label* hint,
                       const AdButtonBinding& binding, const AdStatusSource& source) {
    // The timer passes weak references, which may have become null, and an owner queued for
    // deletion still exists for a while.
    if (!owner || owner->is_queued_for_deletion() || !button || !source.status) return;
    DailyAdStatus s = source.status(binding.placement);
    if (hint && source.hint) hint->set_text(source.hint(binding.placement));
    // The owner's two pending flags block the button while a request runs, even if the day's
    // status allows a claim.
    button->set_disabled(flag(owner, AD_PENDING_META) || flag(owner, REVIVE_PENDING_META) ||
                         !s.allowed);
    if (!s.allowed || s.free) {
        auto* label = dynamic_cast<Label*>(button->get_node("Label"));
        if (!label) label = button->create_named<Label>("Label");
        // Spreads the label over the whole button again, since the video layout had narrowed it to
        // its text and aligned it left.
        label->set_rect({{0, 0}, button->get_size()});
        label->horizontal_alignment = HAlign::Center;
        label->vertical_alignment = VAlign::Center;
        label->mouse_filter = MouseFilter::Ignore;
        if (binding.font_size > 0)
            label->add_theme_font_size_override("font_size", binding.font_size);
        // The limit wins over the free day: when no claim is allowed, the free text is not shown.
        label->set_text(!s.allowed ? AD_LIMIT_TEXT : binding.free_text);
        if (auto* icon = dynamic_cast<Control*>(button->get_node("VideoIcon"))) icon->hide();
        button->set_meta(VIDEO_BUTTON_META, false);
        return;
    }
    apply_video_button(button, binding.action_text, binding.font_size);
}

void bind_ad_status(Control* owner, BaseButton* button, Label* hint, AdButtonBinding binding,
                    AdStatusSource source) {
    if (!owner || !button) return;
    refresh_ad_status(owner, button, hint, binding, source);
    WeakRef<Control> o = owner->weak_ref<Control>();
    WeakRef<BaseButton> b = button->weak_ref<BaseButton>();
    WeakRef<Label> h = hint ? hint->weak_ref<Label>() : WeakRef<Label>();
    // One timer per owner: binding again replaces the earlier binding, even one for another
    // button. The old node is looked up before the new one is added, because both carry the same
    // name.
    if (Node* old = owner->get_node(AD_STATUS_TIMER)) old->queue_free();
    // The timer owns copies of the binding and the source but only weak references to the
    // controls, so it does not keep them alive.
    owner->add_child(std::make_unique<AdStatusTimer>([o, b, h, binding, source] {
        refresh_ad_status(o.get(), b.get(), h.get(), binding, source);
    }));
}

Label* add_ad_hint(ui::SecondaryPopup* popup, Rect2 rect) {
    if (!popup) return nullptr;
    Label* hint = popup->add_body_label(AD_HINT_NAME, "", rect, HAlign::Center, 21);
    if (!hint) return nullptr;
    hint->vertical_alignment = VAlign::Center;
    return hint;
}

}  // namespace veltmar::account
