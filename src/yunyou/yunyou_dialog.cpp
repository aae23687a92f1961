/*
 * Shows the squads as a scrolling list of cards and turns presses into the squad actions.
 * `refresh` reads the state, orders the squads and lays out empty cards; `build_visible_rows`
 * fills those near the viewport over one or more frames and empties the others. A press runs an
 * action on the host, and `after_action` then refreshes everything from the saved state. Once a
 * second `tick_clock` rewrites the countdowns, or refreshes if a squad's status has changed.
 * Callbacks hold weak references, because the dialog and its child popups can close independently.
 */
#include "yunyou/yunyou_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/effects/effect_library.h"
#include "engine/layout.h"
#include "engine/render/texture.h"
#include "main_screen/main_screen.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"
#include "registry/item_detail_service.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_atlas.h"
#include "ui/item_icon_catalog.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/resource_value_rules.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xunyuan/xunyuan_roster_picker_service.h"
#include "yunyou/yunyou_action_rules.h"
#include "yunyou/yunyou_module.h"
#include "yunyou/yunyou_portrait.h"
#include "yunyou/yunyou_reward_rules.h"
#include "yunyou/yunyou_rules.h"
#include "yunyou/yunyou_widgets.h"

namespace veltmar::yunyou {

namespace {

constexpr const char* LIGHT = "#fff6dc";
constexpr const char* INK = "#2b1d10";
constexpr const char* GREY_CAPTION = "#3a3a3a";
// A pale rim that keeps small dark text readable over the strips' rules and shelves.
constexpr const char* PAPER_RIM = "#fff6dc";
constexpr const char* BUTTON_PRIMARY = "美术素材/UI控件/长通用按钮1.png";
constexpr const char* BUTTON_SECONDARY = "美术素材/UI控件/长通用按钮2.png";
constexpr const char* BUTTON_GREY = "美术素材/UI控件/长通用按钮灰.png";
constexpr Rect2 LIST_RECT{{48, 330}, {627, LIST_VIEWPORT}};
constexpr Rect2 TRACK_RECT{{687, 330}, {16, LIST_VIEWPORT}};
constexpr Vector2 HANDLE_SIZE{24, 72};

std::string art(const char* file) {
    return std::string(YUNYOU_ART) + file + ".png";
}

int64_t now_unix() {
    return platform::unix_time();
}

// The rim is 3 wide for the pale paper outline and 4 for the others. The outline is compared by
// its text, not its address, so an equal colour string from elsewhere gets the thin rim too.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, const char* colour, HAlign align = HAlign::Center,
                 const char* outline = nullptr) {
    const int rim = outline && std::string_view(outline) == PAPER_RIM ? 3 : 4;
    return label(parent, name, text, rect, size, colour, align, outline, rim, 22);
}

TextureRect* add_art(Control* parent, const std::string& name, TextureRef texture, Rect2 rect) {
    return picture(parent, name, std::move(texture), rect);
}

TextureRect* add_art(Control* parent, const std::string& name, const std::string& path,
                     Rect2 rect) {
    return add_art(parent, name, ui::load_ui_image(path), rect);
}

// An art button with its caption in the child label `Caption`: grey art and caption while
// disabled.
TextureButton* add_button(Control* parent, const std::string& name, const std::string& caption,
                          Rect2 rect, bool enabled, const char* enabled_art = BUTTON_PRIMARY) {
    // All four faces share one texture and the caption colour is fixed here, so calling
    // set_disabled later would not change the look. To switch the state, build the button anew, as
    // `refresh` does with the claim button.
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    TextureRef t = ui::load_ui_image(enabled ? enabled_art : BUTTON_GREY);
    b->texture_normal = b->texture_pressed = b->texture_hover = b->texture_disabled = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(rect);
    b->set_disabled(!enabled);
    TextureButton* made = parent->add_child(std::move(b));
    if (!t)
        ui::ensure_art_fallback(made, false, Color::from_html("#2f8a68"),
                                Color::from_html("#221b14"), 3, 10);
    // The caption size follows the height: the 70 high buttons at the bottom get 27, the 58 high
    // action button of a row gets 23.
    add_label(made, "Caption", caption, Rect2({0, 0}, rect.size), rect.size.y > 60 ? 27 : 23,
              enabled ? LIGHT : GREY_CAPTION, HAlign::Center, enabled ? "#1d130a" : nullptr);
    return made;
}

// Connects a press to a function on the dialog. The owner is held weakly and cast when the press
// arrives, so a press after the dialog is gone does nothing. `fn` is copied into the connection
// and should capture plain values such as an index, not pointers to cards that `refresh` replaces.
template <typename Fn>
void on_press(BaseButton* button, Control* owner, Fn fn) {
    WeakRef<Control> weak = owner->weak_ref<Control>();
    button->pressed.connect([weak, fn] {
        if (auto* d = dynamic_cast<YunyouDialog*>(weak.get())) fn(*d);
    });
}

// An unknown key is returned as it stands, so a new resource shows its raw key until it gets a
// name here.
std::string resource_name(const std::string& key) {
    if (key == "funds") return "灵石";
    if (key == "recruit_jade") return "玄晶";
    if (key == "aptitude_jade") return "宗门令";
    if (key == "formation_stone") return "阵法石";
    return key;
}

// Picks the picture by the reward's type, in a fixed order: resource, pill, material, then gear,
// the facility atlas and at last the item service. Materials stop at the item service and do not
// fall through to the gear lookup. The result can be null, so callers have to cope with a reward
// that has no picture.
TextureRef reward_icon(shell::GameHost& game, const Dict& reward) {
    if (reward.has("resource"))
        return ui::load_ui_image(ui::settlement_resource_icon_path(reward.get_string("resource")));
    const Dict item = reward.get_dict("item");
    if (reward.get_string("kind") == "pill")
        return ui::FacilityIconAtlas::pill_texture(item.get_int("kind", 0),
                                                   item.get_int("tier", 1));
    const std::string category = item.get_string("category");
    if (category == "spirit_product_material" || category == "inventory_material") {
        if (auto* detail = game.host().features.service<registry::ItemDetailService>())
            return detail->inventory_icon(item);
        return nullptr;
    }
    if (auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>())
        if (TextureRef icon = gear->loot_icon_texture(item)) return icon;
    // Facility materials and the rest: the treasury's own picture of the item.
    if (TextureRef icon = ui::FacilityIconAtlas::for_item(item)) return icon;
    if (auto* detail = game.host().features.service<registry::ItemDetailService>())
        return detail->inventory_icon(item);
    return nullptr;
}

std::string reward_name(const Dict& reward) {
    if (reward.has("resource")) return resource_name(reward.get_string("resource"));
    return reward.get_dict("item").get_string("name");
}

// The claim's settlement: resources summed per key, items merged by kind, id and tier in
// the order first met.
Dict settlement_bundle(shell::GameHost& game, const Array& rewards) {
    Dict bundle;
    Array items;
    std::map<std::string, size_t> merged;
    for (const Value& v : rewards) {
        if (!v.is_dict()) continue;
        const Dict r = v.as_dict();
        const int64_t amount = r.get_int("amount", 0);
        if (r.has("resource")) {
            const std::string key = r.get_string("resource");
            bundle.set(key, bundle.get_int(key, 0) + amount);
            continue;
        }
        const Dict item = r.get_dict("item");
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        if (id.empty()) id = item.get_string("key");
        const int64_t tier = item.get_int("tier", 1);
        // Rewards merge when kind, id and tier all agree. Two pills "pill|x7|2" with amounts 3 and
        // 5 give one entry of 8, while the same pill at tier 3 gets its own. Name, icon and
        // quality come from the first one met.
        const std::string key = r.get_string("kind") + "|" + id + "|" + std::to_string(tier);
        auto it = merged.find(key);
        if (it != merged.end()) {
            Dict entry = items[it->second].as_dict();
            entry.set("amount", entry.get_int("amount", 0) + amount);
            continue;
        }
        // The bundle carries its icons as text, so the texture is put in the shared cache under a
        // key made from the merge key. Without a picture the key is emptied, so it does not name a
        // texture that was not stored.
        std::string icon_key = "yunyou_reward_icon/" + key;
        if (TextureRef icon = reward_icon(game, r))
            texture_cache().put(icon_key, icon);
        else
            icon_key.clear();
        // Remembers the place in `items` and not the entry itself; entries are only appended, so
        // the place stays right.
        merged.emplace(key, items.size());
        items.push_back(Dict{{"name", item.get_string("name")},
                             {"icon", icon_key},
                             {"amount", amount},
                             {"quality", item.get_string("quality")},
                             {"tier", tier}});
    }
    bundle.set("items", items);
    return bundle;
}

// Builds the popup from its layout, or a plain one if the layout fails or has another root type.
// The type is registered first so the layout can create it. The root is released only after the
// cast has proved its type; otherwise `result` keeps ownership and frees it.
std::unique_ptr<ui::SecondaryPopup> make_popup() {
    ui::SecondaryPopup::register_layout_type();
    LayoutResult result = instance_layout(ui::SECONDARY_POPUP_LAYOUT);
    if (result.ok && dynamic_cast<ui::SecondaryPopup*>(result.root.get()))
        return std::unique_ptr<ui::SecondaryPopup>(
            static_cast<ui::SecondaryPopup*>(result.root.release()));
    return std::make_unique<ui::SecondaryPopup>();
}

}  // namespace

