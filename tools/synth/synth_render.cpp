#include "synth_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>

#include "synth_voices.h"

namespace veltmar::synth {

namespace {

double to_db(double linear) {
    return linear > 1e-6 ? 20.0 * std::log10(linear) : -120.0;
}

double get(const Params& p, const char* key, double fallback) {
    auto it = p.find(key);
    return it == p.end() ? fallback : it->second;
}

// A small hall: parallel damped feedback delays into series all-passes, one set per side.
class Reverb {
  public:
    Reverb(int rate, double size, double damp, int spread) {
        static const double COMB_MS[8] = {25.3, 26.9, 28.9, 30.7, 32.3, 33.9, 35.3, 36.7};
        static const double PASS_MS[4] = {12.6, 10.0, 7.7, 5.1};
        const double scale = rate / 1000.0;
        for (double ms : COMB_MS)
            combs_.push_back(
                Comb{std::vector<float>(static_cast<size_t>(ms * scale) + spread), 0, 0.0f});
        for (double ms : PASS_MS)
            passes_.push_back(
                Pass{std::vector<float>(static_cast<size_t>(ms * scale) + spread), 0});
        feedback_ = static_cast<float>(0.7 + 0.28 * size);
        damp_ = static_cast<float>(0.05 + 0.5 * damp);
    }
    float step(float in) {
        float sum = 0.0f;
        for (Comb& c : combs_) {
            float y = c.buffer[c.index];
            c.store = y * (1.0f - damp_) + c.store * damp_;
            c.buffer[c.index] = in + c.store * feedback_;
            if (++c.index == c.buffer.size()) c.index = 0;
            sum += y;
        }
        for (Pass& a : passes_) {
            float b = a.buffer[a.index];
            float y = -sum + b;
            a.buffer[a.index] = sum + b * 0.5f;
            if (++a.index == a.buffer.size()) a.index = 0;
            sum = y;
        }
        return sum * 0.12f;
    }

  private:
    struct Comb {
        std::vector<float> buffer;
        size_t index;
        float store;
    };
    struct Pass {
        std::vector<float> buffer;
        size_t index;
    };
    std::vector<Comb> combs_;
    std::vector<Pass> passes_;
    float feedback_ = 0.8f, damp_ = 0.3f;
};

double window_loudest(const Audio& a) {
    const size_t w = static_cast<size_t>(0.4 * a.rate), hop = static_cast<size_t>(0.05 * a.rate);
    const size_t n = a.left.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] =
            prefix[i] + 0.5 * (double(a.left[i]) * a.left[i] + double(a.right[i]) * a.right[i]);
    if (n <= w) return n ? std::sqrt(prefix[n] / w) : 0.0;
    double best = 0.0;
    for (size_t i = 0; i + w <= n; i += hop) best = std::max(best, prefix[i + w] - prefix[i]);
    return std::sqrt(best / w);
}

// A look-ahead peak limiter: the gain at each sample is the smoothed minimum of the gains
// the next few milliseconds need, so no sample passes the ceiling and no step is heard.
// A loop is treated as a circle so the seam stays seamless.
void limit_peaks(Audio& a, double ceiling, bool loop) {
    const long n = static_cast<long>(a.left.size());
    if (n == 0) return;
    const long w = static_cast<long>(0.004 * a.rate);
    // The gain each sample needs, over the sound and w samples either side of it (silence
    // outside a one-shot sound, the other end of a loop).
    auto need_at = [&](long i) {
        if (loop) i = ((i % n) + n) % n;
        if (i < 0 || i >= n) return 1.0f;
        const double peak = std::max(std::fabs(a.left[i]), std::fabs(a.right[i]));
        return static_cast<float>(peak > ceiling ? ceiling / peak : 1.0);
    };
    const long span = n + 2 * w;  // extended index j is sample j - w
    std::vector<float> need(static_cast<size_t>(span + w));
    for (long j = 0; j < span + w; ++j) need[j] = need_at(j - w);
    // The minimum over the w samples ahead (a rising-minima queue).
    std::vector<float> ahead(static_cast<size_t>(span));
    std::deque<long> window;
    for (long j = 0; j < span + w; ++j) {
        while (!window.empty() && need[window.back()] >= need[j]) window.pop_back();
        window.push_back(j);
        const long i = j - w;
        if (i < 0) continue;
        while (window.front() < i) window.pop_front();
        ahead[i] = need[window.front()];
    }
    // A slow recovery after each cut; a loop starts from its settled state.
    const float recover = static_cast<float>(1.0 / (0.12 * a.rate));
    float env = 1.0f;
    if (loop)
        for (long j = 0; j < span; ++j) env = std::min(ahead[j], env + recover);
    for (long j = 0; j < span; ++j) ahead[j] = env = std::min(ahead[j], env + recover);
    // Sample i takes the mean over extended indices i .. i + w, each of which looked at it.
    double sum = 0.0;
    for (long k = 0; k <= w; ++k) sum += ahead[k];
    for (long i = 0; i < n; ++i) {
        const float g = static_cast<float>(sum / (w + 1));
        a.left[i] *= g;
        a.right[i] *= g;
        if (i + w + 1 < span) sum += ahead[i + w + 1] - ahead[i];
    }
}

}  // namespace

