/*
 * Draws the automatic encounters' panel, either as an overview or as a paged journal, and carries
 * out its buttons. The actions change the saved record or the view mode and then call refresh,
 * which reads the record again and builds the view that journal_mode_ selects. Overview widgets
 * are made anew each time, while journal rows are kept when their number fits and are filled over
 * several frames. Journal texts register their items in links_, which the link handlers consult
 * when a name is clicked.
 */
#include "auto_xunyuan/auto_xunyuan_panel.h"

#include <algorithm>
#include <cmath>

#include "auto_xunyuan/auto_xunyuan_exclusion_dialog.h"
#include "auto_xunyuan/auto_xunyuan_journal_rules.h"
#include "auto_xunyuan/auto_xunyuan_module.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "people/resource_rules.h"
#include "registry/character_tooltip_service.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/host_assets.h"
#include "shell/host_persistence.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_settings_dialog.h"
#include "xunyuan/xunyuan_settings_paint.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace veltmar::auto_xunyuan {

namespace {

using xunyuan::xunyuan_settings_paint::layer;
using xunyuan::xunyuan_settings_paint::set_button_active;
using xunyuan::xunyuan_settings_paint::style_button;

// The dialog stack's slot that the exclusion list takes from the settings dialog and hands back
// when it leaves the tree.
constexpr const char* PANEL_NOTICE_FIELD = "notice_dialog";
// Given to the tooltip when it is shown, so that refresh and on_any_input can find it by name
// without a stored pointer.
constexpr const char* TOOLTIP_NAME = "EquipmentTooltip";
const Color INK = Color::from_html("#241f16", Color());
// The growth and loss colours of the figures; the small texts (the status line, the page
// counter, the dates and the hint) take a shade deeper so they stay readable on the paper.
const Color GAIN = Color::from_html("#155d43", Color());
const Color GAIN_SMALL = Color::from_html("#03241a", Color());
const Color LOSS = Color::from_html("#b52822", Color());
const Color MUTED = Color::from_html("#4a4236", Color());
constexpr float INSET_X = 14, INSET_Y = 12;
constexpr float HEADING_HEIGHT = 42;
// Height of a journal row without its body text: spacer 8, heading 40, gap 8 and divider 10 make
// 66, and the four 3-pixel separations between the row's five parts add 12, giving 78. A change to
// those parts in fill_row or to the separation in build_journal has to be made here too, or the
// estimates of prepare_row drift from the filled height.
constexpr float ROW_FIXED_HEIGHT = 78;
// Pixels below the visible part within which fill_visible_rows already fills a row, so that its
// text is there before it scrolls in.
constexpr float LOOK_AHEAD = 100;

struct GrowthCell {
    const char* key;  // a summary key, or an attribute key under `attributes`
    bool attribute;
};
// The position in this table identifies the cell: growth_value picks the unit by it, build_growth
// picks the colour by it, and the icon atlas is cut in the same order. Moving an entry means
// moving its caption, its picture and those case numbers as well.
constexpr GrowthCell GROWTH[12] = {
    {"exp", false},      {"vitality", true},    {"attack", true},          {"defense", true},
    {"speed", true},     {"initiative", true},  {"comprehension", true},   {"obtained", false},
    {"replaced", false}, {"decomposed", false}, {"lifespan_spent", false}, {"battle_wins", false}};
// A null caption falls back to stat_caption with the cell's key, which is the case for the six
// attributes in cells 1 to 6.
constexpr const char* GROWTH_CAPTIONS[12] = {"累计修行", nullptr,    nullptr,    nullptr,
                                             nullptr,    nullptr,    nullptr,    "装备获得",
                                             "装备替换", "装备分解", "寿元消耗", "斗法历练"};

// Each resource's icon as the pending cells draw it.
struct IconSize {
    const char* key;
    Vector2 size;
};
// build_pending reads this by position and not by key, so the order has to follow RESOURCE_KEYS.
constexpr IconSize RESOURCE_ICON_SIZES[4] = {{"funds", {48, 68}},
                                             {"recruit_jade", {50, 68}},
                                             {"aptitude_jade", {50, 76}},
                                             {"formation_stone", {58, 66}}};

Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, Color colour = INK, HAlign align = HAlign::Left) {
    auto l = ui::make_label(text, size, align);
    l->set_name(name);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    // Labels laid over a switch or button must not take the press meant for it.
    l->mouse_filter = MouseFilter::Ignore;
    l->add_theme_color_override("font_color", colour);
    l->add_theme_constant_override("outline_size", 0);
    return parent->add_child(std::move(l));
}

Button* add_button(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                   int size, bool green) {
    auto b = std::make_unique<Button>(text);
    b->set_name(name);
    b->set_rect(rect);
    b->set_custom_minimum_size(rect.size);
    b->add_theme_font_size_override("font_size", size);
    Button* raw = parent->add_child(std::move(b));
    style_button(raw, green);
    // One flag sets both the style and the active look; a caller that wants the two to differ has
    // to set them itself.
    set_button_active(raw, green);
    return raw;
}

// The largest size from 25 down to 17 at which the value fits its label on one line.
void fit_value(Label* label) {
    if (!label) return;
    const float width = label->get_size().x;
    int size = 25;
    // 17 is the floor and is not measured: if 18 is still too wide the loop ends and the value is
    // set at 17 whatever its width, leaving clip_text to cut the rest.
    for (; size > 17; --size)
        if (ui::text_width_for_font(label->get_text(), size) <= width) break;
    label->add_theme_font_size_override("font_size", size);
}

Label* add_value(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 Color colour, HAlign align) {
    Label* l = add_label(parent, name, text, rect, 25, colour, align);
    l->clip_text = true;
    l->tooltip_text = text;
    fit_value(l);
    WeakRef<Label> weak = l->weak_ref<Label>();
    // The fitted size depends on the label's width at that moment, so a resize has to fit it
    // again. fit_value returns on null, which covers a weak reference whose label has gone.
    l->resized.connect_bound(l->life_token(), [weak] { fit_value(weak.get()); });
    return l;
}

std::string stat_caption(const char* key) {
    return xunyuan::stat_label(key);
}

