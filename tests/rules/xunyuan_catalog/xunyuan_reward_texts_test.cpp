// A story never tells a player something its reward contradicts: what it says was gained
// is in the reward, a count it names is the amount paid out, what it says was spent is a
// price the choice asks (a purchase that names no resource, "买下画轴", too), what it says
// was handed back or came to nothing is not paid out, an attribute it says grew greatly, by
// whatever word ("臂力大增"), is one the reward raises, and a harm it says the actor took
// ("扭伤了脚踝") is a loss the choice takes. The reader below is strict where a story is
// explicit and says nothing where it is vague ("些许灵石" names no amount; "两枚玄晶" does).

#include <gtest/gtest.h>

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
                              "俱涨", "沉稳", "平了", "定了", "舒展"};
const char* const MORE_ATTRIBUTE_WORDS[][2] = {
    {"vitality", "生命"},      {"vitality", "气血"},      {"vitality", "体力"},
    {"attack", "出剑"},        {"attack", "剑意"},        {"attack", "拳劲"},
    {"attack", "掌力"},        {"defense", "守护之能"},   {"defense", "守心"},
    {"speed", "步法"},         {"attack", "攻阵"},        {"speed", "腿脚"},
    {"speed", "脚步"},         {"initiative", "心境"},    {"comprehension", "眼力"},
    {"comprehension", "眼光"}, {"comprehension", "识见"}, {"vitality", "肺腑"},
    {"comprehension", "心思"}, {"vitality", "生机"},      {"initiative", "杂念"},
    {"initiative", "心头"},    {"initiative", "心却"},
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
    "闹起了肚子", "闹肚子",     "坠入",     "毒气攻心", "咬牙扛到",   "心里却不安"};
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
const char* const UNDERSTOOD[] = {"终于明白", "才明白", "拆熟", "了悟",  "读懂",
                                  "弄懂",     "看懂",   "学了", "认清了"};
// A teaching the actor asks for ("请青魇指点阵法", "向白照影请教步法"); "请{actor}指点" and
// "请他指点" are another asking the actor, and "请教头陪练" hires a coach.
const char* const ASKED_TEACHING[] = {"请教", "指点", "讲解"};
// A thing another promises to make or give the actor ("答应为她打一柄剑") is an item the
// reward gives; a deed promised ("答应替他办一件事") is not.
const char* const PROMISED = "答应";
const std::u32string PROMISED_MAKING = U"打铸炼送赠给";
// A method the actor takes in ("记下了一段失传的心法", "听出一段残缺剑诀") is a lesson.
const char* const METHODS_TAKEN_IN[] = {"记下", "听出", "习得", "记住"};
const char* const METHODS[] = {"心法", "剑诀", "秘法"};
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

// Months of the sect's income a spirit-stone scale pays, and what a price tier takes of its
// scale, by rarity: a reward against its price.
double scale_months(const std::string& scale) {
    if (scale == "tiny_reward") return 0.25;
    if (scale == "small_reward") return 0.5;
    if (scale == "medium_reward") return 1.5;
    if (scale == "large_reward") return 3.5;
    return 0.0;
}
double price_months(const Dict& choice, int64_t rarity) {
    static const double RARITY[] = {0.6, 0.75, 0.9, 1.0, 1.15, 1.3};
    const std::string tier = choice.get_string("cost", "none");
    const double factor = RARITY[std::clamp<int64_t>(rarity, 1, 6) - 1];
    if (tier == "low") return 0.5 * 0.45 * factor;
    if (tier == "medium") return 1.5 * 0.65 * factor;
    if (tier == "high") return 3.5 * 0.85 * factor;
    return 0.0;
}

bool has_word(const std::u32string& clause, const char* word) {
    return !actions_of(clause, word).empty();
}

bool pays_resources(const Dict& reward) {
    for (const char* key : {"funds", "recruit_jade", "jade", "aptitude_jade", "formation_stone"})
        if (granted(reward, key)) return true;
    return false;
}

// A ware made or sold in a result ("丹成后", "卖丹的灵石") is one its story has: a kiln that
// fires porcelain sells no pills. A shop after the word ("转卖丹铺") is where, not what.
void ware_contradictions(std::string_view text, const Teller& teller,
                         std::vector<std::string>& out) {
    if (teller.story.empty()) return;
    const std::u32string t = u32(text), story = u32(teller.story);
    static const std::u32string WARES = U"丹瓷符", SHOPS = U"铺房堂坊阁";
    for (char32_t ware : WARES) {
        if (story.find(ware) != std::u32string::npos) continue;
        const std::u32string made = std::u32string(1, ware) + U"成后";
        const std::u32string sold = std::u32string(U"卖") + ware;
        bool told = t.find(made) != std::u32string::npos;
        for (size_t at = t.find(sold); !told && at != std::u32string::npos;
             at = t.find(sold, at + 1))
            told = at + 2 >= t.size() || SHOPS.find(t[at + 2]) == std::u32string::npos;
        if (told)
            out.push_back("“" + std::string(text) + "”: " + utf8_encode(std::u32string(1, ware)) +
                          " made or sold, but its story has none");
    }
}

bool passed_on(const std::u32string& clause, size_t after) {
    for (const char* word : LESSON_PASSED_ON)
        if (clause.compare(after, u32(word).size(), u32(word)) == 0) return true;
    return false;
}

void further_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                            const Teller& teller, std::vector<std::string>& out) {
    ware_contradictions(text, teller, out);
    const bool item = [&] {
        for (const char* key : ITEM_KEYS)
            if (reward.has(key)) return true;
        return false;
    }();
    // A recruit's result tells the candidate's growth, not the actor's.
    const bool recruit = reward.has("recruit");
    bool growth_paid = false;
    for (const StrongPromise& p : growth_promises(text)) {
        growth_paid = growth_paid || granted(reward, "stats/" + p.attribute);
        if (!recruit && !granted(reward, "stats/" + p.attribute))
            out.push_back("“" + p.clause + "”: " + p.attribute +
                          " told grown, but the reward does not raise it");
    }
    if (!teller.label && !growth_paid && !item && !recruit &&
        !granted(reward, "stats/comprehension") && !granted(reward, "martial_exp"))
        for_each_clause(text, [&](const std::u32string& clause) {
            for (const char* word : LESSONS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at) && !passed_on(clause, at + u32(word).size()))
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a lesson learned, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
        });
    if (!teller.label && !growth_paid && !item && !recruit &&
        !granted(reward, "stats/comprehension") && !granted(reward, "martial_exp"))
        for_each_clause(text, [&](const std::u32string& clause) {
            // A clause the actor opens teaches another ("{actor}教她以心火养灯芯").
            const bool by_actor = clause.rfind(U"{actor}", 0) == 0;
            // A thing's past told ("铜铃的来历") is a tale, not a lesson.
            const bool tale = clause.find(U"来历") != std::u32string::npos;
            for (const char* word : TEACHINGS)
                if (!by_actor && !tale && has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: taught by another, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            for (const char* word : UNDERSTOOD)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: an insight gained, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            for (const char* verb : METHODS_TAKEN_IN)
                for (const char* method : METHODS)
                    if (const size_t at = clause.find(u32(verb));
                        at != std::u32string::npos &&
                        clause.find(u32(method), at) != std::u32string::npos)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a method taken in, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
            const size_t asks = clause.find(U'请');
            const bool asked_of_actor = asks != std::u32string::npos && asks + 1 < clause.size() &&
                                        (clause[asks + 1] == U'他' || clause[asks + 1] == U'她' ||
                                         clause.compare(asks + 1, 7, U"{actor}") == 0);
            if (asks != std::u32string::npos && !asked_of_actor)
                for (const char* word : ASKED_TEACHING)
                    if (const size_t at = clause.find(u32(word), asks);
                        at != std::u32string::npos && !averted(clause, at) &&
                        clause.compare(at, 3, U"请教头") != 0 &&
                        clause.compare(at, 3, U"请教习") != 0)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a teaching asked for, but the reward raises neither "
                                      "悟性 nor cultivation and the text tells no growth it pays");
        });
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (const size_t at = clause.find(u32(PROMISED)); !item && at != std::u32string::npos)
            for (size_t n = at + 3; n + 1 < clause.size(); ++n)
                if (PROMISED_MAKING.find(clause[n - 1]) != std::u32string::npos &&
                    ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                    ITEM_UNITS.find(clause[n + 1]) != std::u32string::npos &&
                    !mentions_a_resource(clause.substr(n))) {
                    out.push_back(where + "an item promised, but the reward holds none");
                    break;
                }
        for (const char* word : FEET_LIGHTENED)
            if (!item && has_word(clause, word) && !granted(reward, "stats/speed"))
                out.push_back(where + "feet told lighter, but the reward does not raise 身法");
        for (const char* word : MIND_EASED)
            if (has_word(clause, word) && !granted(reward, "stats/initiative"))
                out.push_back(where + "道心 told eased, but the reward does not raise it");
        for (size_t at = clause.find(u32(TURNED_UP)); !item && at != std::u32string::npos;
             at = clause.find(u32(TURNED_UP), at + 1))
            if (at + 3 < clause.size() &&
                ITEM_COUNTS.find(clause[at + 2]) != std::u32string::npos &&
                (ITEM_UNITS.find(clause[at + 3]) != std::u32string::npos ||
                 clause[at + 3] == U'方') &&
                !mentions_a_resource(clause.substr(at)))
                out.push_back(where + "an item turned up, but the reward holds none");
        if (const size_t at = clause.find(u32(TAKEN_ALONE));
            !item && at != std::u32string::npos && !mentions_a_resource(clause.substr(at)))
            out.push_back(where + "a thing kept, but the reward holds none");
        for (const auto& [word, key] : USED_RESOURCES) {
            bool given = false;
            for (const char* g : GIVEN) given = given || has_word(clause, g);
            if (!given && clause.find(u32(word)) != std::u32string::npos && granted(reward, key))
                out.push_back(where + "a resource used up, but the reward pays it");
        }
        for (const auto& [attribute, word] : BODY_STATES)
            if (!item && has_word(clause, word) &&
                !granted(reward, std::string("stats/") + attribute))
                out.push_back(where + "the body told changed, but the reward does not raise " +
                              attribute);
    });
    if (!teller.label && !growth_paid && !item && !recruit && !granted(reward, "stats/vitality"))
        for_each_clause(text, [&](const std::u32string& clause) {
            for (const char* word : TEMPERINGS)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: the body tempered, but the reward raises no 体魄 and the "
                                  "text tells no growth it pays");
        });
    const std::string funds = reward.get_string("funds");
    Payer payer(teller);
    std::u32string before;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        const bool actor = teller.label || !headed_by_another(clause, teller);
        if (actor && !teller.lost_duel && !inflicts_loss(reward, choice))
            for (const char* word : SETBACKS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where +
                                      "a setback to the actor, but the choice takes nothing");
        if (payer.actor()) {
            for (const char* word : SALES)
                if (has_word(clause, word) && !granted(reward, "funds"))
                    out.push_back(where + "a sale, but the reward pays no spirit stones");
        }
        for (const char* word : REFUSALS)
            if (has_word(clause, word) && pays_resources(reward))
                out.push_back(where + "a payment declined, but the reward pays it");
        for (const char* word : ITEM_GAINS)
            for (size_t at : actions_of(clause, word)) {
                size_t n = at + u32(word).size();
                if (n < clause.size() && (clause[n] == U'他' || clause[n] == U'她')) ++n;
                if (n + 1 >= clause.size() || ITEM_COUNTS.find(clause[n]) == std::u32string::npos ||
                    ITEM_UNITS.find(clause[n + 1]) == std::u32string::npos)
                    continue;
                if (mentions_a_resource(clause.substr(n))) continue;
                if (!item) out.push_back(where + "an item given, but the reward holds none");
            }
        if (clause.rfind(U"{actor}", 0) != 0 && !item)
            for (const char* word : PAPERS_LEFT)
                if (has_word(clause, word))
                    out.push_back(where + "a paper left the actor, but the reward holds none");
        if (clause.rfind(U"{actor}", 0) != 0 && !item)
            for (const char* word : TOKENS_LEFT)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a token left the actor, but the reward holds none");
        if (actor && !item)
            for (const char* word : BROUGHT_HOME)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a thing brought home, but the reward holds none");
        if (actor && !item && !pays_resources(reward))
            for (const char* word : CARRIED_OFF)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a thing carried off, but the reward holds none");
        // A thing given as thanks ("以一枚镇海贝相谢") is an item unless it is a resource.
        if (!item && clause.rfind(U"{actor}", 0) != 0)
            for (const char* word : {"相谢", "作谢", "为谢"})
                for (size_t at : actions_of(clause, word)) {
                    const size_t by = clause.rfind(U'以', at);
                    if (by == std::u32string::npos || by + 2 >= at ||
                        ITEM_COUNTS.find(clause[by + 1]) == std::u32string::npos ||
                        ITEM_UNITS.find(clause[by + 2]) == std::u32string::npos ||
                        mentions_a_resource(clause.substr(by, at - by)))
                        continue;
                    out.push_back(where + "an item given as thanks, but the reward holds none");
                }
        if (!item)
            for (const char* word : GRANTED_THING)
                if (has_word(clause, word))
                    out.push_back(where +
                                  "what the actor sought granted, but the reward holds none");
        if (clause.rfind(U"{actor}", 0) != 0 && !item) {
            const size_t hold = clause.find(U'把');
            for (const char* word : HANDED_OVER)
                for (size_t at : actions_of(clause, word))
                    if (hold != std::u32string::npos && hold < at &&
                        !mentions_a_resource(clause.substr(hold)))
                        out.push_back(where + "an item handed over, but the reward holds none");
        }
        if (const size_t at = clause.find(U"修为"); at != std::u32string::npos) {
            const std::string exp = reward.get_string("martial_exp");
            for (const char* word : GREAT_EXP) {
                const size_t g = clause.find(u32(word), at + 2);
                if (g != std::u32string::npos && g - at - 2 <= STRONG_REACH &&
                    (exp == "tiny_exp" || exp == "small_exp"))
                    out.push_back(where + "a great gain of cultivation, but the reward pays " +
                                  exp);
            }
        }
        for (const char* word : LIFE_GAINS)
            for (size_t at : actions_of(clause, word))
                if (!averted(clause, at)) out.push_back(where + "years of life given");
        if (recruit && clause.find_first_of(U"他她") != std::u32string::npos)
            out.push_back(where + "the candidate told, but the offer rolls one of either gender");
        const bool stones = clause.find(U"灵石") != std::u32string::npos;
        for (const char* word : MULTIPLES)
            if (stones && has_word(clause, word)) {
                const double price = price_months(choice, teller.rarity);
                if (price <= 0 || scale_months(funds) < 2 * price)
                    out.push_back(where + "several times the price, but the reward pays " +
                                  (funds.empty() ? "no spirit stones" : funds));
            }
        for (const char* word : GREAT_SUMS)
            if (stones && has_word(clause, word) && scale_months(funds) < 1.5)
                out.push_back(where + "a great sum, but the reward pays " +
                              (funds.empty() ? "no spirit stones" : funds));
        for (size_t at = clause.find(SWAPPED_LIFE); at != std::u32string::npos;
             at = clause.find(SWAPPED_LIFE, at + 1))
            if (at + 2 >= clause.size() || clause[at + 2] != U' ')
                out.push_back(where + "生命 where the copy revision swapped a word");
        // "心境澄明，心境更定" tells one word twice.
        std::u32string head = clause.rfind(U"{actor}", 0) == 0 ? clause.substr(7) : clause;
        if (!opens && head.size() >= 2 && before.size() >= 2 &&
            head.compare(0, 2, before, 0, 2) == 0)
            out.push_back(where + "opens with the word of the clause before it");
        before = clause.rfind(U"{actor}", 0) == 0 ? clause.substr(7) : clause;
    });
}

