/*
 * Finds the sandbox script among the process arguments, turns a play script's text into checked
 * commands, and reads, writes and compares the records those commands work on. A script goes
 * through parse_play_script line by line: each line is trimmed, split into words and handed to
 * parse_play_command, which fills one PlayCommand or returns a reason. The first reason refuses
 * the whole script, so a mistyped last line shows up before any step runs. Paths and comparisons
 * are separate: value_at_path looks a value up, expect_holds judges it, and state_difference walks
 * two values side by side. Nothing is remembered between calls, so the functions can be called in
 * any order.
 */
#include "shell/automated_run_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/record_io.h"

namespace veltmar::shell {

namespace {

// Backslashes become forward slashes so that the path rules below need only one spelling, whatever
// platform the argument was typed on.
std::string slashes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The size test comes first because the subtraction is unsigned: a tail longer than `s` would wrap
// to a huge offset and substr would throw.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// substr cuts the count to what `s` holds, so a text shorter than `head` simply compares unequal.
bool starts_with(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

// Judges the real location, with links and ".." resolved: "tests/../a.play" has "tests/" in its
// spelling but does not count unless a folder above it is also named tests. A path that cannot be
// resolved counts as outside.
bool lies_under_tests_folder(const std::string& file) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    // Starts at the parent, so a file that is itself named tests does not qualify. The root folder
    // is its own parent, which is what ends the climb on an absolute path.
    for (auto dir = p.parent_path(); !dir.empty() && dir != dir.parent_path();
         dir = dir.parent_path())
        if (dir.filename() == "tests") return true;
    return false;
}

// Two words from `first` as a window size in pixels; false with the bad word quoted.
bool parse_window_size(const std::vector<std::string>& words, size_t first, Array& size,
                       std::string& bad) {
    // The caller must have checked that both words exist. Words are taken in order, width then
    // height.
    for (size_t w = first; w < first + 2; ++w) {
        char* e = nullptr;
        long v = std::strtol(words[w].c_str(), &e, 10);
        // Rejects trailing characters as well as bad sizes: "750px" stops at "p" and fails. A
        // number too large for long is clamped by strtol and still lands above 4096.
        if (!e || *e || v < 16 || v > 4096) {
            bad = "\"" + words[w] + "\"";
            return false;
        }
        size.push_back(Value(static_cast<int64_t>(v)));
    }
    return true;
}

// Separators are spaces and tabs, and a run of them counts as one. rest_after_words must use the
// same separators, or the two would disagree on where a word ends.
std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        // `j` equals `i` only when the line ends in blanks; without the test an empty last word
        // would be added and break the word counts the commands check.
        if (j > i) out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Also drops a carriage return, which split_words does not treat as a blank, so scripts with
// Windows line ends parse the same.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

// The rest of the line after the first `n` words.
std::string rest_after_words(std::string_view line, int n) {
    // Skips words in place instead of joining them again, so blanks inside the rest survive: after
    // 3 words, `expect a.b == "x  y"` leaves `"x  y"` with both spaces. A line with fewer words
    // gives an empty text.
    size_t i = 0;
    for (int w = 0; w < n; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    return trim(line.substr(i));
}

// Only integers and reals count as numbers. `out` is left untouched for anything else, so it may
// be read only after a true result.
bool as_number(const Value& v, double& out) {
    if (v.is_int()) {
        out = static_cast<double>(v.as_int());
        return true;
    }
    if (v.is_float()) {
        out = v.as_float();
        return true;
    }
    return false;
}

// `word` as a whole number in lo..hi, or false.
bool whole_number(const std::string& word, long long lo, long long hi, long long& out) {
    char* e = nullptr;
    // strtoll reports overflow through errno but never clears it, so an earlier error would
    // otherwise make a good number look out of range.
    errno = 0;
    out = std::strtoll(word.c_str(), &e, 10);
    return e && !*e && errno != ERANGE && out >= lo && out <= hi;
}

// `word` as a finite number, or false.
bool finite_number(const std::string& word, double& out) {
    char* e = nullptr;
    out = std::strtod(word.c_str(), &e);
    // strtod also accepts "inf" and "nan", and the finite test turns them away.
    return e && !*e && std::isfinite(out);
}

}  // namespace

// The folder has to be a whole path step: "run/tests/a.play" and "C:\run\tests\a.play" qualify,
// "mytests/a.play" does not. Case matters in both the folder and the extension.
bool is_sandbox_script_argument(std::string_view arg) {
    const std::string a = slashes(arg);
    if (!ends_with(a, PLAY_SCRIPT_EXTENSION)) return false;
    return starts_with(a, "tests/") || starts_with(a, "res://tests/") ||
           a.find("/tests/") != std::string::npos;
}

std::string find_sandbox_script(const std::vector<std::string>& args) {
    for (const auto& raw : args) {
        // The first argument that passes the name rule decides. If its file is missing or lies
        // elsewhere the result is empty, and later arguments are not tried.
        if (!is_sandbox_script_argument(raw)) continue;
        std::string a = slashes(raw);
        if (starts_with(a, "res://")) a = a.substr(6);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(a, ec) || !lies_under_tests_folder(a)) return {};
        return a;
    }
    return {};
}

std::string sandbox_save_path(const std::string& user_dir, std::string_view script) {
    // Slashes are unified before the stem is taken, since a backslash is an ordinary character in
    // file names on some platforms. With user_dir "/u", "tests/tap.play" gives "/u/e2e_tap.save".
    // The script's folder is not part of the name, so two scripts with the same stem share one
    // save file.
    std::string base = std::filesystem::path(slashes(script)).stem().string();
    std::string dir = user_dir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + SANDBOX_SAVE_PREFIX + base + SANDBOX_SAVE_EXTENSION;
}

// Must list the same operators as expect_holds, which answers false for one it does not know: an
// operator added only here would parse and then fail every check.
bool is_expect_operator(std::string_view op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" ||
           op == "contains";
}

// One command line's fields into `c`; the reason when the line does not parse, else empty.
std::string parse_play_command(const std::string& line, const std::vector<std::string>& words,
                               PlayCommand& c) {
    // Needs at least one word. On failure `c` may be half filled, so the caller must drop it when
    // a reason comes back.
    const std::string& cmd = words[0];
    std::string reason;
    if (cmd == "wait") {
        if (words.size() != 2) return ("wait needs SECONDS");
        char* e = nullptr;
        // The bound is checked in frames, 60 to a second: 1666666 seconds make 99999960 frames and
        // pass, 1666667 make 100000020 and are refused.
        c.seconds = std::strtod(words[1].c_str(), &e);
        if (!e || *e || !std::isfinite(c.seconds) || c.seconds < 0 ||
            c.seconds * 60.0 > static_cast<double>(MAX_RUN_FRAMES))
            return ("wait needs a number of seconds from 0 to " +
                    std::to_string(MAX_RUN_FRAMES / 60) + ", not \"" + words[1] + "\"");
        c.op = PlayOp::WAIT;
    } else if (cmd == "frames") {
        if (words.size() != 2) return ("frames needs N");
        long long n = 0;
        if (!whole_number(words[1], 0, MAX_RUN_FRAMES, n))
            return ("frames needs a whole number from 0 to " + std::to_string(MAX_RUN_FRAMES) +
                    ", not \"" + words[1] + "\"");
        c.op = PlayOp::FRAMES;
        c.frames = n;
    } else if (cmd == "tap_text" || cmd == "expect_text" || cmd == "expect_no_text") {
        // expect_no_text TEXT: no visible text holds TEXT (a placeholder left unfilled).
        c.text = rest_after_words(line, 1);
        // The text is the rest of the line and needs no quotes; quotes that are written become
        // part of the text looked for.
        if (c.text.empty()) return (cmd + " needs TEXT");
        c.op = cmd == "tap_text"      ? PlayOp::TAP_TEXT
               : cmd == "expect_text" ? PlayOp::EXPECT_TEXT
                                      : PlayOp::EXPECT_NO_TEXT;
    } else if (cmd == "shot") {
        // shot FILE [WIDTH HEIGHT]: the picture at another window size (pixels)
        if (words.size() != 2 && words.size() != 4) return ("shot needs FILE [W H]");
        c.text = words[1];
        c.op = PlayOp::SHOT;
        if (words.size() == 4) {
            Array size;
            if (!parse_window_size(words, 2, size, reason))
                return ("shot needs a size in pixels, not " + reason);
            // With no size on the line c.value keeps its default, which is the only sign that none
            // was given.
            c.value = size;
        }
    } else if (cmd == "tap") {
        // tap PATH, or tap X Y in design-canvas points: what a player sees, where it is.
        if (words.size() == 3) {
            Array point;
            for (size_t w = 1; w < 3; ++w) {
                double v = 0;
                if (!finite_number(words[w], v))
                    return ("tap X Y needs numbers, not \"" + words[w] + "\"");
                point.push_back(Value(v));
            }
            c.op = PlayOp::TAP_POINT;
            c.value = Value(point);
        } else if (words.size() == 2) {
            c.text = words[1];
            c.op = PlayOp::TAP;
        } else {
            return ("tap needs a PATH or X Y");
        }
    } else if (cmd == "type") {
        // type TEXT: the rest of the line, as the platform's text input (an IME commit)
        // delivers it to the focused control.
        if (words.size() < 2) return ("type needs the text");
        // The line was trimmed before it came here, so blanks at the end of the typed text are
        // lost, while those inside it stay.
        c.text = rest_after_words(line, 1);
        c.op = PlayOp::TYPE;
    } else if (cmd == "key") {
        // key NAME [COUNT]: an editing key pressed COUNT times (1 by default).
        static const std::set<std::string> names = {"backspace", "delete", "enter", "left",
                                                    "right",     "home",   "end"};
        if (words.size() != 2 && words.size() != 3) return ("key needs NAME [COUNT]");
        // Names are checked while parsing, so a misspelled key stops the script before it starts.
        if (!names.count(words[1])) return ("unknown key \"" + words[1] + "\"");
        c.text = words[1];
        // `frames` carries the press count for this command, not a length of time.
        c.frames = 1;
        if (words.size() == 3) {
            long long n = 0;
            if (!whole_number(words[2], 1, 60, n))
                return ("key COUNT must be 1..60, not \"" + words[2] + "\"");
            c.frames = n;
        }
        c.op = PlayOp::KEY;
    } else if (cmd == "drag") {
        // drag X1 Y1 X2 Y2 [STEPS], design canvas points
        if (words.size() != 5 && words.size() != 6) return ("drag needs X1 Y1 X2 Y2");
        Array points;
        for (size_t w = 1; w < 5; ++w) {
            double v = 0;
            if (!finite_number(words[w], v))
                return ("drag needs numbers, not \"" + words[w] + "\"");
            points.push_back(Value(v));
        }
        // The same step count GameSession::drag uses by default, written here so that the command
        // always carries a count of at least 1.
        c.frames = 8;
        if (words.size() == 6) {
            long long n = 0;
            if (!whole_number(words[5], 1, 600, n))
                return ("drag STEPS must be 1..600, not \"" + words[5] + "\"");
            c.frames = n;
        }
        c.op = PlayOp::DRAG;
        c.value = Value(points);
    } else if (cmd == "recruit_offer") {
        // recruit_offer [MODE [CHARGE]]: an encounter's recruit choice, CHARGE (a JSON
        // record of resource amounts) taken before the offer opens.
        c.op = PlayOp::RECRUIT_OFFER;
        // MODE is passed on as written; its name is not checked here.
        c.text = words.size() > 1 ? words[1] : "xunyuan_normal";
        // An empty record stands for no charge, so whoever runs the command finds a record in
        // either case.
        c.value = Value(Dict());
        if (words.size() > 2) {
            // CHARGE runs to the end of the line, so its JSON may contain blanks. It can only
            // follow a MODE, since the first word after the command is always taken as one.
            RecordResult v = parse_json(rest_after_words(line, 2));
            if (!v.ok || !v.value.is_dict()) return ("recruit_offer CHARGE is not a JSON record");
            c.value = v.value;
        }
    } else if (cmd == "expect_contrast") {
        // expect_contrast [WIDTH HEIGHT]: every label of the top dialog (or of the screen,
        // with none open) reads at 4.5 : 1 (3 : 1 from 24 px) in a window of that size.
        if (words.size() != 1 && words.size() != 3) return ("expect_contrast takes nothing or W H");
        c.op = PlayOp::EXPECT_CONTRAST;
        if (words.size() == 3) {
            Array size;
            if (!parse_window_size(words, 1, size, reason))
                return ("expect_contrast needs a size in pixels, not " + reason);
            c.value = size;
        }
    } else if (cmd == "expect_text_size") {
        // Every text of the top dialog (or of the screen) is drawn at 12 px or more in the
        // default 450 x 800 window.
        if (words.size() != 1) return ("expect_text_size takes no argument");
        c.op = PlayOp::EXPECT_TEXT_SIZE;
    } else if (cmd == "expect_art") {
        // The top dialog (or the screen) draws its own pictures: no item as the first
        // character of its name, no panel for missing art, no stand-in for a person, a
        // portrait on every role card.
        if (words.size() != 1) return ("expect_art takes no argument");
        c.op = PlayOp::EXPECT_ART;
    } else if (cmd == "expect_no_overlap") {
        // No text of the top dialog (or the screen) lies under another control's opaque
        // pixels drawn after it. Every shot checks this too.
        if (words.size() != 1) return ("expect_no_overlap takes no argument");
        c.op = PlayOp::EXPECT_NO_OVERLAP;
    } else if (cmd == "open") {
        // open ID [ARGS]: opens a registered feature as a screen not built yet would
        // (the treasury's pill detail, say), ARGS a JSON record of the opener's options.
        if (words.size() < 2) return ("open needs a feature id");
        c.op = PlayOp::OPEN;
        c.text = words[1];
        // Without ARGS the command still carries a record, an empty one.
        c.value = Value(Dict());
        if (words.size() > 2) {
            RecordResult v = parse_json(rest_after_words(line, 2));
            if (!v.ok || !v.value.is_dict()) return ("open ARGS is not a JSON record");
            c.value = v.value;
        }
    } else if (cmd == "back" || cmd == "save" || cmd == "reload") {
        if (words.size() != 1) return (cmd + " takes no argument");
        c.op = cmd == "back" ? PlayOp::BACK : cmd == "save" ? PlayOp::SAVE : PlayOp::RELOAD;
    } else if (cmd == "expect" && words.size() >= 2 && words[1] == FRAME_MS_MAX_KEY) {
        // expect frame_ms_max: no frame since the start or the last such line took
        // GROSS_FRAME_MS or more of the main thread's CPU. The bound is the runner's, one for
        // every script: a bound of a script's own would measure the machine's load.
        if (words.size() != 2)
            return (std::string("expect ") + FRAME_MS_MAX_KEY +
                    " takes no bound: the runs guard against gross faults only, and speed "
                    "goals are the benchmarks' (scripts/bench)");
        c.op = PlayOp::EXPECT_FRAME_MS;
    } else if (cmd == "expect") {
        // KEY and OP are single words and VALUE is the rest of the line as JSON, so text needs its
        // quotes: `expect name == "a b"` parses, `expect name == a b` does not.
        if (words.size() < 4) return ("expect needs KEY OP VALUE");
        if (!is_expect_operator(words[2])) return ("unknown operator \"" + words[2] + "\"");
        RecordResult v = parse_json(rest_after_words(line, 3));
        if (!v.ok) return ("VALUE is not a JSON literal: " + v.reason);
        c.op = PlayOp::EXPECT;
        c.text = words[1];
        c.compare = words[2];
        c.value = v.value;
    } else if (cmd == "set") {
        if (words.size() < 3) return ("set needs KEY VALUE");
        // VALUE may be any JSON literal, a record or an array included; whether KEY leads anywhere
        // is not known until the command runs.
        RecordResult v = parse_json(rest_after_words(line, 2));
        if (!v.ok) return ("VALUE is not a JSON literal: " + v.reason);
        c.op = PlayOp::SET;
        c.text = words[1];
        c.value = v.value;
    } else {
        return ("unknown command \"" + cmd + "\"");
    }
    return {};
}

PlayScript parse_play_script(std::string_view text) {
    PlayScript script;
    int number = 0;
    size_t pos = 0;
    // Clears the commands already read, so a refused script never leaves a runnable first half
    // behind. `number` is captured by reference and names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& why) {
        script.ok = false;
        script.reason = "line " + std::to_string(number) + ": " + why;
        script.commands.clear();
        return script;
    };
    // `<=` lets an empty text, or the empty piece after a final newline, go through one more pass,
    // which ends at the break below. An empty script is therefore valid and has no commands.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines are counted too, so reported numbers match what an editor shows.
        ++number;
        std::string line = trim(raw);
        // A `#` starts a comment only at the beginning of a line; further along it belongs to the
        // command, as in `tap_text #1`. Skipping empty lines here is also what guarantees that
        // parse_play_command gets a first word.
        if (line.empty() || line[0] == '#') {
            if (end == text.size()) break;
            continue;
        }
        auto words = split_words(line);
        PlayCommand c;
        c.line = number;
        c.source = line;
        if (std::string why = parse_play_command(line, words, c); !why.empty()) return fail(why);
        script.commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    script.ok = true;
    return script;
}