std::unique_ptr<RichTextLabel> rich_text(const std::string& name, int size) {
    auto r = std::make_unique<RichTextLabel>();
    r->set_name(name);
    // The height follows the text, which is what lets fill_row drop a row's estimated height once
    // the real text is in.
    r->fit_content = true;
    r->add_theme_font_size_override("normal_font_size", size);
    r->add_theme_color_override("default_color", INK);
    r->add_theme_constant_override("outline_size", 0);
    return r;
}

}  // namespace

AutoXunyuanPanel::AutoXunyuanPanel() : Control(PANEL_NAME) {
    mouse_filter = MouseFilter::Pass;
}

// Null when no exclusion list is open: the panel only watches the dialog through a weak reference
// and does not own it.
AutoXunyuanExclusionDialog* AutoXunyuanPanel::exclusion_dialog() const {
    return exclusion_.get();
}

// Builds the lasting frame, a scroll with an empty list, that the overview sections go into. A
// refresh before this point returns early for want of the list, so the call at the end draws the
// first view.
void AutoXunyuanPanel::on_ready() {
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("AutoScroll");
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll->set_rect({{0, 0}, get_size()});
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("AutoList");
    list->add_theme_constant_override("separation", 6);
    list->set_custom_minimum_size({get_size().x, 0});
    list_ = scroll->add_child(std::move(list))->weak_ref<VBoxContainer>();
    scroll_ = add_child(std::move(scroll))->weak_ref<ScrollContainer>();
    auto* self = this;
    resized.connect_bound(life_token(), [self] {
        if (ScrollContainer* s = self->scroll_.get()) s->set_rect({{0, 0}, self->get_size()});
        if (VBoxContainer* l = self->list_.get())
            l->set_custom_minimum_size({self->get_size().x, 0});
    });
    if (SceneTree* tree = get_tree()) {
        WeakRef<AutoXunyuanPanel> weak = weak_ref<AutoXunyuanPanel>();
        // The hook runs ahead of the widgets' own handling, so last_press_ already holds the place
        // of a click when a text link reports it and a tooltip has to be placed there.
        tree->gui().add_pre_gui_hook(
            [weak](const InputEvent& e) {
                AutoXunyuanPanel* p = weak.get();
                return p && p->on_any_input(e);
            },
            life_token());
    }
    refresh();
}

// ---------------------------------------------------------------- refresh

void AutoXunyuanPanel::refresh() {
    VBoxContainer* list = list_.get();
    if (!host_ || !list) return;
    // A new revision outdates the rows queued by an earlier show_page; on_process compares the two
    // numbers before it fills anything.
    ++journal_revision_;
    pending_rows_.clear();
    journal_view_changed.emit(journal_mode_);
    if (ScrollContainer* scroll = scroll_.get()) {
        scroll->set_rect({{0, 0}, get_size()});
        scroll->set_visible(!journal_mode_);
    }
    // The journal page is dropped only on the way back to the overview. While the journal stays
    // open it is kept for build_journal to reuse. rows_ goes together with the page because its
    // references point to nodes inside it.
    if (Control* page = journal_.get(); page && !journal_mode_) {
        ui::detach_and_free_deferred(page);
        journal_.reset();
        rows_.clear();
    }
    // The loop ends because each child leaves the list at once, while its deletion waits.
    while (list->get_child_count() > 0) {
        Node* child = list->get_child(list->get_child_count() - 1);
        ui::detach_and_free_deferred(child);  // a switch's own press may be rebuilding it
    }
    // Cleared before any new body text is made: prepare_row fills it again through
    // journal::body_text, so a key of the previous page no longer opens an item. An open tooltip
    // is removed for the same reason.
    links_.clear();
    if (Node* tip = get_node(TOOLTIP_NAME)) ui::detach_and_free_deferred(tip);
    Dict data = ensure(host_->host().roster.state);
    if (journal_mode_) {
        build_journal(data);
        return;
    }
    build_overview(data);
}

Control* AutoXunyuanPanel::section(const std::string& name, float height) {
    auto block = std::make_unique<Control>();
    block->set_name(name);
    block->mouse_filter = MouseFilter::Pass;
    block->set_custom_minimum_size({get_size().x, height});
    Control* raw = list_.get()->add_child(std::move(block));
    // The frame is added first, so what the callers add to the section afterwards is drawn over
    // it.
    layer(raw, "section", {{0, 0}, {get_size().x, height}})->set_name("Frame");
    return raw;
}

// A switch keeps no state of its own. It is drawn for the value it is given, and a press asks for
// the opposite; the setter then refreshes, which replaces this button with one drawn for the
// stored value.
void AutoXunyuanPanel::build_switch(Control* parent, const std::string& name, Rect2 rect, bool on,
                                    bool enabled, bool main) {
    auto b = std::make_unique<Button>();
    b->set_name(name);
    b->set_rect(rect);
    Button* button = parent->add_child(std::move(b));
    style_button(button, on);
    add_label(button, "Label", on ? "已开启" : "已关闭", {{10, 0}, {72, rect.size.y}}, 22);
    set_button_active(button, on);
    auto* track = layer(button, "track", {{86, 8}, {50, 24}});
    track->set_name("Track");
    track->active = on;
    // The track spans x 86 to 136. Switched on, the 22-pixel thumb starts at 86 + 50 - 23 = 113
    // and ends at 135; switched off, it starts at 87. Either way one pixel of track shows beside
    // it.
    auto* thumb = layer(button, "thumb", {{on ? 86.0f + 50 - 23 : 87.0f, 9}, {22, 22}});
    thumb->set_name("Thumb");
    thumb->active = on;
    button->set_disabled(!enabled);
    if (!enabled) button->self_modulate = Color(0.65f, 0.65f, 0.6f, 1);
    if (!enabled) button->modulate = Color(0.65f, 0.65f, 0.6f, 1);
    auto* self = this;
    // `on` is the value at build time, which stays right because refresh rebuilds the switch after
    // a change.
    button->pressed.connect_bound(life_token(), [self, main, on] {
        if (main)
            self->set_enabled(!on);
        else
            self->set_allow_funds(!on);
    });
}

