// The synthesiser: its score reader, its voices' tuning, the loop seam, and every sound the
// game plays rendered from its score and checked for level, clipping and silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "shell/music_director.h"
#include "synth_render.h"
#include "synth_voices.h"
#include "ui/ui_sound_rules.h"

namespace veltmar::synth {
namespace {

namespace fs = std::filesystem;

// The path comes from a macro the build has to define, so the tests read the scores in the source
// tree. The code below expects the subfolders music and effects in it.
const fs::path SOUND_DIR = fs::path(VELTMAR_SOURCE_ASSETS) / "sound";

// The expedition's loot search clips (the search loops; the others are its reveals).
const char* const LOOT_CLIPS[] = {"搜索音效", "搜刮普通", "搜刮稀有", "搜刮极品"};

// Binary mode hands the parser the bytes as stored, with no newline translation. A file that can't
// be opened gives an empty string, not an error.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed parse is recorded with the parser's own message, but the test goes on with whatever
// score came back.
Score parse_ok(const std::string& text) {
    ParseResult r = parse_score(text);
    EXPECT_TRUE(r.ok) << r.error;
    return r.score;
}

// Level of the samples from `from` up to but not including `to`, in dB relative to full scale. Ten
// times the log of the mean square equals twenty times the log of the RMS: a constant 0.1 has mean
// square 0.01 and gives -20. The 1e-12 floor makes silence -120 instead of minus infinity, and an
// empty stretch gives the same.
double rms_db(const std::vector<float>& v, size_t from, size_t to) {
    to = std::min(to, v.size());  // the click is shorter than the stretch asked for
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return to > from ? 10.0 * std::log10(std::max(1e-12, sum / (to - from))) : -120.0;
}

// The fundamental by autocorrelation over a stretch of the sound.
double measured_pitch(const std::vector<float>& v, int rate, size_t from, size_t count) {
    double best = 0.0;
    int best_lag = 0;
    // The lags span pitches from 2000 Hz down to 50 Hz, which at 44100 is 22 to 881 samples. The
    // caller must leave at least rate / 50 samples after the measured stretch, because each sum
    // reads that far ahead.
    for (int lag = rate / 2000; lag < rate / 50; ++lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + count; ++i) sum += double(v[i]) * v[i + lag];
        // The strict comparison keeps the shorter lag on a tie. A periodic sound also matches
        // itself at twice its period, and taking that lag would report an octave too low.
        if (sum > best) {
            best = sum;
            best_lag = lag;
        }
    }
    // Parabolic refinement around the best lag.
    auto corr = [&](int lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + count; ++i) sum += double(v[i]) * v[i + lag];
        return sum;
    };
    // Whole lags are too coarse on their own: E5 at 44100 has a period of 66.89 samples, and lags
    // 66 and 67 stand for 668 and 658 Hz. A parabola through the best lag and its neighbours finds
    // the peak between them.
    double a = corr(best_lag - 1), b = corr(best_lag), c = corr(best_lag + 1);
    // The shift leans towards the larger neighbour: sums of 1, 4 and 3 give (1 - 3) / (2 * (1 - 8
    // + 3)) = 0.25. Three equal sums divide by zero, and the next line then drops the shift.
    double shift = (a - c) / (2.0 * (a - 2.0 * b + c));
    return rate / (best_lag + (std::isfinite(shift) ? shift : 0.0));
}

struct Rendered {
    std::string name;
    bool music = false;
    Score score;
    Audio audio;
    Levels levels;
};

// Every score of the repository, rendered once for all the checks below.
const std::vector<Rendered>& all_sounds() {
    // Filled on the first call and kept for the whole run, so the tests that share it pay for the
    // rendering once. It is const because a change made by one test would reach the others.
    static const std::vector<Rendered> sounds = [] {
        std::vector<std::future<Rendered>> jobs;
        for (const char* kind : {"music", "effects"})
            for (const auto& entry : fs::directory_iterator(SOUND_DIR / kind)) {
                if (entry.path().extension() != ".score") continue;
                // The async policy starts each job at once instead of leaving it until get(). The
                // path is copied into the job, since the directory entry doesn't outlive its loop
                // step; kind points to a literal and can be shared.
                jobs.push_back(std::async(std::launch::async, [path = entry.path(), kind] {
                    Rendered r;
                    r.name = path.stem().string();
                    r.music = std::string(kind) == "music";
                    ParseResult parsed = parse_score(read_file(path));
                    EXPECT_TRUE(parsed.ok) << path << ": " << parsed.error;
                    r.score = parsed.score;
                    // A score that failed to parse keeps empty audio, which the level test below
                    // reports under the score's name.
                    if (parsed.ok) r.audio = render_score(parsed.score);
                    r.levels = measure(r.audio);
                    return r;
                }));
            }
        std::vector<Rendered> out;
        // Waits for the jobs in the order they were started, which is the directory's order and
        // not a sorted one. No check may rely on the position of a sound.
        for (auto& j : jobs) out.push_back(j.get());
        return out;
    }();
    return sounds;
}

