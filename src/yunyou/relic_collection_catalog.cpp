/*
 * Turns the packaged relic table into one in-memory catalogue and answers lookups by id, rank and
 * effect key from it. Two caches are built on first use and not changed afterwards: the table's
 * rows with an index by id, and the top-loot definitions that a relic's name and other item fields
 * come from. Rank lookups pick one value per effect, and the text builders turn those values into
 * wording for the player. No player progress is kept here; callers pass the rank in.
 */
#include "yunyou/relic_collection_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "items/xuhai_item_catalog.h"
#include "platform/packaged_data.h"

namespace veltmar::yunyou {

namespace {

// The loader fills rows, ids and by_id in the same pass, so position i means the same relic in
// rows and ids, and by_id holds that position. Table order is kept, and callers see it through
// ids().
struct Catalogue {
    std::vector<RelicRow> rows;
    std::vector<EffectLabel> labels;
    std::vector<int64_t> rank_totals;
    std::vector<std::pair<std::string, double>> caps;
    std::vector<std::string> ids;
    std::unordered_map<std::string, size_t> by_id;
};

// Built on the first call and constant from then on, so the references and row pointers handed out
// stay valid while the program runs.
const Catalogue& catalogue() {
    static const Catalogue c = [] {
        Catalogue out;
        Dict d = platform::packaged_data_table(RELIC_TABLE_PATH).as_dict();
        for (const Value& v : d.get_array("relics")) {
            Dict r = v.as_dict();
            // A row without a size counts as 1 by 1.
            RelicRow row{r.get_string("id"),
                         r.get_string("name"),
                         r.get_string("quality"),
                         static_cast<int>(r.get_int("w", 1)),
                         static_cast<int>(r.get_int("h", 1)),
                         {}};
            for (const Value& e : r.get_array("effects")) {
                RelicEffect effect{e.as_dict().get_string("key"), {}};
                for (const Value& x : e.as_dict().get_array("values"))
                    effect.values.push_back(x.as_float(0.0));
                row.effects.push_back(std::move(effect));
            }
            // The position is read before the push, when size() is still the index this row will
            // get. The id must also be copied here, because the row is moved from below.
            out.by_id[row.id] = out.rows.size();
            out.ids.push_back(row.id);
            out.rows.push_back(std::move(row));
        }
        for (const Value& v : d.get_array("labels")) {
            Dict l = v.as_dict();
            out.labels.push_back(
                {l.get_string("key"), l.get_string("label"), l.get_string("kind")});
        }
        for (const Value& v : d.get_array("rank_totals")) out.rank_totals.push_back(v.as_int());
        for (const auto& [key, cap] : d.get_dict("economy_caps"))
            out.caps.emplace_back(key, cap.as_float(0.0));
        return out;
    }();
    return c;
}

const RelicRow* row_of(const std::string& id) {
    const Catalogue& c = catalogue();
    auto it = c.by_id.find(id);
    return it == c.by_id.end() ? nullptr : &c.rows[it->second];
}

// The top-loot definitions by id, read once from the expedition catalogue.
const std::unordered_map<std::string, Dict>& definitions() {
    static const std::unordered_map<std::string, Dict> cache = [] {
        std::unordered_map<std::string, Dict> out;
        for (const Value& v : items::top_loot_pool()) {
            Dict d = v.as_dict();
            // For a repeated id emplace keeps the first definition.
            out.emplace(d.get_string("id"), d);
        }
        return out;
    }();
    return cache;
}

// The cast cuts the fraction off, so 2.9 gives "2". number_text passes a value that is already
// rounded; the count effects rely on whole numbers in the table.
std::string whole_text(double v) {
    return std::to_string(static_cast<int64_t>(v));
}

}  // namespace

const std::vector<RelicRow>& relic_rows() {
    return catalogue().rows;
}

const std::vector<EffectLabel>& effect_labels() {
    return catalogue().labels;
}

const std::vector<int64_t>& rank_totals() {
    return catalogue().rank_totals;
}

// 0.0 also stands for "no cap listed", so a caller must not read it as a limit of zero.
double economy_cap(const std::string& key) {
    for (const auto& [k, cap] : catalogue().caps)
        if (k == key) return cap;
    return 0.0;
}

const std::vector<std::string>& ids() {
    return catalogue().ids;
}

bool is_relic(const std::string& id) {
    return row_of(id) != nullptr;
}

// Membership is decided by the relic table, not by the loot pool. A relic without a loot record
// still gets definition_id and effects, but no name. The duplicate lets callers add their own keys
// without changing the cache.
Dict definition(const std::string& id) {
    const RelicRow* row = row_of(id);
    if (!row) return Dict();
    auto it = definitions().find(id);
    Dict out = it == definitions().end() ? Dict() : it->second.duplicate(true);
    out.set("definition_id", id);
    Dict effects;
    for (const RelicEffect& e : row->effects) {
        Array values;
        for (double x : e.values) values.push_back(x);
        effects.set(e.key, values);
    }
    out.set("effects", effects);
    return out;
}

Dict rank_effects(const std::string& id, int64_t rank) {
    const RelicRow* row = row_of(id);
    if (!row || rank <= 0) return Dict();
    // Rank 1 reads index 0, and a rank of 7 is held to 5 and reads index 4. An effect with fewer
    // values than that is left out of the result.
    const size_t at = static_cast<size_t>(std::clamp<int64_t>(rank, 1, MAX_RANK) - 1);
    Dict out;
    for (const RelicEffect& e : row->effects)
        if (at < e.values.size()) out.set(e.key, e.values[at]);
    return out;
}

// An unknown key is shown as itself, so a missing label is visible but does no harm.
std::string label(const std::string& key) {
    for (const EffectLabel& l : catalogue().labels)
        if (l.key == key) return l.label;
    return key;
}

std::string number_text(double value) {
    const double nearest = std::round(value);
    const double tolerance = std::max(0.00001, 0.00001 * std::fabs(value));
    // Percentages come from multiplying a fraction by 100, which can leave 7.000000000000001 for
    // 0.07; the tolerance makes that "7". A value such as 2.04 is too far from 2 and goes on to
    // one decimal, "2.0".
    if (std::fabs(value - nearest) <= tolerance) return whole_text(nearest);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", std::round(value * 10.0) / 10.0);
    return buf;
}

std::string effects_text(const Dict& values) {
    std::string out;
    for (const auto& [key, v] : values) {
        const double value = v.as_float(0.0);
        // Written as a negated test so that NaN is skipped along with zero and negative values.
        if (!(value > 0)) continue;
        const std::string name = label(key);
        std::string line;
        // Years, points, pieces and cells are whole counts; other keys are fractions, so 0.05
        // becomes "+5%". The capacity floor has no plus sign because it is a minimum, not an
        // addition.
        if (key == "lifespan_years")
            line = name + " +" + whole_text(value) + "年";
        else if (key == "voyage_time")
            line = name + " +" + whole_text(value) + "点";
        else if (key == "loot_count_bonus")
            line = name + " +" + whole_text(value) + "件（满箱不增加）";
        else if (key == "safe_capacity_floor")
            line = name + "至少" + whole_text(value) + "格";
        else
            line = name + " +" + number_text(value * 100.0) + "%";
        if (!out.empty()) out += "；";
        out += line;
    }
    return out.empty() ? std::string("尚无永久加成") : out;
}

std::string effect_text(const std::string& id, int64_t rank) {
    if (rank <= 0) return "尚未收藏";
    return effects_text(rank_effects(id, rank));
}

// Same units as effects_text, but split into label and value for a table. Zero values are not
// filtered out here, and the loot bonus has its own shorter label without the note about a full
// box.
std::vector<AttributeRow> attribute_rows(const std::string& id, int64_t rank) {
    std::vector<AttributeRow> out;
    for (const auto& [key, v] : rank_effects(id, rank)) {
        const double value = v.as_float(0.0);
        AttributeRow row;
        row.label = "全宗" + (key == "loot_count_bonus" ? std::string("搜刮数量") : label(key));
        if (key == "lifespan_years")
            row.value = "+" + whole_text(value) + "年";
        else if (key == "voyage_time")
            row.value = "+" + whole_text(value) + "点";
        else if (key == "loot_count_bonus")
            row.value = "+" + whole_text(value) + "件";
        else if (key == "safe_capacity_floor")
            row.value = "至少" + whole_text(value) + "格";
        else
            row.value = "+" + number_text(value * 100.0) + "%";
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace veltmar::yunyou
