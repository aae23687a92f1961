/*
 * Carries out collecting and selling a relic from the item detail and keeps the open views in step
 * with the saved state. A request passes through request_relic_detail_action, which checks the
 * context, the rank, block_reason and the item itself before it collects at once or asks the
 * player to confirm a sale. Both transactions work on a deep copy of the roster state and commit
 * it only on success. A busy flag kept with the host's features is shared by the checks, and
 * RelicTreasuryService forwards to the free functions here.
 */
#include "yunyou/relic_actions.h"

#include <cstdio>
#include <utility>

#include "battle/battle_module.h"
#include "items/fangshi_rules.h"
#include "registry/expedition_screen.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/resource_value_rules.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_zone_rules.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/relic_collection_dialog.h"
#include "yunyou/relic_collection_rules.h"
#include "yunyou/relic_flight.h"

namespace veltmar::yunyou {

namespace {

// Held per host through features.fields. collect_relic raises the flag while it works, and
// block_reason turns other actions away as long as it is up.
struct RelicUiFields {
    bool busy = false;
};

// Definitions may carry their id under either key; "definition_id" wins and "id" is read only when
// that is empty.
std::string definition_id(const Dict& definition) {
    std::string id = definition.get_string("definition_id");
    return id.empty() ? definition.get_string("id") : id;
}

// Normalizes the stored collection on each call, so callers can pass a state as it stands,
// including one with no collection yet.
int64_t rank_now(const Dict& state, const std::string& id) {
    return rank(normalize(state.get("relic_collection")), id);
}

void refresh_views(shell::GameHost& game) {
    if (auto* detail = game.host().features.service<registry::ItemDetailService>())
        detail->refresh_treasury();
    if (RelicCollectionDialog* d = relic_collection_dialog(game)) d->refresh_collection();
}

// After a sale: the detail closes and every view that listed the item is drawn again.
void refresh_relic_source(shell::GameHost& game, const Dict& context) {
    ui::DialogStack& stack = game.dialogs();
    if (Node* detail = stack.dialog("item_detail_dialog")) stack.close_dialog_node(detail);
    refresh_views(game);
    (void)context;
}

}  // namespace

// Copies the returned cargo and safe items from the roster state into the expedition dialog's run
// and the treasury's linked screen, whichever are present. The arrays are deep copies, so a screen
// that edits its records does not alter the roster state.
void sync_return_storage_views(shell::GameHost& game) {
    Host& host = game.host();
    const Dict& state = host.roster.state;
    auto copy_into = [&state](Dict& records) {
        // Records showing an exploration in progress keep their own items. Returning false also
        // spares that screen a redraw.
        if (records.get_string("item_detail_source") == xuhai_gear::SOURCE_EXPLORATION)
            return false;
        records.set("cargo_items", state.get_array("xuhai_return_cargo_items").duplicate(true));
        records.set("safe_items", state.get_array("xuhai_return_safe_items").duplicate(true));
        records.set("safe_capacity", xuhai_gear::run_safe_capacity(Dict(), state));
        return true;
    };
    // Remembers which records were already written. The linked screen is compared by address, so
    // when both paths lead to the same dialog it is filled and redrawn once.
    const Dict* done = nullptr;
    if (auto* gear = host.features.service<xuhai_gear::XuhaiGearService>())
        if (Control* dialog = gear->expedition_dialog(game))
            if (Dict* run = gear->run_record(dialog); run && copy_into(*run)) {
                done = run;
                gear->defer_redraw(game);
            }
    // The treasury's linked screen is mostly that same dialog; a stand-in has its own records.
    if (auto* detail = host.features.service<registry::ItemDetailService>())
        if (registry::XuhaiPrepScreen* prep = detail->linked_prep_screen())
            if (&prep->prep_records() != done && copy_into(prep->prep_records()))
                prep->defer_prep_refresh();
}

bool transaction_busy(shell::GameHost& game) {
    return game.host().features.fields<RelicUiFields>().busy;
}

// A plain flag, not a counter: one call with false clears it however many calls raised it.
void set_transaction_busy(shell::GameHost& game, bool busy) {
    game.host().features.fields<RelicUiFields>().busy = busy;
}

// Returns the first reason that applies, or an empty string when the action may go ahead. The
// order decides which message the player sees. Sales pass false for collection_action, so a locked
// collection does not stop them.
std::string block_reason(shell::GameHost& game, bool collection_action) {
    if (collection_action && !game.feature_available("relic_collection")) return BLOCK_LOCKED;
    if (transaction_busy(game)) return BLOCK_BUSY;
    if (auto* battle = game.host().features.service<battle::BattleService>()) {
        const Dict run = battle->battle_host().sect_battle_run();
        // A run without a "finished" entry counts as still being fought.
        if (!run.empty() && !run.get_bool("finished", false)) return BLOCK_BATTLE;
    }
    if (items::expedition_in_progress(game.host().roster.state)) return BLOCK_EXPEDITION;
    return {};
}

Dict collect_relic(shell::GameHost& game, const std::string& source, const std::string& instance_id,
                   bool feedback) {
    Dict& state = game.host().roster.state;
    // Read before the collect, because the id is needed for the progress text afterwards, when the
    // item may be gone.
    const Dict item = owned_item(state, source, instance_id);
    const std::string id = item.get_string("definition_id");
    // Tested ahead of block_reason, so a relic at full rank gets that message even while a battle
    // or another transaction is under way.
    if (is_relic(id) && rank_now(state, id) >= MAX_RANK) {
        game.show_small_tip(COLLECT_FULL);
        return Dict{{"ok", false}, {"reason", "已满五阶"}};
    }
    if (std::string reason = block_reason(game, true); !reason.empty()) {
        game.show_small_tip(reason);
        return Dict{{"ok", false}, {"reason", reason}};
    }
    // There must be no early return between this and the matching call below: the flag would stay
    // up and block_reason would refuse every later action.
    set_transaction_busy(game, true);
    // The collect changes only this copy. If it fails, or the save does, the live state keeps its
    // old contents.
    Dict work = state.duplicate(true);
    Dict result = collect(work, source, instance_id);
    // The save is tried only after a successful collect. A failed save replaces the result, so the
    // code below treats both failures alike.
    if (result.get_bool("ok", false) && !shell::commit_state(game.host(), work))
        result = Dict{{"ok", false}, {"reason", shell::save_failure_reason(game.host())}};
    set_transaction_busy(game, false);
    const bool ok = result.get_bool("ok", false);
    if (!ok) {
        const std::string reason = result.get_string("reason");
        game.show_small_tip(reason.empty() ? COLLECT_FAILED : reason);
    } else if (feedback) {
        game.show_small_tip("成功收录，当前" +
                            progress_text(state.get_dict("relic_collection"), id));
    }
    if (ok) {
        game.refresh_resource_hud();
        refresh_views(game);
    }
    return result;
}

// Sells one piece, and only from "inventory"; another source fails without a reason and ends in
// the general refusal. Drawing the item views again is left to the caller.
Dict sell_relic_instance(shell::GameHost& game, const std::string& source,
                         const std::string& instance_id) {
    if (std::string reason = block_reason(game, false); !reason.empty()) {
        game.show_small_tip(reason);
        return Dict{{"ok", false}, {"reason", reason}};
    }
    Dict work = game.host().roster.state.duplicate(true);
    Dict result = source == "inventory" ? items::sell_inventory_instance(work, instance_id, 1)
                                        : Dict{{"ok", false}};
    if (result.get_bool("ok", false) && !shell::commit_state(game.host(), work))
        result = Dict{{"ok", false}, {"reason", shell::save_failure_reason(game.host())}};
    if (result.get_bool("ok", false)) {
        game.show_small_tip("获得灵石 " + ui::formatted_resource_value(result.get_int("gained")));
        game.refresh_resource_hud();
    } else {
        // The market's own refusals are codes; the player reads the sentence.
        const std::string reason = result.get_string("reason");
        // Chinese text in UTF-8 starts with a byte of 0x80 or above, a code with an ASCII letter.
        // "已" begins with 0xE5 and is shown as it is; a reason such as "missing" is replaced by
        // SALE_REFUSED.
        const bool sentence = !reason.empty() && static_cast<unsigned char>(reason[0]) >= 0x80;
        game.show_small_tip(sentence ? reason : SALE_REFUSED);
    }
    return result;
}

// Empty means there is nothing to warn of: the item is no relic, or its rank is already at
// MAX_RANK.
std::string sale_warning(const Dict& state, const Dict& definition) {
    const std::string id = definition_id(definition);
    if (!is_relic(id) || rank_now(state, id) >= MAX_RANK) return {};
    std::string name = definition.get_string("name");
    if (name.empty()) name = "此藏品";
    return name + "尚未满阶，出售后失去本件收藏机会。";
}

// The context holds two places: "source" must be "inventory" for any action to go on, while
// "relic_source" names the storage in which owned_item looks up the piece.
void request_relic_detail_action(shell::GameHost& game, const std::string& action,
                                 const Dict& definition, const Dict& context) {
    Dict& state = game.host().roster.state;
    const std::string id = definition_id(definition);
    if (context.get_string("source") != "inventory") {
        game.show_small_tip(DETAIL_NOT_TREASURY);
        return;
    }
    if (action == "collect" && rank_now(state, id) >= MAX_RANK) {
        game.show_small_tip(COLLECT_FULL);
        return;
    }
    const std::string relic_source = context.get_string("relic_source");
    if (relic_source.empty()) {
        game.show_small_tip(DETAIL_BRING_BACK);
        return;
    }
    if (std::string reason = block_reason(game, action == "collect"); !reason.empty()) {
        game.show_small_tip(reason);
        return;
    }
    const std::string instance_id = items::instance_id_text(context.get("instance_id"));
    const Dict item = owned_item(state, relic_source, instance_id);
    // The detail may have been open while the storage changed. The id is compared too, so that an
    // instance id now leading to a different item is not acted on.
    if (item.empty() || item.get_string("definition_id") != id) {
        game.show_small_tip(DETAIL_MOVED);
        return;
    }

    if (action == "collect") {
        // The starts are taken before the collect consumes the cards they point at.
        const bool first = rank_now(state, id) == 0;
        // The rank before the collect also matters here: afterwards it would no longer be 0 for a
        // first piece.
        const std::vector<Rect2> starts =
            flight_origins(game, collection_plan(state, relic_source, instance_id), first);
        const Dict result = collect_relic(game, relic_source, instance_id, false);
        if (!result.get_bool("ok", false)) return;
        const Dict relic = definition.duplicate(true);
        // The relic is already saved when the flight starts; the callback only opens the
        // collection and reports the rank as it stands on arrival.
        play_collect_flight(game, relic, starts, [id](shell::GameHost& g) {
            open_relic_collection_dialog(g, id);
            g.show_small_tip("成功收录，当前" + rank_label(rank_now(g.host().roster.state, id)));
        });
        return;
    }
    // An action other than "collect" or "sell" ends here without a message, though the checks
    // above have already run.
    if (action != "sell") return;
    const int64_t price = items::inventory_sale_value(state, item, 1);
    std::string text;
    if (rank_now(state, id) < MAX_RANK) text = "尚未满阶，出售将失去此件收藏机会\n";
    text += "出售1件，获得" + ui::formatted_resource_value(price) + "灵石";
    // Revision and quantity are noted as the player sees them, to be compared when the sale is
    // confirmed.
    const int64_t revision = state.get_dict("relic_collection").get_int("revision", 0);
    const int64_t quantity = clamped_whole(item.get("quantity"), 1);
    // The answer comes later, so the callback looks the item up again instead of using the one
    // found above. With 3 pieces at opening and 2 on confirming, it shows SALE_CHANGED and sells
    // nothing. The lambda keeps a reference to game, which must outlive the dialog.
    ui::open_confirm_dialog(
        game.dialogs(), text, [&game, relic_source, instance_id, id, revision, quantity, context] {
            const Dict& live = game.host().roster.state;
            const Dict now_item = owned_item(live, relic_source, instance_id);
            if (live.get_dict("relic_collection").get_int("revision", 0) != revision ||
                now_item.empty() || now_item.get_string("definition_id") != id ||
                clamped_whole(now_item.get("quantity"), 1) != quantity) {
                game.show_small_tip(SALE_CHANGED);
                return;
            }
            if (sell_relic_instance(game, relic_source, instance_id).get_bool("ok", false))
                refresh_relic_source(game, context);
        });
}

bool RelicTreasuryService::is_relic(const std::string& id) {
    // The namespace is needed in these forwarding methods: the bare name would find the member
    // itself and call it without end.
    return yunyou::is_relic(id);
}

int RelicTreasuryService::rank(const Dict& state, const std::string& id) {
    return static_cast<int>(rank_now(state, id));
}

std::vector<std::pair<std::string, std::string>> RelicTreasuryService::attribute_rows(
    const std::string& id, int level) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const AttributeRow& r : yunyou::attribute_rows(id, level))
        out.push_back({r.label, r.value});
    return out;
}

std::string RelicTreasuryService::sale_warning(const Dict& state, const Dict& definition) {
    return yunyou::sale_warning(state, definition);
}

void RelicTreasuryService::request_relic_detail_action(shell::GameHost& game,
                                                       const std::string& action,
                                                       const Dict& definition,
                                                       const Dict& context) {
    yunyou::request_relic_detail_action(game, action, definition, context);
}

bool RelicTreasuryService::transaction_busy(shell::GameHost& game) {
    return yunyou::transaction_busy(game);
}

std::vector<Rect2> RelicTreasuryService::detail_flight_starts(shell::GameHost& game) {
    // With no collect plan at hand, an empty one is passed and the flight is treated as that of a
    // first piece.
    return flight_origins(game, Array(), true);
}

void RelicTreasuryService::play_flight(shell::GameHost& game, const Dict& definition,
                                       const std::vector<Rect2>& starts,
                                       const std::string& target_path, TextureRef texture,
                                       std::function<void(shell::GameHost&)> arrived) {
    // The argument order differs from this method's own: the arrival callback comes before the
    // target path and the texture.
    play_collect_flight(game, definition, starts, std::move(arrived), target_path,
                        std::move(texture));
}

}  // namespace veltmar::yunyou
