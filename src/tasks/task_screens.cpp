/*
 * Shows the active task as a strip with a reward diamond on the main screen and as cards in a
 * full-page dialog, and turns presses into a claim or a guide. Both views are rebuilt from the
 * task state: a refresh destroys the old child nodes and makes new ones, so no pointer to them may
 * be kept. The container or the dialog must be in place first, as the refresh functions look it up
 * and do nothing without it. A successful claim comes back through one callback, which rebuilds
 * both views and then opens the settlement.
 */
#include "tasks/task_screens.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/utf8.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_reward_rules.h"
#include "tasks/tasks_module.h"
#include "treasury/item_detail_rules.h"
#include "ui/button_feedback.h"
#include "ui/item_icon_atlas.h"
#include "ui/resource_value_rules.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_texture_catalog.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::tasks {

namespace {

// The frame, the reward rects and the list button are placed in the shortcut container, but the
// title and progress rects are relative to the frame, which starts 12 lower. REWARD_CENTRE sits on
// the frame's right edge (x 238) and is also the middle of REWARD_BUTTON_RECT (202 + 72 / 2, 1 +
// 70 / 2), so moving one means moving the others.
constexpr Rect2 FRAME_RECT{0, 12, 238, 49};
constexpr Rect2 TITLE_RECT{12, 0, 150, 49};
constexpr Rect2 PROGRESS_RECT{158, 0, 50, 49};
constexpr Rect2 REWARD_BUTTON_RECT{202, 1, 72, 70};
constexpr Vector2 REWARD_CENTRE{238, 36};
constexpr float REWARD_FRAME_SIDE = 44.0f;
constexpr float REWARD_ICON_SIDE = 36.0f;
constexpr Rect2 REWARD_AMOUNT_RECT{190, 46, 96, 30};
// Above the strip and left of the chart's middle column: further right it lay on the realm
// badge of the card below the leader's at the map's default zoom.
constexpr Rect2 TASK_LIST_RECT{148, -56, 62, 62};
// As wide as the dialog's content area. Two cards fit its height of 860: the second starts at 420,
// 60 below the end of the first, and ends at 780.
constexpr Vector2 CARD_SIZE{678, 360};
// The card's brown, a shade under its design hue so that it reads at 4.5 : 1 on the paper.
constexpr const char* CARD_BROWN = "#563b20";

const char* const DONE_TITLE = "#27321e";
// The strip's paper is light: its two progress inks are taken a shade darker than their
// design hues so that they read at 4.5 : 1.
const char* const DONE_PROGRESS = "#17503a";
const char* const OPEN_TITLE = "#332518";
const char* const OPEN_PROGRESS = "#7a2e18";

// The parent takes ownership; the returned pointer is borrowed and dies with the parent's child.
// The label ignores the mouse so that a press on the text reaches the button it lies on.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int font_size, const char* colour, HAlign align = HAlign::Left) {
    auto label = ui::make_label(text, font_size, align);
    label->set_name(name);
    label->set_rect(rect);
    label->mouse_filter = MouseFilter::Ignore;
    label->add_theme_color_override("font_color", Color::from_html(colour));
    return parent->add_child(std::move(label));
}

// Returns an unparented node the caller must add. It keeps the texture's proportions; callers that
// want the rect filled or covered change stretch_mode afterwards.
std::unique_ptr<TextureRect> picture(const std::string& name, TextureRef texture, Rect2 rect) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_texture(std::move(texture));
    t->set_rect(rect);
    return t;
}

// Null on any screen mode but MAIN, which turns a refresh asked for elsewhere into a no-op.
Control* shortcut_container(shell::GameHost& game) {
    if (game.host().screen_mode != ScreenMode::MAIN) return nullptr;
    return game.main_screen_control(TASK_SHORTCUT_NODE);
}

// Null when the item detail service is not registered, so callers must test the texture before
// drawing it.
TextureRef item_icon(shell::GameHost& game, const Dict& definition) {
    auto* treasury = game.host().features.service<registry::ItemDetailService>();
    return treasury ? treasury->inventory_icon(definition) : nullptr;
}

