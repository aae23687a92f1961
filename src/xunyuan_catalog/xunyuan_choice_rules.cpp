/*
 * Brings the choices of encounter templates into a uniform shape: stat effects shrink to one
 * bounded entry, blank labels are filled in, and clashing labels within a node are replaced.
 * `normalize_template_choices` leads the work and first stamps the template's short focus on each
 * choice. The label functions read that stamp and the cleaned effects, so they belong after both.
 * They test the kinds of effect in a fixed order and take the first match. The cost rank, the
 * video labels and the recruit preview are separate helpers beside this path.
 */
#include "xunyuan_catalog/xunyuan_choice_rules.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

constexpr double STAT_ZERO = 0.00001;
// Counted in characters, not bytes. A two-character head with a focus of four makes six, so the
// labels built by `with_focus` fit.
constexpr size_t VARIANT_MAX_LENGTH = 8;

bool choice_has_deep(const Dict& effects, std::string_view key) {
    return parallel_dictionary_has_key(Value(effects), key);
}

bool has_equipment(const Dict& effects) {
    for (const auto& row : EQUIPMENT_EVENT_RARITY)
        if (choice_has_deep(effects, row.kind)) return true;
    return false;
}

bool has_any_resource(const Dict& effects) {
    for (std::string_view key : RESOURCE_KEYS)
        if (choice_has_deep(effects, key)) return true;
    return false;
}

// Gives an empty record when `effects` is missing or is not a record, so callers can test for keys
// without null checks.
Dict effects_of(const Dict& choice) {
    const Value* e = choice.find("effects");
    const Dict* d = e ? e->if_dict() : nullptr;
    return d ? *d : Dict();
}

// The first stat key of a normalised `stats` record, or "" when it holds none.
std::string choice_first_stat(const Dict& effects, double* amount = nullptr) {
    const Value* s = effects.find("stats");
    const Dict* stats = s ? s->if_dict() : nullptr;
    if (!stats || stats->empty()) return {};
    const auto& entry = *stats->begin();
    // Written only when a stat is found; otherwise the caller's starting value stays.
    if (amount) *amount = entry.second.as_float();
    return entry.first;
}

std::string choice_focus(const Dict& choice) {
    return short_story_focus(choice.get_string("xunyuan_event_focus", "此事"));
}

bool is_stat_key(std::string_view key) {
    return std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), key) !=
           PROFILE_STAT_KEYS.end();
}

Dict normalized_stats(const Dict& stats) {
    for (const auto& [key, amount] : stats) {
        if (!is_stat_key(key)) continue;
        const double a = amount.as_float();
        if (std::abs(a) <= STAT_ZERO) return Dict();
        if (a < 0) return Dict{{key, -1.0}};
        return Dict{{key, std::clamp(std::round(a), 1.0, 5.0)}};
    }
    return Dict();
}

void normalize_stats_in(Value& value, int depth) {
    // Bounds the recursion; values nested deeper than this stay as they are.
    if (depth > VALUE_MAX_DEPTH) return;
    if (value.is_dict()) {
        Dict d = value.as_dict();
        // Reached at each level of the walk, so `stats` inside nested records, such as a duel's
        // outcomes, are reduced by the same rule.
        if (const Value* s = d.find("stats"); s && s->is_dict())
            d.set("stats", normalized_stats(s->as_dict()));
        for (const std::string& key : d.keys()) {
            // Already handled above, so the walk does not enter it again.
            if (key == "stats") continue;
            if (Value* v = d.find(key)) normalize_stats_in(*v, depth + 1);
        }
    } else if (value.is_array()) {
        Array a = value.as_array();
        for (Value& v : a) normalize_stats_in(v, depth + 1);
    }
}

std::vector<std::string> with_focus(std::initializer_list<const char*> heads,
                                    const std::string& focus) {
    std::vector<std::string> out;
    for (const char* h : heads) out.push_back(std::string(h) + focus);
    return out;
}

}  // namespace

// Cuts bytes up to 0x20 from both ends, that is ASCII blanks and control characters; a full-width
// space stays. The casts matter: where `char` is signed, the bytes of Chinese text are negative,
// would pass the test and be cut away.
std::string trim_text(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return std::string(text.substr(begin, end - begin));
}

// Either mark is enough, so a choice stops being a video choice only when both are gone.
bool is_ad_choice(const Dict& choice) {
    return choice.get_bool("ad") || choice.get_string("cost") == "ad";
}

