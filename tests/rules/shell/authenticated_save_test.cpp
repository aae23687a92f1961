/*
 * Drives the save store from encoding a payload to reading it back, over real files in temporary
 * folders, with a file system that can be told to fail chosen operations. A write stages the
 * sealed bytes in .writing, turns the previous save into .bak and renames the staged file over the
 * main one; a read tries the main file, then .bak, then .tmp. The tests share one pattern: write
 * good saves, damage a file or arm a fault, then open a new store on the same path and check the
 * payload, the flags and the bracketed error code. A new store matters because a store keeps its
 * key and its blocked state between calls.
 */
#include "shell/authenticated_save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/fault_file_system.h"
#include "platform/file_system.h"
#include "platform/plugin_registry.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

using platform::FileOp;
using testing::exists;
using testing::make_payload;
using testing::slurp;
using testing::spit;

// Gives each test an empty folder, a save path in it and a store over a fault-injecting file
// system. The order of the members counts: P is built from dir, and store works through fs, so a
// fault armed later in a test reaches a store that already exists.
class SaveStoreTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    std::string P = dir.file("autosave.dat");
    platform::FaultFileSystem fs;
    AuthenticatedSave store{fs};

    // Builds the unsealed form that the store migrates: a 4-byte length, lowest byte first, then
    // the CBOR record. A body of 300 bytes starts with 2c 01 00 00.
    std::string legacy_file(const Dict& payload) {
        std::string body = encode_cbor(Value(payload));
        std::string out;
        const uint32_t n = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
        return out + body;
    }
};

TEST_F(SaveStoreTest, FileSizesFollowTheBlockLayout) {
    // encode and decode need the key, which prepare reads from the key file or, in a folder
    // without one, creates.
    ASSERT_TRUE(store.prepare(P));
    // The fixed parts take 56 bytes: 8 of magic, 16 of IV and 32 of tag. One byte of plaintext is
    // padded to a 16-byte block, which gives 72, the smallest possible file.
    const std::string smallest = store.encode(Dict());  // one byte of plaintext
    EXPECT_EQ(smallest.size(), 72u);
    EXPECT_EQ(smallest.substr(0, 8), "ORSAVE03");
    // {"a": 12 letters} serialises to exactly 16 bytes: a whole block of padding follows.
    Dict sixteen{{"a", "abcdefghijkl"}};
    // In CBOR the map head takes 1 byte, the key "a" 2 and the 12 letters 13, which makes 16.
    // Padding is added even to a full block, so the ciphertext is 32 bytes.
    ASSERT_EQ(encode_cbor(Value(sixteen)).size(), 16u);
    EXPECT_EQ(store.encode(sixteen).size(), 56u + 32u);
    EXPECT_EQ(store.decode(store.encode(sixteen)), sixteen);
    EXPECT_NE(store.encode(sixteen).substr(8, 16), store.encode(sixteen).substr(8, 16))
        << "a fresh IV for every encoding";
}

// Several megabytes of persons: sealed in parts beside the writer, read with the tag
// checked beside the reader.
Dict large_payload() {
    Dict payload = make_payload(7);
    Array members;
    // 6000 records of 23 fields each bring the encoding past 1 MiB, a size that
    // LargeFilesAuthenticateAsSmallOnes asserts before it relies on it.
    for (int i = 0; i < 6000; ++i) {
        Dict p{{"registry_no", i + 2}, {"name", "弟子" + std::to_string(i)}};
        // Whole and real numbers alternate so that both encodings occur throughout: the record
        // with i = 3 has attr_1 = 3 and attr_2 = 1.5.
        for (int k = 0; k < 20; ++k)
            p.set("attr_" + std::to_string(k), k % 2 ? Value(i * k) : Value(k * 0.75));
        p.set("story", "突破至筑基期，闭关三年。");
        members.push_back(Value(p));
    }
    payload.set("members", Value(members));
    return payload;
}

// The file built from the primitives by hand, as the format has always been: magic, IV,
// the padded record under AES-256-CBC, and the tag over the save's name and all before it.
// Small, filling the first part exactly (its padding spills into a second) and large.
TEST_F(SaveStoreTest, TheFileFormatIsTheHandBuiltOne) {
    // The key file is put in place before prepare, so the store takes this key instead of making a
    // random one, and the test can derive the same subkeys.
    const std::string key(32, '\x5a');
    spit(P + ".key", key);
    ASSERT_TRUE(store.prepare(P));
    // Encryption and authentication use different keys, both derived from the one in the key file
    // by an HMAC over a fixed label. Changing either label would make existing saves unreadable.
    const std::string enc = platform::hmac_sha256(key, "orlen/save-orsave03/encryption");
    const std::string auth = platform::hmac_sha256(key, "orlen/save-orsave03/authentication");
    Dict small = make_payload(7);
    small.set("offset", Vector2(1.5f, -2.0f));
    small.set("pity", 0.1);
    Dict one_part = make_payload(7);
    one_part.set("blob", "");
    const size_t rest = encode_cbor(Value(one_part)).size();
    // CBOR gives a short text a 1-byte head and one of 65536 bytes or more a 5-byte head, so
    // filling the blob costs 4 bytes beyond its letters. The assertion below confirms that the sum
    // lands exactly on the part size.
    one_part.set("blob",
                 std::string(SAVE_SEAL_PART_BYTES - rest - 4, 'q'));  // a 5-byte head, not 1
    ASSERT_EQ(encode_cbor(Value(one_part)).size(), SAVE_SEAL_PART_BYTES);
    const Dict payloads[] = {small, one_part, large_payload()};
    for (const Dict& payload : payloads) {
        std::string plain = encode_cbor(Value(payload));
        SCOPED_TRACE(plain.size());
        // Pads with 1 to 16 bytes, each holding the number added: 30 bytes gain two bytes of value
        // 2, and a length already divisible by 16 gains sixteen of value 16. The cipher call below
        // is therefore given whole blocks.
        plain.append(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));

        const std::string iv(16, '\x07');
        const std::string body =
            "ORSAVE03" + iv + platform::aes256_cbc_encrypt(enc, iv, plain).bytes;
        // The tag covers the save's name, then the magic, IV and ciphertext. The name is not
        // stored in the file, so a reader has to supply the same one.
        const std::string by_hand =
            body + platform::hmac_sha256(auth, "user://autosave.dat" + body);
        EXPECT_EQ(store.decode(by_hand), payload) << "a save written before loads";

        // The store draws its own IV, so its bytes cannot be compared with by_hand. Size, tag and
        // decrypted plaintext are compared instead.
        const std::string file = store.encode(payload);
        ASSERT_EQ(file.size(), by_hand.size());
        const std::string signed_part = file.substr(0, file.size() - 32);
        EXPECT_EQ(file.substr(file.size() - 32),
                  platform::hmac_sha256(auth, "user://autosave.dat" + signed_part));
        // Bytes 8 to 23 are the IV, and the ciphertext runs from 24 up to the tag. The decrypted
        // text still carries its padding, which is why it is compared with the padded plain.
        EXPECT_EQ(
            platform::aes256_cbc_decrypt(enc, file.substr(8, 16), signed_part.substr(24)).bytes,
            plain);
    }
}