// A named quality picks the frame, with the tier passed along; the tier decides alone when the
// definition names no quality.
TextureRef item_frame(const Dict& definition) {
    const std::string quality = definition.get_string("quality");
    const int tier = static_cast<int>(treasury::item_display_tier(definition));
    return quality.empty() ? ui::ItemFrameAtlas::texture_for_tier(tier)
                           : ui::ItemFrameAtlas::texture_for_quality(Value(quality), tier);
}

void open_task_list(shell::GameHost& game) {
    open_task_dialog(game);
}

// The label's rect is relative to the button: -4 + 70 / 2 = 31 centres it on the 62-wide icon, and
// its lower edge (38 + 28 = 66) hangs 4 below it.
void add_task_list_button(shell::GameHost& game, Control* container) {
    auto button = std::make_unique<TextureButton>();
    button->set_name(TASK_LIST_BUTTON_NODE);
    button->set_texture_paths(TASK_LIST_ICON);
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::KeepAspectCentered;
    button->set_rect(TASK_LIST_RECT);
    button->focus_mode = FocusMode::None;
    button->tooltip_text = "宗门任务";
    auto* label = add_label(button.get(), "Label", "任务", Rect2(-4, 38, 70, 28), 21, "#fff6dc",
                            HAlign::Center);
    ui::style_scene_label(label, 21, Color::from_html("#fff6dc"), Color::from_html("#2a1b0e"), 3);
    // The handler keeps a plain pointer, as do the other press handlers here, so the game host
    // must outlive these buttons.
    shell::GameHost* host = &game;
    button->pressed.connect([host] { open_task_list(*host); });
    container->add_child(std::move(button));
}

}  // namespace

HostTasks& host_tasks(shell::GameHost& game) {
    return tasks_fields(game.host()).tasks;
}

namespace {

// What a figure before it counts: a name keeps the figure with it ("3个月", "1次").
bool counts_a_figure(char32_t c) {
    return std::u32string_view(U"个次名件枚月天级层位种").find(c) != std::u32string_view::npos;
}

// The place a name on two lines breaks: the most even one that keeps each figure with what it
// counts (再修行 / 3个月开放, not 再修行3个 / 月开放). Nothing when no place is left.
std::optional<size_t> even_break(const std::u32string& glyphs, const TextStyle& style) {
    // Tries each place between two glyphs and keeps the one whose longer half is narrowest,
    // measured in pixels because digits and Chinese characters differ in width. For 再修行3个月开放,
    // breaking after 3 or after 个 is barred, which leaves 再修行 / 3个月开放 ahead of 再修行3个月 / 开放. A name
    // of one glyph or none gives no place.
    std::optional<size_t> best;
    float best_longer = 0;
    for (size_t at = 1; at < glyphs.size(); ++at) {
        const bool figure_before = glyphs[at - 1] >= U'0' && glyphs[at - 1] <= U'9';
        // Keeps the digits of a number together as well as the last digit with its counter: 12次
        // can be broken neither after 1 nor after 2.
        if (figure_before &&
            ((glyphs[at] >= U'0' && glyphs[at] <= U'9') || counts_a_figure(glyphs[at])))
            continue;
        // Two counters in a row stay together too, as 个月 does after a figure; this holds even when
        // no figure stands before them.
        if (counts_a_figure(glyphs[at - 1]) && counts_a_figure(glyphs[at])) continue;
        const float longer = std::max(text_width(utf8_encode(glyphs.substr(0, at)), style),
                                      text_width(utf8_encode(glyphs.substr(at)), style));
        // The strict comparison keeps the earliest of equal places, so five glyphs of one width
        // break 2 / 3 and not 3 / 2.
        if (!best || longer < best_longer) {
            best = at;
            best_longer = longer;
        }
    }
    return best;
}

}  // namespace