TEST(SynthScore, ReadsSettingsLinesRepeatsAndChords) {
    Score s = parse_ok(R"(# a comment
tempo 120
length 8
loop
loudness -20   # a trailing comment
voice z pluck decay=2 pan=-0.5
line z 0 vel=0.5 : D4:0.5 F#4 | A4+D5:1! r:1 E4:0.5? bend=1
repeat 3 2
note 4 z Bb3 0.25 pan=0.5
end
)");
    EXPECT_EQ(s.tempo, 120.0);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loudness_db, -20.0);
    // Eight notes: five from the line (D4, F#4, the two of the chord, and E4), none for the rest,
    // and three from the repeat.
    ASSERT_EQ(s.notes.size(), 6u + 2u);
    EXPECT_NEAR(s.notes[1].frequency, 369.99, 0.01);  // F#4 is a note, not a comment
    EXPECT_EQ(s.notes[1].beats, 0.5);                 // the length carries over
    EXPECT_EQ(s.notes[2].start_beat, 1.0);            // the chord after two halves
    EXPECT_EQ(s.notes[3].start_beat, 1.0);
    // The accent lifts the line's vel from 0.5 to 0.625, and the soft mark on E4 lowers it to 0.3.
    EXPECT_NEAR(s.notes[3].params["vel"], 0.625, 1e-9);  // accented
    // The chord starts at beat 1 and lasts 1, the rest takes beat 2, and so E4 falls on beat 3.
    EXPECT_EQ(s.notes[4].start_beat, 3.0);               // after the rest
    EXPECT_NEAR(s.notes[4].params["vel"], 0.3, 1e-9);    // soft
    EXPECT_EQ(s.notes[4].params["bend"], 1.0);           // its own setting
    // A setting written after a note belongs to that note alone. count() is used because indexing
    // could add the key being looked for.
    EXPECT_EQ(s.notes[0].params.count("bend"), 0u);
    EXPECT_EQ(s.notes[0].params["decay"], 2.0);  // the voice's setting
    EXPECT_EQ(s.notes[5].params["pan"], 0.5);    // the note's over the voice's
    // The repeat plays its body three times, 2 beats apart, starting from the written beat: 4, 6
    // and 8.
    EXPECT_EQ(s.notes[6].start_beat, 6.0);
    EXPECT_EQ(s.notes[7].start_beat, 8.0);
}

