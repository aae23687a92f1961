/*
 * Turns a timer and the roster into speech bubbles on the role cards, and the queued annual
 * bulletins into one scrolling strip. Each advance ages the live bubbles first, then, when the
 * schedule ticks, gathers the members who could speak and hands the picked one to show_for_person,
 * which may still refuse for want of room. Bubbles are children of the cards and the strip is a
 * child of the host node, so this part keeps weak references and checks them before use. The strip
 * runs on its own call, advance_bulletin, and shares no state with the bubbles.
 */
#include "main_screen/chatter_view.h"

#include <algorithm>
#include <unordered_map>

#include "engine/layout.h"
#include "engine/render/font.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"
#include "people/chatter_catalog.h"
#include "sect/roster_rules.h"
#include "ui/role_card_placement.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {
// Dark ink with a paper rim on the notice board; the board's corners keep their size as it
// grows (its ornaments sit within 40 of the edge).
constexpr const char* BUBBLE_TEXT_COLOR = "#2b1d10";
constexpr const char* BUBBLE_TEXT_RIM = "#fbf1d6";
constexpr float BUBBLE_PATCH_MARGIN = 40.0f;
}  // namespace

ChatterView::ChatterView(MainScreen& screen) : MainScreenPart(CHATTER_PART, screen) {}

void ChatterView::seed(uint64_t seed) {
    // Replaces the whole schedule with one on its own named stream of the seed; bubbles already
    // showing stay up.
    chatter_ = ChatterSchedule(SeededRandom::derive_seed(seed, "chatter"));
}

void ChatterView::clear_bubbles() {
    for (auto& b : bubbles_)
        if (Control* n = b.node.get()) n->queue_free();
    bubbles_.clear();
}

// Leaves the bulletin strip and its scroll alone; only the bubbles and the speaking schedule start
// over.
void ChatterView::reset() {
    clear_bubbles();
    chatter_.reset();
}

// Entries whose node was freed along with its card may linger in the list until the next advance,
// so only live nodes count towards the limit.
size_t ChatterView::bubble_count() const {
    size_t n = 0;
    for (const auto& b : bubbles_)
        if (b.node.valid()) ++n;
    return n;
}

bool ChatterView::speaker_visible(int64_t registry_no) const {
    MainScreen* s = screen();
    Control* card = s ? s->role_card(registry_no) : nullptr;
    if (!card || !card->is_visible_in_tree()) return false;
    Vector2 head = default_head_position(card->get_size());
    // A card with a SpeechAnchor is judged by that point, any other by the default head position
    // for its size.
    if (auto* anchor = card->get_node_as<Control>("SpeechAnchor")) head = anchor->get_position();
    Control* root = s->root_layer();
    Vector2 design = card->to_global(head);
    // The band test works in the root layer's coordinates, so the head goes from card to global to
    // root; without a root layer the global point is used as it is.
    if (root) design = root->to_local(design);
    return head_in_map_band(design);
}

// Converts two opposite corners rather than scaling the size, so the map zoom is included: a
// bubble 200 wide in card units on a card drawn at half size comes back 100 wide. Returns an empty
// rectangle when the member has no card.
Rect2 ChatterView::bubble_rect(int64_t registry_no, Vector2 size) const {
    MainScreen* s = screen();
    Control* card = s ? s->role_card(registry_no) : nullptr;
    if (!card) return Rect2();
    Vector2 head = default_head_position(card->get_size());
    Rect2 local = bubble_local_rect(head, size);
    Vector2 a = card->to_global(local.position), b = card->to_global(local.end());
    return Rect2(a, b - a);
}

float ChatterView::card_canvas_scale(Control* card) const {
    MainScreen* s = screen();
    Control* root = s ? s->root_layer() : nullptr;
    // Measures a 100-unit step along the card's x axis after conversion: if it comes out 50 long,
    // the scale is 0.5. Taking the length keeps the result right even for a rotated card.
    Vector2 a = card->to_global({0, 0}), b = card->to_global({100, 0});
    if (root) {
        a = root->to_local(a);
        b = root->to_local(b);
    }
    return (b - a).length() / 100.0f;
}

