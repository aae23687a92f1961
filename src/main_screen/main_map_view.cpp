/*
 * Builds the sect map: role cards on their chart slots, connectors behind them, card effects and
 * the zoom rail. build() makes the layers, then begin_member_chain() measures a card, lays out the
 * chart and hands it to the screen, and place_cards() turns chart entries into cards within a time
 * budget until it returns true. Cards, connectors and running tweens pass between maps through a
 * CardStock, filled by stock_cards() or make_cards_ahead() and drawn on by take_stocked().
 * Numbered persons are tracked in role_cards_ and records_ by registry number, and the later
 * refreshes and chart checks rely on both. Portraits are decoded on a worker, while nodes and
 * textures are made by the caller.
 */
#include "main_screen/main_map_view.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/effects/canvas_effects.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"
#include "main_screen/map_zoom_rules.h"
#include "main_screen/role_card_rules.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "platform/frame_budget.h"
#include "platform/worker_thread.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "ui/covered_text.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

// The handle and the two buttons sit at 32, above the label at 31 and the bar and progress at 30,
// and they alone stop the pointer. The other rows let it pass, so the rail's pictures don't block
// the map. MAP_ORDER names the same seven controls, so a control added to one table belongs in the
// other too.
constexpr LayerRow MAP_LAYERS[] = {
    {"MapArea", MAIN_LAYER_MAP, PointerInput::PASSES}, {"ZoomBar", 30, PointerInput::PASSES},
    {"ZoomProgress", 30, PointerInput::PASSES},        {"ZoomLabel", 31, PointerInput::PASSES},
    {"ZoomHandle", 32, PointerInput::STOPS},           {"ZoomPlusButton", 32, PointerInput::STOPS},
    {"ZoomMinusButton", 32, PointerInput::STOPS}};
constexpr const char* MAP_ORDER[] = {"MapArea",    "ZoomBar",        "ZoomProgress",   "ZoomLabel",
                                     "ZoomHandle", "ZoomPlusButton", "ZoomMinusButton"};

// A map card for the person in the seat, not yet on a layer.
std::unique_ptr<Control> make_map_card(MainScreenHost& host, const Dict& person,
                                       const std::string& post, Vector2 slot) {
    // Declared before the card is made, so that it is in force during make_node_card() and lasts
    // until the function returns.
    ui::PortraitsHeldAtQuarter quarter;
    std::unique_ptr<Control> card = ui::make_node_card(
        host, person.get_string("name"), post,
        role_card_income_text(person, host.monthly_income(person)), true, person);
    ui::place_main_map_role_card(card.get(), slot);
    return card;
}

// Reads the card's picture size and visible bounds from the metadata its placement left, falling
// back to 325 by 299. The inset is half the height the visible part leaves unused: a visual height
// of 299 with visible bounds 279 high gives (299 - 279) / 2 = 10. Bounds taller than the picture
// give 0, not a negative inset.
sect::MapCardGeometry geometry_of(const Control* probe) {
    sect::MapCardGeometry geometry;
    Vector2 visual = probe->get_meta("visual_size").as_vector2({325, 299});
    Rect2 bounds = probe->get_meta("visible_bounds").as_rect2(Rect2(0, 0, 325, 299));
    geometry.width = visual.x;
    geometry.height = visual.y;
    geometry.vertical_inset = std::max(0.0f, (visual.y - bounds.size.y) / 2.0f);
    return geometry;
}

// A card's bubble, level-up picture and rising gains stay within twice its size around it:
// past that the frame's draw skips the card.
void bound_card_drawing(Control* card) {
    // The longer side decides: a card of 325 by 299 gets a reach of 650. It is worked out from the
    // size at this moment, so it has to be called after the card is placed.
    const Vector2 size = card->get_size();
    card->set_draw_reach(2.0f * std::max(size.x, size.y));
}

// Adds two nodes for each bar: the outline rectangle, then the narrower line one z step above it.
// Both ignore the mouse, so that a press on a connector reaches what lies under it, and both have
// a reach of 0 because they draw nothing outside their own rectangle.
void add_connector_to(Control* layer, const Rect2& outline) {
    auto out = std::make_unique<ColorRect>(hex(sect::CONNECTOR_OUTLINE_COLOR));
    out->set_rect(outline);
    out->set_draw_reach(0.0f);
    out->mouse_filter = MouseFilter::Ignore;
    layer->add_child(std::move(out));
    // The line is the grain tinted with the line colour (one shared picture for every bar);
    // without the picture, the plain colour.
    std::unique_ptr<Control> line;
    auto grained = std::make_unique<TextureRect>();
    // The result of loading the path picks the branch. When it fails, the half-made TextureRect is
    // dropped at the end of the function and a plain ColorRect takes its place, so a bar has a
    // line either way.
    if (grained->set_texture_path(sect::CONNECTOR_GRAIN_PATH)) {
        grained->set_name("ConnectorLine");
        grained->ignore_texture_size = true;
        grained->stretch_mode = StretchMode::Tile;
        grained->self_modulate = hex(sect::CONNECTOR_LINE_COLOR);
        line = std::move(grained);
    } else {
        line = std::make_unique<ColorRect>(hex(sect::CONNECTOR_LINE_COLOR));
    }
    // The line's rectangle is derived from the outline's, so moving or resizing a bar means
    // changing the outline alone.
    line->set_rect(sect::connector_line_rect(outline));
    line->set_draw_reach(0.0f);
    line->set_z_index(1);
    line->mouse_filter = MouseFilter::Ignore;
    layer->add_child(std::move(line));
}

// The chart's bars and bows on `layer`.
void fill_connectors(Control* layer, const sect::ChartLayout& chart) {
    // Bars go in first and bows after them; z index 3 puts a bow over the lines at 1 where bars
    // meet.
    for (const Rect2& bar : chart.bars) add_connector_to(layer, bar);
    for (const auto& bow : chart.bows) {
        if (!bow.visible) continue;
        auto knot = std::make_unique<TextureRect>();
        knot->set_name("ConnectorBow");
        knot->set_meta("connector_bow", true);
        knot->ignore_texture_size = true;
        knot->stretch_mode = StretchMode::KeepAspectCentered;
        knot->set_texture_path("美术素材/UI控件/主界面/蝴蝶结.png");
        Vector2 size{sect::CONNECTOR_BOW_WIDTH, sect::CONNECTOR_BOW_HEIGHT};
        // The chart gives a bow's centre, while a rectangle starts at its corner, hence the half
        // size taken off. A centre at (400, 300) with a size of 40 by 30 would start at (380,
        // 285).
        knot->set_rect(Rect2(bow.center - size * 0.5f, size));
        knot->set_draw_reach(0.0f);
        knot->set_z_index(3);
        knot->mouse_filter = MouseFilter::Ignore;
        // The layer also notes each visible bow under a key made from its centre, so a bow can be
        // looked up on the layer without walking its children.
        layer->set_meta(sect::connector_bow_key(bow.center), true);
        layer->add_child(std::move(knot));
    }
}

// The layer comes without a size, since a layer made ahead has no map yet. build() and
// mend_chart() set the size themselves, and build_connectors() gives a reused layer the size of
// the one it replaces.
std::unique_ptr<Control> make_connector_layer() {
    auto connectors = std::make_unique<Control>("ConnectorLayer");
    connectors->mouse_filter = MouseFilter::Ignore;
    connectors->set_z_index(MAIN_LAYER_CONNECTORS);
    return connectors;
}

// A placed card to another slot: its placement only moves with the slot.
void move_card_to_slot(Control* card, Vector2 slot) {
    // Without a stored slot there is nothing to measure the move from, so the card goes through
    // the full placement.
    if (!card->has_meta("slot_position")) {
        ui::place_main_map_role_card(card, slot);
        return;
    }
    // Only the difference is applied, which keeps whatever offset and scale the placement gave the
    // card. From slot (100, 200) to (140, 200) the difference is (40, 0), so the position and both
    // stored centres move 40 to the right. The metadata must move along, or the next move would
    // start from the old slot.
    const Vector2 by = slot - card->get_meta("slot_position").as_vector2();
    if (by == Vector2()) return;
    card->set_position(card->get_position() + by);
    card->set_meta("slot_position", slot);
    for (const char* key : {"slot_center", "visible_center"})
        card->set_meta(key, card->get_meta(key).as_vector2() + by);
}