// Runs from 0 for free to 4 for video. A named cost wins over the jade price, so "low" with 50
// jade stays 1. Without such a name, jade of 1 to 9 gives 1 and 10 or more gives 3; 2 comes only
// from "medium".
int choice_rank(const Dict& choice) {
    if (is_ad_choice(choice)) return 4;
    const std::string cost = choice.get_string("cost");
    if (cost == "high") return 3;
    if (cost == "medium") return 2;
    if (cost == "low") return 1;
    const int64_t jade = std::max<int64_t>(0, choice.get_int("jade_cost"));
    if (jade >= 10) return 3;
    if (jade >= 1) return 1;
    return 0;
}

// The sort is stable, so choices of equal rank keep their order. The result is written back into
// the node's own array. Choices change their index here, which matters to any table that addresses
// them by node and index.
void sort_template_choices(Dict tpl) {
    for_each_node_choices(tpl, [](const std::string&, Array choices) {
        std::vector<Value> sorted(choices.begin(), choices.end());
        std::stable_sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) {
            return choice_rank(a.as_dict()) < choice_rank(b.as_dict());
        });
        for (size_t i = 0; i < sorted.size(); ++i) choices[i] = std::move(sorted[i]);
    });
}

// Keeps the last four characters: "青云山灵泉异动" becomes "灵泉异动". Spaces are dropped first so that none
// takes up one of the four places, and the cut counts characters so that it cannot split one.
std::string short_story_focus(std::string_view text) {
    std::string without_blanks;
    for (char ch : text)
        if (ch != ' ') without_blanks += ch;
    const std::string trimmed = trim_text(without_blanks);
    if (trimmed.empty()) return "此事";
    const size_t length = utf8_length(trimmed);
    if (length <= 4) return trimmed;
    return utf8_substr(trimmed, length - 4);
}

// Presence decides, not content: a `story_focus` that is there but blank gives "此事" and does not
// fall back to the name.
std::string template_event_focus(const Dict& tpl) {
    if (tpl.has("story_focus")) return short_story_focus(tpl.get_string("story_focus"));
    if (tpl.has("name")) return short_story_focus(tpl.get_string("name"));
    return short_story_focus("此事");
}

void normalize_template_choices(Dict tpl) {
    const std::string focus = template_event_focus(tpl);
    for_each_node_choices(tpl, [&focus](const std::string&, Array choices) {
        for (Value& v : choices) {
            if (!v.is_dict()) continue;
            Dict choice = v.as_dict();
            // Has to be set before the label calls below, which read the focus from the choice and
            // not from the template.
            choice.set("xunyuan_event_focus", focus);
            const Value* e = choice.find("effects");
            Dict effects = e && e->is_dict() ? e->as_dict() : Dict();
            normalize_effect_stats(Value(effects));
            // Attaches the record made above for a choice that had none; an existing one was
            // already edited in place.
            choice.set("effects", effects);
            // A recruit label is rewritten even where the author gave one, because it is made from
            // the jade cost.
            if (choice_has_deep(effects, "recruit"))
                choice.set("text", recruit_choice_text(choice.get_int("jade_cost")));
            if (trim_text(choice.get_string("text")).empty())
                choice.set("text", short_choice_text(choice));
        }
        // Waits until all labels of the node are filled in, since each is compared with those
        // before it.
        ensure_choice_text_variety(choices);
        // The flag marks a video label as settled, so it follows the last step here that may
        // change the label.
        for (Value& v : choices)
            if (v.is_dict() && is_ad_choice(v.as_dict()))
                v.as_dict().set("xunyuan_premium_video_text", true);
    });
}

Value normalize_effect_stats(Value value) {
    normalize_stats_in(value, 0);
    return value;
}

