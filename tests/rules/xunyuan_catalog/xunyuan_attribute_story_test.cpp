// Stories name only the attributes their rewards change.

#include <gtest/gtest.h>

#include <string>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_story_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;

namespace {

Dict raising(std::string_view attribute, double amount = 1.0) {
    return Dict{{"stats", Dict{{std::string(attribute), amount}}}};
}

std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : ",") + k;
    return out;
}

}  // namespace

TEST(AttributeStories, WordTableNamesEveryAttributeAndWordsItPlainly) {
    const Dict data = platform::packaged_data_table("data/xunyuan_attribute_words.json").as_dict();
    const Dict names = data.get_dict("names");
    ASSERT_EQ(names.size(), PROFILE_STAT_KEYS.size());
    for (std::string_view key : PROFILE_STAT_KEYS) {
        const std::string name = names.get_string(key);
        ASSERT_FALSE(name.empty()) << key;
        bool fallback = false;
        for (const Value& v : data.get_array("plain")) {
            const Array row = v.as_array();
            ASSERT_EQ(row.size(), 3u);
            if (row.get_string(0) != key) continue;
            EXPECT_NE(row.get_string(1).find(name), std::string::npos) << row.get_string(1);
            fallback = fallback || row.get_string(1) == name;
            for (const auto& [other, other_name] : names)
                EXPECT_EQ(row.get_string(2).find(other_name.str()), std::string::npos)
                    << row.get_string(2);
        }
        EXPECT_TRUE(fallback) << "no plain word for " << name;
    }
    // A great gain of an attribute the reward leaves alone is told modestly: every attribute
    // has a modest word, and it is no great gain itself.
    const Array strong = data.get_array("strong_growth");
    EXPECT_FALSE(strong.empty());
    for (std::string_view key : PROFILE_STAT_KEYS) {
        const std::string modest = data.get_dict("plain_growth").get_string(key);
        EXPECT_FALSE(modest.empty()) << key;
        for (const Value& w : strong) EXPECT_EQ(modest.find(w.str()), std::string::npos) << key;
    }
    EXPECT_FALSE(data.get_array("harm_words").empty());
    EXPECT_FALSE(data.get_array("speech_words").empty());
}

