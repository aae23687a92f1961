/*
 * Builds gear, support items, utilities and loot as Dict records from one packaged table, and
 * brings stored records into line with that table. Builders turn a quality index into an option;
 * normalizers work on a deep copy, while the migrators walk a tree of stored values and change
 * matching records in place. For ships and screens the order matters: capacity is migrated first,
 * then durability is clamped, then ratings, substat and prices are derived from it. Those derived
 * values start from separate base fields, so applying wear again does not compound it.
 */
#include "items/xuhai_item_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "platform/packaged_data.h"

namespace veltmar::items {

namespace {

// Loaded on the first call and kept until the program ends, so the static lists built from it
// further down stay in step with it. A missing table is reported once and handed on as an empty
// Dict.
const Dict& xuhai_table() {
    static const Dict t = [] {
        Dict d = platform::packaged_data_table("data/xuhai_items.json").as_dict();
        if (d.empty()) std::fprintf(stderr, "xuhai items: data table missing\n");
        return d;
    }();
    return t;
}

std::vector<std::string> xuhai_strings_of(const Array& a) {
    std::vector<std::string> out;
    for (const Value& v : a) out.push_back(v.as_string());
    return out;
}

// A non-empty definition_id wins over id, so a piece whose own id differs is still matched to its
// catalogue entry. The prefix tests on stored records go through here.
std::string id_of(const Dict& item) {
    std::string id = item.get_string("definition_id");
    return id.empty() ? item.get_string("id") : id;
}

bool starts_with(const std::string& s, std::string_view p) {
    return s.rfind(p, 0) == 0;
}

// Empty pieces are kept: "a__b" gives three parts and an empty string gives one empty part.
// migrate_equipment_capacity reads parts by position, so dropping empties would shift its quality
// and variant.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// Accepts plain digits alone, without sign or spaces. The limit of 18 digits keeps the running
// value inside int64_t, and out is left as it was when parsing fails.
bool parse_int(const std::string& s, int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

int clampi(int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
}

// Text beyond 511 bytes is cut off instead of overrunning the buffer. The arguments go straight to
// snprintf, so their types must match the format, which is why callers cast to long long for %lld.
std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// Rounds to a whole percent, and a negative fraction shows as zero: 0.126 gives 13%, -0.2 gives
// 0%.
std::string percent_text(double fraction) {
    return std::to_string(static_cast<int64_t>(std::llround(std::max(0.0, fraction) * 100.0))) +
           "%";
}

// Here q is an index from 0 to 7 and variant is 0 or 1. The second variant costs a quarter more: a
// base of 1000 gives 1250. The id ends in variant + 1, and migrate_equipment_capacity later takes
// quality and variant back out of it, so the id's shape must stay as it is.
Dict gear_option(const std::string& slot, int q, int variant) {
    Dict t = xuhai_table().get_dict(slot);
    const std::string quality = equipment_quality_order()[q];
    int64_t base = t.get_array("base_prices").get_int(q);
    int64_t price = base + std::llround(static_cast<double>(base) * 0.25 * variant);
    Dict o{{"id", fmt("xuhai_%s_%s_%d", slot.c_str(), quality.c_str(), variant + 1)},
           {"name", t.get_array("names").get_array(q).get_string(variant)},
           {"quality", quality},
           {"tier", q},
           {"price", price},
           {"storage_w", 3},
           {"storage_h", 3},
           {"variant", variant},
           {"xuhai_slot", slot}};
    int64_t durability = xuhai_table().get_array("equipment_durability").get_int(q);
    if (slot == "ship") {
        int64_t bonus = t.get_array("time_bonus").get_array(q).get_int(variant);
        o.set("time_bonus", bonus);
        // The base copy holds the rating of an undamaged ship. apply_ship_durability rewrites
        // time_bonus from it, so wear is taken off the full bonus and not off an already reduced
        // one. The screen's base_shield_rate plays the same part.
        o.set("base_time_bonus", bonus);
        o.set("durability_original_max", durability);
        o.set("durability_new_max", durability);
        o.set("desc", fmt("航行时间点 +%lld", static_cast<long long>(bonus)));
    } else if (slot == "screen") {
        double rate = t.get_array("shield_rate").get_array(q).get_float(variant);
        o.set("shield_rate", rate);
        o.set("base_shield_rate", rate);
        o.set("random_substat", true);
        o.set("durability_original_max", durability);
        o.set("durability_new_max", durability);
        o.set("desc", "阵盾增幅 " + shield_amplification_text(rate, true) + " · 新装耐久" +
                          std::to_string(durability));
    } else if (slot == "banner") {
        double m = t.get_array("multiplier").get_array(q).get_float(variant);
        o.set("artifact_damage_multiplier", m);
        o.set("attack_multiplier", m);
        o.set("random_substat", true);
        o.set("desc", "全体法宝伤害 " + artifact_damage_amplification_text(m, true));
    } else if (slot == "cargo") {
        Array hold = t.get_array("hold").get_array(q).get_array(variant);
        o.set("w", hold.get_int(0));
        o.set("h", hold.get_int(1));
        o.set("desc", fmt("货舱容量 %lld × %lld", static_cast<long long>(hold.get_int(0)),
                          static_cast<long long>(hold.get_int(1))));
    }
    return o;
}

std::string escape_desc(int64_t range, int64_t uses) {
    return fmt("脱战成功率100%% · 成功后在%lld格内随机移动 · 可用%lld次，每次消耗1次，用尽后消失",
               static_cast<long long>(range), static_cast<long long>(uses));
}

std::string unlock_desc(const std::string& route_name) {
    return "装入消耗品栏或携入货舱、保命本匣，开启" + route_name +
           "的封印宝库。每开一库消耗1次，共可使用5次，用尽后消失；已开启宝库再次查看不消耗。";
}

// Walks a tree of values depth first; `visit` returns true when the record was handled and
// must not be walked further.
template <class F>
void walk(const Value& v, F&& visit) {
    if (v.is_array()) {
        for (const Value& e : v.as_array()) walk(e, visit);
    } else if (v.is_dict()) {
        // The migrators receive a const root and change records through this local, so they depend
        // on a Dict copy referring to the same stored record. Functions that want an independent
        // record call duplicate(true).
        Dict d = v.as_dict();
        // The visitor runs before the loop over the record's children, so it can add keys without
        // disturbing that iteration.
        if (visit(d)) return;
        for (const auto& [k, child] : d) walk(child, visit);
    }
}

// The reference points into a static list, or to one shared empty Dict when the key is unknown.
// Callers tell the two apart with empty(), and combat_stat_is_rate is just that test.
const Dict& substat_row(const std::string& key) {
    static const std::vector<Dict> rows = [] {
        std::vector<Dict> r;
        for (const Value& v : xuhai_table().get_array("combat_substats")) r.push_back(v.as_dict());
        return r;
    }();
    for (const Dict& r : rows)
        if (r.get_string("key") == key) return r;
    static const Dict none;
    return none;
}

// Besides the current key, this reports whether the stored one was a legacy name.
// normalize_equipment_substat needs to know, because a renamed key forces its value to be read
// from the table again even when the version stamp is current.
std::string mapped_substat_key(const std::string& key, bool& mapped) {
    Dict legacy = xuhai_table().get_dict("legacy_substat_keys");
    mapped = legacy.has(key);
    return mapped ? legacy.get_string(key) : key;
}

// The as-new capacity: durability_original_max first, then durability_new_max, then 1. The result
// is at least 1, so callers can divide by it.
int64_t capacity_of(const Dict& item) {
    int64_t cap = item.has("durability_original_max") ? item.get_int("durability_original_max")
                  : item.has("durability_new_max")    ? item.get_int("durability_new_max")
                                                      : 1;
    return std::max<int64_t>(1, cap);
}

bool has_capacity_field(const Dict& item) {
    return item.has("durability_original_max") || item.has("durability_new_max");
}

// Clamps from the top down, keeping 0 <= current <= durability_max <= capacity; a missing value
// counts as full. The ratio is measured against the as-new capacity, not the worn ceiling:
// capacity 100, ceiling 80 and a stored current of 90 become current 80 and ratio 0.8, so a fully
// repaired but worn piece stays below 1.
void write_durability(Dict& item) {
    int64_t cap = capacity_of(item);
    int64_t ceiling = std::clamp<int64_t>(item.get_int("durability_max", cap), 0, cap);
    int64_t current = std::clamp<int64_t>(item.get_int("durability_current", ceiling), 0, ceiling);
    item.set("durability_original_max", cap);
    item.set("durability_new_max", cap);
    item.set("durability_max", ceiling);
    item.set("durability_current", current);
    item.set("durability_ratio", std::clamp(static_cast<double>(current) / cap, 0.0, 1.0));
}

std::string narrative_for(const std::string& name) {
    for (const Value& rule : xuhai_table().get_array("loot_narratives")) {
        Array r = rule.as_array();
        Array words = r.get_array(0);
        // A rule without words matches any name. The first hit ends the search, so such a
        // catch-all has to stand after the specific rules in the table.
        bool hit = words.empty();
        for (const Value& w : words)
            if (name.find(w.str()) != std::string::npos) hit = true;
        if (hit) return name + r.get_string(1) + "。";
    }
    return name + "。";
}

}  // namespace

// A quality's position in this list is the index q used by the builders here. They walk 0 to 7, so
// the table needs at least eight entries.
const std::vector<std::string>& equipment_quality_order() {
    static const std::vector<std::string> v =
        xuhai_strings_of(xuhai_table().get_array("equipment_quality_order"));
    return v;
}
const std::vector<std::string>& loot_quality_order() {
    static const std::vector<std::string> v =
        xuhai_strings_of(xuhai_table().get_array("loot_quality_order"));
    return v;
}
const std::vector<std::string>& combat_substat_keys() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> k;
        for (const Value& r : xuhai_table().get_array("combat_substats"))
            k.push_back(r.as_dict().get_string("key"));
        return k;
    }();
    return v;
}

