/*
 * Doubles an event pool by giving each source template a twin that keeps its mechanics but tells
 * another story. `append_parallel_expansion` pairs sources and story rows by index, deep-copies
 * the source, then replaces identity, encounter person and node texts in the copy.
 * `parallel_rewrite_nodes` first lets `parallel_rewrite_choice` generate wording from a choice's
 * effects and cost, then lays the row's authored captions over it. Dict and Array act as shared
 * handles, so functions taking them by value still edit the twin in place.
 * `sync_parallel_type_ids` can later derive the twins' types again from their sources.
 */
#include "xunyuan_catalog/xunyuan_parallel_expansion_rules.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <unordered_map>

#include "core/stable_hash.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

#ifndef NDEBUG
#include <cassert>
#endif

namespace veltmar::xunyuan_catalog {

namespace {

// The order matters twice: `EQUIPMENT_TYPES` and `LABELS` are matched to it by index, and where
// several kinds are present the earliest one wins. A new kind must be entered at the same position
// in all three arrays.
constexpr std::string_view EQUIPMENT_KINDS[8] = {
    "artifact", "martial_art", "armor", "crown", "heart_mirror", "talisman", "boots", "accessory"};

// The generated sentences of the twins (assets/data/xunyuan_parallel_sentences.json).
const Dict& sentences() {
    static const Dict t = platform::packaged_data_table("data/xunyuan_parallel_sentences.json")
                              .as_dict()
                              .duplicate(true);
    return t;
}

// An empty group reads a sentence at the top level of the table, as the node fallbacks do.
std::string sentence(std::string_view group, std::string_view key) {
    return group.empty() ? sentences().get_string(key)
                         : sentences().get_dict(group).get_string(key);
}

// The sentence with each "%s" / "%d" taken in turn by the next argument.
std::string fill(std::string_view text, std::initializer_list<std::string_view> args) {
    // Only `text` is scanned, so a "%s" inside an argument stays as it is. "%s得%d" with "剑" and
    // "3" gives "剑得3". A placeholder with no argument left vanishes, surplus arguments are
    // ignored, and any other "%" is copied.
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
            if (next != args.end()) out += *next++;
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool expansion_has_deep(const Dict& effects, std::string_view key) {
    return parallel_dictionary_has_key(Value(effects), key);
}

// The first stat of the effects' `stats` and whether its amount is below zero.
std::string expansion_first_stat(const Dict& effects) {
    // Only the first entry in the Dict's iteration order counts, here and in the sign test below.
    // With attack 1 followed by speed -1, the effects read as a gain in attack.
    Dict stats = effects.get_dict("stats");
    return stats.empty() ? std::string() : stats.begin()->first;
}
bool expansion_first_stat_negative(const Dict& effects) {
    Dict stats = effects.get_dict("stats");
    return !stats.empty() && stats.begin()->second.as_float(0.0) < 0.0;
}

struct RowKit {
    std::string_view row;
    std::string_view artifact;
    std::string_view martial_art;
};
// Rows whose person carries a kit of its own story.
constexpr RowKit ROW_KITS[] = {
    {"outer_talisman_cultivator", "飞火符", "飞火符阵"},
    {"frost_river_scout", "探阵冰针", "寒水探阵诀"},
    {"bone_spear_challenger", "白骨长枪", "荒原枪诀"},
    {"outer_sect_spear_disciple", "青钢灵枪", "青钢三式"},
    {"red_umbrella_blade_cultivator", "赤伞", "雨幕刀诀"},
    {"rival_law_hall_master", "刑尺", "镇界尺诀"},
    {"shadow_cultivator_with_back_lamp", "背影灯", "分灯影诀"},
};

struct RowCaptions {
    std::string_view row;
    std::array<std::string_view, 3> captions;
};
// Rows whose route choices keep fixed captions in every round.
constexpr RowCaptions ROW_ROUTE_CAPTIONS[] = {
    {"small_sect_stele_steward", {"婉拒结盟", "同意续盟", "回宗禀告"}},
    {"merfolk_borrows_spring", {"婉拒借泉", "收押借泉", "请回宗门"}},
    {"medicine_valley_exile", {"婉拒入门", "查验药囊", "引见丹堂"}},
    {"array_ruler_borrower", {"婉拒借尺", "当面量阵", "借出阵尺"}},
    {"spirit_boat_rent_dispute", {"拒绝涨价", "核对旧契", "按原价租舟"}},
    {"allied_sect_old_tribute_ledger", {"封存旧账", "联系盟宗", "追结供账"}},
    {"guild_late_delivery_compensation", {"暂缓赔付", "核对赔契", "选定赔付"}},
    {"exiled_disciple_returns_sword", {"暂扣宗剑", "重查旧案", "带去律堂"}},
};

// The battle identity a rebuilt duel takes anew; everything else of the old record stays.
constexpr std::string_view BATTLE_IDENTITY_KEYS[] = {
    "enemy_name",          "enemy_role",
    "enemy_persona",       "enemy_martial_art",
    "enemy_artifact",      "enemy_traits",
    "enemy_equipment",     "enemy_martial_arts",
    "enemy_movement_attr", "enemy_cultivation_attr"};

// Keys outside the list, such as the opponent's gender, realm and sublevel, are carried over from
// the old duel by the copy loop in `parallel_rebuild_battle`.
bool is_identity_key(std::string_view key) {
    for (std::string_view k : BATTLE_IDENTITY_KEYS)
        if (k == key) return true;
    return false;
}

// Text after the last (or, with `last` false, the first up to the next) occurrence of
// `word` in `text`; npos when the word is not there.
bool after_word(std::string_view text, std::string_view word, bool last, std::string& out) {
    // With `last` set, "山中遇到剑修" and the word "遇到" give "剑修". When the word is absent `out` is
    // untouched, which lets the caller try a second word on the same string.
    size_t at = last ? text.rfind(word) : text.find(word);
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + word.size());
    if (!last) rest = rest.substr(0, rest.find(word));
    out = std::string(rest);
    return true;
}

// Debug builds stop at the assertion; with NDEBUG the mismatch is only printed and the caller goes
// on to return without adding twins.
void report_count_mismatch(size_t rows, size_t sources) {
#ifndef NDEBUG
    assert(rows == sources && "寻缘新故事必须与原事件池一一对应。");
#endif
    std::fprintf(stderr, "寻缘新故事数量与原事件池不一致：%d/%d\n", static_cast<int>(rows),
                 static_cast<int>(sources));
}

}  // namespace

// The tests run from specific to general and the first hit decides, so their order is part of the
// result. An explicit `type_id` beats everything, and an equipment effect beats the category: an
// inheritance template that grants an artifact becomes "artifact_seed", not "dao_echo".
std::string parallel_source_type_id(const Dict& tpl) {
    if (std::string own = tpl.get_string("type_id"); !own.empty()) return own;
    static constexpr std::string_view EQUIPMENT_TYPES[8] = {
        "artifact_seed",     "scripture_scroll", "armor_guard", "crown_spirit",
        "heart_mirror_fate", "talisman_ward",    "cloud_boots", "personal_jade"};
    for (size_t i = 0; i < 8; ++i)
        if (parallel_template_has_effect(tpl, EQUIPMENT_KINDS[i]))
            return std::string(EQUIPMENT_TYPES[i]);
    const std::string category = tpl.get_string("category");
    const std::string content = tpl.get_string("content_type");
    if (category == "recruit" || content == "recruit" ||
        parallel_template_has_effect(tpl, "recruit"))
        return "gate_guest";
    // This must precede the plain inheritance test, which would otherwise take these templates
    // too: rarity 6 gives "heaven_line", rarity 5 or a missing rarity gives "dao_echo".
    if (tpl.get_int("rarity", 1) >= 6 && category == "inheritance") return "heaven_line";
    if (category == "inheritance") return "dao_echo";
    if (category == "calamity" || content == "calamity") return "ill_omen";
    if (category == "battle" || parallel_template_has_effect(tpl, "battle")) return "dao_duel";
    static const std::vector<std::string_view> SECRET_WORDS = {
        "秘境", "鬼市", "仙城", "龙门", "天门", "古井", "月火", "血图", "暗巷"};
    // Standing before the category tests below, this makes a trade template with a jade effect a
    // "secret_trace" instead of a "market_chance".
    if (parallel_template_has_effect(tpl, "jade") ||
        parallel_template_has_effect(tpl, "recruit_jade") ||
        parallel_template_text_has_any(tpl, SECRET_WORDS))
        return "secret_trace";
    if (category == "trade") return "market_chance";
    if (category == "cultivation" || category == "martial_art") return "practice_insight";
    if (category == "artifact") return "secret_trace";
    return "gate_tales";
}

bool parallel_template_text_has_any(const Dict& tpl, const std::vector<std::string_view>& words) {
    // The four fields are joined with blanks so that a word cannot match across the end of one and
    // the start of the next.
    std::string text = tpl.get_string("id") + " " + tpl.get_string("name") + " " +
                       tpl.get_string("entry") + " " + tpl.get_string("illustration");
    for (std::string_view w : words)
        if (!w.empty() && text.find(w) != std::string::npos) return true;
    return false;
}

std::pair<std::string, std::string> parallel_cultivation_kit(std::string_view category) {
    if (category == "battle") return {"青锋剑", "基础剑诀"};
    if (category == "calamity") return {"护身符", "护身诀"};
    if (category == "inheritance") return {"传法玉简", "清心诀"};
    if (category == "trade") return {"储物袋", "行气诀"};
    if (category == "cultivation") return {"温玉佩", "养气诀"};
    return {"宗门令", "基础吐纳诀"};
}

// Reads the new person out of the row's entry sentence. With subject "甲", the entry "途中遇到卖符老者甲"
// yields the role "卖符老者". Realm, sublevel and colour still come from the source's person, so the
// twin's guest keeps that standing.
void parallel_rebuild_encounter(Dict twin, const Dict& source, const Dict& row) {
    Dict person = source.get_dict("encounter");
    const std::string entry = row.get_string("entry");
    const std::string subject = row.get_string("subject");
    // A twin gets an empty encounter when the source had no person or the entry does not name the
    // subject. The check also guarantees that the `find` below has a real position to cut at.
    if (person.empty() || subject.empty() || entry.find(subject) == std::string::npos) {
        twin.set("encounter", Dict());
        return;
    }
    // The role stands between "遇到" (or "截住") and the name.
    std::string_view before = std::string_view(entry).substr(0, entry.find(subject));
    std::string role;
    // The last "遇到" before the name is taken, because an earlier one may belong to another clause.
    // "截住" is tried only when "遇到" is missing, and a blank role falls back to "游历修士".
    if (!after_word(before, "遇到", true, role)) after_word(before, "截住", false, role);
    role = trim_text(role);
    if (role.empty()) role = "游历修士";
    auto [artifact, martial_art] = parallel_cultivation_kit(source.get_string("category"));
    // The kit is settled in rising priority: the category's default, then the row's entry in
    // `ROW_KITS` for both items, then the row's own carried item, which replaces the artifact
    // alone.
    for (const RowKit& k : ROW_KITS)
        if (k.row == row.get_string("id")) {
            artifact = k.artifact;
            martial_art = k.martial_art;
        }
    // A person of its own story keeps its own persona and carried item, never the sect's
    // token: "正在查明…的来历" would say a scout investigates the markers he plants.
    const Array own = row.get_array("person");
    if (!own.get_string(1).empty()) artifact = own.get_string(1);
    // Gender is read from the whole entry: a single "她" anywhere in it makes the person female,
    // even where it refers to somebody else, so the wording of an entry decides this field.
    const std::string gender = entry.find("她") != std::string::npos ? "女" : "男";
    const std::string persona = own.get_string(0).empty()
                                    ? "行事利落，正在查明" + row.get_string("focus") + "的来历"
                                    : own.get_string(0);
    twin.set("encounter",
             encounter_person(subject, role, gender, person.get_int("jianghu_level_index", 0),
                              person.get_int("jianghu_sublevel_index", 0), persona, artifact,
                              martial_art, person.get_string("color")));
}

// The choice depends on the seed alone, so a row id keeps its role from build to build. The suffix
// separates this draw from other hashes of the same id.
std::string existing_sect_role(const std::array<std::string_view, 3>& options,
                               std::string_view seed) {
    int64_t h = stable_hash(std::string(seed) + "|sect_role");
    return std::string(options[static_cast<size_t>(h % static_cast<int64_t>(options.size()))]);
}

// Captions are chosen by priority: the fixed set of a listed row, then the wording for later
// rounds, then the category's. For a short focus "古灯" a trade event offers "拒收古灯", "核清古灯" and
// "接下古灯" in its first round, but "暂留古灯", "查清古灯" and "解决古灯" afterwards.
std::array<std::string, 3> parallel_story_actions(const Dict& row, std::string_view category,
                                                  bool deep_round) {
    const std::string id = row.get_string("id");
    for (const RowCaptions& r : ROW_ROUTE_CAPTIONS)
        if (r.row == id)
            return {std::string(r.captions[0]), std::string(r.captions[1]),
                    std::string(r.captions[2])};
    const std::string f = short_story_focus(row.get_string("focus"));
    auto three = [&](const char* a, const char* b, const char* c) {
        return std::array<std::string, 3>{a + f, b + f, c + f};
    };
    if (deep_round) return three("暂留", "查清", "解决");
    if (category == "battle") return three("避开", "试探", "迎战");
    if (category == "calamity") return three("护住", "稳住", "化解");
    if (category == "trade") return three("拒收", "核清", "接下");
    if (category == "inheritance") return three("封存", "解读", "承下");
    if (category == "cultivation" || category == "martial_art")
        return three("停下", "观察", "参悟");
    if (category == "resource") return three("留下", "查验", "收取");
    if (category == "recruit") return {"婉拒" + f, "询问" + f, "带回宗门"};
    return three("封住", "查明", "处理");
}

std::string parallel_stat_action(const Dict& effects, std::string_view focus, int64_t variant) {
    const std::string f(focus);
    const std::string stat = expansion_first_stat(effects);
    if (stat.empty()) {
        static const char* const PLAIN[3] = {"观察", "封住", "处理"};
        // Adding 3 before the second remainder keeps the index in 0..2 for a negative variant as
        // well: -1 gives 2, and 4 gives 1.
        return PLAIN[((variant % 3) + 3) % 3] + f;
    }
    // The sign is tested before the stat's name, so a loss of attack reads as a risk taken and not
    // as "截断".
    if (expansion_first_stat_negative(effects)) return "冒险处理" + f;
    if (stat == "vitality") return "扛住" + f;
    if (stat == "attack") return "截断" + f;
    if (stat == "defense") return "加固" + f;
    if (stat == "speed") return "抢先处理" + f;
    if (stat == "initiative") return "看守" + f;
    if (stat == "comprehension") return "查清" + f;
    return "处理" + f;
}

std::string parallel_result_text(const Dict& effects, std::string_view focus) {
    auto say = [&](std::string_view key) {
        return fill(sentence("fallback_result", key), {focus});
    };
    // Funds and experience are looked up at any depth, `stats` only at the top level. The pairs
    // are tested before the single keys; effects with funds, experience and stats therefore use
    // "funds_exp", and the stats go unmentioned.
    const bool funds = expansion_has_deep(effects, "funds");
    const bool exp = expansion_has_deep(effects, "martial_exp");
    const bool stats = !effects.get_dict("stats").empty();
    if (expansion_first_stat_negative(effects)) return say("setback");
    if (funds && exp) return say("funds_exp");
    if (funds && stats) return say("funds_stats");
    if (funds) return say("funds");
    if (exp) return say("exp");
    if (stats) return say("stats");
    return say("none");
}

// Words the outcome around the caption the player chose, unlike `parallel_result_text`, which
// knows only the focus. The order of the tests decides which effect is told when a choice has
// several: a setback first, then battle, recruit, funds, jade and experience, and last the stat.
std::string parallel_authored_result(const Dict& choice, const Dict& row, std::string_view action) {
    const Dict effects = choice.get_dict("effects");
    const std::string focus = row.get_string("focus");
    auto say = [&](std::string_view key, std::string_view second) {
        return fill(sentence("authored_result", key), {action, second});
    };
    if (expansion_first_stat_negative(effects)) return say("setback", focus);
    if (expansion_has_deep(effects, "battle")) {
        Dict context = row.get_dict("battle_context");
        if (context.empty()) return say("battle_no_context", {});
        // A `result` that is present is used word for word, without filling placeholders, even if
        // it is empty; only a missing key leads to the general sentence.
        if (context.has("result")) return context.get_string("result");
        return say("battle_no_result", {});
    }
    // The offer rolls a candidate of either gender, not the person the story met: no name.
    if (expansion_has_deep(effects, "recruit")) return say("recruit", "来人");
    if (expansion_has_deep(effects, "funds")) return say("funds", {});
    if (expansion_has_deep(effects, "jade") || expansion_has_deep(effects, "recruit_jade"))
        return say("jade", focus);
    if (expansion_has_deep(effects, "martial_exp")) return say("exp", focus);
    const std::string stat = expansion_first_stat(effects);
    // The stat key doubles as the sentence key, so a stat added to `PROFILE_STAT_KEYS` also needs
    // a sentence under "authored_result". Effects without stats end at "otherwise".
    for (std::string_view key : PROFILE_STAT_KEYS)
        if (stat == key) return say(key, focus);
    return say("otherwise", focus);
}

// Takes a Value because a duel's `win` or `loss` may be absent or no record; either case, like
// empty stats, gives the fallback.
std::string parallel_first_stat_key(const Value& value, std::string_view fallback) {
    if (const Dict* d = value.if_dict()) {
        Dict stats = d->get_dict("stats");
        if (!stats.empty()) return stats.begin()->first;
    }
    return std::string(fallback);
}

std::string parallel_equipment_kind(const Dict& effects) {
    // Looks only at the effects' own keys, so equipment nested deeper does not turn a choice into
    // an equipment choice.
    for (std::string_view kind : EQUIPMENT_KINDS)
        if (effects.has(kind)) return std::string(kind);
    return {};
}

std::string parallel_equipment_label(std::string_view kind) {
    static constexpr std::string_view LABELS[8] = {"法器",   "功法", "防具", "法冠",
                                                   "护心镜", "灵符", "道履", "饰品"};
    for (size_t i = 0; i < 8; ++i)
        if (EQUIPMENT_KINDS[i] == kind) return std::string(LABELS[i]);
    return "装备";
}

// Builds a new opponent and then lays the old duel over it, leaving out the identity keys. Scale,
// win, loss and any other field of the old record thus override what `make_battle` filled in; the
// stats passed to it matter only where the old duel lacks those fields.
void parallel_rebuild_battle(Dict effects, const Dict& row) {
    const Dict old = effects.get_dict("battle");
    const std::string id = row.get_string("id");
    Dict fresh = make_battle(
        row.get_string("subject"), existing_sect_role(PARALLEL_DUEL_ROLES, id),
        old.get_string("enemy_gender", "男"), static_cast<int>(old.get_int("enemy_realm_index", 0)),
        static_cast<int>(old.get_int("enemy_sublevel_index", 0)),
        "出手前会说明来意，交手时不伤及无关之人", "基础斗法诀", "青锋剑",
        parallel_first_stat_key(old.get("win"), "attack"),
        parallel_first_stat_key(old.get("loss"), "vitality"), old.get_float("scale", 1.0));
    for (const auto& [key, v] : old) {
        if (is_identity_key(key)) continue;
        // Nested records are copied deeply so that the new duel shares no handle with the old one.
        if (const Dict* d = v.if_dict())
            fresh.set(key, d->duplicate(true));
        else if (const Array* a = v.if_array())
            fresh.set(key, a->duplicate(true));
        else
            fresh.set(key, v);
    }
    effects.set("battle", fresh);
}

// Gives a choice generated wording by its strongest feature; the first matching branch returns, so
// a route is never worded as a duel, nor a duel as equipment. Captions use the shortened focus,
// result texts the full one. Effects keep their amounts; only a duel is rebuilt.
void parallel_rewrite_choice(Dict choice, const Dict& row, std::string_view category,
                             int64_t node_index, int64_t choice_index) {
    const std::string focus = row.get_string("focus");
    const std::string f = short_story_focus(focus);
    choice.set("xunyuan_event_focus", f);
    Dict effects = choice.get_dict("effects");
    // `effects` is a handle, so once it is stored, a write through it, like the one in
    // `parallel_rebuild_battle`, shows in the choice.
    if (!choice.has("effects")) choice.set("effects", effects);
    const std::string cost = choice.get_string("cost", "none");
    auto by_cost = [&](std::initializer_list<std::pair<std::string_view, std::string_view>> verbs,
                       std::string_view otherwise) {
        for (const auto& [c, verb] : verbs)
            if (cost == c) return std::string(verb) + f;
        return std::string(otherwise) + f;
    };
    if (choice.has("next")) {
        auto captions = parallel_story_actions(row, category, node_index > 0);
        // Adding the node's index rotates the three captions from node to node: choice 1 takes
        // caption 1 in node 0 and caption 2 in node 1, and choice 2 of node 1 wraps round to
        // caption 0. A route gets no result text here.
        choice.set("text", captions[static_cast<size_t>((node_index + choice_index) % 3)]);
        return;
    }
    if (expansion_has_deep(effects, "battle")) {
        choice.set("text", "迎战" + f);
        choice.set("result_text", fill(sentence("rewrite", "battle"), {focus}));
        parallel_rebuild_battle(effects, row);
        return;
    }
    if (std::string kind = parallel_equipment_kind(effects); !kind.empty()) {
        // Only the high cost drops the focus from its caption. With "古灯", the cost "ad" gives
        // "契合古灯" and any other cost "收下古灯".
        choice.set("text",
                   cost == "high" ? std::string("灵石温养") : (cost == "ad" ? "契合" : "收下") + f);
        choice.set("result_text",
                   fill(sentence("rewrite", "equipment"), {focus, parallel_equipment_label(kind)}));
        return;
    }
    if (expansion_has_deep(effects, "recruit")) {
        choice.set("text", "招纳" + short_story_focus(row.get_string("subject")));
        choice.set("result_text", sentence("rewrite", "recruit"));
        return;
    }
    if (expansion_has_deep(effects, "jade") || expansion_has_deep(effects, "recruit_jade")) {
        int64_t n =
            effects.has("jade") ? effects.get_int("jade", 0) : effects.get_int("recruit_jade", 0);
        choice.set("text", "取出" + f);
        choice.set("result_text", fill(sentence("rewrite", "jade"), {focus, std::to_string(n)}));
        return;
    }
    if (expansion_has_deep(effects, "funds")) {
        choice.set("text",
                   by_cost({{"low", "买下"}, {"medium", "接手"}, {"high", "购下"}, {"ad", "估价"}},
                           "出售"));
        choice.set("result_text", parallel_result_text(effects, focus));
        return;
    }
    if (choice.get_bool("requires_opposite_gender")) {
        choice.set("text", "合参" + f);
        choice.set("result_text", fill(sentence("rewrite", "opposite_gender"), {focus}));
        return;
    }
    // Reached only by choices without any of the effects above: a paid one is named after its
    // cost, a free one after its first stat.
    if (cost != "none") {
        choice.set("text",
                   by_cost({{"low", "备料"}, {"medium", "加固"}, {"high", "化解"}, {"ad", "推演"}},
                           "处理"));
        choice.set("result_text", parallel_result_text(effects, focus));
        return;
    }
    choice.set("text", parallel_stat_action(effects, f, node_index + choice_index));
    choice.set("result_text", parallel_result_text(effects, focus));
}

// Expects the category, copied from the source, to be in the twin already, and edits the nodes
// through their handles. Each choice is worded twice: generated text for all of them, then the
// authored caption where the row supplies one, so choices beyond the authored list still read
// sensibly.
void parallel_rewrite_nodes(Dict twin, const Dict& row) {
    const std::string category = twin.get_string("category");
    const Dict context = row.get_dict("followup_context");
    const Dict battle_context = row.get_dict("battle_context");
    const std::string battle_action = battle_context.get_string("action");
    const std::string fallback_text =
        fill(sentence({}, "fallback_node_text"), {row.get_string("name")});
    const std::string transition =
        context.empty() ? fill(sentence({}, "fallback_transition"), {row.get_string("name")})
                        : context.get_string("transition");
    Dict nodes = twin.get_dict("nodes");
    int64_t node_index = 0;
    for (const auto& [node_id, node_value] : nodes) {
        Dict node = node_value.as_dict();
        const bool start = node_id == "start";
        // The situation text: the follow-up's where the row tells it, else a plain sentence.
        if (node.has("text") || !start) {
            if (!context.empty())
                node.set("text", context.get_string("text"));
            else if (node.has("text"))
                node.set("text", fallback_text);
        }
        Array actions = start ? row.get_array("actions") : row.get_array("followup_actions");
        Array choices = node.get_array("choices");
        const size_t authored = std::min(actions.size(), choices.size());
        std::string displaced;
        // Finds the caption a duel gives up when it takes the battle context's action. With
        // captions "问路", "迎战", "离开", the duel second and the battle action "离开", the duel becomes
        // "离开" and the third choice receives "迎战", so no caption appears twice. It needs a pass of
        // its own because the clashing choice may stand before the duel.
        for (size_t c = 0; c < authored; ++c)
            if (const Dict* ch = choices[c].if_dict();
                ch && expansion_has_deep(ch->get_dict("effects"), "battle"))
                displaced = actions.get_string(static_cast<int64_t>(c));
        for (size_t c = 0; c < choices.size(); ++c) {
            if (!choices[c].is_dict()) continue;
            Dict choice = choices[c].as_dict();
            // The generated wording has to come first: it sets `text` and `result_text` itself and
            // would overwrite the authored ones.
            parallel_rewrite_choice(choice, row, category, node_index, static_cast<int64_t>(c));
            if (c < actions.size()) {
                std::string action = actions.get_string(static_cast<int64_t>(c));
                const bool battle = expansion_has_deep(choice.get_dict("effects"), "battle");
                if (battle && !battle_context.empty()) {
                    if (!battle_action.empty()) action = battle_action;
                } else if (!battle_context.empty() && action == battle_action &&
                           !displaced.empty()) {
                    action = displaced;
                }
                choice.set("text", action);
                // The final caption goes into the follow-up sentence, so that a swapped action is
                // also the one told afterwards. Routes carry it in `transition_text`, all others
                // in `result_text`.
                if (choice.has("next"))
                    choice.set("transition_text", "{actor}" + action + "，" + transition);
                else
                    choice.set("result_text", parallel_authored_result(choice, row, action));
            }
            choice.set("xunyuan_parallel_story", true);
        }
        ++node_index;
    }
}

void append_parallel_expansion(Array list) {
    append_parallel_expansion(list, xunyuan_parallel_stories::all());
}

void append_parallel_expansion(Array list, const Array& rows) {
    // The copy fixes the sources before anything is appended; the loop would otherwise walk into
    // the twins it adds to `list`.
    const Array sources = list.duplicate(true);
    // Rows belong to sources by position alone, so one row missing would shift every later story
    // onto the wrong event. Nothing is appended in that case. A second run on an extended pool is
    // refused too: 40 rows no longer match 80 templates.
    if (rows.size() != sources.size()) {
        report_count_mismatch(rows.size(), sources.size());
        return;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        const Dict source = sources[i].as_dict();
        const Dict row = rows[i].as_dict();
        Dict twin = source.duplicate(true);
        // The type is taken from the source, because its name and entry are searched for key words
        // and the twin is about to lose both.
        twin.set("type_id", parallel_source_type_id(source));
        twin.set("id", "parallel_" + row.get_string("id"));
        twin.set("parallel_source_id", source.get_string("id"));
        twin.set("parallel_story_index", static_cast<int64_t>(i));
        twin.set("name", row.get_string("name"));
        twin.set("entry", row.get_string("entry"));
        twin.set("story_focus", row.get_string("focus"));
        // The person must be rebuilt before the highlight terms below, which read the twin's new
        // name and encounter.
        parallel_rebuild_encounter(twin, source, row);
        parallel_rewrite_nodes(twin, row);
        normalize_template_choices(twin);
        twin.set("highlight_terms",
                 default_highlight_terms(twin.get_string("name"), twin.get_dict("encounter")));
        list.push_back(twin);
    }
}

// Works in two passes so that a twin may stand before its source in the list. Types are derived
// from the source record, since the twin's own `type_id` would simply be returned as it is. A twin
// whose source is not in the list keeps its type, and of two sources with one id the later counts.
void sync_parallel_type_ids(Array list) {
    std::unordered_map<std::string, Dict> sources;
    for (const Value& v : list)
        if (const Dict* t = v.if_dict(); t && !t->has("parallel_source_id"))
            sources[t->get_string("id")] = *t;
    for (const Value& v : list) {
        if (!v.is_dict()) continue;
        Dict t = v.as_dict();
        const std::string source_id = t.get_string("parallel_source_id");
        if (source_id.empty()) continue;
        auto it = sources.find(source_id);
        if (it != sources.end()) t.set("type_id", parallel_source_type_id(it->second));
    }
}

}  // namespace veltmar::xunyuan_catalog