TEST(AttributeStories, NamesToldGrowthAndPlainWords) {
    const struct {
        const char* text;
        const char* named;
        const char* grown;
        Dict reward;
        const char* plain;
    } cases[] = {
        {"{actor}分拣药瓶，悟性见长。", "comprehension", "comprehension", raising("attack"),
         "{actor}分拣药瓶，见识渐长。"},
        {"{actor}分拣药瓶，悟性见长。", "comprehension", "comprehension", raising("comprehension"),
         "{actor}分拣药瓶，悟性见长。"},
        // Harm is named, not told as growth; a penalty changes the attribute.
        {"{actor}强练残法，伤了几分体魄。", "vitality", "", Dict(),
         "{actor}强练残法，伤了几分筋骨。"},
        {"{actor}强练残法，伤了几分体魄。", "vitality", "", raising("vitality", -1.0),
         "{actor}强练残法，伤了几分体魄。"},
        // "答道" is speech.
        {"{actor}答道心便是不改初心。", "", "", Dict(), "{actor}答道心便是不改初心。"},
        {"守御之心更稳，身法见长。", "defense,speed", "defense,speed", raising("speed"),
         "守护之心更稳，身法见长。"},
        {"身法迟滞了几日，道心更定。", "speed,initiative", "initiative", Dict(),
         "步法迟滞了几日，心境更定。"},
        // A great gain is told modestly where the reward leaves the attribute alone, also
        // behind a word or two; another clause's gain and a gain the reward pays keep theirs.
        {"{actor}细参约文，悟性大进。", "comprehension", "comprehension", Dict(),
         "{actor}细参约文，见识渐长。"},
        {"{actor}细参约文，悟性大进。", "comprehension", "comprehension", raising("comprehension"),
         "{actor}细参约文，悟性大进。"},
        {"守御之法大进，修为大涨。", "defense", "defense", Dict(), "守护之法更稳，修为大涨。"},
        {"道心大定，身法突飞猛进。", "speed,initiative", "speed,initiative", raising("speed"),
         "心境更定，身法突飞猛进。"},
        {"悟性、身法大进。", "speed,comprehension", "speed,comprehension", raising("speed"),
         "见识、身法大进。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(attributes_named(c.text)), c.named) << c.text;
        EXPECT_EQ(joined(attributes_told_grown(c.text)), c.grown) << c.text;
        EXPECT_EQ(plainly_worded(c.text, c.reward), c.plain) << c.text;
    }
}

// A growth told by any word of an attribute the reward does not raise goes, its clause with
// it; a clause naming a resource, a raised attribute or speech stays.
TEST(AttributeStories, UntrueGrowthIsDropped) {
    const struct {
        const char* text;
        Dict reward;
        const char* kept;
    } cases[] = {
        {"{actor}当众揭穿磁石，摊主连声赔罪，眼力也更毒了。", raising("vitality"),
         "{actor}当众揭穿磁石，摊主连声赔罪。"},
        {"{actor}当众揭穿磁石，眼力也更毒了。", raising("comprehension"),
         "{actor}当众揭穿磁石，眼力也更毒了。"},
        {"心境更定，{actor}守着灵竹看花开花落。", Dict(), "{actor}守着灵竹看花开花落。"},
        {"{actor}拔剑斩影，出剑的步法却越发轻快，出手更利落了。", raising("attack"),
         "{actor}拔剑斩影，出手更利落了。"},
        {"{actor}闭关三日，步法未见长进。", Dict(), "{actor}闭关三日，步法未见长进。"},
        {"{actor}拾得灵石，见识渐长。", Dict(), "{actor}拾得灵石。"},
        {"{actor}补全了残经的意思，见识渐开。", raising("vitality"), "{actor}补全了残经的意思。"},
        {"{actor}守着晨露炼了一夜，心神沉静。", raising("comprehension"),
         "{actor}守着晨露炼了一夜。"},
        {"见识与灵石俱是大涨。", Dict(), "见识与灵石俱是大涨。"},
        {"心境更定。", Dict(), "心境更定。"},
        // The actor of a dropped clause stays with the growth told after it.
        {"{actor}回信致谢，掌柜大为感佩，{actor}道心更宽，修为大涨。",
         Dict{{"martial_exp", "medium_exp"}}, "{actor}回信致谢，掌柜大为感佩，{actor}修为大涨。"},
        {"{actor}守住药库，{actor}道心更稳，掌柜悻悻离去。", raising("defense"),
         "{actor}守住药库，掌柜悻悻离去。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(untrue_growth_dropped(c.text, c.reward), c.kept) << c.text;
}

// The actor who headed a dropped growth clause heads the cultivation told right after it,
// which would else read as the growth of whoever the clause before names; "增强" and "安定" are
// growth.
TEST(AttributeStories, UntrueGrowthDroppedLeavesItsActorOnTheCultivationBehind) {
    const Dict exp{{"martial_exp", "medium_exp"}};
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"{actor}回信致谢，商会掌柜大为感佩，{actor}道心更宽，修为大涨。",
         "{actor}回信致谢，商会掌柜大为感佩，{actor}修为大涨。"},
        {"{actor}排定静室，两名弟子各自服气，{actor}道心更定，修为大涨，众人散去。",
         "{actor}排定静室，两名弟子各自服气，{actor}修为大涨，众人散去。"},
        {"{actor}排定静室，道心更定，修为大涨。", "{actor}排定静室，修为大涨。"},
        {"{actor}道心更定，众人散去。", "众人散去。"},
        {"{actor}重聚真元，根基更厚，体魄随之增强。", "{actor}重聚真元，根基更厚。"},
        {"{actor}请符镇住灯座，寒意尽散，道心安定。", "{actor}请符镇住灯座，寒意尽散。"},
    };
    for (const auto& c : cases) EXPECT_EQ(untrue_growth_dropped(c.text, exp), c.kept) << c.text;
}

// A great gain of an attribute raised by one point is told modestly; a greater raise, an
// attribute the reward leaves alone and cultivation keep their words.
TEST(AttributeStories, GreatGainsNeedMoreThanOnePoint) {
    const struct {
        const char* text;
        Dict reward;
        const char* sized;
    } cases[] = {
        {"{actor}封死主穴，余热熏透筋骨，体魄大进。", raising("vitality"),
         "{actor}封死主穴，余热熏透筋骨，体魄更健。"},
        {"{actor}听雷辨律，悟性大进，修为大涨。", raising("comprehension"),
         "{actor}听雷辨律，悟性渐长，修为大涨。"},
        {"{actor}封死主穴，体魄大进。", raising("vitality", 2.0), "{actor}封死主穴，体魄大进。"},
        {"{actor}封死主穴，体魄大进。", raising("attack"), "{actor}封死主穴，体魄大进。"},
    };
    for (const auto& c : cases) EXPECT_EQ(great_gains_sized(c.text, c.reward), c.sized) << c.text;
}

// Over the catalogue players get: every attribute a slot's story names is one its reward
// changes; a choice that leads on grants nothing, so its words name none.
TEST(AttributeStories, EveryStoryOfTheCatalogueNamesOnlyWhatItsRewardChanges) {
    xunyuan_battle_roster::install_identity_hooks();
    Array templates;
    for (const Dict& tpl : enabled_templates()) templates.push_back(tpl);
    size_t slots = 0, named = 0;
    visit_reward_slots(templates, [&](const RewardSlot& slot) {
        ++slots;
        const std::string story = slot_story_text(slot.choice, slot.outcome);
        for (const std::string& attribute : attributes_named(story)) {
            ++named;
            const Dict stats = slot.reward.get_dict("stats");
            EXPECT_NE(stats.get_float(attribute, 0.0), 0.0)
                << slot.id << " names " << attribute << ": " << story;
        }
    });
    EXPECT_GT(slots, 1000u);
    EXPECT_GT(named, 100u);  // the stories that name what they give
    visit_enabled_choices(
        templates, {[](const Dict& tpl, const std::string& node_id, int64_t, const Dict& choice) {
                        if (!choice.has("next")) return;
                        EXPECT_TRUE(attributes_named(slot_story_text(choice, "win")).empty())
                            << tpl.get_string("id") << "/" << node_id;
                    },
                    {}});
}