// The -1 for an unknown quality has to be checked before indexing. Callers use it to try another
// field, fall back to index 0 or leave a record alone.
int equipment_quality_index(const std::string& quality) {
    const auto& o = equipment_quality_order();
    auto it = std::find(o.begin(), o.end(), quality);
    return it == o.end() ? -1 : static_cast<int>(it - o.begin());
}

// Indexes the loot order, which is a separate list from the equipment order, so the two indices
// must not be mixed. An unknown quality counts as the lowest here instead of giving -1.
int quality_index(const std::string& quality) {
    const auto& o = loot_quality_order();
    auto it = std::find(o.begin(), o.end(), quality);
    return it == o.end() ? 0 : static_cast<int>(it - o.begin());
}

std::string quality_label(const std::string& quality) {
    return xuhai_table().get_dict("quality_labels").get_string(quality, quality);
}

// Sixteen options for a known slot, ordered by quality and then variant; another slot name gives
// an empty list.
Array equipment_options(const std::string& slot) {
    Array out;
    if (slot != "ship" && slot != "screen" && slot != "banner" && slot != "cargo") return out;
    for (int q = 0; q < 8; ++q)
        for (int v = 0; v < 2; ++v) out.push_back(gear_option(slot, q, v));
    return out;
}

Array support_options(const std::string& slot) {
    Array out;
    const auto& order = equipment_quality_order();
    if (slot == "repair") {
        Dict t = xuhai_table().get_dict("repair");
        for (int q = 0; q < 8; ++q)
            out.push_back(Dict{{"id", "xuhai_repair_" + order[q]},
                               {"name", t.get_array("names").get_string(q)},
                               {"quality", order[q]},
                               {"tier", q},
                               {"price", t.get_array("prices").get_int(q)},
                               {"storage_w", 2},
                               {"storage_h", 2},
                               {"restore_value", t.get_array("restore_value").get_int(q)},
                               {"xuhai_slot", "repair"},
                               {"desc", t.get_string("usage_text")}});
    } else if (slot == "escape") {
        Dict t = xuhai_table().get_dict("escape");
        for (int q = 0; q < 8; ++q) {
            // The market price is a quarter of the retail price by whole-number division: a retail
            // price of 1003 gives 250.
            int64_t retail = t.get_array("retail_price").get_int(q);
            int64_t uses = t.get_array("max_uses").get_int(q);
            int64_t range = t.get_array("move_range").get_int(q);
            out.push_back(Dict{{"id", "xuhai_escape_" + order[q]},
                               {"name", t.get_array("names").get_string(q)},
                               {"quality", order[q]},
                               {"tier", q},
                               {"price", retail / 4},
                               {"retail_price", retail},
                               {"storage_w", 2},
                               {"storage_h", 2},
                               {"escape_chance", 1.0},
                               {"escape_move_range", range},
                               {"max_uses", uses},
                               {"remaining_uses", uses},
                               {"xuhai_slot", "escape"},
                               {"desc", escape_desc(range, uses)}});
        }
    }
    return out;
}

// An index outside 0 to 7 is pulled to the nearest end. The quality is part of the id, and
// migrate_time_cores relies on that to find the matching core for a stored record.
Dict time_core_option(int q) {
    q = std::clamp(q, 0, 7);
    Dict t = xuhai_table().get_dict("time_core");
    const std::string quality = equipment_quality_order()[q];
    return Dict{{"id", "xuhai_time_core_" + quality},
                {"name", t.get_string("name")},
                {"quality", quality},
                {"tier", q},
                {"price", t.get_array("prices").get_int(q)},
                {"storage_w", 2},
                {"storage_h", 2},
                {"utility_kind", "time_core"},
                {"time_add", t.get_array("time_add").get_int(q)},
                {"desc", t.get_string("desc")}};
}