// A large file read with its tag checked beside the reader: damage anywhere, or another
// account's name, still gives nothing; a record too deep at its end is not written.
TEST_F(SaveStoreTest, LargeFilesAuthenticateAsSmallOnes) {
    ASSERT_TRUE(store.prepare(P));
    const Dict payload = large_payload();
    const std::string good = store.encode(payload);
    ASSERT_GT(good.size(), 1024u * 1024u);
    ASSERT_EQ(store.decode(good), payload);
    // The positions fall in the IV, near the start of the ciphertext, in its middle, in its last
    // block and in the last byte of the tag. A late one matters most here: by then most of the
    // record has been decrypted, and still nothing of it may be returned.
    for (size_t at : {size_t{8}, size_t{30}, good.size() / 2, good.size() - 40, good.size() - 1}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        EXPECT_TRUE(store.decode(bad).empty()) << "byte " << at;
    }
    // Cutting 16 bytes leaves a length that still fits the block layout, so the size check cannot
    // catch it and the tag has to.
    EXPECT_TRUE(store.decode(good.substr(0, good.size() - 16)).empty());

    const std::string other = dir.file("taptap_other.dat");
    // With the key copied too, the save's name is the one thing that differs between the two
    // stores.
    std::filesystem::copy_file(P + ".key", other + ".key");
    AuthenticatedSave other_store{fs};
    ASSERT_TRUE(other_store.prepare(other));
    EXPECT_TRUE(other_store.decode(good).empty());

    Dict deep = large_payload();
    Value nested = 0;
    // The loop runs RECORD_MAX_DEPTH + 1 times, so the nested arrays alone go past the depth
    // limit. encode reports the failure as an empty string, not as a shortened file.
    for (int i = 0; i <= RECORD_MAX_DEPTH; ++i) nested = Array{nested};
    deep.set("zz_last", nested);
    EXPECT_EQ(store.encode(deep), "");
}

TEST_F(SaveStoreTest, AnyDamageOrForeignPathFailsAuthentication) {
    ASSERT_TRUE(store.prepare(P));
    const std::string good = store.encode(make_payload(7));
    ASSERT_EQ(store.decode(good), make_payload(7));

    // 71 bytes is one less than the smallest file, so there is no room for magic, IV, one block
    // and tag.
    EXPECT_TRUE(store.decode(good.substr(0, 71)).empty());
    EXPECT_TRUE(store.decode(store.encode(Dict()).substr(0, 71)).empty());
    EXPECT_TRUE(store.decode(store.encode(Dict()) + "x").empty());
    std::string magic = good;
    magic[7] = '2';
    EXPECT_TRUE(store.decode(magic).empty());
    // Flips each bit of the file in turn, through magic, IV, ciphertext and tag. The small payload
    // keeps this affordable, since every flip costs a decode of the whole file.
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
            ASSERT_TRUE(store.decode(bad).empty()) << "byte " << i << " bit " << bit;
        }

    // The same key under another account's path: the tag covers the path.
    const std::string other = dir.file("taptap_other.dat");
    std::filesystem::copy_file(P + ".key", other + ".key");
    AuthenticatedSave other_store{fs};
    ASSERT_TRUE(other_store.prepare(other));
    EXPECT_TRUE(other_store.decode(good).empty());
    // The same bytes now go through a full read. With no other candidate to fall back on, the
    // store reports R04 and blocks, so that a later write cannot replace the file.
    spit(other, good);
    EXPECT_TRUE(other_store.read_save(other).empty());
    EXPECT_TRUE(other_store.blocked);
    EXPECT_NE(other_store.error.find("[R04]"), std::string::npos);
}

TEST(SavePayloadValidation, CountersVersionAndRecords) {
    struct Case {
        const char* name;
        std::function<void(Dict&)> change;
        bool valid;
    };
    // Absent counters and an absent version pass, but a counter that is present must be a whole
    // number and funds must not be negative; reputation may be. The leader must be a record with
    // something in it. A change made through get_dict reaches the payload itself, which the
    // rejected cases depend on.
    const std::vector<Case> cases = {
        {"as built", [](Dict&) {}, true},
        {"version missing", [](Dict& p) { p.erase("version"); }, true},
        {"version 3", [](Dict& p) { p.set("version", 3); }, false},
        {"reputation -5", [](Dict& p) { p.get_dict("state").set("reputation", -5); }, true},
        {"funds -1", [](Dict& p) { p.get_dict("state").set("funds", -1); }, false},
        {"funds real", [](Dict& p) { p.get_dict("state").set("funds", 100.0); }, false},
        {"sect_power real", [](Dict& p) { p.get_dict("state").set("sect_power", 1.5); }, false},
        {"counters missing", [](Dict& p) { p.get_dict("state").erase("funds"); }, true},
        {"state not a record", [](Dict& p) { p.set("state", 5); }, false},
        {"leader empty", [](Dict& p) { p.set("leader", Value(Dict())); }, false},
        {"leader missing", [](Dict& p) { p.erase("leader"); }, false},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one change does not carry over into the next.
        Dict p = make_payload(10);
        c.change(p);
        EXPECT_EQ(AuthenticatedSave::valid_payload(p), c.valid) << c.name;
    }
    EXPECT_FALSE(AuthenticatedSave::valid_payload(Dict()));
}

TEST_F(SaveStoreTest, FirstSaveThenReadsAndBackups) {
    // Reading with no files gives the same empty payload as a refused save. The blocked flag is
    // what tells a new game from a save that must not be overwritten.
    EXPECT_TRUE(store.read_save(P).empty());
    EXPECT_FALSE(store.blocked) << "no files: a new game";

    ASSERT_TRUE(store.write_save(P, make_payload(1))) << store.error;
    EXPECT_EQ(slurp(P), slurp(P + ".bak")) << "the first save also becomes the backup";
    EXPECT_EQ(slurp(P + ".sealed"), std::string(1, '\3'));
    EXPECT_FALSE(exists(P + ".writing"));
    EXPECT_FALSE(exists(P + ".bak.tmp"));
    EXPECT_EQ(testing::mode_of(P + ".key"), 0600u);

    const std::string first = slurp(P);
    // A .tmp file is a read candidate, so a stale one is cleared away by the next successful
    // write.
    spit(P + ".tmp", "leftover");
    ASSERT_TRUE(store.write_save(P, make_payload(2)));
    EXPECT_EQ(slurp(P + ".bak"), first) << "the previous good save is the backup";
    EXPECT_FALSE(exists(P + ".tmp"));

    AuthenticatedSave fresh{fs};
    EXPECT_EQ(fresh.read_save(P), make_payload(2));
    EXPECT_FALSE(fresh.recovered);
}

