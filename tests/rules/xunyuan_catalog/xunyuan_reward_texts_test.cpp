// A story never tells a player something its reward contradicts: what it says was gained
// is in the reward, a count it names is the amount paid out, what it says was spent is a
// price the choice asks (a purchase that names no resource, "买下画轴", too), what it says
// was handed back or came to nothing is not paid out, an attribute it says grew greatly, by
// whatever word ("臂力大增"), is one the reward raises, and a harm it says the actor took
// ("扭伤了脚踝") is a loss the choice takes. The reader below is strict where a story is
// explicit and says nothing where it is vague ("些许灵石" names no amount; "两枚玄晶" does).

#include <gtest/gtest.h>

#include "xunyuan_reward_reader.h"

namespace reward_texts_test {

using namespace veltmar;

// The tests live in the namespace too: a unity batch must not see the reader's names.
TEST(RewardTexts, ReaderIsStrictWhereExplicitAndSilentWhereVague) {
    // An empty Dict as the reward pays nothing, so a story claiming a gain must be refused against
    // it: "宗门赏下宗门令" fails. It also serves the spending rows, where the reward is beside the point
    // and the price decides: "花灵石买来伤药" is read twice with this same empty reward and turns from
    // refused to accepted when the price changes.
    const Dict none;
    // A cost other than "none" is what lets a story spend spirit stones: "花灵石买来伤药" agrees here and
    // fails on free_choice. It covers stones and not years of life, so "耗去寿元" told on this price
    // is still refused.
    const Dict stone_price{{"cost", "low"}};
    // The free choice spells its cost out as "none". With nothing asked of the player, a row that
    // uses it turns on the wording and the reward alone, which is why the count and attribute rows
    // below share it.
    const Dict free_choice{{"cost", "none"}};
    // Years of life are a price under a key of their own, set beside a cost of "none". The story
    // may tell "耗去寿元", but "耗去寿元，花灵石焚香" fails because the stones have no price behind them. The
    // value is a bare true with no count, so "三十年寿元", which names thirty years, is refused as
    // well.
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    // A jade price is a number and is compared as one: "以二十枚玄晶" tells 20 and agrees with 20, while
    // "以两枚玄晶" tells 2 and fails. Changing the 20 here means changing the word in the agreeing row
    // too.
    const Dict recruit{{"cost", "none"}, {"jade_cost", 20}};
    // The count rows show the comparison at work. 两 is 2 against a payment of 10 and fails; 十 is
    // 10 against 10 and agrees; "30块" against 20 fails. 数十, some tens, fails at 10 and agrees at
    // 20. Spirit stones are paid as a word such as "small_reward", which holds no figure, so
    // "两枚灵石" cannot match it and is refused whatever the number.
    const struct {
        // The text goes to the reader with its {actor} marker unreplaced. Rows rely on that marker
        // to show who acts, as in "{actor}花灵石买来伤药" beside "对方理亏，照价赔了灵石", where the other side pays
        // and the stones become a gain for the actor.
        const char* text;
        // Reward and choice are held by value because many rows build their Dict on the spot; the
        // table then owns each one for the whole of the loop below.
        Dict reward;
        Dict choice;
        // True asks for an empty list of contradictions, false for at least one, without saying
        // which. A false row can therefore pass on a finding other than the one it was written
        // for. Most subjects are covered by near twins, one refused and one accepted, that differ
        // in a single phrase, reward or price; a new row is most useful when it comes with such a
        // twin.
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
    // The loop reads each row in turn and uses non-fatal checks, so one wrong reading does not
    // hide the rows after it and a single run shows every sentence whose verdict has moved.
    for (const auto& c : cases) {
        // Three arguments are enough here because the rows do not depend on who is named or on
        // whether the text is a label. The catalogue test at the end calls the same function with
        // a tally and a Teller as well.
        const std::vector<std::string> found = contradictions(c.text, c.reward, c.choice);
        // The failure message prints the sentence and, when the reader objected, its first
        // finding. The emptiness test inside the message is needed: a row marked false fails
        // precisely when the list is empty, and front() on an empty vector is undefined.
        EXPECT_EQ(found.empty(), c.agrees)
            << c.text << (found.empty() ? std::string() : " -> " + found.front());
    }
}

// Purchases and payments that name no resource, money told lost, a choice told to come to
// nothing, a resource told handed back, and a great gain told by a story's own word for an
// attribute. Who pays is who heads the clause: the actor unless another is named.
TEST(RewardTexts, ReaderKnowsPurchasesLossesAndHandBacks) {
    // In these rows an empty reward isolates the price. "买下假料" and "付了茶钱" gain nothing, so the
    // verdict on them can come from the outlay alone.
    const Dict none;
    // The same purchase is read against both prices: "买下画轴" with raising("defense") fails when
    // free and agrees at this one. A price alone is not enough, though. "按年收取借泉的租金" with a large
    // payment still fails here, because the story tells the income and leaves out what the actor
    // spent to get it; with "花重金布下护泉阵" before it the same rent agrees.
    const Dict stone_price{{"cost", "low"}};
    const Dict free_choice{{"cost", "none"}};
    // The positions in a Teller follow the fields the catalogue test fills by name: label, person,
    // enemy, lost_duel, rarity, story. The first flag marks the text as the choice's button rather
    // than its result. A button has no {actor} and is often a bare deed such as "退还灵石", yet it is
    // held to the price and the reward just the same.
    const Teller label{true, "墨轻眉", "", false};
    // The named person decides who pays. In the row where 商红绫 "仍替他付了酒钱" she heads the clause, so
    // the free choice stands; "{actor}出言留下他，替他付了房钱" has no other subject before the payment, so
    // the actor paid and the free choice is refused.
    const Teller result{false, "商红绫", "", false};
    // Each row gives text, reward, choice, teller and verdict in that order. Some rows combine two
    // rules. "花灵石买下，只是账上亏了一截" is told on a priced choice, so the purchase is covered, but it fails
    // beside a small_reward in funds because money told lost cannot also be money paid out; with
    // an empty reward it agrees.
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
    // A price counts as something the choice takes, so "花灵石买来烈药硬服，伤了肺腑" agrees with it. It does
    // not excuse a harm to the very attribute being raised: "元气大伤" beside raising("vitality")
    // fails both free and at this price.
    const Dict stone_price{{"cost", "low"}};
    const Dict free_choice{{"cost", "none"}};
    // Years of life given up cover a harm told in the same story: "耗去寿元，伤了几分元气，悟性见长" agrees
    // although its cost is "none" and its reward lowers nothing. The harmed attribute is vitality
    // and the raised one comprehension, so the two do not clash.
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    // Left at its defaults, the Teller names neither a person nor an enemy. Rows that use it have
    // to settle whose harm is told from the sentence alone, as in "盗修负伤逃走", where the robber heads
    // the clause and the actor is unhurt.
    const Teller result;
    // A named person can appear on either side of a harm. "被青魇察觉，阵力反噬，守势大乱" has her notice the
    // actor, whose guard then breaks, and is refused on a free choice; "青魇按住伤口撤出大阵" gives the
    // wound to her and agrees.
    const Teller with_person{false, "青魇", "", false};
    // The enemy's name sits in the third position. With it, "蔓娘元气大伤" is her loss, so the row
    // agrees although its reward raises vitality, the attribute the harm speaks of.
    const Teller with_enemy{false, "", "蔓娘"};
    // The fourth position marks the text as the losing end of a duel. "伤了元气" with a large
    // cultivation reward and no price agrees under this Teller, while much the same sentence under
    // the plain one is refused. The catalogue test sets this flag for the loss text of a battle
    // and clears it for its other texts.
    const Teller lost{false, "", "闻烬", true};
    // A loss may also be paid by a negative attribute: "元气受损" agrees with raising("vitality",
    // -1.0) and fails beside a payment of aptitude jade. Wording matters as much as payment.
    // "险些扭伤脚踝" is a near miss and agrees on a free choice, "腹痛一宿" did happen and fails there, and
    // that same belly ache agrees once the choice asks a price.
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
    // Every row of this table is free, so the price can neither cause nor excuse a finding and the
    // verdict rests on the growth words and the reward.
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The word nearest the growth names the attribute. "出剑的步法却越发轻快" tells of steps and fails on
    // attack, while "出剑却越发凌厉" tells of the sword and agrees. Strength is weighed too: "体魄大进" fails
    // on raising("vitality") with no amount given and agrees at 2.0. Where two things grow, both
    // must be paid, so "见识修为俱进" fails on cultivation alone. A growth denied, "步法未见长进", promises
    // nothing and agrees with an empty payment.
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
    // A price paid for a lesson does not change what the lesson must pay: "花灵石请符师解冻读讯，悟得解符手法"
    // covers its spending with this cost and is refused all the same, since the reward raises
    // vitality.
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    // The fifth position is the rarity, which the catalogue test takes from the template and sets
    // to 1 when the template gives none. The rows using this Teller have the person hand over a
    // card or a written pass that the reward does not hold, and both are refused.
    const Teller with_person{false, "陆飞白", "", false, 2};
    // This Dict is a reward, not a price. With it "为散修洗髓塑道，筋骨如铁" agrees although no vitality is
    // raised, because the body told as iron belongs to the candidate on offer. The same closing
    // words after "{actor}以符护身引余火淬体" speak of the actor and need vitality.
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_special"}}}};
    // The recruit row tells "耗玄晶", jade spent, so it needs this price beside the recruit reward;
    // the jade is the cost of the offer, and the offer itself is what the choice pays.
    const Dict jade_price{{"cost", "none"}, {"jade_cost", 20}};
    // A lesson has two ways to agree. "悟出几分淬火之理" stands on comprehension or on cultivation, and
    // "悟出了几分步随心转的道理，身法见长" stands on speed because the text goes on to tell the growth paid. Things
    // kept follow the reward in the same way: a theatre ticket or a sword told received needs an
    // item, while "收到一封回信" is a letter and agrees. A note the actor leaves behind, "留下一张字条便走了", is
    // no gain either.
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
    // The repayment rows read a stone amount against a high price. "以数倍灵石相还", several times the
    // stones, is refused beside large_reward, and "送来一袋灵石相还" with the very same reward and price
    // agrees, so it is the multiple that fails and not the repayment.
    const Dict high_price{{"cost", "high"}};
    // A low price covers the deal and says nothing of its proceeds. "低价吃进古玉" agrees, but "卖矿获利颇丰"
    // at this price with raising("vitality") fails, because a sale told at a profit has to pay
    // spirit stones.
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    const Teller with_person{false, "青魇", "", false, 4};
    // The sixth position holds the surrounding story. A pottery kiln fires spirit porcelain, so
    // the sale of pills told beneath it, "卖丹的灵石", is refused, while "卖瓷的灵石" agrees. A shop's name
    // is not a ware made on the spot: "转卖丹铺" sells herbs to a pill shop and agrees under this same
    // kiln.
    const Teller kiln{false, "孟陶然", "", false, 2, "匠人守着窑火，说这一窑灵瓷烧了百日。"};
    // Here the story is about a furnace refining pills, and the sentence refused under the kiln
    // agrees word for word. The reward and the choice are the same in both rows, so this string
    // alone changes the verdict; editing it can flip the row.
    const Teller pill_room{false, "孟陶然", "", false, 2, "丹师守着炉火，说这一炉灵丹炼了百日。"};
    // The offer can bring a candidate of either gender, so the story may not settle it.
    // "他在山门外等候安置" is refused for its 他, and "请其在山门外等候安置", which replaces it with the neutral 其,
    // agrees with the same reward.
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_normal"}}}};
    // A reward that holds an artifact covers a treasure told received: "收下那颗夜明珠" agrees with this
    // Dict and fails beside raising("defense"). The family number plays no part in the verdict
    // these two rows ask for.
    const Dict pearl{{"artifact", Dict{{"family", 1}}}};
    // Size words are held to the payment. "一大笔灵石" fails at tiny_reward and agrees at large_reward;
    // "修为暴涨" fails at small_exp while "涨了一截" agrees. Setbacks are read by how they end:
    // "脚下一滑摔下了石阶" fails on a free choice, but "脚下一滑，扶住石栏才站稳" agrees. A declined payment must stay
    // declined, so "把分红续存在钱庄" fails beside a large sum of funds and agrees when the reward is an
    // attribute.
    expect_readings({
        // Setbacks on a choice that takes nothing; averted, or paid for, they stand.
        {"{actor}伸手去抓雷符，被雷光震麻了半边身子。", reward_of("aptitude_jade", 10), free_choice,
         result, false},
        {"{actor}踩着霜印追去，脚下一滑摔下了石阶。", reward_of("formation_stone", 10), free_choice,
         result, false},
        {"{actor}收拾炉渣时，飞溅的碎片划破了护体灵光。", reward_of("aptitude_jade", 10),
         free_choice, result, false},
        {"{actor}不取分红，把它续存留给后人。", reward_of("funds", "large_reward"), free_choice,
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
        {"{actor}被撞得生命翻涌。", none_reward(), free_choice, result, false},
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
    // Spending is told in each row that uses this price, "以灵石镇住盟石四角", so the cost is settled there
    // and what remains to be judged is the thing left behind.
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    // An artifact reward stands behind the scale told in "沧璃留下寒鳞为信". Three rows share the same
    // opening: funds with the scale fails, this Dict with the scale agrees, and funds with a bow
    // of thanks in place of the scale agrees, so either the reward or the sentence can be changed
    // to bring the two together.
    const Dict scale{{"artifact", Dict{{"family", 1}}}};
    // Where a thing ends up decides whether it is a gain. "把丹鼎扛回山门" brings it home and fails on
    // speed, while the puppet "收在废弃工坊一角" stays where it was found and agrees. Tempering follows
    // the growth told last: "淬体半日，周身暖意" needs vitality, but the same session ending in "掌力见长"
    // agrees with attack.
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
    // Labels with 燃血, burning blood, are read on this choice. The price alone does not satisfy
    // them: "燃血与影斗剑" fails when the result burns incense and sits by the pool, and agrees when the
    // result has the actor fight the sword shadow for a night.
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    // The duel here carries a name and no win text, so the evidence for "迎潮斩浪" has to come from
    // the result, where the actor draws a sword against the tide. Without a duel, and with the
    // tide led back by an array, the same label is refused.
    const Dict duel{{"cost", "none"}, {"effects", Dict{{"battle", Dict{{"enemy_name", "潮灵"}}}}}};
    // Nothing is taken in this win text; the lizard merely gives up a corner of the fire. The
    // label "引开火蜥取石" promises a stone, and its result tells that the actor wants just the fire, so
    // the two together leave the promise unkept.
    const Dict lizard_duel{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "祝暖"},
                                         {"story_win_text", "祝暖便让出洞口一角地火。"}}}}}};
    // The win text has the actor pick up a patterned stone, and the result used with it has the
    // lizard lured off. Both halves of "引开火蜥取石" are thus told, one in the result and one in the
    // duel's end, which shows that a label may be fulfilled across the two texts.
    const Dict lizard_duel_taking{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "祝暖"},
                                         {"story_win_text", "{actor}从洞底拾起一块火纹石。"}}}}}};
    // Here the first string is the button the player presses and the second is the story that
    // follows. There is no reward column: these checks compare deed with deed, and the choice is
    // passed for its price and for any battle inside its effects.
    const struct {
        const char* label;
        const char* result;
        // Kept as a copy, so a row may name one of the Dicts above; the duel Dicts matter because
        // the text of the win travels inside the choice and not in the result column.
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
    // The message gives both the label and the result, since several labels appear twice with
    // different results and either string alone would not say which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(label_contradictions(c.label, c.result, c.choice).empty(), c.agrees)
            << c.label << " / " << c.result;
}