// Hours are not wrapped into days: 90061 seconds give 25:01:01. A time already past gives
// 00:00:00, which a countdown can show until the next refresh.
std::string clock_text(int64_t seconds) {
    const int64_t s = std::max<int64_t>(0, seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

// The half-open range of rows to keep built, with one spare row on both sides so a small scroll
// finds its row ready. Scrolled by 2.5 strides with a viewport of 3 strides and 30 rows, first is
// 2 - 1 = 1 and end is 6 + 1 = 7, so rows 1 to 6. The last max turns a scroll past the end into an
// empty range instead of a reversed one.
std::pair<int, int> row_window(float scroll, float viewport, int rows) {
    const int first = std::max(0, static_cast<int>(std::floor(scroll / ROW_STRIDE)) - 1);
    const int end =
        std::min(rows, static_cast<int>(std::ceil((scroll + viewport) / ROW_STRIDE)) + 1);
    return {first, std::max(first, end)};
}

YunyouDialog::YunyouDialog() {
    set_name("YunyouDialog");
    mouse_filter = MouseFilter::Stop;
    // Rows are built and countdowns advanced from `on_process`, so processing must be on.
    set_process(true);
}

// Builds the fixed parts once and ends with the first refresh. The dialog must already be in the
// tree: `build_visible_rows` returns early outside it with the pending flag cleared, and the cards
// would stay empty until the next scroll or refresh.
void YunyouDialog::setup(shell::GameHost* host) {
    host_ = host;
    set_size({750, 1334});
    set_custom_minimum_size({750, 1334});
    set_meta("dialog_kind", "yunyou");
    auto title = ui::make_label("云游寻珍", 42, HAlign::Center);
    title->set_name("TitleLabel");
    title->add_theme_font_size_override("font_size", 42);
    add_child(std::move(title));
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"resize_dialog", false},
                                                  {"fit_frame_to_content", false},
                                                  {"frame_top", 88.0},
                                                  {"frame_height", 1234.0},
                                                  {"center_y", false},
                                                  {"layout_close_button", false}});
    // The header: the top region of the title art.
    if (TextureRef header = ui::load_ui_image(art("云游标题"))) {
        TextureRect* h = add_art(this, "Header", header, Rect2(64, 146, 622, 136));
        (void)h;
    }
    summary_ =
        add_label(this, "SummaryLabel", "", Rect2(48, 286, 627, 38), 25, INK)->weak_ref<Label>();

    auto list = std::make_unique<ScrollContainer>();
    list->set_name("SquadList");
    list->set_rect(LIST_RECT);
    // The list's own bar stays hidden; the track and handle built below take its place.
    list->vertical_scroll_mode = ScrollMode::NeverShow;
    list->horizontal_scroll_mode = ScrollMode::Disabled;
    list->wheel_step = 80;
    auto column = std::make_unique<VBoxContainer>();
    column->set_name("Rows");
    // The gap of 10 is also the 10 that `refresh`, `place_handle` and `jump_handle` take off the
    // content height, since the last row has no gap after it. Change them together, along with
    // ROW_STRIDE.
    column->add_theme_constant_override("separation", 10);
    column->set_custom_minimum_size({ROW_SIZE.x, 0});
    column_ = list->add_child(std::move(column))->weak_ref<VBoxContainer>();
    ScrollContainer* made_list = add_child(std::move(list));
    list_ = made_list->weak_ref<ScrollContainer>();
    WeakRef<YunyouDialog> weak = weak_ref<YunyouDialog>();
    // Scrolling moves the handle at once but only marks the rows as pending. `on_process` builds
    // them, so several scroll steps within a frame cost one pass.
    made_list->scroll_changed.connect([weak](float) {
        if (YunyouDialog* d = weak.get()) {
            d->place_handle();
            d->rows_pending_ = true;
        }
    });

    auto track = std::make_unique<Control>("ScrollTrack");
    track->set_rect(TRACK_RECT);
    track->mouse_filter = MouseFilter::Stop;
    Control* made_track = add_child(std::move(track));
    add_art(made_track, "TrackArt", "美术素材/UI控件/宝库/滑动进度条底框.png",
            Rect2({0, 0}, TRACK_RECT.size));
    track_ = made_track->weak_ref<Control>();
    // The handle is 24 wide on a track of 16, so its x is -4 and it stands out by 4 on both sides.
    handle_ =
        add_art(made_track, "ScrollHandle", ui::load_ui_image("美术素材/UI控件/宝库/滑动按钮.png"),
                Rect2({(TRACK_RECT.size.x - HANDLE_SIZE.x) / 2, 2}, HANDLE_SIZE))
            ->weak_ref<Control>();
    // A press on the track (or its handle) jumps there and drags until released.
    made_track->gui_input.connect([weak](const InputEvent& e) {
        YunyouDialog* d = weak.get();
        // While the picker or the purchase popup is open, the list behind it must not move.
        if (!d || d->selector_.get() || d->expansion_.get()) return;
        if (e.is_press()) {
            d->handle_drag_ = true;
            d->jump_handle(e.position.y);
        } else if (e.is_release()) {
            d->handle_drag_ = false;
        } else if (e.is_motion() && d->handle_drag_) {
            d->jump_handle(e.position.y);
        }
    });

    // Starts disabled; the refresh at the end of setup replaces it with one that matches the
    // number of ready squads.
    TextureButton* claim_all =
        add_button(this, "ClaimAllButton", "一键领取", Rect2(110, 1122, 222, 70), false);
    claim_all_ = claim_all->weak_ref<TextureButton>();
    on_press(claim_all, this, [](YunyouDialog& d) { d.claim(-1); });
    TextureButton* expand = add_button(this, "ExpandButton", "扩充队伍", Rect2(418, 1122, 222, 70),
                                       true, BUTTON_SECONDARY);
    on_press(expand, this, [](YunyouDialog& d) { d.open_expansion(); });

    auto close = std::make_unique<TextureButton>();
    close->set_name("CloseButton");
    close->texture_normal = close->texture_pressed = close->texture_hover =
        ui::load_ui_image("美术素材/UI控件/关闭按钮.png");
    close->ignore_texture_size = true;
    close->stretch_mode = StretchMode::Scale;
    close->focus_mode = FocusMode::None;
    close->set_rect(Rect2(335, 1222, 80, 80));
    TextureButton* made_close = add_child(std::move(close));
    made_close->pressed.connect([weak] {
        YunyouDialog* d = weak.get();
        if (d && d->host_) d->host_->dialogs().close_dialog_with_effect(d);
    });
    refresh();
}