Array utility_options() {
    Array out;
    for (const Value& v : xuhai_table().get_array("utility")) {
        // The deep copy keeps the footprint written below out of the shared static table.
        Dict o = v.as_dict().duplicate(true);
        o.set("storage_w", 2);
        o.set("storage_h", 2);
        out.push_back(o);
    }
    for (int q = 0; q < 8; ++q) out.push_back(time_core_option(q));
    return out;
}

// The eight time cores share one utility_kind, so the search below could not tell them apart; that
// kind is answered with quality index 2. An unknown kind gives an empty Dict.
Dict utility_by_kind(const std::string& kind) {
    if (kind == "time_core") return time_core_option(2);
    for (const Value& v : utility_options())
        if (v.as_dict().get_string("utility_kind") == kind) return v.as_dict();
    return Dict();
}

Array xuhai_routes() {
    Array out;
    for (const Value& v : xuhai_table().get_array("routes")) {
        Dict r = v.as_dict();
        out.push_back(Dict{{"id", r.get_string("id")}, {"name", r.get_string("name")}});
    }
    return out;
}

Array unlock_options() {
    Array out;
    Array routes = xuhai_table().get_array("routes");
    for (size_t i = 0; i < routes.size(); ++i) {
        Dict r = routes[i].as_dict();
        // Retail is the route's median rounded up to two leading digits. For 12345 there are five
        // digits, so unit becomes 1000 and (12345 + 999) / 1000 * 1000 gives 13000, with a price
        // of 3250. A median of one or two digits keeps unit 1 and is not rounded.
        int64_t median = r.get_int("median");
        int digits = static_cast<int>(std::to_string(median).size());
        int64_t unit = 1;
        for (int d = 0; d < digits - 2; ++d) unit *= 10;
        int64_t retail = (median + unit - 1) / unit * unit;
        // The route's place in the table sets the quality, starting at index 1 for the first
        // route. Reordering the routes would therefore change the quality, tier and icon index of
        // their talismans, and the quality list must be longer than the route list.
        int q = static_cast<int>(i) + 1;
        out.push_back(Dict{{"id", "xuhai_unlock_" + r.get_string("id")},
                           {"name", r.get_string("talisman")},
                           {"quality", equipment_quality_order()[q]},
                           {"tier", q},
                           {"price", retail / 4},
                           {"retail_price", retail},
                           {"storage_w", 2},
                           {"storage_h", 2},
                           {"xuhai_slot", "unlock"},
                           {"utility_kind", "unlock"},
                           {"unlock_route_id", r.get_string("id")},
                           {"unlock_route_name", r.get_string("name")},
                           {"unlock_icon_index", static_cast<int64_t>(i)},
                           {"market_unlock_level", r.get_int("market_unlock_level")},
                           {"max_uses", UNLOCK_MAX_USES},
                           {"remaining_uses", UNLOCK_MAX_USES},
                           {"desc", unlock_desc(r.get_string("name"))}});
    }
    return out;
}

Dict unlock_for_route(const std::string& route_id) {
    for (const Value& v : unlock_options())
        if (v.as_dict().get_string("unlock_route_id") == route_id) return v.as_dict();
    return Dict();
}

Array active_support_options() {
    Array out;
    out.append_array(support_options("repair"));
    out.append_array(support_options("escape"));
    out.append_array(utility_options());
    out.append_array(unlock_options());
    return out;
}

// A missing count means an unused talisman. The clamp cuts a stored count that lies above the
// limit.
int unlock_remaining_uses(const Dict& item) {
    return clampi(item.get_int("remaining_uses", UNLOCK_MAX_USES), 0, UNLOCK_MAX_USES);
}

// Finds the catalogue entry by id and overwrites the descriptive fields from it, while the uses
// left are kept within their limit. Price is not among the copied fields, so a stored price
// survives. An item whose id matches no route is returned as it came.
Dict normalize_unlock_item(const Dict& item) {
    std::string id = id_of(item);
    for (const Value& v : unlock_options()) {
        Dict o = v.as_dict();
        if (o.get_string("id") != id) continue;
        Dict copy = item.duplicate(true);
        for (const char* k : {"name", "quality", "xuhai_slot", "utility_kind", "unlock_route_id",
                              "unlock_route_name", "unlock_icon_index", "market_unlock_level",
                              "max_uses", "storage_w", "storage_h", "desc"})
            copy.set(k, o.get(k));
        copy.set("xuhai_quality", o.get_string("quality"));
        // Records flagged xuhai_item store their tier one higher than the catalogue does:
        // catalogue tier 2 becomes 3.
        copy.set("tier", o.get_int("tier") + (item.get_bool("xuhai_item") ? 1 : 0));
        copy.set("remaining_uses", unlock_remaining_uses(item));
        return copy;
    }
    return item;
}

// The id decides the quality when it has the escape prefix, whose length is the 13 cut off here;
// xuhai_quality and then quality follow. An unknown quality is read as index 0, so the limit still
// comes from the table.
int escape_max_uses(const Dict& item) {
    std::string id = id_of(item);
    std::string quality = starts_with(id, "xuhai_escape_") ? id.substr(13)
                          : item.has("xuhai_quality")      ? item.get_string("xuhai_quality")
                                                           : item.get_string("quality", "gray");
    int q = equipment_quality_index(quality);
    if (q < 0) q = 0;
    return static_cast<int>(xuhai_table().get_dict("escape").get_array("max_uses").get_int(q));
}

int escape_remaining_uses(const Dict& item) {
    int limit = escape_max_uses(item);
    if (!item.has("remaining_uses")) return limit;
    int64_t left = item.get_int("remaining_uses");
    // A used-up charm stays used up. Without this early return the top-up below would hand it new
    // uses when the limit has grown.
    if (left <= 0) return 0;
    int64_t old_limit = 0;
    if (item.has("max_uses")) {
        old_limit = item.get_int("max_uses");
    } else {
        std::string id = id_of(item);
        std::string quality = starts_with(id, "xuhai_escape_") ? id.substr(13)
                              : item.has("xuhai_quality")      ? item.get_string("xuhai_quality")
                                                               : item.get_string("quality", "gray");
        // A record without max_uses is taken to have had a limit of quality index + 1, so index 2
        // means three uses.
        old_limit = std::max(0, equipment_quality_index(quality)) + 1;
    }
    // When the limit has grown, the growth is added to what is left, so the number already spent
    // stays the same: 2 left of 3 with a new limit of 5 becomes 4 left of 5. A count above the old
    // limit gets no top-up and is just clamped.
    if (old_limit < limit && left <= old_limit) left += limit - old_limit;
    return clampi(left, 0, limit);
}