// The light's visibility serves as the record of whether the card was last shown as ready. A card
// without the light node counts as not ready.
bool light_on(const Control* card) {
    auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect");
    return light && light->is_visible();
}

}  // namespace

// Decodes portrait files on a worker, in the order the cards want them; the main thread
// takes each image and makes it a texture. One worker: with three, their memory mapped and
// unmapped around every picture held the main thread's page faults, and a frame making
// cards took 10-18 ms of wall time for 5-7 of work; one keeps ahead of the cards nearly as
// well.
inline constexpr size_t PORTRAIT_DECODE_WORKERS = 1;

// Requests and results live in a Shared block owned jointly by this object and the worker's
// function, so the block lasts as long as either of them. Its paths, images and done vectors run
// in parallel: one index means one picture in each of them.
class CardStock::PortraitDecoder {
  public:
    // The three vectors get their final length before a worker starts and are not resized
    // afterwards; run() depends on this, because it reads paths.size() without the lock. A worker
    // that fails to start is not kept, and an empty list of paths starts none.
    explicit PortraitDecoder(std::vector<std::string> paths) : shared_(std::make_shared<Shared>()) {
        shared_->paths = std::move(paths);
        shared_->images.resize(shared_->paths.size());
        shared_->done.resize(shared_->paths.size(), false);
        const size_t count = std::min<size_t>(PORTRAIT_DECODE_WORKERS, shared_->paths.size());
        for (size_t i = 0; i < count; ++i) {
            auto worker = std::make_unique<platform::WorkerThread<bool>>();
            if (worker->start([shared = shared_] {
                    shared->run();
                    return true;
                }))
                workers_.push_back(std::move(worker));
        }
    }
    // Raising the flag makes run() stop before its next picture. A decode already under way is
    // carried to its end, since the flag is tested only between pictures.
    ~PortraitDecoder() { shared_->cancelled.store(true); }

    enum class Take { READY, PENDING, UNKNOWN };
    // The decoded image of `path` (empty when it did not decode), once; UNKNOWN for a path
    // not asked for or taken already.
    Take take(const std::string& path, Image& image) {
        // With no worker running, no picture would ever become done. UNKNOWN rather than PENDING
        // lets make_cards_ahead() go on to the card instead of coming back to it forever.
        if (workers_.empty()) return Take::UNKNOWN;
        std::lock_guard lock(shared_->mutex);
        for (size_t i = 0; i < shared_->paths.size(); ++i) {
            if (shared_->paths[i] != path) continue;
            // A listed picture that is still waiting or being decoded is PENDING, and the caller
            // is expected to ask again later.
            if (!shared_->done[i]) return Take::PENDING;
            image = std::move(shared_->images[i]);
            // Emptying the path is what makes a result available only once: a second call for the
            // same path no longer finds it and gets UNKNOWN. The worker has finished with this
            // entry by then, since done was set after its last use of the path.
            shared_->paths[i].clear();
            return Take::READY;
        }
        return Take::UNKNOWN;
    }

  private:
    struct Shared {
        std::vector<std::string> paths;
        std::vector<Image> images;
        std::vector<bool> done;
        std::mutex mutex;
        std::atomic<size_t> next{0};
        std::atomic<bool> cancelled{false};
        void run() {
            // The atomic counter hands each index to one worker, in list order, so the pictures
            // wanted first are decoded first. The cancel flag is looked at before each decode.
            for (size_t i = next++; i < paths.size() && !cancelled.load(); i = next++) {
                std::string path;
                {
                    // The path is copied under the lock and the decode runs outside it. Holding
                    // the lock through image_decode_file() would make take() wait on the main
                    // thread for a whole picture.
                    std::lock_guard lock(mutex);
                    path = paths[i];
                }
                Image image;
                // A path that does not resolve leaves the image empty but is still marked done
                // below. Otherwise take() would report PENDING for it without end and the cards
                // after it would not be made.
                if (ResolvedPath r = resolve_asset_path(path); r.ok)
                    image = image_decode_file(r.path);
                std::lock_guard lock(mutex);
                images[i] = std::move(image);
                done[i] = true;
            }
        }
    };
    std::shared_ptr<Shared> shared_;
    std::vector<std::unique_ptr<platform::WorkerThread<bool>>> workers_;
};

// Drops cards, tweens, connectors and any work under way ahead, so the next make_cards_ahead()
// begins with a new layout. The measured geometry stays, because it is checked against the
// leader's look before each use and holds as long as that look does.
void CardStock::clear() {
    cards.clear();
    animations.clear();
    connectors.reset();
    ahead.reset();
    ahead_next = 0;
    ahead_listed = false;
    portraits.reset();
    keep_texture_reads(false);
}

// A stock may be destroyed halfway through make_cards_ahead(), with the texture cache still told
// to keep what is read. This gives that hold back.
CardStock::~CardStock() {
    keep_texture_reads(false);
}

void CardStock::keep_texture_reads(bool keep) {
    // Only a change of state reaches the cache, so clear(), the destructor and the end of
    // make_cards_ahead() can each release the hold without checking whether it is still on.
    if (keep == keeping_reads) return;
    keeping_reads = keep;
    texture_cache().keep_reads(keep);
}

MainMapView::MainMapView(MainScreen& screen) : MainScreenPart(MAIN_MAP_PART, screen) {}

// With cards_later the chart and connectors are laid out here but the cards are left out; the
// caller then has to call place_cards() until it returns true. Without it the cards are asked for
// in this same call. Does nothing when the screen has no root layer.
void MainMapView::build(bool cards_later) {
    MainScreen* s = screen();
    Control* root = s ? s->root_layer() : nullptr;
    if (!root) return;
    Control* area = s->main_screen_control("MapArea");
    // A layout's own MapArea is used when there is one. Otherwise one is made at index 0, so that
    // it comes before the root's other children.
    if (!area) {
        auto made = std::make_unique<Control>("MapArea");
        made->mouse_filter = MouseFilter::Ignore;
        area = root->add_child_at(std::move(made), 0);
    }
    area->set_rect(Rect2(0, 0, 750, 1334));
    // Cards and connectors may lie far outside the 750 by 1334 area once the map is dragged or
    // zoomed; clipping cuts them off at its edge.
    area->clip_contents = true;
    map_area_ = area->weak_ref<Control>();

    // This layer carries the zoom and the drag: reposition() sets its position and scale, and the
    // cards below it keep their slot coordinates. It can stay 1 by 1, because its children are
    // placed by their own rectangles.
    auto layer = std::make_unique<Control>("MapLayer");
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_size({1, 1});
    Control* map_layer = area->add_child_at(std::move(layer), 0);
    map_layer_ = map_layer->weak_ref<Control>();
    reposition();  // against the chart laid out last

    // A map built ahead runs no decorations until it shows.
    if (!cards_later) s->attach_decorations(area);

    std::unique_ptr<Control> connectors = make_connector_layer();
    connectors->set_size({1800, sect::connector_layer_height(s->map_content_height())});
    connector_layer_ = map_layer->add_child_at(std::move(connectors), 0)->weak_ref<Control>();

    // Opened before the chart is laid out and held to the end of build(), so the layout and any
    // cards placed here share one calculation scope.
    sect::RosterCalculationScope scope(s->host().roster());
    begin_member_chain();
    if (!cards_later) place_cards(-1);
}

