#pragma once

// The reader's words: what each attribute, resource, price, harm, deal, lesson and item is called
// in a story. The rules that read texts by them: xunyuan_reward_reader.h.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/utf8.h"
#include "people/copy_revision_rules.h"
#include "platform/packaged_data.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_text_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"

namespace reward_texts_test {

using namespace veltmar;

// How a story's spending of a resource is paid for.
enum class Price {
    STONES,     // the choice's spirit-stone price
    JADE,       // its 玄晶 price
    LIFESPAN,   // years of the actor's life
    NEVER,      // no choice asks it: a story spending it is wrong
    UNCHECKED,  // "以泉水淬炼体魄" spends nothing
};

struct Resource {
    std::string word;
    std::vector<std::string> grants;  // reward keys; "stats/<key>" for an attribute
    Price price;
};

std::vector<Resource> resources() {
    std::vector<Resource> list = {
        {"灵石", {"funds"}, Price::STONES},
        {"玄晶", {"recruit_jade", "jade"}, Price::JADE},
        {"阵法石", {"formation_stone"}, Price::NEVER},
        {"宗门令", {"aptitude_jade"}, Price::NEVER},
        {"寿元", {}, Price::LIFESPAN},
        {"寿命", {}, Price::LIFESPAN},
        {"修为", {"martial_exp"}, Price::UNCHECKED},
        {"法器", {"artifact"}, Price::UNCHECKED},
        {"功法", {"martial_art"}, Price::UNCHECKED},
    };
    const Dict names = platform::packaged_data_table("data/xunyuan_attribute_words.json")
                           .as_dict()
                           .get_dict("names");
    for (const auto& [key, name] : names)
        if (name.is_string()) list.push_back({name.str(), {"stats/" + key}, Price::UNCHECKED});
    return list;
}

enum class Way { GAINED, SPENT, NEITHER, TRANSFER };

struct Cues {
    Way way;
    std::vector<const char*> words;
};

// The words before a resource that say which way it went; the nearest wins, the longer of
// two that end together. A transfer (付, 赔, 还 ...) is the actor's spending when the clause
// begins with the actor, else someone pays the actor.
const Cues BEFORE[] = {
    {Way::GAINED, {"获",   "得",   "赚",   "赏",   "赠",   "赐",   "收下", "收起", "收取", "收好",
                   "收了", "收进", "取出", "取回", "取走", "取了", "取尽", "只取", "拾",   "捞起",
                   "剥出", "撬下", "连撬", "多取", "抠下", "拆下", "拆出", "献上", "送来", "塞来",
                   "塞给", "衔来", "分给", "分了", "分得", "换回", "换了", "换得", "兑成", "卖得",
                   "卖出", "结清", "点足", "堆满", "多了", "找到", "习得", "炼成", "带回"}},
    {Way::SPENT,
     {"花", "耗", "倾", "{actor}以", "出资", "补上", "补足", "投了", "放下", "丢了", "震碎", "掏出",
      "破费"}},
    {Way::TRANSFER, {"付", "赔", "交", "还", "找"}},
    {Way::NEITHER,
     {"不取", "不与", "不要", "不收", "放回", "封回", "守住", "守护", "退还", "观",
      "研读", "参悟", "识得", "看出", "弄懂", "换下", "亮出", "点出", "嵌",   "留下"}},
};
// Words after a resource that tell it was gained, when no word before it says anything.
const char* const GAINED_AFTER[] = {"作谢", "酬赏", "相还", "收好", "交库", "入库", "带回",
                                    "收益", "涨",   "长",   "进",   "增",   "提升"};
// Words that hold a cue but are no action ("花瓣上的玄晶" spends nothing).
const char* const NOT_CUES[] = {"花瓣", "花草", "花纹", "灯花", "记得", "懂得",      "觉得",
                                "使得", "舍得", "值得", "晓得", "显得", "其心神不宁"};
// A count of one of these is a count of the resource ("十年寿元"); "一袋灵石" is not.
const char32_t UNITS[] = {U'枚', U'块', U'颗', U'粒', U'个', U'年'};
const std::u32string NUMERALS = U"0123456789零一二两三四五六七八九十百千万几数余多";
const std::u32string CLAUSE_ENDS = U"，。；！？：“”‘’（）…,.;!?:";

std::u32string u32(std::string_view text) {
    return utf8_decode(text);
}

// A count as a range; empty when the text gives none it can be held to ("几枚").
std::optional<std::pair<int64_t, int64_t>> count_range(const std::u32string& numeral) {
    if (numeral.find(U"数十") != std::u32string::npos ||
        numeral.find(U"几十") != std::u32string::npos)
        return std::pair<int64_t, int64_t>{20, 99};
    for (char32_t vague : std::u32string(U"几数余多"))
        if (numeral.find(vague) != std::u32string::npos) return std::nullopt;
    int64_t total = 0, digit = 0;
    for (char32_t c : numeral) {
        if (c >= U'0' && c <= U'9') {
            digit = digit * 10 + static_cast<int64_t>(c - U'0');
            continue;
        }
        const size_t small = std::u32string(U"零一二三四五六七八九").find(c);
        if (small != std::u32string::npos) digit = static_cast<int64_t>(small);
        if (c == U'两') digit = 2;
        const int64_t scale = c == U'十' ? 10 : c == U'百' ? 100 : c == U'千' ? 1000 : 0;
        if (scale > 0) {
            total += (digit == 0 ? 1 : digit) * scale;
            digit = 0;
        }
        if (c == U'万') {
            total = (total + digit) * 10000;
            digit = 0;
        }
    }
    total += digit;
    return std::pair<int64_t, int64_t>{total, total};
}

struct Claim {
    Way way = Way::NEITHER;
    const Resource* resource = nullptr;
    std::optional<std::pair<int64_t, int64_t>> count;
    std::string clause;
};

bool inside_not_cue(const std::u32string& clause, size_t at) {
    for (const char* word : NOT_CUES) {
        const std::u32string w = u32(word);
        for (size_t i = clause.find(w); i != std::u32string::npos; i = clause.find(w, i + 1))
            if (i <= at && at < i + w.size()) return true;
    }
    return false;
}

Way way_of(const std::u32string& clause, size_t at, size_t length) {
    size_t best_end = 0, best_length = 0;
    Way best = Way::NEITHER;
    bool found = false;
    for (const Cues& cues : BEFORE)
        for (const char* word : cues.words) {
            const std::u32string w = u32(word);
            for (size_t i = clause.find(w); i != std::u32string::npos && i + w.size() <= at;
                 i = clause.find(w, i + 1)) {
                const size_t end = i + w.size();
                // "多付的那袋灵石" tells of the stones, not of a payment.
                if (end < clause.size() && clause[end] == U'的') continue;
                if (inside_not_cue(clause, i)) continue;
                if (!found || end > best_end || (end == best_end && w.size() > best_length)) {
                    found = true;
                    best_end = end;
                    best_length = w.size();
                    best = cues.way;
                }
            }
        }
    if (found) {
        if (best != Way::TRANSFER) return best;
        return clause.rfind(U"{actor}", 0) == 0 ? Way::SPENT : Way::GAINED;
    }
    for (const char* word : GAINED_AFTER)
        if (clause.find(u32(word), at + length) != std::u32string::npos) return Way::GAINED;
    return Way::NEITHER;
}

// Each clause of a text, between its stops and commas, in order; `fn` is also told whether
// the clause opens a sentence.
template <class Fn>
void for_each_clause(std::string_view text, Fn&& fn) {
    const std::u32string all = u32(text);
    static const std::u32string SENTENCE_ENDS = U"。！？!?";
    size_t start = 0;
    bool opens = true;
    while (start <= all.size()) {
        size_t end = all.find_first_of(CLAUSE_ENDS, start);
        if (end == std::u32string::npos) end = all.size();
        if constexpr (std::is_invocable_v<Fn, const std::u32string&, bool>)
            fn(all.substr(start, end - start), opens);
        else
            fn(all.substr(start, end - start));
        opens = end < all.size() && SENTENCE_ENDS.find(all[end]) != std::u32string::npos;
        start = end + 1;
    }
}

std::vector<Claim> claims(std::string_view text) {
    static const std::vector<Resource> list = resources();
    std::vector<Claim> out;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const Resource& r : list) {
            const std::u32string w = u32(r.word);
            for (size_t at = clause.find(w); at != std::u32string::npos;
                 at = clause.find(w, at + 1)) {
                Claim claim{way_of(clause, at, w.size()), &r, std::nullopt, utf8_encode(clause)};
                if (claim.way == Way::NEITHER) continue;
                size_t n = at;
                const bool unit = n > 0 && std::find(std::begin(UNITS), std::end(UNITS),
                                                     clause[n - 1]) != std::end(UNITS);
                if (unit) --n;
                size_t first = n;
                while (first > 0 && NUMERALS.find(clause[first - 1]) != std::u32string::npos)
                    --first;
                const std::u32string numeral = clause.substr(first, n - first);
                // "三百灵石" counts without a unit; a bare "一" before a word does not.
                if (!numeral.empty() &&
                    (unit || numeral.find_first_of(U"0123456789十百千万") != std::u32string::npos))
                    claim.count = count_range(numeral);
                out.push_back(claim);
            }
        }
    });
    return out;
}