Dict normalize_escape_item(const Dict& item) {
    Dict copy = item.duplicate(true);
    int limit = escape_max_uses(item);
    // The uses left are worked out from item, not from copy, because copy already holds the new
    // max_uses and the old limit would be lost. Once both are stored the limits agree, so a second
    // pass adds nothing.
    copy.set("max_uses", limit);
    copy.set("remaining_uses", escape_remaining_uses(item));
    copy.set("desc", escape_desc(item.get_int("escape_move_range", 1), limit));
    return copy;
}

// Rewrites stored time cores in place from the catalogue core with the same id. The tier follows
// the flagged-record rule: index 2 is stored as 3 when xuhai_item is set, otherwise as 2. The
// visitor returns false even after a match, so the walk goes on into the record's children.
void migrate_time_cores(const Value& root) {
    walk(root, [](Dict& d) {
        std::string id = id_of(d);
        if (!starts_with(id, "xuhai_time_core_")) return false;
        for (int q = 0; q < 8; ++q) {
            Dict core = time_core_option(q);
            if (core.get_string("id") != id) continue;
            for (const char* k : {"name", "quality", "price", "utility_kind", "storage_w",
                                  "storage_h", "time_add", "desc"})
                d.set(k, core.get(k));
            d.set("tier", q + (d.get_bool("xuhai_item") ? 1 : 0));
        }
        return false;
    });
}

// Grades run from 1 to 8 while quality indices run from 0 to 7, so grade 3 names the quality at
// index 2. Grades outside the range are clamped.
std::string combat_substat_quality(int grade) {
    return equipment_quality_order()[std::clamp(grade, 1, 8) - 1];
}

std::string combat_stat_label(const std::string& key) {
    const Dict& r = substat_row(key);
    return r.empty() ? key : r.get_string("label");
}

bool combat_stat_is_rate(const std::string& key) {
    return !substat_row(key).empty();
}

// A key without a row of its own takes its value from the artifact_damage_percent row, so the
// grade still yields a number.
double combat_substat_value(const std::string& key, int grade) {
    const Dict* r = &substat_row(key);
    if (r->empty()) r = &substat_row("artifact_damage_percent");
    return r->get_array("values").get_float(std::clamp(grade, 1, 8) - 1);
}

// Keys found in the substat table are fractions and shown as percent, 0.125 as 12.5%; other keys
// go through the compact number format.
std::string combat_substat_value_text(const std::string& key, double value) {
    if (combat_stat_is_rate(key)) return fmt("%.1f%%", value * 100.0);
    return NumberFormatter::compact(value);
}

// Brings a substat to the current key, version and value, then derives the effective value from
// the base. An item without a substat, or with a key that is unknown even after the legacy
// mapping, is left untouched. The current version stamp keeps later calls from reading the base
// from the table again.
void normalize_equipment_substat(Dict& item) {
    std::string key = item.get_string("substat_key");
    if (key.empty()) return;
    bool mapped = false;
    key = mapped_substat_key(key, mapped);
    if (!combat_stat_is_rate(key)) return;
    if (item.get_int("xuhai_substat_version", 0) < COMBAT_SUBSTAT_VERSION || mapped) {
        int q = equipment_quality_index(item.get_string("substat_quality"));
        // The quality name is the first source for the grade, then substat_tier, then the item's
        // own tier, then 1. The name gives an index from 0, hence the + 1.
        int grade = q >= 0                     ? q + 1
                    : item.has("substat_tier") ? static_cast<int>(item.get_int("substat_tier"))
                    : item.has("tier")         ? static_cast<int>(item.get_int("tier"))
                                               : 1;
        grade = std::clamp(grade, 1, 8);
        item.set("substat_key", key);
        item.set("substat_tier", grade);
        item.set("substat_quality", combat_substat_quality(grade));
        item.set("base_substat_value", combat_substat_value(key, grade));
        item.set("xuhai_substat_version", COMBAT_SUBSTAT_VERSION);
    }
    double base =
        item.has("base_substat_value")
            ? item.get_float("base_substat_value")
            : combat_substat_value(key, static_cast<int>(item.get_int("substat_tier", 1)));
    // Older records may lack the slot name, so carrying a shield rate also marks a piece as a
    // screen.
    bool screen = item.get_string("xuhai_slot") == "screen" || item.has("shield_rate") ||
                  item.has("base_shield_rate");
    // Wear weakens the substat on screens that record a capacity; other gear keeps the full value.
    // A base of 0.10 on a screen at half durability gives 0.05, while base_substat_value stays
    // 0.10 for the next pass.
    double ratio = screen && has_capacity_field(item) ? screen_durability_ratio(item) : 1.0;
    item.set("base_substat_value", base);
    item.set("substat_value", base * ratio);
    // The bonuses are built anew with this one key, so an entry under a renamed key does not
    // linger beside it.
    Dict bonuses;
    bonuses.set(key, base * ratio);
    item.set("combat_bonuses", bonuses);
}

Dict roll_equipment_substat(int q, SeededRandom& rng) {
    int source = std::clamp(q, 0, 7);
    // The quality draw comes before the key draw. Swapping them would give different substats for
    // the same seed.
    double r = rng.randf();
    // A draw below 0.25 drops one quality, 0.9 or more raises one, and the 65% between keep the
    // item's own. At the ends the step is held: index 0 cannot drop and index 7 cannot rise.
    int index = r < 0.25 ? std::max(0, source - 1) : r >= 0.9 ? std::min(7, source + 1) : source;
    const auto& keys = combat_substat_keys();
    std::string key =
        keys[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(keys.size()) - 1))];
    int grade = index + 1;
    double value = combat_substat_value(key, grade);
    Dict bonuses;
    bonuses.set(key, value);
    return Dict{{"substat_key", key},
                {"substat_tier", grade},
                {"substat_quality", combat_substat_quality(grade)},
                {"substat_value", value},
                {"base_substat_value", value},
                {"xuhai_substat_version", COMBAT_SUBSTAT_VERSION},
                {"combat_bonuses", bonuses}};
}

// Normalizes a copy, so an item with an old key or version is labelled as it would read after
// migration while the record itself is not changed.
std::string combat_substat_label(const Dict& item) {
    Dict copy = item.duplicate(true);
    normalize_equipment_substat(copy);
    std::string key = copy.get_string("substat_key");
    return key.empty() ? std::string() : combat_stat_label(key);
}