// Continues from next_card_, which lasts between calls. Returns true when the chart has no cards
// left to place, or when there is no screen or layer to place them on, and false when another call
// is needed. The tidying at the end runs only in the call that finishes.
bool MainMapView::place_cards(int64_t budget_usec) {
    MainScreen* s = screen();
    Control* map_layer = map_layer_.get();
    if (!s || !map_layer) return true;
    platform::FrameBudget budget(budget_usec);
    const std::vector<sect::ChartCard>& cards = s->chart().cards;
    {
        sect::RosterCalculationScope scope(s->host().roster());
        // Remembering where this call began lets the first card through without asking the budget.
        // Even a budget already spent places one card per call, so repeated calls reach the end.
        for (const size_t first = next_card_; next_card_ < cards.size();) {
            if (next_card_ > first && !budget.may_go_on()) break;
            place_card(cards[next_card_++]);
        }
    }
    // Leaving here keeps the stock whole, because the cards still to be placed may be in it.
    if (next_card_ < cards.size()) return false;
    // What was not used goes; so do the effects of cards that went.
    s->card_stock().cards.clear();
    // Has to follow the clearing of the stock: destroying the unused cards is what makes the ids
    // of their lights and badges invalid, and the entries are found by that.
    std::erase_if(card_animations_,
                  [](const auto& entry) { return !Node::is_instance_id_valid(entry.first); });
    // The connectors go back to the front of the child list, ahead of the cards added since.
    if (Control* c = connector_layer_.get()) map_layer->move_child(c, 0);
    // Repeated here because build() first positioned the layer against the previous chart, and the
    // offset's limits depend on the cards of the current one.
    reposition();
    return true;
}

// Applies only to a screen that has its own main screen layout; without one it returns and the z
// indexes set while building stand.
void MainMapView::apply_layers() {
    MainScreen* s = screen();
    if (!s || !s->main_screen()) return;
    set_layer(s->main_screen(), MAIN_LAYER_MAP);
    MainScreenPart::apply_layers(MAP_LAYERS, MAP_ORDER);
}

// Makes the card and gives it to the map layer, which owns it from then on; the pointer returned
// is only borrowed. Null when there is no layer or screen.
Control* MainMapView::make_card(const Dict& person, const std::string& post, Vector2 slot) {
    MainScreen* s = screen();
    Control* layer = map_layer_.get();
    if (!layer || !s) return nullptr;
    Control* card = layer->add_child(make_map_card(s->host(), person, post, slot));
    card->set_z_index(MAIN_LAYER_ROLE_CARD);
    return card;
}

// An expelled member's seat: the slot's background and the first realm badge, greyed, with
// no name, post or income and no tap; the next recruit refills it.
Control* MainMapView::add_expelled_slot_card(const sect::ChartCard& c) {
    MainScreen* s = screen();
    Control* layer = map_layer_.get();
    if (!layer || !s) return nullptr;
    std::unique_ptr<Control> made =
        ui::make_node_card(s->host(), "", "", "", true, Dict{{"deceased", true}}, true, false);
    made->set_name("ExpelledVacancyCard");
    made->set_meta("expelled_seat", true);
    // Hides the preview's parts except the background and the realm tag. A part added to the card
    // later is therefore hidden here too unless its name is added to the test.
    if (auto* preview = made->get_node_as<Control>("CharacterPreview")) {
        for (const auto& child : preview->children())
            if (auto* part = child->as_control())
                part->set_visible(part->get_name() == "RoleBg" || part->get_name() == "RealmTag");
        // The background is looked for in three places: the record in the seat, then the expelled
        // person's record, then the normal template, so the seat has a picture even when neither
        // record names one.
        std::string background = c.person.get_string("background_path");
        if (background.empty()) background = c.expelled.get_string("background_path");
        if (background.empty())
            background = std::string(people::ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH);
        if (auto* bg = preview->get_node_as<TextureRect>("RoleBg")) {
            bg->set_texture_path(background);
            set_subtree_saturation(bg, 0.0f);
        }
        if (auto* realm = preview->get_node_as<TextureRect>("RealmTag")) {
            realm->set_texture(ui::ui_texture("realm_badge_1"));
            set_subtree_saturation(realm, 0.0f);
        }
        // Stored as an instance id rather than a pointer, so a reader can find out whether the
        // label still exists.
        if (auto* level = preview->get_node_as<Label>("LevelBadge"))
            made->set_meta("level_badge", static_cast<int64_t>(level->get_instance_id()));
    }
    // Nothing outside the picture: the card's own labels stay empty and hidden.
    for (const auto& child : made->children())
        if (auto* label = dynamic_cast<Label*>(child.get())) label->hide();
    ui::place_main_map_role_card(made.get(), c.slot);
    Control* card = layer->add_child(std::move(made));
    card->set_z_index(MAIN_LAYER_ROLE_CARD);
    bound_card_drawing(card);
    return card;
}

// Without a connector layer the bar goes straight onto the map layer, and without either it is
// skipped.
void MainMapView::add_connector(const Rect2& outline) {
    Control* layer = connector_layer_.get();
    if (!layer) layer = map_layer_.get();
    if (layer) add_connector_to(layer, outline);
}

// Measures by putting a leader's card on the map layer, reading it and taking it off again at
// once. The result is kept in the stock under the card's look, so later calls cost only the making
// of the look string. Without a layer the default geometry is returned and not stored, so a later
// call can still measure.
sect::MapCardGeometry MainMapView::measure_cards(CardStock& stock) {
    MainScreen* s = screen();
    sect::MapCardGeometry geometry;
    if (!s) return geometry;
    Dict& leader = s->host().roster().leader;
    // The inset of the card art decides where connectors meet the cards; a card of the same
    // look measures the same.
    std::string look = ui::role_card_look(leader, sect::LEADER_POST);
    if (stock.geometry && stock.geometry_look == look) return *stock.geometry;
    if (Control* probe = make_card(leader, sect::LEADER_POST, {0, 0})) {
        geometry = geometry_of(probe);
        // remove_child() hands ownership back and reset() destroys the probe here, so it doesn't
        // stay on the map as a second leader's card.
        probe->get_parent()->remove_child(probe).reset();
        stock.geometry = geometry;
        stock.geometry_look = look;
    }
    return geometry;
}

// Returns a stocked card only if it stands for the same record and the look matches; otherwise
// null, and the caller makes a new one. A refused entry stays in the stock until place_cards()
// clears it. effects_due is written only when a card is found, so the caller's starting value
// holds in the other cases.
Control* MainMapView::take_stocked(CardStock& stock, const Dict& person, const std::string& look,
                                   Vector2 slot, bool& effects_due) {
    auto it = stock.cards.find(person.get_int("registry_no", -1));
    Control* layer = map_layer_.get();
    if (it == stock.cards.end() || !layer) return nullptr;
    CardStock::Entry& e = it->second;
    if (!e.card || !e.person.same(person) || e.look != look) return nullptr;
    MainScreen* s = screen();
    // A card made ahead has its effects set up anyway; only a kept one asks for the light.
    effects_due = e.effects_pending ||
                  e.ready != (!person.get_bool("vacant") && !person.get_bool("deceased") && s &&
                              s->host().breakthrough_ready(person));
    // The fallback of -1e9 is no real slot, so a card without a stored slot compares as different
    // and is placed.
    if (e.card->get_meta("slot_position").as_vector2({-1e9f, -1e9f}) != slot)
        ui::place_main_map_role_card(e.card.get(), slot);
    Control* card = layer->add_child(std::move(e.card));
    card->set_z_index(MAIN_LAYER_ROLE_CARD);
    // Erased only after the card has been moved out, because e refers into this entry.
    stock.cards.erase(it);
    return card;
}

// Reuses the stocked connectors when bars and bows equal the new chart's, and otherwise fills the
// fresh layer. Equality is exact and in order, so a single moved bar means laying them again.
void MainMapView::build_connectors(CardStock& stock, const sect::ChartLayout& chart) {
    // Moved out of the stock at once, so connectors that don't fit are destroyed when the function
    // returns instead of waiting for a later build.
    std::unique_ptr<Control> kept = std::move(stock.connectors);
    Control* fresh = connector_layer_.get();
    auto same_bow = [](const sect::ChartBow& a, const sect::ChartBow& b) {
        return a.center == b.center && a.visible == b.visible;
    };
    if (kept && fresh && fresh->get_parent() && stock.connector_bars == chart.bars &&
        std::equal(chart.bows.begin(), chart.bows.end(), stock.connector_bows.begin(),
                   stock.connector_bows.end(), same_bow)) {
        // Parent, index and size are read before the fresh layer is removed, since removing it
        // destroys it. The kept layer then takes over its place in the child order and its size,
        // and connector_layer_ must be pointed at it.
        Node* parent = fresh->get_parent();
        int index = fresh->get_index();
        Vector2 size = fresh->get_size();
        parent->remove_child(fresh).reset();
        Control* layer = parent->add_child_at(std::move(kept), index);
        layer->set_size(size);
        connector_layer_ = layer->weak_ref<Control>();
        return;
    }
    if (Control* layer = connector_layer_.get()) {
        fill_connectors(layer, chart);
    } else {
        for (const Rect2& bar : chart.bars) add_connector(bar);
    }
}

