// The journal's row texts, links and gains, the person's one-line description and its
// shortening.

#include <gtest/gtest.h>

#include "auto_xunyuan/auto_xunyuan_journal_rules.h"
#include "core/utf8.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

using namespace veltmar;
namespace journal = veltmar::auto_xunyuan::journal;

namespace {

// What a rich-text label shows of markup: tags dropped, "[lb]" a literal "[".
std::string shown(std::string_view markup) {
    std::string out;
    for (size_t i = 0; i < markup.size();) {
        // The escape has to be tested before the general "[" case, or "[lb]" would be dropped like
        // any other tag. "[lb]b]x" therefore comes out as "[b]x", the lone "]" being copied as
        // text.
        if (markup.substr(i, 4) == "[lb]") {
            out += '[';
            i += 4;
        } else if (markup[i] == '[') {
            // A tag with no closing "]" swallows the rest of the text, so broken markup shows up
            // as missing words in the comparisons below.
            const size_t close = markup.find(']', i);
            i = close == std::string_view::npos ? markup.size() : close + 1;
        } else {
            out += markup[i++];
        }
    }
    return out;
}

// Lends the journal a small template catalog for the length of one test. The two twins share a
// name on purpose, so that a lookup by name alone cannot settle on one of them.
class AutoXunyuanJournal : public ::testing::Test {
  protected:
    AutoXunyuanJournal() {
        Dict known{
            {"id", "known"}, {"name", "推门"}, {"enabled", true}, {"entry", "{actor}推门而入。"}};
        Dict twin_a{{"id", "twin_a"}, {"name", "同名"}, {"enabled", true}, {"entry", "甲。"}};
        Dict twin_b{{"id", "twin_b"}, {"name", "同名"}, {"enabled", true}, {"entry", "乙。"}};
        // The catalog is filled before its address is handed over, because the journal is given a
        // pointer to this member.
        catalog = xunyuan_catalog::TemplateCatalog(Array{known, twin_a, twin_b});
        journal::use_templates(&catalog);
    }
    // The pointer is withdrawn in the destructor body, which runs before the member catalog is
    // destroyed. Without this the journal would be left pointing at a dead object when the next
    // test starts.
    ~AutoXunyuanJournal() override { journal::use_templates(nullptr); }
    xunyuan_catalog::TemplateCatalog catalog;
};

// Builds one change row. Only the kind "resource" stores its subject under "resource"; the others,
// "lifespan" included, store it under "stat".
Dict row(const char* kind, const char* what, int64_t delta, const char* label) {
    Dict r{{"kind", kind}, {"delta", delta}, {"label", label}};
    r.set(std::string(kind) == "resource" ? "resource" : "stat", what);
    return r;
}

TEST_F(AutoXunyuanJournal, TitleLinksTheActorOnlyWithARegistry) {
    EXPECT_EQ(journal::title(Dict{{"registry", 5}, {"actor", "张三"}, {"name", "山门"}}),
              "[url=actor:5][color=#22657b]张三[/color][/url] · 山门");
    // With registry -1 the name is coloured but not linked, and a missing actor or event name is
    // replaced by a general word.
    EXPECT_EQ(journal::title(Dict{{"registry", -1}}), "[color=#22657b]门人[/color] · 寻缘");
    const std::string odd =
        journal::title(Dict{{"registry", 2}, {"actor", "[b]x"}, {"name", "灵[泉"}});
    EXPECT_EQ(shown(odd), "[b]x · 灵[泉") << "a bracket in a name opens no markup";
}

// The actor's name is coloured in the plain text and the data escaped around it, so a name
// that could be read inside an escape ("lb") or markup keeps every bracket literal.
TEST_F(AutoXunyuanJournal, ActorColouredWithoutBreakingEscapes) {
    // "lb" and "color" are words found inside the markup itself, and "[" is the character that
    // gets escaped. Colouring by plain replacement in finished markup would tear those tags apart.
    for (const char* actor : {"lb", "[", "color", "张三"}) {
        const std::string a(actor);
        Dict event{{"id", 1},
                   {"registry", 3},
                   {"actor", a},
                   {"name", "残卷"},
                   {"encounter", a + "在溪边拾得[残卷]。"},
                   {"steps", Array{Dict{{"text", "细读"}, {"summary", a + "读懂了[残卷]。"}}}}};
        Dict links;
        const std::string body = journal::body_text(event, links);
        // The body joins the encounter, the choice told as a sentence with the actor as subject,
        // and the step's summary, with a space between them.
        const std::string plain =
            a + "在溪边拾得[残卷]。 " + a + "选择「细读」。 " + a + "读懂了[残卷]。";
        EXPECT_EQ(shown(body), plain) << actor;
        size_t coloured = 0, expected = 0;
        // Counts the name wherever it stands in the visible text. For the actor "[" that is five
        // places: three as the subject and two as the bracket before 残卷, and all five must be
        // coloured.
        for (size_t at = plain.find(a); at != std::string::npos; at = plain.find(a, at + a.size()))
            ++expected;
        const std::string mark = "[color=#22657b]" + journal::escape(a) + "[/color]";
        for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + 1))
            ++coloured;
        EXPECT_EQ(coloured, expected) << actor;
    }
}

