#pragma once

// The first revision layer: the texts of each template made to agree with one another.
// A parallel twin gets its authored ending, the label of its follow-up route and a fitting
// opponent; an encounter person the opening never names is introduced (non-human role
// events) or dropped; a battle against the encounter person takes over that person's
// identity; every battle gets a win and a loss text; results that repeat their label are
// shortened (assets/data/xunyuan_story_coherence.json).

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_story_coherence {

inline constexpr int VERSION = 1;
inline constexpr std::string_view QUESTION_MARK_CARD = "美术素材/UI控件/遇敌/问号.png";

inline constexpr std::array<std::string_view, 12> WITHDRAWAL_PREFIXES = {
    "婉拒", "拒绝", "不买", "拒买", "拒接", "远离", "退出", "离开", "留在", "暂退", "绕", "避开"};
inline constexpr std::array<std::string_view, 12> INQUIRY_PREFIXES = {
    "观察", "听", "查", "核对", "核验", "辨", "标记", "记下", "参悟", "细看", "询问", "探查"};
inline constexpr std::array<std::string_view, 9> PAYMENT_WORDS = {
    "灵石", "货款", "资粮", "酬", "赏金", "押金", "舟资", "分账", "赔付"};
inline constexpr std::array<std::string_view, 2> CRYSTAL_WORDS = {"玄晶", "资粮"};

inline constexpr std::string_view WITHDRAWAL_ENDING = "此番没有继续介入，相关缘由已记入巡行记录。";
inline constexpr std::string_view INQUIRY_ENDING =
    "将查得的线索与注意事项记入札记，这次探查到此结束，未再贸然深入。";
inline constexpr std::string_view MISHAP_ENDING =
    "处置途中出了差错，消耗超过预料，只得停止尝试、返回宗门调养，并将未竟之事交给值守执事。";
inline constexpr std::string_view PAYMENT_SENTENCE = "宗门按这次巡行记录发放灵石酬赏。";
inline constexpr std::string_view CRYSTAL_SENTENCE = "此行所得的玄晶也一并清点入库。";
inline constexpr std::string_view SHORT_PAYMENT_SENTENCE = "另获宗门灵石酬赏。";
inline constexpr std::string_view SHORT_CRYSTAL_SENTENCE = "所得玄晶一并入库。";
// Results longer than this lose the label they repeat.
inline constexpr size_t LABEL_REPEAT_LIMIT = 42;

struct Tables {
    TextMap endings;                // parallel story id -> closing sentence
    TextMap next_actions;           // parallel story id -> label of its route choice
    TextListMap battle_identities;  // parallel story id -> [name, role, character id or ""]
    TextListMap allied_battles;     // romance template id -> [name, role, gender]
    TextMap base_battle_endings;    // template id -> closing sentence after a won duel
    TextMap equipment_endings;      // choice label -> result sentence
};
Tables parse(const Value& raw);
const Tables& tables();

// What the layer reads of the story tables: the parallel stories (records with `id` and
// `followup_context`) and a non-human character's portrait card.
struct Sources {
    std::function<Array()> parallel_stories;
    std::function<std::string(std::string_view character_id)> character_portrait;
};
const Sources& catalogue_sources();

void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables, const xunyuan_choice_copy::Tables& copy,
               const Sources& sources);

}  // namespace veltmar::xunyuan_revisions::xunyuan_story_coherence