// Shows the effective value after normalization, so a worn screen displays its reduced substat,
// not the base one.
std::string combat_substat_display_value(const Dict& item) {
    Dict copy = item.duplicate(true);
    normalize_equipment_substat(copy);
    std::string key = copy.get_string("substat_key");
    if (key.empty()) return {};
    double v = copy.has("substat_value")
                   ? copy.get_float("substat_value")
                   : combat_substat_value(key, static_cast<int>(copy.get_int("substat_tier", 1)));
    return "+" + combat_substat_value_text(key, v);
}

std::string combat_substat_summary(const Dict& item) {
    std::string label = combat_substat_label(item);
    if (label.empty()) return {};
    return label + " " + combat_substat_display_value(item);
}

// Applies the same clamps as write_durability without storing anything. The two must agree,
// because the substat is scaled through this function and the shield rate through the stored
// ratio.
double screen_durability_ratio(const Dict& item) {
    int64_t cap = capacity_of(item);
    int64_t ceiling = std::clamp<int64_t>(item.get_int("durability_max", cap), 0, cap);
    int64_t current = std::clamp<int64_t>(item.get_int("durability_current", ceiling), 0, ceiling);
    return std::clamp(static_cast<double>(current) / cap, 0.0, 1.0);
}

// A tier beyond either end takes the nearest entry, and an empty table gives 1, so the result can
// still be used as a capacity.
int64_t equipment_tier_durability(int64_t tier) {
    Array table_row = xuhai_table().get_array("equipment_durability");
    if (table_row.empty()) return 1;
    const int64_t last = static_cast<int64_t>(table_row.size()) - 1;
    return table_row.get_int(std::clamp<int64_t>(tier, 0, last));
}

double ship_durability_ratio(const Dict& item) {
    return screen_durability_ratio(item);
}

Dict apply_screen_durability(const Dict& item) {
    Dict copy = item.duplicate(true);
    // Migration goes first because it may rescale capacity and durability; a ratio taken before it
    // would mix old and new scales. A piece that still has no capacity field afterwards is
    // returned without wear applied to its rate or price.
    migrate_equipment_capacity(copy);
    normalize_equipment_substat(copy);
    if (!has_capacity_field(copy)) return copy;
    write_durability(copy);
    double ratio = copy.get_float("durability_ratio");
    // A record without a base takes its present rate as the base and stores it. From then on the
    // rate is worked out from that: base 0.4 at ratio 0.5 gives 0.2, and applying it again still
    // gives 0.2.
    double base_rate = copy.has("base_shield_rate") ? copy.get_float("base_shield_rate")
                                                    : copy.get_float("shield_rate", 0.0);
    copy.set("base_shield_rate", base_rate);
    copy.set("shield_rate", base_rate * ratio);
    std::string key = copy.get_string("substat_key");
    if (!key.empty()) {
        double base =
            copy.has("base_substat_value") ? copy.get_float("base_substat_value")
            : copy.has("substat_tier")
                ? combat_substat_value(key, static_cast<int>(copy.get_int("substat_tier")))
                : copy.get_float("substat_value", 0.0);
        copy.set("substat_value", base * ratio);
        Dict bonuses;
        bonuses.set(key, base * ratio);
        copy.set("combat_bonuses", bonuses);
    }
    // Prices are adjusted last, from the durability that was clamped above.
    return maintenance_value_adjusted(copy);
}

Dict apply_ship_durability(const Dict& item) {
    Dict copy = item.duplicate(true);
    migrate_equipment_capacity(copy);
    if (!has_capacity_field(copy)) return copy;
    write_durability(copy);
    double ratio = copy.get_float("durability_ratio");
    int64_t base =
        std::max<int64_t>(0, copy.has("base_time_bonus") ? copy.get_int("base_time_bonus")
                                                         : copy.get_int("time_bonus", 0));
    copy.set("base_time_bonus", base);
    // The bonus is rounded to a whole number with halves going up: a base of 5 at ratio 0.5 gives
    // 3.
    copy.set("time_bonus", std::max<int64_t>(0, std::llround(static_cast<double>(base) * ratio)));
    return maintenance_value_adjusted(copy);
}

// Repairs the durability first and then derives the ratings from it; the other way round they
// would still reflect the damage. Slots other than ship and screen get the durability change
// alone.
Dict repaired_equipment(const Dict& item, const std::string& slot) {
    Dict r = maintenance_repaired(item);
    if (slot == "ship") return apply_ship_durability(r);
    if (slot == "screen") return apply_screen_durability(r);
    return r;
}

// Sets capacity and base prices of stored ships and screens from the quality and variant in their
// ids. Callers also pass a single item, since the walk begins at the root itself. A ship or screen
// record ends the walk on its branch, whether or not it was changed.
void migrate_equipment_capacity(const Value& root) {
    walk(root, [](Dict& d) {
        std::string id = id_of(d);
        bool ship = starts_with(id, "xuhai_ship_");
        bool screen = starts_with(id, "xuhai_screen_");
        if (!ship && !screen) return false;
        auto parts = split(id, '_');
        if (parts.size() <= 3) return true;
        int q = equipment_quality_index(parts[2]);
        int64_t variant = 0;
        // An unknown quality or a variant other than 1 or 2 leaves the record unchanged instead of
        // giving it the numbers of another piece.
        if (q < 0 || !parse_int(parts[3], variant) || variant < 1 || variant > 2) return true;
        int64_t expected = xuhai_table().get_array("equipment_durability").get_int(q);
        // This has to run before the two capacity fields are overwritten, because it compares the
        // stored capacity with the expected one to rescale the wear.
        maintenance_migrate_capacity(d, expected);
        d.set("durability_original_max", expected);
        d.set("durability_new_max", expected);
        int64_t base =
            xuhai_table().get_dict(ship ? "ship" : "screen").get_array("base_prices").get_int(q);
        // Variants count from 1 here: a base of 1000 gives 1000 for variant 1 and 1250 for variant
        // 2. The base sale price is a fifth of that, 200 or 250.
        int64_t price = base * (100 + 25 * (variant - 1)) / 100;
        d.set("base_market_price", price);
        d.set("base_sell_price",
              static_cast<int64_t>(std::floor(static_cast<double>(price) * 0.2)));
        // The adjusted copy is merged back into d, so the new prices land in the record inside the
        // tree.
        d.merge(maintenance_value_adjusted(d), true);
        return true;
    });
}

std::string shield_amplification_text(double rate, bool with_sign) {
    return (with_sign ? "+" : "") + percent_text(rate);
}

// The multiplier includes the unmodified damage, so 1 is taken off first: 1.25 reads as 25%, and a
// multiplier below 1 reads as 0%.
std::string artifact_damage_amplification_text(double multiplier, bool with_sign) {
    return (with_sign ? "+" : "") + percent_text(multiplier - 1.0);
}