// The order matters: the card's measure goes into the layout, the chart must be set before
// build_connectors() reads it, and next_card_ returns to 0 so that place_cards() starts at the new
// chart's first card.
void MainMapView::begin_member_chain() {
    MainScreen* s = screen();
    if (!s) return;
    role_cards_.clear();
    // The count goes up when the tracked cards change or are redrawn, here because the list was
    // just emptied. Code that changes role_cards_ or a card's look should raise it as well.
    ++card_changes_;
    records_.clear();
    next_card_ = 0;
    CardStock& stock = s->card_stock();
    sect::SectRoster& roster = s->host().roster();
    sect::MapCardGeometry geometry = measure_cards(stock);
    s->set_chart(sect::build_member_chain_layout(roster, geometry));
    build_connectors(stock, s->chart());
    // The kept cards' looping effects come along with them.
    card_animations_.merge(stock.animations);
}

// Puts one chart entry on the map, from the stock if it fits and newly made otherwise. Only
// persons with a registry number above 0 are tracked; an expelled seat or an unnumbered card is
// shown but cannot be reached through role_card().
void MainMapView::place_card(const sect::ChartCard& c) {
    MainScreen* s = screen();
    if (!s) return;
    if (c.kind == sect::ChartCardKind::ExpelledSeat) {
        add_expelled_slot_card(c);
        return;
    }
    int64_t no = c.person.get_int("registry_no", -1);
    std::string look = ui::role_card_look(c.person, c.post);
    // Starts as true because a newly made card still needs its light and badge set. take_stocked()
    // may turn it off for a kept card whose readiness has not changed, which leaves the running
    // tweens undisturbed.
    bool effects_due = true;
    Control* card =
        no > 0 ? take_stocked(s->card_stock(), c.person, look, c.slot, effects_due) : nullptr;
    if (!card) card = make_card(c.person, c.post, c.slot);
    if (card) bound_card_drawing(card);
    ++card_changes_;
    if (card && no > 0) {
        role_cards_[no] = card->weak_ref<Control>();
        // The post stored is the seat's, taken from the chart. refresh_card() uses it for the
        // title, and stock_cards() carries the look on to the next build.
        records_[no] = {c.person, look, c.post};
        if (effects_due) refresh_breakthrough_button(card, c.person);
    }
}

// Lays the chart out again from the roster and compares it with the one shown. True means the
// cards on the map can stay where they are; false means the caller must mend or rebuild. While
// cards are still being placed it returns false, since the map is not complete enough to judge.
bool MainMapView::chart_still_fits() {
    MainScreen* s = screen();
    if (!s || !map_layer_.get() || next_card_ < s->chart().cards.size()) return false;
    sect::SectRoster& roster = s->host().roster();
    // The measure of the leader's card as it looks now (kept while its look stands).
    const sect::MapCardGeometry geometry = measure_cards(s->card_stock());
    sect::RosterCalculationScope scope(roster);
    sect::ChartLayout now = sect::build_member_chain_layout(roster, geometry);
    const sect::ChartLayout& shown = s->chart();
    // Totals and bars are compared first, so that most of the work is skipped when the shape
    // differs. Equal sizes are also what allows the loops below to index both charts with one i.
    if (now.cards.size() != shown.cards.size() || now.bars != shown.bars ||
        now.leader_slot != shown.leader_slot || now.content_height != shown.content_height ||
        now.bows.size() != shown.bows.size())
        return false;
    for (size_t i = 0; i < now.bows.size(); ++i)
        if (now.bows[i].center != shown.bows[i].center ||
            now.bows[i].visible != shown.bows[i].visible)
            return false;
    for (size_t i = 0; i < now.cards.size(); ++i) {
        const sect::ChartCard& a = now.cards[i];
        const sect::ChartCard& b = shown.cards[i];
        if (a.kind != b.kind || a.post != b.post || a.slot != b.slot ||
            a.department != b.department || a.guard_index != b.guard_index)
            return false;
        if (a.kind == sect::ChartCardKind::ExpelledSeat) {
            if (!a.person.same(b.person) || !a.expelled.same(b.expelled)) return false;
            continue;
        }
        const int64_t no = a.person.get_int("registry_no", -1);
        if (no <= 0) {
            // A card without a number shows this very record.
            if (b.person.get_int("registry_no", -1) > 0 || !a.person.same(b.person)) return false;
            continue;
        }
        // For a numbered person the identity is enough; a change in looks alone does not make the
        // chart unfit.
        if (!people::same_person_identity(a.person, b.person)) return false;
        // Its look is the refresh's to mend, as at a month's end on the map.
        if (!records_.count(no) || !role_cards_.count(no)) return false;
    }
    // The new layout replaces the shown one although they agree in shape, so that the chart's
    // records are those the roster holds now.
    s->set_chart(std::move(now));
    return true;
}

// Persons only come: the untracked seats (expelled, unnumbered) stand as shown, every shown
// person keeps a seat. The newcomers' cards are made, the others move to their seats, a card
// whose seat's post changed has its title mended at once (the rest of its looks the refresh's,
// as at a month's end), the connectors are laid again when they changed.
bool MainMapView::mend_chart() {
    // Returns false when the change is more than newcomers, or when a card has gone. The checks
    // come before the first change to the cards, so a refusal leaves the map as it was and the
    // caller can rebuild.
    MainScreen* s = screen();
    Control* map_layer = map_layer_.get();
    if (!s || !map_layer || next_card_ < s->chart().cards.size()) return false;
    sect::SectRoster& roster = s->host().roster();
    const sect::MapCardGeometry geometry = measure_cards(s->card_stock());
    sect::RosterCalculationScope scope(roster);
    sect::ChartLayout now = sect::build_member_chain_layout(roster, geometry);
    const sect::ChartLayout& shown = s->chart();
    // Untracked entries have no record to match by number, so they are compared in order, one by
    // one, and must keep their slots.
    const auto untracked = [](const sect::ChartCard& c) {
        return c.kind == sect::ChartCardKind::ExpelledSeat ||
               c.person.get_int("registry_no", -1) <= 0;
    };
    std::vector<const sect::ChartCard*> shown_untracked, now_untracked;
    for (const sect::ChartCard& c : shown.cards)
        if (untracked(c)) shown_untracked.push_back(&c);
    size_t kept = 0;
    for (const sect::ChartCard& c : now.cards) {
        if (untracked(c))
            now_untracked.push_back(&c);
        else if (records_.count(c.person.get_int("registry_no", -1)))
            ++kept;
    }
    // With 10 persons shown and 12 numbered now, kept is 10: it equals the records and differs
    // from 12, so two newcomers are added. If one left and one came, kept is 9 against 10 records
    // and the mend is refused. If nobody came, kept equals the numbered count and there is nothing
    // to add.
    if (kept != records_.size() || kept == now.cards.size() - now_untracked.size() ||
        shown_untracked.size() != now_untracked.size())
        return false;
    for (size_t i = 0; i < now_untracked.size(); ++i) {
        const sect::ChartCard& a = *now_untracked[i];
        const sect::ChartCard& b = *shown_untracked[i];
        if (a.kind != b.kind || a.slot != b.slot || !a.person.same(b.person) ||
            !a.expelled.same(b.expelled))
            return false;
    }
    // Tested for the whole map before the loop below, which uses each card pointer without a check
    // and must not stop halfway.
    for (const auto& [no, ref] : role_cards_)
        if (!ref.valid()) return false;
    for (const sect::ChartCard& c : now.cards) {
        if (untracked(c)) continue;
        const int64_t no = c.person.get_int("registry_no", -1);
        auto record = records_.find(no);
        if (record == records_.end()) {
            // place_card() also enters the newcomer in role_cards_ and records_, so it needs
            // nothing more here.
            place_card(c);
            continue;
        }
        Control* card = role_cards_[no].get();
        move_card_to_slot(card, c.slot);
        // The record's post and look change together with the title. Were the look left behind, a
        // later build would compare the wrong string and throw away a card that fits.
        if (record->second.post != c.post) {
            record->second.post = c.post;
            record->second.look = ui::role_card_look(record->second.person, c.post);
            if (auto* role = card->get_node_as<Label>("CharacterPreview/RoleLabel"))
                role->set_text(role_card_title(c.post, record->second.person));
        }
    }
    // Must be worked out before set_chart() below, because shown refers to the screen's own chart,
    // which that call replaces.
    const bool same_connectors =
        now.bars == shown.bars &&
        std::equal(now.bows.begin(), now.bows.end(), shown.bows.begin(), shown.bows.end(),
                   [](const sect::ChartBow& a, const sect::ChartBow& b) {
                       return a.center == b.center && a.visible == b.visible;
                   });
    if (Control* old = connector_layer_.get(); old && !same_connectors) {
        std::unique_ptr<Control> connectors = make_connector_layer();
        connectors->set_size({1800, sect::connector_layer_height(now.content_height)});
        fill_connectors(connectors.get(), now);
        const int index = old->get_index();
        // Hidden at once because queue_free() removes the node only later, and until then both
        // sets of connectors would be drawn. The new layer goes in at the old one's index, which
        // keeps its place in the child order.
        old->hide();
        old->queue_free();
        connector_layer_ =
            map_layer->add_child_at(std::move(connectors), index)->weak_ref<Control>();
    }
    s->set_chart(std::move(now));
    // The newcomers were placed without moving next_card_. Setting it to the end tells
    // place_cards() that nothing is left and lets chart_still_fits() and mend_chart() work again.
    next_card_ = s->chart().cards.size();
    reposition();
    return true;
}