// A label that draws a sword over a duel fought by hand.
TEST(RewardTexts, ReaderKnowsASwordTheLabelDraws) {
    // One duel serves the four checks. It holds the enemy's name and no win text; the blow that
    // ends it is written straight into the second argument instead, after the result, which is how
    // the catalogue test joins the two before it calls this function.
    const Dict duel{{"cost", "none"}, {"effects", Dict{{"battle", Dict{{"enemy_name", "褚汲"}}}}}};
    // The label says a sword is held, yet in the joined text the actor pushes with a hand and then
    // grips the claws. No sword appears in either half, so a finding is expected.
    EXPECT_FALSE(
        sword_label_contradictions(
            "持剑逼出石螯", "{actor}伸手去推那石蟹。{actor}扣住褚汲的蟹钳将它翻了个身。", duel)
            .empty());
    // The one change from the check above is 持剑去拨 in place of 伸手去推. A sword held in the opening is
    // enough, even though the duel is still won with bare hands.
    EXPECT_TRUE(
        sword_label_contradictions(
            "持剑逼出石螯", "{actor}持剑去拨那石蟹。{actor}扣住褚汲的蟹钳将它翻了个身。", duel)
            .empty());
    // A label that mentions no sword gives this check nothing to hold the story to, so a hand
    // pushing the crab stands.
    EXPECT_TRUE(
        sword_label_contradictions("伸手逼出石螯", "{actor}伸手去推那石蟹。", duel).empty());
    // Sword intent counts like a drawn blade: "以剑意和歌切磋" is refused because the result has the
    // actor merely steady the mind, with no sword or intent in it.
    EXPECT_FALSE(
        sword_label_contradictions("以剑意和歌切磋", "{actor}凝神稳住心神，不为歌声所动。", duel)
            .empty());
}