// Lists the loot from the lowest quality up to highest, ten pieces each, followed by the extra
// loot within that limit. An unknown name for highest counts as index 0, so the pool then holds
// the lowest quality alone.
Array loot_pool(const std::string& highest) {
    Array out;
    int top = std::clamp(quality_index(highest), 0, 5);
    Array sizes = xuhai_table().get_array("loot_sizes");
    Dict names = xuhai_table().get_dict("loot_names");
    for (int q = 0; q <= top; ++q) {
        const std::string quality = loot_quality_order()[q];
        for (int n = 1; n <= 10; ++n) {
            // Ids count from 1 and table rows from 0. fixed_loot_price makes the same shift, so a
            // piece's name, size and price come from the same position.
            Array size = sizes.get_array(n - 1);
            std::string name = names.get_array(quality).get_string(n - 1);
            Dict t{{"id", fmt("loot_%s_%d", quality.c_str(), n)},
                   {"name", name},
                   {"quality", quality},
                   {"w", size.get_int(0)},
                   {"h", size.get_int(1)},
                   {"desc", narrative_for(name)}};
            out.push_back(calibrate_loot_value(t, ""));
        }
    }
    for (const Value& v : xuhai_table().get_array("extra_loot")) {
        Dict e = v.as_dict();
        if (quality_index(e.get_string("quality")) > top) continue;
        Dict item = e.duplicate(true);
        item.set("w", 1);
        item.set("h", 1);
        out.push_back(calibrate_loot_value(item, ""));
    }
    return out;
}

// Returns the record without calibrating it. calibrate_loot_value asks fixed_loot_price, which
// calls this function for small loot, so calibrating here would recurse without end. An empty Dict
// means the id is not extra loot.
Dict extra_loot_by_id(const std::string& id) {
    if (!starts_with(id, "loot_small_")) return Dict();
    for (const Value& v : xuhai_table().get_array("extra_loot")) {
        Dict e = v.as_dict();
        if (e.get_string("id") != id) continue;
        Dict item = e.duplicate(true);
        item.set("w", 1);
        item.set("h", 1);
        return item;
    }
    return Dict();
}

std::string extra_loot_atlas_path() {
    return xuhai_table().get_string("extra_loot_atlas");
}

// Derives the price from the id alone, so stored prices have no influence. Zero means the id has
// no fixed price, and both calibrate_loot_value and refresh_stored_loot_values then leave the
// price fields alone.
int64_t fixed_loot_price(const Dict& record) {
    std::string id = id_of(record);
    if (starts_with(id, "loot_small_")) {
        Dict e = extra_loot_by_id(id);
        return e.empty() ? 0 : e.get_int("price");
    }
    // The longer prefixes first, so "loot_top_red_" is not read as a plain tier.
    Array tiers = xuhai_table().get_array("loot_price_tiers");
    // The first pass takes the prefixes beginning with top_ and the second the others, so the
    // order of the two groups in the table does not matter.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Value& v : tiers) {
            Dict t = v.as_dict();
            std::string prefix = "loot_" + t.get_string("prefix") + "_";
            bool top = starts_with(t.get_string("prefix"), "top_");
            if ((pass == 0) != top) continue;
            if (!starts_with(id, prefix)) continue;
            int64_t n = 0;
            // What follows the prefix must be a plain number from 1 to 10; anything else ends the
            // search with no price.
            if (!parse_int(id.substr(prefix.size()), n) || n < 1 || n > 10) return 0;
            // The factor is stored in tenths to stay in whole numbers. With a base of 500 and a
            // third entry of 12, a piece numbered 3 is worth 500 * 12 / 10 = 600.
            return t.get_int("base") * t.get_array("tenths").get_int(n - 1) / 10;
        }
    }
    return 0;
}

// Stamps the fixed price, the value version and the route quality on a copy. Loot without a fixed
// price comes back unstamped, which leaves its own values in place.
Dict calibrate_loot_value(const Dict& loot, const std::string& route_quality) {
    Dict copy = loot.duplicate(true);
    int64_t price = fixed_loot_price(copy);
    if (price <= 0) return copy;
    copy.set("base_value", price);
    copy.set("value", price);
    copy.set("sell_price", price);
    copy.set("xuhai_value_version", LOOT_VALUE_VERSION);
    copy.set("xuhai_value_calibrated_v31", true);
    copy.set("xuhai_route_quality", route_quality);
    return copy;
}

// Both pools are built anew for each lookup, which is costly in a loop over many ids. The records
// found carry an empty route quality.
Dict loot_by_id(const std::string& id) {
    for (const Value& v : loot_pool("rainbow"))
        if (v.as_dict().get_string("id") == id) return v.as_dict().duplicate(true);
    for (const Value& v : top_loot_pool())
        if (v.as_dict().get_string("id") == id) return v.as_dict().duplicate(true);
    return Dict();
}

Array top_loot_pool(const std::string& quality) {
    Array out;
    Array sizes = xuhai_table().get_array("top_loot_sizes");
    int serial = 0;
    std::string last_quality;
    for (const Value& v : xuhai_table().get_array("top_loot")) {
        Dict row = v.as_dict();
        std::string q = row.get_string("quality");
        // The size is chosen by position within a run of equal quality: rows A, A, B get sizes 0,
        // 1, 0. The count is kept before the filter, so asking for one quality gives the same
        // sizes as the full list. Rows of a quality must stand together in the table, since an
        // interruption restarts the count.
        serial = q == last_quality ? serial + 1 : 0;
        last_quality = q;
        if (!quality.empty() && q != quality) continue;
        Array size = sizes.get_array(serial);
        Dict t{{"id", row.get_string("id")},
               {"name", row.get_string("name")},
               {"quality", q},
               {"w", size.get_int(0)},
               {"h", size.get_int(1)},
               {"top_tier", true},
               {"true_tier_label", q == "rainbow" ? "真彩" : "真红"},
               {"desc", row.get_string("desc")}};
        out.push_back(calibrate_loot_value(t, ""));
    }
    return out;
}

void normalize_sand_footprint(Dict& record) {
    auto read = [&](const char* key, int64_t fallback) {
        return record.has(key) ? record.get_int(key) : fallback;
    };
    auto lies_flat_or_tall = [](int64_t w, int64_t h) {
        return (w == 2 && h == 1) || (w == 1 && h == 2);
    };
    // The stored footprint decides; a stored shape sand never takes falls back to w and h.
    int64_t w = read("storage_w", read("w", 2));
    int64_t h = read("storage_h", read("h", 1));
    // Sand is 2 by 1 or 1 by 2. A stored 1 by 1 with w 1 and h 2 becomes upright; if w and h fit
    // neither shape, it ends up lying flat. The four fields are then written to agree.
    if (!lies_flat_or_tall(w, h)) {
        w = read("w", 2);
        h = read("h", 1);
    }
    bool tall = w == 1 && h == 2;
    record.set("w", tall ? 1 : 2);
    record.set("h", tall ? 2 : 1);
    record.set("storage_w", tall ? 1 : 2);
    record.set("storage_h", tall ? 2 : 1);
}