void YunyouDialog::on_exit_tree() {
    // A picker or a purchase popup of a closed dialog has nothing left to act on.
    if (host_) {
        if (Control* p = selector_.get()) host_->dialogs().close_dialog_node(p);
        if (Control* e = expansion_.get()) host_->dialogs().close_dialog_node(e);
    }
    Control::on_exit_tree();
}

// Takes a place in the shown list, not a squad index; the two differ once `display_order` has
// sorted the squads. The card's squad is in its `squad_index` meta. A place out of range gives
// null.
Control* YunyouDialog::row(int position) const {
    VBoxContainer* column = column_.get();
    if (!column || position < 0 || position >= column->get_child_count()) return nullptr;
    return dynamic_cast<Control*>(column->get_child(position));
}

// A compact picture of all squads' statuses at this moment, one status and a comma for each.
// `refresh` builds `stamp_` in the same format, including the "?" for a malformed entry; if the
// two formats drifted apart, `tick_clock` would rebuild the list every second. A change in the
// number of squads alters the text as well.
std::string YunyouDialog::status_stamp() {
    HostYunyou h(host_->host());
    Dict data = ensure(h.state());
    std::string stamp;
    const int64_t now = now_unix();
    for (const Value& v : data.get_array("squads"))
        stamp += v.is_dict() ? status(v.as_dict(), now) + "," : std::string("?,");
    return stamp;
}