TEST_F(SaveStoreTest, DamagedMainFallsBackAndKeepsTheFirstDamagedCopy) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    ASSERT_TRUE(store.write_save(P, make_payload(2)));
    // The second write made save 1 the backup, so losing the main file costs one save: the read
    // returns payload 1, not 2.
    spit(P, "damaged one");
    AuthenticatedSave reader{fs};
    EXPECT_EQ(reader.read_save(P), make_payload(1));
    EXPECT_TRUE(reader.recovered);
    EXPECT_FALSE(reader.blocked);
    EXPECT_EQ(slurp(P + ".damaged"), "damaged one");

    spit(P, "damaged two");
    AuthenticatedSave again{fs};
    EXPECT_EQ(again.read_save(P), make_payload(1));
    EXPECT_EQ(slurp(P + ".damaged"), "damaged one") << ".damaged is never overwritten";

    const std::string bak = slurp(P + ".bak");
    // A write normally turns the main file into the backup. Here the main file is damaged, and
    // promoting it would destroy the last good copy.
    ASSERT_TRUE(again.write_save(P, make_payload(3)));
    EXPECT_EQ(slurp(P + ".bak"), bak) << "the good backup stays the backup";
    AuthenticatedSave last{fs};
    EXPECT_EQ(last.read_save(P), make_payload(3));
    EXPECT_FALSE(last.recovered);
}

// A main file that exists but cannot be read is moved aside before the first save can
// replace it; one that was read is copied. Either way the copy holds the real bytes, and
// the store says whether it was kept.
TEST_F(SaveStoreTest, UnreadableMainIsMovedAsideNotCopiedEmpty) {
    // Each case arms one read error on an intact main file, so the bytes on disk are known and the
    // kept copy can be compared with them.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;  // leaves P in place, unreadable
        platform::FileOp op;
        int error;
    };
    const std::vector<Case> cases = {
        {"an I/O error on read", [](const std::string&) {}, FileOp::Read, EIO},
        {"no permission", [](const std::string&) {}, FileOp::Read, EACCES},
        {"over the size limit", [](const std::string&) {}, FileOp::Read, EFBIG},
    };
    for (const Case& c : cases) {
        testing::TempDir d;
        const std::string path = d.file("autosave.dat");
        platform::FaultFileSystem faults;
        // Each write uses a temporary store, so nothing held in memory carries over; the folder
        // ends with payload 2 as the main file and payload 1 as the backup.
        ASSERT_TRUE(AuthenticatedSave(faults).write_save(path, make_payload(1)));
        ASSERT_TRUE(AuthenticatedSave(faults).write_save(path, make_payload(2)));
        const std::string intact = slurp(path);
        // The last two numbers of a fault are how many matching calls pass first and how many then
        // fail; -1 sets no limit. Names are matched by their ending, so autosave.dat.bak stays
        // readable.
        faults.add_fault({c.op, c.error, "autosave.dat", 0, -1});  // every read of the main file
        AuthenticatedSave reader{faults};
        EXPECT_EQ(reader.read_save(path), make_payload(1)) << c.what;
        EXPECT_TRUE(reader.recovered);
        EXPECT_EQ(reader.damaged_main, AuthenticatedSave::DamagedMain::KEPT) << c.what;
        EXPECT_EQ(slurp(path + ".damaged"), intact) << c.what << ": the real bytes, not none";
        faults.clear_faults();
        ASSERT_TRUE(reader.write_save(path, make_payload(3)));
        EXPECT_EQ(slurp(path + ".damaged"), intact) << c.what << ": the next save leaves it";
    }
}

// A main file whose read fails once is read again before the start settles for the backup
// (a save behind): a passing fault loads the latest save and moves nothing aside; a read
// that fails again falls back as above.
TEST_F(SaveStoreTest, AMainFileIsReadOnceMoreBeforeTheBackupIsTaken) {
    struct Case {
        int error;
        int failed_reads;
        int wanted;  // the payload the start comes back at
    };
    // One failed read is made good by the second try and gives payload 2. Two failures in a row
    // use up both tries, and the backup gives payload 1.
    const Case cases[] = {{EIO, 1, 2}, {EINTR, 1, 2}, {EAGAIN, 1, 2}, {EIO, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + " x" + std::to_string(c.failed_reads));
        testing::TempDir d;
        const std::string path = d.file("autosave.dat");
        platform::FaultFileSystem faults;
        ASSERT_TRUE(AuthenticatedSave(faults).write_save(path, make_payload(1)));
        ASSERT_TRUE(AuthenticatedSave(faults).write_save(path, make_payload(2)));
        // The key's look at the main file reads it first; the faults meet the load's read.
        faults.add_fault({FileOp::Read, c.error, "autosave.dat", 1, c.failed_reads});
        AuthenticatedSave reader{faults};
        EXPECT_EQ(reader.read_save(path), make_payload(c.wanted));
        // Just the case that falls back may set recovered and leave a .damaged copy. After a
        // passing fault the main file has to stay where it is.
        const bool fell_back = c.wanted == 1;
        EXPECT_EQ(reader.recovered, fell_back);
        EXPECT_EQ(reader.damaged_main, fell_back ? AuthenticatedSave::DamagedMain::KEPT
                                                 : AuthenticatedSave::DamagedMain::NONE);
        EXPECT_EQ(exists(path + ".damaged"), fell_back);
        ASSERT_TRUE(reader.write_save(path, make_payload(3)));
        EXPECT_EQ(AuthenticatedSave(faults).read_save(path), make_payload(3));
    }
}