// Rows about the same thing are added up before they are told: attack 2 and 1 become +3, funds 500
// and -500 become 0 and vanish. Gains and losses differ in colour.
TEST_F(AutoXunyuanJournal, GainsNetOutAndCarryTheirColours) {
    Dict event{{"id", 2},
               {"actor", "李四"},
               {"name", "药田"},
               {"encounter", "李四巡视药田。"},
               {"exp", 300},
               {"stats", Array{row("stat", "attack", 2, "攻击"), row("stat", "attack", 1, "攻击"),
                               row("lifespan", "lifespan", -20, "寿元（年）")}},
               {"resources",
                Array{row("resource", "funds", 500, "灵石"), row("resource", "funds", -500, "灵石"),
                      row("resource", "formation_stone", 5, "阵法石"),
                      row("resource", "recruit_jade", -3, "玄晶")}}};
    const std::string body = journal::body_text(event, Dict());
    EXPECT_NE(body.find("[color=#227844]修行 +300[/color]"), std::string::npos);
    EXPECT_NE(body.find("[color=#227844]攻击 +3[/color]"), std::string::npos);
    // The unit in the label's brackets moves behind the number, so "寿元（年）" with -20 reads "寿元
    // -20年".
    EXPECT_NE(body.find("[color=#b54335]寿元 -20年[/color]"), std::string::npos);
    EXPECT_NE(body.find("[color=#227844]获得阵法石5[/color]"), std::string::npos);
    // For resources the verb carries the sign, so the number is written without a minus.
    EXPECT_NE(body.find("[color=#b54335]失去玄晶3[/color]"), std::string::npos);
    EXPECT_EQ(body.find("灵石"), std::string::npos) << "500 parked and 500 paid net out";
    EXPECT_TRUE(body.ends_with("[/color]。"));
    // Four rows shrink to two: the funds cancel out, leaving formation_stone and recruit_jade.
    EXPECT_EQ(journal::net_changes(event.get_array("resources")).size(), 2u);
    // Formatting a zero directly still gives a plus sign and the gain colour; leaving zeros out is
    // the work of the netting step.
    EXPECT_EQ(journal::delta_text("体魄", 0), "[color=#227844]体魄 +0[/color]");
}

// Link keys are built from the event id, the item's index and "new" or "old", as in "7:0:new". The
// same key stands in the body's url tag and in the links dictionary, which is how a click finds
// its item.
TEST_F(AutoXunyuanJournal, ItemSentencesAndTheirLinks) {
    Dict sword{{"name", "青锋剑"}}, old{{"name", "[凡品]铁剑"}};
    struct Row {
        const char* what;
        Dict record;
        const char* sentence;
        size_t links;
    };
    const Row rows[] = {
        {"first",
         Dict{{"kind", "artifact"}, {"before", Dict()}, {"after", sword}, {"replace", true}},
         "获得并装备青锋剑。", 1},
        {"swap", Dict{{"kind", "armor"}, {"before", old}, {"after", sword}, {"replace", true}},
         "换上青锋剑，将旧装备[凡品]铁剑分解后继续历练。", 2},
        {"kept", Dict{{"before", old}, {"after", Dict()}, {"replace", false}},
         "保留旧器，将新装备分解后继续历练。", 1},
    };
    for (const Row& r : rows) {
        Dict links;
        Dict event{{"id", 7}, {"actor", "王五"}, {"name", "铸剑"}, {"items", Array{r.record}}};
        const std::string body = journal::body_text(event, links);
        EXPECT_NE(shown(body).find(r.sentence), std::string::npos) << r.what << ": " << shown(body);
        // Only a swap that names both items makes two links. The kept case has an empty "after"
        // record and still gets its "new" link, while the old item is not linked.
        EXPECT_EQ(links.size(), r.links) << r.what;
        EXPECT_NE(body.find("[url=7:0:new][color=#956018]"), std::string::npos) << r.what;
        Dict link = links.get_dict("7:0:new");
        EXPECT_EQ(link.get_string("kind"), r.record.get_string("kind", "artifact").empty()
                                               ? "artifact"
                                               : r.record.get_string("kind", "artifact"));
        if (r.links == 2) {
            // The link holds the very record of the event, not a copy of it.
            EXPECT_TRUE(links.get_dict("7:0:old").get_dict("item").same(old));
            EXPECT_NE(body.find("[url=7:0:old]"), std::string::npos);
        }
    }
}

