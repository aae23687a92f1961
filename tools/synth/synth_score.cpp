/*
 * Turns score text into a flat list of notes, each with its start and length in beats, a frequency
 * and its own full set of settings. parse_score takes the text line by line and lets the first
 * word choose the branch; the helpers above it split words and check numbers, settings and
 * pitches. A voice has to be declared above the notes that use it, because its settings are copied
 * into each note as it is read. Repeats are unrolled here, so the renderer sees plain notes. The
 * first error ends the parse.
 */
#include "synth_score.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace veltmar::synth {

namespace {

// A voice line naming a type outside this set is refused, so a new type has to be added here too.
const std::set<std::string> VOICE_TYPES = {"pluck", "flute", "bell",  "chime",
                                           "gong",  "drum",  "block", "wind"};

// Splits on any run of whitespace, so a carriage return or tab never sticks to a word and no word
// is empty; parse_score counts on that when it calls item.back().
std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream in{std::string(line)};
    while (in >> word) words.push_back(word);
    return words;
}

bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so `1.5x` fails; isfinite turns away `inf`, `nan` and
    // overflow such as `1e999`.
    return end && *end == '\0' && std::isfinite(out);
}

// key=value words into `params`; false with the offending word in `bad`.
bool parse_params(const std::vector<std::string>& words, size_t from, Params& params,
                  std::string& bad) {
    for (size_t i = from; i < words.size(); ++i) {
        auto eq = words[i].find('=');
        double value = 0.0;
        // Only the first '=' splits the word, so `a=1=2` fails on the value `1=2`. Settings stored
        // before a bad word stay in `params`.
        if (eq == std::string::npos || eq == 0 || !parse_number(words[i].substr(eq + 1), value)) {
            bad = words[i];
            return false;
        }
        params[words[i].substr(0, eq)] = value;
    }
    return true;
}

// A repeat still waiting for its `end`. `count` includes the first playing, and `first_note` is an
// index because the note list grows and may move.
struct Block {
    int count;
    double every;
    size_t first_note;
};

}  // namespace