// The copy revision's retired terms: a label cut inside one ("引潮水滴血认" of 滴血认主) or a
// label still telling blood over a result the revision reworded.
std::vector<std::string> label_contradictions(const std::string& label, const std::string& result,
                                              const Dict& choice) {
    std::vector<std::string> out;
    if (label.empty()) return out;
    const std::u32string l = u32(label), r = u32(result);
    for (const auto& [term, replacement] : people::copy_revision_rows()) {
        const std::u32string t = u32(term);
        for (size_t cut = 2; cut < t.size(); ++cut)
            if (l.size() >= cut && l.compare(l.size() - cut, cut, t, 0, cut) == 0 &&
                t.substr(0, cut).find(U'血') != std::u32string::npos)
                out.push_back("label " + label + " cut from " + term);
    }
    const bool price = choice.get_bool("lifespan_cost", false) && l.rfind(U"燃血", 0) == 0;
    if (!price && l.find(U'血') != std::u32string::npos && !r.empty() &&
        r.find(U'血') == std::u32string::npos)
        out.push_back("label " + label + " tells blood, its result none");
    // A blow the label strikes ("举剑劈卵") is struck in a result that fights no duel.
    static const std::u32string BLOWS = U"斩劈砍砸", STRUCK = U"斩劈砍砸剑刀拳掌击";
    const Dict effects = choice.get_dict("effects");
    if (!choice.has("next") && !effects.has("battle") && !r.empty() &&
        l.find_first_of(BLOWS) != std::u32string::npos &&
        r.find_first_of(STRUCK) == std::u32string::npos)
        out.push_back("label " + label + " strikes a blow its result does not tell");
    // A thing a duel's label takes ("引开火蜥取石") is taken in its opening or its win.
    static const std::u32string TAKEN = U"取抽捞拿收拾摘采夺";
    const std::u32string won = u32(effects.get_dict("battle").get_string("story_win_text"));
    if (const size_t take = l.find(U'取'); effects.has("battle") && !choice.has("next") &&
                                           !r.empty() && take != std::u32string::npos &&
                                           take + 1 < l.size() && l[take + 1] != U'一' &&
                                           (r + won).find_first_of(TAKEN) == std::u32string::npos)
        out.push_back("label " + label + " takes a thing its result does not");
    // The lifespan price ("燃血", "献寿") opens the label of the deed its result tells.
    if (choice.get_bool("lifespan_cost", false) && l.size() > 2) {
        const std::u32string deed = l.substr(2);
        bool shared = false;
        for (size_t i = 0; i + 1 < deed.size(); ++i)
            shared = shared || r.find(deed.substr(i, 2)) != std::u32string::npos;
        if (!shared) out.push_back("label " + label + " tells another deed than its result");
    }
    return out;
}

// A sword the label draws ("拔剑相试") is drawn in its result or its won duel.
std::vector<std::string> sword_label_contradictions(const std::string& label,
                                                    const std::string& told, const Dict& choice) {
    static const char* const DRAWN[] = {"持剑", "拔剑", "挥剑", "举剑", "提剑", "以剑意"};
    std::vector<std::string> out;
    if (choice.has("next") || told.empty() || told.find("剑") != std::string::npos) return out;
    for (const char* word : DRAWN)
        if (label.find(word) != std::string::npos)
            out.push_back("label " + label + " draws a sword its result does not");
    return out;
}

// A sword the label draws ("持剑逼出石螯") is in the hand of its result or its duel's win, not
// a hand pushing or a sleeve waving.
std::vector<std::string> drawn_sword_contradictions(const std::string& label,
                                                    const std::string& result, const Dict& choice) {
    std::vector<std::string> out;
    const std::u32string l = u32(label);
    const std::u32string won =
        u32(choice.get_dict("effects").get_dict("battle").get_string("story_win_text"));
    bool drawn = false;
    for (const char* word : {"持剑", "拔剑", "举剑", "仗剑", "挥剑"})
        drawn = drawn || l.rfind(u32(word), 0) == 0;
    if (drawn && !choice.has("next") && !result.empty() &&
        (u32(result) + won).find(U'剑') == std::u32string::npos)
        out.push_back("label " + label + " draws a sword its result never holds");
    // "以剑意和歌切磋" wields the sword's intent; "以酒代剑" puts one away.
    if (l.find(U"以剑") != std::u32string::npos && !choice.has("next") && !result.empty() &&
        (u32(result) + won).find(U'剑') == std::u32string::npos)
        out.push_back("label " + label + " wields a sword its result never holds");
    // A duel's label striking a blow ("斩落背后灯影") strikes it in the opening or the win, not
    // with a fire talisman alone.
    static const std::u32string BLOWS = U"斩劈砍砸扫", STRUCK = U"斩劈砍砸扫剑刀拳掌击";
    if (choice.get_dict("effects").has("battle") && !choice.has("next") && !result.empty() &&
        l.find_first_of(BLOWS) != std::u32string::npos &&
        (u32(result) + won).find_first_of(STRUCK) == std::u32string::npos)
        out.push_back("label " + label + " strikes a blow its duel never strikes");
    return out;
}

// Another's teaching the actor receives ("纪霜华教他看灵茶的火候", "{actor}请沧角讲解潮信") is a
// lesson too: it pays 悟性 or cultivation, or tells what else it raised. A tale told ("铜铃的
// 来历") teaches nothing, and the actor teaching another ("请{actor}指点枪法", "请他指点")
// learns nothing.
const char* const TAUGHT[] = {"教他", "教她", "教了", "讲给他听", "讲给她听",
                              "讲了", "讲解", "指点", "传授",     "授他",
                              "授她", "细讲", "点出", "诀窍",     "答了半"};
// The actor asking for a lesson ("{actor}向他请教枯荣之理") is taught it.
const char* const ASKED_LESSONS[] = {"请教", "求教", "讨教"};

// A knack the actor keeps ("往后采买多了几分把握", "再遇上她心里有了底", "终于明白错在君臣
// 配伍") is a lesson as well,
// and so is a technique written down ("记下了一段失传的心法").
const char* const KNACKS[] = {"多了几分把握", "心里有了底", "心中有了底", "终于明白",
                              "受益匪浅",     "了悟",       "明悟",       "学了半日"};

void teaching_contradictions(std::string_view text, const Dict& reward, const Teller& teller,
                             std::vector<std::string>& out) {
    if (teller.label || reward.has("recruit") || granted(reward, "stats/comprehension") ||
        granted(reward, "martial_exp"))
        return;
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for (const StrongPromise& p : growth_promises(text))
        if (granted(reward, "stats/" + p.attribute)) return;
    Payer payer(teller);
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        if (payer.actor())
            for (const char* word : KNACKS)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a knack kept, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
        for (size_t at : actions_of(clause, "记下"))
            for (const char* way : {"心法", "口诀", "法门"}) {
                const size_t w = clause.find(u32(way), at);
                if (w != std::u32string::npos && w - at <= 10)
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a technique kept, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            }
        if (clause.find(U"来历") != std::u32string::npos) return;
        if (payer.actor())
            for (const char* word : ASKED_LESSONS)
                for (size_t at : actions_of(clause, word))
                    // "请教头陪练" hires a drill master (教头): no lesson asked.
                    if (!averted(clause, at) && clause.compare(at + 1, 2, U"教头") != 0)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a lesson asked for, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
        for (const char* word : TAUGHT)
            for (size_t at : actions_of(clause, word)) {
                const std::u32string before = clause.substr(0, at);
                const size_t ask = before.rfind(U'请');
                const std::u32string asked_of =
                    ask == std::u32string::npos ? U"" : before.substr(ask + 1);
                if (asked_of.rfind(U"{actor}", 0) == 0 || asked_of == U"他" || asked_of == U"她")
                    continue;
                const bool asked = ask != std::u32string::npos;
                if (at > 0 && clause[at - 1] == U'受') continue;  // "受教了": taught, thanks
                const bool by_another =
                    !payer.actor() && before.find(U"{actor}") == std::u32string::npos;
                if ((asked || by_another) && !averted(clause, at))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: another's teaching, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            }
    });
}

// A label is the deed a player picks: one that asks for a lesson ("请教渡劫", "请她指点修行",
// "观雨悟天") pays 悟性 or cultivation, and one that names an attribute it works on
// ("以泉水淬炼体魄", "演练步法") raises that attribute. The actor pointing out another's fault
// ("指点画意") learns nothing, and a duel's bout ("讨教几招") is its battle.
std::vector<std::string> lesson_label_contradictions(const std::string& label, const Dict& choice) {
    std::vector<std::string> out;
    if (label.empty() || choice.has("next")) return out;
    const Dict effects = choice.get_dict("effects");
    const bool duel = effects.has("battle");
    const Dict reward = duel ? effects.get_dict("battle").get_dict("win") : effects;
    const bool learns = granted(reward, "stats/comprehension") || granted(reward, "martial_exp");
    bool gives_more = reward.has("recruit");
    for (const char* key : ITEM_KEYS) gives_more = gives_more || reward.has(key);
    const std::u32string l = u32(label);
    static const char* const LESSONS[] = {"悟",   "请教", "求教", "讨教", "参详", "参透",
                                          "研读", "研习", "研究", "论道", "学"};
    bool lesson = false;
    for (const char* word : LESSONS) lesson = lesson || has_word(l, word);
    if (const size_t at = l.find(U"指点"); at != std::u32string::npos)
        lesson = lesson || l.substr(0, at).find(U'请') != std::u32string::npos;
    if (lesson && !duel && !learns && !gives_more)
        out.push_back("label " + label +
                      " asks a lesson its choice pays neither 悟性 nor cultivation");
    static const struct {
        const char* attribute;
        const char* word;
    } WORKED[] = {{"vitality", "体魄"},   {"vitality", "筋骨"}, {"vitality", "肉身"},
                  {"vitality", "淬体"},   {"vitality", "炼体"}, {"speed", "步法"},
                  {"speed", "身法"},      {"speed", "轻功"},    {"defense", "守御"},
                  {"initiative", "道心"}, {"attack", "攻击"},   {"comprehension", "悟性"}};
    for (const auto& w : WORKED)
        if (has_word(l, w.word) && !granted(reward, std::string("stats/") + w.attribute) &&
            !(std::string_view(w.attribute) == "comprehension" && learns))
            out.push_back("label " + label + " works on " + w.word + " its choice does not raise");
    return out;
}

// A resale ("转手卖给藏家") sells what the actor took, found or bought first; a taking at a
// price ("按公道价收下") is a purchase. On a choice that asks no spirit stones, the story
// before the sale has to tell how the thing came to hand.
const char* const RESALES[] = {"转手卖", "转卖"};
const std::u32string COME_TO_HAND = U"收取拾捞带得挖采摘替吞包买拍换赊";
const char* const PRICED_TAKINGS[] = {"公道价", "按价收", "原价收", "市价收"};

void resale_contradictions(std::string_view text, const Dict& choice, const Teller& teller,
                           std::vector<std::string>& out) {
    // A label names the deal; its result tells how the thing came to hand.
    if (teller.label || asks(choice, Price::STONES)) return;
    Payer payer(teller);
    std::u32string told;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (payer.actor()) {
            // "按公道价卖给丹铺" sells at the price: no taking.
            for (const char* word : PRICED_TAKINGS)
                if (has_word(clause, word) && clause.find(U'卖') == std::u32string::npos)
                    out.push_back(where + "a taking at a price, but the choice asks no price");
            for (const char* word : RESALES)
                for (size_t at : actions_of(clause, word))
                    if ((told + clause.substr(0, at)).find_first_of(COME_TO_HAND) ==
                        std::u32string::npos)
                        out.push_back(where + "a resale of what never came to hand");
        }
        told += clause;
    });
}

// A thing that turns up for the actor ("第二日她的案头多了一方好砚") is an item; so is a
// candidate's ware the actor keeps ("收下来人的新剑"), where a recruit's card is only read.
// The actor's guard shaken apart ("护体灵气震散") is a harm, and so is a burn or a limp; a
// thing traded for ("换来一捆解毒灵草"), taken away or promised is an item.
const std::u32string FOUND_UNITS = U"枚颗罐株瓶卷块件柄把串只粒片盏截根面本册张壶坛包袋方";
const char* const SHAKEN[] = {"震散", "震乱"};
const char* const HANDED_ON[] = {"交给", "送交", "交库", "入库", "献给", "交还"};
const std::u32string TAKEN_THINGS = U"简册卷谱书图珠镜铃印";
// A burn or a limp told of the actor ("被火舌舔中双腿，行走不便").
const char* const LAMED[] = {"行走不便", "舔中", "燎伤", "烫伤"};
constexpr size_t SHAKEN_REACH = 2;

void found_thing_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                                const Teller& teller, std::vector<std::string>& out) {
    bool item = false;
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        for (size_t at : actions_of(clause, "多了")) {
            const size_t n = at + 2;
            if (n + 1 < clause.size() && ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                FOUND_UNITS.find(clause[n + 1]) != std::u32string::npos &&
                !mentions_a_resource(clause.substr(n)) && !item)
                out.push_back(where + "a thing turned up, but the reward holds none");
        }
        for (const char* word : {"换来", "换回"})
            for (size_t at : actions_of(clause, word)) {
                const size_t n = at + 2;
                if (n + 1 < clause.size() && ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                    (FOUND_UNITS.find(clause[n + 1]) != std::u32string::npos ||
                     clause[n + 1] == U'捆') &&
                    !mentions_a_resource(clause.substr(n)) && !item)
                    out.push_back(where + "a thing traded for, but the reward holds none");
            }
        if (!teller.lost_duel && !inflicts_loss(reward, choice) &&
            !headed_by_another(clause, teller))
            for (const char* word : LAMED)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where + "the actor hurt, but the choice takes nothing");
        // "以一批灵药换下鲛绡" trades for a thing; one handed on ("送交器堂") is the sect's.
        for (const char* word : {"换下", "换来", "换得"})
            for (size_t at : actions_of(clause, word)) {
                const size_t by = clause.rfind(U'以', at);
                if (by == std::u32string::npos || mentions_a_resource(clause.substr(at)) || item ||
                    teller.label)  // a label names the deal; its result tells where it went
                    continue;
                bool handed_on = false;
                for (const char* on : HANDED_ON) handed_on = handed_on || has_word(clause, on);
                if (!handed_on)
                    out.push_back(where + "a thing traded for, but the reward holds none");
            }
        // "答应为她打一柄剑": a thing promised is a thing the reward would hold.
        for (const char* word : {"答应", "许诺", "应允"})
            for (size_t at : actions_of(clause, word))
                for (size_t n = at + 2; !item && n + 2 < clause.size() && n <= at + 8; ++n)
                    if (std::u32string(U"打铸炼送赠").find(clause[n]) != std::u32string::npos &&
                        ITEM_COUNTS.find(clause[n + 1]) != std::u32string::npos &&
                        FOUND_UNITS.find(clause[n + 2]) != std::u32string::npos &&
                        !mentions_a_resource(clause.substr(n))) {
                        out.push_back(where + "a thing promised, but the reward holds none");
                        break;
                    }
        // "只取了玉简": a thing the actor takes away.
        if (!item && !teller.label && !headed_by_another(clause, teller))
            for (const char* word : {"取了", "只取", "取走"})
                for (size_t at : actions_of(clause, word)) {
                    const std::u32string after = clause.substr(at + 2, 5);
                    if (after.find_first_of(TAKEN_THINGS) != std::u32string::npos &&
                        !mentions_a_resource(after))
                        out.push_back(where + "a thing taken, but the reward holds none");
                }
        if (reward.has("recruit"))
            for (size_t at : actions_of(clause, "收下来人的"))
                if (clause.find(U'帖', at) == std::u32string::npos)
                    out.push_back(where + "a candidate's thing kept, but the offer holds none");
        if (!teller.lost_duel && !inflicts_loss(reward, choice) &&
            !headed_by_another(clause, teller))
            for (const auto& body : BODY_WORDS)
                for (size_t at = clause.find(u32(body.word)); at != std::u32string::npos;
                     at = clause.find(u32(body.word), at + 1))
                    for (const char* word : SHAKEN) {
                        const size_t end = at + u32(body.word).size();
                        const size_t hit = clause.find(u32(word), end);
                        if (hit != std::u32string::npos && hit - end <= SHAKEN_REACH &&
                            !averted(clause, hit))
                            out.push_back(where + "the actor shaken, but the choice takes nothing");
                    }
    });
}

