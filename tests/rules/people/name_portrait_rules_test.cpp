/*
 * Covers the drawing of person names and the choice of portrait cards, with in-memory art folders
 * for most deck tests and the packaged data for the rest. Names come from three ordered tables
 * through a seeded generator, with an exclusion set and a fallback given name. Portraits come from
 * a deck that lists a gender's folder, deals its pictures in rounds, and keeps or replaces the
 * path stored on a person. The remaining tests pin the template art for dharma levels and the
 * choice of a woman's card by identity.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/random.h"
#include "core/stable_hash.h"
#include "people/name_rules.h"
#include "people/name_table_catalog.h"
#include "people/portrait_rules.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {

// A packaged folder of our own making: file names by folder.
struct FakeArt {
    // Read afresh on each call, so a test can add files after the deck has been made.
    std::map<std::string, std::vector<std::string>> folders;
    // Both callbacks hold a pointer to this object, so it must outlive the deck and must not be
    // moved or copied from under it.
    PortraitDeck deck() {
        return PortraitDeck(
            [this](std::string_view folder) {
                // An unknown folder gives an empty list and not an error, as a folder without art
                // would.
                auto it = folders.find(std::string(folder));
                return it == folders.end() ? std::vector<std::string>() : it->second;
            },
            [this](std::string_view path) {
                std::string p(path);
                // The last slash splits the path into folder and file name, and both must match
                // exactly. A path that climbs with ".." matches no key of the map.
                size_t slash = p.rfind('/');
                auto it = folders.find(p.substr(0, slash));
                if (it == folders.end()) return false;
                for (const std::string& f : it->second) {
                    if (f == p.substr(slash + 1)) return true;
                }
                return false;
            });
    }
};

// The folder names are also the gender values stored on a person, which is how a gender leads to
// its folder.
const std::string MALE = std::string(PORTRAIT_FOLDER) + "/男";
const std::string FEMALE = std::string(PORTRAIT_FOLDER) + "/女";

}  // namespace

// Every entry of the three name tables, in the order the draws index them.
TEST(Names, EveryNameTableRow) {
    // The rows are compared in order because a moved row would change the names a given seed
    // produces, and a test of membership alone would not notice.
    EXPECT_EQ(surnames(), (std::vector<std::string>{"沈", "陆", "燕", "顾", "谢", "秦", "楚",
                                                    "花", "叶", "温", "林", "苏", "柳", "萧",
                                                    "洛", "宁", "白", "江", "季", "孟"}));
    EXPECT_EQ(male_given_names(),
              (std::vector<std::string>{"清玄", "照微", "临渊", "不尘", "玄策", "归尘", "问真",
                                        "怀锋", "知白", "云峥", "长风", "明川", "怀瑾", "承岳",
                                        "行舟", "景行", "墨寒", "凌川", "修远", "云铮"}));
    EXPECT_EQ(female_given_names(),
              (std::vector<std::string>{"惊鸿", "听霄", "照雪", "凝霜", "晚晴", "疏桐", "扶摇",
                                        "青萝", "绾月", "若兰", "望舒", "栖霞", "云舒", "沐雪",
                                        "灵溪", "芷柔", "素心", "婉清", "映棠", "含烟"}));
}

// A bad edit of the name file is refused whole, naming the list and the row.
TEST(Names, MalformedNameTableIsRefused) {
    const Value packaged = platform::packaged_data_table(PERSON_NAME_TABLE_PATH);
    // The packaged table must read without an error first. Otherwise the cases below could fail
    // for a reason they did not introduce.
    EXPECT_EQ(read_person_names(packaged).error, "");
    // get_array returns a handle to the list inside the table, so an assignment through the
    // returned value changes the table.
    const auto list = [](Dict& t, const char* key) { return t.get_array(key); };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no surnames", [](Dict& t) { t.erase("surnames"); },
         "\"surnames\" is not a list of names"},
        {"a two-character surname", [&](Dict& t) { list(t, "surnames")[2] = Value("欧阳"); },
         "\"surnames\" row 3: 欧阳 is not 1 character long"},
        {"a number for a name", [&](Dict& t) { list(t, "male_given_names").push_back(7); },
         "\"male_given_names\" row 21 is not a name"},
        {"a name twice", [&](Dict& t) { list(t, "female_given_names")[19] = Value("惊鸿"); },
         "\"female_given_names\" row 20: 惊鸿 stands twice"},
        {"no female names", [](Dict& t) { t.set("female_given_names", Array()); },
         "\"female_given_names\" is not a list of names"},
    };
    // Rows are counted from 1 in the messages: index 2 is row 3, and a name appended to a list of
    // 20 is row 21. Length is counted in characters, not bytes, so 欧阳 is refused for being two
    // long.
    for (const Case& c : cases) {
        // A deep copy for each case, since the spoiling writes go into nested lists and would
        // otherwise pile up in the packaged table.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const PersonNameTable t = read_person_names(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // One bad row empties the lists that are in order as well, so a caller cannot go on with
        // half a table.
        EXPECT_TRUE(t.surnames.empty() && t.male_given_names.empty() &&
                    t.female_given_names.empty())
            << c.what;
    }
}

TEST(Names, GeneratedNamesComeFromTheTables) {
    ASSERT_FALSE(generated_name_exclusions().empty());
    SeededRandom rng(42);
    for (int i = 0; i < 300; ++i) {
        GeneratedName n = generate_person_name(rng);
        EXPECT_TRUE(n.gender == "男" || n.gender == "女");
        // The exclusion set holds full names, surname and given name joined, so a given name can
        // be barred for one surname and stay open for the others.
        EXPECT_EQ(generated_name_exclusions().count(n.name()), 0u) << n.name();
        const auto& given = n.gender == "女" ? female_given_names() : male_given_names();
        // The fallback is not required to stand in the tables, so it has to be allowed separately.
        EXPECT_TRUE(std::find(given.begin(), given.end(), n.given_name) != given.end() ||
                    n.given_name == FALLBACK_GIVEN_NAME);
    }
    // 苏若兰 is a real person's name: the female 苏 never gets 若兰.
    for (int i = 0; i < 300; ++i) EXPECT_NE(safe_generated_given_name(rng, "苏", "女"), "若兰");

    // Excludes each male given name for this surname. With nothing left to draw, the call has to
    // stop and return the fallback instead of trying forever.
    std::unordered_set<std::string> everything;
    for (const std::string& g : male_given_names()) everything.insert("沈" + g);
    EXPECT_EQ(safe_generated_given_name(rng, "沈", "男", everything), "问岚");

    // Two generators with the same seed must give the same person, so drawing a name may depend on
    // nothing but the generator.
    SeededRandom a(9), b(9);
    EXPECT_EQ(generate_person_name(a).name(), generate_person_name(b).name());
    Color c = random_portrait_color(rng, "女");
    bool known = false;
    // The palette is kept as HTML strings, so each entry is parsed before it is compared with the
    // drawn colour.
    for (const std::string& html : portrait_colors("女"))
        known |= Color::from_html(html.c_str()) == c;
    EXPECT_TRUE(known);
}

TEST(Portraits, WithoutArtTheFallbacksApply) {
    FakeArt art;
    PortraitDeck deck = art.deck();
    SeededRandom rng(1);
    EXPECT_TRUE(deck.portrait_card_paths("女").empty());
    // With nothing to deal, the deck still returns the first picture's path, so a caller gets a
    // path and not an empty string.
    EXPECT_EQ(deck.random_portrait_card_path(rng, "女"), FEMALE + "/01.png");
    // A gender that is neither of the two known values falls back to the male folder.
    EXPECT_EQ(deck.first_portrait_card_path("x"), MALE + "/01.png");
    // Listing again once art appears.
    art.folders[MALE] = {"02.png", "01.png"};
    // The earlier empty listing must not be remembered, or art that appears later would stay
    // unseen. The result is sorted by name and does not follow the folder's order.
    EXPECT_EQ(deck.portrait_card_paths("男"), (Array{MALE + "/01.png", MALE + "/02.png"}));
}

TEST(Portraits, BagDealsEveryPictureAndNeverRepeatsAtTheSeam) {
    FakeArt art;
    art.folders[MALE] = {"01.png"};
    // The extension is matched without regard to case, so 03.PNG counts, while notes.txt is left
    // out. Four pictures remain.
    art.folders[FEMALE] = {"03.PNG", "01.png", "02.png", "notes.txt", "04.png"};
    PortraitDeck deck = art.deck();
    SeededRandom rng(77);
    // With a single picture the rule against repeats cannot hold, and the deck must deal it again
    // and not hang or return nothing.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(deck.random_portrait_card_path(rng, "男"), MALE + "/01.png");
    EXPECT_EQ(deck.portrait_card_paths("女").size(), 4u);
    std::string previous;
    // Four draws make one round. The rounds line up from the first draw, so neither the male draws
    // nor the listing above may take a card from the female bag.
    for (int pass = 0; pass < 50; ++pass) {
        std::set<std::string> dealt;
        for (int i = 0; i < 4; ++i) {
            std::string p = deck.random_portrait_card_path(rng, "女");
            // Only the seam needs this check: within a round the set below already shows repeats,
            // but a fresh shuffle could start with the card that ended the last round.
            if (i == 0) {
                EXPECT_NE(p, previous) << pass;
            }
            dealt.insert(p);
            previous = p;
        }
        EXPECT_EQ(dealt.size(), 4u);
    }
}

TEST(Portraits, EnsureKeepsValidPathsAndReplacesOthers) {
    FakeArt art;
    art.folders[FEMALE] = {"01.png", "02.png"};
    art.folders[std::string(NON_HUMAN_PORTRAIT_FOLDER)] = {"树妖.png"};
    PortraitDeck deck = art.deck();
    SeededRandom rng(3);
    // The stored path names an existing file in the right folder, so it is returned without a
    // draw.
    Dict kept{{"gender", "女"}, {"portrait_card_path", FEMALE + "/02.png"}};
    EXPECT_EQ(deck.ensure_portrait_card_path(rng, kept), FEMALE + "/02.png");

    // Four ways for a stored path to fail: empty, absolute, climbing out of the folder, and well
    // formed but naming a file that is not there.
    for (const char* bad :
         {"", "/etc/passwd", "../../secret.png", "美术素材/UI控件/角色模板/角色立绘/女/99.png"}) {
        Dict p{{"gender", "女"}, {"portrait_card_path", bad}};
        std::string got = deck.ensure_portrait_card_path(rng, p);
        EXPECT_TRUE(got == FEMALE + "/01.png" || got == FEMALE + "/02.png") << bad;
        // The replacement is also written back to the person, so the next call finds a valid path
        // and the face does not change.
        EXPECT_EQ(p.get_string("portrait_card_path"), got);
    }
    // A record without a gender is treated as female here, unlike the unknown value "x" above,
    // which first_portrait_card_path sends to the male folder.
    EXPECT_EQ(deck.ensure_portrait_card_path(rng, Dict()), FEMALE + "/01.png");

    // An encounter creature whose stored card does not exist in the folder. Its name, passed to
    // the lookup, decides the picture before a card of its gender is dealt.
    Dict creature{{"xunyuan_encounter", true},
                  {"name", "树妖"},
                  {"portrait_card_path", FEMALE + "/问号.png"}};
    auto lookup = [](std::string_view name) {
        return name == "树妖" ? std::string(NON_HUMAN_PORTRAIT_FOLDER) + "/树妖.png"
                              : std::string();
    };
    EXPECT_EQ(deck.ensure_portrait_card_path(rng, creature, lookup),
              std::string(NON_HUMAN_PORTRAIT_FOLDER) + "/树妖.png");

    // The deck's own lookup serves a call that passes none; a passed one still wins.
    Dict again{{"xunyuan_encounter", true}, {"name", "树妖"}};
    deck.set_non_human_lookup(lookup);
    EXPECT_EQ(deck.ensure_portrait_card_path(rng, again),
              std::string(NON_HUMAN_PORTRAIT_FOLDER) + "/树妖.png");
    // The passed lookup answers with an empty string, which means no creature picture, and a
    // normal female card is dealt. The deck's own lookup, still set, is not asked as a second
    // choice.
    Dict other{{"xunyuan_encounter", true}, {"name", "树妖"}, {"gender", "女"}};
    std::string dealt =
        deck.ensure_portrait_card_path(rng, other, [](std::string_view) { return std::string(); });
    EXPECT_TRUE(dealt == FEMALE + "/01.png" || dealt == FEMALE + "/02.png") << dealt;
}

TEST(Portraits, BackgroundAndBadgeByDharmaTier) {
    const std::string bg = std::string(ROLE_TEMPLATE_BACKGROUND_FOLDER) + "/";
    // An empty record counts as having no dharma level: it gets the normal background and an empty
    // badge path, which a caller has to be ready for.
    EXPECT_EQ(role_template_background_path(Dict()),
              std::string(ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH));
    EXPECT_EQ(role_template_dharma_badge_path(Dict()), "");
    EXPECT_EQ(role_template_background_path(Dict{{"dharma_level", 2}}), bg + "02.png");
    // This record has no dharma_level, so the level is taken from dharma_level_index instead.
    EXPECT_EQ(role_template_dharma_badge_path(Dict{{"dharma_level_index", 1}}),
              std::string(ROLE_TEMPLATE_BADGE_FOLDER) + "/翘楚.png");
    EXPECT_EQ(role_template_background_path(Dict{{"dharma_level", 3}}), bg + "03.png");
    EXPECT_EQ(role_template_dharma_badge_path(Dict{{"dharma_level", 9}}),
              std::string(ROLE_TEMPLATE_BADGE_FOLDER) + "/绝世.png");
}

TEST(Portraits, FemaleExpansionIsStablePerIdentity) {
    EXPECT_EQ(stable_hash(""), 5381);
    // A man's card and a picture from the non-human folder come back unchanged. The expansion
    // applies to women's cards.
    EXPECT_EQ(choose_female_portrait("男", "谁", "a.png"), "a.png");
    EXPECT_EQ(choose_female_portrait("女", "谁", "非人类/x.png"), "非人类/x.png");
    int moved = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        std::string id = "角色" + std::to_string(i);
        std::string got = choose_female_portrait("女", id, "");
        // Asked twice with the same identity, the choice must agree, so it may not draw from a
        // generator. Otherwise a character's face would change between two views.
        EXPECT_EQ(got, choose_female_portrait("女", id, ""));
        // An identity that is not moved keeps the path passed in, which is empty here, so a
        // non-empty result marks a moved one.
        if (!got.empty()) {
            ++moved;
            // Skips the folder and its slash and reads the two digits of the file name. Moved
            // cards come from numbers 24 to 56.
            int number = std::stoi(got.substr(FEMALE.size() + 1, 2));
            EXPECT_GE(number, 24);
            EXPECT_LE(number, 56);
        }
    }
    // About six identities in ten move, so 1100 to 1300 of the 2000 are accepted. The identities
    // are fixed, so the count is the same on each run.
    EXPECT_NEAR(moved / double(n), 0.6, 0.05);

    // One node carries the enemy_ keys and the other the plain ones. Both spellings are gone
    // through, and only the woman's card may change.
    Dict story{{"nodes", Array{Dict{{"enemy_gender", "女"},
                                    {"enemy_name", "角色1"},
                                    {"enemy_portrait_card_path", FEMALE + "/03.png"}},
                               Dict{{"gender", "男"}, {"portrait_card_path", MALE + "/03.png"}}}}};
    apply_female_portrait_story(story);
    // The story is changed in place, with the enemy's name as identity and the path stored before
    // the call as the one to keep.
    EXPECT_EQ(story.get_array("nodes").get_dict(0).get_string("enemy_portrait_card_path"),
              choose_female_portrait("女", "角色1", FEMALE + "/03.png"));
    EXPECT_EQ(story.get_array("nodes").get_dict(1).get_string("portrait_card_path"),
              MALE + "/03.png");
}

TEST(Portraits, PackagedDeckNeverHandsOutOutsidePaths) {
    PortraitDeck deck;  // the real packaged folder
    SeededRandom rng(8);
    // The last path begins in the art folder and then climbs out of it, so comparing only the
    // start of a stored path would let it through.
    for (const char* outside :
         {"/etc/passwd", "../../../etc/passwd", "user://save.png", "美术素材/../../secret.png"}) {
        Dict p{{"gender", "男"}, {"portrait_card_path", outside}};
        std::string got = deck.ensure_portrait_card_path(rng, p);
        EXPECT_NE(got, outside);
        // rfind with position 0 looks at the start of the string alone, so this asks whether the
        // new path begins with the male folder.
        EXPECT_EQ(got.rfind(MALE + "/", 0), 0u) << got;
    }
}