TEST_F(SaveStoreTest, AFolderOrPipeInPlaceOfTheMainIsMovedAsideAndSavesGoOn) {
    for (const bool pipe : {false, true}) {
        testing::TempDir d;
        const std::string path = d.file("autosave.dat");
        platform::FaultFileSystem faults;
        ASSERT_TRUE(AuthenticatedSave(faults).write_save(path, make_payload(1)));
        // The first save was also written as the backup, so payload 1 remains after the main file
        // is removed.
        std::filesystem::remove(path);
        if (pipe)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(path);
        // Opening a pipe for reading normally waits for a writer, so a plain open here would hang
        // the start. The store must also be able to move aside something that it cannot copy as a
        // file.
        AuthenticatedSave reader{faults};
        EXPECT_EQ(reader.read_save(path), make_payload(1)) << "no hang, the backup is read";
        EXPECT_EQ(reader.damaged_main, AuthenticatedSave::DamagedMain::KEPT);
        EXPECT_EQ(std::filesystem::is_directory(path + ".damaged"), !pipe);
        EXPECT_EQ(std::filesystem::is_fifo(path + ".damaged"), pipe);
        ASSERT_TRUE(reader.write_save(path, make_payload(2))) << reader.error;
        EXPECT_EQ(AuthenticatedSave(faults).read_save(path), make_payload(2));
        ASSERT_TRUE(reader.write_save(path, make_payload(3))) << "and every later save";
    }
}

TEST_F(SaveStoreTest, EachIncidentKeepsItsOwnDamagedCopyAndEraseRemovesThemAll) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    ASSERT_TRUE(store.write_save(P, make_payload(2)));
    spit(P, "first incident");
    ASSERT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(1));
    // The same damage read again is not copied again.
    ASSERT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(1));
    EXPECT_FALSE(exists(P + ".damaged.2"));
    // Different damage gets the next free number, so the first copy stays as it was.
    spit(P, "second incident");
    AuthenticatedSave reader{fs};
    ASSERT_EQ(reader.read_save(P), make_payload(1));
    EXPECT_EQ(reader.damaged_main, AuthenticatedSave::DamagedMain::KEPT);
    EXPECT_EQ(slurp(P + ".damaged"), "first incident");
    EXPECT_EQ(slurp(P + ".damaged.2"), "second incident");

    // A copy that cannot be written is not claimed kept.
    spit(P, "third incident");
    // The fault stops just the copy of the third incident. The backup still loads, and LOST tells
    // the caller that the damaged bytes were not preserved.
    fs.fail(FileOp::Write, ENOSPC, ".damaged.3");
    AuthenticatedSave full{fs};
    ASSERT_EQ(full.read_save(P), make_payload(1));
    EXPECT_EQ(full.damaged_main, AuthenticatedSave::DamagedMain::LOST);
    EXPECT_FALSE(exists(P + ".damaged.3")) << "no partial keepsake";
    fs.clear_faults();

    ASSERT_TRUE(reader.erase_save(P)) << reader.error;
    EXPECT_FALSE(exists(P + ".damaged"));
    EXPECT_FALSE(exists(P + ".damaged.2"));
}

// Every cause of a failed staging write gives the one storage text; only the code differs.
TEST_F(SaveStoreTest, StagingFailuresGiveTheStorageTextWithTheirCode) {
    // The number after the colon is the system's errno value, for example 28 for ENOSPC on Linux.
    // The text and S03 stay the same because the step that failed is the same.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "无法写入存档，请检查可用存储空间。[S03:28]"},
        {EACCES, "无法写入存档，请检查可用存储空间。[S03:13]"},
        {EROFS, "无法写入存档，请检查可用存储空间。[S03:30]"},
        {EIO, "无法写入存档，请检查可用存储空间。[S03:5]"},
        {EMFILE, "无法写入存档，请检查可用存储空间。[S03:24]"},
    };
    for (const auto& [code, text] : cases) {
        fs.fail(FileOp::Open, code, ".writing");
        EXPECT_FALSE(store.write_save(P, make_payload(1)));
        EXPECT_EQ(store.error, text);
        fs.clear_faults();
    }
}

// The new file is in place but reading it back fails: the message says what is true, and
// a start finds the new save.
TEST_F(SaveStoreTest, UnreadableReadBackSaysTheNewSaveMayBeInPlace) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // The staging read-back, the previous save's read, then the main file's read-back.
    fs.add_fault({FileOp::Read, EIO, "autosave.dat", 1, 1});
    EXPECT_FALSE(store.write_save(P, make_payload(2)));
    EXPECT_EQ(store.error,
              "新存档可能已写入，但无法读回核对；下次启动会载入最新的有效存档。[S07:5]");
    fs.clear_faults();
    // The rename had already happened when the read-back failed, so a new store finds payload 2
    // although the write returned false.
    EXPECT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(2));
}

TEST_F(SaveStoreTest, TmpIsTheThirdCandidate) {
    ASSERT_TRUE(store.write_save(P, make_payload(4)));
    // Leaves .tmp as the sole copy, so the read has to go past the missing main file and backup to
    // reach it. A load from there counts as recovered.
    std::filesystem::rename(P, P + ".tmp");
    std::filesystem::remove(P + ".bak");
    AuthenticatedSave reader{fs};
    EXPECT_EQ(reader.read_save(P), make_payload(4));
    EXPECT_TRUE(reader.recovered);
    EXPECT_FALSE(exists(P + ".damaged")) << "no main file to keep";
}

TEST_F(SaveStoreTest, SealedSaveWithoutKeyFileIsK03AndMakesNoKey) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // The save still exists but can no longer be opened. Making a new key would not help and would
    // hide the cause, so the store blocks and leaves the folder without one.
    std::filesystem::remove(P + ".key");
    AuthenticatedSave reader{fs};
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_TRUE(reader.blocked);
    EXPECT_NE(reader.error.find("[K03]"), std::string::npos);
    EXPECT_FALSE(exists(P + ".key"));
    EXPECT_FALSE(reader.write_save(P, make_payload(2)));
    EXPECT_NE(reader.error.find("[K03]"), std::string::npos) << "a blocked store keeps its error";
}

TEST_F(SaveStoreTest, WrongSizedKeyFileIsK03BesideASave) {
    // These bytes carry the magic but no valid tag. That is enough to count as a save beside the
    // key file, so the broken key must be kept, not replaced.
    spit(P, std::string("ORSAVE03") + std::string(64, 'x'));
    spit(P + ".key", "short");
    EXPECT_TRUE(store.read_save(P).empty());
    EXPECT_NE(store.error.find("[K03]"), std::string::npos);
    EXPECT_EQ(slurp(P + ".key"), "short");

    // With no save at all, the broken key file guards nothing and a fresh key replaces it.
    testing::TempDir d;
    const std::string path = d.file("autosave.dat");
    spit(path + ".key", "short");
    AuthenticatedSave s{fs};
    EXPECT_TRUE(s.read_save(path).empty());
    EXPECT_FALSE(s.blocked) << s.error;
    EXPECT_TRUE(s.write_save(path, make_payload(4))) << s.error;
    EXPECT_EQ(slurp(path + ".key").size(), 32u);
    EXPECT_EQ(AuthenticatedSave(fs).read_save(path), make_payload(4));
}

