/*
 * Holds settings as a Dict of section Dicts and converts them to and from text with [section]
 * headers and key=value lines, each value a JSON literal. load() hands the file's bytes to
 * parse(), which fills a separate Dict and adopts it only when every line has passed. save()
 * encodes everything before it touches the disk. set_value() checks names with the same functions
 * as the parser, so a name it accepts can be read back.
 */
#include "platform/config_file.h"

#include <cerrno>

#include "core/record_io.h"

namespace veltmar::platform {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A trailing '\r' goes as well, so lines ending in CRLF parse like the others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool has_line_break_or_nul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the search set; without it the view would end before
    // the NUL.
    return s.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos;
}

// The parser trims names, so one with outer blanks would read back as a different name. "a b"
// passes, " a" does not.
bool plain_name(std::string_view s) {
    return !s.empty() && !has_line_break_or_nul(s) && trim(s).size() == s.size();
}

// EBADMSG marks text that was read but is malformed, apart from the file system's own error codes.
ConfigResult parse_failure(size_t line, const std::string& why) {
    return ConfigResult{false, EBADMSG, "parse: line " + std::to_string(line) + ": " + why};
}

// Encodes every section; false when some value has no JSON form.
bool encode(const Dict& sections, std::string& out) {
    // On false, `out` may already hold the sections before the failing value, so callers must drop
    // it.
    out.clear();
    bool first = true;
    for (const auto& [name, section] : sections) {
        if (!first) out += '\n';
        first = false;
        out += '[';
        out += name;
        out += "]\n";
        for (const auto& [key, value] : section.as_dict()) {
            std::string literal = to_json(value);
            // Every JSON text has at least one character, so an empty literal can only mean
            // failure.
            if (literal.empty()) return false;
            out += key;
            out += '=';
            out += literal;
            out += '\n';
        }
    }
    return true;
}

}  // namespace

bool valid_config_section_name(std::string_view name) {
    return plain_name(name) && name.find(']') == std::string_view::npos;
}

bool valid_config_key(std::string_view key) {
    if (!plain_name(key) || key.find('=') != std::string_view::npos) return false;
    // A key must not read back as a section header or a comment.
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

ConfigResult ConfigFile::load(const std::string& path, FileSystem& fs) {
    // Cleared before the read: after a failed load the object is empty and does not keep its
    // earlier settings.
    clear();
    ReadResult r = fs.read_file(path, CONFIG_MAX_BYTES);
    // A file that does not exist gets its own reason, so a caller can tell a first start from a
    // failed read.
    if (!r.ok()) return ConfigResult{false, r.error, r.error == ENOENT ? "missing" : "read"};
    return parse(r.bytes);
}

ConfigResult ConfigFile::parse(std::string_view text) {
    clear();
    // A UTF-8 byte order mark would otherwise hide the '[' or comment sign that opens the first
    // line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Dict parsed;
    Dict current;
    bool in_section = false;
    size_t line_no = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack its '\n'; then all that is left is taken, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line_no++;
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return parse_failure(line_no, "unclosed section header");
            // A lone "[" has already failed the test above, its last character not being ']', so
            // size() - 2 cannot wrap around.
            std::string_view name = line.substr(1, line.size() - 2);
            if (!valid_config_section_name(name)) return parse_failure(line_no, "bad section name");
            // A section named twice gathers the keys of both.
            std::string key(name);
            if (!parsed.has(key)) parsed.set(key, Dict());
            // `current` is a handle to the section stored in `parsed`, so the set() at the end of
            // the loop fills that section.
            current = parsed.get_dict(key);
            in_section = true;
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them: a="b=c" gives key a
        // and literal "b=c". This is why a key may not hold one.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return parse_failure(line_no, "expected key=value");
        std::string_view key = trim(line.substr(0, eq));
        std::string_view literal = trim(line.substr(eq + 1));
        if (!in_section) return parse_failure(line_no, "key outside a section");
        if (!valid_config_key(key)) return parse_failure(line_no, "bad key");
        if (literal.empty()) return parse_failure(line_no, "missing value");
        RecordResult value = parse_json(literal);
        if (!value.ok) return parse_failure(line_no, value.reason);
        current.set(key, value.value);
    }
    // Reached only when no line failed; every earlier return leaves the object empty, as clear()
    // made it.
    sections_ = parsed;
    return {};
}