// Fits in stages: one line shrunk from `preferred` to `minimum`, then a chosen break into two
// lines, then word wrap in a narrowed label. The last stage changes the label's width, so a caller
// fitting the same label again must first give it its full size.
void fit_task_title(Label* label, int preferred, int minimum) {
    if (!label) return;
    // Fitted again (its rect changed): from the name as it stands, without the break.
    std::string name = label->get_text();
    std::erase(name, '\n');
    label->set_text(name);
    // Taken before a break is put in, so the tooltip shows the whole name on one line even when
    // the label wraps or cuts it.
    label->tooltip_text = name;
    // An earlier fit may have left word wrap on and a smaller font; both go back to the start so
    // that the one-line test below measures afresh.
    label->set_wrap(WrapMode::None);
    label->add_theme_font_size_override("font_size", preferred);
    label->shrink_to_fit(minimum);
    // Too long for one line at the least size that reads: the whole name on two lines, not
    // a stub cut with "…" (the cut is left for what two lines cannot hold).
    const float one_line = text_width(name, label->text_style());
    if (one_line > label->get_size().x) {
        label->vertical_alignment = VAlign::Center;
        label->add_theme_constant_override("line_spacing", -2);
        const std::u32string glyphs = utf8_decode(name);
        // Without a place to break, both halves stay empty and the test on `at` below sends the
        // name to the wrapping branch.
        const std::optional<size_t> at = even_break(glyphs, label->text_style());
        const std::string first = at ? utf8_encode(glyphs.substr(0, *at)) : std::string();
        const std::string second = at ? utf8_encode(glyphs.substr(*at)) : std::string();
        const float width = label->get_size().x;
        if (at && text_width(first, label->text_style()) <= width &&
            text_width(second, label->text_style()) <= width) {
            label->set_text(first + "\n" + second);
            label->shrink_to_fit(minimum);
        } else {
            // Two even lines: the wrap width is half the line and a glyph, within the rect.
            const float glyph = static_cast<float>(label->text_style().size);
            // The extra glyph is slack, since a wrap rarely falls exactly in the middle. A name
            // 200 wide at size 21 gets 100 + 21 = 121 in a box of 150, but 110 in a box of 110.
            const Vector2 size = label->get_size();
            label->set_size({std::min(size.x, one_line / 2 + glyph), size.y});
            label->set_wrap(WrapMode::Word);
            label->shrink_to_fit(minimum);
        }
    }
    // Set on each path, including a name that fits, so that whatever still runs over ends in an
    // ellipsis inside the rect.
    label->set_ellipsis(true);
    label->clip_text = true;
}

// ---------------------------------------------------------------- the shortcut

void build_task_shortcut(shell::GameHost& game, Control& hud) {
    // The strip hangs on the main screen's node, or on the HUD while there is none. On the home
    // screen nothing is built or removed.
    Control* parent = game.main_screen().main_screen();
    if (parent && parent->get_name() == "SectHomeScreen") return;  // the main view only
    if (!parent) parent = &hud;
    // Removing the node hands its ownership back and reset() destroys it, so building again does
    // not leave two containers of one name under this parent.
    if (Node* old = parent->get_node(TASK_SHORTCUT_NODE)) parent->remove_child(old).reset();
    auto container = std::make_unique<Control>(TASK_SHORTCUT_NODE);
    container->set_rect(TASK_SHORTCUT_RECT);
    container->mouse_filter = MouseFilter::Ignore;
    parent->add_child(std::move(container));
    // Must follow add_child: the refresh finds the container by its node name and not through a
    // pointer passed in.
    refresh_main_task_shortcut(game);
}