Levels measure(const Audio& a) {
    Levels l;
    double peak = 0.0, sum = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i) {
        peak = std::max({peak, double(std::fabs(a.left[i])), double(std::fabs(a.right[i]))});
        sum += 0.5 * (double(a.left[i]) * a.left[i] + double(a.right[i]) * a.right[i]);
    }
    l.peak_db = to_db(peak);
    l.mean_db = a.left.empty() ? -120.0 : to_db(std::sqrt(sum / a.left.size()));
    l.loudest_window_db = to_db(window_loudest(a));
    return l;
}

Audio render_score(const Score& score) {
    Audio a;
    a.rate = score.rate;
    const double spb = score.seconds_per_beat();
    double end_s = 0.0;
    for (const Note& n : score.notes) end_s = std::max(end_s, (n.start_beat + n.beats) * spb);
    const double length_s =
        score.length_beats > 0.0 ? score.length_beats * spb : end_s + score.tail_seconds;
    const size_t length = static_cast<size_t>(std::lround(length_s * a.rate));
    // Room for everything that rings past the end: wrapped onto the start for a loop, cut
    // (with a fade) otherwise.
    const size_t room = length + static_cast<size_t>(12.0 * a.rate);
    std::vector<float> dry_l(room, 0.0f), dry_r(room, 0.0f), send_l(room, 0.0f), send_r(room, 0.0f);

    for (size_t i = 0; i < score.notes.size(); ++i) {
        const Note& n = score.notes[i];
        const VoiceSpec& v = score.voices.at(n.voice);
        Rng rng(score.seed * 1000003ull + i * 7919ull + static_cast<uint64_t>(n.frequency * 16));
        std::vector<float> sound =
            render_voice(v.type, n.params, n.frequency, n.beats * spb, a.rate, rng);
        const double vel = get(n.params, "vel", 0.8) * get(n.params, "gain", 1.0);
        const double pan = std::clamp(get(n.params, "pan", 0.0), -1.0, 1.0);
        const double wet = get(n.params, "wet", 1.0);
        const double angle = (pan + 1.0) * 0.25 * 3.14159265358979;
        const float gl = static_cast<float>(vel * std::cos(angle) * 1.41421356);
        const float gr = static_cast<float>(vel * std::sin(angle) * 1.41421356);
        const size_t at = static_cast<size_t>(std::lround(n.start_beat * spb * a.rate));
        const size_t count = std::min(sound.size(), room > at ? room - at : 0);
        for (size_t k = 0; k < count; ++k) {
            dry_l[at + k] += gl * sound[k];
            dry_r[at + k] += gr * sound[k];
            send_l[at + k] += static_cast<float>(wet) * gl * sound[k];
            send_r[at + k] += static_cast<float>(wet) * gr * sound[k];
        }
    }

    Reverb rl(a.rate, score.reverb_size, score.reverb_damp, 0);
    Reverb rr(a.rate, score.reverb_size, score.reverb_damp, 23);
    const float mix = static_cast<float>(score.reverb_mix);
    std::vector<float> out_l(room), out_r(room);
    for (size_t k = 0; k < room; ++k) {
        out_l[k] = dry_l[k] * (1.0f - 0.5f * mix) + mix * rl.step(send_l[k]);
        out_r[k] = dry_r[k] * (1.0f - 0.5f * mix) + mix * rr.step(send_r[k]);
    }

    a.left.assign(out_l.begin(), out_l.begin() + static_cast<long>(length));
    a.right.assign(out_r.begin(), out_r.begin() + static_cast<long>(length));
    if (score.loop) {
        // What rings past the end sounds again over the start: the file repeats seamlessly.
        for (size_t k = length; k < room; ++k) {
            a.left[(k - length) % length] += out_l[k];
            a.right[(k - length) % length] += out_r[k];
        }
    } else {
        const size_t fade = std::min(length, static_cast<size_t>(0.3 * a.rate));
        for (size_t k = 0; k < fade; ++k) {
            const float g = static_cast<float>(k) / fade;
            a.left[length - 1 - k] *= g;
            a.right[length - 1 - k] *= g;
        }
    }

    // Remove any DC (one-pole high-pass; a loop starts from its settled state).
    for (std::vector<float>* ch : {&a.left, &a.right}) {
        double x1 = 0.0, y1 = 0.0;
        const double r = 1.0 - 2.0 * 3.14159265 * 15.0 / a.rate;
        const int passes = score.loop ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (float& s : *ch) {
                double y = s - x1 + r * y1;
                x1 = s;
                y1 = y;
                if (pass == passes - 1) s = static_cast<float>(y);
            }
    }

    // To the loudness asked for, with the peaks held under the ceiling: by the gain alone,
    // or by the limiter taking at most `limit` dB off the loudest peaks.
    const double ceiling = std::pow(10.0, score.ceiling_db / 20.0);
    for (int round = 0; round < 3; ++round) {
        Levels l = measure(a);
        const double level = score.measure_mean ? l.mean_db : l.loudest_window_db;
        double gain_db = score.loudness_db - level;
        gain_db = std::min(gain_db, score.ceiling_db - l.peak_db + score.limit_db);
        if (round > 0 && std::fabs(gain_db) < 0.05) break;
        const float gain = static_cast<float>(std::pow(10.0, gain_db / 20.0));
        for (size_t k = 0; k < a.left.size(); ++k) {
            a.left[k] *= gain;
            a.right[k] *= gain;
        }
        limit_peaks(a, ceiling, score.loop);
        if (score.limit_db <= 0.0) break;
    }
    return a;
}

bool write_wav(const std::string& path, const Audio& a, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    const uint32_t frames = static_cast<uint32_t>(a.left.size());
    const uint32_t data = frames * 4;
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f.get());
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f.get());
    };
    std::fwrite("RIFF", 1, 4, f.get());
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f.get());
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(a.rate));
    u32(static_cast<uint32_t>(a.rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f.get());
    u32(data);
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < frames; ++i) {
        pcm[2 * i] =
            static_cast<int16_t>(std::lround(std::clamp(a.left[i], -1.0f, 1.0f) * 32767.0f));
        pcm[2 * i + 1] =
            static_cast<int16_t>(std::lround(std::clamp(a.right[i], -1.0f, 1.0f) * 32767.0f));
    }
    // Little-endian hosts only write the samples as they lie in memory.
    if (std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), f.get()) != pcm.size()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace veltmar::synth