// A label's lesson or the attribute it works on is what its choice pays.
TEST(RewardTexts, ReaderKnowsLessonsAndAttributesALabelTells) {
    // The helper puts a reward where a choice keeps it, under "effects", next to a cost of "none".
    // lesson_label_contradictions gets no separate reward argument, so it has to find the payment
    // inside the choice; a reward passed without this wrapping would not be laid out as a choice
    // is.
    auto paying = [](Dict reward) { return Dict{{"cost", "none"}, {"effects", reward}}; };
    const Dict attack = paying(raising("attack"));
    const Dict defense = paying(raising("defense"));
    // Comprehension is what a request for teaching should pay: "请教渡劫" agrees with this choice and
    // is refused with the one that raises defense.
    const Dict learning = paying(raising("comprehension"));
    // Cultivation is the other fitting payment for guidance. "请她指点修行" agrees here and fails on
    // attack, so a lesson label is not tied to a single attribute.
    const Dict cultivating = paying(Dict{{"martial_exp", "small_exp"}});
    // A duel pays under battle and then win, one level deeper than a plain reward. "讨教几招" asks for
    // a bout and agrees with the attack paid there, whereas "演练步法" names footwork and is refused,
    // which shows that the winnings are weighed against the label too.
    const Dict bout{
        {"cost", "none"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", "沧璃"}, {"win", raising("attack")}}}}}};
    // The rows separate learning from doing and from teaching. "请教渡劫" and "观雨悟天" seek insight and
    // fail on defense. "泉中练拳" is practice and agrees with attack. "指点画意", in which the actor does
    // the pointing out, agrees with attack as well, though it shares 指点 with the refused "请她指点修行".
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
    // Each label is read with its choice alone; no result text is involved. The same label may
    // therefore stand in two rows with different verdicts, as "请教渡劫" does, and the payment is what
    // sets them apart.
    for (const auto& c : cases)
        EXPECT_EQ(lesson_label_contradictions(c.label, c.choice).empty(), c.agrees) << c.label;
}

// Another's teaching, one asked for and a cause come to light are lessons: told on a reward of
// another attribute, they need the growth it pays; the actor teaching another is no lesson of
// his. A thing promised is an item, a heart unburdened is 道心, and a body told changed is
// the attribute it tells.
TEST(RewardTexts, ReaderKnowsTeachingsCausesPromisesAndStates) {
    // The free price leaves the lesson to be weighed by the reward. Rows about a paid coach or a
    // banquet in this table build their own priced choice in place, so their spending is covered
    // and is not what fails them.
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // Who makes a promise matters: "赵铁衣…答应为她打一柄剑" promises the actor a sword and fails on attack,
    // while "{actor}答应替他保管木匣" is the actor's own word and agrees. States are read as attributes.
    // "周身如披重甲" needs defense and fails on cultivation; "胸中块垒尽消，道心大进" agrees with initiative raised
    // by 3.0. An item told received can also be met exactly, as the heart_mirror reward does for
    // "多了一面道种心镜".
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
    // The reward mixes a resource with an attribute. "讲了一夜" by itself is refused, so a hundred
    // formation stones do not pay for the lesson and a vitality gain left untold does not either.
    // The second row adds "筋骨更见强健", which tells the 2.0 points of vitality, and then agrees with
    // this same Dict.
    const Dict tide_lesson = Dict{{"formation_stone", 100}, {"stats", Dict{{"vitality", 2.0}}}};
    // The direction of the teaching is tested through the names. "沧角讲解潮信" teaches the actor and
    // needs comprehension, cultivation or a growth told. "教了她一手稳妥的攀崖身法" has the actor teach 花小满,
    // and "韩烈…抱拳说受教了" has him thank the actor, so both agree with rewards that pay no insight. The
    // origin of a bell told at length, "铜铃的来历", is a tale and agrees as well.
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
    // Buying herbs at a fair price needs this cost: "按公道价收下阿芷的药草" fails when free and agrees here.
    // Taking them on credit, "赊下", is accepted free, because the story settles the debt out of the
    // resale.
    const Dict low_price{{"cost", "low"}};
    // The hired coach is paid for, so the row does not fail on its price. It fails because
    // "先把她的快剑拆熟了" tells a skill learned while the reward is spirit stones.
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    // What is resold has to have come to hand. "把没人要的法幡收拢带走" does so and its sale agrees on a free
    // choice; "请钟知音辨出真琴，转手卖给识货的藏家" tells no way the zither became the actor's and is refused. When
    // the collector bids for it himself and thanks the actor with stones, the sum is a gift and
    // agrees.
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
    // The lambda builds a free duel in which the win text is the one thing that varies, so two
    // rows can share a label and a result and still differ in how the fight ends. The enemy's name
    // stays the same throughout, even in rows whose story names someone else.
    const auto duel = [](const char* won) {
        return Dict{
            {"cost", "none"},
            {"effects", Dict{{"battle", Dict{{"enemy_name", "褚汲"}, {"story_win_text", won}}}}}};
    };
    // The deed may be shown in either text. "持剑逼出石螯" is met by 持剑 in the result, "拔剑拦人" by 一剑 in
    // the win. The tool has to fit as well: "劈散毒瘴" fails when the miasma is burnt away by
    // talismans, and "回身扫灭蚁群" agrees once the win says 回身扫开. A sword named merely as replaced,
    // "以酒代剑", asks for no blade.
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
    // The result and the choice go in separately here, unlike the joined text given to
    // sword_label_contradictions, so the win has to be taken from the battle inside the choice.
    for (const auto& c : cases)
        EXPECT_EQ(drawn_sword_contradictions(c.label, c.result, c.choice).empty(), c.agrees)
            << c.label << " / " << c.result;
}

// A thing turned up is an item; a candidate's ware kept is no part of a recruit offer; the
// actor's guard shaken apart is a harm the choice must take.
TEST(RewardTexts, ReaderKnowsThingsTurnedUpWaresKeptAndGuardsShaken) {
    const Dict free_choice{{"cost", "none"}};
    // Taking in a candidate pays the candidate and nothing he carries. "收下来人的新剑" is refused with
    // this reward, "看过来人新打的剑" agrees because the sword is merely looked at, and "收下来人的拜帖" agrees
    // because a visiting card is no ware.
    const Dict recruit{{"recruit", Dict{{"roll_mode", "xunyuan_normal"}}}};
    const Teller scribe{false, "沈砚秋"};
    // An accessory covers the inkstone that turns up on her desk, "案头多了一方好砚". The identical
    // sentence is refused with raising("speed"), so the thing itself has to be in the reward even
    // when the story does not say who gave it.
    const Dict inkstone{{"accessory", Dict{{"family", 1}}}};
    // Handing a thing on undoes the gain: "换下鲛绡" fails on attack, while "换下鲛绡送交器堂" with the same
    // reward agrees. The same verb can mean removal, as in "换下发烫的灵石重排阵位", which agrees. A shaken
    // guard, "护体灵气震散", is refused on a free choice that pays funds and accepted when the reward
    // lowers defense by 1.0.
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
    // "来回" and "一路" open a thought that a growth used to close. "一路手足并用" as an ending is refused,
    // and the same words followed by "身法越发灵便" agree with speed. "一路走到北林最深处的冷杉下" arrives somewhere
    // and "一路无人掉队" tells an outcome, so both close properly. The first row also shows that the
    // settlement sentence after the lead-in does not count as its ending.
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

// Growth told far behind its attribute's word, or a state of it told settled, is a promise of
// that attribute as much as a near growth word.
TEST(RewardTexts, ReaderKnowsGrowthToldFarBehindOrSettled) {
    const Dict free_choice{{"cost", "none"}};
    // The lamp rows share this price and the phrase "花灵石请符", so the spending is covered. "心境安定"
    // then fails on comprehension and agrees with initiative, and seeing "绿焰的来由" in its place
    // agrees with comprehension.
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    // Distance does not free a growth word from its attribute: "筋骨也在井边寒气里熬得更健" still needs
    // vitality. A word closer by takes precedence, so "众人的守势…更稳" agrees with defense although 身法
    // opens the sentence. Insight depends on what is worked out: "推出其中火理" is a principle and fails
    // on speed, but "推出末篇藏在古寺" finds a place and agrees with vitality. Two bare endings for one
    // attribute, "身法见长…步法见长", are refused even when speed is paid.
    expect_readings({
        {"{actor}趁他喘息时参读碑文，才知井中镇着的是一头吃人的老妖，筋骨也在井边寒气里熬得更健。",
         raising("comprehension"), free_choice, result, false},
        {"{actor}趁他喘息时参读碑文，才知井中镇着的是一头吃人的老妖，筋骨也在井边寒气里熬得更健。",
         raising("vitality"), free_choice, result, true},
        {"{actor}趁他喘息时参读碑文，才知井中镇着的是一头吃人的老妖，见识也长了几分。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}花灵石请符镇住灯座，寒意尽散，心境安定。", raising("comprehension"), low_price,
         result, false},
        {"{actor}花灵石请符镇住灯座，寒意尽散，心境安定。", raising("initiative"), low_price,
         result, true},
        {"{actor}花灵石请符镇住灯座，寒意尽散，看出了绿焰的来由。", raising("comprehension"),
         low_price, result, true},
        {"{actor}散去浮气重聚真元，根基更厚，筋骨随之增强。", raising("attack"), free_choice,
         result, false},
        {"{actor}散去浮气重聚真元，根基更厚，筋骨随之增强。", raising("vitality"), free_choice,
         result, true},
        {"{actor}散去浮气重聚真元，根基更厚。", raising("attack"), free_choice, result, true},
        // A word grown by degrees.
        {"{actor}以掌风把毒瘴扇回沼面，掌风越扇越沉。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}替泉翁挑着石料一趟趟往返于山道，身法越走越轻快。", raising("speed"), free_choice,
         result, true},
        {"{actor}以掌风把毒瘴扇回沼面，看出瘴气随风回卷的走向。", raising("comprehension"),
         free_choice, result, true},
        // Another's word nearer the growth takes it.
        {"{actor}运起身法绕到阵后，众人的守势也在一阵阵鼓声里更稳。", raising("defense"),
         free_choice, result, true},
        // An insight read out of a text pays 悟性 or cultivation.
        {"{actor}对着玉简诵完全篇，读出几处从前没留意的字眼。", raising("vitality"), free_choice,
         result, false},
        {"{actor}对着玉简诵完全篇，读出几处从前没留意的字眼。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}拓下印文，读出祖师立宗时的心法要旨。", reward_of("martial_exp", "small_exp"),
         free_choice, result, true},
        {"{actor}与郑伯同翻旧账，读出两宗往来的古法。", raising("defense"), free_choice, result,
         false},
        {"{actor}与郑伯同翻旧账，读出两宗守山的古法，守御见长。", raising("defense"), free_choice,
         result, true},
        {"{actor}搬来梯子抄录钟上的铭文，读出一段开山时的旧事。", raising("vitality"), free_choice,
         result, true},
        {"{actor}指出丹方里一味辅药可以减半，霞如绮托人送来一封谢帖，细述了新丹的炼法。",
         raising("speed"), free_choice, result, false},
        {"{actor}指出丹方里一味辅药可以减半，霞如绮托人捎来口信，说新丹已经炼成。",
         raising("speed"), free_choice, result, true},
        {"{actor}跟着灵雀寻到晶屑所在，识得玄晶矿相。", raising("initiative"), free_choice, result,
         false},
        {"{actor}跟着灵雀寻到晶屑所在，一路不急不躁，道心更定。", raising("initiative"),
         free_choice, result, true},
        // The spirit sense grown is the mind's growth.
        {"{actor}护住心神不被千年记忆冲散，出来时神识比往日坚固了许多。", raising("speed", 3),
         free_choice, result, false},
        {"{actor}护住心神不被千年记忆冲散，出来时神识比往日坚固了许多。", raising("initiative", 3),
         free_choice, result, true},
        {"{actor}护住心神不被千年记忆冲散，一圈圈疾退而出，进退间轻灵了许多。", raising("speed", 3),
         free_choice, result, true},
        {"{actor}以神识探遍宝船，把船纹与灯号一一记下。", raising("speed"), free_choice, result,
         true},
        {"{actor}记下火中晨露的纹路，推出其中火理。", raising("speed"), free_choice, result, false},
        {"{actor}记下火中晨露的纹路，推出其中火理，悟性见长。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}记下火中晨露的纹路，又添柴压火熬了一夜。", raising("speed"), free_choice, result,
         true},
        {"{actor}与季长庚核对残经，推出末篇藏在古寺。", raising("vitality"), free_choice, result,
         true},
        {"{actor}逐株辨药补记入账，认得几味生僻灵草。", raising("vitality"), free_choice, result,
         false},
        {"{actor}逐株辨药补记入账，搬了一整日药筐。", raising("vitality"), free_choice, result,
         true},
        {"{actor}记下潮时，推出潮声变调的规律，宗门赏下玄晶。",
         Dict{{"recruit_jade", 20}, {"stats", Dict{{"attack", 2.0}}}}, free_choice, result, false},
        {"{actor}在裂口外守了一日，看清开合的规律。", reward_of("recruit_jade", 10), free_choice,
         result, false},
        {"{actor}每走十步折竹作记，看出幻阵绕圈的规律，走了出去，悟性见长。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}在裂口外守了一日，看准裂口合拢前拾回几粒玄晶。", reward_of("recruit_jade", 10),
         free_choice, result, true},
        {"{actor}绕阵门走了三圈，看出雾气流转的门道。", raising("speed"), free_choice, result,
         false},
        {"{actor}绕阵门走了三圈，看着雾气随身流转，脚下越走越轻。", raising("speed"), free_choice,
         result, true},
        // A thing traded comes to hand.
        {"{actor}请宋墨以一张护身符换墨，符成灵光护体。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}以墨为酬请宋墨当面画符，看清运笔之序，悟性见长。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}替行商以一张旧图换回十枚玄晶，收进宗门库房。", reward_of("recruit_jade", 10),
         free_choice, result, true},
        // The same growth told twice is one a layer added beside the story's own.
        {"{actor}请沧角讲解潮信，随它踏着潮头走了几趟，{actor}身法见长，又踩着潮头往返滩涂，步法"
         "见长。",
         raising("speed"), free_choice, result, false},
        {"{actor}请沧角讲解潮信，随它看了半日江口的潮起潮落，又踩着潮头往返滩涂，步法见长。",
         raising("speed"), free_choice, result, true},
        {"{actor}守着灵竹，心境澄明，道心更定。", raising("initiative"), free_choice, result, true},
        // A word honed is that attribute grown.
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("defense"), free_choice,
         result, false},
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("attack"), free_choice,
         result, true},
        {"{actor}把符线引进护山阵焚化，顶住阵光的反震，守势更稳。", raising("defense"), free_choice,
         result, true},
        {"{actor}对着玉简一口气诵完全篇，气息绵长不乱，胸腹间暖意融融，体魄更健。",
         raising("vitality"), free_choice, result, true},
    });
}

// A sect token or formation stone used up for a deed is a price no choice asks.
TEST(RewardTexts, ReaderKnowsTokensNoChoiceAsks) {
    // A medium price pays for hiring the elder and still does not cover the sect token spent in
    // "以宗门令镇住古印", which is why the first row fails on a choice that does cost something.
    const Dict medium_price{{"cost", "medium"}};
    const Teller result;
    // The token may appear as a payment instead: "宗门记功赏下宗门令" agrees with the aptitude jade in the
    // reward. Direction matters for formation stones too. "他临别以阵法石相赠" is a gift from 骆玄岩 matched
    // by the 50 stones paid, so it is no outlay of the actor's and agrees on a free choice.
    expect_readings({
        {"{actor}请来长老以宗门令镇住古印，岩生趴在坛下冲来人点了点头。",
         reward_of("aptitude_jade", 10), medium_price, result, false},
        {"{actor}花灵石请来长老镇住古印，岩生趴在坛下冲来人点了点头，宗门记功赏下宗门令。",
         reward_of("aptitude_jade", 10), medium_price, result, true},
        {"{actor}陪骆玄岩在碑前守了一日，他临别以阵法石相赠。", reward_of("formation_stone", 50),
         Dict{{"cost", "none"}}, Teller{false, "骆玄岩"}, true},
    });
}

// A force that mounts as the deed goes on tells its attribute raised, by any of its words.
TEST(RewardTexts, ReaderKnowsAForceThatMounts) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The pattern is one verb repeated around 越, as in "掌风越扇越沉" and "身法越走越轻快". The noun before it
    // picks the attribute, palm wind for attack and movement for speed, so the first row fails on
    // comprehension although the text holds none of the usual growth words such as 见长 or 大进.
    expect_readings({
        {"{actor}以掌风把毒瘴扇回沼面，掌风越扇越沉。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}以掌风把毒瘴扇回沼面，掌风越扇越沉。", raising("attack"), free_choice, result,
         true},
        {"{actor}以掌风把毒瘴扇回沼面，看清了瘴气随风回卷的路数，悟性见长。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}沿着山泉来回走了几趟，身法越走越轻快。", raising("speed"), free_choice, result,
         true},
    });
}