// Gives 0.0 for whatever it can't read, which callers test for. Accepts a plain frequency such as
// `440hz`, or a capital letter, an optional # or b, and one octave digit.
double pitch_frequency(std::string_view pitch) {
    if (pitch.size() > 2 && pitch.substr(pitch.size() - 2) == "hz") {
        double hz = 0.0;
        return parse_number(std::string(pitch.substr(0, pitch.size() - 2)), hz) && hz > 0.0 ? hz
                                                                                            : 0.0;
    }
    if (pitch.size() < 2) return 0.0;
    static const int STEPS[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char letter = pitch[0];
    if (letter < 'A' || letter > 'G') return 0.0;
    int semitone = STEPS[letter - 'A'];
    size_t i = 1;
    if (pitch[i] == '#') {
        ++semitone;
        ++i;
    } else if (pitch[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one character must be left. For `F#`, i is 2 and the size is 2, so the first test
    // fails before pitch[2] is read.
    if (i + 1 != pitch.size() || pitch[i] < '0' || pitch[i] > '8') return 0.0;
    int octave = pitch[i] - '0';
    // C4 gives 5 * 12 + 0 = 60 and A4 gives 69, hence 440 Hz. The semitone may leave its octave:
    // Cb4 is 59, the same as B3.
    int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

ParseResult parse_score(std::string_view text) {
    ParseResult result;
    Score& s = result.score;
    std::vector<Block> blocks;
    int line_no = 0;
    // Captures by reference, so it reports the line being read. The checks after the loop carry
    // the number of the last line, or 0 for empty text.
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = "line " + std::to_string(line_no) + ": " + why;
        return result;
    };
    std::istringstream in{std::string(text)};
    std::string raw;
    while (std::getline(in, raw)) {
        ++line_no;
        // A comment starts with a word that begins with '#' (sharps like F#4 stay).
        for (size_t i = 0; i < raw.size(); ++i)
            if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw.erase(i);
                break;
            }
        std::vector<std::string> w = split_words(raw);
        if (w.empty()) continue;
        const std::string& key = w[0];
        double a = 0.0, b = 0.0, c = 0.0;
        // Demands exactly n numbers, at most three, and fills a, b and c in order. Callers test it
        // before the ranges, which read those values.
        auto number_args = [&](size_t n) {
            if (w.size() != n + 1) return false;
            double* outs[3] = {&a, &b, &c};
            for (size_t i = 0; i < n; ++i)
                if (!parse_number(w[i + 1], *outs[i])) return false;
            return true;
        };
        if (key == "tempo") {
            if (!number_args(1) || a <= 0.0) return fail("tempo needs a positive number");
            s.tempo = a;
        } else if (key == "length") {
            if (!number_args(1) || a <= 0.0) return fail("length needs a positive number of beats");
            s.length_beats = a;
        } else if (key == "loop") {
            if (w.size() != 1) return fail("loop takes nothing");
            s.loop = true;
        } else if (key == "tail") {
            if (!number_args(1) || a < 0.0) return fail("tail needs seconds");
            s.tail_seconds = a;
        } else if (key == "loudness") {
            if (!number_args(1) || a > 0.0 || a < -60.0) return fail("loudness is -60..0 dBFS");
            s.loudness_db = a;
        } else if (key == "measure") {
            if (w.size() != 2 || (w[1] != "mean" && w[1] != "window"))
                return fail("measure is mean or window");
            s.measure_mean = w[1] == "mean";
        } else if (key == "ceiling") {
            if (!number_args(1) || a > 0.0 || a < -20.0) return fail("ceiling is -20..0 dBFS");
            s.ceiling_db = a;
        } else if (key == "limit") {
            if (!number_args(1) || a < 0.0 || a > 12.0) return fail("limit is 0..12 dB");
            s.limit_db = a;
        } else if (key == "reverb") {
            if (!number_args(3) || a < 0 || a > 1 || b < 0 || b > 1 || c < 0 || c > 1)
                return fail("reverb needs mix, size and damping, each 0..1");
            s.reverb_mix = a;
            s.reverb_size = b;
            s.reverb_damp = c;
        } else if (key == "seed") {
            if (!number_args(1) || a < 0) return fail("seed needs a whole number");
            s.seed = static_cast<uint64_t>(a);
        } else if (key == "voice") {
            if (w.size() < 3) return fail("voice needs a name and a type");
            if (!VOICE_TYPES.count(w[2])) return fail("unknown voice type " + w[2]);
            VoiceSpec v{w[1], w[2], {}};
            std::string bad;
            if (!parse_params(w, 3, v.params, bad)) return fail("bad setting " + bad);
            // A repeated name replaces the voice. Notes already read keep their copied settings,
            // but render_score looks the type up by name.
            s.voices[v.name] = v;
        } else if (key == "note") {
            // note BEAT VOICE PITCH BEATS [key=value ...]
            if (w.size() < 5) return fail("note needs a beat, a voice, a pitch and a length");
            Note n;
            if (!parse_number(w[1], n.start_beat) || n.start_beat < 0)
                return fail("bad beat " + w[1]);
            auto voice = s.voices.find(w[2]);
            // render_score fetches the voice with at(), so no note may get through with an
            // undeclared name.
            if (voice == s.voices.end()) return fail("unknown voice " + w[2]);
            n.voice = w[2];
            n.frequency = pitch_frequency(w[3]);
            if (n.frequency <= 0.0) return fail("bad pitch " + w[3]);
            if (!parse_number(w[4], n.beats) || n.beats <= 0) return fail("bad length " + w[4]);
            // The voice's settings go in first so that the note's own words override them key by
            // key.
            n.params = voice->second.params;
            std::string bad;
            if (!parse_params(w, 5, n.params, bad)) return fail("bad setting " + bad);
            s.notes.push_back(std::move(n));
        } else if (key == "line") {
            // line VOICE BEAT [key=value ...] : ITEM ...
            size_t colon = 0;
            // Only a lone `:` separates; the one inside `C4:2` doesn't match. Index 0 holds the
            // key, so colon == 0 means none was found.
            for (size_t i = 0; i < w.size(); ++i)
                if (w[i] == ":") {
                    colon = i;
                    break;
                }
            if (w.size() < 3 || colon < 3) return fail("line needs a voice, a beat and ':'");
            auto voice = s.voices.find(w[1]);
            if (voice == s.voices.end()) return fail("unknown voice " + w[1]);
            double beat = 0.0;
            if (!parse_number(w[2], beat) || beat < 0) return fail("bad beat " + w[2]);
            Params line_params = voice->second.params;
            std::vector<std::string> opts(w.begin(), w.begin() + static_cast<long>(colon));
            std::string bad;
            if (!parse_params(opts, 3, line_params, bad)) return fail("bad setting " + bad);
            // A length carries over to later items on the line: from beat 0, `C4:2 D4 E4:0.5 F4`
            // starts notes at 0, 2, 4 and 4.5.
            double beats = 1.0;
            size_t item_first = s.notes.size();
            for (size_t i = colon + 1; i < w.size(); ++i) {
                std::string item = w[i];
                if (item == "|") continue;
                // key=value after an item sets it for that item's notes alone.
                if (item.find('=') != std::string::npos) {
                    Params own;
                    if (!parse_params({item}, 0, own, bad)) return fail("bad setting " + bad);
                    // item_first equals the note count before the first item and after a rest,
                    // when there is nothing to set.
                    if (item_first == s.notes.size()) return fail(item + " follows no note");
                    // Covers all notes of a chord. A `vel` given here replaces the accented one:
                    // `C4! vel=0.5` ends at 0.5.
                    for (size_t k = item_first; k < s.notes.size(); ++k)
                        for (const auto& [name, value] : own) s.notes[k].params[name] = value;
                    continue;
                }
                item_first = s.notes.size();
                double accent = 1.0;
                if (item.back() == '!') accent = 1.25;
                if (item.back() == '?') accent = 0.6;
                if (accent != 1.0) item.pop_back();
                std::string pitches = item;
                if (auto c2 = item.find(':'); c2 != std::string::npos) {
                    pitches = item.substr(0, c2);
                    if (!parse_number(item.substr(c2 + 1), beats) || beats <= 0)
                        return fail("bad length in " + w[i]);
                }
                // The mark may also stand before the length, as in `C4!:2`. It is taken only if
                // none ended the item, so `C4!:2?` fails as a bad pitch.
                if (accent == 1.0 && !pitches.empty() &&
                    (pitches.back() == '!' || pitches.back() == '?')) {
                    accent = pitches.back() == '!' ? 1.25 : 0.6;
                    pitches.pop_back();
                }
                // A rest adds no notes but still moves the beat on, and `r:4` also sets the length
                // that later items inherit.
                if (pitches != "r") {
                    size_t from = 0;
                    // `<=` lets a trailing plus yield an empty last pitch, so `C4+` is refused
                    // instead of passing as a single note.
                    while (from <= pitches.size()) {
                        size_t plus = pitches.find('+', from);
                        std::string p = pitches.substr(
                            from, plus == std::string::npos ? std::string::npos : plus - from);
                        Note n;
                        n.start_beat = beat;
                        n.beats = beats;
                        n.voice = w[1];
                        n.frequency = pitch_frequency(p);
                        if (n.frequency <= 0.0) return fail("bad pitch " + p);
                        n.params = line_params;
                        // 0.8 matches render_score's own default, so an unmarked note sounds the
                        // same; `!` makes it 1.0 and `?` 0.48.
                        double vel = n.params.count("vel") ? n.params["vel"] : 0.8;
                        n.params["vel"] = vel * accent;
                        s.notes.push_back(std::move(n));
                        if (plus == std::string::npos) break;
                        from = plus + 1;
                    }
                }
                // Once per item, so the notes of a chord share a start.
                beat += beats;
            }
        } else if (key == "repeat") {
            if (!number_args(2) || a < 1 || b <= 0) return fail("repeat needs a count and beats");
            blocks.push_back({static_cast<int>(a), b, s.notes.size()});
        } else if (key == "end") {
            if (blocks.empty()) return fail("end without repeat");
            // The innermost repeat closes first, and its copies then lie inside the outer block
            // and are copied with it.
            Block blk = blocks.back();
            blocks.pop_back();
            // Fixed before copying, since the loop appends to the list it reads.
            const size_t last = s.notes.size();
            for (int k = 1; k < blk.count; ++k)
                for (size_t i = blk.first_note; i < last; ++i) {
                    Note n = s.notes[i];
                    // In `repeat 3 4` a note at beat 1 also sounds at beats 5 and 9.
                    n.start_beat += k * blk.every;
                    s.notes.push_back(std::move(n));
                }
        } else {
            return fail("unknown word " + key);
        }
    }
    if (!blocks.empty()) return fail("repeat without end");
    if (s.notes.empty()) return fail("no notes");
    // Checked at the end so that `loop` and `length` may come in either order.
    if (s.loop && s.length_beats <= 0.0) return fail("a loop needs its length");
    result.ok = true;
    return result;
}

}  // namespace veltmar::synth