bool granted(const Dict& reward, const std::string& key) {
    if (key.rfind("stats/", 0) == 0)
        return reward.get_dict("stats").get_float(key.substr(6), 0) > 0;
    const Value* v = reward.find(key);
    if (v == nullptr) return false;
    if (v->is_number()) return v->as_float() > 0;
    if (v->is_string()) return !v->str().empty();
    return v->is_dict();
}

// The amount a reward pays of a resource; empty when it is a scale the sect's income sets.
std::optional<int64_t> fixed_amount(const Dict& reward, const Resource& r) {
    if (r.grants.front() == "recruit_jade") {
        for (const char* key : {"recruit_jade", "jade"})
            if (const Value* v = reward.find(key); v != nullptr && v->is_string())
                return std::nullopt;
        return xunyuan::jade_effect_amount(reward);
    }
    const Value* v = reward.find(r.grants.front());
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const bool exact = reward.get_int("xunyuan_reward_diversification_version", 0) >= 1;
    return xunyuan::resource_reward_amount(*v, exact);
}

bool asks(const Dict& choice, Price price) {
    switch (price) {
        case Price::STONES: {
            const std::string cost = choice.get_string("cost", "none");
            return cost == "low" || cost == "medium" || cost == "high" ||
                   cost == "equipment_premium" || xunyuan::equipment_choice_funds_cost(choice) > 0;
        }
        case Price::JADE:
            return xunyuan::choice_jade_cost(choice) > 0;
        case Price::LIFESPAN:
            return choice.get_bool("lifespan_cost", false);
        case Price::NEVER:
        case Price::UNCHECKED:
            return false;
    }
    return false;
}