// A growth word far from its attribute and the mind's sense grown tell growth too; one growth
// told twice is garbled.
TEST(RewardTexts, ReaderKnowsGrowthFarFromItsWordTheMindsSenseAndGrowthTwice) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The sentence is shared by two rows so that the reward is the one difference between them.
    // Its growth word 健 stands at the very end, well behind 筋骨, and comprehension is the tempting
    // wrong answer because the sentence opens with reading a stele.
    const char* const well = "{actor}参读碑文，才知井中镇着老妖，筋骨也在井边寒气里熬得更健。";
    // Spirit sense, 神识, is counted with the mind: told as "坚固了许多" it fails on speed and agrees
    // with initiative. The opening 护住心神 is a guard held and not a growth, as the row shows that
    // keeps it, ends on lighter feet and agrees with speed.
    const char* const ring = "{actor}护住心神不被千年记忆冲散，出来时神识比往日坚固了许多。";
    // One of the texts is written as two adjacent literals, which the compiler joins without a
    // gap, so the reader sees "{actor}身法见长" unbroken. It tells the same attribute grown twice with
    // the same ending and is refused although speed is paid. "心境澄明，道心更定" names one attribute by
    // two words and in two ways, and agrees.
    expect_readings({
        {well, raising("comprehension"), free_choice, result, false},
        {well, raising("vitality"), free_choice, result, true},
        {"{actor}参读碑文，才知井中镇着老妖，悟性见长。", raising("comprehension"), free_choice,
         result, true},
        {ring, raising("speed", 3), free_choice, result, false},
        {ring, raising("initiative", 3), free_choice, result, true},
        {"{actor}护住心神不被千年记忆冲散，出来时双脚轻若无物。", raising("speed", 3), free_choice,
         result, true},
        // One growth told twice by two endings is garbled; a state beside it is not.
        {"{actor}请沧角讲解潮信，又随它在江口走了几趟，{actor}"
         "身法见长，又踩着潮头往返滩涂，步法见长。",
         raising("speed"), free_choice, result, false},
        {"{actor}请沧角讲解潮信，随它下到江口迎着潮水，又踩着潮头往返滩涂，步法见长。",
         raising("speed"), free_choice, result, true},
        {"{actor}守着灵竹，心境澄明，道心更定。", raising("initiative"), free_choice, result, true},
    });
}

// A growth honed with the deed before its attribute, and a mood settled in a word of its own.
TEST(RewardTexts, ReaderKnowsAGrowthHonedAndAMoodSettled) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // In "反震之力磨砺了出手" the growth verb stands before the attribute, the reverse of the usual order,
    // and still belongs to 出手, so attack agrees and defense fails. "出手压住反震之力" keeps the noun
    // without the honing and agrees with defense. The mood rows work alike: "心绪随笔锋沉静下来" needs
    // initiative, and a day of sitting still tells no growth.
    expect_readings({
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("defense"), free_choice,
         result, false},
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("attack"), free_choice,
         result, true},
        {"{actor}把符线引进护山阵焚化，出手压住反震之力，阵光渐稳。", raising("defense"),
         free_choice, result, true},
        {"{actor}把残页工工整整誊抄入册，心绪随笔锋沉静下来。", raising("speed"), free_choice,
         result, false},
        {"{actor}把残页工工整整誊抄入册，心绪随笔锋沉静下来。", raising("initiative"), free_choice,
         result, true},
        {"{actor}把残页工工整整誊抄入册，一坐便是一整日。", raising("speed"), free_choice, result,
         true},
    });
}

// A label set before its story as a sentence, and the story telling that deed again.
TEST(RewardTexts, ReaderKnowsALeadSentenceToldTwice) {
    const Dict high_price{{"cost", "high"}};
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The jade told in both crane rows is covered by recruit_jade here, and the outlay 出资 by the
    // high price. With reward and cost the same for both, the refused row can fail only on its
    // wording.
    const Dict jade{{"recruit_jade", 20}, {"stats", Dict{{"defense", 2.0}}}};
    // The button text stands as a first sentence, and the story after it should move on.
    // "出资换晶。出资换下鹤群衔来的玄晶" repeats the deed and is refused; "鹤群衔来的玄晶尽数换下" tells its outcome and
    // agrees. The buyer rows pay nothing and cost nothing, so the repetition "假扮买家。他假扮买家" is
    // enough by itself to bring a finding.
    expect_readings({
        {"{actor}出资换晶。出资换下鹤群衔来的玄晶，玄翎领着鹤群移去了远峰。", jade, high_price,
         result, false},
        {"{actor}出资换晶。鹤群衔来的玄晶尽数换下，玄翎领着鹤群移去了远峰。", jade, high_price,
         result, true},
        {"{actor}假扮买家。他假扮买家进了丹坊内堂，幕后主使终于现身。", Dict(), free_choice, result,
         false},
        {"{actor}假扮买家。丹坊内堂的帘子一挑，幕后主使终于现身。", Dict(), free_choice, result,
         true},
    });
}

// A growth told with no one named right after another's reaction reads as theirs; after
// another's lesson it is the actor's.
TEST(RewardTexts, ReaderKnowsAGrowthThatReadsAsAnothers) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // Kept as one Dict because the two rows about the merchant pay the same. The cultivation they
    // tell is really paid, so the first of them fails on whose growth it seems to be and not on
    // the amount.
    const Dict medium_exp = reward_of("martial_exp", "medium_exp");
    // Naming the actor again is what settles the owner: "封岳拱手道谢，道心更宽" reads as the growth of 封岳
    // and is refused, and "封岳拱手道谢，{actor}道心更宽" agrees with the same reward. A correction received
    // is different. After "程云篆当众点出其中三处可改之处" the bare "守御之法更熟" belongs to the pupil, so it agrees
    // without the actor's name.
    expect_readings({
        {"{actor}回信谢过商会的诚意，商会掌柜大为感佩，修为大涨。", medium_exp, free_choice, result,
         false},
        {"{actor}回信谢过商会的诚意，商会掌柜大为感佩，{actor}也静下心来修行数日，修为有所长进。",
         medium_exp, free_choice, result, true},
        {"{actor}放封岳一行过山，封岳拱手道谢，道心更宽。", raising("initiative"), free_choice,
         result, false},
        {"{actor}放封岳一行过山，封岳拱手道谢，{actor}道心更宽。", raising("initiative"),
         free_choice, result, true},
        {"{actor}上台演示了一式护身术法，程云篆当众点出其中三处可改之处，守御之法更熟。",
         raising("defense"), free_choice, Teller{false, "程云篆"}, true},
    });
}

// A mind settled ("心境安定") is 道心 told grown; one that stays unshaken is not.
TEST(RewardTexts, ReaderKnowsAMindSettled) {
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    // The low price covers the talisman in all three rows. "心境安定" tells a mind come to rest, which
    // needs initiative, while "心境不乱" tells one that did not waver and leaves the reward free to
    // pay the comprehension earned by recognising the old talisman.
    expect_readings({
        {"{actor}花灵石请符镇住灯座，寒意尽散，心境安定。", raising("comprehension"), low_price,
         result, false},
        {"{actor}花灵石请符镇住灯座，寒意尽散，心境安定。", raising("initiative"), low_price,
         result, true},
        {"{actor}花灵石请符镇灯，心境不乱，认出灯座下的旧符。", raising("comprehension"), low_price,
         result, true},
    });
}

// Steps told lighter are 身法 grown; a blade's intent handed over is 攻击 given.
TEST(RewardTexts, ReaderKnowsStepsToldLighterAndAnIntentHandedOver) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The growth comes after another person has left as a breeze: "程故山化作清风绕身三匝而去，步法轻了几分". It is
    // still taken as the actor's, so speed agrees and attack is refused.
    const char* const lighter = "{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去，步法轻了几分。";
    // Nothing here says that the actor grew; a gift of "一缕刀意" is all there is. A blade's intent
    // counts as attack handed over, so the sentence fails on speed and agrees with attack.
    const char* const intent = "{actor}寻到关隘下的遗骨好生安葬，程故山临散前将一缕刀意相赠。";
    // The two rows written out in full show texts that do fit the rewards refused above: growing
    // force in the strike for attack, and three days of running about the pass for speed. The
    // second tells no growth at all, and the reader accepts that silence.
    expect_readings({
        {lighter, raising("attack"), free_choice, result, false},
        {lighter, raising("speed"), free_choice, result, true},
        {"{actor}替先辈认下旧怨，出手之力反倒长了几分，程故山化作清风绕身三匝而去。",
         raising("attack"), free_choice, result, true},
        {intent, raising("speed"), free_choice, result, false},
        {intent, raising("attack"), free_choice, result, true},
        {"{actor}寻到关隘下的遗骨好生安葬，在关隘上下奔走了三日，程故山临散前深深一拜。",
         raising("speed"), free_choice, result, true},
    });
}