// Rebuilds everything that depends on the state: counts, claim button, order and cards. It also
// runs from inside a press of a button it replaces, for example when a claim ends, so old controls
// are detached now and freed later instead of being deleted on the spot.
void YunyouDialog::refresh() {
    if (!host_) return;
    HostYunyou h(host_->host());
    Dict data = sync(h);
    squads_ = data.get_array("squads");
    const int64_t now = now_unix();

    // Which realms a free (unseated) person reaches.
    available_realms_.assign(8, false);
    std::vector<std::string> seated = excluded(h.state());
    for (const Dict& p : people(h)) {
        const std::string no = std::to_string(p.get_int("registry_no", -1));
        if (std::find(seated.begin(), seated.end(), no) != seated.end()) continue;
        const int64_t level = std::clamp<int64_t>(p.get_int("jianghu_level_index", 0), 0, 7);
        // A person also qualifies for all lower realms: level 2 marks realms 0, 1 and 2.
        // `build_row` and `act` can then ask with a single lookup whether a free person could join
        // a squad of their tier.
        for (int64_t t = 0; t <= level; ++t) available_realms_[t] = true;
    }

    ScrollContainer* list = list_.get();
    // Read before the cards go, because emptying the column can change the scroll; it is put back
    // once the new column has its size.
    const float scroll = list ? list->get_scroll_vertical() : 0.0f;
    // The countdown labels belong to the cards about to be replaced; `build_strip` enters the new
    // ones.
    timers_.clear();
    int running = 0, ready = 0, idle = 0;
    stamp_.clear();
    for (const Value& v : squads_) {
        const std::string s = v.is_dict() ? status(v.as_dict(), now) : std::string("?");
        stamp_ += s + ",";
        if (s == STATUS_RUNNING) ++running;
        if (s == STATUS_READY) ++ready;
        if (s == STATUS_IDLE) ++idle;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "云游中%d队·可领取%d队·空闲%d队", running, ready, idle);
    if (Label* l = summary_.get()) l->set_text(buf);
    if (TextureButton* b = claim_all_.get()) {
        // The replacement takes over the old button's rectangle. The old one is hidden first, as
        // it may still be handling the press that led here and can only be freed later.
        const Rect2 rect = b->get_rect();
        b->hide();
        ui::detach_and_free_deferred(b);
        TextureButton* made = add_button(this, "ClaimAllButton", "一键领取", rect, ready > 0);
        on_press(made, this, [](YunyouDialog& d) { d.claim(-1); });
        claim_all_ = made->weak_ref<TextureButton>();
        ui::prepare_buttons_in_tree(made);
    }

    order_ = display_order(squads_, now);
    // Fills the list up to three rows. With one squad, indices 1 and 2 are added; they lie past
    // the end of `squads_`, which is how `build_row` knows to draw them as locked.
    for (int64_t i = static_cast<int64_t>(squads_.size()); i < 3; ++i) order_.push_back(i);
    if (VBoxContainer* column = column_.get()) {
        while (column->get_child_count() > 0) {
            Node* child = column->get_child(column->get_child_count() - 1);
            column->remove_child(child)->queue_free();
        }
        for (int64_t index : order_) {
            // Only an empty card of the final size for now. The column thus has its full height
            // and can scroll at once, while the contents follow as rows come into view.
            auto card = std::make_unique<Control>("Squad" + std::to_string(index + 1));
            card->set_custom_minimum_size(ROW_SIZE);
            card->set_size(ROW_SIZE);
            card->mouse_filter = MouseFilter::Pass;
            card->set_meta("squad_index", index);
            column->add_child(std::move(card));
        }
        column->set_size({ROW_SIZE.x, order_.size() * ROW_STRIDE - 10});
    }
    if (list) {
        // Restored after the column has its new height, since a scroll position only has meaning
        // against the content's size. `last_scroll_` takes the value the list reports back, which
        // need not be the one asked for.
        list->set_scroll_vertical(scroll);
        last_scroll_ = list->get_scroll_vertical();
    }
    place_handle();
    build_visible_rows();
}

// Keeps contents only in the cards near the viewport. Cards outside the window are emptied and
// lose their "built" mark, so they are made afresh from `squads_` when they scroll back in. Cards
// already built are left as they are, which makes repeated calls cheap.
void YunyouDialog::build_visible_rows() {
    // Cleared before the work, so that running out of budget below can set it again and carry the
    // rest over to the next frame.
    rows_pending_ = false;
    if (!is_inside_tree() || is_queued_for_deletion() || !host_) return;
    ScrollContainer* list = list_.get();
    VBoxContainer* column = column_.get();
    if (!list || !column) return;
    const int count = column->get_child_count();
    const auto [first, end] = row_window(list->get_scroll_vertical(), LIST_VIEWPORT, count);
    for (int i = 0; i < count; ++i) {
        auto* card = dynamic_cast<Control*>(column->get_child(i));
        if (!card || (i >= first && i < end)) continue;
        while (card->get_child_count() > 0)
            card->remove_child(card->get_child(card->get_child_count() - 1))->queue_free();
        card->remove_meta("built");
    }
    platform::FrameBudget budget(ROW_BUILD_BUDGET_USEC);
    for (int i = first; i < end; ++i) {
        auto* card = dynamic_cast<Control*>(column->get_child(i));
        if (!card || ui::meta_flag(card, "built")) continue;
        // The budget only splits the work over frames: every row is built in the end.
        if (!budget.may_go_on()) {
            rows_pending_ = true;
            break;
        }
        build_row(card, card->get_meta("squad_index").as_int());
        ui::set_meta_flag(card, "built");
        ++rows_built_;
    }
    // Countdown entries hold their label weakly. Once the label of an emptied card has been freed,
    // its entry is removed here, so scrolling does not let the list grow without end.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const Timer& t) { return !t.label.get(); }),
                  timers_.end());
}