// Takes the tracked cards, the connectors and their tweens off this map into the stock for the
// next one. A card that has gone or has no record is passed over. Afterwards the map tracks no
// cards, so it should be called only when this map is about to be replaced.
void MainMapView::stock_cards(CardStock& stock) {
    for (auto& [no, ref] : role_cards_) {
        Control* card = ref.get();
        auto record = records_.find(no);
        if (!card || record == records_.end() || !card->get_parent()) continue;
        CardStock::Entry e;
        e.person = record->second.person;
        e.look = record->second.look;
        // Notes what the card shows, not what the person is now; take_stocked() compares the two
        // to see whether the light must change.
        e.ready = light_on(card);
        // Bubbles, level-ups and rising gains end with the map that showed them.
        for (const auto& child : card->children()) {
            std::string_view name = child->get_name();
            if (name.starts_with("Speech_") || name.starts_with("MainRoleUpgrade") ||
                name.starts_with("MonthlySpiritGain"))
                child->queue_free();
        }
        // remove_child() returns an owner of the plain Node type. Releasing it and casting passes
        // the same node on to the stock's Control pointer, with one owner throughout.
        std::unique_ptr<Node> taken = card->get_parent()->remove_child(card);
        e.card.reset(static_cast<Control*>(taken.release()));
        stock.cards[no] = std::move(e);
    }
    role_cards_.clear();
    ++card_changes_;
    records_.clear();
    if (Control* connectors = connector_layer_.get(); connectors && connectors->get_parent()) {
        std::unique_ptr<Node> taken = connectors->get_parent()->remove_child(connectors);
        stock.connectors.reset(static_cast<Control*>(taken.release()));
        if (MainScreen* s = screen()) {
            // The bars and bows are stored beside the layer because build_connectors() compares
            // them with the new chart before it reuses it.
            stock.connector_bars = s->chart().bars;
            stock.connector_bows = s->chart().bows;
        }
    }
    // The tweens are keyed by the instance id of the light or badge, which stays the same when the
    // card moves to another parent, so the entries still match on the next map.
    stock.animations.merge(card_animations_);
    card_animations_.clear();
}

namespace {

// The picture a card's portrait shows (as `ui::configure_role_card_portrait` picks it).
std::string card_portrait_path(const Dict& person) {
    return people::shown_portrait_card_path(person);
}

}  // namespace