// Returns the new bubble, or null when any condition fails. Every refusal comes before the bubble
// joins the card, so a failed attempt leaves no node behind.
Control* ChatterView::show_for_person(const Dict& person) {
    MainScreen* s = screen();
    if (!s || bubble_count() >= static_cast<size_t>(CHATTER_MAX_ACTIVE) ||
        !s->main_time_ui_visible())
        return nullptr;
    int64_t no = person.get_int("registry_no", -1);
    // A missing registry number reads as -1 and is refused here, along with vacant posts and the
    // deceased.
    if (no < 0 || person.get_bool("vacant") || person.get_bool("deceased")) return nullptr;
    for (const auto& b : bubbles_)
        if (b.registry_no == no && b.node.valid()) return nullptr;
    if (!speaker_visible(no)) return nullptr;
    Control* card = s->role_card(no);
    // The words keep a readable size on screen however far the map is zoomed out, and the
    // board grows to hold them.
    auto text = centred_label("", bubble_font_size(card_canvas_scale(card)));
    text->set_name("Text");
    text->add_theme_color_override("font_color", Color::from_html(BUBBLE_TEXT_COLOR));
    text->add_theme_color_override("font_outline_color", Color::from_html(BUBBLE_TEXT_RIM));
    text->add_theme_constant_override("outline_size", 2);
    // The rectangles of the live bubbles are worked out afresh, since the cards under them may
    // have moved or been zoomed since they were shown.
    std::vector<Rect2> active;
    for (const auto& b : bubbles_)
        if (Control* n = b.node.get()) active.push_back(bubble_rect(b.registry_no, n->get_size()));
    std::string gender = person.get_string("gender", "男");
    // The line has to be chosen before the placement tests, because the board's size, and so its
    // rectangle, follows from the wrapped words. Any gender other than 女 draws from the 男 lines.
    std::string line =
        chatter_.pick_line(people::chatter_lines_for_gender(gender == "女" ? "女" : "男"));
    if (line.empty()) return nullptr;
    line = people::wrap_chatter_line(line);
    // Read after the overrides above, so the words are measured in the style they are drawn in.
    const TextStyle style = text->text_style();
    const Vector2 words{text_width(line, style), text_height(line, style, 100000.0f)};
    const Vector2 size = bubble_size_for_text(words);
    Rect2 mine = bubble_rect(no, size);
    if (bubble_overlaps(mine, active)) return nullptr;
    // A bubble never covers the right-hand shortcut column, and never lies under the HUD over
    // the map (the name plate, the power figure and its pill, the bulletin, the task strip),
    // its words cut there.
    if (Control* root = s->host().root_layer();
        root && mine.end().x > root->to_global({MAIN_RIGHT_SHORTCUT_X - 6.0f, 0}).x)
        return nullptr;
    if (Control* view = s->main_screen()) {
        // Brings the bubble's global rectangle into the main screen's own space, where the HUD
        // pieces are compared with it.
        const Rect2 at = view->get_global_transform().affine_inverse().xform_rect(mine);
        const FocusScene hud = s->hud_over_map();
        for (const std::vector<Rect2>* pieces :
             {&hud.hud_top, &hud.yielding, &hud.hud_bottom, &hud.hud_edges})
            for (const Rect2& piece : *pieces)
                if (piece.intersects(at)) return nullptr;
    }
    auto bubble = std::make_unique<Control>();
    bubble->set_size(size);
    auto back = std::make_unique<NinePatchRect>();
    back->set_name("Background");
    back->texture = ui::ui_texture("notice_panel");
    for (float& m : back->patch_margin) m = BUBBLE_PATCH_MARGIN;
    back->set_size(size);
    back->mouse_filter = MouseFilter::Ignore;
    bubble->add_child(std::move(back));
    text->set_rect(Rect2(BUBBLE_TEXT_LEAD, size - BUBBLE_TEXT_LEAD - BUBBLE_TEXT_TRAIL));
    text->set_text(line);
    bubble->add_child(std::move(text));
    bubble->set_name("Speech_" + std::to_string(no));
    bubble->mouse_filter = MouseFilter::Ignore;
    const Vector2 tip = bubble_tail_tip(size);
    // Puts the tail's tip on the head; with the pivot at the same point, the pop scaling grows the
    // bubble out of the head instead of shifting it.
    bubble->set_position(default_head_position(card->get_size()) - tip);
    bubble->pivot_offset = tip;
    bubble->z_as_relative = false;
    bubble->set_z_index(BUBBLE_LAYER);
    bubble->set_meta("main_map_skip_authored_scale", true);
    // Starts at the scale for zero elapsed time, so a frame drawn before the next advance doesn't
    // flash the bubble at full size.
    float s0 = bubble_pop_scale(0);
    bubble->set_scale({s0, s0});
    Control* raw = card->add_child(std::move(bubble));
    bubbles_.push_back({no, raw->weak_ref<Control>(), 0});
    // Recorded only once a bubble is really up; a refused attempt leaves the last speaker as it
    // was.
    chatter_.set_last_speaker(no);
    return raw;
}

