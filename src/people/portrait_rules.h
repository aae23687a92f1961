#pragma once

// Portraits, card backgrounds and dharma badges of role cards. Portrait pictures are dealt
// from a per-gender bag without repetition; the lists come from the packaged portrait
// folders at run time (empty when no art is packaged: then each gender's 01.png stands in).
// Only packaged paths are ever handed out, never a record's path that points elsewhere.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

inline constexpr std::string_view PORTRAIT_FOLDER = "美术素材/UI控件/角色模板/角色立绘";
inline constexpr std::string_view NON_HUMAN_PORTRAIT_FOLDER =
    "美术素材/UI控件/角色模板/角色立绘/非人类立绘";
inline constexpr std::string_view ROLE_TEMPLATE_BACKGROUND_FOLDER =
    "美术素材/UI控件/角色模板/角色背景";
inline constexpr std::string_view ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH =
    "美术素材/UI控件/角色模板/角色背景/01.png";
inline constexpr std::string_view ROLE_TEMPLATE_BADGE_FOLDER = "美术素材/UI控件/角色模板";
// The question-mark placeholder picture of unknown encounter characters.
inline constexpr std::string_view PORTRAIT_PLACEHOLDER_MARK = "问号";

// Where a person's portrait picture has the face, brow to mouth, and the head, crown (hat,
// bun and hair) to mouth, as parts (0..1) of the picture: the art generator draws every head
// there (tools/artgen/art_people.cpp); only the picture's own pixels in them count. A card
// showing the whole figure must show the head; a close crop of the head, whose round edge
// cuts the hair anyway, the face.
inline constexpr Rect2 PORTRAIT_FACE_UV{0.43f, 0.26f, 0.14f, 0.17f};
inline constexpr Rect2 PORTRAIT_HEAD_UV{0.36f, 0.03f, 0.28f, 0.40f};
// A portrait of a person from the gender folders (not a creature's picture).
bool is_person_portrait(std::string_view path);

// "女" stays "女"; anything else is "男".
std::string portrait_gender(std::string_view gender);
// The gender's 01.png.
std::string fallback_portrait_card_path(std::string_view gender);
// The portrait a person is shown with: their own, else their gender's first.
std::string shown_portrait_card_path(const Dict& person);

// Host-held dealing state: sorted lists, bags and the last path dealt, per gender.
class PortraitDeck {
  public:
    // File names of a packaged folder, sorted; whether a packaged path exists.
    using Lister = std::function<std::vector<std::string>(std::string_view folder)>;
    using Exists = std::function<bool(std::string_view path)>;
    // The non-human portrait of an authored creature's name, or "".
    using NonHumanLookup = std::function<std::string(std::string_view name)>;

    PortraitDeck();  // the packaged folder
    PortraitDeck(Lister lister, Exists exists);

    Array portrait_card_paths(std::string_view gender);
    std::string first_portrait_card_path(std::string_view gender);
    std::string random_portrait_card_path(SeededRandom& rng, std::string_view gender);
    // Fixes the person's portrait path, storing a dealt one when the saved one is empty or
    // not a packaged picture. An encounter creature without a picture takes its own through
    // `non_human`, else through the lookup the deck keeps.
    std::string ensure_portrait_card_path(SeededRandom& rng, Dict person,
                                          const NonHumanLookup& non_human = {});
    // The creature lookup of calls that pass none (the encounter catalogue installs its own).
    void set_non_human_lookup(NonHumanLookup lookup) { non_human_ = std::move(lookup); }
    bool packaged_exists(std::string_view path) const;

  private:
    struct GenderDeck {
        std::vector<std::string> paths;
        std::vector<std::string> bag;
        std::string last;
    };
    GenderDeck& deck(std::string_view gender);
    const std::vector<std::string>& listed(std::string_view gender);

    Lister lister_;
    Exists exists_;
    NonHumanLookup non_human_;
    std::map<std::string, GenderDeck, std::less<>> decks_;
};

// The dharma tier of role cards: `dharma_level`, else `dharma_level_index`, else 0; 0..4.
int role_template_dharma_tier(const Dict& person);
std::string role_template_background_path(const Dict& person);
// "" for tier 0.
std::string role_template_dharma_badge_path(const Dict& person);

// Stable female portraits of authored encounter characters: 60 % of identities move to the
// expansion pictures 24..56, by the identity text alone.
std::string choose_female_portrait(std::string_view gender, std::string_view identity,
                                   std::string_view previous);
// Walks a nested structure and rewrites the female portrait paths (plain and "enemy_").
void apply_female_portrait_story(Value value);

}  // namespace veltmar::people