void AutoXunyuanPanel::build_overview(const Dict& data) {
    const float w = get_size().x, inner = w - 2 * INSET_X;
    Host& host = host_->host();

    // Who takes part.
    int64_t taking_part = 0, excluded = 0;
    // Those not living are left out of both figures. With 10 living members of whom 7 are
    // eligible, the line reads 7 and 3, and the exclusion button below repeats the 3.
    for (const Value& v : sect::get_roster(host.roster)) {
        if (!v.is_dict() || !living_member(v.as_dict())) continue;
        (eligible(v.as_dict()) ? taking_part : excluded) += 1;
    }

    // The height is the last label's end, 146 + 40 = 186, plus INSET_Y of 12. The pending section
    // follows the same sum: 66 + 80 + 12 = 158.
    Control* overview = section("OverviewSection", 198);
    const bool enabled = data.get_bool("enabled", false);
    add_label(overview, "Heading", "全宗门自主寻缘",
              {{INSET_X, INSET_Y}, {inner - 150, HEADING_HEIGHT}}, 30);
    build_switch(overview, "MainSwitch", {{INSET_X + inner - 148, INSET_Y + 1}, {148, 40}}, enabled,
                 true, true);
    add_label(overview, "FundsCaption", "允许消耗灵石", {{INSET_X, 56}, {inner - 150, 42}}, 26);
    // Usable only while the main switch is on, the same condition set_allow_funds applies before
    // it stores anything.
    build_switch(overview, "FundsSwitch", {{INSET_X + inner - 148, 57}, {148, 40}},
                 data.get_bool("allow_funds", false), enabled, false);
    if (auto* funds = overview->get_node_as<Control>("FundsSwitch"))
        funds->tooltip_text =
            "开启自主寻缘后可使用。关闭时不选择需支付灵石的选项，事件风险仍按原规则结算。";
    layer(overview, "divider", {{INSET_X, 100}, {inner, 10}});
    add_label(
        overview, "Counts",
        "可参与" + std::to_string(taking_part) + "人 · 已排除" + std::to_string(excluded) + "人",
        {{INSET_X, 112}, {inner, 34}}, 25);
    Label* about =
        add_label(overview, "Description", "角色可消耗宗门令自行寻缘，自行决策各类事件及选项",
                  {{INSET_X, 146}, {inner, 40}}, 22);
    about->set_wrap(WrapMode::Word);

    Control* growth = section("GrowthSection", 402);
    add_label(growth, "Heading", "门人成长", {{INSET_X, INSET_Y}, {inner - 120, HEADING_HEIGHT}},
              30);
    Button* badge = add_button(growth, "ExperiencedBadge", "已经历",
                               {{INSET_X + inner - 108, INSET_Y + 1}, {108, 40}}, 24, true);
    // A button for its looks only: disabled and deaf to the mouse, with nothing connected to it.
    badge->set_disabled(true);
    badge->mouse_filter = MouseFilter::Ignore;
    layer(growth, "divider", {{INSET_X, 54}, {inner, 10}});
    build_growth(growth, data.get_dict("summary"));

    Control* pending = section("PendingSection", 158);
    add_label(pending, "Heading", "待领取资源", {{INSET_X, INSET_Y}, {inner, HEADING_HEIGHT}}, 30);
    layer(pending, "divider", {{INSET_X, 54}, {inner, 10}});
    build_pending(pending, data.get_dict("pending"));

    auto claim_row = std::make_unique<Control>();
    claim_row->set_name("ClaimRow");
    claim_row->set_custom_minimum_size({w, 64});
    claim_row->mouse_filter = MouseFilter::Pass;
    Control* claim_holder = list_.get()->add_child(std::move(claim_row));
    Button* claim =
        add_button(claim_holder, "ClaimButton", "一键领取", {{0, 0}, {w, 64}}, 30, true);
    // The same pending Dict that fills the cells above decides whether the claim button can be
    // pressed.
    const bool waiting = has_pending_rewards(data.get_dict("pending"));
    claim->set_disabled(!waiting);
    if (!waiting) claim->modulate = Color(0.82f, 0.82f, 0.78f, 1);
    auto* self = this;
    claim->pressed.connect_bound(life_token(), [self] { self->claim_rewards(); });

    auto buttons = std::make_unique<Control>();
    buttons->set_name("ButtonRow");
    buttons->set_custom_minimum_size({w, 62});
    buttons->mouse_filter = MouseFilter::Pass;
    Control* row = list_.get()->add_child(std::move(buttons));
    // The 16-pixel gap is taken off before halving, so both buttons fill the row exactly: at w =
    // 700 each is 342 wide, and the second runs from 358 to 700.
    const float half = (w - 16) / 2;
    Button* journal =
        add_button(row, "JournalButton", "查看寻缘日志", {{0, 0}, {half, 62}}, 27, false);
    journal->pressed.connect_bound(life_token(), [self] { self->open_journal(); });
    Button* list_button =
        add_button(row, "ExclusionButton", "不参与名单（" + std::to_string(excluded) + "）",
                   {{half + 16, 0}, {half, 62}}, 27, false);
    list_button->pressed.connect_bound(life_token(), [self] { self->open_exclusion_list(); });

    auto status_row = std::make_unique<Control>();
    status_row->set_name("StatusRow");
    status_row->set_custom_minimum_size({w, 36});
    status_row->mouse_filter = MouseFilter::Pass;
    Control* status_holder = list_.get()->add_child(std::move(status_row));
    // The result of a claim takes the place of the rules' status until one of the two switches is
    // pressed, which clears it.
    const bool fed_back = !claim_feedback_.empty();
    std::string shown = status(auto_xunyuan_host(host));
    if (fed_back)
        shown = claim_feedback_.rfind("领取成功", 0) == 0 ? "领取成功，资源已入宗门库存"
                                                          : claim_feedback_;
    Label* line = add_label(status_holder, "StatusLabel", shown, {{0, 0}, {w, 36}}, 24,
                            fed_back ? GAIN_SMALL : INK, HAlign::Center);
    // The line may show only the short form of a success, so the full list of amounts goes into
    // the tooltip. add_label made the label ignore the mouse, and Stop lets it be hovered.
    if (fed_back) {
        line->tooltip_text = claim_feedback_;
        line->mouse_filter = MouseFilter::Stop;
    }
}