// "看在眼里" with what the actor took from it cut away leaves the lead hanging.
TEST(RewardTexts, ReaderKnowsALeadLeftHanging) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // "看在眼里" has to lead to something the actor took from the sight. Followed by "出手之力也为之一振" it
    // agrees with attack; followed by the painting alone it is refused. The last row drops the
    // phrase and keeps the painting, and agrees with speed, so the scenery is not what fails.
    expect_readings({
        {"{actor}停舟让他画完，温书白收笔如剑出鞘，{actor}看在眼里，画上的小舟与明月，她看了很久。",
         raising("speed"), free_choice, result, false},
        {"{actor}停舟让他画完，温书白收笔如剑出鞘，{actor}看在眼里，出手之力也为之一振。",
         raising("attack"), free_choice, result, true},
        {"{actor}停舟让他画完，温书白收笔后把画举给她看，画上的小舟与明月，她看了很久。",
         raising("speed"), free_choice, result, true},
    });
}

// Three kinds of reading share this table: gifts the actor makes from his own means on a free
// choice, rebuffs and other harms a free choice does not take, and insights or gains told in
// phrases the earlier tables do not use. Most refused rows are followed by a version that tells
// the same scene in agreement with the same reward.
TEST(RewardTexts, ReaderKnowsOfferingsThrowsBackAndInsightsInOtherWords) {
    const Dict free_choice{{"cost", "none"}};
    const Dict low_price{{"cost", "low"}};
    const Teller result;
    // The reward holds three resources and no attribute, and it lowers nothing. "被镜光弹出湖面" is a
    // rebuff that a free choice does not take and fails, while "被镜光送回岸边" tells a gentle return and
    // agrees. Both rows end with the settlement sentence, so its presence does not decide the
    // matter.
    const Dict mirror{{"funds", "medium_reward"}, {"formation_stone", 100}, {"recruit_jade", 20}};
    // Whose goods are given decides the cost: "奉上旧约的渡礼" spends the actor's gift and fails when
    // free, "替船家呈上" delivers the boatman's and agrees, and the labels follow the same split. A
    // share promised must fit the payment, so "今年的收成分她两成" fails on cultivation and agrees with
    // funds. Goods delivered to the sect, "交予宗门库房", fail on an attribute alone, but jade put in
    // store agrees when jade is paid.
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
        {"{actor}留柏青阳在山中小住，二人闲来论剑。", raising("vitality"), free_choice, result,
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

// A priced choice's story tells the outlay; a deed that spends nothing leaves the price untold.
TEST(RewardTexts, ReaderKnowsAPriceTheStoryNeverSpends) {
    const Dict medium{{"cost", "medium"}};
    // The jade price is told by the jade leaving the actor's hands: "替来人洗髓试道" does not mention it
    // and is refused, and adding 倾玄晶 before the same deed is enough.
    const Dict jade{{"cost", "none"}, {"jade_cost", 20}};
    // Years must be named as spent. "以精元催动剑意" speaks of essence and is refused; with "耗去寿元" in
    // front the rest of the sentence can stay as it is.
    const Dict years{{"cost", "none"}, {"lifespan_cost", true}};
    const Dict free_choice{{"cost", "none"}};
    // This cost is accepted with no spending told: "以本命灵力祭炼器胚七日七夜" mentions neither stones nor a
    // purchase and still agrees. A cost that is not "none" does not therefore always call for a
    // told outlay.
    const Dict premium{{"cost", "equipment_premium"}};
    // There is no reward column, because the check runs from the price to the story: it asks
    // whether something charged is told. That is the opposite direction from contradictions, where
    // spending told without a price is what fails.
    const struct {
        const char* text;
        // Each row refers to one of the Dicts declared above and keeps no copy, so altering one of
        // them alters every row that names it, and those Dicts have to stay in scope for as long
        // as the table is read.
        const Dict& choice;
        bool agrees;
    } cases[] = {
        {"{actor}提气纵身从岩生头顶越过，落地时岩生低吼一声，算是认可。", medium, false},
        {"{actor}花一笔灵石购来轻身丹服下，提气纵身从岩生头顶越过。", medium, true},
        {"{actor}推开石门入内，先贴上高价购来的破禁符，和袁苍合力一推。", medium, true},
        {"{actor}请两宗长老当面公断，青魇得以洗清冤屈。", medium, false},
        {"{actor}出资雇来几名散修，一同护住青魇迎敌。", medium, true},
        {"{actor}派弟子挑泉水送上万兽山，袁苍大喜。", medium, false},
        {"{actor}拾起满地花瓣铺在卵旁，卵息平复。", medium, false},
        {"{actor}替来人洗髓试道，说清了入门的条件。", jade, false},
        {"{actor}倾玄晶替来人洗髓试道，说清了入门的条件。", jade, true},
        {"{actor}以精元催动剑意，与池中剑影斗了一夜。", years, false},
        {"{actor}耗去寿元，以精元催动剑意，与池中剑影斗了一夜。", years, true},
        {"{actor}提气纵身从岩生头顶越过。", free_choice, true},
        {"{actor}以本命灵力祭炼器胚七日七夜，法器与心神相通。", premium, true},
    };
    // Outlay can be told in several ways that the rows accept at a medium price: stones paid,
    // "高价购来的破禁符" used in the scene, or "出资雇来几名散修". Sending pupils with spring water or gathering
    // fallen petals costs the actor nothing and leaves the price untold.
    for (const auto& c : cases)
        EXPECT_EQ(untold_outlay_contradictions(c.text, c.choice).empty(), c.agrees) << c.text;
}

// A thing of the actor's own given away on a free choice is spent; one made on the spot is not.
TEST(RewardTexts, ReaderKnowsTheActorsOwnThingsGivenAway) {
    const Dict free_choice{{"cost", "none"}};
    // The last row reads the gift of cold-dispelling pills again at this price, where it agrees;
    // the same phrase on a free choice opens the table and is refused. The pills are thus allowed
    // as soon as the choice takes something.
    const Dict medium{{"cost", "medium"}};
    const Teller result;
    // Cultivation pays for neither pills nor any other item, and it raises no attribute that the
    // pill rows could clash with. Their verdicts turn on where the pills came from.
    const Dict exp = reward_of("martial_exp", "medium_exp");
    // Making or gathering the gift in the scene is what clears it. "就地以纯阳灵力炼出一瓶驱寒丹留下" and
    // "就地采来几味养伤灵药" agree, while the same goods simply left or given fail. Food works alike:
    // "留下半月的清水干粮" is refused, and water carried from the stream with herbs picked on the way is
    // accepted. Leaving a word behind, "留下一句话", costs nothing.
    expect_readings({
        {"{actor}留下一瓶驱寒丹退出冰窟，次日再来时药瓶已空。", exp, free_choice, result, false},
        {"{actor}就地以纯阳灵力炼出一瓶驱寒丹留下，退出冰窟。", exp, free_choice, result, true},
        {"{actor}赠给沧璃几味养伤灵药，她领{actor}踏着潮头走了一程。", raising("speed"),
         free_choice, result, false},
        {"{actor}就地采来几味养伤灵药赠给沧璃。", raising("speed"), free_choice, result, true},
        {"{actor}留下一叠护城符箓告辞，萧长宁在城头行了一个军礼。", raising("defense"), free_choice,
         result, false},
        {"{actor}连夜画了一叠护城符箓留下告辞。", raising("defense"), free_choice, result, true},
        {"{actor}分出一粒次丹赠给那少女，道心更宽。", raising("initiative"), free_choice, result,
         false},
        {"{actor}留下一句话便走了。", raising("initiative"), free_choice, result, true},
        {"{actor}给冯画屏留下半月的清水干粮，她头也不抬地道了声谢。",
         reward_of("formation_stone", 30), free_choice, result, false},
        {"{actor}从山涧挑来清水、采来野菜，给冯画屏备足半月的吃食。",
         reward_of("formation_stone", 30), free_choice, result, true},
        {"{actor}留下一瓶驱寒丹退出冰窟。", exp, medium, result, true},
    });
}

// A discourse held beside a deed of another attribute, with no growth told, tells a 悟性 the
// reward does not raise; a guard or a spirit told grown is that attribute.
TEST(RewardTexts, ReaderKnowsADiscourseBesideAnotherGrowth) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // A principle discussed is a lesson, a topic merely mentioned is not: "谈及草木枯荣之理" fails on
    // vitality and "谈及草木枯荣" agrees, one character apart. Talk that is refused, "论道会上不宜动武", tells
    // none. A protective light grown on the body, "结成一层护体灵光", speaks for defense and fails on
    // vitality, but one raised to shield another, "撑起护体灵光替金团挡下", is a deed and agrees.
    expect_readings({
        {"{actor}请芮无尘坐下论道，随手以指作剑与之过了几招，谈罢飘然而去。", raising("attack", 2),
         free_choice, result, false},
        {"{actor}请芮无尘过招，他随手以指作剑与之过了几招，他飘然而去。", raising("attack", 2),
         free_choice, result, true},
        {"{actor}与苏晚晴同舟而下，一路谈及草木枯荣之理，上岸后又陪她攀崖采药。",
         raising("vitality"), free_choice, result, false},
        {"{actor}与苏晚晴同舟而下，一路谈及草木枯荣，上岸后又陪她攀崖采药。", raising("vitality"),
         free_choice, result, true},
        {"{actor}隔镜向凌照问道，听她讲镜花水月之理，悟性大进。", raising("comprehension", 2),
         free_choice, result, true},
        {"{actor}说论道会上不宜动武，霍霆安爽快应下改日再比。", raising("vitality"), free_choice,
         result, true},
        {"{actor}以雷纹之理让雷种归于天地，雷泽重现清明。", raising("vitality"), free_choice,
         result, true},
        {"{actor}记下火中晨露的纹路，推出其中火理。", raising("speed"), free_choice, result, false},
        {"{actor}记下火中晨露的纹路，又随火苗起落腾挪半夜，身形轻快。", raising("speed"),
         free_choice, result, true},
        {"{actor}记下潮时，推出潮声变调的规律，宗门赏下玄晶。", raising("attack", 2), free_choice,
         result, false},
        {"{actor}从剑痕推出洞府所在，柳如烟收起玉簪。", raising("vitality"), free_choice, result,
         true},
        {"{actor}当场试服一粒，霞如绮记下药效，丹力在周身结成一层护体灵光。", raising("vitality"),
         free_choice, result, false},
        {"{actor}当场试服一粒，霞如绮记下药效，丹力护着周身化开，筋骨渐强。", raising("vitality"),
         free_choice, result, true},
        {"{actor}撑起护体灵光替金团挡下一道余雷。", raising("vitality"), free_choice, result, true},
        {"{actor}护住心神不被记忆冲散，出来时神识比往日坚固了许多。", raising("speed", 3),
         free_choice, result, false},
        {"{actor}护住心神不被记忆冲散，出来时神识比往日坚固了许多。", raising("initiative", 3),
         free_choice, result, true},
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("defense"), free_choice,
         result, false},
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("attack"), free_choice,
         result, true},
        {"{actor}参读碑文，才知井中镇着老妖，筋骨也在井边寒气里熬得更健。",
         raising("comprehension"), free_choice, result, false},
        {"{actor}参读碑文，才知井中镇着老妖，也读懂了碑上几处镇妖的门道。",
         raising("comprehension"), free_choice, result, true},
        {"{actor}以掌风把毒瘴扇回沼面，掌风越扇越沉。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}随剑鸣出剑，剑路顺了三分，道心更定。", raising("initiative"), free_choice, result,
         false},
        {"{actor}随剑鸣出剑，剑路顺了三分。", raising("attack"), free_choice, result, true},
        {"{actor}散去浮气重聚真元，根基更厚，筋骨随之增强。", raising("attack"), free_choice,
         result, false},
        {"{actor}散去浮气重聚真元，根基更厚。", raising("attack"), free_choice, result, true},
    });
}