// A key the store holds but the disk does not (a key file that read wrong, or one written
// wrong): no save is buried under it.
TEST_F(SaveStoreTest, AKeyThatDiffersFromTheKeyFileNeverBuriesTheSaves) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // The second write fills both the main file and the backup through the normal path, and both
    // hold payload 1 under the right key.
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // This store read the key file wrong once.
    std::string key = slurp(P + ".key");
    std::string wrong = key;
    // One flipped bit keeps the key at 32 bytes, so prepare has no reason to refuse it. The
    // difference shows when a write compares the key in memory with the file, which holds the
    // right key again by then.
    wrong[3] ^= 0x10;
    spit(P + ".key", wrong);
    AuthenticatedSave misread{fs};
    ASSERT_TRUE(misread.prepare(P));
    spit(P + ".key", key);
    // Had this write gone through, the new save would be sealed under a key that exists nowhere on
    // disk, and no later start could open it.
    EXPECT_FALSE(misread.write_save(P, make_payload(2)));
    EXPECT_NE(misread.error.find("[K05]"), std::string::npos);
    EXPECT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(1));
    // It reads the key again on its next write.
    EXPECT_TRUE(misread.write_save(P, make_payload(2))) << misread.error;
    EXPECT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(2));

    // A key file that does not read back as written is no key.
    testing::TempDir d;
    class FlippingKey final : public testing::ForwardingFileSystem {
      public:
        // Changes the first byte of the key's staging file and reports success, so nothing but
        // reading the key back can reveal the difference. Other files pass through untouched.
        int write_file(const std::string& p, std::string_view b,
                       const platform::WriteOptions& o) override {
            std::string bytes(b);
            if (p.ends_with(".key.tmp")) bytes[0] ^= 1;
            return inner_.write_file(p, bytes, o);
        }
    } flip;
    AuthenticatedSave first{flip};
    // The key is settled before any save bytes are written, so a bad key stops the write with no
    // save file made.
    EXPECT_FALSE(first.write_save(d.file("autosave.dat"), make_payload(3)));
    EXPECT_EQ(first.error, "存档密钥缺失或不可读取。请保留应用数据，联系开发者协助恢复。[K03]");
    EXPECT_EQ(first.last_io_error, EIO) << "the key file read back otherwise";
    EXPECT_FALSE(exists(d.file("autosave.dat")));
}

TEST_F(SaveStoreTest, MarkersWithoutAnySaveFileMeanANewGame) {
    // A first save that stopped before its final rename, or an erase before its last removal.
    spit(P + ".sealed", std::string(1, '\3'));
    // These leftovers are not read candidates: a half-written staging file must neither load nor
    // block the start, and the next write replaces it.
    spit(P + ".writing", "half");
    spit(P + ".bak.tmp", "half");
    EXPECT_TRUE(store.read_save(P).empty());
    EXPECT_FALSE(store.blocked) << store.error;
    ASSERT_TRUE(store.write_save(P, make_payload(5)));

    // Also without a key file: nothing to protect, so a fresh key is made.
    testing::TempDir other_dir;
    const std::string Q = other_dir.file("autosave.dat");
    // The marker and the missing key match the K03 case, but there is no save file here, so a new
    // key locks nothing out.
    spit(Q + ".sealed", std::string(1, '\3'));
    AuthenticatedSave other{fs};
    EXPECT_TRUE(other.read_save(Q).empty());
    EXPECT_FALSE(other.blocked) << other.error;
    EXPECT_TRUE(other.write_save(Q, make_payload(6)));
}

TEST_F(SaveStoreTest, LegacyFileMigratesOnce) {
    const std::string legacy = legacy_file(make_payload(9));
    spit(P, legacy);
    // The read itself does the migration: it returns the payload, keeps the old bytes in .legacy
    // and replaces the main file and the backup with sealed ones.
    EXPECT_EQ(store.read_save(P), make_payload(9));
    EXPECT_FALSE(store.blocked) << store.error;
    EXPECT_EQ(slurp(P).substr(0, 8), "ORSAVE03");
    EXPECT_EQ(slurp(P), slurp(P + ".bak"));
    EXPECT_TRUE(exists(P + ".sealed"));
    // .legacy is itself sealed under the same key, with the old file's bytes held in the
    // legacy_bytes field.
    Dict kept = store.decode(slurp(P + ".legacy"));
    ASSERT_TRUE(kept.has("legacy_bytes"));

    AuthenticatedSave reader{fs};
    EXPECT_EQ(reader.read_save(P), make_payload(9));
}

TEST_F(SaveStoreTest, LegacyBesideSealedMarkerIsR04) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    spit(P, legacy_file(make_payload(9)));
    // Without the backup there is no sealed save to fall back on, so the unsealed main file
    // decides the result. Beside a marker it is refused, where without one it would be migrated.
    std::filesystem::remove(P + ".bak");
    AuthenticatedSave reader{fs};
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_TRUE(reader.blocked);
    EXPECT_NE(reader.error.find("[R04]"), std::string::npos);
    EXPECT_EQ(slurp(P), legacy_file(make_payload(9))) << "nothing is overwritten";
}

TEST_F(SaveStoreTest, LegacyMigrationFailuresBlock) {
    spit(P, legacy_file(make_payload(9)));
    // The old bytes are set aside before the main file is touched. When that fails, the migration
    // stops with R02 and goes no further.
    fs.fail(FileOp::Open, ENOSPC, ".legacy");
    EXPECT_TRUE(store.read_save(P).empty());
    EXPECT_NE(store.error.find("[R02]"), std::string::npos);
    EXPECT_TRUE(store.blocked);

    fs.clear_faults();
    // This time the copy succeeds and the final rename fails. The R03 message carries the write's
    // own error, S07 with 13 for EACCES, behind it.
    fs.fail(FileOp::Rename, EACCES, "autosave.dat");
    AuthenticatedSave second{fs};
    EXPECT_TRUE(second.read_save(P).empty());
    EXPECT_EQ(second.error,
              "旧存档升级失败，原存档已保留。[R03] 无法替换存档文件，原存档已保留。[S07:13]");
    EXPECT_EQ(slurp(P), legacy_file(make_payload(9)));
}

