/*
 * Looks up the game's texts by id in a packaged table loaded on first use, and fills named fields
 * into them. An id without a text is shown as itself and reported once.
 */
#include "platform/text_catalog.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "core/value.h"
#include "platform/packaged_data.h"

namespace veltmar::platform {

namespace {

// `rows` is read without the lock because it doesn't change after loading; `lock` guards
// `missing`, which grows. Map entries stay in place, so references handed out from either remain
// valid.
struct TextTable {
    std::map<std::string, std::string, std::less<>> rows;
    std::map<std::string, std::string, std::less<>> missing;  // ids reported once
    std::mutex lock;
};

TextTable& table() {
    static TextTable t;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        Value data = platform::packaged_data_table(TEXT_TABLE_PATH);
        if (data.is_dict())
            for (const auto& [id, text] : data.as_dict())
                if (text.is_string()) t.rows.emplace(id, text.as_string());
    });
    return t;
}

}  // namespace

const std::string& authored_text(std::string_view id) {
    TextTable& t = table();
    if (auto it = t.rows.find(id); it != t.rows.end()) return it->second;
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.missing.find(id);
    if (it == t.missing.end()) {
        std::fprintf(stderr, "texts: no text \"%.*s\" in %s\n", static_cast<int>(id.size()),
                     id.data(), TEXT_TABLE_PATH);
        it = t.missing.emplace(std::string(id), std::string(id)).first;
    }
    return it->second;
}

std::string authored_text(
    std::string_view id,
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    const std::string& text = authored_text(id);
    std::string out;
    out.reserve(text.size());
    // One pass, and inserted values are not scanned again. In "Hi {who}!" the brace at 3 matches
    // `who`, and i moves by 3 + 2 to the "!" at 8.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '{') {
            for (const auto& [name, value] : fields) {
                if (text.compare(i + 1, name.size(), name) == 0 &&
                    i + 1 + name.size() < text.size() && text[i + 1 + name.size()] == '}') {
                    out += value;
                    i += name.size() + 2;
                    replaced = true;
                    break;
                }
            }
        }
        // A brace that opens no known field is copied as it stands, so an unknown "{name}" stays
        // visible in the text.
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace veltmar::platform