// restated_label_contradictions looks at nothing but a label and a text, with no reward or price,
// and asks whether the story tells its opening deed again. The catalogue test applies it to both
// the result and the route text of a choice.
TEST(RewardTexts, ReaderKnowsALabelToldAgainAfterItsLeadIn) {
    // A named type with pointers alone suffices here, since each string is a literal that lives as
    // long as the program and a row owns nothing.
    struct Case {
        const char* label;
        const char* text;
        bool agrees;
    };
    // Repeating the deed differs from repeating its object. "压住炉火。以掌力压低炉火" says the action again
    // and is refused, while "追查怪雾。怪雾顺着田沟流向山后" and "替她寻灯油。她说灯油须用" pick up the noun to carry on and
    // agree. The last row has no opening sentence made of its label, and so nothing that could be
    // told twice.
    const Case cases[] = {
        {"压住炉火", "{actor}压住炉火。以掌力压低炉火，烬砂随之落回炉底。", false},
        {"压住炉火", "{actor}压住炉火。掌力一沉，烬砂随之落回炉底。", true},
        {"出资换晶", "{actor}出资换晶。出资换下鹤群衔来的玄晶。", false},
        {"出资换晶", "{actor}出资换晶。照价付清，鹤群衔来的玄晶尽数换下。", true},
        {"假扮买家", "{actor}假扮买家。他假扮买家进了丹坊内堂。", false},
        {"假扮买家", "{actor}假扮买家。他混进丹坊内堂。", true},
        {"追查怪雾", "{actor}追查怪雾。怪雾顺着田沟流向山后。", true},
        {"替她寻灯油", "{actor}替她寻灯油。她说灯油须用峰下寒潭里的千年灵脂熬成。", true},
        {"随他夜探水牢", "{actor}随他夜探水牢。两人潜到水牢外。", true},
        {"重修水口", "{actor}把田间水口重新砌牢。", true},
    };
    // The label always appears inside the refused texts after {actor}, so printing the text alone
    // is enough to find the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(restated_label_contradictions(c.label, c.text).empty(), c.agrees) << c.text;
}

// A thing come to be known ("识得玄晶矿相") is an insight like one understood.
TEST(RewardTexts, ReaderKnowsAThingComeToBeKnown) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // The tables read near phrases apart. "识得玄晶矿相" is a thing learned and needs comprehension,
    // "始终不曾跟丢" is a chase kept up and agrees with initiative. "心魔作祟" stirs and fails on a free
    // choice, "心魔无从下手" finds no hold and agrees. Writing down a lecture and mulling it over is a
    // lesson, while copying it out for the elder is a chore that agrees with defense.
    expect_readings({
        {"{actor}跟着灵雀寻到晶屑所在，识得玄晶矿相。", raising("initiative"), free_choice, result,
         false},
        {"{actor}跟着灵雀寻到晶屑所在，识得玄晶矿相。", raising("comprehension"), free_choice,
         result, true},
        {"{actor}跟着灵雀寻到晶屑所在，始终不曾跟丢。", raising("initiative"), free_choice, result,
         true},
        {"{actor}逐株辨药补记入账，认得几味生僻灵草。", raising("vitality"), free_choice, result,
         false},
        {"{actor}逐株辨药补记入账，把药包一包包扎紧。", raising("vitality"), free_choice, result,
         true},
        // A heart demon stirring is a setback the choice no longer takes.
        {"{actor}封住六识强行不听，心魔作祟，熬了一夜才压下。", reward_of("funds", "medium_reward"),
         free_choice, result, false},
        {"{actor}封住六识强行不听，熬了一夜，心魔无从下手。", reward_of("funds", "medium_reward"),
         free_choice, result, true},
        // A blade's intent handed on is 攻击 grown.
        {"{actor}寻到关隘下的遗骨好生安葬，程故山临散前将一缕刀意相赠。", raising("speed"),
         free_choice, result, false},
        {"{actor}寻到关隘下的遗骨好生安葬，程故山临散前将一缕刀意相赠。", raising("attack"),
         free_choice, result, true},
        {"{actor}寻到关隘下的遗骨好生安葬，程故山临散前收起残刀，化作轻风伴{actor}走出了关隘。",
         raising("speed"), free_choice, result, true},
        // Steps grown lighter are 身法's growth.
        {"{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去，步法轻了几分。", raising("attack"),
         free_choice, result, false},
        {"{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去，步法轻了几分。", raising("speed"),
         free_choice, result, true},
        {"{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去。", raising("attack"), free_choice,
         result, true},
        // A lecture mulled over, an old method read out: lessons too.
        {"{actor}边听边记下长老讲义，散课后反复咀嚼。", raising("defense"), free_choice, result,
         false},
        {"{actor}边听边替长老誊录讲义，课后收拾讲堂。", raising("defense"), free_choice, result,
         true},
        {"{actor}与郑伯同翻旧账，读出两宗往来的古法。", raising("defense"), free_choice, result,
         false},
        {"{actor}与郑伯同翻旧账，读出两宗往来的古法。", raising("comprehension"), free_choice,
         result, true},
        {"{actor}与郑伯同翻旧账，理清两宗往来的旧约。", raising("defense"), free_choice, result,
         true},
    });
}

// Carried goods shared out are an expense of the actor's, even when the story does not call them a
// price or a purchase. The word 随身 marks them as his own; goods gathered or made for the occasion
// are a different matter.
TEST(RewardTexts, ReaderKnowsProvisionsHandedOver) {
    const Dict free_choice{{"cost", "none"}};
    // Any price answers for the rations: the sentence refused on a free choice agrees here with no
    // other change, although the story names no spirit stones and no purchase.
    const Dict priced{{"cost", "low"}};
    const Teller result;
    // The first row tells two gifts, rations and a talisman drawn on the spot. The third keeps the
    // talisman alone and agrees, so the rations are what fail. In the medicine rows "随身的伤药" is
    // refused and "采来的灵药" agrees, which turns on the source of the herbs and not on the giving.
    expect_readings({
        {"{actor}把随身干粮分给叶知秋，又当场画了一张护身符箓给她。", raising("initiative"),
         free_choice, result, false},
        {"{actor}把随身干粮分给叶知秋，又当场画了一张护身符箓给她。", raising("initiative"), priced,
         result, true},
        {"{actor}当场画了一张护身符箓给叶知秋，嘱她天黑前离城。", raising("initiative"),
         free_choice, result, true},
        {"{actor}把随身的伤药分给村民。", raising("vitality"), free_choice, result, false},
        {"{actor}把采来的灵药分给村民。", raising("vitality"), free_choice, result, true},
    });
}

// The texts of those choices as they stood, with what their choices paid: each flagged. The
// catalogue test below reads the same choices as they stand now.
TEST(RewardTexts, ReaderFlagsTheTextsThatToldOtherwise) {
    const Dict free_choice{{"cost", "none"}};
    const Dict high_price{{"cost", "high"}};
    const Dict lifespan{{"cost", "none"}, {"lifespan_cost", true}};
    const Teller result;
    // Two payments stand here, jade and 3.0 points of defense. "守御之心更坚" tells the second and
    // nothing tells the first, and the row still agrees: a payment left untold is accepted, unlike
    // a gain told and left unpaid.
    const Dict lamp{{"aptitude_jade", 10}, {"stats", Dict{{"defense", 3.0}}}};
    // One row in this table is meant to agree. The lamp story fits what it pays and costs, and its
    // trouble lies between label and result, which contradictions does not see because it gets one
    // text at a time; the label is checked separately after the table.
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
    // The label promises a fight with the shadow and the result burns incense beside the pool. The
    // lifespan price is told properly, so a finding here has to come from comparing the two deeds.
    // The long result is split into adjacent literals that join without a space.
    EXPECT_FALSE(label_contradictions("燃血与影斗剑",
                                      "{actor}耗去寿元，焚起一炉静心香，守着剑池静照一夜，池水"
                                      "渐平，守御之心更稳。",
                                      lifespan)
                     .empty());
    // This is the label that belongs with the lamp row above. It still speaks of blood while the
    // result feeds the lamp with essence, on a choice that costs nothing.
    EXPECT_FALSE(
        label_contradictions("以血续灯", "{actor}刺破指尖以精粹续灯，灯火未旺。", free_choice)
            .empty());
}