// A sentence closing on the lead-in of a growth ("来回搬动蜡锅", "一路手足并用") lost the
// growth it led to: a cut, not an ending.
const char* const LEAD_INS[] = {"来回", "往返", "一路", "一番"};
const std::u32string LEAD_IN_DEEDS = U"搬奔走跑挪腾手攀跳";

void cut_lead_in_contradictions(std::string_view text, std::vector<std::string>& out) {
    std::u32string last;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        if (opens && !last.empty()) {
            bool grown = false;
            for (const char* g : GROWTH) grown = grown || has_word(last, g);
            for (const char* lead : LEAD_INS)
                if (last.rfind(u32(lead), 0) == 0 && last.size() > 2 &&
                    LEAD_IN_DEEDS.find(last[2]) != std::u32string::npos && !grown &&
                    last.find(U'到') == std::u32string::npos)  // "一路走到…" arrives
                    out.push_back("“" + utf8_encode(last) + "”: a lead-in closing its sentence");
        }
        last = clause;
    });
}

// Sect tokens and formation stones are never a choice's price: one used up for a deed
// ("以宗门令镇住古印") is a price no choice asks; one given as thanks ("以阵法石相赠") is not.
const char* const NEVER_PRICED[] = {"宗门令", "阵法石"};
const char* const GIVEN_AS_THANKS[] = {"相谢", "相赠", "作谢", "为谢", "作酬", "为酬"};

void never_priced_contradictions(std::string_view text, std::vector<std::string>& out) {
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const char* word : NEVER_PRICED) {
            const std::u32string used = U"以" + u32(word);
            const size_t at = clause.find(used);
            if (at == std::u32string::npos || at + used.size() >= clause.size()) continue;
            bool thanks = false;
            for (const char* t : GIVEN_AS_THANKS) thanks = thanks || has_word(clause, t);
            if (!thanks)
                out.push_back("“" + utf8_encode(clause) + "”: " + word +
                              " used up, but no choice asks it");
        }
    });
}

// A rent the actor collects ("按年收取借泉的租金") on a choice that asks spirit stones: the
// story must tell what the actor spent, or the player pays a price the story never has.
const char* const RENTS[] = {"收取", "收租", "租金"};
const char* const OUTLAYS[] = {"花", "重金", "出资", "垫付", "买", "购"};

void collected_rent_contradictions(std::string_view text, const Dict& choice, const Teller& teller,
                                   std::vector<std::string>& out) {
    if (teller.label || !asks(choice, Price::STONES)) return;
    const std::u32string whole = u32(text);
    bool rent = false, outlay = false;
    for (const char* w : RENTS) rent = rent || has_word(whole, w);
    for (const char* w : OUTLAYS) outlay = outlay || has_word(whole, w);
    if (rent && !outlay)
        out.push_back("“" + std::string(text) +
                      "”: a rent collected, but the choice asks a price the story never spends");
}

// What a text tells that its reward or its choice's price contradicts; empty when it agrees.
// Something the actor hands over ("{actor}奉上旧约的渡礼", "{actor}送了他几张护身符箓") is a
// price the choice asks.
const char* const OFFERED[] = {"{actor}奉上", "{actor}献上", "{actor}送上", "{actor}送了",
                               "{actor}赠了"};
// A shortfall the actor makes up ("{actor}二话不说补足了三钱") is paid.
const char* const MADE_UP[] = {"补足了", "补上了", "垫付", "代付"};
// The actor thrown back or dragged off by something ("被镜光弹出湖面", "被急流拽下了船") is a
// setback, unless it nearly happened ("险些被急流拽下船").
const char* const THROWN_BACK[] = {"弹出", "弹开", "弹回", "震飞", "拽下"};
// The actor shamed ("{actor}讪讪收手") is a setback too.
const char* const SHAMED[] = {"讪讪", "碰了一鼻子灰", "自讨没趣"};
// A candidate's own thing kept ("收下来人的新剑") is an item the offer does not give; the
// papers a candidate shows ("验过来人的山牌") are not.
const char* const KEPT_FROM_CANDIDATE = "收下来人的";
const char* const CANDIDATE_PAPERS[] = {"帖", "牌", "信", "荐书"};
// A stomach turned ("腹中翻腾了一夜") is one too.
const char* const UPSET[] = {"腹中翻腾", "翻江倒海"};
constexpr size_t THROWN_BACK_REACH = 5;
// An insight in other words ("把一段剑意化进雪中任他体悟", "受益匪浅", "道出其中关窍") is a
// lesson too.
const char* const MORE_LESSONS[] = {"体悟", "感悟", "顿悟", "受益匪浅", "关窍"};
// A feast the actor gives ("设宴款待柏青阳") is paid for.
const char* const FEASTS[] = {"设宴", "摆宴", "宴请", "置酒", "做东"};
// Goods taken in at a price ("按公道价收下阿芷的药草") are bought.
const char* const BOUGHT_AT[] = {"公道价收", "原价收", "市价收", "照价收", "高价收", "平价收"};
// A find left where it lies ("留待日后再取") is not paid now, unless the text tells who pays
// instead ("宗门记功赏下十枚玄晶").
const char* const LEFT_FOR_LATER[] = {"日后再取", "改日再取", "下回再取"};
const char* const PAID_INSTEAD[] = {"赏", "酬", "相赠", "作谢", "为谢"};
// A share of a harvest promised to the actor ("今年的收成分她两成") is a gain the reward holds.
const std::u32string SHARE_TO = U"他她";
const std::u32string SHARE_COUNTS = U"一二两三四五六七八九几";
// Goods handed into the sect's store or to one of its halls ("运出三车矿石，交予宗门库房",
// "筛出几粒银砂交给器堂") are a gain the reward holds.
const char* const STORED[] = {"交予宗门库房", "交进库房", "交库",     "入库",     "入了库",
                              "交给了药堂",   "交给药堂", "交给器堂", "交给阵堂", "交给丹堂"};
const char* const GOODS[] = {"矿", "晶", "灵材", "药材", "灵草", "灵石", "灵芝", "银砂"};

void offering_setback_and_insight_contradictions(std::string_view text, const Dict& reward,
                                                 const Dict& choice, const Teller& teller,
                                                 std::vector<std::string>& out) {
    const bool priced =
        asks(choice, Price::STONES) || asks(choice, Price::JADE) || asks(choice, Price::LIFESPAN);
    bool growth_paid = false;
    for (const StrongPromise& p : growth_promises(text))
        growth_paid = growth_paid || granted(reward, "stats/" + p.attribute);
    bool item = reward.has("recruit");
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    const bool lesson_paid = growth_paid || item || granted(reward, "stats/comprehension") ||
                             granted(reward, "martial_exp");
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        // A label is the actor's own deed: "奉上渡礼".
        for (const char* word : OFFERED)
            if (!priced && clause.rfind(teller.label ? u32(word).substr(7) : u32(word), 0) == 0)
                out.push_back(where + "a thing handed over, but the choice asks no price");
        const bool actor = teller.label || !headed_by_another(clause, teller);
        for (const char* word : MADE_UP)
            if (!priced && clause.rfind(U"{actor}", 0) == 0 && !actions_of(clause, word).empty())
                out.push_back(where + "a shortfall made up, but the choice asks no price");
        if (const size_t at = clause.find(u32(KEPT_FROM_CANDIDATE)); at != std::u32string::npos) {
            const std::u32string thing = clause.substr(at + 5, 2);
            bool papers = false;
            for (const char* p : CANDIDATE_PAPERS) papers = papers || has_word(thing, p);
            bool given = false;
            for (const char* key : ITEM_KEYS) given = given || reward.has(key);
            if (!papers && !given)
                out.push_back(where + "a candidate's thing kept, but the reward holds none");
        }
        for (const char* word : FEASTS)
            if (actor && !priced && !actions_of(clause, word).empty())
                out.push_back(where + "a feast given, but the choice asks no price");
        for (const char* word : BOUGHT_AT)
            if (actor && !priced && has_word(clause, word))
                out.push_back(where + "goods bought, but the choice asks no price");
        bool paid_instead = false;
        for (const char* word : PAID_INSTEAD)
            paid_instead = paid_instead || has_word(u32(text), word);
        bool goods = false;
        for (const char* word : GOODS) goods = goods || has_word(u32(text), word);
        for (const char* word : STORED)
            if (goods && !item && !pays_resources(reward) && has_word(clause, word))
                out.push_back(where + "goods handed into the store, but the reward holds none");
        for (size_t at = clause.find(U'分'); at != std::u32string::npos && at + 3 < clause.size();
             at = clause.find(U'分', at + 1))
            if (SHARE_TO.find(clause[at + 1]) != std::u32string::npos &&
                SHARE_COUNTS.find(clause[at + 2]) != std::u32string::npos &&
                clause[at + 3] == U'成' && !item && !pays_resources(reward))
                out.push_back(where + "a share promised, but the reward holds none");
        for (const char* word : LEFT_FOR_LATER)
            if (!paid_instead && has_word(clause, word) && pays_resources(reward))
                out.push_back(where + "a find left for later, but the reward pays now");
        if (actor && !teller.lost_duel && !inflicts_loss(reward, choice)) {
            for (const char* word : SHAMED)
                if (has_word(clause, word))
                    out.push_back(where + "the actor shamed, but the choice takes nothing");
            for (const char* word : UPSET)
                if (has_word(clause, word))
                    out.push_back(where +
                                  "the actor's stomach turned, but the choice takes nothing");
            for (const char* word : THROWN_BACK)
                for (size_t at : actions_of(clause, word)) {
                    const size_t by = clause.rfind(U'被', at);
                    if (by != std::u32string::npos && at - by <= THROWN_BACK_REACH &&
                        !averted(clause, by))
                        out.push_back(where +
                                      "the actor thrown back, but the choice takes nothing");
                }
        }
        if (!teller.label && !lesson_paid)
            for (const char* word : MORE_LESSONS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where +
                                      "an insight gained, but the reward raises neither 悟性 nor "
                                      "cultivation and the text tells no growth it pays");
    });
}

std::vector<std::string> contradictions(std::string_view text, const Dict& reward,
                                        const Dict& choice, Tally* tally = nullptr,
                                        const Teller& teller = Teller()) {
    std::vector<std::string> out;
    spending_contradictions(text, reward, choice, teller, tally, out);
    further_contradictions(text, reward, choice, teller, out);
    teaching_contradictions(text, reward, teller, out);
    resale_contradictions(text, choice, teller, out);
    found_thing_contradictions(text, reward, choice, teller, out);
    cut_lead_in_contradictions(text, out);
    never_priced_contradictions(text, out);
    offering_setback_and_insight_contradictions(text, reward, choice, teller, out);
    collected_rent_contradictions(text, choice, teller, out);
    // A lost duel's story tells of the defeat, which is its harm.
    if (!teller.lost_duel)
        for (const Harm& h : harms_to_actor(text, teller)) {
            const std::string where = "“" + h.clause + "”: ";
            if (!h.attribute.empty() && granted(reward, "stats/" + h.attribute))
                out.push_back(where + "a harm to " + h.attribute + ", which the reward raises");
            else if (!inflicts_loss(reward, choice))
                out.push_back(where + "a harm to the actor, but the choice takes nothing");
        }
    for (const StrongPromise& p : strong_promises(text)) {
        if (tally) ++tally->strong;
        const double raised = reward.get_dict("stats").get_float(p.attribute, 0);
        if (raised <= 0)
            out.push_back("“" + p.clause + "”: a great gain of " + p.attribute +
                          ", but the reward does not raise it");
        // One point is the least a reward raises an attribute by: a great gain needs more.
        else if (raised < 2)
            out.push_back("“" + p.clause + "”: a great gain of " + p.attribute +
                          ", but the reward raises it by one point");
    }
    for (const Claim& c : claims(text)) {
        const Resource& r = *c.resource;
        const std::string where = "“" + c.clause + "”: ";
        if (c.way == Way::SPENT) {
            if (r.price == Price::UNCHECKED) continue;
            if (tally) ++tally->spendings;
            if (!asks(choice, r.price)) {
                out.push_back(where + r.word + " spent, but the choice asks no such price");
            } else if (c.count) {
                if (tally) ++tally->counts;
                const int64_t price =
                    r.price == Price::JADE ? xunyuan::choice_jade_cost(choice) : -1;
                if (price < c.count->first || price > c.count->second)
                    out.push_back(where + "a price of " + range_text(*c.count) + " " + r.word +
                                  (price < 0 ? ", which the actor's realm and income set"
                                             : ", the choice asks " + std::to_string(price)));
            }
            continue;
        }
        if (tally) ++tally->claims;
        bool any = false;
        for (const std::string& key : r.grants) any = any || granted(reward, key);
        if (!any) {
            out.push_back(where + r.word + " gained, but the reward holds none");
            continue;
        }
        if (!c.count) continue;
        if (tally) ++tally->counts;
        const std::optional<int64_t> amount = fixed_amount(reward, r);
        if (!amount)
            out.push_back(where + range_text(*c.count) + " " + r.word +
                          ", an amount the sect's income sets");
        else if (*amount < c.count->first || *amount > c.count->second)
            out.push_back(where + range_text(*c.count) + " " + r.word + ", the reward pays " +
                          std::to_string(*amount));
    }
    return out;
}

Dict reward_of(const char* key, Value amount) {
    return Dict{{key, amount}, {"xunyuan_reward_diversification_version", 2}};
}

Dict none_reward() {
    return Dict();
}

Dict raising(const char* attribute, double amount = 1.0) {
    return Dict{{"stats", Dict{{attribute, amount}}}};
}

// One text, what its choice pays and asks, who tells it, and whether the reader lets it pass.
struct Reading {
    const char* text;
    Dict reward;
    Dict choice;
    Teller teller;
    bool agrees;
};

void expect_readings(const std::vector<Reading>& readings) {
    for (const Reading& c : readings) {
        const std::vector<std::string> found =
            contradictions(c.text, c.reward, c.choice, nullptr, c.teller);
        EXPECT_EQ(found.empty(), c.agrees)
            << c.text << (found.empty() ? std::string() : " -> " + found.front());
    }
}