// Does the next map's costly work in steps: layout, connectors, list of portraits, then the cards.
// Progress is kept in the stock, so each call goes on where the last one stopped; false asks for
// another call and true means the stock is ready. It puts nothing on a visible map: the nodes have
// no parent until a build takes them.
bool MainMapView::make_cards_ahead(MainScreen& s, CardStock& stock, int64_t budget_usec,
                                   bool decode_portraits) {
    platform::FrameBudget budget(budget_usec);
    MainScreenHost& host = s.host();
    sect::SectRoster& roster = host.roster();
    // Opened only for a step that lays out or makes cards: a step waiting for a portrait
    // costs nothing.
    std::optional<sect::RosterCalculationScope> scope;
    if (!stock.ahead) {
        scope.emplace(roster);
        // A sect's cards read more pictures than the cache holds: the shared ones (the card's
        // frame and light) would be let go and decoded again every hundred or so cards.
        stock.keep_texture_reads(true);
        std::string look = ui::role_card_look(roster.leader, sect::LEADER_POST);
        // The probe here is measured without a layer and destroyed at the end of the block. The
        // geometry is shared with measure_cards(), which finds it under the same look and needs no
        // probe of its own.
        if (!stock.geometry || stock.geometry_look != look) {
            std::unique_ptr<Control> probe =
                make_map_card(host, roster.leader, sect::LEADER_POST, {0, 0});
            stock.geometry = geometry_of(probe.get());
            stock.geometry_look = look;
        }
        stock.ahead = sect::build_member_chain_layout(roster, *stock.geometry);
        stock.ahead_next = 0;
        stock.ahead_listed = false;
        // From here on each stage ends by asking the budget, so a long layout is not followed by
        // more work in the same frame.
        if (!budget.may_go_on()) return false;
    }
    // The connectors too (a few milliseconds: a step of their own when the chart took the
    // budget); the build keeps them when it lays out the same bars.
    if (!stock.connectors) {
        stock.connectors = make_connector_layer();
        fill_connectors(stock.connectors.get(), *stock.ahead);
        stock.connector_bars = stock.ahead->bars;
        stock.connector_bows = stock.ahead->bows;
        if (!budget.may_go_on()) return false;
    }
    // The portraits' workers start once the connectors are made: decoding beside them
    // doubled their time.
    if (!stock.ahead_listed) {
        // Set before the list is made, so that the pictures are requested once per layout however
        // many steps the cards take.
        stock.ahead_listed = true;
        if (decode_portraits) {
            std::vector<std::string> paths;
            for (const sect::ChartCard& c : stock.ahead->cards) {
                if (c.kind == sect::ChartCardKind::ExpelledSeat ||
                    c.person.get_int("registry_no", -1) <= 0)
                    continue;
                std::string path = card_portrait_path(c.person);
                // One in the cache already is kept there until its card reads it: the
                // pictures read meanwhile would let it go, and it would decode here again.
                if (texture_cache().has(path)) {
                    texture_cache().get(path);
                    continue;
                }
                // Persons sharing a picture ask for it once. When their cards are made, the first
                // takes it from the decoder and puts it in the cache, and the next finds it there.
                if (std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(std::move(path));
            }
            stock.portraits = std::make_shared<CardStock::PortraitDecoder>(std::move(paths));
        }
        if (!budget.may_go_on()) return false;
    }
    const std::vector<sect::ChartCard>& cards = stock.ahead->cards;
    while (stock.ahead_next < cards.size()) {
        // The index moves on before the card is made, so the skips below need no counting of their
        // own. Seats that are expelled or unnumbered are passed over, because take_stocked() is
        // asked only for numbered persons.
        const sect::ChartCard& c = cards[stock.ahead_next++];
        int64_t no = c.person.get_int("registry_no", -1);
        if (c.kind == sect::ChartCardKind::ExpelledSeat || no <= 0) continue;
        if (stock.portraits) {
            // The card's portrait goes into the texture cache just before the card reads it
            // there, as its own read would have put it.
            const std::string path = card_portrait_path(c.person);
            Image image;
            if (!texture_cache().has(path)) {
                auto taken = stock.portraits->take(path, image);
                if (taken == CardStock::PortraitDecoder::Take::PENDING) {
                    // Undoes the step above: at index 7 the counter went to 8 and returns to 7, so
                    // the next call asks for the same portrait again. Cards are made in chart
                    // order, and one slow picture holds up those after it.
                    --stock.ahead_next;  // the next step makes it
                    break;
                }
                // Only a texture that was really created goes into the cache; a failed one leaves
                // the path out of it.
                if (TextureRef t = Texture::create(std::move(image), path))
                    texture_cache().put(path, std::move(t));
            }
        }
        if (!scope) scope.emplace(roster);
        std::string look = ui::role_card_look(c.person, c.post);
        // A stocked card of the same record and look is left as it is, so calling this with cards
        // kept from the last map makes only those that changed.
        auto it = stock.cards.find(no);
        if (it != stock.cards.end() && it->second.person.same(c.person) && it->second.look == look)
            continue;
        CardStock::Entry e;
        e.card = make_map_card(host, c.person, c.post, c.slot);
        e.person = c.person;
        e.look = std::move(look);
        // The light and badge are not set up here. The mark makes take_stocked() report them as
        // due, and place_card() then calls refresh_breakthrough_button().
        e.effects_pending = true;
        stock.cards[no] = std::move(e);
        // Asked after a card is made, so a step that gets this far makes at least one. The last
        // card does not ask, and the finish below then happens in the same call.
        if (stock.ahead_next < cards.size() && !budget.may_go_on()) break;
    }
    if (stock.ahead_next < cards.size()) return false;
    // Reached only when the cards are done: the decoder is no longer needed, and the cache may let
    // pictures go again.
    stock.portraits.reset();
    stock.keep_texture_reads(false);
    return true;
}

void MainMapView::play_animations(Node* card, bool play) {
    for (auto& t : animations_for(card)) {
        if (play)
            t->play();
        else
            t->pause();
    }
}

// Null both for a number that is not tracked and for a card that has since been destroyed, so
// callers need a single check.
Control* MainMapView::role_card(int64_t registry_no) const {
    auto it = role_cards_.find(registry_no);
    return it == role_cards_.end() ? nullptr : it->second.get();
}

// Counts the cards that still exist; an entry whose card was destroyed may stay in the map until
// refresh_text_antialiasing() removes it.
size_t MainMapView::role_card_count() const {
    size_t n = 0;
    for (const auto& [no, card] : role_cards_)
        if (card.valid()) ++n;
    return n;
}

// Changes the card in place instead of making it anew, so its position and running effects
// survive. Returns null when the person has no tracked card. Each part is looked up by its path
// and skipped if the card lacks it.
Control* MainMapView::refresh_card(const Dict& person) {
    MainScreen* s = screen();
    const int64_t no = person.get_int("registry_no", -1);
    Control* card = role_card(no);
    if (!card || !s) return nullptr;
    ++card_changes_;
    MainScreenHost& host = s->host();
    // Everything the card's look is made of: the background and badge follow the dharma, the
    // realm tag and words the step.
    auto* bg = card->get_node_as<TextureRect>("CharacterPreview/RoleBg");
    if (bg) bg->set_texture_path(people::role_template_background_path(person));
    if (auto* dharma = card->get_node_as<TextureRect>("CharacterPreview/DharmaTitleBadge")) {
        const std::string badge = people::role_template_dharma_badge_path(person);
        if (badge.empty())
            dharma->set_texture(nullptr);
        else
            dharma->set_texture_path(badge);
        // The badge shows only when the person has one and the background is visible, so it
        // doesn't float on a card whose background is hidden. A card without a background node
        // counts as having a visible one.
        dharma->set_visible(!badge.empty() && (!bg || bg->is_visible()));
    }
    if (auto* realm = card->get_node_as<TextureRect>("CharacterPreview/RealmTag"))
        realm->set_texture(ui::ui_texture(ui::realm_badge_texture_key(person)));
    if (auto* level = card->get_node_as<Label>("CharacterPreview/LevelBadge"))
        ui::apply_role_card_realm_label(level, person);
    // The title names the seat the chart gave the card (the hall's "外务堂弟子"), not the
    // person's own rank, so a month's refresh reads as the build did.
    auto record = records_.find(no);
    // The person's own post is used only when no record holds the seat's.
    const std::string post =
        record != records_.end() ? record->second.post : person.get_string("member_post");
    if (auto* role = card->get_node_as<Label>("CharacterPreview/RoleLabel"))
        role->set_text(role_card_title(post, person));
    if (auto* name = card->get_node_as<Label>("CharacterPreview/NameLabel")) name->hide();
    if (auto* income = card->get_node_as<Label>("CharacterPreview/IncomeLabel"))
        income->set_text(role_card_income_text(person, host.monthly_income(person)));
    ui::apply_role_card_deceased_visuals(card, person);
    ui::apply_main_map_role_card_text_antialiasing(card);
    refresh_breakthrough_button(card, person);
    // A card kept for the next build is taken again only for the look it now shows.
    if (record != records_.end()) record->second.look = ui::role_card_look(person, post);
    return card;
}

// Kills the tweens and forgets them in one go. The entry must go too, or the next start would add
// its tween behind dead ones.
void MainMapView::stop_animations(Node* node) {
    auto it = card_animations_.find(node->get_instance_id());
    if (it == card_animations_.end()) return;
    for (auto& t : it->second)
        if (t) t->kill();
    card_animations_.erase(it);
}

// Brings the light, its rotation and the badge in line with whether the person can break through
// now. It may be called repeatedly: metadata on the light says whether the spin is running, so a
// second call doesn't start a second one. An empty record changes nothing.
void MainMapView::refresh_breakthrough_button(Control* card, const Dict& person) {
    MainScreen* s = screen();
    if (!card || person.empty() || !s) return;
    if (Node* old = card->get_node("BreakthroughButton")) card->remove_child(old).reset();
    auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect");
    if (!light) return;  // such a card shows no badge either
    // A vacant seat or a deceased person is not ready, whatever the host would answer, and the
    // host isn't asked.
    bool ready = !person.get_bool("vacant") && !person.get_bool("deceased") &&
                 s->host().breakthrough_ready(person);
    sync_ready_badge(card, ready);
    light->set_visible(ready);
    if (Node* spin = card->get_node("CharacterPreview/BreakthroughSpinParticles"))
        spin->get_parent()->remove_child(spin).reset();
    bool running = light->get_meta("breakthrough_ready_running").as_bool();
    if (!ready) {
        if (running) {
            // The mark has to go along with the tween; if it stayed, the next time the person is
            // ready the light would show without turning.
            light->remove_meta("breakthrough_ready_running");
            stop_animations(light);
        }
        light->set_rotation(0);
        return;
    }
    if (running) return;
    light->set_rotation(0);
    // Rotation turns about the pivot, so it is put in the middle of the light; otherwise the light
    // would swing around its corner.
    light->pivot_offset = light->get_size() * 0.5f;
    light->set_meta("breakthrough_ready_running", true);
    light->set_meta("breakthrough_rotation_seconds", ROLE_TEMPLATE_BREAKTHROUGH_ROTATION_SECONDS);
    TweenRef spin = create_tween(light);
    spin->set_loops(0);
    // Turns from 0 to 6.2831853, a full circle, so the last angle looks like the first and the
    // repeat shows no jump.
    spin->tween_method([light](float a) { light->set_rotation(a); }, 0.0f, 6.2831853f,
                       ROLE_TEMPLATE_BREAKTHROUGH_ROTATION_SECONDS);
    card_animations_[light->get_instance_id()].push_back(spin);
    track_visible_animation(card, spin);
}

// The badge node is made the first time it is needed, so cards that have not been ready don't
// carry one. Its rectangle is worked out on each call while the node exists, which lets
// relay_card_effects() use this same method after a change of size.
void MainMapView::sync_ready_badge(Control* card, bool ready) {
    if (!card) return;
    auto* badge = card->get_node_as<TextureRect>("MainBreakthroughReadyBadge");
    if (!badge && !ready) return;
    if (!badge) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("MainBreakthroughReadyBadge");
        made->set_texture_path(READY_BADGE_IMAGE);
        made->ignore_texture_size = true;
        made->stretch_mode = StretchMode::KeepAspectCentered;
        made->mouse_filter = MouseFilter::Ignore;
        made->set_z_index(READY_BADGE_LAYER);
        badge = card->add_child(std::move(made));
    }
    Rect2 bounds({0, 0}, card->get_size());
    if (auto* bg = card->get_node_as<TextureRect>("CharacterPreview/RoleBg")) {
        Rect2 local = ui::texture_rect_visible_bounds(bg);
        Transform2D to_card = bg->get_transform_to(card);
        // Both corners are taken into the card's coordinates, so the preview's scale and offset
        // are included. Visible bounds from (10, 20) to (110, 170), at scale 0.5 with an offset of
        // (5, 5), become (10, 15) to (60, 90), a size of 50 by 75.
        Vector2 a = to_card.xform(local.position), b = to_card.xform(local.end());
        bounds = Rect2(a, b - a);
    }
    Rect2 r = ready_badge_rect(bounds);
    badge->set_rect(r);
    badge->pivot_offset = r.size * 0.5f;
    badge->set_visible(ready);
    auto running = badge->get_meta("pulse_running").as_bool();
    if (!ready) {
        if (running) {
            badge->remove_meta("pulse_running");
            stop_animations(badge);
        }
        // The pulse may be stopped at any point of its swing, so the scale is put back to 1 by
        // hand.
        badge->set_scale({1, 1});
        return;
    }
    if (running) return;
    badge->set_meta("pulse_running", true);
    TweenRef pulse = create_tween(badge);
    pulse->set_loops(0).set_trans(Transition::Sine).set_ease(Ease::InOut);
    // The two steps run one after the other, growing and then shrinking back to 1, so a whole
    // pulse takes twice READY_BADGE_PULSE_SECONDS and each repeat begins at the size the last one
    // ended with.
    pulse->tween_property(badge, "scale", Vector2{READY_BADGE_PULSE_SCALE, READY_BADGE_PULSE_SCALE},
                          READY_BADGE_PULSE_SECONDS);
    pulse->tween_property(badge, "scale", Vector2{1, 1}, READY_BADGE_PULSE_SECONDS);
    card_animations_[badge->get_instance_id()].push_back(pulse);
    track_visible_animation(card, pulse);
}