// What a growth clause, dropped when the reward moved, left behind (the h5r1 readings).
TEST(RewardTexts, ReaderKnowsWhatADroppedGrowthLeftBehind) {
    const Dict free_choice{{"cost", "none"}};
    const Teller result;
    // Jade and 2.0 points of defense pay for the mirror row, in which "守御大进" agrees: two points
    // carry a great gain, and the protective light that 凌照 gives is matched by the same attribute.
    const Dict mirror{{"aptitude_jade", 10}, {"stats", Dict{{"defense", 2.0}}}};
    // Order can decide ownership. "他说她比看上去狠，体魄大进" reads as part of what he said and is refused,
    // while "体魄大进，他说她比看上去狠" agrees with the same 2.0 points of vitality. Being driven back,
    // "被雷弧逼退了几回", fails on a free choice that pays stones and agrees when the reward lowers
    // defense by 1.0. Healing is split by its owner: the actor's old wound easing needs vitality,
    // and another's wound treated is a deed that agrees with comprehension.
    expect_readings({
        {"{actor}当场试服一粒，丹力温润绵长，丹力在周身结成一层护体灵光。", raising("vitality"),
         free_choice, result, false},
        {"{actor}当场试服一粒，丹力温润绵长，药力在周身缓缓化开，{actor}体魄见长。",
         raising("vitality"), free_choice, result, true},
        {"{actor}以灵力替许巧稳住阵盘，修成后阵光护身。", reward_of("martial_exp", "small_exp"),
         free_choice, result, false},
        {"{actor}请宋墨以一张护身符换墨，符成灵光护体。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}花重金献上灵玉，凌照赠其一缕镜光护身，守御大进。", mirror, Dict{{"cost", "high"}},
         result, true},
        {"{actor}撑起护体灵光替金团挡下一道余雷，雷籽这才安静下来。", raising("vitality"),
         free_choice, result, true},
        // A weapon's way told smoother is 攻击; watching one is not.
        {"{actor}随剑鸣出剑，剑路顺了三分，道心更定。", raising("initiative"), free_choice, result,
         false},
        {"{actor}随剑鸣出剑，剑路顺了三分，出手之力渐长。", raising("attack"), free_choice, result,
         true},
        {"{actor}先去场边看她连斗两场，悟透那黑袍剑路的快慢，修为亦进。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        // A growth told bare after another's thanks reads as theirs.
        {"{actor}开侧门放封岳一行过山，封岳拱手道谢，道心更宽。", raising("initiative"),
         free_choice, result, false},
        {"{actor}回信谢过商会，商会掌柜大为感佩，修为大涨。",
         reward_of("martial_exp", "medium_exp"), free_choice, result, false},
        {"{actor}开侧门放封岳一行过山，封岳拱手道谢，{actor}道心更宽。", raising("initiative"),
         free_choice, result, true},
        {"{actor}拱手道谢，道心更宽。", raising("initiative"), free_choice, result, true},
        // One attribute told grown twice in the same words; once more in other words is allowed.
        {"{actor}随它踏着潮头走了几趟，{actor}身法见长，又踩着潮头往返滩涂，步法见长。",
         raising("speed"), free_choice, result, false},
        {"{actor}随它看了一回潮起潮落，又踩着潮头往返滩涂，步法见长。", raising("speed"),
         free_choice, result, true},
        {"{actor}守着灵竹，心境澄明，道心更定。", raising("initiative"), free_choice, result, true},
        // Growth in words the others miss: 增强, and a force growing as the deed goes on.
        {"{actor}散去浮气重聚真元，根基更厚，筋骨随之增强。", raising("attack"), free_choice,
         result, false},
        {"{actor}散去浮气重聚真元，根基更厚，筋骨随之增强。", raising("vitality"), free_choice,
         result, true},
        {"{actor}以掌风把毒瘴扇回沼面，掌风越扇越沉。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}以掌风把毒瘴扇回沼面，瘴气尽数退回沼中。", raising("comprehension"), free_choice,
         result, true},
        {"{actor}一趟趟往返于山道，身法越走越轻快。", raising("speed"), free_choice, result, true},
        {"{actor}一趟趟往返于山道，身法越走越轻快。", raising("attack"), free_choice, result,
         false},
        // A principle worked out is an insight.
        {"{actor}记下火中晨露的纹路，推出其中火理。", raising("speed"), free_choice, result, false},
        {"{actor}记下火中晨露的纹路，推出其中火理，悟性见长。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}记下火中晨露的纹路，一一誊在纸上。", raising("speed"), free_choice, result, true},
        {"{actor}记下潮时，推出潮声变调的规律，宗门赏下玄晶。", raising("attack", 2.0), free_choice,
         result, false},
        {"{actor}从剑痕推出洞府所在，柳如烟收起玉簪。", raising("vitality"), free_choice, result,
         true},
        // Lessons the lesson tables miss.
        {"{actor}指出丹方里一味辅药可以减半，霞如绮托人送来一封谢帖，细述了新丹的炼法。",
         raising("speed"), free_choice, result, false},
        {"{actor}指出丹方里一味辅药可以减半，霞如绮托人送来一封谢帖，说新丹已经炼成。",
         raising("speed"), free_choice, result, true},
        {"{actor}边听边记下长老讲义，散课后反复咀嚼。", raising("defense"), free_choice, result,
         false},
        {"{actor}边听边记下长老讲义，散课后反复咀嚼，悟性见长。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}边听边替长老誊录讲义，散课后又把讲堂收拾干净。", raising("defense"), free_choice,
         result, true},
        // A growth told bare after another's words reads as what was said.
        {"{actor}与厉无咎合力强破禁制，他说她比看上去狠，体魄大进。", raising("vitality", 2.0),
         free_choice, result, false},
        {"{actor}与厉无咎合力强破禁制，体魄大进，他说她比看上去狠。", raising("vitality", 2.0),
         free_choice, result, true},
        // Growth in words of a longer reach: "筋骨也在井边寒气里熬得更健".
        {"{actor}参读碑文，筋骨也在井边寒气里熬得更健。", raising("comprehension"), free_choice,
         result, false},
        {"{actor}与沧澜宗弟子一同搬石筑堤到半夜，心性磨得更坚。", raising("initiative"),
         free_choice, result, true},
        {"{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去，步法轻了几分。", raising("attack"),
         free_choice, result, false},
        {"{actor}替先辈认下旧怨，程故山化作清风绕身三匝而去，步法轻了几分。", raising("speed"),
         free_choice, result, true},
        {"{actor}代宗门收回佩剑，沈归起身离去时脚步轻了许多。",
         reward_of("martial_exp", "small_exp"), free_choice, result, true},
        // A blade's intent given is 攻击; a sword form written down is a lesson.
        {"{actor}寻到关隘下的遗骨好生安葬，程故山临散前将一缕刀意相赠。", raising("speed"),
         free_choice, result, false},
        {"{actor}寻到关隘下的遗骨好生安葬，程故山临散前将一缕刀意相赠。", raising("attack"),
         free_choice, result, true},
        {"{actor}把祖师那一式剑招的起手一笔笔记下，宗门赏下玄晶。", reward_of("recruit_jade", 20),
         free_choice, result, false},
        {"{actor}把祖师那一式剑招的起手一笔笔描进宗门剑谱，宗门赏下玄晶。",
         reward_of("recruit_jade", 20), free_choice, result, true},
        {"{actor}把旁脉的走向一一记下，对照经脉图推敲。", raising("attack"), free_choice, result,
         false},
        {"{actor}推敲凹槽排列，静坐一夜不肯罢手，道心见长。", raising("initiative"), free_choice,
         result, true},
        // 安定 is growth, and so is a growth told before the word it grows.
        {"{actor}花灵石请符镇住灯座，寒意尽散，心境安定。", raising("comprehension"),
         Dict{{"cost", "low"}}, result, false},
        {"{actor}把罗盘压进阵眼，指针随阵势安定下来，修为略涨。",
         reward_of("martial_exp", "tiny_exp"), free_choice, result, true},
        {"{actor}把符线引进护山阵焚化，反震之力磨砺了出手。", raising("defense"), free_choice,
         result, false},
        {"{actor}把符线引进护山阵焚化，出手稳住阵眼，挡下了反震之力。", raising("defense"),
         free_choice, result, true},
        {"{actor}跟着灵雀寻到晶屑所在，识得玄晶矿相。", raising("initiative"), free_choice, result,
         false},
        {"{actor}跟着灵雀寻到晶屑所在，识得玄晶矿相，悟性见长。", raising("comprehension"),
         free_choice, result, true},
        {"{actor}逐株辨药补记入账，认得几味生僻灵草。", raising("vitality"), free_choice, result,
         false},
        {"{actor}把残页工工整整誊抄入册，心绪随笔锋沉静下来。", raising("speed"), free_choice,
         result, false},
        {"{actor}把残页工工整整誊抄入册，心绪随笔锋沉静下来。", raising("initiative"), free_choice,
         result, true},
        {"{actor}收起一缕念想带出湖外，镜月华说它会在他的识海中慢慢化作一段古法。",
         raising("initiative"), free_choice, result, false},
        {"{actor}认出幡上灵纹是一套聚灵阵图，抄录下来参详。", raising("defense"), free_choice,
         result, false},
        {"{actor}认出幡上灵纹是一套聚灵阵图，抄录下来交给阵堂。", raising("defense"), free_choice,
         result, true},
        // Driven back on a choice that takes nothing.
        {"{actor}冒着风雷硬拔阵旗，被雷弧逼退了几回，阵旗终究没拔动，只拾回几块震落的阵法石。",
         reward_of("formation_stone", 10), free_choice, result, false},
        {"{actor}冒着风雷硬拔阵旗，雷弧接连打在旗杆上，阵旗终究没拔动，只拾回几块震落的阵法石。",
         reward_of("formation_stone", 10), free_choice, result, true},
        {"{actor}冒着风雷硬拔阵旗，被雷弧逼退了几回。", raising("defense", -1.0), free_choice,
         result, true},
        // The actor's old wound healing is 体魄; healing another's is a deed.
        {"{actor}下泉浸泡调息，暖流走遍四肢百骸，连旧伤都隐隐好转。", raising("defense"),
         free_choice, result, false},
        {"{actor}下泉浸泡调息，暖流走遍四肢百骸，连旧伤都隐隐好转。", raising("vitality"),
         free_choice, result, true},
        {"{actor}先替他疗好旧伤，楚云深说这伤拖了三年。", raising("comprehension"), free_choice,
         result, true},
        // Watching leads into what it gave.
        {"{actor}停舟片刻让他画完，温书白收笔那一划如剑出鞘，{actor}看在眼里，画上的小舟与明月，"
         "她看了很久。",
         raising("speed"), free_choice, result, false},
        {"{actor}停舟片刻让他画完，温书白收笔那一划如剑出鞘，{actor}看在眼里，出手之力也为之一振。",
         raising("attack"), free_choice, result, true},
        // Another's blush is a reaction too: the growth after it reads as theirs.
        {"{actor}当众讲明规矩，贺青锋红着脸收了枪，道心更正。", raising("initiative"), free_choice,
         Teller{false, "贺青锋"}, false},
        {"{actor}当众讲明规矩，道心更正，贺青锋红着脸收了枪。", raising("initiative"), free_choice,
         Teller{false, "贺青锋"}, true},
    });
}

// Over what players get, after every story layer and the attribute layers that set the
// amounts last: labels, results, route texts and both ends of every duel.
TEST(RewardTexts, EveryTextOfTheCatalogueAgreesWithWhatItsChoicePaysAndCosts) {
    // The fatal form stops the test at once if the layers are not registered. Going on would read
    // the catalogue without the texts and amounts they set, and the outcome would say nothing
    // about what players get.
    ASSERT_TRUE(xunyuan_revisions::catalog_layers_registered());
    xunyuan_catalog::xunyuan_battle_roster::install_identity_hooks();
    // The templates are gathered into one Array and used twice, first for the scan of persons and
    // then for the walk over choices, so both passes see the same templates in the same order.
    Array templates;
    for (const Dict& tpl : xunyuan_catalog::enabled_templates()) templates.push_back(tpl);
    // One tally is passed to each contradictions call for the whole catalogue and keeps adding up.
    // It is read once, after the walk, to show that the reader recognised enough claims for an
    // empty report to mean something.
    Tally tally;
    // Two counters watch the coverage of the walk: texts grows with each non-empty text handed to
    // the reader, and rewritten_read with each match between a visited choice and the REWRITTEN
    // list.
    size_t texts = 0, rewritten_read = 0;
    // Findings are collected as lines of text and checked once at the end, so a single failure
    // lists every disagreement in the catalogue with its place and not just the first.
    std::string report;
    // One Teller is reused for all choices. The person, enemy, rarity and story are set by the
    // visitor before its first check of a choice, and the two flags are set inside check. Calling
    // check before those assignments would judge a text with the names of the previous choice.
    Teller teller;
    // check is the common path for labels, results, routes and both duel ends. Its first argument
    // serves two purposes: it is the place printed in the report, and its last word tells what
    // kind of text is being read, so renaming a suffix changes how the reader is set up.
    auto check = [&](const std::string& where, const std::string& text, const Dict& reward,
                     const Dict& choice) {
        // Returning before the counter moves keeps texts honest: a choice without a route or a
        // duel end adds nothing to the floor checked at the end.
        if (text.empty()) return;
        ++texts;
        // The length test has to come first. Sizes are unsigned, so subtracting a longer tail from
        // a shorter string would wrap round to a huge position, and compare would throw for a
        // position past the end.
        auto ends = [&](std::string_view tail) {
            return where.size() >= tail.size() &&
                   where.compare(where.size() - tail.size(), tail.size(), tail) == 0;
        };
        // Both flags are assigned on each call and not just switched on, because the Teller
        // outlives the call. For a place ending in " label" the first becomes true; a following "
        // result" sets it back to false, and " loss" alone raises the second.
        teller.label = ends(" label");
        teller.lost_duel = ends(" loss");
        // Each finding becomes one report line with its place in front. The same call feeds the
        // tally, so texts that agree still count towards the claims expected at the end.
        for (const std::string& c : contradictions(text, reward, choice, &tally, teller))
            report += where + " " + c + "\n";
    };
    // The person a story meets is its own: no stock persona, no sect token as a carried item.
    for (const Value& t : templates) {
        // The encounter holds the person's name, artifact and other details of the story's
        // character. It is examined once per template and not per choice, so a fault in it gives
        // one line however many choices the template has.
        const Dict person = t.as_dict().get_dict("encounter");
        const std::string id = t.as_dict().get_string("id");
        // Every string value of the encounter is searched, whatever its key, and a match anywhere
        // inside the value counts. Values that are not strings are skipped before str() is called
        // on them.
        for (const auto& [key, v] : person)
            if (v.is_string() && v.str().find("正在查明") != std::string::npos)
                report += id + " stock persona " + v.str() + "\n";
        // The artifact has to equal one of these names exactly. A carried item whose longer name
        // merely contains 灵石 is therefore left alone, in contrast to the substring search just
        // above.
        for (const char* token : {"宗门令", "灵石", "玄晶", "阵法石"})
            if (person.get_string("artifact") == token) report += id + " carries " + token + "\n";
    }
    // The visitor gets one callback for choices and an empty second slot. The callback captures by
    // reference, so the counters, the report and the Teller it changes are the ones declared above
    // and still hold their totals after the walk.
    xunyuan_catalog::visit_enabled_choices(
        templates,
        {[&](const Dict& tpl, const std::string& node_id, int64_t index, const Dict& choice) {
             // The place is built as template id, node id and index joined by slashes, for example
             // "sect_world_daoyuan/start/0". The REWRITTEN list is written in the same form, so a
             // change to the format here has to be made there too.
             const std::string where =
                 tpl.get_string("id") + "/" + node_id + "/" + std::to_string(index);
             // A comparison adds 0 or 1 to the counter. Each listed path should match one visited
             // choice; a template that is renamed or disabled, or whose choices move to another
             // index, leaves the total short and is caught after the walk.
             for (const char* path : REWRITTEN) rewritten_read += where == path;
             // The person comes from the template and not from the choice. It lets the reader tell
             // a harm, a payment or a lesson of that person from the actor's own, as the rows
             // above do with names such as 青魇 and 商红绫.
             teller.person = tpl.get_dict("encounter").get_string("name");
             // A template without a rarity is read as rarity 1.
             teller.rarity = tpl.get_int("rarity", 1);
             // The story is assigned afresh for each choice and then extended with the text of
             // every node, so it covers the whole template and not just the node of this choice. A
             // ware sold in a result, such as pills or porcelain, can then be matched with a
             // furnace or kiln mentioned anywhere in the tale. Entries under "nodes" that are not
             // Dicts are passed over.
             teller.story = tpl.get_string("entry");
             for (const auto& [id, node] : tpl.get_dict("nodes"))
                 if (node.is_dict()) teller.story += node.as_dict().get_string("text");
             // Equipment templates are set apart because their stories are read without the
             // settlement sentence that the helper below adds to others.
             const bool equipment = xunyuan::is_equipment_kind(tpl.get_string("equipment_kind"));
             const Dict effects = choice.get_dict("effects");
             // An empty battle stands for a choice without a duel. The later steps rely on that:
             // it selects the payment to judge by and ends the callback before the texts of the
             // win and the loss.
             const Dict battle = effects.get_dict("battle");
             // The name is assigned for each choice, duel or not, so the enemy of an earlier
             // choice cannot linger and take the blame for a harm told here.
             teller.enemy = battle.get_string("enemy_name");
             // Three cases follow from this flag and the battle. With a "next" the label and
             // result are judged against an empty reward; without one and without a duel, against
             // the effects; with a duel, against its winnings. A duel that pays jade under win
             // thus lets its label and result speak of that jade.
             const bool leads_on = choice.has("next");
             // A choice that leads on pays nothing itself.
             const Dict direct = leads_on         ? Dict()
                                 : battle.empty() ? effects
                                                  : battle.get_dict("win");
             // The label is read with no settlement sentence, since it is the button and not the
             // story. The suffix tells check to treat it so.
             check(where + " label", choice.get_string("text"), direct, choice);
             // As the player meets it: with the settlement line of a result that pays.
             auto settled = [&](const std::string& story, const Dict& paid) {
                 // An empty story has to stay empty: adding the sentence to it would turn nothing
                 // into a text, and check would read and count it. The sentence is added just when
                 // the text exists, the template is not equipment and the reward pays resources,
                 // which is the form used in rows above that end in "获得了大量奖励".
                 return story.empty() || equipment || !pays_resources(paid)
                            ? story
                            : story + "获得了大量奖励。";
             };
             // The same payment is passed twice for two purposes, once to decide whether the
             // settlement sentence belongs there and once as the reward the text is judged by.
             check(where + " result", settled(choice.get_string("result_text"), direct), direct,
                   choice);
             // From here several checks call their readers directly and not through check, because
             // they need two texts or the choice itself. They add to the report but not to texts
             // or the tally, so the floors at the end do not measure them.
             for (const std::string& c : label_contradictions(
                      choice.get_string("text"), choice.get_string("result_text"), choice))
                 report += where + " " + c + "\n";
             // The button's words may open either the result or the route text, so both are looked
             // at. The result is taken as written, without the settlement sentence, which could
             // neither repeat a label nor excuse one.
             for (const char* key : {"result_text", "transition_text"})
                 for (const std::string& c : restated_label_contradictions(
                          choice.get_string("text"), choice.get_string(key)))
                     report += where + " " + c + "\n";
             // Result and win text are joined so that a sword drawn in either satisfies the label.
             // The loss text is left out: a sword told only in defeat does not count.
             for (const std::string& c : sword_label_contradictions(
                      choice.get_string("text"),
                      choice.get_string("result_text") + battle.get_string("story_win_text"),
                      choice))
                 report += where + " " + c + "\n";
             // This companion check takes the result alone and finds the win inside the choice. It
             // covers more than a sword in hand, as its rows show with blows told in the label
             // such as 斩落, 劈散 and 扫灭.
             for (const std::string& c : drawn_sword_contradictions(
                      choice.get_string("text"), choice.get_string("result_text"), choice))
                 report += where + " " + c + "\n";
             // A lesson label is weighed against the payment inside the choice, including the
             // winnings of a duel, so it needs no reward argument and works before any result is
             // read.
             for (const std::string& c :
                  lesson_label_contradictions(choice.get_string("text"), choice))
                 report += where + " " + c + "\n";
             // Three texts are joined because a price may be told in whichever of them the player
             // reads: the result, the route or the winning end. One mention is enough for the
             // whole choice. Read separately, a route that spends and a result that does not would
             // bring a false finding.
             for (const std::string& c : untold_outlay_contradictions(
                      choice.get_string("result_text") + choice.get_string("transition_text") +
                          battle.get_string("story_win_text"),
                      choice))
                 report += where + " " + c + "\n";
             // The button of a choice already met shows its short action instead.
             if (const std::string shown = xunyuan_revisions::xunyuan_known_choice_copy::action(
                     choice.get_string("text"));
                 shown != choice.get_string("text"))
                 for (const std::string& c : lesson_label_contradictions(shown, choice))
                     report += where + " shown " + c + "\n";
             // The route is judged against an empty reward, so a gain told on the way to the next
             // node is reported. The choice is still passed, because spending told on the road is
             // allowed when the choice asks a price.
             check(where + " route", choice.get_string("transition_text"), Dict(), choice);
             // Leaving here ends the callback for this choice alone; the walk goes on. What
             // follows reads the two ends of a duel, which a choice without a battle does not
             // have.
             if (battle.empty()) return;
             // The winning end is held to the winnings, or to nothing when the choice leads on.
             // Its suffix raises neither flag, so a harm told in victory must be one the choice
             // really takes.
             check(where + " win",
                   settled(battle.get_string("story_win_text"), battle.get_dict("win")),
                   leads_on ? Dict() : battle.get_dict("win"), choice);
             // The losing end has its own payment and gets no settlement sentence. The suffix
             // raises lost_duel, which is what lets the defeat tell of wounds that would be
             // refused in any other text of the choice.
             check(where + " loss", battle.get_string("story_loss_text"), battle.get_dict("loss"),
                   choice);
         },
         {}});
    // The report is printed whole when it is not empty. The non-fatal form lets the coverage
    // checks below run as well, so a change that both breaks texts and loses choices shows both in
    // one run.
    EXPECT_TRUE(report.empty()) << report;
    // The count has to equal the length of the list, not merely reach it. A path listed twice
    // would count twice on both sides and pass, but a path that no longer exists leaves the count
    // one short.
    EXPECT_EQ(rewritten_read, std::size(REWRITTEN));
    // The reader has work to do: the catalogue's stories tell of what they pay.
    EXPECT_GT(texts, 3000u);
    // These floors guard against a quiet failure: a reader that stopped recognising gains would
    // find no contradictions and leave the report empty. Being lower bounds, they let the
    // catalogue grow freely, and they need lowering only if many stories are taken out or
    // reworded.
    EXPECT_GT(tally.claims, 150u);
    // Counted amounts have the lowest floor of the four. They are told in words or digits, as 十枚
    // or 100, and a break in reading numbers would show here even while plain claims were still
    // being found.
    EXPECT_GT(tally.counts, 10u);
    // Spendings are tallied apart from gains because they are judged against the price and not the
    // reward; the number of claims could stay high while purchases and payments went unread.
    EXPECT_GT(tally.spendings, 60u);
    // Great gains stand only on rewards of two points or more.
    EXPECT_GT(tally.strong, 30u);
}

}  // namespace reward_texts_test
