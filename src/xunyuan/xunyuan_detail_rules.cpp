/*
 * Turns a rough encounter person into a complete character record and words the changes an
 * encounter made. A template's person first gets default name, gender, post and colour, then
 * passes through the normaliser. That settles realm and post, picks one seed text, lets growth
 * act, and derives age, lifespan, stipend, combat figures, portrait and stats. Later steps read
 * what earlier ones wrote, so their order matters. A marker, the talent version and the growth
 * month tell the openers whether a record can be shown again as it is. The text builders just read
 * a finished result.
 */
#include "xunyuan/xunyuan_detail_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_catalog.h"
#include "core/number_formatter.h"
#include "core/spirit_stone.h"
#include "core/stable_hash.h"
#include "core/utf8.h"
#include "people/copy_revision_rules.h"
#include "people/cultivation_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/name_rules.h"
#include "people/portrait_rules.h"
#include "people/resource_rules.h"
#include "people/sect_identity_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_npc_growth_rules.h"

namespace veltmar::xunyuan {

namespace {

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000 || c == 0xA0;
}

std::string trim(std::string_view text) {
    // Works on code points because the ideographic and no-break spaces take several bytes in
    // UTF-8. Text of nothing but spaces ends with b equal to e and gives an empty string.
    std::u32string chars = utf8_decode(text);
    size_t b = 0, e = chars.size();
    while (b < e && is_space(chars[b])) ++b;
    while (e > b && is_space(chars[e - 1])) --e;
    return utf8_encode(std::u32string_view(chars).substr(b, e - b));
}

std::string lower_ascii(std::string text) {
    // The cast to unsigned char is needed: tolower is undefined for negative values, which the
    // bytes of Chinese text can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string detail_gender(const Dict& person) {
    // Case and outer spaces do not matter, so " Female " becomes 女. Anything unrecognised, the
    // empty text included, counts as 男.
    std::string g = lower_ascii(trim(person.get_string("gender")));
    if (g == "female" || g == "f" || g == "woman") g = "女";
    return g == "女" ? "女" : "男";
}

int64_t h(const std::string& seed, std::string_view suffix) {
    return veltmar::stable_hash(seed + std::string(suffix));
}

bool is_hex_colour(std::string_view text) {
    // The leading # is optional, and the digits must then be exactly six or eight.
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The card's number read from its file name ("07.png" -> 7); -1 when it is no number.
int card_number(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    // The stem ends at the first dot, or runs to the end without one. A name such as "card_07.png"
    // is not all digits and gives -1.
    std::string_view stem = name.substr(0, dot);
    if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return -1;
    return std::atoi(std::string(stem).c_str());
}

std::string compact(int64_t value) {
    return NumberFormatter::compact(value);
}

std::string change_line(const Dict& row, const char* fallback_label) {
    int64_t delta = row.get_int("delta", 0);
    // The plus sign is added just for gains; a zero change shows no sign.
    return row.get_string("label", fallback_label) + "  " + compact(row.get_int("before", 0)) +
           " ➡ " + compact(row.get_int("after", 0)) + " (" + (delta > 0 ? "+" : "") +
           compact(delta) + ")";
}

}  // namespace

int64_t xunyuan_stable_hash(std::string_view text) {
    return veltmar::stable_hash(text);
}

void xunyuan_detail_array_defaults(Dict person) {
    // The parameter is a handle on the caller's record, so the arrays set here appear in that
    // record. A value of another type under one of these keys is replaced by an empty array.
    for (const char* key : {"traits", "equipment", "martial_arts", "experiences"})
        if (!person.get(key).is_array()) person.set(key, Array());
}

std::string xunyuan_fixed_portrait_card_path(XunyuanHost& host, std::string_view gender_in,
                                             std::string_view seed) {
    std::string gender = gender_in == "女" ? "女" : "男";
    std::vector<std::string> candidates;
    for (const Value& v : host.portrait_card_paths(gender)) {
        const std::string& path = v.str();
        if (path.empty()) continue;
        if (gender == "女") {
            // Numbered cards below 24 stay in the female draw: "07.png" is kept, "24.png" and
            // names without a number are left out.
            int n = card_number(path);
            if (n < 0 || n >= 24) continue;
        }
        candidates.push_back(path);
    }
    // Returning here also keeps the remainder below from dividing by zero.
    if (candidates.empty()) return host.first_portrait_card_path(gender);
    std::string key = std::string(seed) + "|portrait|" + gender;
    // The pick depends on the number and order of the candidates as well as on the seed, so adding
    // or reordering cards can change the portrait of existing people.
    const std::string& pick =
        candidates[static_cast<size_t>(veltmar::stable_hash(key)) % candidates.size()];
    return people::choose_female_portrait(gender, seed, pick);
}

Dict xunyuan_detail_person(XunyuanHost& host, const Dict& source) {
    people::PeopleHost* ph = host.people_host();
    Dict person = source.duplicate(true);

    Dict designed = host.apply_designed_identity(person);
    const Value* origin_value = person.find("xunyuan_growth_origin");
    Dict origin = origin_value && origin_value->is_dict() ? origin_value->as_dict() : Dict();
    // A record that has already grown is set back to the realm it started from, so growth is
    // worked out from the origin again and not added on top of earlier growth.
    if (!origin.empty()) {
        person.set("jianghu_level_index", origin.get_int("realm", 0));
        person.set("jianghu_sublevel_index", origin.get_int("sub", 0));
    }

    std::string gender = detail_gender(person);
    person.set("gender", gender);
    std::string name = trim(person.get_string("name"));
    if (name.empty()) name = "有缘人";
    person.set("name", name);
    // The negative number marks someone outside the roster; the encounter flow's presence check
    // accepts such a person without a roster lookup.
    person.set("registry_no", -1);
    person.set("registry_label", "无");
    person.set("xunyuan_encounter", true);
    person.set("xunyuan_detail_normalized", true);

    // The first non-blank text wins, in the order member_post, post, original role, role, and last
    // the stock title.
    std::string post = trim(person.get_string("member_post"));
    if (post.empty()) post = trim(person.get_string("post"));
    if (post.empty()) {
        post = person.get_string("xunyuan_original_role");
        if (post.empty()) post = person.get_string("role");
        post = trim(post);
        if (post.empty()) post = "寻缘来客";
    }
    person.set("member_post", post);
    person.set("post", post);

    // A realm index outside the range is pulled to its nearer end, so 9 becomes 7 and -1 becomes
    // 0. The sublevel is taken as stored.
    int64_t realm = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);
    int64_t rank = person.get_int("jianghu_sublevel_index", 0);
    person.set("jianghu_level_index", realm);
    person.set("jianghu_sublevel_index", rank);
    std::string realm_label = people::jianghu_full_label(realm, rank);
    person.set("jianghu_level", realm_label);