void ChatterView::advance(double delta) {
    MainScreen* s = screen();
    // Leaving before the tick also holds the schedule still while the main time UI is hidden.
    if (!s || !s->main_time_ui_visible()) {
        clear_bubbles();
        return;
    }
    // Runs from the back so that erasing an entry doesn't shift the ones still to be visited.
    for (size_t i = bubbles_.size(); i-- > 0;) {
        Bubble& b = bubbles_[i];
        Control* n = b.node.get();
        Control* card = s->role_card(b.registry_no);
        // The parent test catches a rebuilt card: the member has a card again, but the bubble
        // still hangs on the old one and must go.
        if (!n || !card || n->get_parent() != card) {
            if (n) n->queue_free();
            bubbles_.erase(bubbles_.begin() + static_cast<long>(i));
            continue;
        }
        b.elapsed += std::max(0.0, delta);
        float scale = bubble_pop_scale(b.elapsed);
        n->set_scale({scale, scale});
        if (b.elapsed >= BUBBLE_LIFETIME) {
            n->queue_free();
            bubbles_.erase(bubbles_.begin() + static_cast<long>(i));
        }
    }
    if (!chatter_.tick(delta)) return;
    std::vector<int64_t> candidates;
    // Keeps each candidate's record by number, so the picked number leads back to the person
    // without a second roster search.
    std::unordered_map<int64_t, Dict> people;
    for (const Value& v : sect::get_roster(s->host().roster())) {
        Dict p = v.as_dict();
        int64_t no = p.get_int("registry_no", -1);
        if (p.empty() || p.get_bool("vacant") || p.get_bool("deceased") || !speaker_visible(no))
            continue;
        bool busy = false;
        for (const auto& b : bubbles_) busy = busy || (b.registry_no == no && b.node.valid());
        if (busy) continue;
        candidates.push_back(no);
        people[no] = p;
    }
    int64_t pick = chatter_.pick_speaker(candidates);
    // A negative pick means nobody can speak. show_for_person checks again and adds the tests for
    // overlap and HUD, so a tick may pass without a bubble.
    if (pick >= 0) show_for_person(people[pick]);
}

std::optional<Rect2> ChatterView::strip_rect() const {
    MainScreen* s = screen();
    if (!s) return std::nullopt;
    Control* frame = s->main_screen_control("SectNameFrame");
    if (!frame) return std::nullopt;
    // Both stay empty when the frame is not a textured TextureRect, and the strip is then placed
    // with no picture size or used area to go by.
    Vector2 tex;
    Rect2 used;
    if (auto* t = dynamic_cast<TextureRect*>(frame); t && t->texture) {
        tex = t->texture->size();
        used = ui::texture_used_rect(t->texture);
    }
    Rect2 rect = main_annual_bulletin_rect(frame->get_global_rect(), tex, used);
    // Only controls visible in the tree push the strip aside; a hidden shortcut or zoom button
    // takes no room.
    std::vector<Rect2> buttons;
    for (const SideShortcut& shortcut : side_shortcuts())
        if (Control* b = s->main_screen_control(shortcut.node); b && b->is_visible_in_tree())
            buttons.push_back(b->get_global_rect());
    for (const char* name : {"ZoomBar", "ZoomLabel", "ZoomPlusButton", "ZoomMinusButton"})
        if (Control* b = s->main_screen_control(name); b && b->is_visible_in_tree())
            buttons.push_back(b->get_global_rect());
    return bulletin_clear_of_buttons(rect, buttons);
}