// The case numbers are positions in GROWTH. Attributes are read from the nested `attributes` Dict
// and the other cells from the summary itself; a missing key counts as 0.
std::string AutoXunyuanPanel::growth_value(const Dict& summary, int cell) {
    const GrowthCell& c = GROWTH[cell];
    const Dict attributes = summary.get_dict("attributes");
    const int64_t value = c.attribute ? attributes.get_int(c.key, 0) : summary.get_int(c.key, 0);
    // Large enough for the longest case, wins and losses: two 64-bit numbers of up to 20
    // characters, two three-byte characters and the terminator make 47 bytes.
    char buf[64];
    switch (cell) {
        case 0:
            return "+" + NumberFormatter::compact(value);
        case 7:
            std::snprintf(buf, sizeof buf, "%lld件", static_cast<long long>(value));
            return buf;
        case 8:
        case 9:
            std::snprintf(buf, sizeof buf, "%lld次", static_cast<long long>(value));
            return buf;
        case 10:
            std::snprintf(buf, sizeof buf, "%lld年", static_cast<long long>(value));
            return buf;
        case 11:
            std::snprintf(buf, sizeof buf, "%lld胜%lld负", static_cast<long long>(value),
                          static_cast<long long>(summary.get_int("battle_losses", 0)));
            return buf;
        default:
            // The attribute cells come here, and the sign is always printed: 5 gives +5, -3 gives
            // -3 and 0 gives +0.
            std::snprintf(buf, sizeof buf, "%+lld", static_cast<long long>(value));
            return buf;
    }
}

void AutoXunyuanPanel::build_growth(Control* parent, const Dict& summary) {
    const float inner = get_size().x - 2 * INSET_X;
    const float top = 64, cell_w = inner / 2, cell_h = 54;
    // The flag is set before loading, so a failed load is not tried again at every refresh; the
    // icons then stay without a texture.
    if (!event_atlas_tried_) {
        event_atlas_tried_ = true;
        event_atlas_ = shell::load_image_texture(EVENT_ICON_ATLAS);
    }
    auto grid = std::make_unique<Control>();
    grid->set_name("GrowthGrid");
    grid->set_rect({{INSET_X, top}, {inner, cell_h * 6}});
    grid->mouse_filter = MouseFilter::Pass;
    Control* cells = parent->add_child(std::move(grid));
    layer(parent, "growth_lines", {{INSET_X, top}, {inner, cell_h * 6}})->set_name("GrowthLines");
    const Dict attributes = summary.get_dict("attributes");
    for (int n = 0; n < 12; ++n) {
        const GrowthCell& c = GROWTH[n];
        auto cell = std::make_unique<Control>();
        cell->set_name(std::string("Growth_") + c.key);
        // Cells run left to right in two columns and six rows: n = 7 lands in column 7 % 2 = 1 and
        // row 7 / 2 = 3.
        cell->set_rect({{cell_w * static_cast<float>(n % 2), cell_h * static_cast<float>(n / 2)},
                        {cell_w, cell_h}});
        cell->mouse_filter = MouseFilter::Pass;
        Control* holder = cells->add_child(std::move(cell));
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        icon->set_rect({{8, 1}, {52, 52}});
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        if (event_atlas_) {
            icon->set_texture(event_atlas_);
            // The atlas has the grid's own layout, two pictures across and six down, so the same
            // column and row select the picture.
            const float iw = static_cast<float>(event_atlas_->width()) / 2;
            const float ih = static_cast<float>(event_atlas_->height()) / 6;
            icon->region = {{iw * static_cast<float>(n % 2), ih * static_cast<float>(n / 2)},
                            {iw, ih}};
        }
        holder->add_child(std::move(icon));
        const std::string caption = GROWTH_CAPTIONS[n] ? GROWTH_CAPTIONS[n] : stat_caption(c.key);
        const std::string value = growth_value(summary, n);
        Color colour = INK;
        const int64_t amount =
            c.attribute ? attributes.get_int(c.key, 0) : summary.get_int(c.key, 0);
        // Experience is shown as a gain and lifespan spent as a loss whatever the amount, while an
        // attribute follows its sign, with 0 counted as a gain. The remaining cells keep the ink
        // colour.
        if (n == 0) colour = GAIN;
        if (c.attribute) colour = amount >= 0 ? GAIN : LOSS;
        if (n == 10) colour = LOSS;
        const float value_w = 100;
        // The caption gets what is left between the icon column of 66 pixels and the value, which
        // takes 100 pixels and a margin of 12 at the right edge.
        add_label(holder, "Caption", caption, {{66, 0}, {cell_w - 66 - value_w - 12, cell_h}}, 24);
        add_value(holder, "Value", value, {{cell_w - value_w - 12, 0}, {value_w, cell_h}}, colour,
                  HAlign::Right)
            ->tooltip_text = caption + " " + value;
    }
}

// Loads each icon once and remembers it with the part of the picture to draw. A failed load is
// remembered too, as a null texture, so later calls return null without trying again.
TextureRef AutoXunyuanPanel::resource_icon(const std::string& key) {
    auto it = resource_icons_.find(key);
    if (it != resource_icons_.end()) return it->second.first;
    TextureRef t = shell::load_image_texture(ui::settlement_resource_icon_path(key));
    Rect2 region;
    if (t) {
        const Rect2i box = image_opaque_bounds(t->image(), 63);
        if (!box.empty()) {
            // The drawn part is the opaque box with one pixel added on each side and held within
            // the texture. A box at x = 5 with width 20 in a 64-pixel texture gives x0 = 4 and x1
            // = 26, so 22 pixels; a box at x = 0 cannot grow to the left. An empty box leaves the
            // region at its default.
            const int x0 = std::max(0, box.x - 1), y0 = std::max(0, box.y - 1);
            const int x1 = std::min(t->width(), box.x + box.w + 1);
            const int y1 = std::min(t->height(), box.y + box.h + 1);
            region = Rect2i{x0, y0, x1 - x0, y1 - y0}.to_rect2();
        }
    }
    resource_icons_[key] = {t, region};
    return t;
}