// Picks the single reward the diamond shows. An item comes before any resource, and among
// resources the first in RESOURCE_ORDER with a positive amount wins, whatever the others' size.
// The item path returns without setting an amount, and a task with neither gives the untouched
// default.
PrimaryReward task_primary_reward(shell::GameHost& game, const Dict& task) {
    PrimaryReward out;
    Dict definition = task_reward_item_definition(task);
    if (!definition.empty()) {
        out.texture = item_icon(game, definition);
        out.frame = item_frame(definition);
        out.item = true;
        out.definition = definition;
        out.quality = definition.get_string("quality");
        out.tier = treasury::item_display_tier(definition);
        return out;
    }
    Dict rewards = normalized_task_rewards(host_tasks(game), task);
    for (const char* key : RESOURCE_ORDER) {
        const int64_t amount = rewards.get_int(key, 0);
        if (amount <= 0) continue;
        Dict d = ui::resource_item_definition(key);
        out.quality = d.get_string("quality", "gray");
        // The default above covers a missing key; this covers a quality that is present but empty.
        if (out.quality.empty()) out.quality = "gray";
        out.tier = d.get_int("tier", 1);
        out.texture = ui::load_ui_image(ui::settlement_resource_icon_path(key));
        out.frame =
            ui::ItemFrameAtlas::texture_for_quality(Value(out.quality), static_cast<int>(out.tier));
        out.amount = amount;
        return out;
    }
    return out;
}

