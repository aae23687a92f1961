/*
 * Chooses the picture paths of role cards: portrait, background and badge. `PortraitDeck` lists
 * each gender's folder once it has pictures, deals from a shuffled bag and writes the dealt path
 * into the person's record. Its state lives in the deck, while the random order comes from the
 * caller's generator. The female story portraits use no deck or generator: they follow from a hash
 * of the identity, so walking the same data again gives the same paths.
 */
#include "people/portrait_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/random.h"
#include "core/stable_hash.h"
#include "platform/folders.h"

namespace veltmar::people {

namespace {

bool ends_with_png(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    // The cast is needed because `tolower` is undefined for negative values, which the bytes of
    // non-ASCII names can have. "01.PNG" passes as well.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

std::string female_folder_prefix() {
    return std::string(PORTRAIT_FOLDER) + "/女/";
}

void apply_story_value(Value& value) {
    if (value.is_array()) {
        for (Value& v : value.as_array()) apply_story_value(v);
        return;
    }
    if (!value.is_dict()) return;
    Dict record = value.as_dict();
    // One record can describe two people, its own and an enemy, each with its own gender, name and
    // path.
    for (std::string prefix : {"", "enemy_"}) {
        if (record.get_string(prefix + "gender") != "女") continue;
        std::string path = record.get_string(prefix + "portrait_card_path");
        // A record without a picture is left so; `choose_female_portrait` could otherwise give it
        // one.
        if (path.empty()) continue;
        record.set(prefix + "portrait_card_path",
                   choose_female_portrait("女", record.get_string(prefix + "name"), path));
    }
    for (const std::string& key : record.keys()) {
        Value* v = record.find(key);
        if (v != nullptr && (v->is_array() || v->is_dict())) apply_story_value(*v);
    }
}

}  // namespace

std::string portrait_gender(std::string_view gender) {
    return gender == "女" ? "女" : "男";
}

std::string fallback_portrait_card_path(std::string_view gender) {
    return std::string(PORTRAIT_FOLDER) + "/" + portrait_gender(gender) + "/01.png";
}

bool is_person_portrait(std::string_view path) {
    for (const char* gender : {"男", "女"}) {
        // The closing slash makes the whole folder name count, so a folder whose name merely
        // starts with 男 or 女 does not match.
        const std::string folder = std::string(PORTRAIT_FOLDER) + "/" + gender + "/";
        if (path.substr(0, folder.size()) == folder) return true;
    }
    return false;
}

std::string shown_portrait_card_path(const Dict& person) {
    std::string own = person.get_string("portrait_card_path");
    return own.empty() ? fallback_portrait_card_path(person.get_string("gender")) : own;
}

PortraitDeck::PortraitDeck()
    : PortraitDeck(
          [](std::string_view folder) {
              platform::ListResult listed = platform::list_packaged_files(folder);
              // A failed listing counts as an empty folder, which leads to the fallback picture.
              return listed.ok() ? listed.names : std::vector<std::string>();
          },
          [](std::string_view path) { return platform::packaged_exists(path); }) {}

PortraitDeck::PortraitDeck(Lister lister, Exists exists)
    : lister_(std::move(lister)), exists_(std::move(exists)) {}

// Makes the gender's entry on first use. References to map entries stay valid when others are
// added, so callers can hold one across further calls.
PortraitDeck::GenderDeck& PortraitDeck::deck(std::string_view gender) {
    std::string g = portrait_gender(gender);
    auto it = decks_.find(g);
    if (it == decks_.end()) it = decks_.emplace(g, GenderDeck()).first;
    return it->second;
}

bool PortraitDeck::packaged_exists(std::string_view path) const {
    return !path.empty() && exists_ && exists_(path);
}

const std::vector<std::string>& PortraitDeck::listed(std::string_view gender) {
    GenderDeck& d = deck(gender);
    // Only a list with pictures is kept; while it is empty, each call asks the lister again.
    if (!d.paths.empty()) return d.paths;
    std::string folder = std::string(PORTRAIT_FOLDER) + "/" + portrait_gender(gender);
    std::vector<std::string> names = lister_ ? lister_(folder) : std::vector<std::string>();
    // Sorted here so that the first portrait and the input of the shuffle do not depend on the
    // lister's order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        if (ends_with_png(name) && packaged_exists(path)) d.paths.push_back(path);
    }
    return d.paths;
}

Array PortraitDeck::portrait_card_paths(std::string_view gender) {
    Array out;
    for (const std::string& p : listed(gender)) out.push_back(p);
    return out;
}

std::string PortraitDeck::first_portrait_card_path(std::string_view gender) {
    const auto& paths = listed(gender);
    return paths.empty() ? fallback_portrait_card_path(gender) : paths.front();
}

std::string PortraitDeck::random_portrait_card_path(SeededRandom& rng, std::string_view gender) {
    GenderDeck& d = deck(gender);
    if (d.bag.empty()) {
        const auto& paths = listed(gender);
        // With no art the fallback is returned before the generator or `last` is touched.
        if (paths.empty()) return first_portrait_card_path(gender);
        // The bag is a copy, because dealing empties it while the sorted list must last for the
        // next pass.
        d.bag = paths;
        rng.shuffle(d.bag);
        // A new pass never opens with the picture that closed the last one.
        if (d.bag.size() > 1 && d.bag.back() == d.last) std::swap(d.bag.back(), d.bag.front());
    }
    // Dealing takes from the back: a bag of a, b, c gives c, b, a. If the next bag also ends in a,
    // the swap above has moved it to the front, to be dealt last.
    d.last = d.bag.back();
    d.bag.pop_back();
    return d.last;
}

// A saved path that is packaged is returned without using the generator; only dealing a fresh bag
// draws from it. An empty record gets the first female picture and is not written to.
std::string PortraitDeck::ensure_portrait_card_path(SeededRandom& rng, Dict person,
                                                    const NonHumanLookup& non_human) {
    if (person.empty()) return first_portrait_card_path("女");
    std::string gender = portrait_gender(person.get_string("gender"));
    std::string current = person.get_string("portrait_card_path");
    const NonHumanLookup& lookup = non_human ? non_human : non_human_;
    // Only an encounter character with no picture or the placeholder is looked up, so a real
    // portrait is not replaced by a creature's.
    if (person.get_bool("xunyuan_encounter", false) &&
        (current.empty() || current.find(PORTRAIT_PLACEHOLDER_MARK) != std::string::npos) &&
        lookup) {
        std::string creature = lookup(person.get_string("name"));
        if (!creature.empty()) {
            current = creature;
            person.set("portrait_card_path", current);
        }
    }
    // Also tests a path just taken from the lookup; if that one is not packaged, a dealt portrait
    // overwrites it.
    if (packaged_exists(current)) return current;
    std::string dealt = random_portrait_card_path(rng, gender);
    person.set("portrait_card_path", dealt);
    return dealt;
}

int role_template_dharma_tier(const Dict& person) {
    int64_t tier = 0;
    if (person.has("dharma_level")) {
        tier = person.get_int("dharma_level", 0);
    } else if (person.has("dharma_level_index")) {
        tier = person.get_int("dharma_level_index", 0);
    }
    // The callers index five-entry tables with this, so it must stay in 0..4. The clamp comes
    // before the narrowing to int: a level of 9 gives 4, and -1 gives 0.
    return static_cast<int>(std::clamp<int64_t>(tier, 0, 4));
}

std::string role_template_background_path(const Dict& person) {
    static const char* const FILES[] = {"01.png", "02.png", "02.png", "03.png", "04.png"};
    return std::string(ROLE_TEMPLATE_BACKGROUND_FOLDER) + "/" +
           FILES[role_template_dharma_tier(person)];
}

std::string role_template_dharma_badge_path(const Dict& person) {
    static const char* const FILES[] = {"", "翘楚.png", "翘楚.png", "妖孽.png", "绝世.png"};
    int tier = role_template_dharma_tier(person);
    if (tier == 0) return {};
    return std::string(ROLE_TEMPLATE_BADGE_FOLDER) + "/" + FILES[tier];
}

std::string choose_female_portrait(std::string_view gender, std::string_view identity,
                                   std::string_view previous) {
    if (gender != "女") return std::string(previous);
    std::string folder = female_folder_prefix();
    // A picture from another folder, such as a creature's, is kept. An empty path goes on and may
    // get a number.
    if (!previous.empty() && previous.substr(0, folder.size()) != folder) {
        return std::string(previous);
    }
    std::string id(identity);
    // The two hashes use different suffixes, so whether a picture moves does not decide which
    // number it gets. Changing a suffix would give known characters other faces.
    if (stable_hash(id + "|female_expansion_v1") % 100 >= 60) return std::string(previous);
    char number[8];
    // A remainder of 0..32 gives 24..56; 5 gives "29.png".
    std::snprintf(number, sizeof number, "%02d",
                  static_cast<int>(24 + stable_hash(id + "|female_art_v1") % 33));
    return folder + number + ".png";
}

void apply_female_portrait_story(Value value) {
    apply_story_value(value);
}

}  // namespace veltmar::people