std::string range_text(const std::pair<int64_t, int64_t>& r) {
    return r.first == r.second ? std::to_string(r.first)
                               : std::to_string(r.first) + ".." + std::to_string(r.second);
}

struct Tally {
    size_t claims = 0, counts = 0, spendings = 0, strong = 0;
};

// Words that promise an attribute a great gain. Plain growth ("渐长", "更稳") stays allowed
// for an attribute the reward leaves alone; these do not.
const char* const STRONG_GROWTH[] = {"突飞猛进", "大有长进", "大有进益", "一日千里", "脱胎换骨",
                                     "大进",     "大涨",     "大增",     "猛进",     "暴涨",
                                     "飞涨",     "倍增",     "骤增",     "大长",     "大定"};
// How far a growth word may stand behind the attribute it tells of ("悟性与修为俱是暴涨").
constexpr size_t STRONG_REACH = 6;

// The stories' own words for an attribute, beside its name and the attribute layer's plain
// words: a great gain said with any of them is a promise of that attribute.
const struct {
    const char* attribute;
    std::vector<const char*> words;
} STORY_ATTRIBUTE_WORDS[] = {
    {"attack", {"出手", "攻伐", "臂力", "腕力", "力道", "锋芒", "杀伐", "攻势", "剑势"}},
    {"defense", {"守势", "护体", "防御"}},
    {"speed", {"脚程", "身形", "脚力", "轻功", "遁法"}},
    {"vitality", {"体格", "肉身"}},
    {"initiative", {"心性", "定力", "心神"}},
    {"comprehension", {"领悟", "眼界"}},
};

// Every word a story uses for an attribute: its name, the plain words the attribute layer
// puts in its place, and the stories' own words.
std::vector<std::pair<std::u32string, std::string>> attribute_words() {
    const Dict data = platform::packaged_data_table("data/xunyuan_attribute_words.json").as_dict();
    std::vector<std::pair<std::u32string, std::string>> out;
    for (const auto& [key, name] : data.get_dict("names"))
        if (name.is_string()) out.emplace_back(u32(name.str()), key);
    for (const Value& v : data.get_array("plain")) {
        if (!v.is_array() || v.as_array().size() != 3) continue;
        const Array row = v.as_array();
        for (int64_t i : {1, 2}) out.emplace_back(u32(row.get_string(i)), row.get_string(0));
    }
    for (const auto& row : STORY_ATTRIBUTE_WORDS)
        for (const char* word : row.words) out.emplace_back(u32(word), row.attribute);
    return out;
}

struct StrongPromise {
    std::string attribute;
    std::string clause;
};