// Fills one card from the `squads_` kept by the last refresh. An index past the end is a squad not
// yet bought: it shows as locked, with an empty squad and 0 of 6 people. Later children lie over
// earlier ones, so the frame goes in first.
void YunyouDialog::build_row(Control* card, int64_t index) {
    const bool locked = index >= static_cast<int64_t>(squads_.size());
    const Dict squad = locked ? Dict() : squads_[index].as_dict();
    const int tier = display_realm(index, squad);
    const int64_t now = now_unix();
    const std::string state = locked ? "locked" : status(squad, now);
    add_art(card, "Frame", art("云游展示框"), Rect2({0, 0}, ROW_SIZE));

    const Array slots = squad.get_array("slots");
    int filled = 0;
    for (const Value& v : slots)
        if (v.is_int() && v.as_int() >= 0) ++filled;
    char title[64];
    std::snprintf(title, sizeof title, "%lld队 %d/6人", static_cast<long long>(index + 1),
                  locked ? 0 : filled);
    // Clear of the frame's corner curl.
    add_label(card, "Title", title, Rect2(38, 12, 166, 40), 28, INK, HAlign::Left);
    add_art(
        card, "RealmBadge",
        ui::load_ui_image("美术素材/UI控件/角色详情/属性/d" + std::to_string(tier + 1) + ".png"),
        Rect2(206, 14, 132, 36));
    // Tier 1 gets dark text without an outline, the other tiers light text with a dark rim.
    add_label(card, "RealmLabel", realm_name(tier), Rect2(206, 14, 132, 36), 22,
              tier == 1 ? INK : LIGHT, HAlign::Center, tier == 1 ? nullptr : "#1d130a");

    HostYunyou h(host_->host());
    const Array snapshot_rows = squad.get_array("snapshot");
    const TextureRef plus = ui::load_ui_image(art("角色加号框"));
    // The desaturated plus for locked rows is made only if the art loaded, as the effect needs a
    // source texture.
    const TextureRef locked_plus =
        plus ? apply_effect(plus, "desaturate", {{"saturation", 0.0f}}) : TextureRef();
    for (int seat = 0; seat < SQUAD_SEATS; ++seat) {
        auto b = std::make_unique<TextureButton>();
        b->set_name("Seat" + std::to_string(seat + 1));
        const TextureRef face = locked ? locked_plus : plus;
        b->texture_normal = b->texture_pressed = b->texture_hover = b->texture_disabled = face;
        b->ignore_texture_size = true;
        b->stretch_mode = StretchMode::Scale;
        b->focus_mode = FocusMode::None;
        // Seats stand 98 apart from x 22: seat 0 spans 22 to 116 and the sixth, seat 5, spans 512
        // to 606.
        b->set_rect(Rect2(22 + seat * 98.0f, 52, 94, 94));
        b->set_disabled(locked || state != STATUS_IDLE);
        TextureButton* made = card->add_child(std::move(b));
        // A slot that is absent or holds no integer reads as -1, an empty seat, so a short slot
        // list still gives a full row of seats.
        const int64_t no = seat < static_cast<int>(slots.size()) && slots[seat].is_int()
                               ? slots[seat].as_int()
                               : -1;
        if (!locked && no >= 0) {
            Dict person;
            std::string share;
            // An idle squad shows its people as they are now, with the share worked out live. A
            // squad away or back shows the person and multiplier stored in its snapshot at
            // departure, so later changes to that person do not alter what the row says about this
            // trip.
            if (state == STATUS_IDLE) {
                person = h.find_person_by_registry(no);
                if (!person.empty()) share = bonus_text(h, person, tier);
            } else {
                for (const Value& r : snapshot_rows) {
                    if (!r.is_dict()) continue;
                    const Dict p = r.as_dict().get_dict("person");
                    // The default of -2 cannot equal a seat's number, so a snapshot row without a
                    // number is passed over.
                    if (p.get_int("registry_no", -2) != no) continue;
                    person = p;
                    share = percent_text(r.as_dict().get_float("multiplier", 0.0));
                    break;
                }
            }
            // If nobody is found for the number, the seat keeps its plus art and shows no
            // portrait.
            if (!person.empty()) {
                // The face and its share sit over the seat, not in it: a seat of a squad away
                // is disabled, and a disabled button greys what it holds.
                made->texture_normal = made->texture_pressed = made->texture_hover =
                    made->texture_disabled = nullptr;
                auto portrait = std::make_unique<YunyouPortrait>();
                portrait->set_name("Portrait" + std::to_string(seat + 1));
                portrait->set_position(made->get_position());
                portrait->configure(person, {94, 94});
                card->add_child(std::move(portrait));
                // Under the caption's band, which runs a little below the portrait, and
                // above the strip.
                add_label(card, "Contribution" + std::to_string(seat + 1), "贡献" + share,
                          Rect2(made->get_position() + Vector2{-4, 97}, {102, 22}), 22, INK,
                          HAlign::Center, PAPER_RIM);
            }
        }
        if (!locked && state == STATUS_IDLE)
            on_press(made, this, [index, seat](YunyouDialog& d) { d.open_seat(index, seat); });
    }

    build_strip(card, index, squad, state, tier);

    // The action at the row's right end.
    std::string caption = "待扩充";
    bool enabled = false;
    if (state == STATUS_RUNNING) {
        caption = "云游中";
    } else if (state == STATUS_READY) {
        caption = "领取";
        enabled = true;
    } else if (state == STATUS_IDLE) {
        // The button offers departure when the squad is expected to yield something and is either
        // full or has no qualified person left to add. Say a tier 2 squad has 4 of 6 seats taken
        // and a positive yield: while a free person of realm 2 or higher exists it offers to fill
        // up, otherwise to leave. `act` repeats this test, so change both together.
        const int64_t funds = expected(snapshot(h, index, slots));
        const bool free_qualified = available_realms_[std::clamp(tier, 0, 7)];
        if (funds > 0 && (filled == SQUAD_SEATS || !free_qualified)) {
            caption = "确认出发";
            enabled = true;
        } else {
            caption = "一键派遣";
            enabled = free_qualified;
        }
    }
    TextureButton* action =
        add_button(card, "ActionButton", caption, Rect2(456, 178, 156, 58), enabled);
    if (enabled) on_press(action, this, [index](YunyouDialog& d) { d.act(index); });
    ui::prepare_buttons_in_tree(card);
}

