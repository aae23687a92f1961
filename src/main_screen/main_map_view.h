#pragma once

// The map part of the main view: the map area and its scaled layer, the connectors, the
// role cards with their looping lights, ready badges and level-up pictures, and the zoom
// rail. The zoom, the offset and the chart last laid out belong to the screen, so they
// outlive a rebuild.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "engine/tween.h"
#include "main_screen/main_screen_part.h"
#include "sect/org_chart_map_rules.h"

namespace veltmar::main_screen {

inline constexpr const char* MAIN_MAP_PART = "MainMapPart";

class MainScreenHost;

// Cards kept for the next build of the map: the last build's, taken off its layer before
// its root is cleared, and those the loading screen makes ahead. A card is used again only
// for the very person record it was made for, showing what a new one would show.
struct CardStock {
    struct Entry {
        std::unique_ptr<Control> card;
        Dict person;
        std::string look;
        bool ready = false;
        bool effects_pending = false;  // made ahead: its light and badge wait for the map
    };
    std::unordered_map<int64_t, Entry> cards;
    // The looping tweens of the kept cards' lights and badges.
    std::unordered_map<ObjectId, std::vector<TweenRef>> animations;
    // The last map's connectors, with the bars and bows they draw.
    std::unique_ptr<Control> connectors;
    std::vector<Rect2> connector_bars;
    std::vector<sect::ChartBow> connector_bows;
    // The leader card's measure, with the look of the card it was taken from.
    std::optional<sect::MapCardGeometry> geometry;
    std::string geometry_look;
    // Making ahead: the chart laid out for it and the next of its cards to make.
    std::optional<sect::ChartLayout> ahead;
    size_t ahead_next = 0;
    bool ahead_listed = false;  // the portraits to decode listed (and their workers started)
    // Making ahead with the portraits decoded on workers meanwhile (the window build).
    class PortraitDecoder;
    std::shared_ptr<PortraitDecoder> portraits;
    // While making ahead the texture cache keeps what the cards read (`keep_reads`).
    bool keeping_reads = false;
    void keep_texture_reads(bool keep);

    CardStock() = default;
    CardStock(const CardStock&) = delete;
    CardStock& operator=(const CardStock&) = delete;
    ~CardStock();
    void clear();
};

class MainMapView : public MainScreenPart {
  public:
    explicit MainMapView(MainScreen& screen);

    // The map area, its layer, the decorations' place, the connectors and the cards (the
    // stock's where they still fit). With `cards_later` (a map built ahead) the cards wait
    // for `place_cards` and the decorations for the map to show.
    void build(bool cards_later = false);
    // Puts the chart's next cards on the layer until `budget_usec` is spent (one at least;
    // all of them when negative); true once every card is there.
    bool place_cards(int64_t budget_usec);
    // Hands every card on the map to the stock, off the layer, before the root goes.
    void stock_cards(CardStock& stock);
    // True when the chart laid out now seats the same persons in the same places with the
    // same connectors as the map shows: the map is kept and its cards refreshed in place (the
    // chart taken as the screen's) instead of built again.
    bool chart_still_fits();
    // As `chart_still_fits` where the chart laid out now only seats persons more (a recruit's):
    // the map takes their cards and moves the others to their seats; false (the map untouched)
    // when anything else changed.
    bool mend_chart();
    // Makes cards of the chart ahead into the stock until `budget_usec` is spent; true once
    // every card is there.
    // With `decode_portraits`, the cards' portraits decode on workers and a card waits (to
    // the next step) until its portrait is in.
    static bool make_cards_ahead(MainScreen& screen, CardStock& stock, int64_t budget_usec,
                                 bool decode_portraits = false);
    // Pauses or resumes the looping effects of a card.
    void play_animations(Node* card, bool play);
    void build_zoom_rail();
    void apply_layers();

    Control* map_area() const { return map_area_.get(); }
    Control* map_layer() const { return map_layer_.get(); }
    Control* connector_layer() const { return connector_layer_.get(); }

    Control* role_card(int64_t registry_no) const;
    size_t role_card_count() const;
    const std::unordered_map<int64_t, WeakRef<Control>>& role_cards() const { return role_cards_; }
    // Counts the changes to the cards' set, places and looks (a card placed, refreshed,
    // stocked or redrawn), for what reads them every frame.
    uint64_t card_changes() const { return card_changes_; }
    // The card's texts and effects from the person; returns the card, null without one.
    Control* refresh_card(const Dict& person);
    void refresh_breakthrough_button(Control* card, const Dict& person);
    void sync_ready_badge(Control* card, bool ready);
    void track_visible_animation(Control* card, const TweenRef& animation);
    void sync_breakthrough_particles_layout(Control* card);
    void relay_card_effects(Control* card);
    void refresh_text_antialiasing();

    // The level-up picture over a card, run frame by frame while the map shows.
    void show_level_up(Control* card);
    void advance_level_ups(double delta);
    void clear_level_ups();

    // Places the layer from the screen's zoom and offset (the offset clamped to the chart).
    void reposition();
    void update_zoom_controls();
    void animate_focus(Control* card, double seconds, std::function<void()> done);

  private:
    Control* add_expelled_slot_card(const sect::ChartCard& c);
    Control* make_card(const Dict& person, const std::string& post, Vector2 slot);
    // The stock's card for this person in this seat, on the layer at `slot`; null when it
    // has none that fits.
    Control* take_stocked(CardStock& stock, const Dict& person, const std::string& look,
                          Vector2 slot, bool& effects_due);
    sect::MapCardGeometry measure_cards(CardStock& stock);
    // The connectors of the chart: the stock's when they draw the same bars and bows.
    void build_connectors(CardStock& stock, const sect::ChartLayout& chart);
    void add_connector(const Rect2& outline);
    void begin_member_chain();
    void place_card(const sect::ChartCard& c);
    std::vector<TweenRef> animations_for(Node* card);
    void stop_animations(Node* node);

    WeakRef<Control> map_area_;
    WeakRef<Control> map_layer_;
    WeakRef<Control> connector_layer_;
    WeakRef<Control> zoom_handle_;
    WeakRef<Label> zoom_label_;
    std::unordered_map<int64_t, WeakRef<Control>> role_cards_;
    uint64_t card_changes_ = 0;
    // What each card was made for.
    struct CardRecord {
        Dict person;
        std::string look;
        std::string post;  // the chart's, which the title shows
    };
    std::unordered_map<int64_t, CardRecord> records_;
    size_t next_card_ = 0;  // of the chart's cards, the next to place
    // Per card effect node: its looping light and pulse tweens, paused off screen.
    std::unordered_map<ObjectId, std::vector<TweenRef>> card_animations_;
    struct LevelUp {
        WeakRef<Control> node;
        Rect2 bounds;
        double t = 0;
    };
    std::vector<LevelUp> level_ups_;
};

}  // namespace veltmar::main_screen
