/*
 * Builds a packaged folder, a user folder and an overlay out of temporary folders and checks which
 * paths resolve inside them and which are refused. The folders in use are process-wide settings,
 * so the fixture sets the packaged one before each test and resets it and the user one afterwards,
 * while the overlay test empties its own list. Links are judged by where they lead, so the fixture
 * plants one that stays inside and one that leads out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/folders.h"
#include "rules/platform/temp_folder.h"

using namespace veltmar::platform;
using veltmar::testing::TempFolder;

namespace {

// Permission bits only, or 0 when stat fails; no mode expected in these tests is 0, so a folder
// that was never made fails its check.
unsigned folder_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // Copies the old value before changing anything, since the pointer from getenv may not survive
    // setenv. A null value means the variable is unset for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the old value, or removes the variable if there was none. Two of these in one
    // scope are undone in reverse order.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    // Empty when the variable was not set, which is different from being set to an empty string.
    std::optional<std::string> old_;
};

class FoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        real_file_system().make_folder(root / "data");
        real_file_system().write_file(root / "data/talents.json", "[]");
        // The link text is relative, so it is read from the data folder and leads to the
        // talents.json beside it, inside the root.
        ASSERT_EQ(symlink("talents.json", (root / "data/alias.json").c_str()), 0);
        real_file_system().make_folder(dir / "outside");
        real_file_system().write_file(dir / "outside/secret.txt", "secret");
        // A link inside the packaged folder that leads to a folder beside it.
        ASSERT_EQ(symlink((dir / "outside").c_str(), (root / "data/far").c_str()), 0);
        set_packaged_dir(root.path());
    }
    // GoogleTest also runs this after an ASSERT has left the test body early, so a failing test
    // does not pass its folders on to the next one.
    void TearDown() override {
        set_packaged_dir("");
        set_user_dir("");
    }

    // Two separate temporary folders: whatever lies in dir is outside the packaged root.
    TempFolder dir;
    TempFolder root;
};

}  // namespace

TEST_F(FoldersTest, ResolverRefusesEveryWayOut) {
    struct Case {
        const char* path;
        const char* reason;
    } refused[] = {
        {"", "empty"},
        {"/etc/passwd", "absolute"},
        {"res:///etc/passwd", "absolute"},
        {"../x", "parent"},
        {"data/../../x", "parent"},
        {"data/..", "parent"},
        {"data\\..\\x", "backslash"},
        {"data/far/secret.txt", "escape"},
        {"data/far", "escape"},
    };
    // The reason is checked along with the refusal, so a path turned away by the wrong rule still
    // fails. "data/.." is refused for its parent step even though it would lead back to the root
    // itself.
    for (const Case& c : refused) {
        PathResult r = resolve_packaged_path(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.reason, c.reason) << c.path;
    }
    // The length of 8 keeps the zero byte and the "b" after it; as a plain literal the path would
    // end at "data/a" and the zero byte would go untested.
    EXPECT_FALSE(resolve_packaged_path(std::string("data/a\0b", 8)).ok);
    EXPECT_FALSE(read_packaged_text("data/far/secret.txt").ok());
    // The file exists and can be read, so EACCES here comes from the refusal and not from the
    // disk.
    EXPECT_EQ(read_packaged_text("data/far/secret.txt").error, EACCES);
}

TEST_F(FoldersTest, ResolverAcceptsPathsInside) {
    // The last two paths name nothing on disk: a missing file still resolves, as long as it would
    // lie inside the root.
    for (const char* path : {"data/talents.json", "res://data/talents.json", "./data//talents.json",
                             "data/alias.json", "美术素材/UI控件/x.png", "data/new_file.json"}) {
        PathResult r = resolve_packaged_path(path);
        EXPECT_TRUE(r.ok) << path << " " << r.reason;
        // rfind with position 0 looks only at the start of the string, so a result of 0 means the
        // path begins with the root.
        EXPECT_EQ(r.path.rfind(root.path(), 0), 0u) << r.path;
    }
    EXPECT_EQ(resolve_packaged_path("res://data/talents.json").path, root / "data/talents.json");
    EXPECT_EQ(read_packaged_text("data/alias.json").bytes, "[]");
    EXPECT_TRUE(packaged_exists("data/talents.json"));
    EXPECT_FALSE(packaged_exists("data/none.json"));

    // A folder judged again and again (a picture per card) gives each time what it gave
    // first: the path as asked for, present or not, under a root named through a link; and a
    // link made inside it later is still judged by where it leads.
    const std::string alias = dir / "packaged_link";
    ASSERT_EQ(symlink(root.path().c_str(), alias.c_str()), 0);
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"data/talents.json", true},      {"data/alias.json", true},      {"data/none.png", true},
        {"美术素材/角色/none.png", true}, {"data/far/secret.txt", false}, {"data/far", false},
    };
    // The first pass judges each folder afresh; the next two must agree with it, for accepted and
    // refused paths alike. The result keeps the alias spelling and not the folder the alias leads
    // to.
    for (int pass = 0; pass < 3; ++pass) {
        for (const Case& c : cases) {
            PathResult r = resolve_within(alias, c.path);
            EXPECT_EQ(r.ok, c.ok) << c.path << " pass " << pass;
            if (c.ok) {
                EXPECT_EQ(r.path, alias + "/" + c.path) << "pass " << pass;
            }
        }
    }
    // Made only after the root has been resolved against many times, so an earlier verdict on the
    // root must not cover this new link.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (root / "late").c_str()), 0);
    EXPECT_FALSE(resolve_within(alias, "late/secret.txt").ok);
    EXPECT_FALSE(resolve_within(root.path(), "late/secret.txt").ok);
}

TEST_F(FoldersTest, PackagedListingHoldsSortedFilesOnly) {
    real_file_system().write_file(root / "data/a.json", "{}");
    real_file_system().make_folder(root / "data/sub");
    ListResult r = list_packaged_files("data");
    ASSERT_TRUE(r.ok());
    // "far" is a link to a folder: not a file.
    EXPECT_EQ(r.names, (std::vector<std::string>{"a.json", "alias.json", "talents.json"}));
    // A path that leads out gives EACCES, as a refused read does, while a folder that is simply
    // absent gives ENOENT.
    EXPECT_EQ(list_packaged_files("../").error, EACCES);
    EXPECT_EQ(list_packaged_files("none").error, ENOENT);
}

TEST_F(FoldersTest, TheSourceTreeAssetsAreFoundWithoutAnOverride) {
    set_packaged_dir("");
    EXPECT_TRUE(real_file_system().is_folder(packaged_dir())) << packaged_dir();
}

TEST_F(FoldersTest, UserFolderIsCreatedOwnerOnly) {
    // None of the three levels exists yet, so this also covers the parents, and the space checks
    // that the path is taken whole.
    const std::string user = dir / "home/user data/veltmar";
    set_user_dir(user);
    EXPECT_EQ(user_dir(), user);
    ASSERT_EQ(ensure_user_dir(), 0);
    EXPECT_EQ(folder_mode(user), 0700u);
    EXPECT_EQ(folder_mode(dir / "home"), 0700u);
    EXPECT_EQ(user_path("autosave.dat"), user + "/autosave.dat");
    EXPECT_EQ(resolve_user_path("user://taptap_consent.cfg").path, user + "/taptap_consent.cfg");
    EXPECT_FALSE(resolve_user_path("../autosave.dat").ok);

    // One folder, one spelling.
    set_user_dir(dir.path() + "/home/./user data//veltmar/");
    EXPECT_EQ(user_path("autosave.dat"), user + "/autosave.dat");

    // A folder the player named is used as it is.
    const std::string named = dir / "named";
    ASSERT_EQ(mkdir(named.c_str(), 0755), 0);
    set_user_dir(named);
    ASSERT_EQ(ensure_user_dir(), 0);
    EXPECT_EQ(folder_mode(named), 0755u);
}

TEST_F(FoldersTest, DefaultUserFolderFollowsXdgAndIsNarrowed) {
    set_user_dir("");
    {
        // The default folder is narrowed to 0700 even though it already existed with 0755, unlike
        // a folder set by name, which keeps its mode.
        ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
        EXPECT_EQ(user_dir(), dir / "veltmar");
        ASSERT_EQ(mkdir((dir / "veltmar").c_str(), 0755), 0);
        ASSERT_EQ(ensure_user_dir(), 0);
        EXPECT_EQ(folder_mode(dir / "veltmar"), 0700u);
    }
    {
        // A relative XDG_DATA_HOME is passed over, as if it were unset, and HOME supplies the base
        // instead.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
        ScopedEnv home("HOME", dir.path().c_str());
        EXPECT_EQ(default_user_dir(), dir / ".local/share/veltmar");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(default_user_dir(), "/home/someone/.local/share/veltmar");
    }
}

TEST_F(FoldersTest, GeneratedOverlayFillsOnlyWhatThePackagedFolderLacks) {
    TempFolder overlay;
    real_file_system().make_folder(overlay / "data");
    real_file_system().make_folder(overlay / "美术素材");
    // Differs from the packaged "[]" so that the read below shows which of the two files was used.
    real_file_system().write_file(overlay / "data/talents.json", "{\"overlay\":1}");
    real_file_system().write_file(overlay / "data/made.json", "{}");
    real_file_system().write_file(overlay / "美术素材/a.png", "png");
    set_packaged_overlay_dirs({overlay.path()});

    // The packaged file wins; a file only the overlay has comes from it.
    EXPECT_EQ(read_packaged_text("data/talents.json").bytes, "[]");
    EXPECT_EQ(resolve_packaged_path("data/made.json").path, overlay / "data/made.json");
    EXPECT_TRUE(packaged_exists("美术素材/a.png"));
    EXPECT_FALSE(packaged_exists("美术素材/b.png"));
    // A missing file still resolves under the packaged folder, and the overlay keeps the
    // same refusals.
    EXPECT_EQ(resolve_packaged_path("data/none.json").path, root / "data/none.json");
    EXPECT_FALSE(resolve_packaged_path("../x").ok);

    ListResult r = list_packaged_files("data");
    ASSERT_TRUE(r.ok());
    // The listing merges both folders: talents.json is in each but appears once, alias.json comes
    // from the packaged one and made.json from the overlay.
    EXPECT_EQ(r.names, (std::vector<std::string>{"alias.json", "made.json", "talents.json"}));
    EXPECT_EQ(list_packaged_files("美术素材").names, (std::vector<std::string>{"a.png"}));

    // A folder of one's own is alone once the explicit overlays are gone.
    set_packaged_overlay_dirs({});
    EXPECT_FALSE(packaged_exists("美术素材/a.png"));
}