// Empties the container and builds the strip anew, so it can be called after any change to the
// task, its progress or the unlocked features.
void refresh_main_task_shortcut(shell::GameHost& game) {
    Control* container = shortcut_container(game);
    if (!container) return;
    while (container->get_child_count() > 0)
        container->remove_child(container->get_child(0)).reset();
    // Added before the test for an empty task, so the way into the dialog stays even when there is
    // no strip to draw.
    add_task_list_button(game, container);
    HostTasks& tasks = host_tasks(game);
    Dict task = active_main_task(tasks);
    if (task.empty()) return;
    const bool cycle = active_main_task_is_cycle(tasks.state());
    auto [current, target] = task_progress(tasks, task, cycle);
    const bool complete = current >= target;
    const std::string path = task_guide_target_path(task.get_string("guide"));
    std::string title = task.get_string("title");
    if (title.empty()) title = "宗门任务";
    // While the task's feature is locked the strip says what it waits for instead of the title. A
    // press then starts no guide either, because refresh_main_task_guide makes the same test.
    if (!feature_path_unlocked(tasks.state(), path)) title = feature_wait_text(tasks.state(), path);
    shell::GameHost* host = &game;

    auto frame = std::make_unique<TextureButton>();
    frame->set_name("TaskFrameButton");
    TextureRef art = ui::ui_texture("main_task_frame");
    frame->texture_normal = art;
    frame->texture_pressed = art;
    frame->texture_hover = art;
    frame->texture_disabled = art;
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::Scale;
    frame->set_rect(FRAME_RECT);
    frame->focus_mode = FocusMode::None;
    // The handler captures no task or progress: claim_active_main_task reads them at the time of
    // the press, so a strip drawn before the last change still acts on the current state.
    frame->pressed.connect([host] { claim_active_main_task(*host); });
    // The strip draws at about 0.95: 21 is the least that reads at the default window, and
    // a paper outline keeps the inks clear over the strip's grain.
    Label* title_label = add_label(frame.get(), "TaskTitle", title, TITLE_RECT, 21,
                                   complete ? DONE_TITLE : OPEN_TITLE);
    ui::style_scene_label(title_label, 22, Color::from_html(complete ? DONE_TITLE : OPEN_TITLE),
                          Color::from_html("#fbf1d6"), 2);
    title_label->horizontal_alignment = HAlign::Left;
    fit_task_title(title_label, 22, 21);
    char progress[48];
    std::snprintf(progress, sizeof progress, "%lld/%lld", static_cast<long long>(current),
                  static_cast<long long>(target));
    Label* progress_label = add_label(frame.get(), "TaskProgress", progress, PROGRESS_RECT, 21,
                                      complete ? DONE_PROGRESS : OPEN_PROGRESS, HAlign::Right);
    ui::style_scene_label(progress_label, 21,
                          Color::from_html(complete ? DONE_PROGRESS : OPEN_PROGRESS),
                          Color::from_html("#fbf1d6"), 2);
    progress_label->horizontal_alignment = HAlign::Right;
    progress_label->vertical_alignment = VAlign::Center;
    // The title ends short of the progress's figures (their rim included), so a long one is
    // cut there rather than run under them.
    constexpr float GAP = 4;
    // The figures are right-aligned, so their left end is found by measuring back from x 208; 2 *
    // 2 is the outline on both sides. Figures 40 wide take 44, and the title ends at 208 - 44 - 4
    // = 160, leaving it 148. With figures 28 wide the result is 172, and the title's own end at
    // 162 holds.
    const float figures = text_width(progress, progress_label->text_style()) + 2 * 2;
    const float title_end = std::min(TITLE_RECT.end().x, PROGRESS_RECT.end().x - figures - GAP);
    // The full width has to be set before fitting again, because the first fit may have narrowed
    // the label for word wrap.
    title_label->set_size({title_end - TITLE_RECT.position.x, TITLE_RECT.size.y});
    fit_task_title(title_label, 22, 21);
    container->add_child(std::move(frame));
    PrimaryReward reward = task_primary_reward(game, task);
    if (reward.frame) {
        auto diamond =
            picture("RewardFrame", reward.frame,
                    Rect2(REWARD_CENTRE - Vector2{REWARD_FRAME_SIDE, REWARD_FRAME_SIDE} * 0.5f,
                          {REWARD_FRAME_SIDE, REWARD_FRAME_SIDE}));
        diamond->stretch_mode = StretchMode::Scale;
        // Turning about the middle keeps the square centred on REWARD_CENTRE. At 45 degrees a side
        // of 44 spans about 62 across, which the 72 by 70 press area covers.
        diamond->pivot_offset = {REWARD_FRAME_SIDE / 2, REWARD_FRAME_SIDE / 2};
        diamond->set_rotation(3.14159265f / 4.0f);
        container->add_child(std::move(diamond));
    }
    const Rect2 icon_rect(REWARD_CENTRE - Vector2{REWARD_ICON_SIDE, REWARD_ICON_SIDE} * 0.5f,
                          {REWARD_ICON_SIDE, REWARD_ICON_SIDE});
    auto* treasury = game.host().features.service<registry::ItemDetailService>();
    // The service draws items itself, into a holder already in the container and in the holder's
    // own coordinates. Without the service item_icon has given no texture either, so the other
    // branch draws resources.
    if (reward.item && treasury) {
        // As the treasury draws the item, its name's first character while it has no art.
        auto holder = std::make_unique<Control>("RewardIcon");
        holder->set_rect(icon_rect);
        holder->mouse_filter = MouseFilter::Ignore;
        Control* raw = container->add_child(std::move(holder));
        treasury->fill_item_icon(raw, reward.definition, Rect2({0, 0}, icon_rect.size));
    } else if (reward.texture) {
        container->add_child(picture("RewardIcon", reward.texture, icon_rect));
    }
    if (reward.amount > 0) {
        Label* amount =
            add_label(container, "RewardAmount", "x" + ui::formatted_resource_value(reward.amount),
                      REWARD_AMOUNT_RECT, 24, "#fff6dc", HAlign::Center);
        // At the default window a thick rim closes 万's strokes into a 7 ("x2万" read "x27"):
        // a size up and a thinner rim keep its strokes apart.
        ui::style_scene_label(amount, 24, Color::from_html("#fff6dc"), Color::from_html("#2a1b0e"),
                              2);
    }

    // The diamond over the strip's end takes the same press.
    auto button = std::make_unique<Button>();
    button->set_name("RewardButton");
    button->flat = true;
    button->set_rect(REWARD_BUTTON_RECT);
    button->focus_mode = FocusMode::None;
    button->pressed.connect([host] { claim_active_main_task(*host); });
    container->add_child(std::move(button));
    // Comes last so that it takes in all three buttons: the list button, the strip and the
    // diamond.
    ui::prepare_buttons_in_tree(container);
}