// Draws the band under the seats: the first three rewards for a ready squad, a countdown for one
// away, the duration and expected funds for an idle one, and a bare band for a locked row.
void YunyouDialog::build_strip(Control* card, int64_t index, const Dict& squad,
                               const std::string& state, int tier) {
    if (state == STATUS_READY) {
        Control* strip = add_art(card, "RewardStrip", art("获得奖励框"), Rect2(14, 172, 436, 70));
        Label* title =
            add_label(strip, "RewardTitle", "获得\n奖励", Rect2(10, 10, 46, 50), 22, INK);
        title->add_theme_font_size_override("font_size", 22);
        const Array rewards = squad.get_array("rewards");
        for (int k = 0; k < 3 && k < static_cast<int>(rewards.size()); ++k) {
            if (!rewards[k].is_dict()) continue;
            const Dict r = rewards[k].as_dict();
            // Three columns of 124 beginning at 60, so icons stand at 60, 184 and 308. Rewards
            // past the third are not shown here but are still paid out by the claim.
            const float x = 60 + k * 124.0f;
            add_art(strip, "RewardIcon" + std::to_string(k + 1), reward_icon(*host_, r),
                    Rect2(x, 13, 44, 44));
            Label* name = add_label(strip, "RewardName" + std::to_string(k + 1), reward_name(r),
                                    Rect2(x + 46, 12, 74, 25), 22, INK, HAlign::Left, PAPER_RIM);
            // The name has just 74 of width beside its icon, so a long one is cut with an ellipsis
            // instead of running into the next reward.
            name->clip_text = true;
            name->set_ellipsis(true);
            add_label(strip, "RewardAmount" + std::to_string(k + 1),
                      ui::formatted_resource_value(r.get_int("amount", 0)),
                      Rect2(x + 46, 37, 74, 25), 22, "#5e1e0e", HAlign::Left, PAPER_RIM);
        }
        return;
    }
    Control* strip = add_art(card, "TimeStrip", art("信息展示框"), Rect2(14, 180, 436, 56));
    if (state == "locked") return;
    std::string text;
    const char* icon = "时间";
    if (state == STATUS_RUNNING) {
        icon = "倒计时";
        text = "距队伍归来 " + clock_text(squad.get_int("end", 0) - now_unix());
    } else {
        HostYunyou h(host_->host());
        char buf[96];
        std::snprintf(buf, sizeof buf, "%lld小时 预计灵石",
                      static_cast<long long>(duration_seconds(index) / 3600));
        text = buf +
               ui::formatted_resource_value(expected(snapshot(h, index, squad.get_array("slots"))));
    }
    (void)tier;
    // Centres icon and text as one group in the band's 436. With a text width of 200 the group
    // takes 34 + 6 + 200 = 240, so the icon starts at 98 and the text at 138. The cap of 360 keeps
    // a long text inside the band.
    const float text_width = std::min(360.0f, ui::text_width_for_font(text, 22) + 6);
    const float left = (436 - (34 + 6 + text_width)) / 2;
    add_art(strip, "StripIcon", art(icon), Rect2(left, 11, 34, 34));
    Label* label = add_label(strip, "StripText", text, Rect2(left + 40, 0, text_width, 56), 22, INK,
                             HAlign::Left);
    // The end time is stored with the label, so `tick_clock` can rewrite the text without looking
    // at the squad again.
    if (state == STATUS_RUNNING)
        timers_.push_back({label->weak_ref<Label>(), squad.get_int("end", 0)});
}

// The common ending of an action. A refusal shows its reason, or the save failure's text if it
// brought none. The refresh runs in both cases, because a refusal can mean that the rows were out
// of date. The task shortcut follows too, as a dispatch counts towards a task metric.
void YunyouDialog::after_action(const Dict& result) {
    if (!host_) return;
    if (!result.get_bool("ok", false)) {
        std::string reason = result.get_string("reason");
        if (reason.empty()) reason = shell::save_failure_reason(host_->host());
        host_->show_small_tip(reason);
    }
    refresh();
    host_->refresh_resource_hud();
    if (auto* tasks = host_->host().features.service<registry::TaskShortcutService>())
        tasks->refresh_main_task_shortcut();
}

void YunyouDialog::claim(int64_t index) {
    if (!host_) return;
    HostYunyou h(host_->host());
    // Qualified, because the member function of the same name hides the free one here.
    const Dict result = yunyou::claim(h, index);
    after_action(result);
    if (!result.get_bool("ok", false)) return;
    // Built from the copies in the result, since by now the squads' stored rewards have been
    // cleared and the rows refreshed.
    const Dict bundle = settlement_bundle(*host_, result.get_array("rewards"));
    if (ui::SettlementDialog* screen =
            host_->settlement_launcher().open_reward_settlement(bundle, {}, true))
        ui::set_meta_flag(screen, "preserve_reward_source");
}

// Runs a row's action button. The status is worked out again from the clock, as a squad may have
// come home since the row was drawn: a ready squad is claimed, an idle one is sent or filled, and
// one still away does nothing. An index of a locked row is out of range and is ignored.
void YunyouDialog::act(int64_t index) {
    if (!host_ || index < 0 || index >= static_cast<int64_t>(squads_.size())) return;
    const std::string state = status(squads_[index].as_dict(), now_unix());
    if (state == STATUS_READY) {
        claim(index);
        return;
    }
    if (state != STATUS_IDLE) return;
    HostYunyou h(host_->host());
    // The same test the row's caption made: a full squad, or nobody qualified left free.
    Dict squad = squads_[index].as_dict();
    int filled = 0;
    for (const Value& v : squad.get_array("slots"))
        if (v.is_int() && v.as_int() >= 0) ++filled;
    const int tier = display_realm(index, squad);
    const bool free_qualified = available_realms_[std::clamp(tier, 0, 7)];
    const int64_t funds = expected(snapshot(h, index, squad.get_array("slots")));
    // `dispatch` and `autofill` check the live state themselves, so this choice, made from the
    // list of the last refresh, cannot force a departure that the rules refuse.
    if (funds > 0 && (filled == SQUAD_SEATS || !free_qualified))
        after_action(dispatch(h, index));
    else
        after_action(autofill(h, index));
}

