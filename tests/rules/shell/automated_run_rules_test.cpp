/*
 * Exercises the play-script rules from choosing a script on the command line to judging its
 * outcome. Literal tables and small inputs go through free functions: an argument is accepted by
 * its text, then by the file on disk; script text is parsed into commands; dotted paths read and
 * write a record; and comparisons and end states are checked. Tests share no state, and one of
 * them touches the disk, in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/record_io.h"
#include "shell/automated_run_rules.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

// Judges the text alone, so none of these paths has to exist. The tests folder must be a whole
// path component, which is why mytests/a.play fails, and it may be preceded by a scheme, a root or
// a drive, with either slash.
TEST(SandboxArgument, FollowsTheScriptRule) {
    struct Case {
        const char* arg;
        bool on;
    } cases[] = {
        {"tests/e2e/a.play", true},
        {"res://tests/e2e/a.play", true},
        {"/x/y/tests/e2e/a.play", true},
        {"C:\\game\\tests\\a.play", true},
        {"tests/e2e/a.txt", false},
        {"mytests/a.play", false},
        {"a.play", false},
        {"--headless", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_sandbox_script_argument(c.arg), c.on) << c.arg;
}

// Unlike the check on text alone, the search looks at the disk. It passes over arguments that
// don't qualify, such as --headless, returns the match as it was given, and returns an empty
// string when nothing qualifies.
TEST(SandboxArgument, NeedsAnExistingFileUnderATestsFolder) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.file("tests/e2e"));
    std::filesystem::create_directories(dir.file("other"));
    testing::spit(dir.file("tests/e2e/run.play"), "wait 1\n");
    // This file has to exist, so that the ".." case below is turned down for where it lies and not
    // for being missing.
    testing::spit(dir.file("other/run.play"), "wait 1\n");
    EXPECT_EQ(find_sandbox_script({"--headless", dir.file("tests/e2e/run.play")}),
              dir.file("tests/e2e/run.play"));
    EXPECT_EQ(find_sandbox_script({dir.file("tests/e2e/missing.play")}), "");
    // Names a tests folder only through "..": the file itself lies elsewhere.
    EXPECT_EQ(find_sandbox_script({dir.file("tests/../other/run.play")}), "");
    // The folder below tests joins the script's name with an underscore: e2e/run.play gives
    // e2e_run.save.
    EXPECT_EQ(sandbox_save_path("/u", "tests/e2e/run.play"), "/u/e2e_run.save");
}

TEST(PlayScript, ParsesEveryCommand) {
    PlayScript s = parse_play_script(
        "# comment\n"
        "wait 2.5\nframes 3\ntap_text 开始 游戏\ntap Root/Button\nback\n"
        "expect state.month >= 2\nexpect leader.name contains \"李\"\n"
        "expect_text 修仙历\nset state.funds 10\nsave\nreload\nshot out.png\n\n");
    // Asserts, not expects: the checks below index into commands, which is empty after a failed
    // parse.
    ASSERT_TRUE(s.ok) << s.reason;
    ASSERT_EQ(s.commands.size(), 12u);
    EXPECT_EQ(s.commands[0].seconds, 2.5);
    EXPECT_EQ(s.commands[0].line, 2);
    EXPECT_EQ(s.commands[1].frames, 3);
    EXPECT_EQ(s.commands[2].text, "开始 游戏");
    EXPECT_EQ(s.commands[5].compare, ">=");
    EXPECT_EQ(s.commands[5].value, Value(2));
    // The quotes in the script mark a string and are not part of the value. A bare word in that
    // place is an error, as "expect a == nope" shows in the next test.
    EXPECT_EQ(s.commands[6].value, Value("李"));
    EXPECT_EQ(s.commands[8].op, PlayOp::SET);
    EXPECT_EQ(s.commands[11].text, "out.png");
    // Typed text keeps its blanks; a key repeats COUNT times.
    PlayScript t = parse_play_script("type Lin 林\nkey backspace 3\nkey end\n");
    ASSERT_TRUE(t.ok) << t.reason;
    EXPECT_EQ(t.commands[0].op, PlayOp::TYPE);
    EXPECT_EQ(t.commands[0].text, "Lin 林");
    EXPECT_EQ(t.commands[1].op, PlayOp::KEY);
    // For a key, frames holds the repeat count, which is 1 when the script leaves it out.
    EXPECT_EQ(t.commands[1].frames, 3);
    EXPECT_EQ(t.commands[2].frames, 1);
    // A tap names a node or a point of the design canvas.
    PlayScript taps = parse_play_script("tap 375 667.5\ntap Root/Button\n");
    ASSERT_TRUE(taps.ok) << taps.reason;
    // Two numbers make a point, kept as an array of doubles in value. A single word is a node path
    // and keeps the TAP op.
    EXPECT_EQ(taps.commands[0].op, PlayOp::TAP_POINT);
    EXPECT_EQ(taps.commands[0].value, Value(Array{Value(375.0), Value(667.5)}));
    EXPECT_EQ(taps.commands[1].op, PlayOp::TAP);
    // The look checks: contrast at the design size or a window's, text size, own art.
    PlayScript looks = parse_play_script(
        "expect_contrast\nexpect_contrast 450 800\nexpect_text_size\nexpect_art\n"
        "expect_no_overlap\n");
    ASSERT_TRUE(looks.ok) << looks.reason;
    EXPECT_EQ(looks.commands[0].op, PlayOp::EXPECT_CONTRAST);
    // A null value records that no window size was given. A given size is stored as a pair of
    // integers.
    EXPECT_TRUE(looks.commands[0].value.is_null());
    EXPECT_EQ(looks.commands[1].value, Value(Array{Value(450), Value(800)}));
    EXPECT_EQ(looks.commands[2].op, PlayOp::EXPECT_TEXT_SIZE);
    EXPECT_EQ(looks.commands[3].op, PlayOp::EXPECT_ART);
    EXPECT_EQ(looks.commands[4].op, PlayOp::EXPECT_NO_OVERLAP);
}

TEST(PlayScript, ReportsTheFirstBadLine) {
    const char* bad[] = {
        "wait soon", "frames -1", "expect a ~ 1", "expect a == nope", "jump", "back now", "tap",
        "set state.funds", "type", "key shift", "key end 0", "tap 1 up", "tap 1 2 3",
        "expect_contrast 450", "expect_contrast 450 tall", "expect_contrast 8 8",
        "expect_text_size 1", "expect_art all", "expect_no_overlap here",
        // Runs longer than the command line allows, or past int64.
        "wait 1e18", "wait 1666667", "frames 100000001", "frames 99999999999999999999"};
    for (const char* line : bad) {
        PlayScript s = parse_play_script(std::string("wait 1\n") + line + "\n");
        EXPECT_FALSE(s.ok) << line;
        // rfind with position 0 tests for a prefix, so the reason must begin with the line number.
        EXPECT_EQ(s.reason.rfind("line 2:", 0), 0u) << s.reason;
        EXPECT_TRUE(s.commands.empty());
    }
}

TEST(PlayPaths, ReadAndWriteRecords) {
    Value root =
        parse_json(R"({"state":{"month":3,"name":"青云"},"members":[{"age":20},{"age":30}]})")
            .value;
    // Path parts are split at dots. On an array, a number is an index from 0 and length gives the
    // element count.
    EXPECT_EQ(*value_at_path(root, "state.month"), Value(3));
    EXPECT_EQ(*value_at_path(root, "members.length"), Value(2));
    EXPECT_EQ(*value_at_path(root, "members.1.age"), Value(30));
    // A path that can't be followed yields a false result: index 2 is one past the end, a number
    // has no members, and an empty part between two dots is not skipped.
    EXPECT_FALSE(value_at_path(root, "members.2.age"));
    EXPECT_FALSE(value_at_path(root, "state.month.x"));
    EXPECT_FALSE(value_at_path(root, "state..month"));
    Dict d = root.as_dict();
    // The last key may be new, as funds is here, but its parent must exist: the path through
    // nowhere is refused, not created.
    EXPECT_TRUE(assign_at_path(d, "state.funds", Value(7)));
    EXPECT_EQ(d.get_dict("state").get_int("funds", 0), 7);
    EXPECT_FALSE(assign_at_path(d, "nowhere.funds", Value(7)));
}

TEST(PlayExpect, ComparesLikeTheScriptsSay) {
    struct Case {
        // Both sides are JSON text, so strings carry their own quotes.
        const char* actual;
        const char* op;
        const char* expected;
        bool holds;
    } cases[] = {
        {"2", "==", "2.0", true},
        {"2", "!=", "3", true},
        {"2", "<", "3", true},
        {"3", "<=", "3", true},
        {"4", ">", "3.5", true},
        {"3", ">=", "4", false},
        {"\"ab\"", "==", "\"ab\"", true},
        {"\"青云仙宗\"", "contains", "\"仙\"", true},
        {"[1,2]", "contains", "2", true},
        {"{\"a\":1}", "contains", "\"a\"", true},
        {"true", "==", "true", true},
        {"null", "==", "0", false},
        {"\"a\"", "<", "1", false},
    };
    // Numbers compare by value, so 2 equals 2.0. Contains means a substring, an array element or a
    // dictionary key, depending on the left side. Null is not 0, and ordering a string against a
    // number is simply false.
    for (const auto& c : cases)
        EXPECT_EQ(expect_holds(parse_json(c.actual).value, c.op, parse_json(c.expected).value),
                  c.holds)
            << c.actual << " " << c.op << " " << c.expected;
}

// Two runs' end states: the first place they part, with both values, and the fields drawn
// afresh on purpose passed over wherever they sit.
TEST(StateDifference, NamesTheFirstPathThatParts) {
    auto json = [](const char* text) {
        RecordResult r = parse_json(text);
        // Checks the test data itself, so a typo in a literal is reported as such.
        EXPECT_TRUE(r.ok) << text;
        return r.value;
    };
    // Always passed first, so its values stand before "against" in the messages.
    const Value base = json(
        R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1,2],"gift":{"receipt":"ab"}}})");
    struct Case {
        const char* other;
        const char* found;
    } cases[] = {
        {R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1,2],"gift":{"receipt":"ab"}}})",
         ""},
        {R"({"month_timer":7.433333333333334,"state":{"funds":10,"log":[1,2],"gift":{"receipt":"ab"}}})",
         "month_timer: 7.416666666666667 against 7.433333333333334"},
        {R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1,3],"gift":{"receipt":"ab"}}})",
         "state.log.1: 2 against 3"},
        {R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1],"gift":{"receipt":"ab"}}})",
         "state.log.1: 2 against nothing"},
        {R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1,2],"gift":{"receipt":"ab"},"new":1}})",
         "state.new: nothing against 1"},
        {R"({"month_timer":7.416666666666667,"state":{"funds":"10","log":[1,2],"gift":{"receipt":"ab"}}})",
         "state.funds: 10 against \"10\""},
    };
    // An empty result means the states agree. A key or element found on one side only reads
    // "nothing" on the other, so [1,2] and [1] part at state.log.1. Types count too: 10 and "10"
    // differ, and strings print with quotes.
    for (const Case& c : cases)
        EXPECT_EQ(state_difference(base, json(c.other)), c.found) << c.other;

    const Value drawn = json(
        R"({"month_timer":7.416666666666667,"state":{"funds":10,"log":[1,2],"gift":{"receipt":"cd"}}})");
    // Run first without the skip list, to prove that the two states do differ. The empty result
    // below then comes from the bare key name, which matches although receipt lies two levels
    // down.
    EXPECT_EQ(state_difference(base, drawn), "state.gift.receipt: \"ab\" against \"cd\"");
    EXPECT_EQ(state_difference(base, drawn, {"receipt"}), "");
}

}  // namespace
}  // namespace veltmar::shell