// The tests live in the namespace too: a unity batch must not see the reader's names.
TEST(RewardTexts, ReaderIsStrictWhereExplicitAndSilentWhereVague) {
    const Dict none;
    const Dict stone_price{{"cost", "low"}};
    const Dict free_choice{{"cost", "none"}};
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    const Dict recruit{{"cost", "none"}, {"jade_cost", 20}};
    const struct {
        const char* text;
        Dict reward;
        Dict choice;
        bool agrees;
    } cases[] = {
        // Counts against amounts, in words and digits.
        {"{actor}收下两枚玄晶。", reward_of("recruit_jade", 10), free_choice, false},
        {"{actor}收下十枚玄晶。", reward_of("recruit_jade", 10), free_choice, true},
        {"{actor}拾回二十枚玄晶。", reward_of("recruit_jade", 20), free_choice, true},
        {"{actor}拾回数十枚玄晶。", reward_of("recruit_jade", 10), free_choice, false},
        {"{actor}拾回数十枚玄晶。", reward_of("recruit_jade", 20), free_choice, true},
        {"宗门赏下100阵法石。", reward_of("formation_stone", 100), free_choice, true},
        {"宗门赏下30块阵法石。", reward_of("formation_stone", 20), free_choice, false},
        // A vague amount is not held to a number, but the resource must be paid.
        {"{actor}收下几粒玄晶。", reward_of("recruit_jade", 10), free_choice, true},
        {"{actor}拾了些许灵石。", reward_of("funds", "tiny_reward"), free_choice, true},
        {"{actor}拾了些许灵石。", Dict{{"stats", Dict{{"speed", 1.0}}}}, free_choice, false},
        {"{actor}换回一袋灵石。", reward_of("funds", "small_reward"), free_choice, true},
        // The income sets an amount of spirit stones: no story can count it.
        {"{actor}多找了他两枚灵石。", reward_of("funds", "small_reward"), free_choice, false},
        // Every resource of a list is paid.
        {"宗门赏下灵石与玄晶。", reward_of("funds", "large_reward"), free_choice, false},
        {"宗门赏下灵石与玄晶。", Dict{{"funds", "large_reward"}, {"recruit_jade", 20}}, free_choice,
         true},
        {"{actor}悟性见长，修为略涨。", Dict{{"stats", Dict{{"comprehension", 1.0}}}}, free_choice,
         false},
        {"{actor}静坐一夜，修为略涨。", reward_of("martial_exp", "tiny_exp"), free_choice, true},
        {"{actor}拱手说修为未足。", none, free_choice, true},
        {"{actor}宗门赏下宗门令。", none, free_choice, false},
        // Mentions that are no gain.
        {"{actor}不取玄晶，以泥封缝。", none, free_choice, true},
        {"{actor}将玄晶放回雀巢旁。", none, free_choice, true},
        {"{actor}点出摊主多付的那袋灵石。", none, free_choice, true},
        {"{actor}把花瓣上的玄晶收好。", reward_of("recruit_jade", 10), free_choice, true},
        // Spending against the price; who pays decides the way.
        {"{actor}花灵石买来伤药。", none, free_choice, false},
        {"{actor}花灵石买来伤药。", none, stone_price, true},
        {"{actor}照足价付灵石买下木料。", none, stone_price, true},
        {"{actor}照足价付灵石买下木料。", none, free_choice, false},
        {"对方理亏，照价赔了灵石。", none, free_choice, false},
        {"对方理亏，照价赔了灵石。", reward_of("funds", "tiny_reward"), free_choice, true},
        {"{actor}耗去寿元，静坐一夜。", none, lifespan, true},
        {"{actor}耗去寿元，花灵石焚香。", none, lifespan, false},
        {"{actor}耗去寿元，静坐一夜。", none, stone_price, false},
        {"{actor}以二十枚玄晶为他洗髓。", none, recruit, true},
        {"{actor}以两枚玄晶为他洗髓。", none, recruit, false},
        {"{actor}耗去三十年寿元。", none, lifespan, false},
        // A great gain of an attribute is a raise of it, by its name or its plain words.
        {"{actor}闭关三日，见识大进。", raising("attack"), free_choice, false},
        {"{actor}闭关三日，见识大进。", raising("comprehension", 2.0), free_choice, true},
        {"{actor}守御之法大进。", none, free_choice, false},
        {"{actor}见识与修为俱是暴涨。", reward_of("martial_exp", "small_exp"), free_choice, false},
        {"{actor}心境突飞猛进。", raising("initiative", -1.0), free_choice, false},
        // A great gain of no attribute, or one too far off stays allowed; plain growth of
        // an attribute is a raise of it as much as a great one.
        {"{actor}闭关三日，见识渐长。", raising("attack"), free_choice, false},
        {"{actor}守护之能更稳。", none, free_choice, false},
        {"{actor}阵道大进。", none, free_choice, true},
        {"{actor}见识过那位剑修的手段后修为大涨。", reward_of("martial_exp", "large_exp"),
         free_choice, true},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> found = contradictions(c.text, c.reward, c.choice);
        EXPECT_EQ(found.empty(), c.agrees)
            << c.text << (found.empty() ? std::string() : " -> " + found.front());
    }
}

// Purchases and payments that name no resource, money told lost, a choice told to come to
// nothing, a resource told handed back, and a great gain told by a story's own word for an
// attribute. Who pays is who heads the clause: the actor unless another is named.
TEST(RewardTexts, ReaderKnowsPurchasesLossesAndHandBacks) {
    const Dict none;
    const Dict stone_price{{"cost", "low"}};
    const Dict free_choice{{"cost", "none"}};
    const Teller label{true, "墨轻眉", "", false};
    const Teller result{false, "商红绫", "", false};
    expect_readings({
        // A purchase, in a label or a result, costs a price.
        {"买下画轴", raising("defense"), free_choice, label, false},
        {"买下画轴", raising("defense"), stone_price, label, true},
        {"{actor}付了茶钱离开，身后传来醒木一响。", none, free_choice, result, false},
        {"{actor}碍于情面买下假料，回山被同门笑话。", none, free_choice, result, false},
        {"{actor}照价买下剑谱。", none, stone_price, result, true},
        // A rent collected on a priced choice tells what the actor spent first.
        {"{actor}按年收取借泉的租金，沧璃照数付了灵石。", reward_of("funds", "large_reward"),
         stone_price, result, false},
        {"{actor}花重金布下护泉阵，再按年收取借泉的租金。", reward_of("funds", "large_reward"),
         stone_price, result, true},
        {"{actor}替他凑足银钱赎回妹妹。", none, free_choice, result, false},
        // Someone else pays, or the purchase is no action of the story.
        {"{actor}拱手说不宜动剑，商红绫虽觉扫兴，仍替他付了酒钱。", none, free_choice, result,
         true},
        {"{actor}出言留下他，替他付了房钱。", none, free_choice, result, false},
        {"围观的修士纷纷解囊。", none, free_choice, result, true},
        {"外门弟子纷纷退掉了买来的符。", none, free_choice, result, true},
        // Money lost is a payment, and no gain of spirit stones.
        {"{actor}照价收下骨料，白亏了一笔。", none, free_choice, result, false},
        {"{actor}另花灵石买下，只是账上亏了一截。", reward_of("funds", "small_reward"), stone_price,
         result, false},
        {"{actor}另花灵石买下，只是账上亏了一截。", none, stone_price, result, true},
        // Nothing gained while the reward pays.
        {"{actor}去别处寻药一无所获。", reward_of("martial_exp", "large_exp"), free_choice, result,
         false},
        {"{actor}去别处寻药一无所获。", none, free_choice, result, true},
        {"{actor}把入门的条件说得明明白白。", reward_of("funds", "small_reward"), free_choice,
         result, true},
        // A resource handed back is not paid out.
        {"退还灵石", reward_of("funds", "tiny_reward"), free_choice, label, false},
        {"{actor}把多出的灵石退还药童。", reward_of("funds", "tiny_reward"), free_choice, result,
         false},
        {"{actor}把多出的灵石退还药童。", raising("speed"), free_choice, result, true},
        {"{actor}将玄晶如数交还。", reward_of("recruit_jade", 10), free_choice, result, false},
        // A story's own word for an attribute promises that attribute.
        {"{actor}锤打百遍，臂力大增。", raising("vitality"), free_choice, result, false},
        {"{actor}锤打百遍，臂力大增。", raising("attack", 2.0), free_choice, result, true},
        {"{actor}一路奔走，脚程大进。", raising("speed", 2.0), free_choice, result, true},
        {"{actor}一路奔走，脚程大进。", reward_of("funds", "small_reward"), free_choice, result,
         false},
        {"{actor}借火势锤炼出手，攻伐大进。", raising("vitality"), free_choice, result, false},
    });
}

// A harm told of the actor, by the body ("扭伤了脚踝", "元气大伤") or by an attribute's word
// ("守势大乱"), is a loss the choice must really take, and never of an attribute it raises.
// A harm to another, a harm averted and a lost duel's story stay allowed.
TEST(RewardTexts, ReaderKnowsHarmsToTheActor) {
    const Dict none;
    const Dict stone_price{{"cost", "low"}};
    const Dict free_choice{{"cost", "none"}};
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    const Teller result;
    const Teller with_person{false, "青魇", "", false};
    const Teller with_enemy{false, "", "蔓娘"};
    const Teller lost{false, "", "闻烬", true};
    expect_readings({
        // The body or an attribute hurt while the choice takes nothing.
        {"{actor}想把石缝撬大些，乱石崩落砸伤了脚踝，步法迟滞了好几日。",
         reward_of("funds", "tiny_reward"), free_choice, result, false},
        {"{actor}运劲捏碎铁渣，银光炸开灼伤手掌，元气受损。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        {"{actor}暗在阵中留杀招，被青魇察觉，阵力反噬，守势大乱。", raising("comprehension"),
         free_choice, with_person, false},
        {"{actor}接过火钳，丹药焦了一半，手腕也被火燎伤。", reward_of("formation_stone", 20),
         free_choice, result, false},
        {"{actor}与厉无咎强破禁制，两人都受了些伤。", raising("defense", 2.0), free_choice, result,
         false},
        {"{actor}强破禁制冲出驿道，自己也受了些震荡。", reward_of("aptitude_jade", 10), free_choice,
         result, false},
        {"{actor}探身捞物，鲁舟好不容易才把人拉回，筋骨受损。",
         reward_of("martial_exp", "small_exp"), free_choice, Teller{false, "鲁舟", "", false},
         false},
        // A loss of the very attribute the reward raises, whatever the choice costs.
        {"{actor}贪便宜签下血契，当夜便被抽走一缕精粹，元气大伤。", raising("vitality"),
         free_choice, result, false},
        {"{actor}贪便宜签下血契，当夜便被抽走一缕精粹，元气大伤。", raising("vitality"),
         stone_price, result, false},
        // A harm the choice really takes: an attribute lowered, years of life or a price.
        {"{actor}运劲捏碎铁渣，银光炸开灼伤手掌，元气受损。", raising("vitality", -1.0),
         free_choice, result, true},
        {"{actor}耗去寿元，伤了几分元气，悟性见长。", raising("comprehension"), lifespan, result,
         true},
        {"{actor}花灵石买来烈药硬服，伤了肺腑。", none, stone_price, result, true},
        // A harm to another, one averted, a passing pain or a near miss.
        {"{actor}斩断藤根，蔓娘元气大伤，退回山外密林。", raising("vitality"), free_choice,
         with_enemy, true},
        {"{actor}逼退青魇，青魇按住伤口撤出大阵。", raising("attack"), free_choice, with_person,
         true},
        {"{actor}撕下衣角替雪团包扎伤腿。", raising("initiative"), free_choice, result, true},
        {"{actor}与韩青禾截住盗修，盗修负伤逃走。", none, free_choice, result, true},
        {"{actor}召集弟子避雷，一夜过去山门无一人受伤。", none, free_choice, result, true},
        {"{actor}守在缺口旁直到天明，寒风未曾动摇心志。", raising("initiative"), free_choice,
         result, true},
        {"{actor}想纵身连跳数阶，脚下一滑，险些扭伤脚踝。", reward_of("funds", "tiny_reward"),
         free_choice, result, true},
        {"{actor}误吞了泻火丹，腹痛一宿。", reward_of("funds", "tiny_reward"), free_choice, result,
         false},
        {"{actor}误吞了泻火丹，腹痛一宿。", none, stone_price, result, true},
        // A lost duel tells of its defeat.
        {"闻烬的电蛇锁住{actor}的经脉，{actor}拼尽全力才挣出古殿，伤了元气。",
         reward_of("martial_exp", "large_exp"), free_choice, lost, true},
        {"{actor}拼尽全力才挣出古殿，伤了元气。", reward_of("martial_exp", "large_exp"),
         free_choice, result, false},
    });
}

// Growth told by any word of an attribute, plain or strong, is a raise of that attribute;
// a growth averted, or a clause of harm, tells none.
TEST(RewardTexts, ReaderKnowsEveryWordOfAnAttributeGrown) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    expect_readings({
        {"{actor}当众揭穿磁石，眼力也更毒了。", raising("vitality"), free_choice, result, false},
        {"{actor}当众揭穿磁石，眼力也更毒了。", raising("comprehension"), free_choice, result,
         true},
        {"{actor}以掌风扇回毒瘴，生命更旺。", raising("attack"), free_choice, result, false},
        {"{actor}几番往复，出剑的步法却越发轻快。", raising("attack"), free_choice, result, false},
        {"{actor}几番往复，出剑却越发凌厉。", raising("attack"), free_choice, result, true},
        {"{actor}跑遍三条街问价，脚程也快了。", raising("attack"), free_choice, result, false},
        {"{actor}跑遍三条街问价，脚程也快了。", raising("speed"), free_choice, result, true},
        {"{actor}点足灵石，见识也在对账时长了。", reward_of("funds", "large_reward"), free_choice,
         result, false},
        {"{actor}领回香火钱，出手也多了几分力道。", reward_of("funds", "large_reward"), free_choice,
         result, false},
        {"{actor}套出对方虚实，见识修为俱进。", reward_of("martial_exp", "small_exp"), free_choice,
         result, false},
        {"{actor}看清了符纹的走向，见识与修为略长。", reward_of("martial_exp", "small_exp"),
         free_choice, result, false},
        {"{actor}守着灵竹看花开花落，心境更定。", reward_of("recruit_jade", 10), free_choice,
         result, false},
        {"{actor}封死鼠洞，守护之能更稳。", reward_of("aptitude_jade", 10), free_choice, result,
         false},
        {"{actor}以镇火符封死主穴，余热熏透筋骨，体魄大进。", raising("vitality"), free_choice,
         result, false},
        {"{actor}以镇火符封死主穴，余热熏透筋骨，体魄大进。", raising("vitality", 2.0), free_choice,
         result, true},
        {"{actor}逐字推敲，补全了残经的意思，见识渐开。", raising("vitality"), free_choice, result,
         false},
        {"{actor}逐字推敲，补全了残经的意思，见识渐开。", raising("comprehension"), free_choice,
         result, true},
        {"{actor}稳住丹火守着晨露炼了一夜，心神沉静。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}候到晨雾散尽，心境却沉静下来。", raising("initiative"), free_choice, result, true},
        {"{actor}收剑静听，剑鸣与心跳渐渐合拍，筋骨舒展。", raising("defense"), free_choice, result,
         false},
        {"{actor}誊录墨印口诀，边抄边悟。", raising("speed"), free_choice, result, false},
        {"{actor}誊录墨印口诀，边抄边悟。", raising("comprehension"), free_choice, result, true},
        {"{actor}苦等一夜，步法未见长进。", none_reward(), free_choice, result, true},
        {"{actor}强练残法，伤了几分筋骨。", raising("vitality", -1.0), free_choice, result, true},
    });
}