    people::apply_sect_identity(person, post, battle::SectBattleCatalog::rivals());

    // Each source found below replaces the one before it, so from weakest to strongest: name with
    // post and realm, the balance profile's seed, the designed identity, the seed pinned at the
    // growth origin. Changing this order would give existing people new ages, portraits and
    // figures.
    std::string seed = name + "|" + people::identity_seed_role(post) + "|" + realm_label;
    std::string balance_seed = person.get_dict("xunyuan_balance_profile").get_string("seed");
    if (!balance_seed.empty()) seed = balance_seed;
    if (!designed.empty()) {
        std::string profile = designed.get_string("id");
        if (profile.empty()) profile = person.get_string("xunyuan_combat_profile");
        seed = "fate-roster|" + profile;
    }
    if (std::string pinned = origin.get_string("seed"); !pinned.empty()) seed = pinned;

    npc_growth::prepare(ph, person, seed);

    // Both indices are read again because the growth step works on this record; everything below
    // must follow the realm it leaves.
    realm = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);
    rank = person.get_int("jianghu_sublevel_index", 0);
    int step = people::small_level_from_indices(realm, rank);
    int64_t seed_number = veltmar::stable_hash(seed);

    // With a seed remainder of 5 the start age is 15. At step 3 the spread is 11 years, and an age
    // remainder of 4 gives 15 + 1 + 9 + 4 = 29 years, or 348 months plus the month remainder. The
    // history then covers 348 - 180 = 168 months plus that remainder.
    int64_t start_age = 10 + seed_number % 12;
    int64_t age_years = start_age + 1 + step * 3 + h(seed, "|age") % std::max<int64_t>(6, step + 8);
    int64_t age_months = age_years * 12 + h(seed, "|age_month") % 12;
    person.set("age_months", age_months);
    person.set("age", people::displayed_age(person));
    person.set("history_months", std::max<int64_t>(12, age_months - start_age * 12));

    // Remainders from 0 to 12 give factors from 0.94 to 1.06. The factor is set before the
    // lifespan is computed from the person.
    person.set("lifespan_factor", 0.94 + static_cast<double>(h(seed, "|lifespan") % 13) / 100.0);
    // The floor leaves at least twenty years beyond the age shown, so age must be set before this.
    person.set("lifespan", std::max<int64_t>(person.get_int("age", 0) + 20,
                                             people::lifespan_for_level(person, step, ph)));

    if (!person.has("mentorship_index")) {
        // The tier is the realm index or one above it, depending on whether the seed number is
        // even or odd; realm 7 with an odd number stays at 7.
        int64_t tier = std::clamp<int64_t>(realm + seed_number % 2, 0, 7);
        person.set("mentorship_index", tier);
        if (!person.has("mentorship")) person.set("mentorship", people::mentorship_tier_name(tier));
    }

    // The lists must be arrays before the combat balance and the stats are given the person.
    xunyuan_detail_array_defaults(person);
    battle::BattleActorBalance::apply(ph, person, "xunyuan", seed);

    person.set("stipend_factor", 0.8 + static_cast<double>(h(seed, "|stipend") % 41) / 100.0);
    // The factor runs from 2.00 to 3.00. A monthly income of 100 with a factor of 2.5 passes 250
    // on to be turned into spirit stones, and the stipend does not fall below 20.
    double annual = 2.0 + static_cast<double>(h(seed, "|annual_stipend") % 101) / 100.0;
    person.set(
        "monthly_stipend",
        std::max<int64_t>(
            20, spirit_stone_value(static_cast<double>(host.monthly_income(person)) * annual)));

    // The colour comes from the host's random source and not from the seed, so one already on the
    // record must be kept or it would change at each normalisation.
    if (!person.has("portrait_color"))
        person.set("portrait_color", people::random_portrait_color(host.rng(), gender));

    std::string path = person.get_string("portrait_card_path");
    std::string named = host.named_character_portrait(name);
    // A portrait made for this name replaces an empty path or a question-mark card, but not
    // another picture already stored.
    if (!named.empty() && (path.empty() || path.find("问号") != std::string::npos)) path = named;
    // A stored path that names no packaged picture (an old or edited save) gets the fixed
    // portrait, like a person without one.
    if (!path.empty() && !host.portrait_exists(path)) path.clear();
    if (path.empty()) path = xunyuan_fixed_portrait_card_path(host, gender, seed);
    person.set("portrait_card_path", path);

    person.set("role_template_background_path", people::role_template_background_path(person));
    // The stats come last so that they are built from the finished record.
    person.set("stats", people::build_recruit_stats(person, ph));
    return person;
}