// Shared by the strip and its diamond. An unfinished task, or none, goes to the guide; a finished
// one goes to the claim that matches its kind.
void claim_active_main_task(shell::GameHost& game) {
    HostTasks& tasks = host_tasks(game);
    Dict task = active_main_task(tasks);
    const bool cycle = active_main_task_is_cycle(tasks.state());
    auto progress = task_progress(tasks, task, cycle);
    // The empty test has to stand beside the progress test: a missing task must not reach a claim
    // merely because its progress is not below its target.
    if (task.empty() || progress.first < progress.second) {
        refresh_main_task_guide(game, task, progress);
        return;
    }
    if (cycle)
        claim_cycle_task(game);
    else
        claim_current_tutorial_task(game);
}

void refresh_main_task_guide(shell::GameHost& game, const Dict& task,
                             std::pair<int64_t, int64_t> progress) {
    // Nothing is left to guide to once the target is reached, so a caller may pass whatever
    // progress it holds without testing it first.
    if (task.empty() || progress.first >= progress.second) return;
    if (!feature_path_unlocked(host_tasks(game).state(),
                               task_guide_target_path(task.get_string("guide"))))
        return;
    if (TaskGuideFlow* flow = task_guide_flow(game, true)) flow->begin_manual(game, task);
}

// ---------------------------------------------------------------- claims

Dict task_settlement_rewards(shell::GameHost& game, const Dict& task) {
    Dict out = tasks::task_settlement_rewards(host_tasks(game), task);
    Array shown;
    for (const Value& v : out.get_array("items")) {
        Dict item = v.as_dict();
        TextureRef icon = item_icon(game, item);
        if (!icon) continue;  // the settlement shows only what it can draw
        // The icon is handed over by a key of the shared cache.
        const std::string key = "task_reward_icon/" + item.get_string("definition_id");
        texture_cache().put(key, icon);
        item.set("icon", key);
        // The tier is filled in just where no quality is named, the same case in which item_frame
        // falls back on it.
        if (item.get_string("quality").empty()) item.set("tier", treasury::item_display_tier(item));
        shown.push_back(item);
    }
    // The key is dropped rather than left holding an empty list, both when the task had no items
    // and when none had an icon.
    if (shown.empty())
        out.erase("items");
    else
        out.set("items", shown);
    return out;
}

namespace {

// The settlement shows once the claim's save holds.
tasks::ClaimDone after_claim(shell::GameHost& game) {
    // The answer may arrive in a later frame, so the callback holds a weak reference and gives up
    // if the host is gone. An empty `claimed` also ends it here, with neither view rebuilt. The
    // rewards come from `claimed` and not from the state, whose active task may by now be the next
    // one.
    return [ref = game.weak_ref<shell::GameHost>()](const Dict& claimed) {
        shell::GameHost* g = ref.get();
        if (!g || claimed.empty()) return;
        populate_task_dialog(*g);
        refresh_main_task_shortcut(*g);
        g->settlement_launcher().open_reward_settlement(task_settlement_rewards(*g, claimed), {});
    };
}

}  // namespace

void claim_current_tutorial_task(shell::GameHost& game) {
    tasks::claim_current_tutorial_task(host_tasks(game), after_claim(game));
}

void claim_cycle_task(shell::GameHost& game) {
    tasks::claim_cycle_task(host_tasks(game), after_claim(game));
}

// ---------------------------------------------------------------- the task dialog

Control* task_dialog(shell::GameHost& game) {
    // Null while the dialog is closed. Others look it up here each time instead of keeping a
    // pointer that closing would leave dangling.
    return dynamic_cast<Control*>(game.dialogs().dialog(TASK_DIALOG_FIELD));
}