void AutoXunyuanPanel::build_pending(Control* parent, const Dict& pending) {
    const float inner = get_size().x - 2 * INSET_X;
    const float top = 66, cell_w = inner / 4, cell_h = 80;
    layer(parent, "resource_lines", {{INSET_X, top}, {inner, cell_h}})->set_name("ResourceLines");
    for (int i = 0; i < 4; ++i) {
        const std::string key = RESOURCE_KEYS[static_cast<size_t>(i)];
        auto cell = std::make_unique<Control>();
        cell->set_name("Pending_" + key);
        cell->set_rect({{INSET_X + cell_w * static_cast<float>(i), top}, {cell_w, cell_h}});
        cell->mouse_filter = MouseFilter::Pass;
        Control* holder = parent->add_child(std::move(cell));
        const Vector2 size = RESOURCE_ICON_SIZES[i].size;
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        // Centres the icon in a column 60 pixels wide that starts at x = 4. A 48 by 68 icon in the
        // 80-pixel cell sits at x = 4 + 6 = 10 and y = 6.
        icon->set_rect({{4 + (60 - size.x) / 2, (cell_h - size.y) / 2}, size});
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        if (TextureRef t = resource_icon(key)) {
            icon->set_texture(t);
            // Has to follow the resource_icon call, which is what puts this key's region into the
            // map.
            icon->region = resource_icons_[key].second;
        }
        holder->add_child(std::move(icon));
        const float text_x = 64, text_w = cell_w - text_x - 2;
        add_label(holder, "Caption", people::resource_label(key), {{text_x, 6}, {text_w, 32}}, 23,
                  INK, HAlign::Center)
            ->clip_text = true;
        // A negative stored amount is shown as 0.
        const std::string amount =
            NumberFormatter::compact(std::max<int64_t>(0, pending.get_int(key, 0)));
        add_value(holder, "Amount", amount, {{text_x, 40}, {text_w, 34}}, INK, HAlign::Center);
    }
}

// ---------------------------------------------------------------- actions

void AutoXunyuanPanel::set_enabled(bool on) {
    if (!host_) return;
    Dict data = ensure(host_->host().roster.state);
    data.set("enabled", on);
    // Switching off also withdraws the permission to spend and empties the queue, so switching on
    // again starts with neither.
    if (!on) {
        data.set("allow_funds", false);
        data.get_array("queue").clear();
    }
    claim_feedback_.clear();
    shell::request_gameplay_checkpoint(host_->host());
    refresh();
}

void AutoXunyuanPanel::set_allow_funds(bool on) {
    if (!host_) return;
    Dict data = ensure(host_->host().roster.state);
    // Off, the feature allows no stones whatever is pressed.
    if (data.get_bool("enabled", false)) data.set("allow_funds", on);
    // This and the lines below run even if the press was ignored above; the rebuilt switch then
    // shows the stored value again.
    claim_feedback_.clear();
    shell::request_gameplay_checkpoint(host_->host());
    refresh();
}

void AutoXunyuanPanel::claim_rewards() {
    if (!host_) return;
    // claim returns what was paid, by resource, and the message is built from that and not from
    // the pending amounts. An empty result gives the message that nothing can be claimed.
    Dict paid = claim(auto_xunyuan_host(host_->host()));
    std::vector<std::string> parts;
    for (const auto& [key, amount] : paid)
        parts.push_back(people::resource_label(key) + " +" +
                        NumberFormatter::compact(amount.as_int(0)));
    if (parts.empty()) {
        claim_feedback_ = "暂无可领取资源。";
    } else {
        // build_overview recognises a success by the start of this text, so the wording here and
        // the test there have to change together.
        claim_feedback_ = "领取成功：";
        for (size_t i = 0; i < parts.size(); ++i) claim_feedback_ += (i ? "\u3000" : "") + parts[i];
    }
    // The message has to be set before this call, since refresh builds the status line from it.
    refresh();
    if (ScrollContainer* s = scroll_.get()) s->set_scroll_vertical(0);
}

void AutoXunyuanPanel::open_journal() {
    journal_mode_ = true;
    // The journal opens on its first page each time; turning pages and refreshing keep the current
    // one.
    page_ = 0;
    refresh();
    if (ScrollContainer* s = scroll_.get()) s->set_scroll_vertical(0);
}

void AutoXunyuanPanel::close_journal() {
    journal_mode_ = false;
    refresh();
}

void AutoXunyuanPanel::turn_page(int delta) {
    // May step out of range for a moment: build_journal clamps the page before using it.
    page_ += delta;
    refresh();
}

// ---------------------------------------------------------------- the journal

