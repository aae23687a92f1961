/*
 * Exercises a store of sections with key=value lines: setting values in memory, writing them as
 * text and reading them back from files or strings. The tests hold it to three rules. What was
 * saved reads back equal and in the same order, text that cannot be parsed leaves the object empty
 * with an error, and a failed save leaves the former file as it was. Real files go into a
 * TempFolder, and FaultFileSystem makes a chosen step of a save fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "platform/config_file.h"
#include "platform/fault_file_system.h"
#include "rules/platform/temp_folder.h"

using namespace veltmar;
using namespace veltmar::platform;
using veltmar::testing::TempFolder;

namespace {

// Covers the kinds of value a file must carry: text, integer, real, bool, null and nested
// containers. The media_name holds quotes, a line break and brackets, which would end the value
// early if they were written raw.
ConfigFile sample() {
    ConfigFile c;
    c.set_value("privacy", "version", "1");
    c.set_value("privacy", "notice_revision", 9);
    c.set_value("privacy", "analytics", true);
    c.set_value("ads", "media_id", int64_t{9007199254740993});  // beyond a double's integers
    c.set_value("ads", "ratio", 1.0);
    c.set_value("ads", "media_name", "灵石 \"quoted\"\nsecond line\t[x]=y");
    c.set_value("ads", "nothing", Value());
    Dict entry{{"day", "2026-12-31"},
               {"watched", 3},
               {"claims", Dict{{"funds", 2}, {"recruit_jade", 1}}},
               {"gifts", Dict{{"claimed", Array{10, 30}}, {"repeat", 0}}}};
    c.set_value("accounts", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                entry);
    return c;
}

}  // namespace

TEST(ConfigFile, RoundTripsEveryTypeThroughAFile) {
    TempFolder dir;
    const std::string path = dir / "daily_rewarded_ads.cfg";
    ConfigFile written = sample();
    ASSERT_TRUE(written.save(path).ok);
    EXPECT_FALSE(real_file_system().exists(path + ".tmp"));

    ConfigFile read;
    ConfigResult r = read.load(path);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(read, written);
    EXPECT_EQ(read.get_sections(), (std::vector<std::string>{"privacy", "ads", "accounts"}));
    EXPECT_EQ(read.get_section_keys("privacy"),
              (std::vector<std::string>{"version", "notice_revision", "analytics"}));
    // Integers stay integers and reals reals.
    EXPECT_TRUE(read.get_value("privacy", "notice_revision").is_int());
    EXPECT_TRUE(read.get_value("ads", "ratio").is_float());
    EXPECT_EQ(read.get_int("ads", "media_id"), 9007199254740993);
    EXPECT_EQ(read.get_string("ads", "media_name"), "灵石 \"quoted\"\nsecond line\t[x]=y");
    // A null is stored like other values, so its key still exists after the round trip.
    EXPECT_TRUE(read.has_section_key("ads", "nothing"));
    EXPECT_EQ(read.to_text().rfind("[privacy]\nversion=\"1\"\nnotice_revision=9\n", 0), 0u);
}

TEST(ConfigFile, ReadsHandWrittenText) {
    ConfigFile c;
    ConfigResult r = c.parse(
        "\xEF\xBB\xBF; packaged configuration\r\n"
        "[application]\r\n"
        "package_name = \"com.example.game\"\r\n"
        "\r\n"
        "# ads\n"
        "  [ads]  \n"
        "enabled=false\n"
        "[application]\n"
        "package_name=\"second wins\"\n"
        "extra=[1, 2.5, \"三\"]\n");
    // The byte order mark, carriage returns, comment lines and spaces around names are skipped. A
    // section that opens again continues the first one, so it is listed once and its later
    // package_name wins.
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(c.get_sections(), (std::vector<std::string>{"application", "ads"}));
    EXPECT_EQ(c.get_string("application", "package_name"), "second wins");
    EXPECT_FALSE(c.get_bool("ads", "enabled", true));
    EXPECT_EQ(c.get_value("application", "extra"), Value(Array{1, 2.5, "三"}));
}

TEST(ConfigFile, MalformedTextReadsAsEmptyWithAnError) {
    // The last text is built with an explicit length of 12, because the NUL inside its quotes
    // would otherwise end the string there.
    const std::string malformed[] = {
        "[open\nk=1\n",
        "k=1\n[s]\n",  // a key before any section
        "[s]\nno value here\n",
        "[s]\nk=\n",
        "[s]\n=1\n",
        "[s]\nk=tru\n",
        "[s]\nk={\"a\":\n",
        "[s]\nk=1 2\n",
        "[]\n",
        "[s]\nk=\"unterminated\n",
        "[s]\nk=\"\xff\"\x01\x02\n",
        std::string("[s]\nk=\"a\0b\"\n", 12),
    };
    for (const std::string& text : malformed) {
        ConfigFile c;
        // A value set beforehand shows that a failed parse also clears what the object held.
        c.set_value("kept", "before", 1);
        ConfigResult r = c.parse(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, EBADMSG) << text;
        EXPECT_EQ(r.reason.rfind("parse: line ", 0), 0u) << r.reason;
        EXPECT_TRUE(c.empty()) << text;
    }
    ConfigFile c;
    // Lines count from 1: the unclosed [t stands on the third.
    EXPECT_EQ(c.parse("[s]\nk=1\n[t\n").reason.rfind("parse: line 3", 0), 0u);

    // Damaged files of any shape: an answer either way, never a crash.
    std::mt19937 rng(20261231);
    // The last three bytes form one character in UTF-8. Drawn one by one, they mostly give broken
    // sequences.
    static const char CHARS[] = "[]=\"{}:,;#\n\r\\ ab01.-e\xe7\x81\xb5";
    const std::string alphabet(CHARS, sizeof CHARS);  // the closing NUL included
    for (int i = 0; i < 2000; ++i) {
        // Starting inside a section lets the random bytes reach the parsing of keys and values.
        std::string text = "[s]\n";
        int n = static_cast<int>(rng() % 40);
        for (int j = 0; j < n; ++j) text.push_back(alphabet[rng() % alphabet.size()]);
        ConfigResult r = c.parse(text);
        EXPECT_TRUE(r.ok || c.empty());
    }
}

TEST(ConfigFile, LoadFailuresAreTold) {
    TempFolder dir;
    ConfigFile c;
    ConfigResult missing = c.load(dir / "taptap_legacy_binding.cfg");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.missing());
    EXPECT_EQ(missing.reason, "missing");

    real_file_system().write_file(dir / "broken.cfg", "[save\nowner=\"x\"\n");
    ConfigResult broken = c.load(dir / "broken.cfg");
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(broken.missing());

    // A file of semicolons is one long comment, so its size alone causes the failure.
    real_file_system().write_file(dir / "huge.cfg", std::string(CONFIG_MAX_BYTES + 1, ';'));
    EXPECT_EQ(c.load(dir / "huge.cfg").error, EFBIG);
}

TEST(ConfigFile, GettersFallBackAndSettersRefuseBadNames) {
    ConfigFile c = sample();
    EXPECT_EQ(c.get_string("privacy", "terms_url", "none"), "none");
    EXPECT_EQ(c.get_string("nope", "version", "d"), "d");
    EXPECT_EQ(c.get_int("privacy", "version", -1), -1);  // text is not an integer
    EXPECT_EQ(c.get_float("privacy", "notice_revision"), 9.0);
    EXPECT_EQ(c.get_value("privacy", "missing", Value(7)), Value(7));

    // What a getter hands out is a copy.
    Dict entry = c.get_value("accounts", c.get_section_keys("accounts")[0]).as_dict();
    entry.get_dict("claims").set("funds", 99);
    EXPECT_EQ(c.get_value("accounts", c.get_section_keys("accounts")[0])
                  .as_dict()
                  .get_dict("claims")
                  .get_int("funds"),
              2);

    // These names would not read back as themselves: a=b would split at the equals sign, outer
    // spaces would be trimmed, and a leading [, ; or # would turn the line into a section or a
    // comment.
    for (const char* key : {"", "a=b", " lead", "trail ", "[x", ";c", "#c", "two\nlines"})
        EXPECT_FALSE(c.set_value("s", key, 1)) << key;
    for (const char* section : {"", "a]b", "x\n"}) EXPECT_FALSE(c.set_value(section, "k", 1));
    // A refused set must not leave an empty section behind.
    EXPECT_FALSE(c.has_section("s"));

    EXPECT_TRUE(c.erase_section_key("privacy", "analytics"));
    EXPECT_FALSE(c.erase_section_key("privacy", "analytics"));
    EXPECT_TRUE(c.has_section("privacy"));
    EXPECT_TRUE(c.erase_section("privacy"));
    EXPECT_FALSE(c.has_section("privacy"));
}

TEST(ConfigFile, SaveFailuresKeepTheOldFileAndNameTheStage) {
    TempFolder dir;
    const std::string path = dir / "taptap_consent.cfg";
    ConfigFile old;
    old.set_value("privacy", "version", "old");
    ASSERT_TRUE(old.save(path).ok);
    const std::string old_text = real_file_system().read_file(path).bytes;

    struct Case {
        FileOp op;
        int error;
        const char* reason;
    } cases[] = {
        {FileOp::Write, ENOSPC, "write"},
        {FileOp::Fsync, EIO, "write"},
        {FileOp::Rename, EACCES, "replace"},
    };
    for (const Case& c : cases) {
        // The text goes to a .tmp file that is synced and then renamed over the target, so a fault
        // in any of these steps strikes before the old file is replaced. Writing and syncing both
        // report the stage "write", the rename reports "replace", and the .tmp file is removed
        // each time.
        FaultFileSystem faulty;
        faulty.fail(c.op, c.error);
        ConfigResult r = sample().save(path, faulty);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(real_file_system().read_file(path).bytes, old_text);
        EXPECT_FALSE(real_file_system().exists(path + ".tmp"));
    }
}

TEST(ConfigFile, ValuesWithoutATextFormAreRefusedWhenSet) {
    ConfigFile c;
    Array loop;
    loop.push_back(loop);  // holds itself
    EXPECT_FALSE(c.set_value("s", "loop", loop));
    loop.clear();  // let the handle go
    // Two hundred nested arrays go beyond the depth that set_value accepts. Refusing them here
    // tells the caller at once, before a save is attempted.
    Value deep = 1;
    for (int i = 0; i < 200; ++i) deep = Array{deep};
    EXPECT_FALSE(c.set_value("s", "deep", deep));
    EXPECT_TRUE(c.empty());
}