// Updates stored loot in place. Records without a fixed price return false, so loot held inside
// them is still reached; a priced piece ends the walk on its branch.
void refresh_stored_loot_values(const Value& root) {
    walk(root, [](Dict& d) {
        // Done before the price test, so sand without a fixed price has its footprint corrected as
        // well.
        if (d.get_string("facility_material") == "sand") normalize_sand_footprint(d);
        int64_t price = fixed_loot_price(d);
        if (price <= 0) return false;
        // The expedition's place once read "Orlen" in loot names: a stored piece takes ours.
        for (const char* key : {"name", "desc"}) {
            std::string text = d.get_string(key);
            // Each search starts again from the front and ends when no match is left, which it
            // will because the replacement does not contain the searched word.
            for (size_t at = text.find("Orlen"); at != std::string::npos; at = text.find("Orlen"))
                text.replace(at, 5, "沧溟");
            if (text != d.get_string(key)) d.set(key, text);
        }
        if (d.get_int("xuhai_value_version", 0) != LOOT_VALUE_VERSION ||
            d.get_int("value", -1) != price || d.get_int("sell_price", -1) != price) {
            d.set("base_value", price);
            d.set("value", price);
            d.set("sell_price", price);
            d.set("xuhai_value_version", LOOT_VALUE_VERSION);
            d.set("xuhai_value_calibrated_v31", true);
            // The route it was rolled on stays; a record from before route stamps gets none.
            d.set("xuhai_route_quality", d.get_string("xuhai_route_quality"));
        }
        return true;
    });
}

// Rescales ceiling and current durability when the as-new capacity has changed, keeping their
// share: from 100 to 200, a ceiling of 80 becomes 160 and a current of 50 becomes 100. A record
// without capacity fields counts as up to date. The repair remainder is reset because it was
// gathered on the old scale.
void maintenance_migrate_capacity(Dict& item, int64_t expected) {
    int64_t stored = item.has("durability_original_max") ? item.get_int("durability_original_max")
                     : item.has("durability_new_max")    ? item.get_int("durability_new_max")
                                                         : expected;
    if (stored <= 0 || stored == expected) return;
    double f = static_cast<double>(expected) / static_cast<double>(stored);
    if (item.has("durability_max"))
        item.set("durability_max",
                 std::llround(static_cast<double>(item.get_int("durability_max")) * f));
    if (item.has("durability_current"))
        item.set("durability_current",
                 std::llround(static_cast<double>(item.get_int("durability_current")) * f));
    item.set("durability_original_max", expected);
    item.set("durability_new_max", expected);
    item.set("durability_repair_remainder", 0.0);
}

// Scales the prices by current durability over as-new capacity, rounding down. The first call
// stores the present prices as base prices and later calls start from those: a base of 1000 with a
// sale price of 200 at half durability gives 500 and 100 however often it runs.
Dict maintenance_value_adjusted(const Dict& item) {
    Dict copy = item.duplicate(true);
    int64_t cap = capacity_of(copy);
    int64_t ceiling = std::clamp<int64_t>(copy.get_int("durability_max", cap), 0, cap);
    int64_t current = std::clamp<int64_t>(copy.get_int("durability_current", ceiling), 0, ceiling);
    double ratio = static_cast<double>(current) / cap;
    int64_t price =
        std::max<int64_t>(0, copy.has("base_market_price") ? copy.get_int("base_market_price")
                                                           : copy.get_int("price", 0));
    int64_t sale = std::max<int64_t>(
        0, copy.has("base_sell_price") ? copy.get_int("base_sell_price")
           : copy.has("sell_price")
               ? copy.get_int("sell_price")
               : static_cast<int64_t>(std::floor(static_cast<double>(price) * 0.2)));
    copy.set("base_market_price", price);
    copy.set("base_sell_price", sale);
    copy.set("price", static_cast<int64_t>(std::floor(static_cast<double>(price) * ratio)));
    copy.set("sell_price", static_cast<int64_t>(std::floor(static_cast<double>(sale) * ratio)));
    copy.set("value", copy.get_int("price"));
    return copy;
}

namespace {

// The whole part of a raw value: a hair below a whole number counts as that number.
int64_t whole_part(double raw) {
    return static_cast<int64_t>(std::floor(raw + 0.000001));
}

}  // namespace

// A repair lowers the ceiling in proportion to the durability restored: half of the maximum costs
// half of FULL_REPAIR_WEAR. The fraction below a whole point is carried in the remainder, so many
// small repairs wear the piece about as much as one large one.
RepairWear maintenance_repair_wear(const Dict& item, int64_t repaired, int64_t maximum) {
    double share = std::clamp(
        static_cast<double>(repaired) / static_cast<double>(std::max<int64_t>(1, maximum)), 0.0,
        1.0);
    double raw = FULL_REPAIR_WEAR * share + item.get_float("durability_repair_remainder", 0.0);
    RepairWear w;
    w.wear = whole_part(raw);
    // whole_part can round up by a hair, which would leave a tiny negative remainder without this
    // floor.
    w.remainder = std::max(0.0, raw - static_cast<double>(w.wear));
    return w;
}

// Works out a full repair without changing the item. maintenance_repaired applies these same
// numbers, so what is quoted and what is done agree.
RepairQuote maintenance_quote(const Dict& item) {
    RepairQuote q;
    int64_t cap = capacity_of(item);
    int64_t maximum = std::clamp<int64_t>(item.get_int("durability_max", cap), 1, cap);
    int64_t current = std::clamp<int64_t>(item.get_int("durability_current", maximum), 0, maximum);
    int64_t missing = maximum - current;
    // A ceiling at or below FULL_REPAIR_WEAR can no longer be repaired, so the quote then has no
    // wear and needed stays false.
    if (missing > 0 && maximum > FULL_REPAIR_WEAR) {
        RepairWear w = maintenance_repair_wear(item, missing, maximum);
        q.wear = w.wear;
        q.remainder = w.remainder;
    } else {
        q.remainder = item.get_float("durability_repair_remainder", 0.0);
    }
    // The repair fills up to the lowered ceiling. With maximum 100, current 40 and a wear of 6,
    // new_max is 94 and restored is 54.
    q.new_max = maximum - q.wear;
    q.restored = std::max<int64_t>(0, q.new_max - current);
    int64_t price =
        std::max<int64_t>(0, item.has("base_market_price") ? item.get_int("base_market_price")
                                                           : item.get_int("price", 0));
    q.needed = q.restored > 0 && missing > 0 && maximum > FULL_REPAIR_WEAR;
    // The cost is the base price times the restored share of the as-new capacity, rounded up and
    // at least 1: a price of 1000 with 54 of 100 restored costs 540.
    q.cost = q.needed ? std::max<int64_t>(1, static_cast<int64_t>(std::ceil(
                                                 static_cast<double>(price) * q.restored / cap)))
                      : 0;
    return q;
}