std::optional<Value> value_at_path(const Value& root, std::string_view path) {
    Value cur = root;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t dot = path.find('.', pos);
        if (dot == std::string_view::npos) dot = path.size();
        std::string part(path.substr(pos, dot - pos));
        pos = dot + 1;
        // An empty step leads nowhere, which covers an empty path, "a..b" and a trailing dot as in
        // "a.".
        if (part.empty()) return std::nullopt;
        if (cur.is_dict()) {
            // A real key wins over the built-in `length`: a record that has its own "length" field
            // yields that field, and only one without it yields its number of entries.
            const Value* v = cur.as_dict().find(part);
            if (v) {
                cur = *v;
            } else if (part == "length") {
                cur = Value(static_cast<int64_t>(cur.as_dict().size()));
            } else {
                return std::nullopt;
            }
        } else if (cur.is_array()) {
            Array a = cur.as_array();
            if (part == "length") {
                cur = Value(static_cast<int64_t>(a.size()));
            } else {
                char* e = nullptr;
                long long i = std::strtoll(part.c_str(), &e, 10);
                // The sign is tested before the cast, since a negative index would turn into a
                // huge unsigned one. For an array of 2, "0" and "1" are found; "2", "-1" and "1x"
                // are not.
                if (!e || *e || i < 0 || static_cast<size_t>(i) >= a.size()) return std::nullopt;
                cur = a[static_cast<size_t>(i)];
            }
        } else if (cur.is_string() && part == "length") {
            cur = Value(static_cast<int64_t>(cur.as_string().size()));
        } else {
            // Numbers and other leaves have nothing below them, so a path that goes on past one
            // finds nothing.
            return std::nullopt;
        }
        if (dot == path.size()) break;
    }
    return cur;
}