// The attributes a text promises a great gain: one of its words with a strong growth word
// close behind it in the same clause.
std::vector<StrongPromise> strong_promises(std::string_view text) {
    static const auto words = attribute_words();
    std::vector<StrongPromise> out;
    for_each_clause(text, [&](const std::u32string& clause) {
        std::vector<std::string> keys;
        for (const auto& [word, key] : words)
            for (size_t at = clause.find(word); at != std::u32string::npos;
                 at = clause.find(word, at + 1)) {
                const size_t after = at + word.size();
                bool strong = false;
                for (const char* growth : STRONG_GROWTH) {
                    const size_t g = clause.find(u32(growth), after);
                    strong = strong || (g != std::u32string::npos && g - after <= STRONG_REACH);
                }
                if (strong && std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
        for (const std::string& key : keys) out.push_back({key, utf8_encode(clause)});
    });
    return out;
}

// Words that tell a purchase or a payment without naming what was paid ("买下画轴"): the
// actor's, they need a price of the choice.
const char* const SPENDING[] = {
    "买下", "买了", "买来", "买回", "购下", "购得", "付了",     "付清", "照付",    "照价", "花钱",
    "付钱", "掏钱", "出钱", "破费", "解囊", "付账", "结账",     "赎下", "赎回",    "采买", "低价买",
    "买图", "买进", "吃进", "拍下", "购入", "竞得", "低价收下", "竞拍", "合伙包下"};
// Words that tell the actor's money lost ("白亏了一笔"): a payment, and no spirit stones won.
const char* const MONEY_LOST[] = {"亏了一笔", "亏了一截", "白亏",     "账上亏",   "破财",
                                  "蚀本",     "打了水漂", "血本无归", "只得补还", "如数补还"};
// Words that tell a choice came to nothing ("一无所获"): its reward pays nothing.
const char* const NOTHING_GAINED[] = {"一无所获", "两手空空", "空手而归", "一场空",
                                      "毫无所得", "白跑一趟", "白忙一场", "白白闭"};
// Words that hand a resource back ("退还灵石", "把灵石退还"): the reward pays none of it.
const char* const HANDED_BACK[] = {"退还", "退回", "还给", "归还", "奉还", "退给", "交还", "送还"};
// How far behind a resource a hand-back word may stand ("灵石如数退还").
constexpr size_t HANDED_BACK_REACH = 2;
// Who else may head a clause and pay or be hurt: the encounter's person or the duel's
// opponent by name, or one of these.
const char* const OTHER_HEADS[] = {"他", "她", "对方", "众人", "旁人", "围观"};

// Who a text is told of: a choice's label is the actor's own action; `person` is the name of
// the encounter's person, `enemy` that of the duel's opponent.
struct Teller {
    bool label = false;
    std::string person;
    std::string enemy;
    bool lost_duel = false;  // the story of a lost duel: the defeat is its harm
    int64_t rarity = 1;      // the template's, which scales a price
    std::string story;       // the template's entry and node texts: the wares it makes
};

bool headed_by_another(const std::u32string& clause, const Teller& teller) {
    for (const std::string* name : {&teller.person, &teller.enemy})
        if (!name->empty() && clause.rfind(u32(*name), 0) == 0) return true;
    for (const char* who : OTHER_HEADS)
        if (clause.rfind(u32(who), 0) == 0) return true;
    return false;
}

// The actor pays in a clause unless someone else heads it or the clause before it in the
// sentence ("商红绫虽觉扫兴，仍替他付了酒钱").
class Payer {
  public:
    explicit Payer(const Teller& teller) : teller_(teller) {}
    void next(const std::u32string& clause, bool opens_sentence) {
        if (opens_sentence) actor_ = true;
        if (clause.rfind(U"{actor}", 0) == 0) {
            actor_ = true;
            return;
        }
        if (headed_by_another(clause, teller_)) actor_ = false;
    }
    bool actor() const { return teller_.label || actor_; }

  private:
    const Teller& teller_;
    bool actor_ = true;
};

bool mentions_a_resource(const std::u32string& text) {
    static const std::vector<Resource> list = resources();
    for (const Resource& r : list)
        if (r.price != Price::UNCHECKED && text.find(u32(r.word)) != std::u32string::npos)
            return true;
    return false;
}

// Where a word stands as an action in the clause, not as "买来的符" or inside another word.
std::vector<size_t> actions_of(const std::u32string& clause, const char* word) {
    std::vector<size_t> out;
    const std::u32string w = u32(word);
    for (size_t at = clause.find(w); at != std::u32string::npos; at = clause.find(w, at + 1)) {
        const size_t end = at + w.size();
        if (end < clause.size() && clause[end] == U'的') continue;
        if (inside_not_cue(clause, at)) continue;
        out.push_back(at);
    }
    return out;
}

bool pays_anything(const Dict& reward) {
    for (const auto& [key, v] : reward) {
        if (key.rfind("xunyuan_", 0) == 0) continue;
        if (key == "stats") {
            for (const auto& [stat, amount] : v.as_dict())
                if (amount.is_number() && amount.as_float() > 0) return true;
            continue;
        }
        if ((v.is_number() && v.as_float() > 0) || (v.is_string() && !v.str().empty()) ||
            v.is_dict())
            return true;
    }
    return false;
}

// What the payments, losses and hand-backs a text tells contradict in its reward or price.
void spending_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                             const Teller& teller, Tally* tally, std::vector<std::string>& out) {
    static const std::vector<Resource> list = resources();
    const bool priced = asks(choice, Price::STONES) || asks(choice, Price::JADE);
    Payer payer(teller);
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (payer.actor()) {
            // One reading a clause: "照付了事" is one payment.
            bool purchase = false, lost = false;
            for (const char* word : SPENDING)
                for (size_t at : actions_of(clause, word))
                    // "付灵石买下" names what was paid: the resource's own reading holds it.
                    purchase = purchase || !mentions_a_resource(clause.substr(at));
            for (const char* word : MONEY_LOST) lost = lost || !actions_of(clause, word).empty();
            if ((purchase || lost) && tally) ++tally->spendings;
            if ((purchase || lost) && !priced)
                out.push_back(where + (lost ? "money lost" : "a purchase") +
                              ", but the choice asks no price");
            if (lost && granted(reward, "funds"))
                out.push_back(where + "money lost, but the reward pays spirit stones");
        }
        for (const char* word : NOTHING_GAINED)
            if (!actions_of(clause, word).empty() && pays_anything(reward))
                out.push_back(where + "nothing gained, but the reward pays");
        for (const Resource& r : list) {
            const std::u32string w = u32(r.word);
            for (size_t at = clause.find(w); at != std::u32string::npos;
                 at = clause.find(w, at + 1)) {
                bool back = false;
                for (const char* word : HANDED_BACK)
                    for (size_t cue : actions_of(clause, word))
                        back = back || cue < at ||
                               (cue >= at + w.size() && cue - at - w.size() <= HANDED_BACK_REACH);
                if (!back) continue;
                bool paid = false;
                for (const std::string& key : r.grants) paid = paid || granted(reward, key);
                if (paid) out.push_back(where + r.word + " handed back, but the reward pays it");
            }
        }
    });
}

