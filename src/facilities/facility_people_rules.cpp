// The facility rules that read or write persons: pills, refinement stars, cave seats and
// the cultivation credit of the caves.

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "battle/battle_actor_balance_rules.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"

namespace veltmar::facilities {

namespace {

// Ids may be stored as text or as numbers; both become text here, so 7 and "7" compare equal.
// Other types give an empty string, which the callers read as nobody.
std::string text_of(const Value& v) {
    if (v.is_string()) return v.str();
    if (v.is_number()) return std::to_string(v.as_int());
    return {};
}

// Year 3, month 11 gives "3:11"; a missing year counts as 0 and a missing month as 1.
std::string segment_period(const Dict& state) {
    return text_of(state.get("year", Value(0))) + ":" + text_of(state.get("month", Value(1)));
}

// Gives the credit record of the present month and starts a new one at second 0 when the stored
// period differs. The returned dict is shared with the state, so what a caller sets on it is kept
// without storing it again.
Dict current_segment(Dict& state) {
    Dict seg = state.get_dict("facility_cultivation_segment");
    if (!state.get("facility_cultivation_segment").is_dict() ||
        seg.get_string("period") != segment_period(state)) {
        seg = Dict{{"period", segment_period(state)}, {"at", 0.0}, {"extra", Dict()}};
        state.set("facility_cultivation_segment", seg);
    }
    if (!seg.get("extra").is_dict()) seg.set("extra", Dict());
    return seg;
}

// An empty id would match every blank seat, so callers must rule it out first.
bool seated_anywhere(const Dict& f, const std::string& id) {
    for (const Value& c : f.get_array("caves"))
        for (const Value& r : c.as_dict().get_array("residents"))
            if (text_of(r) == id) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- pills

PillUseResult use_pills(Dict& state, const Array& roster, std::string_view person_id, int kind,
                        int tier, std::string_view instance_id, bool maximum,
                        people::PeopleHost* host, int64_t now) {
    // All refusals come before the first pill effect is written, so a refused call changes neither
    // the person's pill data nor the treasury, apart from what the roster sync does. On success
    // reason stays empty and count tells how many pills were taken.
    PillUseResult out;
    sync_roster(state, roster, now);
    Dict person = find_person(roster, person_id);
    if (person.empty() || kind < 0 || kind >= PILL_KIND_COUNT || tier < 1 ||
        tier > PILL_TIER_COUNT) {
        out.reason = "丹药或角色无效";
        return out;
    }
    Array inv = state.get_array("inventory_items");
    int chosen = -1;
    if (!instance_id.empty()) {
        // The entry must still match in id, kind and tier. The treasury may have changed since the
        // player picked it, and then the call is refused instead of using another pill.
        for (size_t i = 0; i < inv.size(); ++i) {
            Dict e = inv.get_dict(i);
            if (text_of(e.get("instance_id")) == instance_id &&
                e.get_string("category") == "facility_pill" && e.get_int("pill_kind", -1) == kind &&
                e.get_int("tier", -1) == tier)
                chosen = static_cast<int>(i);
        }
        if (chosen < 0) {
            out.reason = "该丹药已不在宝库";
            return out;
        }
    }
    const int64_t owned = pill_count(state, kind, tier);
    if (owned <= 0) {
        out.reason = "丹药不足";
        return out;
    }
    const std::string key = pill_key(kind, tier);
    Dict uses = person.get_dict("facility_pill_uses");
    const int64_t taken = uses.get_int(key);
    // Kind 7 has no dose limit; its uses are still counted further down.
    if (kind != 7 && taken >= PILL_DOSE_LIMIT) {
        out.reason = "本角色该种该品丹药已服满十枚";
        return out;
    }
    // The level index starts at 0: a person at index 2 may take tiers up to 3.
    if (person.get_int("jianghu_level_index") + 1 < tier) {
        out.reason = "当前境界不能服用此品丹药";
        return out;
    }
    if (kind == 7 && people::is_leader_person(person, host)) {
        out.reason = "掌门无需服用延寿丹";
        return out;
    }
    // Kind 0 gives martial experience, which is pointless at the highest small level.
    if (kind == 0 && people::current_small_level(person) >= people::max_jianghu_small_level()) {
        out.reason = "修行已满";
        return out;
    }
    const PillRecipe r = pill(kind, tier);
    int64_t doses = maximum ? owned : 1;
    // Three limits meet here: the wish, the pills owned and the doses left. With 6 owned and 7 of
    // the ten doses already taken, a maximum request comes down to 3.
    if (kind != 7) doses = std::min(doses, PILL_DOSE_LIMIT - taken);
    if (kind >= 1 && kind <= 6) {
        // Only whole doses count. With room for 7 points and an effect of 3 the division gives 2,
        // and the last point stays open; no room, or less than one dose of it, is refused.
        const int64_t room =
            people::base_attribute_cap(person) - people::base_attribute_value(person, r.stat, host);
        doses = std::min(doses, room / r.effect);
        if (doses <= 0) {
            out.reason = "先天属性上限不足以完整吸收此丹";
            return out;
        }
    }
    if (kind == 0) {
        int64_t applied = 0;
        // Experience is added pill by pill, so the loop can stop once the top level is reached.
        // Only the pills that were applied are then charged.
        while (applied < doses) {
            people::add_martial_exp(person, r.effect, host);
            ++applied;
            if (people::current_small_level(person) >= people::max_jianghu_small_level()) break;
        }
        doses = applied;
    } else if (kind == 7) {
        person.set("facility_lifespan", person.get_int("facility_lifespan") + r.effect * doses);
    } else {
        // The dict has to exist on the person before it is fetched, or the additions below would
        // go into a temporary that is thrown away.
        if (!person.get("facility_innate").is_dict()) person.set("facility_innate", Dict());
        Dict innate = person.get_dict("facility_innate");
        innate.set(r.stat, innate.get_int(r.stat) + r.effect * doses);
    }
    // The chosen entry first, then the older stock, then the other entries from the last.
    int64_t owed = doses;
    // Pays as much of the debt as one entry holds. An emptied entry is erased, which shifts all
    // later indexes, so an index found earlier must not be used after this call.
    auto take_entry = [&](int index) {
        Dict e = inv.get_dict(index);
        const int64_t q = e.get_int("quantity", 1);
        const int64_t t = std::min(q, owed);
        owed -= t;
        if (q - t <= 0)
            inv.erase_at(index);
        else
            e.set("quantity", q - t);
    };
    if (chosen >= 0) take_entry(chosen);
    Dict stock = state.get_dict("sect_facilities").get_dict("pills");
    if (owed > 0 && stock.get_int(key) > 0) {
        const int64_t t = std::min(stock.get_int(key), owed);
        owed -= t;
        stock.set(key, stock.get_int(key) - t);
    }
    // Walking from the back keeps the indexes still to be visited valid when an entry is erased.
    for (int64_t i = static_cast<int64_t>(inv.size()) - 1; i >= 0 && owed > 0; --i)
        if (is_pill_entry(inv.get_dict(i), kind, tier)) take_entry(static_cast<int>(i));
    if (!person.get("facility_pill_uses").is_dict()) person.set("facility_pill_uses", Dict());
    uses = person.get_dict("facility_pill_uses");
    // Adds what was really applied, which may be less than what was asked for.
    uses.set(key, taken + doses);
    out.count = doses;
    return out;
}

// ---------------------------------------------------------------- refinement

int stars(const Dict& person, std::string_view kind) {
    // An opponent from an older balance gets its stars here, on first read. A member (whom
    // the roster sync has marked with a highest realm) keeps its own, even one recruited
    // from an encounter that still carries its balance seed.
    if (!person.has("facility_highest_realm"))
        battle::BattleActorBalance::ensure_refinement(person);
    // Missing stars count as 0, and a stored number outside the range is brought back into it.
    return static_cast<int>(std::clamp<int64_t>(
        person.get_dict("facility_refinement").get_int(kind), 0, REFINE_MAX_STARS));
}

// Martial arts lie in a list of their own. An entry is matched by its kind, or by its category if
// it has no kind; the first match wins, and an empty dict means the slot is bare.
Dict equipment(const Dict& person, std::string_view kind) {
    const Array list = person.get_array(kind == "martial_art" ? "martial_arts" : "equipment");
    for (const Value& v : list) {
        Dict e = v.as_dict();
        const std::string k = e.has("kind") ? e.get_string("kind") : e.get_string("category");
        if (k == kind) return e;
    }
    return Dict();
}

Dict refinement_bonuses(const Dict& person) {
    Dict out;
    for (int i = 0; i < 8; ++i) {
        // Stars belong to the slot and stay on the person when the item is taken off, but they
        // give nothing until the slot is filled again.
        if (equipment(person, KINDS[i]).empty()) continue;
        const double v = refine_value(KINDS[i], stars(person, KINDS[i]));
        // Adds to what is there, so slots that feed the same stat sum up.
        out.set(SLOT_STATS[i], out.get_float(SLOT_STATS[i]) + v);
    }
    return out;
}

std::string refine(Dict& state, const Array& roster, std::string_view person_id,
                   std::string_view kind, SeededRandom& rng, int64_t now) {
    // An empty return means the star was gained. Text can mean a refusal, which costs nothing, or
    // a failed attempt, which has used up gold and sand.
    sync_roster(state, roster, now);
    Dict person = find_person(roster, person_id);
    const int slot = refine_kind_index(kind);
    if (person.empty() || slot < 0) return "角色或部位不存在";
    Dict f = state.get_dict("sect_facilities");
    const int current = stars(person, kind);
    const int target = current + 1;
    const int realm = static_cast<int>(person.get_int("facility_highest_realm", 1));
    const int smith = static_cast<int>(f.get_int("smith", 1));
    // Each level of the lower of smith and realm allows five stars: smith 3 and realm 2 stop at
    // 10, so target 11 is refused.
    if (target > 5 * std::min(smith, realm)) return "已达锻台或角色境界的淬灵上限";
    if (realm < SLOT_REALMS[slot] || equipment(person, kind).empty()) return "部位未解锁或尚无装备";
    const int sand = sand_tier(target);
    if (material_count(state, "sand", sand) < 1) return "灵砂不足";
    // Payment is the last step that can refuse, and the sand is taken only after it, so missing
    // gold does not cost a sand.
    if (!spend(state, refine_gold(target))) return "灵石不足";
    take_material(state, "sand", sand, 1);
    if (!state.get("task_metrics").is_dict()) state.set("task_metrics", Dict());
    Dict metrics = state.get_dict("task_metrics");
    // Counted before the roll, so failures are attempts too.
    metrics.set("refinement_attempts", metrics.get_int("refinement_attempts") + 1);
    if (!person.get("facility_refinement").is_dict()) person.set("facility_refinement", Dict());
    Dict refinement = person.get_dict("facility_refinement");
    // The roll is scaled to percent and must lie strictly below the chance: at 25 percent a roll
    // of 0.25 fails. The second roll is drawn only after a failure with a drop chance above 0, so
    // the number of draws from the seeded generator varies.
    if (rng.randf() * 100.0 < refine_chance(target, smith)) {
        refinement.set(kind, target);
        return {};
    }
    const double drop = refine_drop_chance(target);
    if (drop > 0.0 && rng.randf() * 100.0 < drop) {
        refinement.set(kind, std::max(0, current - 1));
        return "淬灵失败，装备淬灵等级降低一级";
    }
    return "淬灵失败";
}

// ---------------------------------------------------------------- cave seats and credit

double multiplier(const Dict& state, const Dict& person) {
    // Anyone without a valid seat gets 1.0, so the result can be multiplied in without a test.
    if (person.get_bool("deceased") || person.get_bool("xunyuan_encounter")) return 1.0;
    const std::string id = registry_text(person);
    if (id.empty()) return 1.0;
    const Array caves = state.get_dict("sect_facilities").get_array("caves");
    for (size_t i = 0; i < caves.size(); ++i) {
        Dict c = caves.get_dict(i);
        for (const Value& r : c.get_array("residents"))
            if (text_of(r) == id)
                return cave_multiplier(static_cast<int>(i), static_cast<int>(c.get_int("level")));
    }
    return 1.0;
}

// Adds the credit for the time since the last checkpoint at the present seats and levels. It has
// to run before either of them changes, or the past time would be credited at the new values.
void checkpoint(Dict& state, const Array& roster, double month_seconds) {
    Dict seg = current_segment(state);
    const double at = seg.get_float("at");
    // The end never lies before the last checkpoint nor after the month. A repeated call with the
    // same time has elapsed 0 and adds nothing.
    const double until = std::clamp(month_seconds, at, CAVE_MONTH_SECONDS);
    const double elapsed = until - at;
    if (elapsed > 0.0) {
        // Each resident's multiplier as `multiplier` finds it (the first seat naming them):
        // of a large sect's persons only these few count, and the caves are read once.
        std::unordered_map<std::string, double> seated;
        const Array caves = std::as_const(state).get_dict("sect_facilities").get_array("caves");
        for (size_t i = 0; i < caves.size(); ++i) {
            const Dict c = caves.get_dict(i);
            const double m =
                cave_multiplier(static_cast<int>(i), static_cast<int>(c.get_int("level")));
            for (const Value& r : c.get_array("residents"))
                if (std::string id = text_of(r); !id.empty()) seated.try_emplace(std::move(id), m);
        }
        Dict extra = seg.get_dict("extra");
        if (!seated.empty())
            for (const Dict& p : active_people(roster)) {
                if (p.get_bool("deceased") || p.get_bool("xunyuan_encounter")) continue;
                const std::string id = registry_text(p);
                const auto it = seated.find(id);
                if (it == seated.end() || it->second <= 1.0) continue;
                // Only the part above the normal rate is stored. From second 10 to 25 at a
                // multiplier of 1.5 this adds 15 * 0.5 = 7.5.
                extra.set(id, extra.get_float(id) + elapsed * (it->second - 1.0));
            }
    }
    // The mark moves on even if nobody was seated, so a later resident gets no credit for that
    // time.
    seg.set("at", until);
}

double monthly_multiplier(const Dict& state, const Dict& person, double month_seconds) {
    const Dict extra = state.get_dict("facility_cultivation_segment").get_dict("extra");
    const std::string id = registry_text(person);
    if (month_seconds <= 0.0 || !extra.has(id)) return 1.0;
    // Spreads the stored surplus over the month: 7.5 extra seconds in a month of 30 give 1.25.
    return 1.0 + extra.get_float(id) / month_seconds;
}

// Lists the ids cave by cave in seat order and skips blank seats; an empty list means that nobody
// is seated.
std::vector<std::string> assigned_ids(const Dict& state) {
    std::vector<std::string> out;
    for (const Value& c : state.get_dict("sect_facilities").get_array("caves"))
        for (const Value& r : c.as_dict().get_array("residents"))
            if (!text_of(r).empty()) out.push_back(text_of(r));
    return out;
}

// Puts a person into one exact seat and replaces whoever sits there. An empty person_id clears the
// seat.
std::string assign_seat(Dict& state, const Array& roster, double month_seconds, int index, int seat,
                        std::string_view person_id, int64_t now) {
    checkpoint(state, roster, month_seconds);
    sync_roster(state, roster, now);
    Dict f = ensure(state, now);
    if (index < 0 || index >= CAVE_COUNT) return "洞天不存在";
    Dict cave = f.get_array("caves").get_dict(index);
    if (seat < 0 || seat >= cave.get_int("level")) return "席位尚未解锁";
    if (!person_id.empty() && find_person(roster, person_id).empty()) return "角色已离宗或圆寂";
    // The person is first removed from every other seat, since one person may hold only one. The
    // old seat becomes blank instead of being erased, so the others keep their seat numbers.
    if (!person_id.empty())
        for (const Value& c : f.get_array("caves")) {
            Array residents = c.as_dict().get_array("residents");
            for (size_t i = 0; i < residents.size(); ++i)
                if (text_of(residents[i]) == person_id) residents.set(i, "");
        }
    // The list may be shorter than the level. Seat 2 in a cave with one resident needs two blanks
    // before it can be set.
    Array residents = cave.get_array("residents");
    while (residents.size() <= static_cast<size_t>(seat)) residents.push_back("");
    residents.set(seat, std::string(person_id));
    sync_roster(state, roster, now);
    return {};
}

// Works as a toggle: a person already in this cave is taken out, anyone else gets its first free
// seat.
std::string assign(Dict& state, const Array& roster, double month_seconds, int index,
                   std::string_view person_id, int64_t now) {
    checkpoint(state, roster, month_seconds);
    sync_roster(state, roster, now);
    Dict f = ensure(state, now);
    if (index < 0 || index >= CAVE_COUNT) return "洞天不存在";
    Dict cave = f.get_array("caves").get_dict(index);
    Array residents = cave.get_array("residents");
    for (size_t i = 0; i < residents.size(); ++i)
        if (text_of(residents[i]) == person_id) {
            residents.set(i, "");
            sync_roster(state, roster, now);
            return {};
        }
    // A seat past the end of the list is as free as a blank one. The checkpoint repeated inside
    // assign_seat sees the same time and credits nothing twice.
    for (int s = 0; s < cave.get_int("level"); ++s)
        if (static_cast<size_t>(s) >= residents.size() || text_of(residents[s]).empty())
            return assign_seat(state, roster, month_seconds, index, s, person_id, now);
    return "洞天席位已满";
}

// The strict form of assign_seat: it neither replaces a resident nor moves someone who already has
// a seat.
std::string choose_empty_seat(Dict& state, const Array& roster, double month_seconds, int index,
                              int seat, std::string_view person_id, int64_t now) {
    sync_roster(state, roster, now);
    Dict f = ensure(state, now);
    // Caves open with the highest realm: a value of 2 opens indexes 0 and 1.
    if (index < 0 || index >= f.get_int("highest_realm", 1) || index >= CAVE_COUNT)
        return "洞天尚未解锁";
    Dict cave = f.get_array("caves").get_dict(index);
    if (seat < 0 || seat >= cave.get_int("level")) return "席位尚未解锁";
    const Array residents = cave.get_array("residents");
    if (static_cast<size_t>(seat) < residents.size() && !text_of(residents[seat]).empty())
        return "此席位已有弟子";
    // The empty id is tested first because it would match any blank seat in the search.
    if (person_id.empty() || seated_anywhere(f, std::string(person_id))) return "该弟子已入驻洞天";
    return assign_seat(state, roster, month_seconds, index, seat, person_id, now);
}

// Refills one cave from scratch with the highest-ranked persons who are not seated in another
// cave. Its present residents compete again and may lose their seats.
std::string auto_assign_cave(Dict& state, const Array& roster, double month_seconds, int index,
                             int64_t now) {
    checkpoint(state, roster, month_seconds);
    sync_roster(state, roster, now);
    Dict f = ensure(state, now);
    if (index < 0 || index >= CAVE_COUNT) return "请先开辟洞天";
    Dict cave = f.get_array("caves").get_dict(index);
    const int level = static_cast<int>(cave.get_int("level"));
    if (level <= 0) return "请先开辟洞天";
    std::set<std::string> elsewhere;
    const Array caves = f.get_array("caves");
    for (size_t i = 0; i < caves.size(); ++i)
        if (static_cast<int>(i) != index)
            for (const Value& r : caves.get_dict(i).get_array("residents"))
                elsewhere.insert(text_of(r));
    std::vector<Dict> candidates;
    for (const Dict& p : active_people(roster))
        if (!elsewhere.count(registry_text(p))) candidates.push_back(p);
    // Higher realm first, then higher sublevel; the registry number settles ties, so the same
    // roster gives the same seating.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Dict& a, const Dict& b) {
        const int64_t ra = a.get_int("jianghu_level_index"), rb = b.get_int("jianghu_level_index");
        if (ra != rb) return ra > rb;
        const int64_t sa = a.get_int("jianghu_sublevel_index"),
                      sb = b.get_int("jianghu_sublevel_index");
        if (sa != sb) return sa > sb;
        return people::person_registry_no(a) < people::person_registry_no(b);
    });
    Array seated;
    for (int i = 0; i < level && i < static_cast<int>(candidates.size()); ++i)
        seated.push_back(registry_text(candidates[i]));
    // Replaces the whole list. With fewer candidates than seats it is shorter than the level, and
    // the rest count as free.
    cave.set("residents", seated);
    return {};
}

// Matches the best daily earners with the seats of highest multiplier, one to one. No seat is
// changed here; apply_plan does that.
std::vector<CavePlanRow> auto_plan(Dict& state, const Array& roster, people::PeopleHost* host,
                                   int64_t now) {
    sync_roster(state, roster, now);
    std::vector<std::pair<int64_t, Dict>> people_by_exp;
    for (const Dict& p : active_people(roster))
        people_by_exp.emplace_back(people::base_effective_martial_exp_daily(p, host), p);
    std::stable_sort(people_by_exp.begin(), people_by_exp.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return people::person_registry_no(a.second) < people::person_registry_no(b.second);
    });
    std::vector<std::pair<double, int>> seats;
    const Array caves = state.get_dict("sect_facilities").get_array("caves");
    for (int i = 0; i < static_cast<int>(caves.size()) && i < CAVE_COUNT; ++i) {
        const int level = static_cast<int>(caves.get_dict(i).get_int("level"));
        // Each level is one seat, all with the cave's multiplier: a level 2 cave adds two equal
        // pairs.
        for (int s = 0; s < level; ++s) seats.emplace_back(cave_multiplier(i, level), i);
    }
    // The stable sort keeps equal seats in cave order, which the comparison in apply_plan relies
    // on.
    std::stable_sort(seats.begin(), seats.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<CavePlanRow> plan;
    for (size_t i = 0; i < std::min(seats.size(), people_by_exp.size()); ++i) {
        const Dict& p = people_by_exp[i].second;
        // A row holds the cave, the person's id and name, the multiplier they have now and the one
        // they would get.
        plan.push_back(CavePlanRow{seats[i].second, registry_text(p), p.get_string("name"),
                                   multiplier(state, p), seats[i].first});
    }
    return plan;
}

std::string apply_plan(Dict& state, const Array& roster, double month_seconds,
                       const std::vector<CavePlanRow>& plan, people::PeopleHost* host,
                       int64_t now) {
    checkpoint(state, roster, month_seconds);
    sync_roster(state, roster, now);
    // The plan is worked out again and must be equal row by row. If a person, a level or a present
    // seat bonus has changed since the preview, nothing is moved. Equality also means that the
    // cave indexes used below are in range.
    if (auto_plan(state, roster, host, now) != plan) return "角色或洞天已有变化，请重新预览";
    Array caves = state.get_dict("sect_facilities").get_array("caves");
    // Each cave gets its own new list before the rows are added, so persons outside the plan lose
    // their seats and the others fill up from seat 0.
    for (const Value& c : caves) c.as_dict().set("residents", Array());
    for (const CavePlanRow& row : plan)
        caves.get_dict(row.cave).get_array("residents").push_back(row.id);
    return {};
}

}  // namespace veltmar::facilities