// The order of the tests is the priority: a choice with both `next` and a duel is named as a
// route. With the focus "灵泉异动", a free choice whose only effect is 3 attack becomes "截断灵泉异动", and
// with -1 it becomes "强碰灵泉异动".
std::string short_choice_text(const Dict& choice) {
    const std::string f = choice_focus(choice);
    const Dict effects = effects_of(choice);
    const std::string cost = choice.get_string("cost", "none");
    if (choice.has("next")) return "查清" + f;
    if (choice_has_deep(effects, "battle")) return "迎战" + f;
    if (choice_has_deep(effects, "recruit"))
        return recruit_choice_text(choice.get_int("jade_cost"));
    if (has_equipment(effects)) {
        if (cost == "ad") return "契合" + f;
        if (cost == "medium" || cost == "high") return "温养" + f;
        return "收下" + f;
    }
    if (choice_has_deep(effects, "jade") || choice_has_deep(effects, "recruit_jade"))
        return "收取" + f;
    if (choice.get_bool("requires_opposite_gender")) return "合参" + f;
    // Comes after route, duel, recruit, equipment and jade, so those kinds keep their own label on
    // a video choice, while one that pays only stats or funds is named here.
    if (is_ad_choice(choice)) return "推演" + f;
    double amount = 0;
    if (const std::string stat = choice_first_stat(effects, &amount); !stat.empty()) {
        if (amount < 0) return "强碰" + f;
        if (stat == "vitality") return "护住" + f;
        if (stat == "attack") return "截断" + f;
        if (stat == "defense") return "封稳" + f;
        if (stat == "speed") return "制住" + f;
        if (stat == "initiative") return "看守" + f;
        if (stat == "comprehension") return "查清" + f;
        return "处理" + f;
    }
    // The cost tells the direction of the trade: a low, medium or high cost gets a buying label,
    // anything else the selling one.
    if (choice_has_deep(effects, "funds")) {
        if (cost == "low") return "买下" + f;
        if (cost == "medium") return "接手" + f;
        if (cost == "high") return "购下" + f;
        return "出售" + f;
    }
    if (choice_has_deep(effects, "martial_exp")) return "参悟" + f;
    if (cost != "none") return "处理" + f;
    return "观察" + f;
}

// Two labels clash when they are equal or when the shorter, of at least two characters, lies
// inside the longer: "参悟" clashes with "静心参悟". A blank label clashes with nothing. Searching by
// bytes is exact here, because in UTF-8 a whole character cannot match in the middle of another.
bool choice_texts_overlap(std::string_view a, std::string_view b) {
    const std::string x = trim_text(a);
    const std::string y = trim_text(b);
    if (x.empty() || y.empty()) return false;
    if (x == y) return true;
    const bool x_shorter = utf8_length(x) <= utf8_length(y);
    const std::string& shorter = x_shorter ? x : y;
    const std::string& longer = x_shorter ? y : x;
    return utf8_length(shorter) >= 2 && longer.find(shorter) != std::string::npos;
}

bool choice_text_is_available(std::string_view candidate, const std::vector<std::string>& used) {
    // Also catches a second blank label, which the overlap test lets pass.
    if (std::find(used.begin(), used.end(), candidate) != used.end()) return false;
    for (const std::string& u : used)
        if (choice_texts_overlap(candidate, u)) return false;
    return true;
}

// Earlier choices keep their label and later ones give way. If three plain insight choices all
// read "参悟", the second becomes "观摩". The third finds "观摩" taken and the other variants containing
// "参悟", so it keeps its own text.
void ensure_choice_text_variety(Array choices) {
    std::vector<std::string> used;
    for (Value& v : choices) {
        if (!v.is_dict()) continue;
        Dict choice = v.as_dict();
        std::string t = trim_text(choice.get_string("text"));
        if (!choice_text_is_available(t, used)) {
            for (const std::string& variant : choice_text_variants(choice)) {
                if (utf8_length(variant) > VARIANT_MAX_LENGTH ||
                    !choice_text_is_available(variant, used))
                    continue;
                choice.set("text", variant);
                t = variant;
                break;
            }
        }
        // Entered even when no variant fitted, so later choices still avoid it.
        used.push_back(t);
    }
}