// The actor's own body beside the attribute words, with the attribute a harm of it takes
// from (empty for none): "伤了经脉", "元气大伤" and "扭伤了脚踝" tell the actor hurt.
const struct {
    const char* word;
    const char* attribute;
} BODY_WORDS[] = {
    {"元气", "vitality"}, {"生命", "vitality"}, {"经脉", "vitality"}, {"经络", "vitality"},
    {"肺腑", "vitality"}, {"五脏", "vitality"}, {"真气", ""},         {"护体灵气", ""},
    {"灵台", ""},         {"心气", ""},         {"神思", ""},         {"心志", ""},
    {"识海", ""},         {"手臂", ""},         {"手掌", ""},         {"手腕", ""},
    {"右腕", ""},         {"手背", ""},         {"虎口", ""},         {"肩背", ""},
    {"腰背", ""},         {"胸口", ""},         {"脚踝", ""},         {"腿脚", ""},
    {"脚", ""},           {"浑身", ""},         {"半边身子", ""},
};
// Words that tell a harm, beside the attribute layer's own ("伤", "受损", "蒙" ...).
const char* const MORE_HARM_WORDS[] = {"大乱", "无力", "反噬", "涣散", "虚浮", "散了", "乱了"};
// A harm told of no part of the body ("{actor}也受了伤"), read where the actor heads the
// clause.
const char* const HURT[] = {"受了伤", "受了些伤", "受了点伤", "受伤",
                            "负伤",   "带了伤",   "挂了彩",   "受了些震荡"};
const char* const HURT_HEADS[] = {"{actor}", "自己", "自身", "两人", "二人"};
// Words before a harm that keep it from happening ("险些扭伤", "未曾动摇心志").
const char* const AVERTED[] = {"险些", "差点", "几乎", "未曾", "未",   "没",
                               "不曾", "不致", "无",   "免得", "以免", "避开"};
// How far a harm word may stand behind its body word ("手腕也被火燎伤") or before it
// ("伤了几分筋骨"), and an averting word before the harm ("险些砸伤").
constexpr size_t HARM_REACH_AFTER = 4;
constexpr size_t HARM_REACH_BEFORE = 3;
constexpr size_t AVERTED_REACH = 2;

struct Harm {
    std::string attribute;  // empty when it is of no attribute
    std::string clause;
};

std::vector<std::u32string> harm_words() {
    std::vector<std::u32string> out;
    const Dict data = platform::packaged_data_table("data/xunyuan_attribute_words.json").as_dict();
    for (const Value& v : data.get_array("harm_words"))
        if (v.is_string() && !v.str().empty()) out.push_back(u32(v.str()));
    for (const char* word : MORE_HARM_WORDS) out.push_back(u32(word));
    return out;
}

bool averted(const std::u32string& clause, size_t harm_at) {
    for (const char* word : AVERTED) {
        const std::u32string w = u32(word);
        for (size_t i = clause.find(w); i != std::u32string::npos && i + w.size() <= harm_at;
             i = clause.find(w, i + 1))
            if (harm_at - i - w.size() <= AVERTED_REACH) return true;
    }
    return false;
}

