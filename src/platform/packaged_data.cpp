/*
 * Loads a packaged JSON file on its first request and keeps the result in one map that all callers
 * share.
 */
#include "platform/packaged_data.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/record_io.h"
#include "platform/folders.h"

namespace veltmar::platform {

Value packaged_data_table(std::string_view relative_path) {
    static std::mutex guard;
    static std::map<std::string, Value, std::less<>> cache;
    // Held through the read and the parse, so two threads asking first for the same path load it
    // once; requests for other paths wait meanwhile.
    std::lock_guard<std::mutex> lock(guard);
    auto it = cache.find(relative_path);
    if (it != cache.end()) return it->second;

    Value table;
    ReadResult read = read_packaged_text(relative_path);
    if (!read.ok()) {
        std::fprintf(stderr, "packaged data: cannot read %s (%s)\n",
                     std::string(relative_path).c_str(), std::strerror(read.error));
    } else {
        RecordResult parsed = parse_json(read.bytes);
        if (parsed.ok) {
            table = parsed.value;
        } else {
            std::fprintf(stderr, "packaged data: %s is malformed: %s\n",
                         std::string(relative_path).c_str(), parsed.reason.c_str());
        }
    }
    // A failure is stored too: the null table answers later calls with no new read and no second
    // message.
    cache.emplace(std::string(relative_path), table);
    return table;
}

}  // namespace veltmar::platform