bool assign_at_path(const Dict& root, std::string_view path, const Value& value) {
    // Splits at the last dot: "a.b.c" sets `c` in the record found at "a.b", and a path with no
    // dot sets a key of the root itself. Arrays may be passed on the way, as in "a.0.b", but the
    // parent must be a record, so "list.0" is refused.
    const size_t dot = path.rfind('.');
    // `root` is const and nothing is stored back into it, so the write counts on a copied Dict
    // still referring to the same record.
    Dict target = root;
    if (dot != std::string_view::npos) {
        auto parent = value_at_path(Value(root), path.substr(0, dot));
        if (!parent || !parent->is_dict()) return false;
        target = parent->as_dict();
    }
    std::string key(dot == std::string_view::npos ? path : path.substr(dot + 1));
    // Catches a trailing dot: "a." finds the record `a` but names no key in it.
    if (key.empty()) return false;
    target.set(key, value);
    return true;
}

bool expect_holds(const Value& actual, std::string_view op, const Value& expected) {
    double a = 0, b = 0;
    // `a` and `b` mean something only when both sides are numbers. They are compared as doubles,
    // so 3 equals 3.0.
    const bool numbers = as_number(actual, a) && as_number(expected, b);
    if (op == "==") return numbers ? a == b : actual == expected;
    if (op == "!=") return numbers ? a != b : !(actual == expected);
    if (op == "contains") {
        if (actual.is_string() && expected.is_string())
            return actual.as_string().find(expected.as_string()) != std::string::npos;
        // Elements go through the same `==` rule, so [1, 2] contains 2.0. An empty array contains
        // nothing.
        if (actual.is_array()) {
            for (const auto& e : actual.as_array())
                if (expect_holds(e, "==", expected)) return true;
            return false;
        }
        if (actual.is_dict() && expected.is_string())
            return actual.as_dict().has(expected.as_string());
        return false;
    }
    // Order is defined for two numbers or two texts. Any other pair, a number against a text for
    // instance, falls through to false under all four operators.
    if (numbers) {
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
    }
    if (actual.is_string() && expected.is_string()) {
        // Texts are ordered character by character, not by the number they spell: "10" < "9"
        // holds.
        const int c = actual.as_string().compare(expected.as_string());
        if (op == "<") return c < 0;
        if (op == "<=") return c <= 0;
        if (op == ">") return c > 0;
        if (op == ">=") return c >= 0;
    }
    return false;
}