// The harms a text tells of the actor: a harm word beside a word of the actor's body or
// attributes, or a hurt told where the actor heads the clause, and not averted.
std::vector<Harm> harms_to_actor(std::string_view text, const Teller& teller) {
    static const std::vector<std::u32string> harms = harm_words();
    static const auto subjects = [] {
        auto out = attribute_words();
        for (const auto& body : BODY_WORDS) out.emplace_back(u32(body.word), body.attribute);
        return out;
    }();
    std::vector<Harm> out;
    for_each_clause(text, [&](const std::u32string& clause) {
        // "蔓娘元气大伤" is the opponent's; a clause headed by no one is the actor's, whoever
        // spoke before ("鲁舟才把人拉回，筋骨受损").
        if (!teller.label && headed_by_another(clause, teller)) return;
        const std::string said = utf8_encode(clause);
        auto add = [&](const std::string& attribute) {
            for (const Harm& h : out)
                if (h.clause == said && h.attribute == attribute) return;
            out.push_back({attribute, said});
        };
        for (const auto& [word, attribute] : subjects)
            for (size_t at = clause.find(word); at != std::u32string::npos;
                 at = clause.find(word, at + 1)) {
                const size_t after = at + word.size();
                bool harmed = false;
                for (const std::u32string& h : harms)
                    for (size_t g = clause.find(h); g != std::u32string::npos && !harmed;
                         g = clause.find(h, g + 1)) {
                        const bool behind = g >= after && g - after <= HARM_REACH_AFTER;
                        const bool before =
                            g + h.size() <= at && at - g - h.size() <= HARM_REACH_BEFORE;
                        harmed = (behind || before) && !averted(clause, g);
                    }
                if (harmed) add(attribute);
            }
        bool headed = false;
        for (const char* head : HURT_HEADS) headed = headed || clause.rfind(u32(head), 0) == 0;
        if (!headed) return;
        for (const char* word : HURT)
            for (size_t at : actions_of(clause, word))
                if (!averted(clause, at)) add("");
    });
    return out;
}

// Whether a choice really takes something from the actor: an attribute lowered, years of
// life, or a price.
bool inflicts_loss(const Dict& reward, const Dict& choice) {
    for (const auto& [key, amount] : reward.get_dict("stats"))
        if (amount.is_number() && amount.as_float() < 0) return true;
    return asks(choice, Price::LIFESPAN) || asks(choice, Price::STONES) ||
           asks(choice, Price::JADE);
}

// Any word of an attribute, with a growth word close behind ("眼力也更毒了", "步法见长"), tells
// that attribute raised, plain words as much as strong ones.
const char* const GROWTH[] = {"长了", "一振", "多了几分", "俱进", "略长", "见长", "渐长", "长进",
                              "精进", "进益", "增进", "增长", "提升", "轻快", "快了", "稳了",
                              "稳固", "凝实", "渐强", "渐稳", "渐定", "渐开", "沉静", "越发",
                              "愈发", "更",
                              // A state that tells the growth ("心境亦宁", "筋骨如铁").
                              "如铁", "亦宁", "宁定", "通透", "平和", "澄明", "还静", "俱长",
                              "俱涨", "沉稳", "平了", "定了", "舒展", "轻了几分",
                              // An attribute handed on ("将一缕刀意相赠").
                              "相赠"};
const char* const MORE_ATTRIBUTE_WORDS[][2] = {
    {"vitality", "生命"},      {"vitality", "气血"},      {"vitality", "体力"},
    {"attack", "出剑"},        {"attack", "剑意"},        {"attack", "拳劲"},
    {"attack", "掌力"},        {"defense", "守护之能"},   {"defense", "守心"},
    {"speed", "步法"},         {"attack", "攻阵"},        {"speed", "腿脚"},
    {"speed", "脚步"},         {"initiative", "心境"},    {"comprehension", "眼力"},
    {"comprehension", "眼光"}, {"comprehension", "识见"}, {"vitality", "肺腑"},
    {"comprehension", "心思"}, {"vitality", "生机"},      {"initiative", "杂念"},
    {"initiative", "心头"},    {"initiative", "心却"},    {"attack", "刀意"},
};
constexpr size_t GROWTH_REACH = 6;
const std::u32string GROWTH_AVERTED = U"未没不难无";