Dict xunyuan_encounter_person(XunyuanHost& host, const Dict& tpl) {
    Dict encounter = tpl.get_dict("encounter");
    // This placeholder carries no normalised marker, so the currency check fails for it and
    // opening its detail normalises it then.
    if (encounter.empty())
        return Dict{{"name", "有缘人"},
                    {"member_post", "寻缘"},
                    {"jianghu_level", "炼气一层"},
                    {"jianghu_level_index", 0},
                    {"jianghu_sublevel_index", 0},
                    {"dharma_level", 0},
                    {"dharma_level_index", 0},
                    {"xunyuan_encounter", true}};
    Dict person = encounter.duplicate(true);
    if (person.get_string("name").empty()) person.set("name", "有缘人");
    if (person.get_string("gender").empty()) person.set("gender", "男");
    // The role goes ahead of member_post here. Writing the winner into member_post makes the
    // normaliser, which looks there first, settle on the same post.
    std::string post = person.get_string("role");
    if (post.empty()) post = person.get_string("member_post");
    if (post.empty()) post = "寻缘";
    person.set("member_post", post);
    person.set("post", post);
    person.set("xunyuan_affiliation", people::encounter_affiliation_label(post));
    person.set("jianghu_level_index",
               std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7));
    person.set("jianghu_sublevel_index", person.get_int("jianghu_sublevel_index", 0));
    std::string colour = encounter.get_string("color");
    // A colour is always set before normalising, so the random draw there is not used for template
    // people.
    person.set("portrait_color", is_hex_colour(colour) ? colour : std::string("#9fc9ff"));
    person.set("xunyuan_encounter", true);
    return xunyuan_detail_person(host, person);
}