void AutoXunyuanPanel::build_journal(const Dict& data) {
    const Array logs = data.get_array("logs");
    const int n = static_cast<int>(logs.size());
    // Rounds up, so a partly filled last page counts. If a page held 10 entries, 21 entries would
    // give (21 + 9) / 10 = 3 pages. An empty log still has one page, which keeps the clamp below
    // valid.
    const int pages = std::max(1, (n + JOURNAL_PAGE_SIZE - 1) / JOURNAL_PAGE_SIZE);
    page_ = std::clamp(page_, 0, pages - 1);
    const int first = page_ * JOURNAL_PAGE_SIZE;
    // The last page holds what remains, and an empty log gives 0.
    const int count = std::min(JOURNAL_PAGE_SIZE, n - first);
    if (Control* old = journal_.get()) {
        // The same number of rows: their parts are kept and only their texts change.
        if (static_cast<int>(rows_.size()) == count && n > 0) {
            // prepare_row hides the old parts and stores the new entry; show_page below then fills
            // the rows in steps. An empty log does not take this way, as its page carries a notice
            // in place of rows.
            for (int i = 0; i < count; ++i)
                prepare_row(rows_[static_cast<size_t>(i)], logs.get_dict(first + i), i + 1 < count);
            show_page(n, pages);
            return;
        }
        ui::detach_and_free_deferred(old);
        journal_.reset();
        rows_.clear();
    }
    const float w = get_size().x, h = get_size().y;
    auto page = std::make_unique<Control>();
    page->set_name("JournalPage");
    page->set_rect({{0, 0}, {w, h}});
    page->mouse_filter = MouseFilter::Pass;
    Control* root = add_child(std::move(page));
    journal_ = root->weak_ref<Control>();
    auto* self = this;

    Button* back = add_button(root, "BackButton", "返回自主寻缘", {{0, 1}, {268, 58}}, 26, false);
    back->pressed.connect_bound(life_token(), [self] { self->close_journal(); });
    add_label(root, "PageCounter", "", {{280, 0}, {w - 280, 60}}, 24, INK, HAlign::Right);
    layer(root, "journal_divider", {{0, 62}, {w, 10}});

    const float nav_h = 58, hint_h = 30;
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("JournalScroll");
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    // The height leaves 8 pixels above the navigation. At h = 900 the scroll is 900 - 76 - 58 - 30
    // - 8 = 728 tall and ends at 804, while nav_y is 812.
    scroll->set_rect({{8, 76}, {w - 16, h - 76 - nav_h - hint_h - 8}});
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("JournalList");
    list->add_theme_constant_override("separation", 0);
    list->set_custom_minimum_size({w - 16, 0});
    Control* list_raw = scroll->add_child(std::move(list));
    ScrollContainer* scroll_raw = root->add_child(std::move(scroll));
    // Scrolling can reach rows still waiting in the queue, so they are filled on demand.
    scroll_raw->scroll_changed.connect_bound(life_token(),
                                             [self](float) { self->fill_visible_rows(); });

    if (n == 0) {
        Label* empty = add_label(list_raw, "EmptyJournal",
                                 "暂无自主寻缘经历。\n开启后，门人将随游戏月份各遇机缘。",
                                 {{0, 0}, {w - 16, 120}}, 24, INK, HAlign::Center);
        // The list sizes its children by their minimum size, so the rect given above would not
        // hold the notice open by itself.
        empty->set_custom_minimum_size({w - 16, 120});
        empty->set_wrap(WrapMode::Word);
    }
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<VBoxContainer>();
        row->set_name("JournalRow_" + std::to_string(i));
        row->add_theme_constant_override("separation", 3);
        row->mouse_filter = MouseFilter::Pass;
        Row r;
        r.node = list_raw->add_child(std::move(row))->weak_ref<Control>();
        rows_.push_back(std::move(r));
        // Only the row's box exists at this point, held open by an estimated height; its labels
        // are made by fill_row. The last row of the page gets no divider.
        prepare_row(rows_.back(), logs.get_dict(first + i), i + 1 < count);
    }

    const float nav_y = h - nav_h - hint_h;
    Button* prev = add_button(root, "PrevButton", "上一页", {{0, nav_y + 2}, {190, 54}}, 26, false);
    prev->pressed.connect_bound(life_token(), [self] { self->turn_page(-1); });
    add_label(root, "PageValue", "", {{190, nav_y}, {w - 380, nav_h}}, 26, INK, HAlign::Center);
    Button* next =
        add_button(root, "NextButton", "下一页", {{w - 190, nav_y + 2}, {190, 54}}, 26, false);
    next->pressed.connect_bound(life_token(), [self] { self->turn_page(1); });
    add_label(root, "Hint", "点击标题角色名或装备名称查看详情", {{0, h - hint_h}, {w, hint_h}}, 24,
              INK, HAlign::Center);
    show_page(n, pages);
}

// Shared by a fresh page and a reused one: it updates the counters and buttons, returns to the top
// and spreads the filling of the rows. Every row has to have been through prepare_row before this.
void AutoXunyuanPanel::show_page(int entries, int pages) {
    Control* root = journal_.get();
    if (!root) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "第%d / %d页 · 共%d条", page_ + 1, pages, entries);
    if (auto* counter = root->get_node_as<Label>("PageCounter")) counter->set_text(buf);
    std::snprintf(buf, sizeof buf, "%d / %d", page_ + 1, pages);
    if (auto* value = root->get_node_as<Label>("PageValue")) value->set_text(buf);
    set_page_buttons(pages);
    if (auto* scroll = root->get_node_as<ScrollContainer>("JournalScroll"))
        scroll->set_scroll_vertical(0);
    pending_rows_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        // The first rows are filled at once so the page does not open blank; the rest are queued
        // by index for on_process, which keeps a long page from costing one slow frame.
        if (static_cast<int>(i) < JOURNAL_ROWS_AT_ONCE)
            fill_row(rows_[i]);
        else
            pending_rows_.push_back(i);
    }
    // Ties the queue to the refresh that made it, so that a later refresh voids it.
    pending_revision_ = journal_revision_;
    set_process(!pending_rows_.empty());
}

void AutoXunyuanPanel::set_page_buttons(int pages) {
    Control* root = journal_.get();
    if (!root) return;
    struct Side {
        const char* name;
        bool disabled;
    };
    // Both sides are off when there is a single page: with page_ = 0 and pages = 1, both tests
    // hold.
    for (const Side& s : {Side{"PrevButton", page_ <= 0}, Side{"NextButton", page_ >= pages - 1}})
        if (auto* b = root->get_node_as<BaseButton>(s.name)) {
            b->set_disabled(s.disabled);
            // Greyed enough to read as off: a faint tint left the last page's buttons
            // looking live.
            b->modulate = s.disabled ? Color(0.62f, 0.62f, 0.6f, 1) : Color(1, 1, 1, 1);
        }
}