namespace {

// Builds one card, unparented, for either kind of task; `cycle` selects the name, the heading and
// how progress is counted. Text and button state are fixed at this point, so a change in progress
// shows only after populate_task_dialog has made new cards.
std::unique_ptr<Control> make_task_card(shell::GameHost& game, const Dict& task, bool cycle,
                                        Vector2 position, std::function<void()> claim) {
    HostTasks& tasks = host_tasks(game);
    auto card = std::make_unique<NinePatchRect>();
    card->set_name(cycle ? "CycleTaskCard" : "TutorialTaskCard");
    card->texture = ui::ui_texture("short_panel");
    const float margin = static_cast<float>(ui::ui_texture_margin("short_panel"));
    for (float& m : card->patch_margin) m = margin;
    card->set_rect(Rect2(position, CARD_SIZE));
    card->mouse_filter = MouseFilter::Ignore;
    char section[64];
    // The stored index counts from 0 and the heading from 1: index 4 reads as 5.
    std::snprintf(section, sizeof section, "新手引导 %lld/%d",
                  static_cast<long long>(tasks.state().get_int("tutorial_task_index", 0) + 1),
                  TASK_CHAIN_LENGTH);
    // The card's grained paper swallows thin ink at a small window: its words stand on a
    // paper rim.
    auto rimmed = [](Label* l) {
        l->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
        l->add_theme_constant_override("outline_size", 2);
        return l;
    };
    rimmed(add_label(card.get(), "Section", cycle ? std::string("循环任务") : std::string(section),
                     Rect2(48, 34, 400, 40), 26, CARD_BROWN));
    std::string title = task.get_string("title");
    if (title.empty()) title = "宗门委托";
    Label* title_label =
        rimmed(add_label(card.get(), "Title", title, Rect2(48, 80, 582, 58), 36, "#332518"));
    fit_task_title(title_label, 36, 22);
    auto [current, target] = task_progress(tasks, task, cycle);
    const bool complete = current >= target;
    char progress[64];
    std::snprintf(progress, sizeof progress, "进度  %lld/%lld", static_cast<long long>(current),
                  static_cast<long long>(target));
    rimmed(add_label(card.get(), "Progress", progress, Rect2(48, 148, 400, 40), 28,
                     complete ? "#1f5a3a" : CARD_BROWN));
    Label* rewards =
        rimmed(add_label(card.get(), "Rewards", "奖励：" + task_reward_text(tasks, task),
                         Rect2(48, 200, 400, 118), 24, "#3b2e20"));
    rewards->set_wrap(WrapMode::Word);
    rewards->vertical_alignment = VAlign::Top;
    auto button = ui::make_labeled_texture_button(
        "button_short_primary", complete ? "领取" : "进行中", {176, 70}, 28,
        Color::from_html("#fff4bd"), Color::from_html("#173324"), 3);
    button->set_name("ClaimButton");
    button->set_position({462, 252});
    // Here the disabled state keeps an open task from being claimed; the card's press, unlike the
    // strip's, does not lead to the guide.
    button->set_disabled(!complete);
    if (!complete) button->modulate = Color::from_html("#9a9a9a");
    // The callback is moved into the handler, so it lives as long as the button and `claim` is
    // empty from here on.
    button->pressed.connect([claim = std::move(claim)] { claim(); });
    card->add_child(std::move(button));
    return card;
}

}  // namespace