// Pauses a card's looping effects while it is off screen. The light and the badge share one
// watcher per card, found by its name, and its signals act on both through play_card_animations().
void MainMapView::track_visible_animation(Control* card, const TweenRef& animation) {
    if (!card || !animation) return;
    auto* watcher = card->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility");
    if (!watcher) {
        auto made = std::make_unique<VisibleOnScreenNotifier>();
        made->set_name("AnimationVisibility");
        // Its rectangle is set from the card's bounds here, never by the map's resizing.
        made->set_meta("main_map_skip_authored_scale", true);
        Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
        // The watched area is wider than the card, so effects resume shortly before it comes into
        // view. Bounds of 325 by 299 grow by 162.5 on each side.
        float grow = std::max(bounds.size.x, bounds.size.y) * 0.5f;
        made->rect = bounds.grow(grow);
        watcher = card->add_child(std::move(made));
        // A kept card moves to the next build's map: its watcher asks whichever map shows it.
        auto weak_watcher = watcher->weak_ref<VisibleOnScreenNotifier>();
        // One pass connects leaving the screen to a pause, the other connects entering it to play.
        // The handler holds weak references to the screen and the watcher and does nothing when
        // either has gone.
        for (bool play : {false, true}) {
            Signal<>& signal = play ? watcher->screen_entered : watcher->screen_exited;
            signal.connect_bound(watcher->life_token(), [ref = screen_ref(), weak_watcher, play] {
                MainScreen* s = ref.get();
                VisibleOnScreenNotifier* w = weak_watcher.get();
                if (s && w) s->play_card_animations(w->get_parent(), play);
            });
        }
    }
    // The signals report only later changes, so a tween started on a card already out of view is
    // paused here. A watcher that is not ready yet is not relied on, and the tween runs until a
    // signal comes.
    if (!watcher->is_on_screen() && watcher->is_node_ready()) animation->pause();
}