bool xunyuan_detail_is_current(XunyuanHost& host, const Dict& person) {
    if (!person.get_bool("xunyuan_detail_normalized", false)) return false;
    // A record made under another talent version is rebuilt even within the same month.
    if (person.get_int("fixed_talent_version", 0) != people::FIXED_TALENT_VERSION) return false;
    Dict growth = person.get_dict("xunyuan_growth");
    // Missing growth data reads as version 0 and month -1. A record from last month fails here and
    // is normalised again, which lets the person grow.
    return growth.get_int("version", 0) == npc_growth::VERSION &&
           growth.get_int("month", -1) == npc_growth::month_of(host.state());
}

std::string xunyuan_item_change_text(const Dict& change) {
    Dict before = change.get_dict("before");
    Dict after = change.get_dict("after");
    auto text_or = [](const Dict& item, const char* key, const char* fallback) {
        std::string t = item.get_string(key);
        return t.empty() ? std::string(fallback) : t;
    };
    // The default covers a missing key and the test below it a key stored as empty text; both
    // count as an artifact.
    std::string kind = change.get_string("kind", "artifact");
    if (kind.empty()) kind = "artifact";
    return equipment_slot_name(kind) + "  当前：" + text_or(before, "name", "无") + "\n新获：" +
           text_or(after, "name", "无") + (change.get_bool("capped", false) ? "（已达上限）" : "") +
           "\n当前属性：" + text_or(before, "desc", "无") + "\n新属性：" +
           text_or(after, "desc", "暂无属性说明");
}

std::vector<std::string> xunyuan_result_row_texts(const Dict& result) {
    std::vector<std::string> rows;
    for (const Value& v : result.get_array("resource_changes")) {
        Dict row = v.as_dict();
        // What the choice cost is left out of the rows, so the page lists the outcome and not the
        // payment.
        if (row.get_string("source") == "choice_cost") continue;
        rows.push_back(change_line(row, "资源"));
    }
    for (const Value& v : result.get_array("item_changes"))
        rows.push_back(xunyuan_item_change_text(v.as_dict()));
    for (const Value& v : result.get_array("exp_changes"))
        rows.push_back(change_line(v.as_dict(), "修行经验"));
    for (const Value& v : result.get_array("stat_changes")) {
        Dict row = v.as_dict();
        int64_t delta = row.get_int("delta", 0);
        // Stats are written out in full, unlike resources and experience, which are shortened.
        rows.push_back(row.get_string("label", "属性") + "  " +
                       std::to_string(row.get_int("before", 0)) + " ➡ " +
                       std::to_string(row.get_int("after", 0)) + " (" + (delta > 0 ? "+" : "") +
                       std::to_string(delta) + ")");
    }
    Dict battle = result.get_dict("battle");
    if (!battle.empty()) {
        std::string enemy = battle.get_string("enemy_name");
        if (enemy.empty()) enemy = "对手";
        rows.push_back("斗法  " + enemy + "：我方战力 " +
                       compact(battle.get_int("player_power", 0)) + " / 对方战力 " +
                       compact(battle.get_int("enemy_power", 0)) + "，" +
                       (battle.get_bool("won", false) ? "取胜" : "受挫"));
    }
    Dict power = result.get_dict("battle_power");
    // An unchanged battle power gets no row, so it does not hide the "nothing changed" line below.
    if (int64_t delta = power.get_int("delta", 0); delta != 0)
        rows.push_back("战力  " + compact(power.get_int("before", 0)) + " ➡ " +
                       compact(power.get_int("after", 0)) + " (" + (delta > 0 ? "+" : "") +
                       compact(delta) + ")");
    for (const Value& v : result.get_array("capped_messages")) rows.push_back(v.str());
    if (rows.empty()) rows.push_back("此番没有数值变化。");
    return rows;
}

// The index counts within item_changes itself, so the flow can use it to find the same entry when
// the decision comes back.
int64_t xunyuan_first_pending_item_index(const Dict& result) {
    Array changes = result.get_array("item_changes");
    for (size_t i = 0; i < changes.size(); ++i)
        if (changes[i].as_dict().get_bool("pending_decision", false))
            return static_cast<int64_t>(i);
    return -1;
}

}  // namespace veltmar::xunyuan