void open_task_dialog(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    // An open dialog is closed first, so opening twice replaces the page instead of stacking a
    // second one under the same field.
    if (Control* old = task_dialog(game)) stack.close_dialog_node(old);
    auto page = std::make_unique<Control>("TaskDialog");
    page->set_rect(Rect2(0, 0, 750, 1334));
    // The page fills the screen and stops the mouse, which keeps presses from reaching the main
    // screen behind it.
    page->mouse_filter = MouseFilter::Stop;
    auto background =
        picture("Background", ui::load_ui_image(TASK_DIALOG_BACKGROUND), Rect2(0, 0, 750, 1334));
    background->stretch_mode = StretchMode::KeepAspectCovered;
    background->mouse_filter = MouseFilter::Stop;
    page->add_child(std::move(background));
    auto plate = picture("TitlePlate", ui::ui_texture("title_frame"), Rect2(195, 100, 360, 90));
    plate->stretch_mode = StretchMode::Scale;
    Label* title = add_label(plate.get(), "Title", "宗门任务", Rect2(0, 0, 360, 90), 40, "#fff4d6",
                             HAlign::Center);
    title->vertical_alignment = VAlign::Center;
    ui::style_scene_label(title, 40, Color::from_html("#fff4d6"), Color::from_html("#2b1d10"), 4);
    page->add_child(std::move(plate));
    auto content = std::make_unique<Control>("Content");
    content->set_rect(Rect2(36, 236, 678, 860));
    content->mouse_filter = MouseFilter::Ignore;
    page->add_child(std::move(content));
    auto close = ui::make_labeled_texture_button("button_secondary", "返回", {222, 70}, 28,
                                                 Color::from_html("#fff4bd"),
                                                 Color::from_html("#173324"), 3);
    close->set_name("CloseButton");
    close->set_position({264, 1150});
    shell::GameHost* host = &game;
    // Looks the dialog up at the time of the press; `page` itself is moved into the stack below
    // and cannot be captured.
    close->pressed.connect([host] {
        if (Control* d = task_dialog(*host)) host->dialogs().close_dialog_node(d);
    });
    page->add_child(std::move(close));
    // The stack owns the page from here on. The cards come after this call, since
    // populate_task_dialog finds the page through the stack.
    Control* opened = stack.open_dialog(TASK_DIALOG_FIELD, std::move(page), true);
    if (!opened) return;
    // Reaches the close button; the content is still empty here, and populate_task_dialog prepares
    // the cards' buttons itself.
    ui::prepare_buttons_in_tree(opened);
    populate_task_dialog(game);
}

// Does nothing while the dialog is closed, so the claim callback can call it whether the claim
// came from the strip or from a card.
void populate_task_dialog(shell::GameHost& game) {
    Control* dialog = task_dialog(game);
    auto* content = dialog ? dialog->get_node_as<Control>("Content") : nullptr;
    if (!content) return;
    while (content->get_child_count() > 0) content->remove_child(content->get_child(0)).reset();
    HostTasks& tasks = host_tasks(game);
    shell::GameHost* host = &game;
    Dict tutorial = current_tutorial_task(tasks);
    // An empty tutorial task means the chain is finished. The lower half is decided separately, by
    // the stored index.
    if (tutorial.empty()) {
        Label* done = add_label(content, "TutorialDone", "新手引导已完成", Rect2(0, 10, 678, 60),
                                34, "#245a37", HAlign::Center);
        // A paper rim keeps the green legible over the page's warm sky.
        done->add_theme_color_override("font_outline_color", Color::from_html("#fff8df"));
        done->add_theme_constant_override("outline_size", 3);
    } else {
        content->add_child(make_task_card(game, tutorial, false, {0, 0},
                                          [host] { claim_current_tutorial_task(*host); }));
    }
    if (active_main_task_is_cycle(tasks.state())) {
        // The cycle task has to be issued before it is read; otherwise the card could be built
        // from an empty record. The deep copy keeps the card's task apart from the state.
        ensure_cycle_task(tasks);
        Dict cycle = tasks.state().get_dict("cycle_task").duplicate(true);
        content->add_child(
            make_task_card(game, cycle, true, {0, 420}, [host] { claim_cycle_task(*host); }));
    } else {
        Label* locked = add_label(content, "CycleLocked",
                                  "完成全部新手任务后解锁循环任务\n循环任务每次只要求完成一项行动",
                                  Rect2(0, 440, 678, 100), 26, "#2b1d10", HAlign::Center);
        locked->vertical_alignment = VAlign::Center;
        // Over the painted hills the ink needs a paper rim.
        locked->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
        locked->add_theme_constant_override("outline_size", 3);
    }
    ui::prepare_buttons_in_tree(content);
}

}  // namespace veltmar::tasks