// An event's own text is cut to two sentences, so "一。二！三？四。" gives "一。二！". A name shared by two
// templates is treated as no match and leads to the general sentence, and an empty first step is
// passed over for the next one.
TEST_F(AutoXunyuanJournal, OpeningFallsBackInOrder) {
    struct Row {
        const char* what;
        Dict event;
        const char* opening;
    };
    const Row rows[] = {
        {"own", Dict{{"actor", "甲"}, {"encounter", "一。二！三？四。"}}, "一。二！"},
        {"template by id", Dict{{"actor", "甲"}, {"template_id", "known"}}, "甲推门而入。"},
        {"template by name", Dict{{"actor", "甲"}, {"name", "推门"}}, "甲推门而入。"},
        {"shared name", Dict{{"actor", "甲"}, {"name", "同名"}}, "甲外出历练，遇到「同名」。"},
        {"first step",
         Dict{{"actor", "甲"}, {"steps", Array{Dict(), Dict{{"encounter", "溪水潺潺"}}}}},
         "溪水潺潺。"},
        {"nothing", Dict{{"name", "无名"}}, "门人外出历练，遇到「无名」。"},
    };
    for (const Row& r : rows) EXPECT_EQ(journal::opening(r.event), r.opening) << r.what;
    // Outer spaces are trimmed and a full stop is added only where no closing mark stands yet.
    EXPECT_EQ(journal::sentence(" 好 "), "好。");
    EXPECT_EQ(journal::sentence("好！"), "好！");
    // The line break is removed and the placeholder filled in; the limit of 1 counts sentences,
    // not characters.
    EXPECT_EQ(journal::concise("{actor}来了\n。走了。", "甲", 1), "甲来了。");
}

TEST_F(AutoXunyuanJournal, PersonalDescriptions) {
    Dict taught{
        {"actor", "张三"},
        {"name", "山门试炼"},
        {"encounter", "张三行至山门，见一老者独坐石上。老者抬眼相望，似有所待。"},
        {"steps", Array{Dict{{"text", "上前问道"}, {"summary", "张三得老者指点，悟性更进一步。"}}}},
        {"exp", 300},
        {"stats", Array{row("stat", "comprehension", 2, "悟性")}}};
    // The scene keeps its first clause without the name, the summary its last clause. The 300
    // experience and the +2 are not quoted as numbers.
    EXPECT_EQ(journal::personal_description(taught),
              "张三遭遇了「山门试炼」。行至山门，选择「上前问道」，悟性更进一步，提升实力。");
    // Told with the person's current name.
    EXPECT_EQ(
        journal::personal_description(taught, "张三丰").rfind("张三丰遭遇了「山门试炼」。", 0), 0u);

    Dict lost{{"actor", "张三"},
              {"name", "夜路"},
              {"encounter", "张三夜行山道。"},
              {"steps", Array{Dict{{"text", "拔剑迎敌"},
                                   {"summary", "张三不敌对手，负伤而归。"},
                                   {"battle_won", false}}}}};
    const std::string d = journal::personal_description(lost);
    EXPECT_NE(d.find("斗法失利，返宗休整"), std::string::npos) << d;
    // The limit counts characters; each Chinese character takes three bytes in UTF-8, so the byte
    // size would be about three times as large.
    EXPECT_LE(utf8_length(d), 46u);

    Dict generic{{"name", "无名"}};
    EXPECT_EQ(journal::personal_description(generic), "门人遭遇了「无名」。外出历练，历练后归宗。");

    // The expected text is 42 characters long. Keeping the seven characters of the first choice as
    // well would exceed 46, so only the last choice survives.
    Dict several{{"actor", "甲"},
                 {"name", "一二三四五六七八九十一二三"},
                 {"encounter", "甲入谷。"},
                 {"steps", Array{Dict{{"text", "先行一步再说话"}}, Dict{{"text", "先行一步再说话"}},
                                 Dict{{"text", "止步归宗"}, {"summary", "未继续深入。"}}}},
                 {"items", Array{Dict{{"replace", true}, {"after", Dict{{"name", "剑"}}}}}}};
    // Name cut to 12, first and last choice (repeats dropped), then rebuilt to fit 46.
    EXPECT_EQ(
        journal::personal_description(several),
        "甲遭遇了「一二三四五六七八九十一…」。入谷，选择「止步归宗」，未继续深入，获得奖励。");
}