TEST(SynthScore, RefusesBadScoresWithTheLineAndWhy) {
    // Whole messages are compared, line number included. An unclosed repeat and a loop without a
    // length are reported at the last line, because only the end of the text shows that nothing
    // more is coming.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"voice a pluck\nnote 0 b A4 1", "line 2: unknown voice b"},
        {"voice a harp", "line 1: unknown voice type harp"},
        {"voice a pluck\nnote 0 a H4 1", "line 2: bad pitch H4"},
        {"voice a pluck\nline a 0 : A4:0", "line 2: bad length in A4:0"},
        {"voice a pluck\nline a 0 : bend=1 A4", "line 2: bend=1 follows no note"},
        {"voice a pluck decay=x", "line 1: bad setting decay=x"},
        {"tempo 0", "line 1: tempo needs a positive number"},
        {"loudness 3", "line 1: loudness is -60..0 dBFS"},
        {"voice a pluck\nrepeat 2 1\nnote 0 a A4 1", "line 3: repeat without end"},
        {"end", "line 1: end without repeat"},
        {"voice a pluck\nloop\nnote 0 a A4 1", "line 3: a loop needs its length"},
        {"voice a pluck", "line 1: no notes"},
        {"volume 3", "line 1: unknown word volume"},
    };
    for (const Case& c : cases) {
        ParseResult r = parse_score(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(SynthVoices, PitchedVoicesSoundAtTheirNotes) {
    // Each case is measured where its pitch has settled. The bent A4 is raised by 2 semitones, to
    // 440 * 2^(2/12) = 493.88 Hz, and the bend is over at 0.05 + 0.1 = 0.15 s, well before the
    // reading at 0.4 s. The flutes turn vib off so the pitch holds still.
    struct Case {
        const char* type;
        const char* pitch;
        Params params;
        double at_seconds;
        double expected_hz;
    } cases[] = {
        {"pluck", "A2", {}, 0.2, 110.0},
        {"pluck", "A4", {}, 0.2, 440.0},
        {"pluck", "E5", {{"detune", 0.0}}, 0.2, 659.26},
        {"pluck", "A4", {{"bend", 2.0}, {"bendat", 0.05}, {"bendtime", 0.1}}, 0.4, 493.88},
        {"flute", "A4", {{"vib", 0.0}}, 0.3, 440.0},
        {"flute", "D5", {{"vib", 0.0}}, 0.3, 587.33},
    };
    for (const Case& c : cases) {
        // A fresh generator with a fixed seed for each case makes the result repeatable and
        // independent of the order of the cases.
        Rng rng(7);
        const int rate = 44100;
        std::vector<float> v =
            render_voice(c.type, c.params, pitch_frequency(c.pitch), 1.0, rate, rng);
        double hz = measured_pitch(v, rate, static_cast<size_t>(c.at_seconds * rate), 4096);
        // The ratio makes the tolerance equal for low and high notes. 0.6 percent is about a tenth
        // of a semitone.
        EXPECT_NEAR(hz / c.expected_hz, 1.0, 0.006) << c.type << " " << c.pitch << ": " << hz;
    }
}

TEST(SynthRender, ALoopCarriesItsRingingTailOverTheSeam) {
    // The bell is struck half a beat before the end with a long decay, so most of its ringing
    // falls past the seam. The reverb amount is 0, leaving the bell itself as the source of the
    // tail.
    const std::string body =
        "length 4\nreverb 0 0.5 0.5\nvoice b bell decay=3\nnote 3.5 b A4 0.5\n";
    Audio looped = render_score(parse_ok("loop\n" + body));
    Audio cut = render_score(parse_ok(body));
    // Both renders must have the same length, otherwise the quarter compared below would not be
    // the same stretch of time in each.
    ASSERT_EQ(looped.left.size(), cut.left.size());
    const size_t half = looped.left.size() / 4;  // the first second, before the note
    EXPECT_LT(rms_db(cut.left, 0, half), -90.0);
    EXPECT_GT(rms_db(looped.left, 0, half), -40.0);
    // The end runs on into the start: no jump at the seam larger than the signal's steps.
    const auto& l = looped.left;
    double largest_step = 0.0;
    for (size_t i = 1; i < l.size(); ++i)
        largest_step = std::max(largest_step, double(std::fabs(l[i] - l[i - 1])));
    // Last and first sample are neighbours when the loop plays, so their difference is held
    // against the largest step inside the sound.
    EXPECT_LE(std::fabs(l.front() - l.back()), largest_step * 0.5);
}

TEST(SynthRender, TheLimiterHoldsPeaksUnderTheCeilingAtTheAskedLoudness) {
    // A loop of drum strokes, and a one-shot whose loudest peak is its very first sample.
    const std::string drums =
        "voice d drum decay=0.3\nline d 0 : A2:0.25 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2\n";
    // The mean flag selects which measured level is held to the asked loudness. The first score
    // names no ceiling and must still stay under -1 dB; the second sets its own at -3.
    struct Case {
        std::string score;
        double ceiling, loudness;
        bool mean;
    } cases[] = {
        {"length 4\nloop\nmeasure mean\nloudness -12\nlimit 8\nreverb 0 0.5 0.5\n" + drums, -1.0,
         -12.0, true},
        {"loudness -22\nceiling -3\nlimit 4\nreverb 0 0.5 0.5\nvoice k block decay=0.1\n"
         "note 0 k 900hz 0.1 vel=1\nvoice z pluck\nnote 0.05 z A4 1 vel=0.3\n",
         -3.0, -22.0, false},
    };
    for (const Case& c : cases) {
        Levels l = measure(render_score(parse_ok(c.score)));
        EXPECT_LE(l.peak_db, c.ceiling + 0.01) << c.score;
        EXPECT_NEAR(c.mean ? l.mean_db : l.loudest_window_db, c.loudness, 1.0) << c.score;
    }
}

TEST(GameSounds, EveryPathTheGameNamesHasAScore) {
    std::vector<std::pair<std::string, std::string>> wanted;  // folder, name
    // Cuts a path down to its bare name, so "a/b.ogg" becomes "b". Without a slash, rfind gives
    // npos and adding 1 wraps to 0, which keeps the whole string; without a dot nothing is cut off
    // the end.
    auto stem = [](std::string_view path) {
        std::string p(path.substr(path.rfind('/') + 1));
        return p.substr(0, p.rfind('.'));
    };
    wanted.push_back({"effects", stem(ui::BUTTON_SOUND_PATH)});
    for (const auto& [event, file] : ui::EVENT_SOUNDS)
        wanted.push_back({"effects", std::string(file)});
    for (const char* clip : LOOT_CLIPS) wanted.push_back({"effects", clip});
    // Both lists are read as exactly two tracks, so the inner loop has to change along with them.
    for (const auto* list :
         {shell::BackgroundMusic::NORMAL_TRACKS, shell::BackgroundMusic::BATTLE_TRACKS})
        for (int i = 0; i < 2; ++i) wanted.push_back({"music", stem(list[i])});
    for (const auto& [folder, name] : wanted)
        EXPECT_TRUE(fs::is_regular_file(SOUND_DIR / folder / (name + ".score")))
            << folder << "/" << name;
}

TEST(GameSounds, EverySoundIsLoudEnoughUnclippedAndAtItsLevel) {
    for (const Rendered& r : all_sounds()) {
        SCOPED_TRACE(r.name);
        // The checks below read the last sample and would be undefined on empty audio, so the test
        // ends here if a sound has none.
        ASSERT_FALSE(r.audio.left.empty());
        for (size_t i = 0; i < r.audio.left.size(); i += 97)
            ASSERT_TRUE(std::isfinite(r.audio.left[i]) && std::isfinite(r.audio.right[i]));
        // A score may ask for a lower ceiling than -1 dB but not a higher one: a ceiling of -3
        // allows -2.99, a ceiling of 0 still only -0.99.
        EXPECT_LE(r.levels.peak_db, std::min(-1.0, r.score.ceiling_db) + 0.01);
        EXPECT_GT(r.levels.loudest_window_db, -40.0);
        // At its loudness, unless the ceiling held it back.
        const double level = r.score.measure_mean ? r.levels.mean_db : r.levels.loudest_window_db;
        // A peak within 0.1 dB of the ceiling means the sound could not be made louder, and then
        // it may stay below its asked loudness.
        if (r.levels.peak_db < r.score.ceiling_db - 0.1) {
            EXPECT_NEAR(level, r.score.loudness_db, 1.0);
        }
        // Loops and music are left out, because a sound that runs on into itself has no silent
        // ending.
        if (!r.music && !r.score.loop) {
            // An effect starts at once (within 0.2 s) and ends in silence.
            const size_t first = static_cast<size_t>(0.2 * r.audio.rate);
            EXPECT_GT(rms_db(r.audio.left, 0, first), -50.0);
            EXPECT_LT(std::fabs(r.audio.left.back()), 1e-3);
        }
    }
}

TEST(GameSounds, MusicIsLongAndLoopsAndSitsUnderTheEffectsAtDefaultVolumes) {
    std::vector<double> effect_levels;
    // Ends up as the loudest track's mean level; the starting value lies far below any real one.
    double music_at_default = -120.0;
    for (const Rendered& r : all_sounds()) {
        SCOPED_TRACE(r.name);
        if (r.music) {
            EXPECT_TRUE(r.score.loop);
            // The name has to start with this word, not merely contain it. Battle tracks may be as
            // short as 30 seconds, the others need 60.
            const bool battle = r.name.find("战斗") == 0;
            EXPECT_GE(r.audio.seconds(), battle ? 30.0 : 60.0);
            // Music at 40 %: the mean level 8 dB down.
            music_at_default =
                std::max(music_at_default, r.levels.mean_db + 20.0 * std::log10(0.4));
        } else if (!r.score.loop && r.name != "按钮点击音") {
            effect_levels.push_back(r.levels.loudest_window_db);
        }
    }
    ASSERT_FALSE(effect_levels.empty());
    std::sort(effect_levels.begin(), effect_levels.end());
    // The middle of the sorted levels, or the upper of the two middle ones, so one very loud or
    // quiet effect doesn't move the comparison.
    const double typical_effect = effect_levels[effect_levels.size() / 2];
    // Effects stand clear of the loudest track without leaping out of it.
    EXPECT_GE(typical_effect - music_at_default, 4.0);
    // Together the bounds form a window: a loudest track with a mean of -20 dB plays at about -28,
    // so the typical effect must lie between -24 and -12.
    EXPECT_LE(typical_effect - music_at_default, 16.0);
}

}  // namespace
}  // namespace veltmar::synth