// Stores the texts and gives the row an estimated height without making its labels, which is the
// costly part left to fill_row. It also clears `filled`, without which fill_row would skip a
// reused row and leave the old entry on it.
void AutoXunyuanPanel::prepare_row(Row& row, const Dict& entry, bool divider) {
    row.entry = entry;
    row.body = journal::body_text(entry, links_);
    row.title = journal::title(entry);
    row.date = std::to_string(entry.get_int("year", 0)) + "年" +
               std::to_string(entry.get_int("month", 1)) + "月";
    row.divider = divider;
    row.filled = false;
    Control* node = row.node.get();
    if (!node) return;
    TextStyle style;
    style.font = ui::ui_font();
    style.size = 24;
    style.wrap = WrapMode::Word;
    const float width = std::max(100.0f, get_size().x - 16);
    // The estimate keeps the scroll range and the row positions close to final while rows are
    // empty, and fill_visible_rows relies on those positions. Markup is stripped first so that
    // tags add no height, and the size of 24 matches the Body label of fill_row.
    const float estimate =
        ROW_FIXED_HEIGHT + text_height(parse_rich_text(row.body).plain_text(), style, width);
    node->set_custom_minimum_size({width, estimate});
    // A reused row still holds the previous entry's parts, which must not show until the new texts
    // are in.
    for (const auto& child : node->children())
        if (Control* c = child->as_control()) c->hide();
}

// Does nothing for a row already filled, so the queue and the scroll handler may both reach the
// same row in any order.
void AutoXunyuanPanel::fill_row(Row& row) {
    Control* node = row.node.get();
    if (!node || row.filled) return;
    auto* self = this;
    // The parts are made only on the first fill; a row reused for another entry has them already
    // and only gets new texts.
    if (node->get_child_count() == 0) {
        const float width = std::max(100.0f, get_size().x - 16);
        auto spacer = std::make_unique<Control>();
        spacer->set_name("TopSpacer");
        spacer->set_custom_minimum_size({width, 8});
        spacer->mouse_filter = MouseFilter::Ignore;
        node->add_child(std::move(spacer));
        auto heading = std::make_unique<HBoxContainer>();
        heading->set_name("Heading");
        heading->set_custom_minimum_size({width, 40});
        heading->add_theme_constant_override("separation", 10);
        heading->mouse_filter = MouseFilter::Pass;
        auto title = rich_text("Title", 28);
        title->size_flags_horizontal = SIZE_EXPAND_FILL;
        title->meta_clicked.connect_bound(
            life_token(), [self](const std::string& key) { self->on_title_link(key); });
        heading->add_child(std::move(title));
        auto date = ui::make_label("", 23, HAlign::Right);
        date->set_name("Date");
        date->set_custom_minimum_size({122, 40});
        date->vertical_alignment = VAlign::Center;
        date->mouse_filter = MouseFilter::Ignore;
        date->add_theme_color_override("font_color", MUTED);
        date->add_theme_constant_override("outline_size", 0);
        heading->add_child(std::move(date));
        node->add_child(std::move(heading));
        auto body = rich_text("Body", 24);
        // The click reports only the link's key, so the place for the tooltip comes from
        // last_press_, read at the time of the click.
        body->meta_clicked.connect_bound(life_token(), [self](const std::string& key) {
            self->on_body_link(key, self->last_press_);
        });
        node->add_child(std::move(body));
        auto gap = std::make_unique<Control>();
        gap->set_name("Gap");
        gap->set_custom_minimum_size({width, 8});
        gap->mouse_filter = MouseFilter::Ignore;
        node->add_child(std::move(gap));
        auto divider = std::make_unique<Control>();
        divider->set_name("Divider");
        divider->set_custom_minimum_size({width, 10});
        divider->mouse_filter = MouseFilter::Ignore;
        layer(divider.get(), "journal_divider", {{0, 0}, {width, 10}});
        node->add_child(std::move(divider));
    }
    // Everything is shown first, and the divider is then set by its own flag; in the other order
    // the last row would get its divider back.
    for (const auto& child : node->children())
        if (Control* c = child->as_control()) c->show();
    if (auto* title = node->get_node_as<RichTextLabel>("Heading/Title")) title->set_text(row.title);
    if (auto* date = node->get_node_as<Label>("Heading/Date")) date->set_text(row.date);
    if (auto* body = node->get_node_as<RichTextLabel>("Body")) body->set_text(row.body);
    if (auto* divider = node->get_node_as<Control>("Divider")) divider->set_visible(row.divider);
    // The estimate is released so that the real text decides the height. Left in place, it would
    // hold open a row whose text came out shorter.
    node->set_custom_minimum_size({node->custom_minimum_size().x, 0});
    row.filled = true;
}

int AutoXunyuanPanel::filled_rows() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.filled; }));
}

void AutoXunyuanPanel::fill_visible_rows() {
    Control* root = journal_.get();
    auto* scroll = root ? root->get_node_as<ScrollContainer>("JournalScroll") : nullptr;
    if (!scroll) return;
    // The range runs from the scroll position to LOOK_AHEAD past the lower edge. Scrolled to 300
    // in a view 500 tall, it is 300 to 900: a row from 880 to 1000 is filled, and one starting at
    // 905 waits.
    const float top = scroll->get_scroll_vertical();
    const float bottom = top + scroll->get_size().y + LOOK_AHEAD;
    for (Row& row : rows_) {
        Control* node = row.node.get();
        if (!node || row.filled) continue;
        const Rect2 r = node->get_rect();
        if (r.end().y >= top && r.position.y <= bottom) fill_row(row);
    }
}

void AutoXunyuanPanel::on_process(double delta) {
    // Processing stops when the queue has run out, when a refresh has outdated it or when the
    // journal has been left. After the last row is filled, one more frame comes here to switch it
    // off.
    if (pending_rows_.empty() || pending_revision_ != journal_revision_ || !journal_mode_) {
        pending_rows_.clear();
        set_process(false);
        return;
    }
    if (delta <= 0) return;  // a frame's rows come with its time (none in a frame of no time)
    // Rows already filled by scrolling still use up a turn here, as fill_row returns at once for
    // them.
    for (int k = 0; k < JOURNAL_ROWS_PER_FRAME && !pending_rows_.empty(); ++k) {
        const size_t i = pending_rows_.front();
        pending_rows_.erase(pending_rows_.begin());
        if (i < rows_.size()) fill_row(rows_[i]);
    }
}

// ---------------------------------------------------------------- links and the tooltip