TEST_F(SaveStoreTest, NewerVersionIsR04OnReadAndS01OnWrite) {
    ASSERT_TRUE(store.prepare(P));
    // encode seals a payload without validating it, so this file passes the tag check and is
    // refused for its version.
    spit(P, store.encode(make_payload(1, 3)));
    AuthenticatedSave reader{fs};
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_NE(reader.error.find("[R04]"), std::string::npos);

    AuthenticatedSave writer{fs};
    // With the file gone the writer starts from a new game. The payload is refused before anything
    // is written, and the store stays usable because the fault lies in the argument, not in the
    // files.
    std::filesystem::remove(P);
    EXPECT_FALSE(writer.write_save(P, make_payload(1, 3)));
    EXPECT_EQ(writer.error, "存档数据或版本未通过校验，原存档已保留。[S01]");
    EXPECT_FALSE(writer.blocked);
}

TEST_F(SaveStoreTest, EraseLeavesOnlyResetAndKey) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    ASSERT_TRUE(store.write_save(P, make_payload(2)));
    // Puts every other file that can stand beside a save into the folder, so that one missed by
    // the erase shows up in the listing below.
    for (const char* s : {".tmp", ".writing", ".bak.tmp", ".legacy", ".damaged", ".pre-cloud",
                          ".pre-cloud.tmp", ".cloud-upload.tmp"})
        spit(P + s, "x");
    const std::string key = slurp(P + ".key");
    ASSERT_TRUE(store.erase_save(P)) << store.error;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"autosave.dat.key", "autosave.dat.reset"}));

    EXPECT_TRUE(store.read_save(P).empty());
    EXPECT_FALSE(store.blocked);
    ASSERT_TRUE(store.write_save(P, make_payload(3)));
    EXPECT_EQ(slurp(P + ".key"), key) << "the same key after an erase";
    EXPECT_TRUE(exists(P + ".sealed"));
}

TEST_F(SaveStoreTest, EraseFailures) {
    EXPECT_FALSE(store.erase_save(""));
    EXPECT_EQ(store.error, "删档路径无效。[D01]");

    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // The restart marker is written before anything is removed. If that fails, the save is still
    // whole.
    fs.fail(FileOp::Open, EROFS, ".reset");
    EXPECT_FALSE(store.erase_save(P));
    EXPECT_EQ(store.error, "无法写入重开标记。[D02:30]");
    EXPECT_TRUE(exists(P));

    struct Case {
        const char* suffix;
        const char* name;
    };
    for (const Case& c :
         {Case{".bak", "bak"}, Case{"autosave.dat", "main"}, Case{".sealed", "sealed"}}) {
        fs.clear_faults();
        // The previous round may have removed some files before it failed, so a fresh write
        // restores them all before the next fault is armed.
        ASSERT_TRUE(store.write_save(P, make_payload(2)));
        // Fails the removal of one file at a time. The message names the file that stayed and ends
        // with 16, the value of EBUSY.
        fs.fail(FileOp::Remove, EBUSY, c.suffix);
        EXPECT_FALSE(store.erase_save(P));
        EXPECT_EQ(store.error, std::string("无法移除存档文件，请保留此错误码联系开发者。[D03:") +
                                   c.name + ":16]");
    }
    // The erase that stopped before removing the marker still leaves a new game.
    fs.clear_faults();
    AuthenticatedSave reader{fs};
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_FALSE(reader.blocked) << reader.error;
}