// Opens the roster picker for one seat. A second picker is not opened while one is up. The
// request's callbacks can run long after this function has returned, so they capture the index and
// seat by value and find the dialog through a weak reference.
void YunyouDialog::open_seat(int64_t index, int64_t seat) {
    if (!host_ || selector_.get()) return;
    auto* pickers = host_->host().features.service<xunyuan::RosterPickerService>();
    if (!pickers) return;
    HostYunyou h(host_->host());
    xunyuan::RosterPickerRequest request;
    request.name = "YunyouCharacterSelectDialog";
    request.title = "选择云游弟子";
    request.realm_filter = -1;
    request.excluded = excluded(h.state(), index, seat);
    request.notice_slot = false;
    request.yunyou_mode = true;
    request.yunyou_tier = realm(index);
    WeakRef<YunyouDialog> weak = weak_ref<YunyouDialog>();
    // Shared by picking and clearing. On failure the picker stays open with a tip, so the player
    // can choose again; on success it closes before the list is rebuilt, and the main screen's
    // notices are brought up to date.
    auto finish = [weak](bool ok) {
        YunyouDialog* d = weak.get();
        if (!d || !d->host_) return;
        if (!ok) {
            d->host_->show_small_tip(shell::save_failure_reason(d->host_->host()));
            return;
        }
        if (Control* p = d->selector_.get()) d->host_->dialogs().close_dialog_node(p);
        d->refresh();
        d->host_->main_screen().refresh_main_upgrade_notices();
    };
    request.picked = [weak, index, seat, finish](int64_t no) {
        YunyouDialog* d = weak.get();
        if (!d || !d->host_) return;
        HostYunyou hh(d->host_->host());
        Dict data = ensure(hh.state());
        const Array slots = data.get_array("squads")[index].as_dict().get_array("slots");
        // Picking the person who already sits here empties the seat. With 12 in the seat, choosing
        // 12 assigns -1 and choosing 15 replaces 12. The slots are read from the state now, not
        // from when the picker was opened.
        const bool same = seat < static_cast<int64_t>(slots.size()) && slots[seat].is_int() &&
                          slots[seat].as_int() == no;
        finish(assign(hh, index, seat, same ? -1 : no));
    };
    request.cleared = [weak, index, seat, finish](bool all) {
        YunyouDialog* d = weak.get();
        if (!d || !d->host_) return;
        HostYunyou hh(d->host_->host());
        // -1 clears the whole squad, otherwise just this seat.
        finish(clear_assignment(hh, index, all ? -1 : seat));
    };
    request.closed = [weak] {
        YunyouDialog* d = weak.get();
        if (d && d->host_)
            if (Control* p = d->selector_.get()) d->host_->dialogs().close_dialog_node(p);
    };
    if (Control* shown = pickers->open_roster_picker(std::move(request)))
        selector_ = shown->weak_ref<Control>();
}

// Shows the offer for the next squad and leaves the purchase to `expand`. An unmet realm only
// changes the text: the confirm button still works, and `expand` then refuses with the reason as a
// tip.
void YunyouDialog::open_expansion() {
    if (!host_ || expansion_.get()) return;
    HostYunyou h(host_->host());
    Dict data = sync(h);
    // The number of squads owned is the index of the one on offer, so with 4 owned the heading
    // says 5 while realm and price are looked up for index 4.
    const int64_t count = static_cast<int64_t>(data.get_array("squads").size());
    if (count >= 30) {
        host_->show_small_tip(SQUADS_FULL);
        return;
    }
    ui::DialogStack& stack = host_->dialogs();
    Control* root = stack.root_layer();
    // Tested before the pause begins, so returning here leaves no pause behind.
    if (!root) return;
    stack.begin_dialog_pause(true);
    std::unique_ptr<ui::SecondaryPopup> made = make_popup();
    made->set_name("YunyouExpansion");
    if (ThemeRef theme = host_->game_theme()) made->theme = theme;
    made->top_level = true;
    // The layer is asked for after begin_dialog_pause, because it is the layer that belongs to the
    // current pause.
    made->set_z_index(stack.dialog_layer_for_current_pause());
    ui::SecondaryPopup* popup = root->add_child(std::move(made));
    expansion_ = popup->weak_ref<Control>();
    popup->configure("扩充队伍", 230);
    const int tier = realm(count);
    char heading[96];
    std::snprintf(heading, sizeof heading, "第%lld队 · %s队", static_cast<long long>(count + 1),
                  realm_name(tier).c_str());
    Control* content = popup->content_root();
    popup->add_body_label("Heading", heading, {12, 0, 468, 40}, HAlign::Center);
    const bool reachable = data.get_int("highest_realm", 0) >= tier;
    popup->add_body_label(
        "Requirement",
        reachable ? std::string("可配置6名角色") : std::string(NEED_REALM) + realm_name(tier),
        {12, 42, 468, 36}, HAlign::Center);
    if (content) {
        const int grade =
            ui::item_frame_tier_for_quality(Value(ui::resource_item_quality("funds")), 1);
        // The frame is 54 wide and the icon 44, set in by 5 on all sides.
        add_art(content, "PriceFrame",
                ui::settlement_frame_texture(ui::item_frame_reference(grade)),
                Rect2(150, 84, 54, 54));
        add_art(content, "PriceIcon", ui::load_ui_image(ui::settlement_resource_icon_path("funds")),
                Rect2(155, 89, 44, 44));
        add_label(content, "PriceLabel", "灵石 " + ui::formatted_resource_value(price(count)),
                  Rect2(212, 84, 200, 54), 25, INK, HAlign::Left);
    }
    TextureButton* confirm =
        popup->add_texture_button("ConfirmButton", "扩充", BUTTON_PRIMARY, {30, 150, 200, 66});
    TextureButton* cancel =
        popup->add_texture_button("CancelButton", "取消", BUTTON_SECONDARY, {262, 150, 200, 66});
    WeakRef<YunyouDialog> weak = weak_ref<YunyouDialog>();
    confirm->pressed.connect([weak] {
        YunyouDialog* d = weak.get();
        if (!d || !d->host_) return;
        HostYunyou hh(d->host_->host());
        const Dict result = expand(hh);
        // The popup closes only after a successful purchase. After a refusal it stays, with the
        // reason shown by `after_action`, which also refreshes the list.
        if (result.get_bool("ok", false))
            if (Control* e = d->expansion_.get()) d->host_->dialogs().close_dialog_node(e);
        d->after_action(result);
    });
    // Used by both the cancel button and the backdrop, so a tap beside the popup is the same as
    // cancelling.
    auto close = [weak] {
        YunyouDialog* d = weak.get();
        if (d && d->host_)
            if (Control* e = d->expansion_.get()) d->host_->dialogs().close_dialog_node(e);
    };
    cancel->pressed.connect(close);
    popup->install_backdrop({750, 1334}, close);
    popup->center_on({750, 1334});
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(popup->get_tree()), popup, 1.0f);
    ui::prepare_buttons_in_tree(popup);
}