Dict maintenance_repaired(const Dict& item) {
    Dict copy = item.duplicate(true);
    RepairQuote q = maintenance_quote(item);
    if (!q.needed) return copy;
    copy.set("durability_max", q.new_max);
    copy.set("durability_current", q.new_max);
    copy.set("durability_repair_remainder", q.remainder);
    // A full repair leaves no missing durability, so the fraction saved up by partial repairs is
    // dropped.
    copy.set("durability_partial_remainder", 0.0);
    return copy;
}

Dict maintenance_damage(const Dict& item, double ratio) {
    Dict copy = item.duplicate(true);
    int64_t as_new = item.has("durability_original_max") ? item.get_int("durability_original_max")
                     : item.has("durability_new_max")    ? item.get_int("durability_new_max")
                                                         : 1;
    int64_t maximum = std::max<int64_t>(1, item.get_int("durability_max", as_new));
    int64_t current = std::clamp<int64_t>(item.get_int("durability_current", maximum), 0, maximum);
    // The fraction of a point that cannot be taken off yet is carried to the next hit: a raw loss
    // of 2.7 takes 2 and keeps 0.7. Without it a run of small hits would cost nothing. The
    // remainder is cleared once durability reaches zero.
    double raw = DURABILITY_PER_FULL_SHIELD * std::clamp(ratio, 0.0, 1.0) +
                 item.get_float("durability_damage_remainder", 0.0);
    int64_t loss = whole_part(raw);
    copy.set("durability_current", std::max<int64_t>(0, current - loss));
    copy.set("durability_damage_remainder", current > loss ? raw - static_cast<double>(loss) : 0.0);
    return copy;
}

// Restores a share of the missing durability, not of the whole. With maximum 100, current 40 and
// fraction 0.25, 15 points come back; if the wear is 2, the ceiling becomes 98 and current 40 + 15
// - 2 = 53. A fraction of 1 or more takes the full repair path.
Dict maintenance_repaired_fraction(const Dict& item, double fraction) {
    if (fraction >= 1.0) return maintenance_repaired(item);
    Dict copy = item.duplicate(true);
    int64_t maximum = item.get_int("durability_max", 1);
    int64_t current = item.get_int("durability_current", maximum);
    if (maximum <= FULL_REPAIR_WEAR || current >= maximum || fraction <= 0) return copy;
    double raw = static_cast<double>(maximum - current) * std::clamp(fraction, 0.0, 1.0) +
                 item.get_float("durability_partial_remainder", 0.0);
    int64_t repaired = std::min<int64_t>(maximum - current, whole_part(raw));
    // Keeps the part of the repair below a whole point, so the next partial repair starts with it.
    copy.set("durability_partial_remainder", raw - static_cast<double>(repaired));
    RepairWear w = maintenance_repair_wear(item, repaired, maximum);
    copy.set("durability_max", maximum - w.wear);
    copy.set(
        "durability_current",
        std::min<int64_t>(maximum - w.wear, std::max<int64_t>(0, current + repaired - w.wear)));
    copy.set("durability_repair_remainder", w.remainder);
    return copy;
}

int64_t repair_base_value(int q) {
    return xuhai_table().get_dict("repair").get_array("restore_value").get_int(std::clamp(q, 0, 7));
}

std::string repair_usage_text() {
    return xuhai_table().get_dict("repair").get_string("usage_text");
}

int64_t repair_legacy_value(int q) {
    return xuhai_table().get_dict("repair").get_array("legacy_values").get_int(std::clamp(q, 0, 7));
}

// The stored quality comes first, then xuhai_quality, then what follows the 13 characters of the
// repair prefix in the id. An unknown quality is read as index 0.
int repair_reserve_tier_index(const Dict& item) {
    std::string id = id_of(item);
    std::string quality = item.get_string("quality");
    if (quality.empty()) quality = item.get_string("xuhai_quality");
    if (quality.empty()) quality = starts_with(id, "xuhai_repair_") ? id.substr(13) : id;
    return std::max(0, equipment_quality_index(quality));
}

Dict repair_reserve_normalize(const Dict& item) {
    Dict copy = item.duplicate(true);
    int tier = repair_reserve_tier_index(item);
    // A talisman stored before capacities were recorded is read against its former capacity,
    // so its reserve keeps its share of the whole.
    int64_t old_capacity = std::max<int64_t>(1, item.has("repair_capacity_value")
                                                    ? item.get_int("repair_capacity_value")
                                                    : repair_legacy_value(tier));
    // A missing reserve counts as full, and a stored one is held within the old capacity so that
    // scaling cannot exceed the new one.
    int64_t remaining =
        std::clamp<int64_t>(item.get_int("remaining_restore_value", old_capacity), 0, old_capacity);
    int64_t capacity = repair_base_value(tier);
    copy.set("repair_capacity_version", REPAIR_CAPACITY_VERSION);
    copy.set("desc", repair_usage_text());
    copy.set("repair_capacity_value", capacity);
    copy.set("restore_value", capacity);
    // With 50 left of 100 and a new capacity of 300, the reserve becomes 150, rounded down where
    // needed. The new capacity is stored as well, so a second pass scales by 1 and changes
    // nothing.
    copy.set("remaining_restore_value",
             static_cast<int64_t>(
                 std::floor(static_cast<double>(remaining) * static_cast<double>(capacity) /
                            static_cast<double>(old_capacity))));
    return copy;
}

// Names fields that can differ between two pieces with the same id: uses left, the rolled substat,
// durability with its carried fractions, the repair reserve and base prices. Descriptive fields
// such as name and desc are not listed.
const std::vector<std::string>& xuhai_instance_fields() {
    static const std::vector<std::string> f = {"remaining_uses",
                                               "substat_key",
                                               "substat_tier",
                                               "substat_quality",
                                               "substat_value",
                                               "base_substat_value",
                                               "xuhai_substat_version",
                                               "combat_bonuses",
                                               "base_time_bonus",
                                               "durability_original_max",
                                               "durability_max",
                                               "durability_current",
                                               "xuhai_screen_instance_version",
                                               "xuhai_ship_instance_version",
                                               "remaining_restore_value",
                                               "repair_capacity_value",
                                               "repair_capacity_version",
                                               "durability_partial_remainder",
                                               "durability_damage_remainder",
                                               "durability_repair_remainder",
                                               "base_market_price",
                                               "base_sell_price"};
    return f;
}

}  // namespace veltmar::items