std::optional<Rect2> ChatterView::bulletin_band() const {
    // A running strip answers with the rectangle it was given when built, even if the layout has
    // changed since; only a waiting message is measured afresh.
    if (Control* strip = bulletin_.get()) return strip->get_rect();
    MainScreen* s = screen();
    if (!s || s->host().state().get_array("annual_bulletins").empty()) return std::nullopt;
    return strip_rect();
}

void ChatterView::advance_bulletin(double delta) {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    Array queue = host.state().get_array("annual_bulletins");
    // One strip at a time: the first message in the queue gets a strip only when none is alive.
    // Without a place or a host node the message stays queued and is tried again on the next call.
    if (!bulletin_.valid() && !queue.empty()) {
        std::optional<Rect2> placed = strip_rect();
        Node* host_node = host.host_node();
        if (!placed || !host_node) return;
        const Rect2 rect = *placed;
        auto strip = std::make_unique<TextureRect>();
        strip->set_name("AnnualBulletin");
        strip->set_texture_path(BULLETIN_BACKGROUND);
        strip->stretch_mode = StretchMode::Scale;  // the strip may be narrowed between controls
        strip->ignore_texture_size = true;
        strip->set_rect(rect);
        strip->mouse_filter = MouseFilter::Ignore;
        strip->set_z_index(MAIN_LAYER_STATIC_UI);
        strip->set_meta("persistent_layout_canvas", true);
        auto clip = std::make_unique<Control>("Clip");
        clip->set_rect(Rect2(BULLETIN_CLIP_INSET_X, BULLETIN_CLIP_INSET_Y,
                             rect.size.x - 2 * BULLETIN_CLIP_INSET_X,
                             rect.size.y - 2 * BULLETIN_CLIP_INSET_Y));
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Ignore;
        auto line = centred_label(queue.get_string(0), BULLETIN_FONT_SIZE, HAlign::Left);
        // The strip's grain swallows thin ink at a small window: a paper rim holds it.
        ui::style_scene_label(line.get(), BULLETIN_FONT_SIZE, hex(BULLETIN_TEXT_COLOR),
                              hex(BULLETIN_TEXT_RIM_COLOR), 2);
        // Must come before the label's rectangle is set, which takes its starting x and width from
        // the scroll.
        bulletin_scroll_.configure(text_width(queue.get_string(0), line->text_style()),
                                   clip->get_size().x);
        line->set_rect(
            Rect2(bulletin_scroll_.x, 0, bulletin_scroll_.line_width, clip->get_size().y));
        // The weak references are taken as each child is added, because the unique pointers are
        // empty after the move.
        bulletin_label_ = clip->add_child(std::move(line))->weak_ref<Label>();
        strip->add_child(std::move(clip));
        bulletin_ = host_node->add_child(std::move(strip))->weak_ref<Control>();
    }
    Control* strip = bulletin_.get();
    if (!strip) return;
    // Hiding doesn't pause anything: the scroll below goes on in other views, so a bulletin can
    // run out unseen.
    strip->set_visible(host.view() == MainView::MAIN);
    // News, as the tournament lines are: where a card's words or head pass under the strip
    // (the map moved to a new member, or panned up), it fades until they move on, scrolling
    // on meanwhile.
    constexpr float FADE_PER_SECOND = 6.0f;
    // At 6 per second a full fade takes a sixth of a second; a frame of 1/60 s moves the alpha by
    // 0.1.
    const float step = static_cast<float>(std::max(0.0, delta)) * FADE_PER_SECOND;
    const bool under = s->card_words_or_head_meet(strip->get_global_rect());
    strip->modulate.a = std::clamp(strip->modulate.a + (under ? -step : step), 0.0f, 1.0f);
    bulletin_scroll_.advance(delta);
    if (Label* l = bulletin_label_.get()) l->set_position({bulletin_scroll_.x, 0});
    if (bulletin_scroll_.finished) {
        strip->queue_free();
        // Clearing the reference at once lets the next call build the next message's strip,
        // whenever the queued free takes effect.
        bulletin_.reset();
        if (!queue.empty()) queue.erase_at(0);
    }
}

}  // namespace veltmar::main_screen