// A state told of an attribute ("心境亦宁") is its growth; a lesson learned pays 悟性 or
// cultivation unless the text tells the growth it pays; a paper or a find the actor keeps is
// an item. The recruit's candidate may grow: that is the offer's, not the actor's.
TEST(RewardTexts, ReaderKnowsStatesLessonsPapersAndFinds) {
    const Dict free_choice{{"cost", "none"}};
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    const Teller with_person{false, "陆飞白", "", false, 2};
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_special"}}}};
    const Dict jade_price{{"cost", "none"}, {"jade_cost", 20}};
    expect_readings({
        {"{actor}温言劝慰苗青莫急，说修行本就一步一错，心境亦宁。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, false},
        {"{actor}温言劝慰苗青莫急，陪他重新演练一遍，自己的修为也略进。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, true},
        {"{actor}每上一级便自省一事，登顶时心境通透。", raising("speed"), free_choice, result,
         false},
        {"{actor}以符护身引余火淬体，筋骨如铁。", raising("attack"), free_choice, result, false},
        {"{actor}以符护身引余火淬体，筋骨如铁。", raising("vitality"), free_choice, result, true},
        {"{actor}耗玄晶为散修洗髓塑道，筋骨如铁。", recruit, jade_price, result, true},
        {"{actor}边控火边体察火性变化，悟出三成火候。", raising("vitality"), free_choice, result,
         false},
        {"{actor}花灵石请符师解冻读讯，悟得解符手法。", raising("vitality"), low_price, result,
         false},
        {"{actor}替他看了最后一个时辰的火候，从火色里悟出一点控火的门道。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}静观白照影的身法，悟出了几分步随心转的道理，身法见长。", raising("speed"),
         free_choice, result, true},
        {"{actor}细看银光纹路，悟出几分淬火之理。", raising("comprehension"), free_choice, result,
         true},
        {"{actor}细看银光纹路，悟出几分淬火之理。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, true},
        {"{actor}把铁渣回炉锤打百遍，敲出一粒银砂，筋骨大增。", raising("vitality"), free_choice,
         result, false},
        {"{actor}去了别家铺子，半月后收到一柄剑匣上刻着赵字的好剑。", raising("speed"), free_choice,
         result, false},
        {"{actor}托人回绝了邀请，第二日却收到一张她亲笔写下的戏票。", raising("defense"),
         free_choice, result, false},
        {"{actor}收到一封回信，读罢守心渐稳。", raising("defense"), free_choice, result, true},
        {"{actor}将飞剑完好归还，陆飞白再三致谢，临走时留下一张飞剑宗的客帖。",
         reward_of("martial_exp", "tiny_exp"), free_choice, with_person, false},
        {"{actor}与窦执平论起称量之道，他听罢叹服，亲手写了一张免检文书。",
         reward_of("formation_stone", 100), free_choice, with_person, false},
        {"{actor}连破三谜，顾盈盈把琉璃灯挂到他手里，约他明年再来。", reward_of("recruit_jade", 10),
         free_choice, result, false},
        {"{actor}找到茶商退货，对方理亏，另换了一包上等灵茶。", raising("vitality"), free_choice,
         result, false},
        {"{actor}静听歌中水意，对灵力如水流转之理有了新的领会。", raising("speed"), free_choice,
         result, false},
        {"{actor}帮陶云帆补写帆上符纹，参透御风笔意。", reward_of("aptitude_jade", 10), free_choice,
         result, false},
        // An insight had or handed over is a lesson; one the actor passes on is not the actor's.
        {"{actor}问起守灯的缘由，纪长明说灯里燃着师门道统，他有了新的体会。", raising("defense"),
         free_choice, result, false},
        {"{actor}问起守灯的缘由，纪长明说灯里燃着师门道统，他陪她守了一夜灯，守御更稳。",
         raising("defense"), free_choice, result, true},
        {"{actor}安排船只避潮，水族顺利过江，沧角依约传来一段观潮的心得。", raising("vitality"),
         free_choice, result, false},
        {"{actor}经季长庚应允抄录了一份残经，对守御之道多了几分心得。", raising("defense"),
         free_choice, result, true},
        {"{actor}向裴渡请教渡劫心得，听得心惊，也受益匪浅。", reward_of("martial_exp", "large_exp"),
         free_choice, result, true},
        {"{actor}将破阵心得传给赵朝霞，她闭目默记。", reward_of("funds", "large_reward"),
         free_choice, result, true},
        {"{actor}请教渡劫的关窍，东方既白说天劫在外更在心，点拨了三句。", raising("defense"),
         free_choice, result, false},
        {"{actor}请教渡劫的关窍，东方既白点拨了三句护身之法，守御更稳。", raising("defense"),
         free_choice, result, true},
        {"{actor}夺笔代画，右腕僵麻半日，倒摸清了墨性。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, false},
        {"{actor}与青魇对演破阵之术，对攻阵的路数大有长进。", raising("speed"), free_choice, result,
         false},
        {"{actor}躲过一夜搜查，天明时她把半块玉佩留给了他。", reward_of("recruit_jade", 20),
         free_choice, result, false},
        {"{actor}败在第三剑下，剑停在喉前一寸，药她仍肯给。",
         reward_of("martial_exp", "medium_exp"), free_choice, result, false},
        {"{actor}请钟知音讲辨琴之法，对器物的灵韵多了几分了解。",
         reward_of("funds", "large_reward"), free_choice, result, false},
        {"{actor}一掌拍向炉壁想止住鸣声，反被震退三步，管炉执事塞来几块灵石。",
         reward_of("funds", "tiny_reward"), free_choice, result, false},
        {"{actor}想纵身连跳数阶，被禁制拍落，只得一阶阶走上去。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, false},
        {"{actor}抢坐讲席，寒意透体，只得让座，帮着抄讲义得了些灵石。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}与厉无咎强破禁制，两人都被震得踉跄。", raising("defense", 2.0), free_choice,
         result, false},
        {"{actor}在谷外调息半日，排尽吸入的毒气，肺腑更见强韧。", raising("attack"), free_choice,
         result, false},
        {"{actor}在她身旁坐了一日，却觉心头比江水还静。", raising("speed"), free_choice, result,
         false},
        {"{actor}低价收下这船灵茶转手卖给坊市茶庄，赚回了不少灵石。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}逞强替石墩驯牛，被顶翻在地，石墩塞来几块阵法石。",
         reward_of("formation_stone", 10), free_choice, result, false},
        {"{actor}强冲淤脉反被顶回，报知宗门，得了宗门令。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        // A label tells its deed: bidding at an auction is a purchase.
        {"登船竞拍", reward_of("funds", "large_reward"), free_choice, Teller{true, "", "", false},
         false},
        {"登船估宝", reward_of("funds", "large_reward"), free_choice, Teller{true, "", "", false},
         true},
        {"两头倒卖", raising("initiative"), free_choice, Teller{true, "", "", false}, false},
        {"{actor}连夜往返两岸倒卖阴沉木，摸清了两岸的行情。", raising("initiative"), free_choice,
         result, false},
        {"{actor}以身破开冰层，寒气侵体也咬牙撑住。", raising("speed", 2.0), free_choice, result,
         false},
        {"{actor}撕开封禁符，符力反冲烧焦了衣袖。", raising("defense"), free_choice, result, false},
        {"{actor}以身引过咒印，调养了半月才散，家人送来灵石作谢。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}守在炉边观雷，青雷散去时筋骨与修为俱长。", reward_of("martial_exp", "large_exp"),
         free_choice, result, false},
        {"{actor}照见本心，悟性与修为俱长。",
         Dict{{"martial_exp", "medium_exp"}, {"stats", Dict{{"comprehension", 2.0}}}}, free_choice,
         result, true},
        {"{actor}想剥下朱砂带走，碑字随之湮灭，心中懊悔不已。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, false},
        {"{actor}拿剑柄敲打阵盘，阵力反冲，震得剑柄脱手。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, false},
        {"{actor}以灵力强合断印，反冲之力震得人连退数丈。", reward_of("funds", "medium_reward"),
         free_choice, result, false},
        {"{actor}一时心动登上王座，醒来冷汗湿透。", reward_of("funds", "large_reward"), free_choice,
         result, false},
        {"{actor}抢着试驾云舟，舟被乱风掀翻。", reward_of("recruit_jade", 10), free_choice, result,
         false},
        {"{actor}扑向火心取火种，被火浪掀回。", raising("initiative"), free_choice, result, false},
        {"{actor}撞破牢壁出了定，神魂震荡，醒来时满身冷汗。", reward_of("recruit_jade", 20),
         free_choice, result, false},
        {"{actor}蘸血再印，指上烙出一道红痕。", reward_of("funds", "medium_reward"), free_choice,
         result, false},
        {"{actor}赌气贱价脱手，只换回几粒玄晶，回山越想越不甘心。", reward_of("recruit_jade", 10),
         free_choice, result, false},
        {"{actor}说修行尚浅不敢受考，东方既白留下玉符说来日再会。", reward_of("aptitude_jade", 10),
         free_choice, Teller{false, "东方既白", "", false, 6}, false},
        {"{actor}与金五娘合伙包下整船灵木，分账时只得几块灵石。", reward_of("funds", "tiny_reward"),
         free_choice, result, false},
        {"{actor}独自按图寻谷，误入瘴林，屏息半日才走出来。", reward_of("recruit_jade", 10),
         free_choice, result, false},
        {"{actor}照着残页强行运功，真气逆冲，只得收功作罢。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, false},
        {"{actor}扑上去硬按豹头，被甩进草堆，驯兽师塞来些灵石。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}翻出账册查明丹归何人，心思更见缜密。", raising("attack"), free_choice, result,
         false},
        {"{actor}婉言推辞，柏青阳也不强求，留下论剑帖说下一届再会。", raising("speed"), free_choice,
         Teller{false, "柏青阳", "", false, 4}, false},
        {"{actor}逆瀑上攀，被冲回潭中，索性在潭边听了一夜瀑声。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, false},
        {"海面渐渐平复，他以一枚镇海贝相谢。", reward_of("recruit_jade", 20), free_choice, result,
         false},
        {"海面渐渐平复，他以一袋灵石相谢。", reward_of("funds", "medium_reward"), free_choice,
         result, true},
        {"{actor}收下掺叶的灵茶，喝了几日，反倒闹起了肚子。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, false},
        {"{actor}陪骆玄岩在碑前站了一日，体内生机沉稳了许多。", reward_of("formation_stone", 50),
         free_choice, result, false},
        {"{actor}花灵石请来石匠开匣，匣中封着半卷守山阵图，{actor}照图习练。",
         reward_of("funds", "small_reward"), low_price, result, false},
        {"{actor}摇头退开，上官秋宁却在散场时托人送来一张比剑帖。", reward_of("recruit_jade", 10),
         free_choice, result, false},
        {"{actor}听她唱完一整首采莲曲，心中杂念如湖面般平了下来。",
         reward_of("formation_stone", 20), free_choice, result, false},
        {"{actor}撇下黎七独闯古墓，坠入石坑，在坑底打坐半日。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, false},

        {"{actor}以身试药，毒气攻心，幸被医修救回，分得些灵石。",
         reward_of("funds", "small_reward"), free_choice, result, false},
        {"{actor}贪便宜签下血契，咬牙扛到天亮，血契竟自行消了。", raising("speed"), free_choice,
         result, false},
        {"{actor}趁她熟睡私取了一片寒鳞，她醒来后再不肯露面，{actor}心里却不安。",
         reward_of("funds", "large_reward"), free_choice, result, false},
        {"{actor}坐在池边赏月至天明，不取一物。", reward_of("funds", "small_reward"), free_choice,
         result, false},
        {"{actor}留下一张字条便走了，修为略进。", reward_of("martial_exp", "tiny_exp"), free_choice,
         result, true},
    });
}

// What a free choice that pays tells the actor suffered, bought, sold or declined, the items
// and persons it names, and the sizes it gives its sums.
TEST(RewardTexts, ReaderKnowsSetbacksDealsItemsPersonsAndSizes) {
    const Dict free_choice{{"cost", "none"}};
    const Dict high_price{{"cost", "high"}};
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    const Teller with_person{false, "青魇", "", false, 4};
    const Teller kiln{false, "孟陶然", "", false, 2, "匠人守着窑火，说这一窑灵瓷烧了百日。"};
    const Teller pill_room{false, "孟陶然", "", false, 2, "丹师守着炉火，说这一炉灵丹炼了百日。"};
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_normal"}}}};
    const Dict pearl{{"artifact", Dict{{"family", 1}}}};
    expect_readings({
        // Setbacks on a choice that takes nothing; averted, or paid for, they stand.
        {"{actor}伸手去抓雷符，被雷光震麻了半边身子。", reward_of("aptitude_jade", 10), free_choice,
         result, false},
        {"{actor}踩着霜印追去，脚下一滑摔下了石阶。", reward_of("formation_stone", 10), free_choice,
         result, false},
        {"{actor}碍于情面没有揭破，回山被同门笑话，心中郁闷。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        {"{actor}脚下一滑，扶住石栏才站稳。", reward_of("formation_stone", 10), free_choice, result,
         true},
        {"{actor}一脚踏空，险些摔下石阶。", reward_of("formation_stone", 10), free_choice, result,
         true},
        {"{actor}硬闯毒雾，护体灵气溃散大半。", none_reward(), low_price, result, true},
        {"{actor}以掌抵门，掌心冻得发青。", reward_of("aptitude_jade", 10), free_choice, result,
         false},
        {"{actor}硬冲正关，真气一乱，只得散功重来。", reward_of("martial_exp", "tiny_exp"),
         free_choice, result, false},
        {"{actor}强镇识海潮水，头疼了好几日。", reward_of("funds", "medium_reward"), free_choice,
         result, false},
        {"{actor}随手丢了木牌，夜里寒气侵体，大病了一场。", reward_of("funds", "tiny_reward"),
         free_choice, result, false},
        {"{actor}试补一纹，阵盘炸出火花，护体灵气被冲散。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        {"{actor}尝了灵露，舌头麻了半日。", reward_of("formation_stone", 10), free_choice, result,
         false},
        {"{actor}以幻象扰得其心神不宁。", reward_of("funds", "small_reward"), free_choice, result,
         true},
        {"{actor}收下灵石不问，后来只得补还。", reward_of("funds", "tiny_reward"), free_choice,
         result, false},
        // Purchases need a price, sales pay spirit stones, a declined payment is not paid.
        {"{actor}低价买图转手卖给行商。", reward_of("funds", "medium_reward"), free_choice, result,
         false},
        {"{actor}登船竞拍，低价拍下宝物。", reward_of("funds", "large_reward"), free_choice, result,
         false},
        {"{actor}低价吃进古玉。", reward_of("funds", "medium_reward"), low_price, result, true},
        {"{actor}雇来矿工连夜开采，卖矿获利颇丰。", raising("vitality"), low_price, result, false},
        {"{actor}将灵矿卖得一袋灵石。", reward_of("funds", "small_reward"), free_choice, result,
         true},
        {"{actor}把分红续存在钱庄。", reward_of("funds", "large_reward"), free_choice, result,
         false},
        {"{actor}把分红续存在钱庄。", raising("initiative"), free_choice, result, true},
        // Items handed over are in the reward; years of life never are.
        {"{actor}收下那颗夜明珠。", raising("defense"), free_choice, result, false},
        {"{actor}收下那颗夜明珠。", pearl, free_choice, result, true},
        {"{actor}留下一袋灵石换走半罐灵髓。", reward_of("funds", "small_reward"), low_price, result,
         false},
        {"{actor}收下两枚玄晶。", reward_of("recruit_jade", 2), free_choice, result, true},
        {"谷守一赠了一枚延寿的青果。", reward_of("aptitude_jade", 10), free_choice, result, false},
        {"临别时耿曜阳把那面残旗郑重相赠。", reward_of("funds", "large_reward"), free_choice,
         result, false},
        {"纪知白便多送了她一根伞坠。", reward_of("funds", "small_reward"), free_choice, result,
         false},
        {"临别时他塞给她一袋灵石作谢。", reward_of("funds", "small_reward"), free_choice, result,
         true},
        // A great gain of cultivation is no small amount of it.
        {"{actor}体魄与修为暴涨。",
         Dict{{"martial_exp", "small_exp"}, {"stats", Dict{{"vitality", 3.0}}}}, free_choice,
         result, false},
        {"{actor}体魄暴涨，修为也涨了一截。",
         Dict{{"martial_exp", "small_exp"}, {"stats", Dict{{"vitality", 3.0}}}}, free_choice,
         result, true},
        {"{actor}替石伯洗髓延寿。", none_reward(), free_choice, result, false},
        // The offer rolls a candidate of either gender: the story tells no one.
        {"{actor}问明来历，他在山门外等候安置。", recruit, free_choice, result, false},
        {"{actor}问明来历，请其在山门外等候安置。", recruit, free_choice, result, true},
        // Several times a price, and a great sum, against the amount.
        {"七日后青魇以数倍灵石相还。", reward_of("funds", "large_reward"), high_price, with_person,
         false},
        {"七日后青魇送来一袋灵石相还。", reward_of("funds", "large_reward"), high_price,
         with_person, true},
        {"{actor}分账时得了一大笔灵石。", reward_of("funds", "tiny_reward"), free_choice, result,
         false},
        {"{actor}分账时得了一大笔灵石。", reward_of("funds", "large_reward"), free_choice, result,
         true},
        // Words the copy revision garbled, and one word told twice.
        {"{actor}依诀吐纳，生命通畅。", none_reward(), free_choice, result, false},
        {"{actor}依诀吐纳，气息通畅。", none_reward(), free_choice, result, true},
        {"{actor}守着灵竹，心境澄明，心境更定。", raising("initiative"), free_choice, result,
         false},
        {"{actor}守着灵竹，心境澄明，道心更定。", raising("initiative"), free_choice, result, true},
        // A ware made or sold is one the story has: pills from a pottery kiln are not.
        {"{actor}替他看了火候，丹成后他分了几块卖丹的灵石作谢。",
         reward_of("funds", "small_reward"), free_choice, kiln, false},
        {"{actor}替他看了火候，开窑后他把几只灵瓷卖给坊市，分了几块卖瓷的灵石作谢。",
         reward_of("funds", "small_reward"), free_choice, kiln, true},
        {"{actor}收下药草，转卖丹铺赚了些灵石。", reward_of("funds", "small_reward"), free_choice,
         kiln, true},
        {"{actor}替他看了火候，丹成后他分了几块卖丹的灵石作谢。",
         reward_of("funds", "small_reward"), free_choice, pill_room, true},
    });
}

// A fourteenth reading (seed 9003): a token left, a thing carried home, a body tempered and a
// mind settled, where the choices pay resources, 身法 or 攻击.
TEST(RewardTexts, ReaderKnowsTokensThingsBroughtHomeAndTempering) {
    const Dict free_choice{{"cost", "none"}};
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    const Dict scale{{"artifact", Dict{{"family", 1}}}};
    expect_readings({
        {"{actor}以灵石镇住盟石四角，盟文从此不再消退，沧璃留下寒鳞为信。",
         reward_of("funds", "large_reward"), medium_price, result, false},
        {"{actor}以灵石镇住盟石四角，盟文从此不再消退，沧璃留下寒鳞为信。", scale, medium_price,
         result, true},
        {"{actor}以灵石镇住盟石四角，盟文从此不再消退，沧璃在潭边郑重拜谢。",
         reward_of("funds", "large_reward"), medium_price, result, true},
        {"{actor}擦净铜锈把丹鼎扛回山门。", raising("speed"), free_choice, result, false},
        {"{actor}把旧傀儡收好抬回工坊一角，守御之心更稳。", raising("defense"), free_choice, result,
         false},
        {"{actor}把温玉丹槽收起带回丹房，体魄更壮。", raising("vitality"), free_choice, result,
         false},
        {"{actor}把旧傀儡收在废弃工坊一角，守御之心更稳。", raising("defense"), free_choice, result,
         true},
        {"{actor}擦净铜锈，把丹鼎挪进洞府深处封好，来回搬挪间步法见长。", raising("speed"),
         free_choice, result, true},
        {"{actor}随祝炎生在地火边淬体半日，周身暖意久久不散。", raising("attack"), free_choice,
         result, false},
        {"{actor}随祝炎生在地火边淬体半日，周身暖意久久不散。", raising("vitality"), free_choice,
         result, true},
        {"{actor}随祝炎生在地火边淬体半日，掌心火劲久久不散，掌力见长。", raising("attack"),
         free_choice, result, true},
        {"{actor}稳步登阶。一步一阶顶着威势走上去，到殿门前时双腿发沉，心却定了。",
         raising("attack"), free_choice, result, false},
        {"{actor}稳步登阶。一步一阶顶着威势走上去，到殿门前时劲力凝而不散，出手更见沉猛。",
         raising("attack"), free_choice, result, true},
    });
}

// A label against its result: one cut inside a retired term, one still telling blood, a
// lifespan label of another deed than its result, and a label taking what nothing takes.
TEST(RewardTexts, ReaderKnowsLabelsCutOrToldOfAnotherDeed) {
    const Dict free_choice{{"cost", "none"}};
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    const Dict duel{{"cost", "none"}, {"effects", Dict{{"battle", Dict{{"enemy_name", "潮灵"}}}}}};
    const Dict lizard_duel{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "祝暖"},
                                         {"story_win_text", "祝暖便让出洞口一角地火。"}}}}}};
    const Dict lizard_duel_taking{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "祝暖"},
                                         {"story_win_text", "{actor}从洞底拾起一块火纹石。"}}}}}};
    const struct {
        const char* label;
        const char* result;
        Dict choice;
        bool agrees;
    } cases[] = {
        {"引潮水滴血认", "{actor}引潮水浇透铜胚，法器随潮声与心神相应。", free_choice, false},
        {"引潮凝神认主", "{actor}引潮水浇透铜胚，法器随潮声与心神相应。", free_choice, true},
        {"以血续灯", "{actor}刺破指尖以精粹续灯。", free_choice, false},
        {"蘸血试印", "{actor}蘸血再印，墨印发烫。", free_choice, true},
        {"燃血与影斗剑", "{actor}耗去寿元，焚起一炉静心香，守着剑池静照一夜。", lifespan, false},
        {"燃血与影斗剑", "{actor}耗去寿元，与池中剑影斗了一夜。", lifespan, true},
        {"燃血引雷入丹", "{actor}耗去寿元，在炉边布下护丹符阵。", lifespan, false},
        {"燃血引雷入丹", "{actor}耗去寿元，引青雷入丹炉。", lifespan, true},
        {"举剑劈卵", "{actor}以符阵引开石卵中的妖气，禁林重归安静。", free_choice, false},
        {"举剑劈卵", "{actor}举剑劈开石卵，卵中妖气随剑光四散。", free_choice, true},
        {"迎潮斩浪", "{actor}布阵把灵脉暗潮引回地底。", free_choice, false},
        {"迎潮斩浪", "{actor}迎着暗潮拔剑，潮头凝成人形扑来。", duel, true},
        {"引开火蜥取石", "{actor}说只借地火不碰灵卵，祝暖不信，甩尾扫来一片火浪。", lizard_duel,
         false},
        {"引开火蜥取石", "{actor}引开火蜥，祝暖甩尾扫来一片火浪。", lizard_duel_taking, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label_contradictions(c.label, c.result, c.choice).empty(), c.agrees)
            << c.label << " / " << c.result;
}

// A label that draws a sword over a duel fought by hand.
TEST(RewardTexts, ReaderKnowsASwordTheLabelDraws) {
    const Dict duel{{"cost", "none"}, {"effects", Dict{{"battle", Dict{{"enemy_name", "褚汲"}}}}}};
    EXPECT_FALSE(
        sword_label_contradictions(
            "持剑逼出石螯", "{actor}伸手去推那石蟹。{actor}扣住褚汲的蟹钳将它翻了个身。", duel)
            .empty());
    EXPECT_TRUE(
        sword_label_contradictions(
            "持剑逼出石螯", "{actor}持剑去拨那石蟹。{actor}扣住褚汲的蟹钳将它翻了个身。", duel)
            .empty());
    EXPECT_TRUE(
        sword_label_contradictions("伸手逼出石螯", "{actor}伸手去推那石蟹。", duel).empty());
    EXPECT_FALSE(
        sword_label_contradictions("以剑意和歌切磋", "{actor}凝神稳住心神，不为歌声所动。", duel)
            .empty());
}

// A label's lesson or the attribute it works on is what its choice pays.
TEST(RewardTexts, ReaderKnowsLessonsAndAttributesALabelTells) {
    auto paying = [](Dict reward) { return Dict{{"cost", "none"}, {"effects", reward}}; };
    const Dict attack = paying(raising("attack"));
    const Dict defense = paying(raising("defense"));
    const Dict learning = paying(raising("comprehension"));
    const Dict cultivating = paying(Dict{{"martial_exp", "small_exp"}});
    const Dict bout{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "沧璃"}, {"win", raising("attack")}}}}}};
    const struct {
        const char* label;
        Dict choice;
        bool agrees;
    } cases[] = {
        {"以泉水淬炼体魄", attack, false},
        {"泉中练拳", attack, true},
        {"以泉水淬炼体魄", paying(raising("vitality")), true},
        {"请教渡劫", defense, false},
        {"请教渡劫", learning, true},
        {"请她指点修行", attack, false},
        {"请她指点修行", cultivating, true},
        {"观雨悟天", defense, false},
        {"跟她学掌舵", defense, false},
        {"指点画意", attack, true},
        {"讨教几招", bout, true},
        {"演练步法", bout, false},
        {"请他论道", attack, false},
        {"引火炼体", paying(raising("initiative")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lesson_label_contradictions(c.label, c.choice).empty(), c.agrees) << c.label;
}

// Another's teaching, one asked for and a cause come to light are lessons: told on a reward of
// another attribute, they need the growth it pays; the actor teaching another is no lesson of
// his. A thing promised is an item, a heart unburdened is 道心, and a body told changed is
// the attribute it tells.
TEST(RewardTexts, ReaderKnowsTeachingsCausesPromisesAndStates) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    expect_readings({
        {"{actor}帮她把一篮轻纱浣洗干净，虞小虹把轻纱的织法一一讲给他听。", raising("speed"),
         free_choice, result, false},
        {"{actor}帮她把一篮轻纱浣洗干净，虞小虹把轻纱的织法一一讲给他听。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}替她劈柴添火，守着茶炉直到天明，纪霜华教他看雪顶灵茶的火候。", raising("attack"),
         free_choice, result, false},
        {"{actor}替她劈柴添火，守着茶炉直到天明，一夜劈柴下来，{actor}臂力见长。",
         raising("attack"), free_choice, result, true},
        {"{actor}只在谷口远观，祝炎生也不勉强，收掌后讲了几句烈阳掌势的要诀。",
         raising("initiative"), free_choice, result, false},
        {"{actor}向他请教枯荣之理，木青槐一边培土一边细讲，末了与{actor}过了几招，出手更见凌厉。",
         raising("attack"), free_choice, result, true},
        {"{actor}听阿壤比划了半天，才明白是地下一截腐根坏了整片土气。", raising("vitality"),
         free_choice, result, false},
        {"{actor}听阿壤比划了半天，才明白是地下一截腐根坏了整片土气。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, true},
        {"{actor}教她以心火养灯芯，长明灯不再靠灵脂。", raising("speed"), free_choice, result,
         true},
        {"{actor}花灵石请教头陪练一日，先把她的快剑拆熟了，再遇上她心里有了底。",
         reward_of("funds", "medium_reward"), Dict{{"cost", "medium"}}, result, false},
        {"{actor}花灵石请教头陪练一日，转头在斗法场连赢三场，赢回的彩头灵石比花出的还多。",
         reward_of("funds", "medium_reward"), Dict{{"cost", "medium"}}, result, true},
        {"{actor}请青魇指点阵法，他以妖族的眼光指出了大阵的三处破绽。", raising("vitality"),
         free_choice, result, false},
        {"{actor}向白照影请教步法，她演示了三遍月影步的起式。", raising("attack"), free_choice,
         result, false},
        {"{actor}请青魇指点阵法，又拉{actor}扛石补了一夜阵脚，{actor}体魄见长。",
         raising("vitality"), free_choice, result, true},
        {"{actor}拨开枪花直取中门，贺青锋收枪退后，诚心请{actor}指点枪法。", raising("defense"),
         free_choice, result, true},
        {"{actor}说剑意不在刚柔而在收放，赵铁衣沉默良久，点头答应为她打一柄剑。", raising("attack"),
         free_choice, result, false},
        {"{actor}答应替他保管木匣，逃亡修士含泪离去。", raising("attack"), free_choice, result,
         true},
        {"{actor}替她寻回玉佩，她答应日后替他办一件正事。", raising("attack"), free_choice, result,
         true},
        {"{actor}陪慕长歌在峰顶对饮，听他唱完一整首长歌，天地辽阔，心中块垒尽消。",
         Dict{{"funds", "large_reward"}, {"stats", Dict{{"attack", 2.0}}}}, free_choice, result,
         false},
        {"{actor}听祖师讲宽以待人之道，胸中块垒尽消，道心大进。", raising("initiative", 3.0),
         free_choice, result, true},
        {"{actor}以掌按住古印，一股厚重的山意顺着手臂涌入，周身如披重甲。",
         reward_of("martial_exp", "medium_exp"), free_choice, result, false},
        {"{actor}以掌按住古印，一股厚重的山意顺着手臂涌入，周身如披重甲。", raising("defense"),
         free_choice, result, true},
        {"{actor}默默改正那一笔，沈砚秋点点头走开了，第二日她的案头多了一方好砚。",
         raising("speed"), free_choice, result, false},
        {"{actor}俯身照井坦然相对，醒来时心中多了一面道种心镜。",
         Dict{{"heart_mirror", Dict{{"family", 1}}}}, free_choice, result, true},
        {"{actor}看遍年轮里的宗门兴衰，对守成与开拓之理多了几分了悟。", raising("initiative", 3.0),
         free_choice, result, false},
        {"{actor}问术法与心境之别，程云篆答了半个时辰，说问得好。", raising("vitality"),
         free_choice, result, false},
        {"{actor}请沧角讲解潮信，记下了江口潮水涨落的十二个时辰。", raising("speed"), free_choice,
         result, false},
        {"{actor}请沧角讲解潮信，又随它踏着潮头在江口来回走了几趟，{actor}身法见长。",
         raising("speed"), free_choice, result, true},
        {"{actor}在楼中读了一夜古籍，天明时记下了一段失传的心法。", raising("defense"), free_choice,
         result, false},
        {"{actor}在楼中读了一夜古籍，天明时记下了一段失传的心法。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        {"{actor}收下霜叶留作纪念，霜叶夜里泛着微光，放在枕边能安神护体。", raising("attack"),
         free_choice, result, false},
        {"{actor}另买一包上等灵茶比对，认清了掺叶的手法，往后采买多了几分把握。", raising("attack"),
         Dict{{"cost", "low"}}, result, false},
        {"{actor}花灵石设宴款待钟离策，席间听其论剑心。", reward_of("funds", "medium_reward"),
         Dict{{"cost", "medium"}}, result, false},
        {"{actor}花灵石宴请钟离策，他回赠一袋灵石。", reward_of("funds", "medium_reward"),
         Dict{{"cost", "medium"}}, result, true},
        {"{actor}请来长老以宗门令镇住古印，岩生趴在坛下冲来人点了点头。",
         reward_of("aptitude_jade", 10), Dict{{"cost", "medium"}}, result, false},
        {"{actor}陪骆玄岩在碑前守了一日，他临别以阵法石相赠。", reward_of("formation_stone", 50),
         free_choice, result, true},
        {"{actor}随着风中鹤羽的轨迹演练步法，脚下渐渐有了鹤舞的轻灵。", raising("initiative", 2.0),
         free_choice, result, false},
        {"{actor}考证欠条旧式记账，读懂宗门旧日经营。", reward_of("funds", "medium_reward"),
         free_choice, result, false},
        {"{actor}跟宋飞鸢学了半日掌舵，摸清了风脉，她说他是驾舟的好料子。", raising("initiative"),
         free_choice, result, false},
        {"{actor}把古剑让给凌素衣，只取了玉简，她说这份人情记下了。", raising("attack"),
         free_choice, result, false},
        {"{actor}趁乱只取了几块灵石便走。", reward_of("funds", "tiny_reward"), free_choice, result,
         true},
    });
}

// Another's teaching received pays 悟性 or cultivation, or tells the growth it pays; a tale
// told, a thanks, or the actor teaching is no lesson of the actor's.
TEST(RewardTexts, ReaderKnowsTeachingsReceived) {
    const Dict free_choice{{"cost", "none"}};
    const Dict tide_lesson = Dict{{"formation_stone", 100}, {"stats", Dict{{"vitality", 2.0}}}};
    expect_readings({
        {"{actor}请沧角讲解潮信，记下了江口潮水涨落的十二个时辰。", raising("speed"), free_choice,
         Teller{false, "沧角"}, false},
        {"{actor}请沧角讲解潮信，记下了江口潮水涨落的十二个时辰，又踩着潮头往返滩涂，步法见长。",
         raising("speed"), free_choice, Teller{false, "沧角"}, true},
        {"{actor}请沧角讲解潮信，记下了江口潮水涨落的十二个时辰。", raising("comprehension"),
         free_choice, Teller{false, "沧角"}, true},
        {"{actor}以灵力替她挡住斜雨，篓中灵草一株未湿，她临别教他一段养护灵草的口诀。",
         raising("vitality"), free_choice, Teller(), false},
        {"{actor}以灵力替她挡住斜雨，篓中灵草一株未湿，她临别教他一段养护灵草的口诀。",
         reward_of("martial_exp", "small_exp"), free_choice, Teller(), true},
        {"{actor}只求借剑谱抄读一夜，陈墨生反倒不好意思，又将剑谱的精要细细讲给她听。",
         raising("vitality"), free_choice, Teller{false, "陈墨生"}, false},
        {"{actor}请教万水归一之理，闵归潮略一沉吟，以掌中一滴海水为喻，讲了一夜。", tide_lesson,
         free_choice, Teller{false, "闵归潮"}, false},
        {"{actor}请教万水归一之理，闵归潮略一沉吟，以掌中一滴海水为喻，讲了一夜，潮气随讲声洗过"
         "周身，筋骨更见强健。",
         tide_lesson, free_choice, Teller{false, "闵归潮"}, true},
        {"{actor}记下残阵纹路，叶知秋把铜铃的来历细细讲给他听。", raising("defense"), free_choice,
         Teller{false, "叶知秋"}, true},
        {"{actor}拨开枪花直取中门，贺青锋收枪退后，诚心请{actor}指点枪法。", raising("defense"),
         free_choice, Teller{false, "", "贺青锋"}, true},
        {"{actor}说戏中一处身段与剑意相通，苏锦瑟当场舞了一段水袖请他指点。", raising("initiative"),
         free_choice, Teller{false, "苏锦瑟"}, true},
        {"{actor}点出他斧法回旋时的破绽，韩烈愣了愣，抱拳说受教了。",
         reward_of("funds", "medium_reward"), free_choice, Teller{false, "韩烈"}, true},
        {"{actor}得知花小满每日攀崖采灵兰，便教了她一手稳妥的攀崖身法。", raising("speed"),
         free_choice, Teller{false, "花小满"}, true},
        {"{actor}向他请教青木宗的枯荣之理，木青槐一边培土一边细讲。", raising("attack"),
         free_choice, Teller{false, "木青槐"}, false},
        {"{actor}向他请教青木宗的枯荣之理，木青槐一边培土一边细讲，又让{actor}挥锄翻了半亩硬土，"
         "出手更见沉稳。",
         raising("attack"), free_choice, Teller{false, "木青槐"}, true},
        {"{actor}问起鲛绡的织法，沧璃细细讲来，原来丝中织入了潮汐之力。", raising("vitality"),
         free_choice, Teller{false, "沧璃"}, false},
        {"{actor}在楼中读了一夜古籍，天明时记下了一段失传的心法。", raising("defense"), free_choice,
         Teller(), false},
        {"{actor}与白芷争了半日方子，终于明白错在君臣配伍。", raising("vitality"), free_choice,
         Teller{false, "白芷"}, false},
        {"{actor}替她守了一夜舵台，记下风向变化，宋飞鸢醒来后与他说起了行船看风的诀窍。",
         raising("defense"), free_choice, Teller{false, "宋飞鸢"}, false},
        {"{actor}听镜月华讲那座沉入湖底的仙宫，心中对盛衰之理多了一分明悟。", raising("attack"),
         free_choice, Teller{false, "镜月华"}, false},
        {"{actor}听镜月华讲那座沉入湖底的仙宫，心中对盛衰之理多了一分明悟。",
         raising("comprehension"), free_choice, Teller{false, "镜月华"}, true},
        {"{actor}跟宋飞鸢学了半日掌舵，摸清了风脉，她说他是驾舟的好料子。", raising("initiative"),
         free_choice, Teller{false, "宋飞鸢"}, false},
        {"{actor}跟宋飞鸢学了半日掌舵，心随舟稳，道心更定，她说他是驾舟的好料子。",
         raising("initiative"), free_choice, Teller{false, "宋飞鸢"}, true},
        {"{actor}问术法与心境之别，程云篆答了半个时辰，说问得好。", raising("vitality"),
         free_choice, Teller{false, "程云篆"}, false},
        {"{actor}问术法与心境之别，程云篆边答边带着站了半个时辰的桩，体魄更见强健。",
         raising("vitality"), free_choice, Teller{false, "程云篆"}, true},
        {"{actor}上台演示了一式术法，程云篆当众点出其中三处可改之处，受益匪浅。",
         raising("defense"), free_choice, Teller{false, "程云篆"}, false},
        {"{actor}上台演示了一式护身术法，程云篆当众点出其中三处可改之处，守御之法更熟。",
         raising("defense"), free_choice, Teller{false, "程云篆"}, true},
        {"{actor}与白芷争了半日方子，终于明白错在君臣配伍。", raising("comprehension"), free_choice,
         Teller{false, "白芷"}, true},
        {"{actor}在楼中读了一夜古籍，记下一段失传的护体心法，守御之心更稳。", raising("defense"),
         free_choice, Teller(), true},
        {"{actor}听温如玉讲完古井的旧约，记下了其中的止水心法。",
         reward_of("martial_exp", "medium_exp"), free_choice, Teller{false, "温如玉"}, true},
    });
}

// A knack kept is a lesson; a resale sells what came to hand; a taking at a price is a
// purchase; a sword the label draws is held, and a duel's blow struck, in the result or the
// duel's win.
TEST(RewardTexts, ReaderKnowsKnacksResalesAndDrawnSwords) {
    const Dict free_choice{{"cost", "none"}};
    const Dict low_price{{"cost", "low"}};
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    expect_readings({
        {"{actor}另买一包上等灵茶比对，认清了掺叶的手法，往后采买多了几分把握。", raising("attack"),
         low_price, result, false},
        {"{actor}另买一包上等灵茶比对，认清了掺叶的手法，往后采买多了几分把握。",
         raising("comprehension"), low_price, result, true},
        {"{actor}另买一包上等灵茶比对，认清了掺叶的手法，捻叶辨茶间出手更见精准。",
         raising("attack"), low_price, result, true},
        {"{actor}花灵石请斗法场的教头陪练一日，先把她的快剑拆熟了，再遇上她心里有了底。",
         reward_of("funds", "medium_reward"), medium_price, result, false},
        {"{actor}请钟知音辨出真琴，转手卖给识货的藏家，赚回一笔灵石。",
         reward_of("funds", "large_reward"), free_choice, Teller{false, "钟知音"}, false},
        {"{actor}请钟知音辨出真琴，引识货的藏家拍得，藏家谢了他一笔灵石。",
         reward_of("funds", "large_reward"), free_choice, Teller{false, "钟知音"}, true},
        {"{actor}把没人要的法幡收拢带走，转手卖给坊市的旧货铺，换回一笔灵石。",
         reward_of("funds", "medium_reward"), free_choice, result, true},
        {"{actor}按公道价收下阿芷的药草，转卖丹铺赚了些灵石。", reward_of("funds", "small_reward"),
         free_choice, Teller{false, "阿芷"}, false},
        {"{actor}按公道价收下阿芷的药草，转卖丹铺赚了些灵石。", reward_of("funds", "small_reward"),
         low_price, Teller{false, "阿芷"}, true},
        {"{actor}赊下阿芷的药草转卖丹铺，还清药钱后赚了些灵石。",
         reward_of("funds", "small_reward"), free_choice, Teller{false, "阿芷"}, true},
    });
    const auto duel = [](const char* won) {
        return Dict{
            {"cost", "none"},
            {"effects", Dict{{"battle", Dict{{"enemy_name", "褚汲"}, {"story_win_text", won}}}}}};
    };
    const struct {
        const char* label;
        const char* result;
        Dict choice;
        bool agrees;
    } cases[] = {
        {"持剑逼出石螯", "{actor}伸手去推那石蟹，褚汲横着一窜避开。",
         duel("{actor}扣住褚汲的蟹钳将它翻了个身。"), false},
        {"持剑逼出石螯", "{actor}持剑去拨那石蟹，褚汲横着一窜避开。",
         duel("{actor}扣住褚汲的蟹钳将它翻了个身。"), true},
        {"拔剑拦人", "{actor}喝问他受谁指使。", duel("{actor}一剑击落满天冰针。"), true},
        {"挥剑驱散鸦群", "{actor}攀上屋檐挥袖驱赶鸦群。", free_choice, false},
        {"拔剑取讯", "{actor}运力拔出飞剑，寒气透骨。", free_choice, true},
        {"斩落背后灯影", "{actor}问他灯中照的是什么。", duel("{actor}点亮火符逼出纪无昼的真身。"),
         false},
        {"斩落背后灯影", "{actor}问他灯中照的是什么。",
         duel("{actor}一剑斩落灯影，逼出纪无昼的真身。"), true},
        {"劈散毒瘴", "{actor}点起火符一步步逼近。", duel("{actor}以火符烧散温瘴的寒毒。"), false},
        {"回身扫灭蚁群", "{actor}放下药篓拦住蚁列。", duel("{actor}以水符浇灭蚁群的火气。"), false},
        {"回身扫灭蚁群", "{actor}放下药篓拦住蚁列。",
         duel("{actor}回身扫开蚁列，以水符浇灭蚁群的火气。"), true},
        {"以剑意和歌切磋", "{actor}凝神稳住心神，不为歌声所动。", duel("{actor}守住心神。"), false},
        {"以剑意和歌切磋", "{actor}以剑意相和，稳住心神不为歌声所动。", duel("{actor}守住心神。"),
         true},
        {"以酒代剑", "{actor}举碗相邀，说以酒论高下。", free_choice, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawn_sword_contradictions(c.label, c.result, c.choice).empty(), c.agrees)
            << c.label << " / " << c.result;
}

// A thing turned up is an item; a candidate's ware kept is no part of a recruit offer; the
// actor's guard shaken apart is a harm the choice must take.
TEST(RewardTexts, ReaderKnowsThingsTurnedUpWaresKeptAndGuardsShaken) {
    const Dict free_choice{{"cost", "none"}};
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_normal"}}}};
    const Teller scribe{false, "沈砚秋"};
    const Dict inkstone{{"accessory", Dict{{"family", 1}}}};
    expect_readings({
        {"{actor}默默改正那一笔，沈砚秋点点头走开了，第二日她的案头多了一方好砚。",
         raising("speed"), free_choice, scribe, false},
        {"{actor}默默改正那一笔，沈砚秋点点头走开了，第二日她的案头多了一方好砚。", inkstone,
         free_choice, scribe, true},
        {"{actor}默默改正那一笔，沈砚秋点点头走开了，她在书架间来回取卷誊补，步法更见轻快。",
         raising("speed"), free_choice, scribe, true},
        {"{actor}收下商会的赔款记进账册，宗门多了一笔灵石。", reward_of("funds", "small_reward"),
         free_choice, Teller(), true},
        {"{actor}收下来人的新剑，说清了入门的条件，请其在山门外等候安置。", recruit, free_choice,
         Teller(), false},
        {"{actor}看过来人新打的剑，说清了入门的条件，请其在山门外等候安置。", recruit, free_choice,
         Teller(), true},
        {"{actor}收下来人的拜帖，说清了入门的条件，请其在山门外等候安置。", recruit, free_choice,
         Teller(), true},
        {"{actor}硬挤到前排，被长老一袖拂出门外，护体灵气震散。",
         reward_of("funds", "small_reward"), free_choice, Teller(), false},
        {"{actor}硬挤到前排，被长老一袖拂出门外，护体灵气震散。", raising("defense", -1.0),
         free_choice, Teller(), true},
        {"{actor}硬挤前排被长老拂出，念其好学赏了灵石。", reward_of("funds", "small_reward"),
         free_choice, Teller(), true},
        {"{actor}冒火抢救药圃，被火舌舔中双腿，行走不便。", raising("attack"), free_choice,
         Teller(), false},
        {"{actor}以一批上好灵药换下鲛绡，又与沧璃对练了半日剑招，出手之力渐长。", raising("attack"),
         Dict{{"cost", "medium"}}, Teller{false, "沧璃"}, false},
        {"{actor}以一批上好灵药换下鲛绡送交器堂，又与沧璃对练了半日剑招，出手之力渐长。",
         raising("attack"), Dict{{"cost", "medium"}}, Teller{false, "沧璃"}, true},
        {"{actor}换下发烫的灵石重排阵位，鸣声止住，悟性见长。", raising("comprehension"),
         free_choice, Teller(), true},
        {"{actor}说剑意不在刚柔而在收放，赵铁衣沉默良久，点头答应为她打一柄剑。", raising("attack"),
         free_choice, Teller{false, "赵铁衣"}, false},
        {"{actor}说剑意不在刚柔而在收放，赵铁衣沉默良久，请她当场演了几式，她出剑越发收放自如。",
         raising("attack"), free_choice, Teller{false, "赵铁衣"}, true},
        {"{actor}劝陆沉舟莫要只身犯险，他沉默许久，答应先回去打探牢中消息。", raising("defense"),
         free_choice, Teller{false, "陆沉舟"}, true},
        {"{actor}把古剑让给凌素衣，只取了玉简，她说这份人情记下了。", raising("attack"),
         free_choice, Teller{false, "凌素衣"}, false},
        {"{actor}把古剑让给凌素衣，空手护她出洞，出手更见沉稳，她说这份人情记下了。",
         raising("attack"), free_choice, Teller{false, "凌素衣"}, true},
        {"{actor}冒火抢救药圃，挥掌扑打火舌，掌力更见沉猛。", raising("attack"), free_choice,
         Teller(), true},
        {"{actor}拿护卵丹换来一捆解毒灵草，青娘还额外指点了几处毒泉的避法。",
         reward_of("martial_exp", "small_exp"), Dict{{"cost", "medium"}}, Teller{false, "青娘"},
         false},
        {"{actor}拿护卵丹与青娘换药，细辨了解毒灵草的药性，青娘还额外指点了几处毒泉的避法。",
         reward_of("martial_exp", "small_exp"), Dict{{"cost", "medium"}}, Teller{false, "青娘"},
         true},
    });
}

// A growth cut from a sentence leaves its lead-in closing it; an arrival or an outcome closes
// a sentence well.
TEST(RewardTexts, ReaderKnowsALeadInLeftByACut) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    expect_readings({
        {"{actor}熬了一锅新蜡把库门重新封好，来回搬动蜡锅。获得了大量奖励。",
         reward_of("formation_stone", 10), free_choice, result, false},
        {"{actor}攀崖绕过石道，一路手足并用。", reward_of("recruit_jade", 10), free_choice, result,
         false},
        {"{actor}攀崖绕过石道，一路手足并用，身法越发灵便。", raising("speed"), free_choice, result,
         true},
        {"{actor}熬了一锅新蜡把库门重新封好，执事赏了几块阵法石。获得了大量奖励。",
         reward_of("formation_stone", 10), free_choice, result, true},
        {"{actor}循着雪团的爪印，一路走到北林最深处的冷杉下。", Dict(), free_choice, result, true},
        {"{actor}守在队尾照看驼队，一路无人掉队。", raising("vitality"), free_choice, result, true},
    });
}

// A sect token or formation stone used up for a deed is a price no choice asks.
TEST(RewardTexts, ReaderKnowsTokensNoChoiceAsks) {
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    expect_readings({
        {"{actor}请来长老以宗门令镇住古印，岩生趴在坛下冲来人点了点头。",
         reward_of("aptitude_jade", 10), medium_price, result, false},
        {"{actor}花灵石请来长老镇住古印，岩生趴在坛下冲来人点了点头，宗门记功赏下宗门令。",
         reward_of("aptitude_jade", 10), medium_price, result, true},
        {"{actor}陪骆玄岩在碑前守了一日，他临别以阵法石相赠。", reward_of("formation_stone", 50),
         Dict{{"cost", "none"}}, Teller{false, "骆玄岩"}, true},
    });
}

TEST(RewardTexts, ReaderKnowsOfferingsThrowsBackAndInsightsInOtherWords) {
    const Dict free_choice{{"cost", "none"}};
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    const Dict mirror{{"funds", "medium_reward"}, {"formation_stone", 100}, {"recruit_jade", 20}};
    expect_readings({
        {"{actor}奉上旧约的渡礼，沧角收了礼，分开浪头让出江心。", raising("attack"), free_choice,
         result, false},
        {"{actor}替船家呈上按旧约备下的渡礼，沧角收了礼，分开浪头让出江心。", raising("attack"),
         free_choice, result, true},
        {"奉上渡礼", raising("attack"), free_choice, Teller{true}, false},
        {"代船家呈礼", raising("attack"), free_choice, Teller{true}, true},
        {"{actor}献上高价灵药，蛇母指点毒理，修为也有长进。", reward_of("martial_exp", "small_exp"),
         low_price, result, true},
        {"{actor}送了石守岳几张护身符箓，他扛起重盾拱手作别。", raising("speed"), free_choice,
         result, false},
        {"{actor}当场画了几张护身符箓送给石守岳，他扛起重盾拱手作别。", raising("speed"),
         free_choice, result, true},
        {"{actor}妄想强取镜心，被镜光弹出湖面，所幸心神无恙。获得了大量奖励。", mirror, free_choice,
         result, false},
        {"{actor}强取镜心，被镜光送回岸边，宗门念其涉险另有赏赐。获得了大量奖励。", mirror,
         free_choice, result, true},
        {"{actor}问她在等谁，梅疏影笑而不答，把一段剑意化进雪中任他体悟。", raising("attack"),
         free_choice, result, false},
        {"{actor}问她等谁，梅疏影笑而不答，把剑意化进雪中任他体悟，他出剑更见凌厉。",
         raising("attack"), free_choice, result, true},
        {"{actor}上台演示了一式术法，程云篆当众点出其中三处可改之处，受益匪浅。",
         raising("defense"), free_choice, result, false},
        {"{actor}上台演示了一式术法，程云篆当众点出其中三处可改之处，受益匪浅。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}翻开剑谱读了几页便道出其中关窍，陈墨生看呆了。", raising("speed"), free_choice,
         result, false},
        {"{actor}翻开剑谱读了几页便道出其中关窍，照着谱上步法走了一趟，身形更见轻灵。",
         raising("speed"), free_choice, result, true},
        {"{actor}抢在灵潮前运出三车矿石，交予宗门库房。", raising("initiative"), free_choice,
         result, false},
        {"{actor}抢在灵潮前运出三车矿石，一块也没让灵潮卷走。", raising("initiative"), free_choice,
         result, true},
        {"{actor}连石带晶整簇采下，剥出十枚玄晶交库。获得了大量奖励。",
         reward_of("recruit_jade", 10), free_choice, result, true},
        {"{actor}把空丹瓶封箱入库，道心更定。", raising("initiative"), free_choice, result, true},
        {"{actor}一遍遍细筛铸砂，筛出几粒银砂交给器堂。", raising("speed"), free_choice, result,
         false},
        {"{actor}只在谷边采下一篓紫灵芝出谷交给了药堂，一路背篓穿谷，体魄见长。",
         raising("vitality"), free_choice, result, false},
        {"{actor}只在谷边采下一篓紫灵芝出谷送给了谷口的采药人，一路背篓穿谷，体魄见长。",
         raising("vitality"), free_choice, result, true},
        {"{actor}趁阿壤不注意舀了灵髓就走，回山交给阵堂，换回几块阵法石。获得了大量奖励。",
         reward_of("formation_stone", 20), free_choice, result, true},
        {"{actor}二话不说补足了三钱，窦执平点头说玉衡宗记下了这份诚意。",
         reward_of("martial_exp", "large_exp"), free_choice, result, false},
        {"{actor}二话不说，从随车的余料里称出三钱补齐，窦执平点头说玉衡宗记下了这份诚意。",
         reward_of("martial_exp", "large_exp"), free_choice, result, true},
        {"{actor}伸手去抢兽卵，少年哭着不放，{actor}讪讪收手，连声赔了不是。获得了大量奖励。",
         reward_of("recruit_jade", 10), free_choice, result, false},
        {"{actor}伸手去抢兽卵，少年哭着不放，{actor}只得收手赔了不是，倒从草窝边拾得几粒玄晶。"
         "获得了大量奖励。",
         reward_of("recruit_jade", 10), free_choice, result, true},
        {"{actor}与杜仲连夜给灵参换土，救回了大半，他说今年的收成分她两成。",
         reward_of("martial_exp", "small_exp"), free_choice, result, false},
        {"{actor}与杜仲连夜给灵参换土，救回了大半，他说今年的收成分她两成。",
         reward_of("funds", "small_reward"), free_choice, result, true},
        {"{actor}与杜仲连夜给灵参换土，救回了大半，杜仲把护参换土的诀窍一一教给了她。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        {"{actor}按公道价收下阿芷的药草，转卖丹铺赚了些灵石。获得了大量奖励。",
         reward_of("funds", "tiny_reward"), free_choice, result, false},
        {"{actor}替阿芷把药草按公道价卖给丹铺，分得些灵石。获得了大量奖励。",
         reward_of("funds", "tiny_reward"), free_choice, result, true},
        {"{actor}服下残丹，药力走偏，腹中翻腾了一夜，好在残存药力化开，修为略涨。",
         reward_of("martial_exp", "small_exp"), free_choice, result, false},
        {"{actor}服下残丹，药力走偏，及时运功导正，残存药力化开，修为略涨。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        {"{actor}收下来人的新剑，说清了入门的条件，请其在山门外等候安置。",
         Dict{{"recruit", Dict()}}, free_choice, result, false},
        {"{actor}验过来人的山牌，说清了入门的条件，请其在山门外等候安置。",
         Dict{{"recruit", Dict()}}, free_choice, result, true},
        {"{actor}细看来人打的新剑，说清了入门的条件，请其在山门外等候安置。",
         Dict{{"recruit", Dict()}}, free_choice, result, true},
        {"{actor}探身捞物被急流拽下了船，鲁舟好不容易才把人拉回，虚惊一场。",
         reward_of("martial_exp", "small_exp"), free_choice, result, false},
        {"{actor}探身捞物险些被急流拽下船，鲁舟一把拉住，倒摸清了暗流走向。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        {"设宴款待", raising("vitality"), free_choice, Teller{true}, false},
        {"{actor}设宴款待柏青阳，席间谈剑论道。", raising("vitality"), free_choice, result, false},
        {"{actor}花灵石宴请钟离策，他回赠一袋灵石。", reward_of("funds", "medium_reward"),
         Dict{{"cost", "medium"}}, result, true},
        {"{actor}留柏青阳在山中小住，二人谈剑论道。", raising("vitality"), free_choice, result,
         true},
        {"{actor}把晶壳的位置记在图上报回宗门，留待日后再取。获得了大量奖励。",
         reward_of("recruit_jade", 10), free_choice, result, false},
        {"{actor}"
         "把晶壳的位置记在图上报回宗门，留待日后再取，宗门记功赏下十枚玄晶。获得了大量奖励。",
         reward_of("recruit_jade", 10), free_choice, result, true},
        {"{actor}把晶壳的位置记在图上报回宗门，留待日后再取。", raising("initiative"), free_choice,
         result, true},
    });
}

// Choices whose texts told otherwise before they were rewritten; the catalogue reads each.
const char* const REWRITTEN[] = {
    "white_spirit_mouse_steals_pill/start/1",
    "white_market_short_measure/start/0",
    "sect_world_daoyuan/start/0",
    "blue_market_broken_map/start/0",
    "purple_demon_cultivator_borrows_array/start/2",
    "parallel_sword_pool_reflects_heart/start/1",
    "parallel_sword_pool_reflects_heart/start/2",
    "red_ancestral_soul_lamp_keeper/start/2",
    "white_spirit_bamboo_bloom/start/1",
    "parallel_guest_steps_frost/start/2",
    "green_market_fake_material/start/1",
    "gold_ancient_treasury_dividend/start/2",
    "parallel_medicine_valley_exile/start/2",
    "parallel_tideborn_copper_embryo/start/2",
    "parallel_beast_alarm_bell_maker/start/2",
    "white_dan_room_junior/start/1",
    "green_pill_trial_fire/start/1",
    "green_frozen_message_talisman/start/2",
    "white_refining_scrap_glows/start/0",
    "sect_world_yuheng/start/2",
    "romance_male_038/start/2",
    "parallel_fire_lizard_guards_egg/start/1",
    "sect_world_taichu/start/1",
    "parallel_warm_jade_pill_trough/start/1",
    "parallel_abandoned_puppet_crystal_core/start/2",
};

// The texts of those choices as they stood, with what their choices paid: each flagged. The
// catalogue test below reads the same choices as they stand now.
TEST(RewardTexts, ReaderFlagsTheTextsThatToldOtherwise) {
    const Dict free_choice{{"cost", "none"}};
    const Dict high_price{{"cost", "high"}};
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    const Teller result;
    const Dict lamp{{"aptitude_jade", 10}, {"stats", Dict{{"defense", 3.0}}}};
    expect_readings({
        {"{actor}封死药架下的鼠洞，熟了守库之法，守护之能更稳。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        {"{actor}当众揭穿磁石，摊主连声赔罪，眼力也更毒了。", raising("vitality"), free_choice,
         result, false},
        {"{actor}答修道为求长生，谷守一点头说这是实话，赠了一枚延寿的青果。",
         Dict{{"aptitude_jade", 10}, {"funds", "medium_reward"}}, free_choice,
         Teller{false, "谷守一", "", false}, false},
        {"{actor}低价买图转手卖给行商，赚了一笔灵石，眼光更准。",
         reward_of("funds", "medium_reward"), free_choice, result, false},
        {"{actor}花重金替青魇备药疗伤，七日后他以数倍灵石相还。",
         reward_of("funds", "large_reward"), high_price, Teller{false, "青魇", "", false, 4},
         false},
        {"{actor}拔剑斩向池中剑影，剑影碎了又合，几番往复，出剑的步法却越发轻快。",
         raising("attack"), free_choice, result, false},
        {"{actor}刺破指尖以精粹续灯，灯火未旺，却守着灯坐到天明，守御之心更坚。", lamp, free_choice,
         result, true},  // true of its reward: its label is what is false
    });
    EXPECT_FALSE(label_contradictions("燃血与影斗剑",
                                      "{actor}耗去寿元，焚起一炉静心香，守着剑池静照一夜，池水"
                                      "渐平，守御之心更稳。",
                                      lifespan)
                     .empty());
    EXPECT_FALSE(
        label_contradictions("以血续灯", "{actor}刺破指尖以精粹续灯，灯火未旺。", free_choice)
            .empty());
}

// Over what players get, after every story layer and the attribute layers that set the
// amounts last: labels, results, route texts and both ends of every duel.
TEST(RewardTexts, EveryTextOfTheCatalogueAgreesWithWhatItsChoicePaysAndCosts) {
    ASSERT_TRUE(xunyuan_revisions::catalog_layers_registered());
    xunyuan_battle_roster::install_identity_hooks();
    Array templates;
    for (const Dict& tpl : xunyuan_catalog::enabled_templates()) templates.push_back(tpl);
    Tally tally;
    size_t texts = 0, rewritten_read = 0;
    std::string report;
    Teller teller;
    auto check = [&](const std::string& where, const std::string& text, const Dict& reward,
                     const Dict& choice) {
        if (text.empty()) return;
        ++texts;
        auto ends = [&](std::string_view tail) {
            return where.size() >= tail.size() &&
                   where.compare(where.size() - tail.size(), tail.size(), tail) == 0;
        };
        teller.label = ends(" label");
        teller.lost_duel = ends(" loss");
        for (const std::string& c : contradictions(text, reward, choice, &tally, teller))
            report += where + " " + c + "\n";
    };
    // The person a story meets is its own: no stock persona, no sect token as a carried item.
    for (const Value& t : templates) {
        const Dict person = t.as_dict().get_dict("encounter");
        const std::string id = t.as_dict().get_string("id");
        for (const auto& [key, v] : person)
            if (v.is_string() && v.str().find("正在查明") != std::string::npos)
                report += id + " stock persona " + v.str() + "\n";
        for (const char* token : {"宗门令", "灵石", "玄晶", "阵法石"})
            if (person.get_string("artifact") == token) report += id + " carries " + token + "\n";
    }
    xunyuan_catalog::visit_enabled_choices(
        templates,
        {[&](const Dict& tpl, const std::string& node_id, int64_t index, const Dict& choice) {
             const std::string where =
                 tpl.get_string("id") + "/" + node_id + "/" + std::to_string(index);
             for (const char* path : REWRITTEN) rewritten_read += where == path;
             teller.person = tpl.get_dict("encounter").get_string("name");
             teller.rarity = tpl.get_int("rarity", 1);
             teller.story = tpl.get_string("entry");
             for (const auto& [id, node] : tpl.get_dict("nodes"))
                 if (node.is_dict()) teller.story += node.as_dict().get_string("text");
             const bool equipment = xunyuan::is_equipment_kind(tpl.get_string("equipment_kind"));
             const Dict effects = choice.get_dict("effects");
             const Dict battle = effects.get_dict("battle");
             teller.enemy = battle.get_string("enemy_name");
             const bool leads_on = choice.has("next");
             // A choice that leads on pays nothing itself.
             const Dict direct = leads_on         ? Dict()
                                 : battle.empty() ? effects
                                                  : battle.get_dict("win");
             check(where + " label", choice.get_string("text"), direct, choice);
             // As the player meets it: with the settlement line of a result that pays.
             auto settled = [&](const std::string& story, const Dict& paid) {
                 return story.empty() || equipment || !pays_resources(paid)
                            ? story
                            : story + "获得了大量奖励。";
             };
             check(where + " result", settled(choice.get_string("result_text"), direct), direct,
                   choice);
             for (const std::string& c : label_contradictions(
                      choice.get_string("text"), choice.get_string("result_text"), choice))
                 report += where + " " + c + "\n";
             for (const std::string& c : sword_label_contradictions(
                      choice.get_string("text"),
                      choice.get_string("result_text") + battle.get_string("story_win_text"),
                      choice))
                 report += where + " " + c + "\n";
             for (const std::string& c : drawn_sword_contradictions(
                      choice.get_string("text"), choice.get_string("result_text"), choice))
                 report += where + " " + c + "\n";
             for (const std::string& c :
                  lesson_label_contradictions(choice.get_string("text"), choice))
                 report += where + " " + c + "\n";
             // The button of a choice already met shows its short action instead.
             if (const std::string shown = xunyuan_revisions::xunyuan_known_choice_copy::action(
                     choice.get_string("text"));
                 shown != choice.get_string("text"))
                 for (const std::string& c : lesson_label_contradictions(shown, choice))
                     report += where + " shown " + c + "\n";
             check(where + " route", choice.get_string("transition_text"), Dict(), choice);
             if (battle.empty()) return;
             check(where + " win",
                   settled(battle.get_string("story_win_text"), battle.get_dict("win")),
                   leads_on ? Dict() : battle.get_dict("win"), choice);
             check(where + " loss", battle.get_string("story_loss_text"), battle.get_dict("loss"),
                   choice);
         },
         {}});
    EXPECT_TRUE(report.empty()) << report;
    EXPECT_EQ(rewritten_read, std::size(REWRITTEN));
    // The reader has work to do: the catalogue's stories tell of what they pay.
    EXPECT_GT(texts, 3000u);
    EXPECT_GT(tally.claims, 150u);
    EXPECT_GT(tally.counts, 10u);
    EXPECT_GT(tally.spendings, 60u);
    // Great gains stand only on rewards of two points or more.
    EXPECT_GT(tally.strong, 30u);
}

}  // namespace reward_texts_test
