#pragma once

// Files of sections and typed keys, as text:
//
//   ; a comment
//   [privacy]
//   version="1"
//   notice_revision=9
//   analytics=true
//
// Every value is one JSON literal on its line (numbers, text, booleans, null, arrays and
// records), so an integer stays an integer and a real a real. Sections and keys keep the
// order in which they were first seen or set.

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "platform/file_system.h"

namespace veltmar::platform {

inline constexpr int64_t CONFIG_MAX_BYTES = 16 * 1024 * 1024;

struct ConfigResult {
    bool ok = true;
    // The OS code (ENOENT for a missing file, EFBIG when too large), EBADMSG for malformed
    // text, EINVAL for a value that cannot be written.
    int error = 0;
    // Empty on success; else "missing", "read", "parse: line N: ...", "encode", "write" or
    // "replace".
    std::string reason;
    bool missing() const { return error == ENOENT; }
};

class ConfigFile {
  public:
    // Replaces the content with the file's. Any failure leaves the content empty.
    ConfigResult load(const std::string& path, FileSystem& fs = real_file_system());
    ConfigResult parse(std::string_view text);
    std::string to_text() const;
    // Writes `path` + ".tmp" (synced) and renames it over `path` within its folder, so a
    // crash leaves either the old or the new file. The staging file is removed on failure.
    ConfigResult save(const std::string& path, FileSystem& fs = real_file_system()) const;

    // The stored value (a deep copy, so changing it changes nothing here), or `fallback`.
    Value get_value(std::string_view section, std::string_view key,
                    const Value& fallback = {}) const;
    // Typed reads with the fallback for a missing key or another type. A real read as an
    // integer truncates toward zero; an integer read as a real converts.
    std::string get_string(std::string_view section, std::string_view key,
                           const std::string& fallback = {}) const;
    int64_t get_int(std::string_view section, std::string_view key, int64_t fallback = 0) const;
    double get_float(std::string_view section, std::string_view key, double fallback = 0.0) const;
    bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;

    // Stores a deep copy. False (and nothing stored) for a name the text format cannot hold
    // (empty, with a line break, '=' in a key, ']' in a section, or blanks around it) and
    // for a value without a JSON form (one that holds itself or nests too deep).
    bool set_value(std::string_view section, std::string_view key, const Value& value);
    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    std::vector<std::string> get_sections() const;
    std::vector<std::string> get_section_keys(std::string_view section) const;
    // Erasing the last key of a section keeps the (empty) section.
    bool erase_section_key(std::string_view section, std::string_view key);
    bool erase_section(std::string_view section);
    void clear();
    bool empty() const { return sections_.empty(); }

    bool operator==(const ConfigFile& o) const { return sections_ == o.sections_; }

  private:
    Dict sections_;  // section -> Dict of key -> value
};

bool valid_config_section_name(std::string_view name);
bool valid_config_key(std::string_view key);

}  // namespace veltmar::platform