// The full sample has 40 characters. Dropping 得老者指点 leaves 34, dropping the scene as well 29,
// dropping the outcome too 22, and each limit is set to exactly that length. A change to any
// phrase shifts all three steps.
TEST_F(AutoXunyuanJournal, CompactingToTheLimit) {
    struct Row {
        const char* what;
        const char* text;
        int limit;
        const char* compact;
    };
    const Row rows[] = {
        {"short stays", "甲遭遇了「乙」。\n丙。", 46, "甲遭遇了「乙」。，丙。"},
        {"stock phrases first", "甲遭遇了「乙」。获得了大量奖励，提升了实力。", 20,
         "甲遭遇了「乙」。获得奖励，提升实力。"},
        {"no heading: first clause and last sentence", "山高水长，云深不知处，此去经年，终得一悟",
         10, "山高水…，终得一悟。"},
        {"cut", "一二三四五六七八九十", 5, "一二三四…"},
        {"limit one", "一二三", 1, "一…"},
        {"rebuilt from the heading",
         "甲遭遇了「乙」。行至山门，选择「上前问道」，得老者指点，悟性更进一步，提升实力。", 34,
         "甲遭遇了「乙」。行至山门，选择「上前问道」，悟性更进一步，提升实力。"},
        {"scene dropped first",
         "甲遭遇了「乙」。行至山门，选择「上前问道」，得老者指点，悟性更进一步，提升实力。", 29,
         "甲遭遇了「乙」。选择「上前问道」，悟性更进一步，提升实力。"},
        {"then the outcome",
         "甲遭遇了「乙」。行至山门，选择「上前问道」，得老者指点，悟性更进一步，提升实力。", 22,
         "甲遭遇了「乙」。选择「上前问道」，提升实力。"},
        {"a lost battle is kept",
         "甲遭遇了「乙」。夜行山道，选择「拔剑迎敌」，斗法失利，返宗休整，提升实力。", 32,
         "甲遭遇了「乙」。选择「拔剑迎敌」，斗法失利，返宗休整，提升实力。"},
    };
    for (const Row& r : rows) {
        const std::string c = journal::compact_personal_text(r.text, r.limit);
        EXPECT_EQ(c, r.compact) << r.what;
        // With a limit of 1 the result is one character plus the ellipsis, two in all, so the
        // length check does not hold there.
        if (r.limit > 1) {
            EXPECT_LE(utf8_length(c), static_cast<size_t>(r.limit)) << r.what;
        }
    }
}

// Clauses about rewards or "+2" style numbers are left out unless the last argument is false.
// Whole clauses are kept where they fit, so "一二，三四" fills a limit of 5 without an ellipsis; a
// single long clause is cut and the ellipsis counts towards the limit.
TEST_F(AutoXunyuanJournal, FragmentsDropAccountingAndCut) {
    EXPECT_EQ(journal::personal_fragment("甲获得了奖励，悟性+2，心有所得。", "甲", 12), "心有所得");
    EXPECT_EQ(journal::personal_fragment("一二三四五六", "", 4), "一二三…");
    EXPECT_EQ(journal::personal_fragment("一二，三四，五六", "", 5), "一二，三四");
    EXPECT_EQ(journal::personal_fragment("悟性+2", "", 12, false), "悟性+2");
}

}  // namespace