namespace {

constexpr size_t SHOWN_VALUE_CHARS = 80;

std::string shown(const Value* v) {
    // A null pointer means the value is missing on that side, which reads differently from a value
    // that is present and holds JSON null.
    if (!v) return "nothing";
    std::string text = to_json(*v);
    // The cut comes before the dots are added, so a long value shows 80 characters plus "...".
    if (text.size() > SHOWN_VALUE_CHARS) text = text.substr(0, SHOWN_VALUE_CHARS) + "...";
    return text;
}

// Returns the first difference found going depth first, or an empty text. A null `a` or `b` marks
// a value missing on that side; callers never pass both as null.
std::string difference_at(const std::string& path, const Value* a, const Value* b,
                          const std::vector<std::string>& ignored) {
    auto where = [&path](const std::string& step) {
        return path.empty() ? step : path + "." + step;
    };
    if (a && b && a->is_dict() && b->is_dict()) {
        const Dict da = a->as_dict(), db = b->as_dict();
        // Only record keys are tested against `ignored`; array positions never are, so an entry
        // "0" does not hide the first element of an array.
        auto skipped = [&ignored](const std::string& key) {
            return std::find(ignored.begin(), ignored.end(), key) != ignored.end();
        };
        // Goes through the keys of `a` first. A key that `b` lacks arrives as a null pointer and
        // is reported as missing there; keys found only in `b` are left to the next loop.
        for (const auto& [key, value] : da) {
            if (skipped(key)) continue;
            std::string d = difference_at(where(key), &value, db.find(key), ignored);
            if (!d.empty()) return d;
        }
        for (const auto& [key, value] : db)
            if (!skipped(key) && !da.has(key))
                return difference_at(where(key), nullptr, &value, ignored);
        return {};
    }
    if (a && b && a->is_array() && b->is_array()) {
        const Array xa = a->as_array(), xb = b->as_array();
        // Runs to the longer length, so extra elements are reported at their index: [1, 2] against
        // [1, 2, 3] under "list" gives "list.2: nothing against 3".
        const size_t n = std::max(xa.size(), xb.size());
        for (size_t i = 0; i < n; ++i) {
            std::string d =
                difference_at(where(std::to_string(i)), i < xa.size() ? &xa[i] : nullptr,
                              i < xb.size() ? &xb[i] : nullptr, ignored);
            if (!d.empty()) return d;
        }
        return {};
    }
    // Leaves as the dump writes them: a real compares to its last digit.
    if (a && b && to_json(*a) == to_json(*b)) return {};
    // Also reached when the two sides are of different kinds, such as a record against an array.
    // The path is empty only when the two root values themselves differ, which is why that case
    // needs a name.
    return (path.empty() ? std::string("the state") : path) + ": " + shown(a) + " against " +
           shown(b);
}

}  // namespace

std::string state_difference(const Value& a, const Value& b,
                             const std::vector<std::string>& ignored) {
    return difference_at({}, &a, &b, ignored);
}

}  // namespace veltmar::shell
