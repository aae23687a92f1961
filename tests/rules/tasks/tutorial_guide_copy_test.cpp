// The lessons' words: every entry of the table, the opening lesson and the fallback, and how
// one is chosen for a task.

#include "tasks/tutorial_guide_copy_catalog.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "daily/daily_reward_rules.h"
#include "facilities/sect_facility_rules.h"

namespace veltmar::tasks {
namespace {

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Sentences end in 。！？; a body is one to three of them, on one line.
void check_body(const std::string& key, const std::string& body, size_t min_marks,
                size_t max_marks) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(body.find('\n'), std::string::npos);
    const size_t sentences = count(body, "。") + count(body, "！") + count(body, "？");
    EXPECT_GE(sentences, 1u);
    EXPECT_LE(sentences, 3u);
    const std::string end = body.substr(body.size() - 3);
    EXPECT_TRUE(end == "。" || end == "！" || end == "？") << body;
    const size_t opens = count(body, GUIDE_HIGHLIGHT_OPEN);
    EXPECT_EQ(opens, count(body, GUIDE_HIGHLIGHT_CLOSE));
    EXPECT_GE(opens, min_marks);
    EXPECT_LE(opens, max_marks);
    EXPECT_EQ(count(body, "[color="), opens) << "one highlight colour";
}

TEST(TutorialGuideCopy, EveryEntryHasItsTitleAndABodyOfItsForm) {
    struct Row {
        const char* metric;
        const char* title;
    } facility[] = {{"cave_views", "洞天世界"},       {"cave_residents", "入驻洞天"},
                    {"cave_upgrades", "升级洞天"},    {"refine_views", "查看淬灵阁"},
                    {"refinement_stars", "装备淬灵"}, {"alchemy_views", "查看丹鼎阁"},
                    {"alchemy_enqueued", "炼制丹药"}, {"alchemy_claimed", "领取丹药"}},
      marked[] = {{"xunyuan_choices", "寻缘结识同道"},
                  {"formations_unlocked", "解锁第一座阵法"},
                  {"formation_upgrades", "阵法更上一层"},
                  {"formation_configurations", "安排门人出战"},
                  {"sect_challenge_attempts", "初试宗门挑战"},
                  {"welfare_claims", "领取修行福利"},
                  {"sign_in_claims", "记得每日签到"},
                  {"market_purchases", "逛逛宗门坊市"},
                  {"spirit_product_upgrades", "让灵产持续生财"},
                  {"facility_upgrades", "建设宗门助修行"},
                  {"batch_breakthrough_views", "一键查看突破"},
                  {"xunyuan_settings_saved", "按需设置寻缘"},
                  {"market_upgrades", "提升坊市等级"},
                  {"sect_upgrades", "壮大宗门品阶"},
                  {"xuhai_equipped_slots", "装配远征器装"},
                  {"xuhai_prepared_slots", "准备远征器装与补给"},
                  {"xuhai_explorations", "启程探索秘境"},
                  {"xuhai_extractions", "平安带回战利品"}};
    EXPECT_EQ(guide_explanations().size(), 26u);
    for (const Row& r : facility) {
        Dict copy = explanation(Dict{{"metric", r.metric}});
        EXPECT_EQ(copy.get_string("title"), r.title);
        check_body(r.metric, copy.get_string("body"), 0, 0);
    }
    for (const Row& r : marked) {
        Dict copy = explanation(Dict{{"metric", r.metric}});
        EXPECT_EQ(copy.get_string("title"), r.title);
        EXPECT_LE(utf8_length(copy.get_string("title")), 10u) << r.metric;
        check_body(r.metric, copy.get_string("body"), 1, 2);
    }
    Dict opening = explanation(Dict{{"startup_xunyuan", true}, {"metric", "market_purchases"}});
    EXPECT_EQ(opening.get_string("title"), "掌门，先结一段仙缘");
    check_body("opening", opening.get_string("body"), 1, 2);
    EXPECT_NE(opening.get_string("body").find("寻缘"), std::string::npos);
    Dict fallback =
        explanation(Dict{{"metric", "yunyou_dispatches"}, {"title", "派遣1个队伍云游"}});
    EXPECT_EQ(fallback.get_string("title"), "派遣1个队伍云游");
    check_body("fallback", fallback.get_string("body"), 0, 2);
    EXPECT_EQ(explanation(Dict{{"metric", "no_metric"}}).get_string("title"), "熟悉宗门事务");
}

// A highlight names the control the lesson points at as its screen labels it, so the player
// finds the words on the button (the sect's is 升级宗门, the settings' rate 5倍).
TEST(TutorialGuideCopy, EachHighlightNamesItsControlAsTheScreenLabelsIt) {
    const struct {
        const char* metric;
        const char* label;
    } rows[] = {{"formations_unlocked", "解锁阵法"},
                {"formation_upgrades", "升级阵法"},
                {"sect_challenge_attempts", "挑战"},
                {"market_purchases", "购买"},
                {"batch_breakthrough_views", "一键突破"},
                {"xunyuan_settings_saved", "5倍"},
                {"xunyuan_settings_saved", "保存设置"},
                {"market_upgrades", "升级坊市"},
                {"sect_upgrades", "升级宗门"},
                {"xuhai_explorations", "虚海远征"},
                {"xuhai_extractions", "撤离"}};
    for (const auto& r : rows) {
        const std::string marked =
            std::string(GUIDE_HIGHLIGHT_OPEN) + r.label + GUIDE_HIGHLIGHT_CLOSE;
        EXPECT_NE(explanation(Dict{{"metric", r.metric}}).get_string("body").find(marked),
                  std::string::npos)
            << r.metric << " highlights " << r.label;
    }
}

// What a body says is the game's: three encounters finish the first task, the alchemy queue
// has five places, the sign-in runs seven days, offline gains start after one hour away (a
// 时辰 would be two), a cave opens with each new realm of the sect's people (not its rank),
// its upgrade takes 界晶 (玄晶 is another resource), brewing takes 药材, and a failed star
// from the sixteenth on may cost a star; a control is named as it shows (the person card is
// a plus).
TEST(TutorialGuideCopy, WhatABodySaysIsTheGames) {
    const struct {
        const char* metric;
        const char* said;
        const char* never;
    } rows[] = {
        {"xunyuan_choices", "三次寻缘", nullptr}, {"alchemy_enqueued", "五个位置", "药草"},
        {"alchemy_enqueued", "药材", nullptr},    {"sign_in_claims", "七天", nullptr},
        {"welfare_claims", "满一小时", "时辰"},   {"cave_views", "境界", "品阶"},
        {"cave_upgrades", "界晶", "玄晶"},        {"refinement_stars", "加号", "点选择角色"},
        {"refinement_stars", "跌落一星", nullptr}};
    for (const auto& r : rows) {
        const std::string body = explanation(Dict{{"metric", r.metric}}).get_string("body");
        EXPECT_NE(body.find(r.said), std::string::npos) << r.metric << " says " << r.said;
        if (r.never) {
            EXPECT_EQ(body.find(r.never), std::string::npos) << r.metric << " " << r.never;
        }
    }
    EXPECT_EQ(facilities::ALCHEMY_QUEUE_SLOTS, 5);
    EXPECT_EQ(daily::OFFLINE_REWARD_MIN_SECONDS, 3600);
}

TEST(TutorialGuideCopy, TheTaskAloneChoosesAndARecordReturnedIsItsOwn) {
    Dict task{{"metric", "market_purchases"}};
    EXPECT_EQ(explanation(task, "any:step", "AnySurface"), explanation(task));
    Dict mine = explanation(task);
    mine.set("title", "changed");
    EXPECT_EQ(explanation(task).get_string("title"), "逛逛宗门坊市");
}

}  // namespace
}  // namespace veltmar::tasks
