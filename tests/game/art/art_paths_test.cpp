// Every picture the code and the packaged tables name is there once the build has rendered
// the art, but for the art of features not built yet, listed below by feature.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "people/portrait_rules.h"
#include "platform/folders.h"
#include "shell/game_feature.h"
#include "ui/role_card_scene.h"
#include "ui/ui_texture_catalog.h"

namespace veltmar {
namespace {

namespace fs = std::filesystem;

// Art that waits for its feature, by path; none at present.
const std::set<std::string>& pending_art() {
    static const std::set<std::string> pending;
    return pending;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Quoted art paths in the sources and the packaged tables; templates ("%s") are left to
// the families below.
std::set<std::string> named_art_paths(const fs::path& root) {
    std::set<std::string> out;
    const std::regex quoted("\"(美术素材/[^\"\\n]+\\.(png|jpg|gif))\"");
    const std::regex folder(
        "\\b(\\w+)(?:\\[\\])?\\s*=\\s*(?:std::string\\()?\"(美术素材/[^\"\\n]*/)\"");
    auto scan = [&](const fs::path& dir, std::initializer_list<const char*> extensions) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::string ext = e.path().extension().string();
            bool wanted = false;
            for (const char* x : extensions) wanted = wanted || ext == x;
            if (!wanted) continue;
            std::string text = read_file(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
                std::string path = (*it)[1].str();
                if (path.find('%') == std::string::npos &&
                    path.find("GROUP/FILE") == std::string::npos)
                    out.insert(path);
            }
            // A folder named once and joined to file names (`std::string(ART) + "x.png"`).
            for (std::sregex_iterator it(text.begin(), text.end(), folder), end; it != end; ++it) {
                const std::string name = (*it)[1].str(), prefix = (*it)[2].str();
                const std::regex joined("\\b" + name +
                                        "\\)?\\s*\\+\\s*\"([^\"%\\n]+\\.(png|jpg|gif))\"");
                for (std::sregex_iterator j(text.begin(), text.end(), joined); j != end; ++j)
                    out.insert(prefix + (*j)[1].str());
            }
        }
    };
    scan(root / "src", {".h", ".cpp"});
    scan(root / "assets" / "data", {".json"});
    scan(root / "assets" / "scenes", {".json"});
    return out;
}

std::string joined(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths) out += "\n  " + p;
    return out;
}

TEST(ArtPathsTest, EveryPictureTheGameNamesIsRendered) {
    platform::set_packaged_dir("");
    if (platform::packaged_overlay_dirs().empty())
        GTEST_SKIP()
            << "no generated_assets folder: the art was not rendered (rsvg-convert missing)";
    const fs::path root = fs::path(platform::packaged_dir()).parent_path();
    std::set<std::string> wanted = named_art_paths(root);
    ASSERT_GT(wanted.size(), 150u) << "the scan found too few paths under " << root;

    // Families the code builds from parts.
    for (const std::string& key : ui::ui_texture_keys()) {
        std::string path = ui::ui_texture_path(key);
        if (path.rfind("美术素材/", 0) == 0) wanted.insert(path);
    }
    for (int64_t tier = 0; tier <= 4; ++tier) {
        Dict person{{"dharma_level", tier}};
        wanted.insert(people::role_template_background_path(person));
        if (std::string badge = people::role_template_dharma_badge_path(person); !badge.empty())
            wanted.insert(badge);
    }
    // What the feature modules read ahead on the loading screen.
    for (const shell::GameFeature* f : shell::standard_game_features())
        for (const shell::Preload& p : f->preload_textures) wanted.insert(p.path);
    wanted.insert(std::string(ui::ROLE_TEMPLATE_ART_FOLDER) + "/突破光效.png");
    // The construction cards' facility pictures, numbered 1 to 10.
    for (int i = 1; i <= 10; ++i)
        wanted.insert("美术素材/UI控件/灵脉/灵脉图标/" + std::to_string(i) + ".png");
    char number[16];
    for (int i = 1; i <= 56; ++i) {  // the female expansion set runs to 56
        std::snprintf(number, sizeof number, "%02d", i);
        wanted.insert(std::string(people::PORTRAIT_FOLDER) + "/女/" + number + ".png");
        if (i <= 48) wanted.insert(std::string(people::PORTRAIT_FOLDER) + "/男/" + number + ".png");
        if (i <= 12)  // the encounters' twelve creatures
            wanted.insert(std::string(people::NON_HUMAN_PORTRAIT_FOLDER) + "/" + number + ".png");
    }

    std::vector<std::string> missing, no_longer_pending;
    for (const std::string& path : wanted) {
        bool there = platform::packaged_exists(path);
        bool pending = pending_art().count(path) > 0;
        if (!there && !pending) missing.push_back(path);
        if (there && pending) no_longer_pending.push_back(path);
    }
    EXPECT_TRUE(missing.empty())
        << "draw these (docs/art.md) or list them as pending with their feature:"
        << joined(missing);
    EXPECT_TRUE(no_longer_pending.empty())
        << "drawn now, take them off the pending list:" << joined(no_longer_pending);

    // The portrait bags have a pool for the uniqueness rules.
    people::PortraitDeck deck;
    EXPECT_GE(deck.portrait_card_paths("男").size(), 48u);
    EXPECT_GE(deck.portrait_card_paths("女").size(), 56u);
}

}  // namespace
}  // namespace veltmar