void MainMapView::sync_breakthrough_particles_layout(Control* card) {
    if (!card) return;
    if (Node* spin = card->get_node("CharacterPreview/BreakthroughSpinParticles"))
        spin->get_parent()->remove_child(spin).reset();
    if (auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect"))
        light->pivot_offset = light->get_size() * 0.5f;
}

// To be called after a card's size has changed: it centres the light's pivot, lays the badge out
// again and resets the watched area. The badge's present visibility is passed as its readiness, so
// no person needs looking up and its state stays as it was.
void MainMapView::relay_card_effects(Control* card) {
    if (!card) return;
    sync_breakthrough_particles_layout(card);
    if (auto* badge = card->get_node_as<Control>("MainBreakthroughReadyBadge"))
        sync_ready_badge(card, badge->is_visible());
    if (auto* watcher = card->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility")) {
        Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
        watcher->rect = bounds.grow(std::max(bounds.size.x, bounds.size.y) * 0.5f);
    }
}

// Goes over the tracked cards and drops the entries whose card has gone. erase() returns the next
// iterator, so the loop moves on by itself only when nothing was erased.
void MainMapView::refresh_text_antialiasing() {
    ++card_changes_;
    for (auto it = role_cards_.begin(); it != role_cards_.end();) {
        Control* card = it->second.get();
        if (!card) {
            it = role_cards_.erase(it);
            continue;
        }
        ui::apply_main_map_role_card_text_antialiasing(card);
        relay_card_effects(card);
        ++it;
    }
}

// Collects the tweens of the two nodes that animate, the light and the badge, leaving out finished
// or killed ones. An effect on a further node has to be added to this list, or it would keep
// running off screen.
std::vector<TweenRef> MainMapView::animations_for(Node* card) {
    std::vector<TweenRef> out;
    if (!card) return out;
    for (const char* path :
         {"CharacterPreview/BreakthroughReadyEffect", "MainBreakthroughReadyBadge"})
        if (Node* n = card->get_node(path)) {
            auto it = card_animations_.find(n->get_instance_id());
            if (it != card_animations_.end())
                for (auto& t : it->second)
                    if (t && t->is_valid()) out.push_back(t);
        }
    return out;
}

void MainMapView::show_level_up(Control* card) {
    // The node's name doubles as the guard: while one mark is rising on the card, another request
    // is ignored.
    if (!card || card->get_node("MainRoleUpgrade")) return;
    Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
    LevelUpFrame f = level_up_frame(bounds, 0);
    auto pic = std::make_unique<TextureRect>();
    pic->set_name("MainRoleUpgrade");
    pic->ignore_texture_size = true;
    pic->stretch_mode = StretchMode::KeepAspectCentered;
    pic->set_texture_path(LEVEL_UP_IMAGE);
    pic->mouse_filter = MouseFilter::Ignore;
    pic->set_rect(f.rect);
    pic->set_z_index(LEVEL_UP_LAYER);
    // Starts transparent; advance_level_ups() sets the alpha from the elapsed time, so nothing
    // flashes up before the first step.
    pic->modulate.a = 0;
    ui::mark_over_page(pic.get());  // the mark rises over the card's words and fades
    Control* node = card->add_child(std::move(pic));
    // The bounds are stored with the entry, so the whole rise follows the card's size as it was at
    // the start.
    level_ups_.push_back({node->weak_ref<Control>(), bounds, 0});
}

void MainMapView::advance_level_ups(double delta) {
    // Runs from the back because entries are erased on the way. Erasing index 1 of 3 moves the
    // last one to index 1, and that one has already been advanced in this pass.
    for (size_t i = level_ups_.size(); i-- > 0;) {
        LevelUp& e = level_ups_[i];
        Control* node = e.node.get();
        if (!node) {
            level_ups_.erase(level_ups_.begin() + static_cast<long>(i));
            continue;
        }
        e.t += delta;
        LevelUpFrame f = level_up_frame(e.bounds, e.t);
        node->set_rect(f.rect);
        node->modulate.a = f.alpha;
        if (f.done) {
            node->queue_free();
            level_ups_.erase(level_ups_.begin() + static_cast<long>(i));
        }
    }
}

// Ends the marks early: nodes that still exist are queued for removal and the list is emptied, so
// advance_level_ups() has nothing left to move.
void MainMapView::clear_level_ups() {
    for (auto& e : level_ups_)
        if (Control* n = e.node.get()) n->queue_free();
    level_ups_.clear();
}

// Applies the screen's zoom and offset to the map layer. Anything that changes the chart, the zoom
// or the offset has to be followed by this call before the map shows it.
void MainMapView::reposition() {
    MainScreen* s = screen();
    Control* layer = map_layer_.get();
    if (!layer || !s) return;
    Vector2 area = map_area_.valid() ? map_area_->get_position() : Vector2{};
    double zoom = s->map_zoom();
    Vector2 offset = s->map_offset();
    // However far it is dragged, part of the chart stays in view.
    const sect::ChartLayout& chart = s->chart();
    if (!chart.cards.empty()) {
        // The content is the smallest rectangle holding a full card at each slot. It starts from
        // the first card rather than an empty rectangle, which would pull the origin into the
        // bounds; an empty chart therefore skips the limit altogether.
        Rect2 content(chart.cards.front().slot, ui::ROLE_CARD_SIZE);
        for (const sect::ChartCard& c : chart.cards)
            content = content.merge(Rect2(c.slot, ui::ROLE_CARD_SIZE));
        offset = clamp_map_offset(offset, content, zoom);
        // The limited offset is handed back to the screen, so that a drag past the edge doesn't
        // pile up distance that would have to be dragged back first.
        s->keep_map_offset(offset);
    }
    layer->set_position(map_layer_position(MAIN_SCENE_RECT_DEFAULT, offset, area));
    layer->set_scale({static_cast<float>(zoom), static_cast<float>(zoom)});
}

// Moves the view to the card and then calls done. With no card, layer or screen done is called at
// once, and with a time of 0 or less the view jumps and done follows directly, so a caller waiting
// on it isn't left hanging in those cases.
void MainMapView::animate_focus(Control* card, double seconds, std::function<void()> done) {
    MainScreen* s = screen();
    Control* layer = map_layer_.get();
    if (!card || !layer || !s) {
        if (done) done();
        return;
    }
    const MapView target = s->open_view_focus(card);
    if (seconds <= 0.0) {
        s->set_map_zoom(target.zoom);
        s->set_map_offset(target.offset);
        if (done) done();
        return;
    }
    // The start is fixed here and captured by value, so each step is worked out between the same
    // two views and not from the last step's result.
    const MapView from{s->map_zoom(), s->map_offset()};
    TweenRef tween = create_tween(layer);
    // Keeps the movement going while the rest of the game is paused.
    tween->set_pause_mode(TweenPauseMode::Process);
    tween
        ->tween_method(
            [ref = screen_ref(), from, target](float t) {
                MainScreen* s = ref.get();
                if (!s) return;
                // An unchanged zoom is not set again on each step. Otherwise it moves in a
                // straight line: from 1.0 to 0.6, a t of 0.5 gives 0.8. Zoom goes before offset,
                // as in the jump above, because the offset's limits depend on the zoom.
                if (from.zoom != target.zoom)
                    s->set_map_zoom(from.zoom + (target.zoom - from.zoom) * t);
                s->set_map_offset(from.offset.lerp(target.offset, t));
            },
            0.0f, 1.0f, seconds)
        .set_trans(Transition::Sine)
        .set_ease(Ease::InOut);
    tween->tween_callback([done] {
        if (done) done();
    });
}

// Works with a layout's own controls when the screen has one and makes them only when it has none.
// Either way they get the rectangles given here, so both kinds of screen end with the same rail. A
// control that a layout leaves out is skipped.
void MainMapView::build_zoom_rail() {
    MainScreen* s = screen();
    Control* root = s ? s->root_layer() : nullptr;
    if (!root) return;
    const bool generated = s->main_screen() == nullptr;
    struct Part {
        const char* name;
        const char* key;
        Rect2 rect;
    } parts[] = {{"ZoomBar", "main_zoom_bar", ZOOM_BAR_RECT},
                 {"ZoomPlusButton", "main_zoom_plus", ZOOM_PLUS_RECT},
                 {"ZoomMinusButton", "main_zoom_minus", ZOOM_MINUS_RECT},
                 {"ZoomHandle", "main_zoom_handle", Rect2(ZOOM_HANDLE_X, 305, 41, 41)}};
    for (const Part& p : parts) {
        Control* c = s->main_screen_control(p.name);
        if (!c && generated) {
            std::unique_ptr<Control> made;
            // The bar is only a picture; the plus, minus and handle are made as buttons.
            if (std::string_view(p.name) == "ZoomBar")
                made = ui::make_main_texture_rect(p.key, {}, p.rect.size);
            else
                made = ui::make_main_texture_button(p.key, {}, p.rect.size);
            made->set_name(p.name);
            c = root->add_child(std::move(made));
        }
        if (!c) continue;
        c->set_rect(p.rect);
        // A texture is filled in only where none is set, which leaves a layout's own pictures
        // alone.
        if (auto* rect = dynamic_cast<TextureRect*>(c); rect && !rect->texture)
            ui::apply_scene_texture_rect(rect, p.key);
        else if (auto* button = dynamic_cast<TextureButton*>(c); button && !button->texture_normal)
            ui::apply_scene_texture_button(button, p.key);
    }
    Label* zoom_label = dynamic_cast<Label*>(s->main_screen_node("ZoomLabel"));
    if (!zoom_label && generated) {
        auto made = centred_label("", ZOOM_LABEL_FONT_SIZE);
        made->set_name("ZoomLabel");
        zoom_label = root->add_child(std::move(made));
    }
    if (zoom_label) {
        zoom_label->set_rect(ZOOM_LABEL_RECT);
        // Dark ink on a paper rim, the figure in the plain face: light words on a dark rim
        // thinned to a grey blur on the map's paper at the default window, and the brush
        // face's figures stand little more than half as tall as its words.
        ui::style_figure_label(zoom_label, ZOOM_LABEL_FONT_SIZE, hex("#1f3b29"), hex("#fbf1d6"), 3);
        zoom_label->horizontal_alignment = HAlign::Center;
        zoom_label_ = zoom_label->weak_ref<Label>();
    }
    if (auto* handle = s->main_screen_control("ZoomHandle"))
        zoom_handle_ = handle->weak_ref<Control>();
    if (auto* plus = dynamic_cast<BaseButton*>(s->main_screen_node("ZoomPlusButton")))
        wire(plus, [this] {
            // The screen is looked up at the time of the press, not captured while building, so a
            // press after it has gone does nothing.
            if (MainScreen* s = screen()) s->set_map_zoom(s->map_zoom() + ZOOM_STEP);
        });
    if (auto* minus = dynamic_cast<BaseButton*>(s->main_screen_node("ZoomMinusButton")))
        wire(minus, [this] {
            if (MainScreen* s = screen()) s->set_map_zoom(s->map_zoom() - ZOOM_STEP);
        });
    // Called last, once the label and handle references are set, so that both show the current
    // zoom from the start.
    update_zoom_controls();
}

// Takes both the percentage and the handle's height from the screen's zoom, so the two agree.
// Either control may be absent and is then passed over.
void MainMapView::update_zoom_controls() {
    MainScreen* s = screen();
    if (!s) return;
    if (Label* l = zoom_label_.get()) l->set_text(zoom_percent_text(s->map_zoom()));
    if (Control* h = zoom_handle_.get())
        h->set_position({ZOOM_HANDLE_X, zoom_handle_top(s->map_zoom())});
}

}  // namespace veltmar::main_screen