std::vector<StrongPromise> growth_promises(std::string_view text) {
    static const auto words = [] {
        auto out = attribute_words();
        for (const auto& row : MORE_ATTRIBUTE_WORDS) out.emplace_back(u32(row[1]), row[0]);
        return out;
    }();
    static const std::vector<std::u32string> harms = harm_words();
    std::vector<StrongPromise> out;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const std::u32string& h : harms)
            if (clause.find(h) != std::u32string::npos) return;
        std::vector<std::string> keys;
        for (const auto& [word, key] : words)
            for (size_t at = clause.find(word); at != std::u32string::npos;
                 at = clause.find(word, at + 1)) {
                for (size_t pos = at + word.size();
                     pos < clause.size() && pos - at - word.size() <= GROWTH_REACH; ++pos) {
                    if (GROWTH_AVERTED.find(clause[pos]) != std::u32string::npos) break;
                    // Another attribute's word nearer the growth takes it.
                    bool nearer = false;
                    for (const auto& [other, unused] : words)
                        nearer = nearer || clause.compare(pos, other.size(), other) == 0;
                    if (nearer) break;
                    bool grown = false;
                    for (const char* g : GROWTH)
                        grown = grown || clause.compare(pos, u32(g).size(), u32(g)) == 0;
                    for (const char* g : STRONG_GROWTH)
                        grown = grown || clause.compare(pos, u32(g).size(), u32(g)) == 0;
                    if (!grown) continue;
                    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
                    break;
                }
            }
        for (const std::string& key : keys) out.push_back({key, utf8_encode(clause)});
    });
    return out;
}

// A setback told of the actor: a numb arm, a fall, a dizzy head, a laughing-stock.
const char* const SETBACKS[] = {
    "震麻",       "昏沉",       "溃散",     "肿了",     "肿起",       "摔下",       "摔倒",
    "摔了",       "腹痛",       "划破",     "郁闷",     "被同门笑话", "狼狈",       "头晕",
    "头昏",       "呛得",       "发麻",     "咳了",     "挨了",       "烫得",       "拍晕",
    "晕了",       "跌了下来",   "跌倒",     "撞得",     "灰头土脸",   "出丑",       "冻得发青",
    "划了几道",   "口子",       "绞痛",     "酸软",     "只得散功",   "真气一乱",   "头疼",
    "头痛",       "心神不宁",   "混沌多日", "大病",     "郁结",       "昏乱",       "滚进",
    "麻了",       "扎破",       "发昏",     "疼得",     "冻得",       "守不住心神", "被冲散",
    "被震散",     "愧悔",       "燎掉",     "僵麻",     "震退",       "拍落",       "寒意透体",
    "踉跄",       "顶翻",       "被顶回",   "侵体",     "烧焦",       "调养了",     "懊悔",
    "柄脱手",     "震得人连退", "冷汗湿透", "满身冷汗", "掀翻",       "被火浪掀",   "神魂震荡",
    "烙出",       "不甘心",     "误入",     "被甩",     "真气逆冲",   "只得收功",   "被冲回",
    "闹起了肚子", "闹肚子",     "坠入",     "毒气攻心", "咬牙扛到",   "心里却不安", "心魔作祟"};
// A sale by the actor is paid in spirit stones; a refusal of a payment is not paid.
const char* const SALES[] = {"卖矿", "卖出", "卖给", "卖得", "转手卖", "卖回", "卖了", "倒卖"};
const char* const REFUSALS[] = {"续存",   "分文不取", "分毫不取", "辞谢",    "婉拒酬",
                                "谢绝酬", "不收分文", "原数奉还", "不取一物"};
// An item handed to the actor ("收下那颗夜明珠"): the reward gives an item.
const char* const ITEM_GAINS[] = {"收下", "赠了", "换走", "换得", "得了", "拾得", "取走",  "收起",
                                  "送了", "捧回", "带回", "赠",   "收到", "敲出", "另换了"};
// A paper another leaves the actor ("留下一张客帖", "写了一张免检文书"): an item too.
const char* const PAPERS_LEFT[] = {"留下一张", "写了一张", "留下玉符", "留下论剑帖", "送来一张"};
// A token another leaves the actor ("沧璃留下寒鳞为信"): an item too.
const char* const TOKENS_LEFT[] = {"为信", "作信物", "为凭"};
// A thing the actor carries home ("把丹鼎扛回山门") is the sect's: an item.
const char* const BROUGHT_HOME[] = {"扛回山门", "抬回山门", "搬回山门", "运回山门",
                                    "扛回宗门", "抬回宗门", "搬回宗门", "运回宗门"};
// Carried anywhere else ("抬回工坊", "收起带回丹房"), it is an item too, unless the choice
// pays resources the thing may be.
const char* const CARRIED_OFF[] = {"扛回", "抬回", "搬回", "运回", "收起带回", "收好带回"};
// A body tempered ("在地火边淬体半日") is 体魄 trained, or tells what else it raised.
const char* const TEMPERINGS[] = {"淬体", "锻体", "炼体", "淬炼筋骨"};
// What the actor came for, granted ("药她仍肯给"): an item.
const char* const GRANTED_THING[] = {"仍肯给", "可以给", "肯给他", "肯给她"};
// A lesson learned ("悟出三成火候") pays 悟性 or cultivation, or tells what else it raised.
// An insight gained or handed over ("有了新的体会", "传来一段观潮的心得") is one too, and so is
// another's teaching ("点拨了三句").
const char* const LESSONS[] = {"悟出", "悟得",     "领悟", "悟透", "悟到",     "学得",
                               "学会", "学了几手", "领会", "参透", "几分了解", "照图习练",
                               "体会", "心得",     "点拨", "边悟"};