// Where the per-user folder lies on this disk is not part of the tag: the folder can be
// copied, moved, restored or reached through a symlink. Another account's name still fails.
TEST(SaveTagName, CoversTheNameWithinTheUserFolder) {
    testing::TempDir d;
    const std::string a = d.path() + "/a";
    std::filesystem::create_directories(a + "/accounts/7");
    AuthenticatedSave writer{platform::real_file_system()};
    writer.set_user_root(a);
    // The name is the path below the user root. A file outside that root is known by its file name
    // alone, as the third check shows.
    EXPECT_EQ(writer.tag_name(a + "/autosave.dat"), "user://autosave.dat");
    EXPECT_EQ(writer.tag_name(a + "/accounts/7/autosave.dat"), "user://accounts/7/autosave.dat");
    EXPECT_EQ(writer.tag_name(d.path() + "/elsewhere/x.save"), "user://x.save");
    ASSERT_TRUE(writer.write_save(a + "/autosave.dat", make_payload(5))) << writer.error;

    std::filesystem::copy(a, d.path() + "/copied", std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(a, d.path() + "/linked");
    // The order matters: the link points at the original folder, so it must be used before that
    // folder is renamed in the last round.
    for (const char* where : {"/copied", "/linked", "/moved"}) {
        if (std::string(where) == "/moved") std::filesystem::rename(a, d.path() + "/moved");
        const std::string root = d.path() + where;
        AuthenticatedSave reader{platform::real_file_system()};
        reader.set_user_root(root);
        // The write through the symlink went to the folder that moves next.
        const int64_t funds = std::string(where) == "/moved" ? 6 : 5;
        EXPECT_EQ(reader.read_save(root + "/autosave.dat"), make_payload(funds))
            << where << reader.error;
        EXPECT_FALSE(reader.recovered) << where;
        EXPECT_TRUE(reader.write_save(root + "/autosave.dat", make_payload(6))) << where;
    }

    // The same bytes and key under another account's name are refused.
    const std::string root = d.path() + "/moved";
    const std::string other = root + "/accounts/7/autosave.dat";
    std::filesystem::copy_file(root + "/autosave.dat", other);
    std::filesystem::copy_file(root + "/autosave.dat.key", other + ".key");
    AuthenticatedSave foreign{platform::real_file_system()};
    foreign.set_user_root(root);
    EXPECT_TRUE(foreign.read_save(other).empty());
    EXPECT_TRUE(foreign.blocked);
    EXPECT_NE(foreign.error.find("[R04]"), std::string::npos);
}

// Saves tagged over the absolute path still load, and are rewritten under the name.
TEST(SaveTagName, OlderAbsolutePathFormLoadsAndIsRewritten) {
    testing::TempDir d;
    const std::string P = d.file("autosave.dat");
    AuthenticatedSave writer{platform::real_file_system()};
    ASSERT_TRUE(writer.write_save(P, make_payload(8)));
    // Re-sign the file and its backup as the older form did: the tag over P itself.
    const std::string auth_key =
        platform::hmac_sha256(slurp(P + ".key"), "orlen/save-orsave03/authentication");
    // Drops the last 32 bytes and signs the rest again with the full path in front. The ciphertext
    // is unchanged, so just the form of the tag differs.
    auto older = [&](const std::string& bytes) {
        const std::string body = bytes.substr(0, bytes.size() - 32);
        return body + platform::hmac_sha256(auth_key, P + body);
    };
    for (const char* suffix : {"", ".bak"}) spit(P + suffix, older(slurp(P + suffix)));

    AuthenticatedSave reader{platform::real_file_system()};
    // tag_form needs the authentication key to tell the two forms apart, so the key is loaded
    // first.
    ASSERT_TRUE(reader.prepare(P));
    EXPECT_EQ(reader.tag_form(slurp(P)), AuthenticatedSave::TagForm::ABSOLUTE_PATH);
    // Loading the older form also rewrites the file, but this is not a recovery: recovered stays
    // false and no error is left behind.
    EXPECT_EQ(reader.read_save(P), make_payload(8)) << reader.error;
    EXPECT_FALSE(reader.recovered);
    EXPECT_TRUE(reader.error.empty());
    EXPECT_EQ(reader.tag_form(slurp(P)), AuthenticatedSave::TagForm::NAME);
    // The older main file became the backup.
    EXPECT_EQ(reader.tag_form(slurp(P + ".bak")), AuthenticatedSave::TagForm::ABSOLUTE_PATH);

    // Rewritten, it loads from wherever the folder goes next.
    testing::TempDir elsewhere;
    // The backup is left out because its tag still names the old folder. The main file has to load
    // by itself.
    for (const char* suffix : {"", ".key", ".sealed"})
        std::filesystem::copy_file(P + suffix, elsewhere.file("autosave.dat") + suffix);
    AuthenticatedSave moved{platform::real_file_system()};
    EXPECT_EQ(moved.read_save(elsewhere.file("autosave.dat")), make_payload(8)) << moved.error;
}

// Each failing step of a write: its code, the main file untouched, and the next read.
TEST_F(SaveStoreTest, EveryWriteStepFailureKeepsThePreviousSave) {
    struct Case {
        const char* name;
        FileOp op;
        const char* suffix;
        const char* code;
    };
    // The steps stand in for everything up to and including the final rename, so in each case the
    // old main file must survive byte for byte.
    const std::vector<Case> cases = {
        {"staging open", FileOp::Open, ".writing", "S03"},
        {"staging write", FileOp::Write, ".writing", "S03"},
        {"staging flush", FileOp::Flush, ".writing", "S03"},
        {"staging fsync", FileOp::Fsync, ".writing", "S03"},
        {"backup staging", FileOp::Write, ".bak.tmp", "S04"},
        {"backup staging fsync", FileOp::Fsync, ".bak.tmp", "S04"},
        {"backup rename", FileOp::Rename, ".bak", "S05"},
        {"final rename", FileOp::Rename, "autosave.dat", "S07"},
        {"folder open", FileOp::OpenFolder, "", "S05"},
    };
    for (const auto& c : cases) {
        testing::TempDir d;
        const std::string path = d.file("autosave.dat");
        platform::FaultFileSystem faults;
        AuthenticatedSave s{faults};
        ASSERT_TRUE(s.write_save(path, make_payload(1)));
        const std::string before = slurp(path);
        // Each fault reports ENOSPC, so the expected ending is always 28 and the S code alone
        // tells the steps apart.
        faults.fail(c.op, ENOSPC, c.suffix);
        EXPECT_FALSE(s.write_save(path, make_payload(2))) << c.name;
        EXPECT_EQ(s.error.substr(s.error.find('[')), std::string("[") + c.code + ":28]") << c.name;
        EXPECT_FALSE(s.blocked) << c.name;
        EXPECT_EQ(slurp(path), before) << c.name;
        faults.clear_faults();
        AuthenticatedSave reader{faults};
        EXPECT_EQ(reader.read_save(path), make_payload(1)) << c.name;
        // The intact main file must load by itself. Falling back to the backup would give the same
        // payload 1 and hide a damaged main file, which is why recovered is checked.
        EXPECT_FALSE(reader.recovered) << c.name;
        // The next write overwrites what the failed one left behind.
        EXPECT_TRUE(s.write_save(path, make_payload(3))) << c.name;
        EXPECT_EQ(AuthenticatedSave(faults).read_save(path), make_payload(3)) << c.name;
    }
}

// A disk that reports success but stores other bytes: the read-back catches it.
class CorruptingFileSystem final : public testing::ForwardingFileSystem {
  public:
    // Flips one bit in the middle byte of a staged save and returns the real write's result, so
    // the caller sees success. Key, marker and backup files pass unchanged, and an empty write has
    // no byte to flip.
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        if (!p.ends_with(".writing") || b.empty()) return inner_.write_file(p, b, o);
        std::string bad(b);
        bad[bad.size() / 2] ^= 0x40;
        return inner_.write_file(p, bad, o);
    }
};

TEST_F(SaveStoreTest, SilentlyCorruptedStagingFileIsS03) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    CorruptingFileSystem corrupting;
    AuthenticatedSave s{corrupting};
    EXPECT_FALSE(s.write_save(P, make_payload(2)));
    // The disk reported no error, so the store supplies EIO (5) itself for bytes that read back
    // differently.
    EXPECT_EQ(s.error, "无法写入存档，请检查可用存储空间。[S03:5]");
    EXPECT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(1));
}

TEST_F(SaveStoreTest, FolderSyncFailureAfterFinalRenameReportsTheNewSave) {
    for (const bool first : {true, false}) {
        testing::TempDir d;
        const std::string path = d.file("autosave.dat");
        platform::FaultFileSystem faults;
        AuthenticatedSave s{faults};
        // On a later save the first write has already made the key before the fault is armed, so
        // the one sync let through is the backup's. On a first save it is the key's. In both
        // rounds the sync after the final rename is the one that fails.
        if (!first) {
            ASSERT_TRUE(s.write_save(path, make_payload(1)));
        }
        // The key's sync and, on a later save, the backup's succeed; the one after the
        // final rename fails.
        faults.add_fault({FileOp::SyncFolder, EIO, "", 1, 1});
        // The main file holds the new payload: that is what the write reports.
        EXPECT_TRUE(s.write_save(path, make_payload(2))) << s.error;
        // After the rename the old save is no longer the main file, so reporting failure would
        // mislead the caller. The failed sync leaves no error in the store.
        EXPECT_TRUE(s.error.empty());
        faults.clear_faults();
        EXPECT_EQ(AuthenticatedSave(faults).read_save(path), make_payload(2)) << first;
    }
}

