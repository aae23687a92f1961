/*
 * Runs the file primitives against a real temporary folder and then looks at the disk to see what
 * each call left behind. Failures come back as errno-style codes, either as a plain int where 0
 * means success or in the error field of a read or list result, so the tests compare codes and
 * expect no exceptions. The last test makes chosen steps fail through FaultFileSystem and reads
 * the outcome back through the fixture's real file system.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/fault_file_system.h"
#include "platform/file_system.h"
#include "rules/platform/temp_folder.h"

using namespace veltmar::platform;
using veltmar::testing::TempFolder;

namespace {

// The mask drops the file type and the set-id bits, so an st_mode of 0100600 comes back as 0600. A
// failed stat gives 0, which matches none of the modes expected here, so a missing file fails the
// check instead of passing it.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files, and dir
// removes them when the object goes.
class FileSystemTest : public ::testing::Test {
  protected:
    TempFolder dir;
    RealFileSystem& fs = real_file_system();

    // Drops the error code, so it suits comparisons with non-empty contents; an empty result would
    // not tell an empty file from a failed read.
    std::string read(const std::string& path) { return fs.read_file(path).bytes; }
};

}  // namespace

TEST_F(FileSystemTest, ReadReportsMissingAndTheSizeLimit) {
    const std::string path = dir / "ten.bin";
    ASSERT_EQ(fs.write_file(path, std::string("0123456789")), 0);

    // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. Going over gives
    // no bytes at all, not the first nine.
    ReadResult whole = fs.read_file(path, 10);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.bytes, "0123456789");

    ReadResult over = fs.read_file(path, 9);
    EXPECT_EQ(over.error, EFBIG);
    EXPECT_TRUE(over.bytes.empty());

    ReadResult missing = fs.read_file(dir / "none");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(fs.read_file(dir.path()).error, EISDIR);
}

// A named pipe where a file is expected would block an open until its other end appears:
// every primitive refuses it at once instead (no writer or reader ever comes here).
TEST_F(FileSystemTest, PipesAreRefusedWithoutWaiting) {
    const std::string pipe = dir / "autosave.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(fs.read_file(pipe).error, NOT_REGULAR_FILE);
    EXPECT_NE(fs.write_file(pipe, "x"), 0);
    EXPECT_NE(fs.copy_file(pipe, dir / "copy"), 0);
    // A refused source must not leave an empty destination behind, as it would if the destination
    // were created before the source was checked.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy"));
    ASSERT_EQ(fs.write_file(dir / "plain", "x"), 0);
    EXPECT_NE(fs.copy_file(dir / "plain", pipe), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "refused, not replaced";
}

TEST_F(FileSystemTest, WriteTruncatesAndKeepsBinaryBytes) {
    const std::string path = dir / "f";
    // The length is spelled out because the literal starts with a zero byte; without the 5 the
    // string would end there and be empty.
    const std::string binary("\0\xff\x01 x", 5);
    // The longer file comes first on purpose: five bytes written over a hundred without truncation
    // would leave 95 old ones behind them.
    ASSERT_EQ(fs.write_file(path, std::string(100, 'a')), 0);
    ASSERT_EQ(fs.write_file(path, binary), 0);
    EXPECT_EQ(read(path), binary);
    EXPECT_EQ(fs.write_file(dir / "no/such/folder/f", "x"), ENOENT);
}

TEST_F(FileSystemTest, SecretFilesAreOwnerOnlyEvenWhenTheyExisted) {
    const std::string path = dir / "key";
    ASSERT_EQ(fs.write_file(path, "old"), 0);
    // Widens the file first, since a mode given to open counts only when the file is created. The
    // secret write therefore has to narrow an existing file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    WriteOptions secret;
    secret.mode = MODE_SECRET;
    ASSERT_EQ(fs.write_file(path, "new", secret), 0);
    EXPECT_EQ(mode_of(path), 0600u);

    const std::string fresh = dir / "fresh";
    EXPECT_EQ(fs.create_file(fresh, "k"), 0);
    EXPECT_EQ(mode_of(fresh), 0600u);
    // Creation is exclusive: a second call reports EEXIST and leaves the first contents alone.
    EXPECT_EQ(fs.create_file(fresh, "again"), EEXIST);
    EXPECT_EQ(read(fresh), "k");
}

TEST_F(FileSystemTest, ReplaceFileRefusesPathsInDifferentFolders) {
    ASSERT_EQ(fs.make_folder(dir / "sub"), 0);
    const std::string staging = dir / "sub/a.tmp";
    const std::string target = dir / "a";
    ASSERT_EQ(fs.write_file(staging, "new"), 0);
    ASSERT_EQ(fs.write_file(target, "old"), 0);

    // Both directions and an empty staging path are refused before anything moves, which is why
    // the two files still hold their own contents below.
    EXPECT_EQ(fs.replace_file(staging, target), EINVAL);
    EXPECT_EQ(fs.replace_file(target, dir / "sub/a"), EINVAL);
    EXPECT_EQ(fs.replace_file("", target), EINVAL);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(read(staging), "new");
    // The same folder spelled two ways is still one folder.
    EXPECT_EQ(fs.replace_file(staging, dir / "sub/./b"), 0);
    EXPECT_EQ(read(dir / "sub/b"), "new");
}

TEST_F(FileSystemTest, ReplaceFileErrorsComeFromTheFolderAndTheRename) {
    // Here both paths share one folder, so the different-folder refusal does not apply. The first
    // ENOENT comes from the missing folder, the second from a staging file that is not there.
    EXPECT_EQ(fs.replace_file(dir / "gone/a.tmp", dir / "gone/a"), ENOENT);
    EXPECT_EQ(fs.replace_file(dir / "a.tmp", dir / "a"), ENOENT);  // no staging file
}

TEST_F(FileSystemTest, ReplaceFileSwapsTheTargetAtomically) {
    const std::string target = dir / "ledger.cfg";
    // The lengths differ as well as the letters, so a read that is cut short or mixed equals
    // neither string.
    const std::string a(4096, 'a'), b(8192, 'b');
    ASSERT_EQ(fs.write_file(target, a), 0);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            ReadResult r = real_file_system().read_file(target);
            // The target is never missing and never a mix of the two contents.
            if (!r.ok() || (r.bytes != a && r.bytes != b)) torn++;
        }
    });
    WriteOptions quick;
    quick.sync = false;  // durability is not what this test watches
    for (int i = 0; i < 60; ++i) {
        const std::string staging = target + ".tmp";
        // Even rounds write b and odd rounds write a; the last round is 59, so the target must end
        // up holding a.
        ASSERT_EQ(fs.write_file(staging, i % 2 ? a : b, quick), 0);
        ASSERT_EQ(fs.replace_file(staging, target), 0);
        EXPECT_FALSE(fs.exists(staging));
    }
    // The reader loops until it sees this flag, so it has to be set before the join or the join
    // would never return.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(read(target), a);
}

TEST_F(FileSystemTest, FoldersListSortedAndCopyRemove) {
    // The mode applies to the parents made on the way too, not just to the last folder.
    ASSERT_EQ(fs.make_folder(dir / "x/y/z", 0700), 0);
    EXPECT_EQ(mode_of(dir / "x"), 0700u);
    EXPECT_EQ(mode_of(dir / "x/y/z"), 0700u);
    EXPECT_EQ(fs.make_folder(dir / "x/y"), 0);  // already there

    // Each file holds its own name, so the copy below can be recognised by its contents. The
    // non-ASCII name sorts last because its UTF-8 bytes are above every ASCII one.
    for (const char* name : {"b.png", "a.png", "角色.png"}) fs.write_file(dir / name, name);
    ListResult files = fs.list_folder(dir.path(), ListKind::Files);
    EXPECT_EQ(files.names, (std::vector<std::string>{"a.png", "b.png", "角色.png"}));
    EXPECT_EQ(fs.list_folder(dir.path(), ListKind::Folders).names, (std::vector<std::string>{"x"}));
    // Without a kind the listing holds files and folders together: three pictures and "x".
    EXPECT_EQ(fs.list_folder(dir.path()).names.size(), 4u);
    EXPECT_EQ(fs.list_folder(dir / "none").error, ENOENT);

    EXPECT_EQ(fs.copy_file(dir / "a.png", dir / "c.png"), 0);
    EXPECT_EQ(read(dir / "c.png"), "a.png");
    EXPECT_EQ(fs.copy_file(dir / "none", dir / "d.png"), ENOENT);
    EXPECT_FALSE(fs.exists(dir / "d.png"));

    EXPECT_EQ(fs.remove_file(dir / "c.png"), 0);
    EXPECT_EQ(fs.remove_file(dir / "c.png"), ENOENT);
    EXPECT_EQ(fs.sync_folder(dir.path()), 0);
}

TEST_F(FileSystemTest, FaultsFailTheChosenStepWithTheChosenCode) {
    FaultFileSystem faulty;
    const std::string target = dir / "autosave.dat";
    ASSERT_EQ(faulty.write_file(target, "good save"), 0);

    // A failed write leaves a torn file; a failed fsync leaves the bytes but reports.
    faulty.fail(FileOp::Write, ENOSPC, ".writing");
    // The text is ten bytes long and the fault lets five of them through, so "new s" is what stays
    // on disk.
    EXPECT_EQ(faulty.write_file(target + ".writing", "new save!!"), ENOSPC);
    EXPECT_EQ(read(target + ".writing"), "new s");
    faulty.clear_faults();
    faulty.fail(FileOp::Fsync, EIO);
    EXPECT_EQ(faulty.write_file(target + ".writing", "new save!!"), EIO);
    EXPECT_EQ(read(target + ".writing"), "new save!!");
    faulty.clear_faults();

    // A failed rename keeps the old target and the staging file.
    faulty.fail(FileOp::Rename, EACCES, ".writing");
    EXPECT_EQ(faulty.replace_file(target + ".writing", target), EACCES);
    EXPECT_EQ(read(target), "good save");
    faulty.clear_faults();
    faulty.fail(FileOp::OpenFolder, EMFILE);
    // replace_file needs the folder open, so a failure there surfaces as its own result.
    EXPECT_EQ(faulty.replace_file(target + ".writing", target), EMFILE);
    faulty.clear_faults();

    // skip and times: let the first remove through, fail the next one only.
    faulty.add_fault(FileFault{FileOp::Remove, EBUSY, "", 1, 1});
    faulty.write_file(dir / "r1", "1");
    faulty.write_file(dir / "r2", "2");
    faulty.write_file(dir / "r3", "3");
    // With one skip and one failure, r1 goes through, r2 fails once and the retry succeeds. The
    // failed attempt is counted too, which makes three calls.
    EXPECT_EQ(faulty.remove_file(dir / "r1"), 0);
    EXPECT_EQ(faulty.remove_file(dir / "r2"), EBUSY);
    EXPECT_EQ(faulty.remove_file(dir / "r2"), 0);
    EXPECT_EQ(faulty.calls(FileOp::Remove), 3);
    EXPECT_EQ(faulty.journal().back(), "remove " + (dir / "r2"));
}