// A lesson the actor passes on ("将破阵心得传给赵朝霞") is the other's to learn.
const char* const LESSON_PASSED_ON[] = {"传给", "教给"};
// Another teaching the actor ("把织法一一讲给他听", "她教他认星象", "讲了几句掌势的要诀") and
// a cause the actor comes to see ("才明白是腐根坏了土气") or a sword taken apart in practice
// ("拆熟了她的快剑") are lessons too.
const char* const TEACHINGS[] = {
    "讲给他听", "讲给她听", "讲给{actor}听", "教他",     "教她",     "教了一段", "诀窍", "要诀",
    "提点",     "细讲",     "细细讲",        "讲了几句", "讲了一遍", "又讲了",   "答了", "听其论"};
const char* const UNDERSTOOD[] = {"终于明白", "才明白", "拆熟",   "了悟", "读懂",     "弄懂",
                                  "看懂",     "学了",   "认清了", "识得", "反复咀嚼", "认得"};
// A teaching the actor asks for ("请青魇指点阵法", "向白照影请教步法"); "请{actor}指点" and
// "请他指点" are another asking the actor, and "请教头陪练" hires a coach.
const char* const ASKED_TEACHING[] = {"请教", "指点", "讲解"};
// A thing another promises to make or give the actor ("答应为她打一柄剑") is an item the
// reward gives; a deed promised ("答应替他办一件事") is not.
const char* const PROMISED = "答应";
const std::u32string PROMISED_MAKING = U"打铸炼送赠给";
// A method the actor takes in ("记下了一段失传的心法", "听出一段残缺剑诀") is a lesson.
const char* const METHODS_TAKEN_IN[] = {"记下", "听出", "习得", "记住", "读出"};
const char* const METHODS[] = {"心法", "剑诀", "秘法", "古法"};
// The one thing the actor keeps ("只取了玉简") is an item the reward gives.
const char* const TAKEN_ALONE = "只取了";
// A resource the story uses up ("以宗门令镇住古印") is not what the choice pays, unless it is
// given ("以阵法石相赠").
const char* const USED_RESOURCES[][2] = {
    {"以宗门令", "aptitude_jade"}, {"以玄晶", "recruit_jade"}, {"以阵法石", "formation_stone"}};
const char* const GIVEN[] = {"相赠", "相谢", "作谢", "为谢", "酬"};
// A thing that turns up by the actor ("案头多了一方好砚") is an item the reward gives.
const char* const TURNED_UP = "多了";
// Feet told light ("脚下渐渐有了鹤舞的轻灵") are 身法 grown.
const char* const FEET_LIGHTENED[] = {"脚下生风", "脚下轻灵", "的轻灵"};
// A heart unburdened ("心中块垒尽消") is 道心 grown.
const char* const MIND_EASED[] = {"块垒尽消", "块垒全消", "心结尽解"};
// A body told changed ("周身如披重甲") or guarded by a keepsake ("放在枕边能安神护体") is
// that attribute grown.
const char* const BODY_STATES[][2] = {{"defense", "如披重甲"},
                                      {"vitality", "铜皮铁骨"},
                                      {"speed", "身轻如燕"},
                                      {"defense", "安神护体"}};
const std::u32string ITEM_COUNTS = U"一那半两几";
const std::u32string ITEM_UNITS = U"枚颗罐株瓶卷块件柄把串只粒片盏截根面本册张壶坛包袋";
const char* const ITEM_KEYS[] = {"artifact",     "martial_art", "armor", "crown",
                                 "heart_mirror", "talisman",    "boots", "accessory"};
// Another hands the actor something ("耿曜阳把那面残旗郑重相赠"): an item too.
const char* const HANDED_OVER[] = {"相赠",     "赠给",     "赠予",     "塞给了她", "塞给了他",
                                   "送给了她", "送给了他", "送了她",   "送了他",   "到他手里",
                                   "到她手里", "进他手里", "进她手里", "留给了他", "留给了她"};
// A great gain of cultivation is no small amount of it.
const char* const GREAT_EXP[] = {"暴涨", "大涨", "大进", "突飞猛进", "一日千里", "猛进"};
// Years of life are a price, never a reward.
const char* const LIFE_GAINS[] = {"延寿", "增寿", "添寿", "益寿"};
// Sizes of a payment: several times the price, or a great sum.
const char* const MULTIPLES[] = {"数倍", "几倍", "翻倍", "加倍", "成倍"};
const char* const GREAT_SUMS[] = {"一大笔", "大笔", "巨资", "重酬", "满载", "暴涨"};
// A word the copy revision left where it does not read: its swap of 气血 leaves 生命 only in
// the attribute rows ("生命 +12").
const std::u32string SWAPPED_LIFE = U"生命";

}  // namespace reward_texts_test