// Alternatives in the order they are tried, so the first entry is preferred. The kind tests have
// to agree with the cleaned effects; parallel stories draw on their own wording.
std::vector<std::string> choice_text_variants(const Dict& choice) {
    const std::string f = choice_focus(choice);
    const Dict effects = effects_of(choice);
    const bool parallel = choice.get_bool("xunyuan_parallel_story");
    if (choice.has("next")) return {"查清线索", "追到源头", "解决此事"};
    if (choice_has_deep(effects, "battle")) {
        if (parallel) return {"破阵", "迎势破局", "神意破局迎敌"};
        return {"试探", "稳步迎战", "倾力破阵迎敌"};
    }
    if (choice_has_deep(effects, "recruit")) {
        if (parallel) return {"延揽", "广纳贤才", "神契广迎英才"};
        return {recruit_choice_text(choice.get_int("jade_cost"))};
    }
    if (has_equipment(effects)) {
        if (parallel) return with_focus({"收下", "认主", "契合"}, f);
        return with_focus({"收下", "温养", "契合"}, f);
    }
    if (choice_has_deep(effects, "jade") || choice_has_deep(effects, "recruit_jade")) {
        if (parallel) return with_focus({"收取", "带回", "尽取"}, f);
        return with_focus({"拾取", "收取", "带回"}, f);
    }
    // A parallel choice of this kind passes on to the tests below.
    if (!parallel && choice.get_bool("requires_opposite_gender"))
        return {"合参", "隔帘合参", "静心隔帘合参"};
    if (choice_has_deep(effects, "funds")) {
        if (parallel) return {"核对货价", "谈妥交易", "换回灵石"};
        return {"试买", "付定接手", "开库全数接下"};
    }
    if (choice_has_deep(effects, "martial_exp")) {
        if (parallel) return {"参玄", "推演灵纹", "神机参悟灵纹"};
        return {"观摩", "静心参悟", "倾力参悟灵纹"};
    }
    // Only the stat's key counts here, not its sign. Parallel choices have no wording by stat and
    // end at the last set.
    if (!parallel) {
        if (const std::string stat = choice_first_stat(effects); !stat.empty()) {
            if (stat == "attack") return {"出手", "正面截断", "倾力破局迎敌"};
            if (stat == "defense") return {"护持", "布阵护稳", "结阵护住众人"};
            if (stat == "speed") return {"抢先", "抢先出手", "抢先封住退路"};
            if (stat == "initiative") return {"通知门人", "安排巡守", "封锁现场"};
            if (stat == "comprehension") return {"观察", "细查灵纹", "倾力参悟灵纹"};
            return {"调息", "调息护身", "稳住气机护身"};
        }
        return {"观望", "谨慎处置", "另寻稳妥办法"};
    }
    return {"暂留现场", "查明情况", "按规处理"};
}

std::string premium_video_choice_text(const Dict& choice) {
    const Dict effects = effects_of(choice);
    const std::string source = choice.get_string("xunyuan_event_focus");
    const bool parallel = choice.get_bool("xunyuan_parallel_story");
    // Kinds in label order: route, battle, recruit, equipment, resource, insight, other.
    int kind = 6;
    // The number indexes the three label tables below, so each needs seven entries in this same
    // order.
    if (choice.has("next"))
        kind = 0;
    else if (choice_has_deep(effects, "battle"))
        kind = 1;
    else if (choice_has_deep(effects, "recruit"))
        kind = 2;
    else if (has_equipment(effects))
        kind = 3;
    else if (has_any_resource(effects))
        kind = 4;
    else if (choice_has_deep(effects, "martial_exp") || effects.has("stats"))
        kind = 5;
    // With the focus "灵泉异动" a duel reads "破局灵泉异动". Without a stamped focus the fixed labels serve
    // instead, "神意破局" for a parallel story and "天命破局" otherwise.
    if (!source.empty()) {
        static constexpr const char* HEADS[] = {"指引", "破局", "延揽", "认主",
                                                "尽取", "参悟", "处理"};
        return HEADS[kind] + short_story_focus(source);
    }
    static constexpr const char* PARALLEL[] = {"神机引路", "神意破局", "神契延揽", "神契认主",
                                               "神机尽取", "神机顿悟", "神意抉择"};
    static constexpr const char* OTHER[] = {"天机指路", "天命破局", "天命延揽", "天命认主",
                                            "天机尽取", "天机顿悟", "天机抉择"};
    return parallel ? PARALLEL[kind] : OTHER[kind];
}

// The table is read on the first call and kept. An empty result tells the caller to leave the
// template's entry text alone.
std::string recruit_preview_entry(bool parallel) {
    static const Dict table =
        platform::packaged_data_table("data/xunyuan_recruit_openings.json").as_dict();
    return table.get_string(parallel ? "parallel" : "default");
}

// Templates without a recruit effect are left untouched. For the others the encounter is emptied,
// and the highlight terms are made anew from the name and an empty record, replacing the earlier
// ones.
void normalize_recruit_preview(Dict tpl) {
    if (!parallel_template_has_effect(tpl, "recruit")) return;
    tpl.set("encounter", Dict());
    // Told by the id's prefix, whereas the label functions go by the flag on the choice.
    const bool parallel = tpl.get_string("id").starts_with("parallel_");
    if (std::string entry = recruit_preview_entry(parallel); !entry.empty())
        tpl.set("entry", entry);
    tpl.set("highlight_terms", default_highlight_terms(tpl.get_string("name"), Dict()));
}

}  // namespace veltmar::xunyuan_catalog