TEST_F(SaveStoreTest, FirstSaveFailures) {
    // The marker cannot be written: S06, nothing committed.
    fs.fail(FileOp::Open, EACCES, ".sealed");
    EXPECT_FALSE(store.write_save(P, make_payload(1)));
    EXPECT_EQ(store.error, "无法写入存档保护标记，原存档已保留。[S06:13]");
    EXPECT_FALSE(exists(P));

    // The final rename fails: the marker this write made is removed again.
    fs.clear_faults();
    // The marker goes down before the final rename. If the rename then fails and the marker
    // stayed, it would claim a sealed save that was never committed.
    fs.fail(FileOp::Rename, EXDEV, "autosave.dat");
    EXPECT_FALSE(store.write_save(P, make_payload(1)));
    EXPECT_EQ(store.error, "无法替换存档文件，原存档已保留。[S07:18]");
    EXPECT_FALSE(exists(P + ".sealed"));
    AuthenticatedSave reader{fs};
    fs.clear_faults();
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_FALSE(reader.blocked);

    // The backup promotion fails: the save still commits (S08 is only logged).
    fs.fail(FileOp::Rename, EIO, ".bak");
    EXPECT_TRUE(store.write_save(P, make_payload(1))) << store.error;
    EXPECT_TRUE(exists(P));
    EXPECT_FALSE(exists(P + ".bak"));
    fs.clear_faults();
    EXPECT_EQ(AuthenticatedSave(fs).read_save(P), make_payload(1));
}

TEST_F(SaveStoreTest, ReadMarkerFailureIsR01) {
    ASSERT_TRUE(store.write_save(P, make_payload(1)));
    // A sealed save without its marker is still valid, and the read tries to put the marker back.
    // When that fails, the store blocks even though the save could be opened.
    std::filesystem::remove(P + ".sealed");
    fs.fail(FileOp::Open, EROFS, ".sealed");
    AuthenticatedSave reader{fs};
    EXPECT_TRUE(reader.read_save(P).empty());
    EXPECT_EQ(reader.error, "无法记录存档保护状态，原文件已保留。[R01]");
    EXPECT_TRUE(reader.blocked);
    EXPECT_FALSE(reader.write_save(P, make_payload(2)));
    EXPECT_EQ(reader.error, "无法记录存档保护状态，原文件已保留。[R01]");
}

TEST_F(SaveStoreTest, KeyFileCreationIsOwnerOnlyAndFailureIsAnUnreadableKey) {
    testing::TempDir d;
    // The user folder does not exist yet, so prepare has to create it as well as the key, both
    // closed to other accounts.
    const std::string nested = d.path() + "/user/autosave.dat";
    AuthenticatedSave s{fs};
    ASSERT_TRUE(s.prepare(nested));
    EXPECT_EQ(testing::mode_of(d.path() + "/user"), 0700u);
    EXPECT_EQ(testing::mode_of(nested + ".key"), 0600u);
    EXPECT_FALSE(exists(nested + ".key.tmp"));

    // The key is staged in .key.tmp and renamed into place, so this fault stops the last step of
    // making it.
    fs.fail(FileOp::Rename, ENOSPC, ".key");
    AuthenticatedSave failing{fs};
    EXPECT_FALSE(failing.prepare(P));
    // A key that cannot be made is a key that cannot be read: the one text, the system's
    // code kept for the log.
    EXPECT_EQ(failing.error, "存档密钥缺失或不可读取。请保留应用数据，联系开发者协助恢复。[K03]");
    EXPECT_EQ(failing.last_io_error, ENOSPC);
    EXPECT_TRUE(failing.blocked);
    fs.clear_faults();
    fs.fail(FileOp::SyncFolder, EIO);
    AuthenticatedSave unsynced{fs};
    EXPECT_FALSE(unsynced.prepare(dir.file("b.dat"))) << "a key that may vanish is no key";
}

TEST_F(SaveStoreTest, OversizedPayloadIsS02) {
    Dict p = make_payload(1);
    // The blob alone is as long as the limit, so the rest of the record pushes the encoding over
    // it. The payload is otherwise valid, which is why the code is S02 and not S01.
    p.get_dict("state").set("blob", std::string(static_cast<size_t>(SAVE_MAX_PLAINTEXT), 'x'));
    EXPECT_FALSE(store.write_save(P, p));
    EXPECT_EQ(store.error, "存档编码失败或容量超限，原存档已保留。[S02]");
}

TEST_F(SaveStoreTest, DeviceKeyFromThePluginOnAndroid) {
    platform::PluginRegistry plugins;
    // The second argument makes the store take its key from the plugin registry instead of a key
    // file. With no plugin registered the error is K01; a plugin without the key method gives K02.
    AuthenticatedSave absent{fs, {true, &plugins}};
    EXPECT_TRUE(absent.read_save(P).empty());
    EXPECT_EQ(absent.error, "本地存档密钥服务不可用。原存档已保留。[K01]");
    EXPECT_TRUE(absent.blocked);

    auto bridge = std::make_shared<platform::SimplePlugin>();
    plugins.register_singleton("TapTapBridge", bridge);
    EXPECT_FALSE(AuthenticatedSave::native_key_method_available(&plugins));
    AuthenticatedSave without{fs, {true, &plugins}};
    EXPECT_FALSE(without.prepare(P));
    EXPECT_EQ(without.error, "请使用包含存档保护组件的完整安装包。[K02]");

    std::vector<bool> create_flags;
    std::string device_key = std::string(64, 'a');
    // Both variables are captured by reference: each request is recorded, and a later change to
    // device_key reaches the stores made after it. The 64 hexadecimal digits stand for 32 bytes.
    bridge->add_method("localSaveKey", [&](const Array& args) {
        create_flags.push_back(args.get(0).as_bool());
        return Value(device_key);
    });
    EXPECT_TRUE(AuthenticatedSave::native_key_method_available(&plugins));
    AuthenticatedSave store_a{fs, {true, &plugins}};
    EXPECT_TRUE(store_a.read_save(P).empty());
    EXPECT_FALSE(store_a.blocked) << store_a.error;
    ASSERT_TRUE(store_a.write_save(P, make_payload(8)));
    EXPECT_FALSE(exists(P + ".key")) << "no key file beside an Android save";

    AuthenticatedSave store_b{fs, {true, &plugins}};
    EXPECT_EQ(store_b.read_save(P), make_payload(8));
    // Two requests for two stores: store_a both read and wrote on the key it fetched once. It
    // asked with true because no save existed yet, and store_b with false because one did.
    EXPECT_EQ(create_flags, (std::vector<bool>{true, false})) << "a sealed save never makes a key";

    device_key = "not hexadecimal";
    AuthenticatedSave store_c{fs, {true, &plugins}};
    EXPECT_TRUE(store_c.read_save(P).empty());
    EXPECT_NE(store_c.error.find("[K03]"), std::string::npos);
}

}  // namespace
}  // namespace veltmar::shell