std::string ConfigFile::to_text() const {
    std::string out;
    // An empty text comes back both for no sections and for a value without a JSON form; save()
    // does tell the two apart.
    if (!encode(sections_, out)) return {};
    return out;
}

ConfigResult ConfigFile::save(const std::string& path, FileSystem& fs) const {
    std::string text;
    // Encoding comes first, so a value that cannot be written leaves the existing file untouched.
    if (!encode(sections_, text)) return ConfigResult{false, EINVAL, "encode"};
    // The text goes to a neighbouring file and takes the place of `path` only once written in
    // full, so a failed write does not cost the old settings.
    const std::string staging = path + ".tmp";
    if (int e = fs.write_file(staging, text)) {
        // Clears away a partly written staging file; the result still reports the write's own
        // error.
        fs.remove_file(staging);
        return ConfigResult{false, e, "write"};
    }
    if (int e = fs.replace_file(staging, path)) {
        fs.remove_file(staging);
        return ConfigResult{false, e, "replace"};
    }
    return {};
}

Value ConfigFile::get_value(std::string_view section, std::string_view key,
                            const Value& fallback) const {
    const Value* s = sections_.find(section);
    if (!s) return fallback;
    const Value* v = s->as_dict().find(key);
    if (!v) return fallback;
    // A deep copy, so changing a returned array or record does not change the stored settings. The
    // fallback is not duplicated.
    return v->duplicate(true);
}

std::string ConfigFile::get_string(std::string_view section, std::string_view key,
                                   const std::string& fallback) const {
    const Value* s = sections_.find(section);
    // Only a missing section is settled here; for the key, the Dict getter receives the same
    // fallback. The other typed getters work alike.
    return s ? s->as_dict().get_string(key, fallback) : fallback;
}

int64_t ConfigFile::get_int(std::string_view section, std::string_view key,
                            int64_t fallback) const {
    const Value* s = sections_.find(section);
    return s ? s->as_dict().get_int(key, fallback) : fallback;
}

double ConfigFile::get_float(std::string_view section, std::string_view key,
                             double fallback) const {
    const Value* s = sections_.find(section);
    return s ? s->as_dict().get_float(key, fallback) : fallback;
}

bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
    const Value* s = sections_.find(section);
    return s ? s->as_dict().get_bool(key, fallback) : fallback;
}

bool ConfigFile::set_value(std::string_view section, std::string_view key, const Value& value) {
    if (!valid_config_section_name(section) || !valid_config_key(key)) return false;
    // The copy goes through the text form: a value the file could not hold (a record that
    // holds itself, nesting too deep) is refused here rather than at save.
    std::string literal = to_json(value);
    if (literal.empty()) return false;
    RecordResult copy = parse_json(literal);
    if (!copy.ok) return false;
    // The section is made only after names and value have passed, so a refused call leaves no
    // empty section behind.
    if (!sections_.has(section)) sections_.set(section, Dict());
    sections_.get_dict(section).set(key, copy.value);
    return true;
}

bool ConfigFile::has_section(std::string_view section) const {
    return sections_.has(section);
}

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    const Value* s = sections_.find(section);
    return s && s->as_dict().has(key);
}

std::vector<std::string> ConfigFile::get_sections() const {
    return sections_.keys();
}

// An unknown section and one without keys both give an empty list; has_section() tells them apart.
std::vector<std::string> ConfigFile::get_section_keys(std::string_view section) const {
    const Value* s = sections_.find(section);
    return s ? s->as_dict().keys() : std::vector<std::string>{};
}

// Taking out the last key leaves the section in place, and its header is still written;
// erase_section() removes it whole.
bool ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    const Value* s = sections_.find(section);
    return s && s->as_dict().erase(key);
}

bool ConfigFile::erase_section(std::string_view section) {
    return sections_.erase(section);
}

void ConfigFile::clear() {
    sections_ = Dict();
}

}  // namespace veltmar::platform