void AutoXunyuanPanel::on_title_link(const std::string& key) {
    // Only keys that start with `actor:` mean a person. Any other key in a title is treated like a
    // link in the body text.
    if (key.rfind("actor:", 0) != 0) {
        on_body_link(key, last_press_);
        return;
    }
    // 6 is the length of the prefix, so `actor:42` leaves `42`. An empty rest, a sign or any other
    // character ends the click without effect.
    const std::string digits = key.substr(6);
    if (!host_ || digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    const int64_t registry = std::strtoll(digits.c_str(), nullptr, 10);
    // The person is looked up at the time of the click, so an entry about someone no longer found
    // in the roster opens nothing.
    Dict person = sect::find_person_by_registry(host_->host().roster, registry);
    if (person.empty()) return;
    host_->open_feature("xunyuan_role_card_detail", Dict{{"person", person}});
}

void AutoXunyuanPanel::on_body_link(const std::string& key, Vector2 at) {
    // links_ holds the items of the page last prepared; a key not in it is ignored.
    if (!host_ || !links_.has(key)) return;
    auto* tooltips = host_->host().features.service<registry::EquipmentTooltipService>();
    if (!tooltips) return;
    const Dict link = links_.get_dict(key);
    std::string kind = link.get_string("kind");
    // A link that names no kind is shown as an artifact.
    if (kind.empty()) kind = "artifact";
    // The name is what later presses and refresh look for when they remove the tip.
    if (Control* tip = tooltips->show_equipment_tooltip(this, at, kind, link.get_dict("item")))
        tip->set_name(TOOLTIP_NAME);
}

bool AutoXunyuanPanel::on_any_input(const InputEvent& event) {
    if (!event.is_press() || !is_visible_in_tree()) return false;
    // Kept in the panel's own coordinates, as it is compared with the tip's rectangle below and
    // given to the tooltip service with the panel.
    last_press_ = get_global_transform().affine_inverse().xform(event.position);
    if (auto* tip = get_node_as<Control>(TOOLTIP_NAME)) {
        const Rect2 r = tip->get_transform_to(this).xform_rect({{0, 0}, tip->get_size()});
        // A press inside the tip leaves it open. The function returns false on each path, even
        // when it has just removed a tip.
        if (!r.has_point(last_press_)) ui::detach_and_free_deferred(tip);
    }
    return false;
}

// ---------------------------------------------------------------- the exclusion list

void AutoXunyuanPanel::open_exclusion_list() {
    // One list at a time: exclusion_ stays valid from opening until the dialog leaves the tree.
    if (!host_ || exclusion_.valid()) return;
    shell::GameHost& game = *host_;
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    LayoutRef layout = game.assets().feature_scene(EXCLUSION_DIALOG_SCENE);
    if (!root || !layout) return;
    LayoutResult made = layout->instance();
    // The checks come before the release below, so a layout that failed or has another root type
    // is freed with `made`. After the release `owned` holds the dialog until the root layer takes
    // it, and `dialog` is only a plain pointer to the same object.
    auto* dialog = dynamic_cast<AutoXunyuanExclusionDialog*>(made.root.get());
    if (!made.ok || !dialog) return;
    std::unique_ptr<Control> owned(static_cast<Control*>(made.root.release()));
    dialog->theme = game.game_theme();
    dialog->top_level = true;
    dialog->configure_exclusions(&game);
    // The settings dialog is the panel's ancestor in the notice slot.
    Control* settings = nullptr;
    // The walk does not stop at a match, so the outermost settings dialog would win if there were
    // several. With none above the panel, nothing is hidden here or shown again later.
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* s = dynamic_cast<xunyuan::XunyuanSettingsDialog*>(n)) settings = s;
    WeakRef<Control> settings_ref = settings ? settings->weak_ref<Control>() : WeakRef<Control>();
    WeakRef<AutoXunyuanPanel> self = weak_ref<AutoXunyuanPanel>();
    shell::GameHost* g = &game;
    WeakRef<AutoXunyuanExclusionDialog> weak = dialog->weak_ref<AutoXunyuanExclusionDialog>();
    // Saving stores the chosen numbers, asks for a checkpoint and closes. The dialog is reached
    // through a weak reference because this callback is kept by the dialog's own signal.
    dialog->saved.connect([g, weak](const std::vector<int64_t>& registries) {
        Array list;
        for (int64_t r : registries) list.push_back(r);
        set_excluded_registries(auto_xunyuan_host(g->host()), list);
        shell::request_gameplay_checkpoint(g->host());
        if (AutoXunyuanExclusionDialog* d = weak.get()) g->dialogs().close_dialog_with_effect(d);
    });
    // Closing without saving leaves the stored list untouched.
    dialog->close_requested.connect([g, weak] {
        if (AutoXunyuanExclusionDialog* d = weak.get()) g->dialogs().close_dialog_with_effect(d);
    });
    // Runs however the dialog leaves the tree. The panel and the settings dialog may be gone by
    // then, so both are held weakly and tested apart; exclusion_ is reset first, so the list can
    // be opened again even if the settings dialog is no longer usable.
    dialog->tree_exited.connect_once([g, self, settings_ref] {
        AutoXunyuanPanel* panel = self.get();
        if (panel) panel->exclusion_.reset();
        Control* s = settings_ref.get();
        if (!s || !s->is_inside_tree() || s->is_queued_for_deletion()) return;
        s->show();
        // Puts the settings dialog back into the slot the list took from it. The refresh that
        // follows redraws the counts and the button with the saved list.
        g->dialogs().set_dialog(PANEL_NOTICE_FIELD, s);
        if (panel) panel->refresh();
    });
    stack.begin_dialog_pause();
    // Asked for after begin_dialog_pause, because the layer depends on the pause now in force.
    dialog->set_z_index(stack.dialog_layer_for_current_pause());
    stack.set_dialog(PANEL_NOTICE_FIELD, dialog);
    exclusion_ = weak;
    root->add_child(std::move(owned));
    // Hidden and not closed: the panel lives inside the settings dialog and has to survive until
    // the list is done.
    if (settings) settings->hide();
    // Fitting, button preparation and the reveal come after the dialog has joined the tree.
    ui::fit_dialog_control_to_screen(game.window_layout(), dialog, 1.0f);
    ui::prepare_buttons_in_tree(dialog);
    ui::play_popup_reveal(dialog);
}

}  // namespace veltmar::auto_xunyuan
