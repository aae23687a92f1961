// Every picture the code and the packaged tables name is there once the build has rendered
// the art, but for the art of features not built yet, listed below by feature.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/texture.h"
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

// A hair ribbon is drawn in the robe's colour: none of it may lie across the face. Each
// female portrait's brow (the first 40 rows of skin under the hair, between the row's skin
// edges) holds next to nothing of any robe colour.
TEST(ArtPathsTest, NoHairOrnamentCrossesAPortraitsFace) {
    platform::set_packaged_dir("");
    if (platform::packaged_overlay_dirs().empty())
        GTEST_SKIP() << "no generated_assets folder: the art was not rendered";
    // The robes' main colours (tools/artgen/art_people.cpp).
    static const char* const ROBES[] = {"#2f8a68", "#2c4a7a", "#6b3a5e", "#a33a2c",
                                        "#b08a3e", "#ebe4d4", "#2a2622", "#3f7f86",
                                        "#8c7bb0", "#d98c8c", "#5d7a3a", "#4a5a6e"};
    auto skin = [](const uint8_t* p) {
        return p[0] >= 200 && p[0] - p[1] >= 12 && p[0] - p[1] <= 50 && p[1] - p[2] >= 12 &&
               p[1] - p[2] <= 45;
    };
    auto robe = [](const uint8_t* p) {
        for (const char* hex : ROBES) {
            const Color c = Color::from_html(hex);
            const int rgb[3] = {static_cast<int>(std::lround(c.r * 255)),
                                static_cast<int>(std::lround(c.g * 255)),
                                static_cast<int>(std::lround(c.b * 255))};
            if (std::abs(p[0] - rgb[0]) <= 3 && std::abs(p[1] - rgb[1]) <= 3 &&
                std::abs(p[2] - rgb[2]) <= 3)
                return true;
        }
        return false;
    };
    int checked = 0;
    char number[16];
    for (int i = 1; i <= 60; ++i) {
        std::snprintf(number, sizeof number, "%02d", i);
        const std::string path = std::string(people::PORTRAIT_FOLDER) + "/女/" + number + ".png";
        if (!platform::packaged_exists(path)) continue;
        const Image face = image_decode_file(platform::resolve_packaged_path(path).path);
        ASSERT_FALSE(face.empty()) << path;
        int top = -1, crossing = 0;
        for (int y = 0; y < std::min(face.height, 230); ++y) {
            int left = -1, right = -1;
            for (int x = face.width / 4; x < face.width * 3 / 4; ++x)
                if (skin(face.pixel(x, y))) {
                    if (left < 0) left = x;
                    right = x;
                }
            if (left < 0) continue;
            if (top < 0) top = y;
            if (y > top + 40) break;
            for (int x = left; x <= right; ++x) crossing += robe(face.pixel(x, y)) ? 1 : 0;
        }
        EXPECT_GE(top, 0) << path << ": no face found";
        EXPECT_LE(crossing, 20) << path << ": an ornament lies across the face";
        ++checked;
    }
    EXPECT_GE(checked, 56);
}

}  // namespace
}  // namespace veltmar