// Closes one child at most, the picker before the purchase popup, and returns true if it did.
// False means that neither was open.
bool YunyouDialog::close_child_dialog() {
    if (!host_) return false;
    if (Control* p = selector_.get()) {
        host_->dialogs().close_dialog_node(p);
        return true;
    }
    if (Control* e = expansion_.get()) {
        host_->dialogs().close_dialog_node(e);
        return true;
    }
    return false;
}

// Puts the handle where the scroll position says. The content height is worked out from the number
// of rows, so it does not depend on the column having been laid out. When all rows fit, the track
// is hidden, and the divisor of at least 1 avoids a division by zero.
void YunyouDialog::place_handle() {
    ScrollContainer* list = list_.get();
    Control* track = track_.get();
    Control* handle = handle_.get();
    if (!list || !track || !handle) return;
    const float content = std::max(0.0f, order_.size() * ROW_STRIDE - 10);
    const float max_scroll = std::max(0.0f, content - LIST_VIEWPORT);
    track->set_visible(max_scroll > 0);
    // The travel leaves 2 free at the top and 2 at the bottom of the track.
    const float travel = std::max(0.0f, TRACK_RECT.size.y - 4 - HANDLE_SIZE.y);
    const float at =
        std::clamp(list->get_scroll_vertical() / std::max(1.0f, max_scroll), 0.0f, 1.0f);
    handle->set_position({(TRACK_RECT.size.x - HANDLE_SIZE.x) / 2, 2 + travel * at});
}

// The reverse of `place_handle`: centres the handle on the pointer and scrolls to match. Half the
// handle is 36, so a pointer at y 38 or above gives 0, the top of the list. The handle itself is
// moved by the list's scroll signal, connected in `setup`. Keep the margins and the content height
// equal in both functions, or the handle would jump away from the pointer.
void YunyouDialog::jump_handle(float pointer_y) {
    ScrollContainer* list = list_.get();
    if (!list) return;
    const float content = std::max(0.0f, order_.size() * ROW_STRIDE - 10);
    const float max_scroll = std::max(0.0f, content - LIST_VIEWPORT);
    const float span = std::max(1.0f, TRACK_RECT.size.y - 4 - HANDLE_SIZE.y);
    // The pointer in the track's own coordinates.
    const float at = std::clamp((pointer_y - 2 - HANDLE_SIZE.y / 2) / span, 0.0f, 1.0f);
    list->set_scroll_vertical(std::round(at * max_scroll));
}

// Squads come home by the passing of time alone, without an event, so the statuses are compared
// once a second. A difference rebuilds the list, which also writes new countdowns; otherwise only
// the countdown texts change.
void YunyouDialog::tick_clock() {
    if (!host_ || is_queued_for_deletion()) return;
    if (status_stamp() != stamp_) {
        refresh();
        return;
    }
    const int64_t now = now_unix();
    for (const Timer& t : timers_)
        if (Label* l = t.label.get()) l->set_text("距队伍归来 " + clock_text(t.end - now));
}

void YunyouDialog::on_process(double delta) {
    Control::on_process(delta);
    if (rows_pending_) build_visible_rows();
    clock_ += delta;
    if (clock_ >= 1.0) {
        // Keeps the remainder so the ticks do not drift: 0.9 plus a frame of 0.25 ticks and leaves
        // 0.15. After a stall of several seconds a single tick is enough, since the countdowns are
        // computed from the clock and not by counting ticks.
        clock_ = std::fmod(clock_, 1.0);
        tick_clock();
    }
}

// Null while the dialog is not open, so callers have to test the result.
YunyouDialog* yunyou_dialog(shell::GameHost& game) {
    return dynamic_cast<YunyouDialog*>(game.dialogs().dialog(YUNYOU_DIALOG_FIELD));
}

// Opens the dialog and returns it, or null if the feature may not be entered or the stack did not
// open it. The stack takes ownership; the pointer returned is only borrowed.
YunyouDialog* open_yunyou_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("yunyou")) return nullptr;
    auto dialog = std::make_unique<YunyouDialog>();
    dialog->theme = game.game_theme();
    YunyouDialog* raw = dialog.get();
    // Set before the dialog is handed over, so the reveal does not play on an empty window. It is
    // removed once the contents are built and fitted to the screen, and the reveal is then started
    // by hand.
    ui::set_meta_flag(raw, "suppress_popup_reveal");
    Control* opened = game.dialogs().open_dialog(YUNYOU_DIALOG_FIELD, std::move(dialog), true);
    auto* made = dynamic_cast<YunyouDialog*>(opened);
    if (!made) return nullptr;
    // Runs after open_dialog, because the rows are built only while the dialog is in the tree.
    made->setup(&game);
    made->set_meta("window_popup_footprint", Value(Rect2({0, 65}, {750, 1274})));
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(made->get_tree()), made, 1.0f);
    ui::prepare_buttons_in_tree(made);
    made->remove_meta("suppress_popup_reveal");
    ui::play_popup_reveal(made);
    return made;
}

}  // namespace veltmar::yunyou
