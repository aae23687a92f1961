#pragma once

// 藏珍录: the relic collection's page. Twenty cards in two books (仙品奇珍 red on the left,
// 道品奇珍 rainbow on the right, each in footprint order), a count of the relics collected,
// the list of active effects and a help popup. The page is built once; refreshes update
// the cards in place. The page's pictures are warmed behind the loading screen.

#include <string>
#include <vector>

#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::yunyou {

inline constexpr const char* RELIC_DIALOG_FIELD = "relic_collection_dialog";
inline constexpr const char* RELIC_ART = "美术素材/UI控件/藏珍录/";

// The relics of a quality ("red" or "rainbow") in card order: by footprint area, then by
// the number their id ends with.
std::vector<std::string> sorted_ids(const std::string& quality);
// The textures the page and its cards need: nine page pictures, then the twenty icons.
int warmup_total();
int warmup_completed();
// Loads the next textures until the budget is spent (at least one per call); true when all
// are loaded.
bool step_warmup(shell::GameHost& game, int budget_usec);
// The effects view's lines, in catalogue order; one fixed line when nothing is collected.
std::vector<std::string> effect_lines(const Dict& collection);

class RelicCollectionDialog : public Control {
    VELTMAR_NODE_CLASS(RelicCollectionDialog)
    RelicCollectionDialog();

    void setup(shell::GameHost* host);
    void refresh_collection();
    // Highlights a collected relic's card for a moment; nothing for others.
    void focus_relic(const std::string& id);
    void open_help();
    void open_effects();
    void go_back();
    Control* card(const std::string& id) const;

  protected:
    RelicCollectionDialog(const RelicCollectionDialog&) = default;

  private:
    void build_page();
    void update_cards();
    void open_card(const std::string& id);
    void close_popups();

    shell::GameHost* host_ = nullptr;
    WeakRef<Label> count_;
    WeakRef<Control> help_;
    WeakRef<Control> effects_;
};

RelicCollectionDialog* relic_collection_dialog(shell::GameHost& game);
// Opens 藏珍录 (closing an open one), focused on `focus_id` when given.
RelicCollectionDialog* open_relic_collection_dialog(shell::GameHost& game,
                                                    const std::string& focus_id = {});

}  // namespace veltmar::yunyou
