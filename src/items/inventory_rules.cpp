/*
 * Places, stacks, counts, removes, sorts and repairs the items of a paged grid inventory kept in
 * the game state. Adding an item resolves its definition, derives a footprint in cells, searches
 * the unlocked pages for a free rectangle and appends a record with a fresh instance id. The
 * Occupancy map is not stored but rebuilt from `inventory_items`, so the entries' own page,
 * position and size are the source of truth. The passes at the end repair stored lists: splitting
 * stacks leaves copies on the same cells, so grid positions have to be migrated after the split.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"

namespace veltmar::items {

namespace {

// Packs a cell into one number: page 2, y 3, x 4 gives (200 + 3) * 100 + 4 = 20304. Keys are
// distinct only while x and y stay within 0..99, so a wider page needs a larger factor.
int64_t cell_key(int page, int x, int y) {
    return (static_cast<int64_t>(page) * 100 + y) * 100 + x;
}

// `definition_id` wins over `id`, which is the fallback for records that carry only the latter.
std::string entry_id(const Dict& e) {
    std::string id = e.get_string("definition_id");
    return id.empty() ? e.get_string("id") : id;
}

// Loot form means the entry carries its own values and need not exist in the item catalogue;
// purge_deleted_inventory_items keeps such entries without a lookup.
bool is_loot_form(const Dict& e) {
    return e.get_string("inventory_kind") == "xuhai_loot";
}

bool is_sand(const Dict& e) {
    return e.get_string("facility_material") == "sand";
}

// A record without a quantity counts as one unit.
int64_t quantity_of(const Dict& e) {
    return e.get_int("quantity", 1);
}

// Checks occupancy only, not page bounds; callers limit x and y so that the rectangle stays on the
// page.
bool fits(const Occupancy& occ, int page, int x, int y, int w, int h) {
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
            if (occ.has(page, x + dx, y + dy)) return false;
    return true;
}

// At least one page is open whatever the state holds, which keeps the upper bound in
// inventory_active_page from dropping below 0.
int unlocked_pages(const Dict& state) {
    return static_cast<int>(
        std::clamp<int64_t>(state.get_int("inventory_unlocked_pages", 1), 1, INVENTORY_PAGE_COUNT));
}

// Natural, case-insensitive text order: runs of digits compare by value.
bool natural_less(const std::string& a, const std::string& b) {
    // Both indexes advance together through equal text, but by different amounts over digit runs,
    // since "07" and "7" have the same value and different lengths.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t i2 = i, j2 = j;
            while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
            while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
            std::string na = a.substr(i, i2 - i), nb = b.substr(j, j2 - j);
            // Leading zeros go first, so that length can stand for magnitude. A run of zeros only
            // makes find_first_not_of return npos; the min turns that into erasing the whole run.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. So "item2" sorts before "item10" (1 digit against 2), and no run is too
            // long, because nothing is converted to an integer.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = i2;
            j = j2;
            continue;
        }
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with nothing left sorts first. Equal texts
    // give false, as a strict ordering requires.
    return a.size() - i < b.size() - j;
}

// Gives a new instance the fields that later change per copy, such as uses, durability and rolled
// substats. A kind without such fields leaves `inst` untouched. A null `rng` falls back to the
// shared generator, so pass one where rolls must be repeatable.
void add_instance_fields(Dict& inst, const Dict& def, SeededRandom* rng) {
    std::string kind = def.get_string("xuhai_slot");
    if (kind == "escape") {
        int uses = escape_max_uses(def);
        inst.set("remaining_uses", uses);
        inst.set("max_uses", uses);
    }
    if (kind == "unlock") inst.set("remaining_uses", UNLOCK_MAX_USES);
    if ((kind == "screen" || kind == "banner") && def.get_bool("random_substat")) {
        SeededRandom& r = rng ? *rng : fallback_random();
        // The roll takes a zero-based tier, hence the minus one: a tier 3 definition passes 2.
        // Rolled fields overwrite fields of the same name already in the instance.
        inst.merge(roll_equipment_substat(static_cast<int>(def.get_int("tier", 1)) - 1, r), true);
    }
    if (kind == "ship" || kind == "screen") {
        // The original maximum is preferred over the new-item maximum, and the floor of 1 keeps a
        // definition with neither from creating an item with zero durability.
        int64_t cap = std::max<int64_t>(1, def.has("durability_original_max")
                                               ? def.get_int("durability_original_max")
                                               : def.get_int("durability_new_max", 1));
        inst.set("durability_original_max", cap);
        inst.set("durability_max", cap);
        inst.set("durability_current", cap);
        inst.set(kind == "screen" ? "xuhai_screen_instance_version" : "xuhai_ship_instance_version",
                 1);
    }
    if (kind == "repair") {
        int64_t restore = std::max<int64_t>(0, def.get_int("restore_value", 0));
        // Remaining value and capacity start equal, so a fresh repair item is full; a negative
        // restore value is stored as 0.
        inst.set("remaining_restore_value", restore);
        inst.set("repair_capacity_value", restore);
        inst.set("repair_capacity_version", REPAIR_CAPACITY_VERSION);
    }
}

}  // namespace

bool Occupancy::has(int page, int x, int y) const {
    return cells.count(cell_key(page, x, y)) > 0;
}

void Occupancy::mark(int page, int x, int y) {
    cells[cell_key(page, x, y)] = true;
}

// Hands out the current counter and stores the next one. The counter is shared by catalogue items
// and loot, and a missing or non-positive value restarts at 1.
int64_t next_instance_id(Dict& state) {
    int64_t id = std::max<int64_t>(1, state.get_int("next_item_instance_id", 1));
    state.set("next_item_instance_id", id + 1);
    return id;
}

// Builds the effective definition of one stored entry: the catalogue row overlaid with the entry's
// own state, and prices that follow its wear or remaining uses. Kinds without such state return
// the plain row, which is empty for an unknown id. The overlay goes onto a deep duplicate, so
// entry values are not merged into the row itself.
Dict inventory_entry_definition_from_entry(const Dict& entry) {
    Dict def = item_by_id(entry_id(entry));
    std::string cat = def.get_string("category");
    // Treasure maps leave before any overlay, so entry fields cannot alter their definition.
    if (cat == "treasure_map_fragment" || cat == "treasure_map_complete") return def;
    std::string kind =
        def.has("xuhai_slot") ? def.get_string("xuhai_slot") : entry.get_string("xuhai_slot");
    if (!def.empty() && kind == "escape") {
        Dict copy = def.duplicate(true);
        copy.merge(normalize_escape_item(entry), true);
        // The second pass runs on the merged record, where the definition's fields are present as
        // well as the entry's.
        copy.merge(normalize_escape_item(copy), true);
        int64_t max_uses = std::max<int64_t>(1, copy.get_int("max_uses", 1));
        // The merge may have brought in the entry's own price, so the full price is taken from the
        // catalogue row again.
        copy.set("price", def.get_int("price"));
        // Resale value shrinks with the uses left. Multiplying before dividing matters in
        // integers: a sell price of 100 with 2 of 3 uses left gives 200 / 3 = 66, while 2 / 3
        // first would give 0. The floor of 1 on `max_uses` rules out division by zero.
        copy.set("sell_price",
                 def.get_int("sell_price") * copy.get_int("remaining_uses") / max_uses);
        return copy;
    }
    if (!def.empty() && kind == "unlock") {
        Dict copy = def.duplicate(true);
        copy.merge(entry.duplicate(true), true);
        copy = normalize_unlock_item(copy);
        // Uses are read from the entry, not from the merged copy, and the sell price is scaled by
        // them with the same multiply-first rule.
        int64_t left = unlock_remaining_uses(entry);
        copy.set("remaining_uses", left);
        copy.set("sell_price", def.get_int("sell_price") * left / UNLOCK_MAX_USES);
        return copy;
    }
    if (!def.empty() && (kind == "ship" || kind == "screen")) {
        Dict copy = def.duplicate(true);
        copy.merge(entry.duplicate(true), true);
        // The base prices are the undamaged reference handed on to the durability step. They come
        // from the catalogue row first, because the merged copy's `price` may be the entry's own
        // value; the entry's base price and then its plain price serve only when the row has none.
        copy.set("base_market_price", def.has("price") ? def.get_int("price")
                                      : entry.has("base_market_price")
                                          ? entry.get_int("base_market_price")
                                          : entry.get_int("price", 0));
        copy.set("base_sell_price", def.has("sell_price") ? def.get_int("sell_price")
                                    : entry.has("base_sell_price")
                                        ? entry.get_int("base_sell_price")
                                        : entry.get_int("sell_price", 0));
        return kind == "ship" ? apply_ship_durability(copy) : apply_screen_durability(copy);
    }
    if (is_loot_form(entry)) {
        Dict self = entry;
        refresh_stored_loot_values(self);
        return self;
    }
    return def;
}

// Returns width and height in cells. The order of the cases matters: sand added through
// add_xuhai_loot is also in loot form, so it must be tested first to keep its two-cell shape. Both
// arguments may be empty, which yields the default 2 by 2.
std::pair<int, int> inventory_entry_footprint(const Dict& entry, const Dict& def) {
    std::string kind =
        def.has("xuhai_slot") ? def.get_string("xuhai_slot") : entry.get_string("xuhai_slot");
    // The id prefix catches unlock items whose slot field is absent from both records.
    if (kind == "unlock" || entry_id(entry).rfind("xuhai_unlock_", 0) == 0) return {2, 2};
    std::string material = entry.has("facility_material") ? entry.get_string("facility_material")
                                                          : def.get_string("facility_material");
    if (material == "sand") {
        int64_t w = entry.has("storage_w") ? entry.get_int("storage_w") : entry.get_int("w", 2);
        int64_t h = entry.has("storage_h") ? entry.get_int("storage_h") : entry.get_int("h", 1);
        // Sand may lie flat or upright but covers exactly two cells. If the stored size is
        // neither, `w` and `h` decide: a stored 2x2 with w 1 and h 2 becomes 1x2, and anything
        // else falls back to 2x1.
        if (!((w == 2 && h == 1) || (w == 1 && h == 2))) {
            w = entry.get_int("w", 2);
            h = entry.get_int("h", 1);
        }
        return (w == 1 && h == 2) ? std::pair{1, 2} : std::pair{2, 1};
    }
    if (is_loot_form(entry)) {
        int64_t w = entry.has("storage_w") ? entry.get_int("storage_w") : entry.get_int("w", 1);
        int64_t h = entry.has("storage_h") ? entry.get_int("storage_h") : entry.get_int("h", 1);
        // Loot has no catalogue size to fall back on, so its own numbers are bounded to 1..64,
        // which also bounds the loops that mark its cells.
        return {static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(w, 64))),
                static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(h, 64)))};
    }
    if (def.get_bool("xuhai_item")) {
        int64_t w =
            entry.has("storage_w") ? entry.get_int("storage_w") : def.get_int("storage_w", 2);
        int64_t h =
            entry.has("storage_h") ? entry.get_int("storage_h") : def.get_int("storage_h", 2);
        return {static_cast<int>(std::clamp<int64_t>(w, 1, 64)),
                static_cast<int>(std::clamp<int64_t>(h, 1, 64))};
    }
    return {2, 2};
}

Occupancy inventory_occupancy(const Dict& state) {
    Occupancy occ;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        int64_t gx = e.get_int("gx", -1), gy = e.get_int("gy", -1);
        // A negative position marks an entry that has no place on the grid, as
        // migrate_inventory_grid_positions leaves it, so it blocks no cells.
        if (gx < 0 || gy < 0) continue;
        int page = static_cast<int>(
            std::clamp<int64_t>(e.get_int("inventory_page", 0), 0, INVENTORY_PAGE_COUNT - 1));
        auto [w, h] = inventory_entry_footprint(e, inventory_entry_definition_from_entry(e));
        mark_inventory_placement(occ, page, static_cast<int>(gx), static_cast<int>(gy), {w, h});
    }
    return occ;
}

void mark_inventory_placement(Occupancy& map, int page, int x, int y, std::pair<int, int> size) {
    for (int dy = 0; dy < size.second; ++dy)
        for (int dx = 0; dx < size.first; ++dx) map.mark(page, x + dx, y + dy);
}

int inventory_active_page(const Dict& state) {
    return static_cast<int>(std::clamp<int64_t>(state.get_int("inventory_active_page", 0), 0,
                                                unlocked_pages(state) - 1));
}

// Finds the first free rectangle, scanning each page row by row from the top left. A preferred
// page outside the unlocked range, such as -1, is simply ignored. The result has `ok` false when
// the size cannot fit on a page or no page has room; nothing is reserved, so the caller must mark
// or store the placement.
Placement inventory_find_space(const Dict& state, std::pair<int, int> size, int preferred,
                               const Occupancy& given) {
    Placement none;
    auto [w, h] = size;
    if (w < 1 || h < 1 || w > INVENTORY_PAGE_COLUMNS || h > INVENTORY_PAGE_ROWS) return none;
    Occupancy computed;
    const Occupancy* occ = &given;
    // An empty map counts as not supplied, and occupancy is then built from the state. Passing a
    // filled map lets a caller search against placements that are not stored yet.
    if (given.empty()) {
        computed = inventory_occupancy(state);
        occ = &computed;
    }
    int pages = unlocked_pages(state);
    std::vector<int> order;
    if (preferred >= 0 && preferred < pages) order.push_back(preferred);
    for (int p = 0; p < pages; ++p)
        if (p != preferred) order.push_back(p);
    for (int page : order)
        for (int y = 0; y <= INVENTORY_PAGE_ROWS - h; ++y)
            for (int x = 0; x <= INVENTORY_PAGE_COLUMNS - w; ++x)
                if (fits(*occ, page, x, y, w, h)) return Placement{true, page, x, y};
    return none;
}

// Dry run of add_item: each planned copy is marked in a local map, so the next one has to find
// other cells. True means that the whole quantity fits, not just the first copy.
bool can_add_item(Dict& state, const std::string& id, int quantity) {
    ensure_state(state);
    Dict def = item_by_id(id);
    if (def.empty() || quantity < 1) return false;
    // A unique-tier item may be held once per tier, so both a request for two and a second one
    // beside a held one are refused.
    if (is_unique_tier_item(def) && (quantity > 1 || inventory_has_same_unique_tier(state, def)))
        return false;
    auto size = inventory_entry_footprint(Dict(), def);
    Occupancy occ = inventory_occupancy(state);
    occ.planning = true;
    for (int i = 0; i < quantity; ++i) {
        Placement p = inventory_find_space(state, size, -1, occ);
        if (!p.ok) return false;
        mark_inventory_placement(occ, p.page, p.gx, p.gy, size);
    }
    return true;
}

bool add_item(Dict& state, const std::string& id, int quantity, SeededRandom* rng) {
    ensure_state(state);
    // Checking the full quantity first makes the call all or nothing. The dry run fills pages from
    // the first and the loop below from the active one, but all copies share one footprint, so
    // each page holds the same number in either order.
    if (!can_add_item(state, id, quantity)) return false;
    Dict def = item_by_id(id);
    auto size = inventory_entry_footprint(Dict(), def);
    int active = static_cast<int>(state.get_int("inventory_active_page", 0));
    for (int i = 0; i < quantity; ++i) {
        // No map is passed, so occupancy is rebuilt for each copy and includes the one appended in
        // the previous round.
        Placement p = inventory_find_space(state, size, active);
        if (!p.ok) return false;
        Dict inst{{"instance_id", state.get_int("next_item_instance_id", 1)},
                  {"definition_id", id},
                  {"quantity", 1},
                  {"inventory_page", p.page},
                  {"gx", p.gx},
                  {"gy", p.gy},
                  {"storage_w", size.first},
                  {"storage_h", size.second}};
        add_instance_fields(inst, def, rng);
        // Spends the id that was read into `instance_id` above. Without this step the next copy
        // would get the same id.
        next_instance_id(state);
        state.get_array("inventory_items").push_back(inst);
    }
    return true;
}

// Stores loot with its own values instead of a catalogue reference. Sand first tops up stacks of
// the same material tier and only the remainder takes new cells; other loot gets one new entry. On
// false, no stack has been changed and no id spent.
bool add_xuhai_loot(Dict& state, const Dict& loot, int preferred) {
    ensure_state(state);
    Dict copy = loot.duplicate(true);
    if (is_sand(copy)) {
        normalize_sand_footprint(copy);
        int64_t amount = std::max<int64_t>(1, copy.get_int("quantity", 1));
        if (amount > SAND_STACK_LIMIT) {
            // An amount above one stack is added chunk by chunk to a deep duplicate, so a chunk
            // that finds no room leaves the real state as it was. Each chunk is at most one full
            // stack, so the recursion goes one level deep. Only the item list and the id counter
            // are copied back, the two keys an add changes.
            Dict work = state.duplicate(true);
            for (int64_t left = amount; left > 0; left -= SAND_STACK_LIMIT) {
                Dict chunk = copy.duplicate(true);
                chunk.set("quantity", std::min<int64_t>(left, SAND_STACK_LIMIT));
                if (!add_xuhai_loot(work, chunk, preferred)) return false;
            }
            state.set("inventory_items", work.get("inventory_items"));
            state.set("next_item_instance_id", work.get("next_item_instance_id"));
            return true;
        }
        int64_t tier = copy.get_int("material_tier");
        Array items = state.get_array("inventory_items");
        int64_t room = 0;
        for (const Value& v : items) {
            Dict e = v.as_dict();
            if (is_sand(e) && e.get_int("material_tier") == tier)
                room += std::max<int64_t>(0, SAND_STACK_LIMIT - quantity_of(e));
        }
        // Space for the remainder is confirmed before any stack is touched. With stacks 10 and 3
        // units below the limit, room is 13: adding 15 needs a free place, then takes 10 and 3 and
        // leaves 2 for the new entry.
        if (amount > room) {
            Placement p = inventory_find_space(state,
                                               {static_cast<int>(copy.get_int("storage_w", 2)),
                                                static_cast<int>(copy.get_int("storage_h", 1))},
                                               preferred);
            if (!p.ok) return false;
        }
        for (const Value& v : items) {
            Dict e = v.as_dict();
            if (!is_sand(e) || e.get_int("material_tier") != tier) continue;
            int64_t take =
                std::min(amount, std::max<int64_t>(0, SAND_STACK_LIMIT - quantity_of(e)));
            if (take <= 0) continue;
            e.set("quantity", quantity_of(e) + take);
            amount -= take;
            // Everything went into existing stacks, so no new entry is made and no id is used.
            if (amount == 0) return true;
        }
        copy.set("quantity", amount);
    }
    int w = static_cast<int>(std::max<int64_t>(
        1, copy.has("storage_w") ? copy.get_int("storage_w") : copy.get_int("w", 1)));
    int h = static_cast<int>(std::max<int64_t>(
        1, copy.has("storage_h") ? copy.get_int("storage_h") : copy.get_int("h", 1)));
    Placement p = inventory_find_space(state, {w, h}, preferred);
    if (!p.ok) return false;
    copy.set("inventory_kind", "xuhai_loot");
    copy.set("definition_id", copy.has("id") ? copy.get_string("id") : std::string("xuhai_loot"));
    // Loot ids are text with a prefix, catalogue instance ids are plain numbers. Both draw on one
    // counter, so the numbers do not repeat between them.
    copy.set("instance_id", "treasury_" + std::to_string(next_instance_id(state)));
    copy.set("inventory_page", p.page);
    copy.set("gx", p.gx);
    copy.set("gy", p.gy);
    copy.set("storage_w", w);
    copy.set("storage_h", h);
    copy.set("searched", true);
    state.get_array("inventory_items").push_back(copy);
    return true;
}

// Removes units across several entries, or nothing at all when fewer than `quantity` are held.
bool remove_item(Dict& state, const std::string& id, int quantity) {
    ensure_state(state);
    if (quantity < 1 || inventory_quantity(state, id) < quantity) return false;
    Array items = state.get_array("inventory_items");
    int64_t left = quantity;
    // Walking from the end keeps the remaining indexes valid after erase_at, and uses up the last
    // entries first. Removing 4 from stacks of 5 and 3 erases the 3 and reduces the 5 to 4.
    for (size_t i = items.size(); i-- > 0 && left > 0;) {
        Dict e = items[i].as_dict();
        if (e.get_string("definition_id") != id) continue;
        int64_t q = quantity_of(e);
        int64_t take = std::min(left, q);
        if (q > take)
            e.set("quantity", q - take);
        else
            items.erase_at(i);
        left -= take;
    }
    return true;
}

int64_t inventory_quantity(Dict& state, const std::string& id) {
    ensure_state(state);
    int64_t total = 0;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (instance_id_text(e.get("definition_id")) == id) total += quantity_of(e);
    }
    return total;
}

// Counts grid cells, not entries: a 2x2 item uses 4. Entries without a grid position are counted
// too.
int64_t inventory_used_slots(Dict& state) {
    ensure_state(state);
    int64_t used = 0;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        auto [w, h] = inventory_entry_footprint(e, inventory_entry_definition_from_entry(e));
        used += static_cast<int64_t>(w) * h;
    }
    return used;
}

// Free cells may be scattered, so a result of 4 does not promise room for a 2x2 item; ask
// can_add_item for that. The floor of 0 covers a used count above the capacity.
int64_t inventory_free_slots(Dict& state) {
    int64_t used = inventory_used_slots(state);
    return std::max<int64_t>(0, state.get_int("inventory_capacity") - used);
}

// Gives group and rank, higher sorting first. Group 2 is ships, screens, banners and cargo, group
// 1 anything with a known definition, slot or category, and group 0 the rest.
std::pair<int, int> storage_item_sort_key(const Dict& entry) {
    Dict def = item_by_id(entry_id(entry));
    std::string kind =
        entry.has("xuhai_slot") ? entry.get_string("xuhai_slot") : def.get_string("xuhai_slot");
    int group = 0;
    if (kind == "ship" || kind == "screen" || kind == "banner" || kind == "cargo")
        group = 2;
    else if (!def.empty() || !kind.empty() || !entry.get_string("category").empty())
        group = 1;
    std::string quality =
        entry.has("quality") ? entry.get_string("quality") : def.get_string("quality");
    int rank = equipment_quality_index(quality);
    // Without a recognised quality the tier stands in, shifted to start at 0, so tier 3 ranks 2. A
    // top-tier entry overrides either result with 8, or 9 for rainbow.
    if (rank < 0)
        rank = static_cast<int>(std::max<int64_t>(
            0, (entry.has("tier") ? entry.get_int("tier") : def.get_int("tier", 1)) - 1));
    if (entry.get_bool("top_tier")) rank = quality == "rainbow" ? 9 : 8;
    return {group, rank};
}

// Orders by group, rank and covered area, each descending, then by instance id ascending, so
// entries alike in everything else keep a steady order and "treasury_9" precedes "treasury_10".
bool storage_item_sort_before(const Dict& a, const Dict& b) {
    auto ka = storage_item_sort_key(a), kb = storage_item_sort_key(b);
    if (ka.first != kb.first) return ka.first > kb.first;
    if (ka.second != kb.second) return ka.second > kb.second;
    auto fa = inventory_entry_footprint(a, item_by_id(entry_id(a)));
    auto fb = inventory_entry_footprint(b, item_by_id(entry_id(b)));
    if (fa.first * fa.second != fb.first * fb.second)
        return fa.first * fa.second > fb.first * fb.second;
    return natural_less(instance_id_text(a.get("instance_id")),
                        instance_id_text(b.get("instance_id")));
}

// Describes the next upgrade without charging for it; upgrade_inventory_capacity takes its cost
// and materials from here, so display and charge agree.
Dict inventory_upgrade_preview(Dict& state) {
    ensure_state(state);
    int count =
        static_cast<int>(std::clamp<int64_t>(state.get_int("inventory_upgrade_count"), 0, 8));
    if (count >= INVENTORY_UPGRADE_MAX_COUNT)
        return Dict{{"ok", false}, {"reason", "inventory_upgrade_max"}};
    Dict row = inventory_upgrade_rows().get_dict(count);
    Array materials;
    for (const Value& m : row.get_array("materials")) {
        Array pair = m.as_array();
        materials.push_back(Dict{{"material_id", pair.get_string(0)},
                                 {"material_definition", item_by_id(pair.get_string(0))},
                                 {"material_quantity", pair.get_int(1)}});
    }
    // The first material is repeated at the top level beside the full list; with no materials
    // these fields come from an empty record.
    Dict first = materials.empty() ? Dict() : materials.get_dict(0);
    return Dict{{"ok", true},
                {"add_capacity", INVENTORY_UPGRADE_ADD_CAPACITY},
                {"cost", row.get_int("cost")},
                {"materials", materials},
                {"material_id", first.get_string("material_id")},
                {"material_definition", first.get_dict("material_definition")},
                {"material_quantity", first.get_int("material_quantity", 1)},
                {"next_capacity", (count + 2) * INVENTORY_PAGE_CAPACITY},
                {"unlock_page", count + 2},
                {"upgrade_count", count}};
}

// Funds and every material row are checked before anything is taken, so a refusal costs nothing
// and its `reason` names what is lacking.
Dict upgrade_inventory_capacity(Dict& state) {
    ensure_state(state);
    Dict preview = inventory_upgrade_preview(state);
    if (!preview.get_bool("ok")) return preview;
    int64_t cost = preview.get_int("cost");
    if (state.get_int("funds") < cost)
        return Dict{{"ok", false}, {"reason", "funds_insufficient"}, {"cost", cost}};
    Array materials = preview.get_array("materials");
    for (const Value& v : materials) {
        Dict m = v.as_dict();
        if (inventory_quantity(state, m.get_string("material_id")) < m.get_int("material_quantity"))
            return Dict{{"ok", false},
                        {"reason", "material_insufficient"},
                        {"material_id", m.get_string("material_id")},
                        {"material_quantity", m.get_int("material_quantity")}};
    }
    state.set("funds", state.get_int("funds") - cost);
    for (const Value& v : materials) {
        Dict m = v.as_dict();
        remove_item(state, m.get_string("material_id"),
                    static_cast<int>(m.get_int("material_quantity")));
    }
    // Count, open pages and capacity must move together: a count of 1 means 2 pages and two pages'
    // worth of cells.
    int64_t count = state.get_int("inventory_upgrade_count") + 1;
    state.set("inventory_upgrade_count", count);
    state.set("inventory_unlocked_pages", count + 1);
    state.set("inventory_capacity", (count + 1) * INVENTORY_PAGE_CAPACITY);
    return Dict{{"ok", true},
                {"add_capacity", INVENTORY_UPGRADE_ADD_CAPACITY},
                {"capacity", (count + 1) * INVENTORY_PAGE_CAPACITY},
                {"cost", cost},
                {"materials", materials}};
}

// Splits stacks so that each entry holds one unit, or up to a full stack for sand. Split copies
// inherit the original's page and position and therefore overlap until
// migrate_inventory_grid_positions moves them.
void normalize_inventory_single_slots(Dict& state) {
    Array items = state.get_array("inventory_items");
    bool split = false;
    Array out;
    for (const Value& v : items) {
        if (!v.is_dict()) {
            split = true;  // a stored non-record is no item; it goes
            continue;
        }
        Dict e = v.as_dict();
        int64_t q = std::max<int64_t>(1, quantity_of(e));
        if (is_sand(e) && q <= SAND_STACK_LIMIT) {
            out.push_back(e);
            continue;
        }
        if (q <= 1) {
            e.set("quantity", 1);
            out.push_back(e);
            continue;
        }
        split = true;
        // Sand splits into full stacks, every other item into single units.
        int64_t unit = is_sand(e) ? SAND_STACK_LIMIT : 1;
        bool first = true;
        for (int64_t left = q; left > 0; left -= unit) {
            Dict copy = e.duplicate(true);
            copy.set("quantity", std::min(left, unit));
            // The first copy keeps the original id, so references to it still resolve, and the
            // others draw new ones. A quantity of 3 with id 7 and the counter at 20 yields ids 7,
            // 20 and 21.
            if (!(first && e.has("instance_id"))) {
                int64_t n = next_instance_id(state);
                copy.set("instance_id",
                         is_loot_form(e) ? Value("treasury_" + std::to_string(n)) : Value(n));
            }
            first = false;
            out.push_back(copy);
        }
    }
    if (split) state.set("inventory_items", out);
}

// Drops entries whose definition is gone from the catalogue, except those with a fixed loot price,
// which live on as loot.
void purge_deleted_inventory_items(Dict& state) {
    Array items = state.get_array("inventory_items");
    bool changed = false;
    Array out;
    for (const Value& v : items) {
        Dict e = v.as_dict();
        if (is_loot_form(e) || !item_by_id(e.get_string("definition_id")).empty()) {
            out.push_back(e);
            continue;
        }
        changed = true;
        std::string id = e.get_string("definition_id");
        if (fixed_loot_price(e) > 0) {
            Dict loot = loot_by_id(id);
            if (loot.empty()) loot = extra_loot_by_id(id);
            // The entry's fields win over the loot row, so its position, instance id and quantity
            // survive the conversion. If neither lookup finds a row, the entry's own fields are
            // all the record has.
            loot.merge(e, true);
            loot.set("inventory_kind", "xuhai_loot");
            loot.set("definition_id", id);
            out.push_back(loot);
        }
    }
    if (changed) state.set("inventory_items", out);
}

// Rechecks each stored position against the entries before it in the list. On overlap the earlier
// entry keeps its cells and the later one is moved.
void migrate_inventory_grid_positions(Dict& state) {
    Occupancy map;
    int pages = unlocked_pages(state);
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        auto size = inventory_entry_footprint(e, inventory_entry_definition_from_entry(e));
        int64_t page = e.get_int("inventory_page", 0), gx = e.get_int("gx", -1),
                gy = e.get_int("gy", -1);
        bool valid = page >= 0 && page < pages && gx >= 0 && gy >= 0 &&
                     gx + size.first <= INVENTORY_PAGE_COLUMNS &&
                     gy + size.second <= INVENTORY_PAGE_ROWS &&
                     fits(map, static_cast<int>(page), static_cast<int>(gx), static_cast<int>(gy),
                          size.first, size.second);
        if (!valid) {
            Placement p = inventory_find_space(state, size, -1, map);
            if (!p.ok) {
                // With no room left the entry stays in the list, parked at -1 instead of being
                // deleted. Such a position fails the validity test above, so a later run tries to
                // place it again.
                e.set("inventory_page", -1);
                e.set("gx", -1);
                e.set("gy", -1);
                continue;
            }
            page = p.page;
            gx = p.gx;
            gy = p.gy;
            e.set("inventory_page", page);
            e.set("gx", gx);
            e.set("gy", gy);
        }
        // The stored size is rewritten from the computed footprint, so a corrected sand or loot
        // size is what later reads find.
        e.set("storage_w", size.first);
        e.set("storage_h", size.second);
        mark_inventory_placement(map, static_cast<int>(page), static_cast<int>(gx),
                                 static_cast<int>(gy), size);
    }
}

}  // namespace veltmar::items
