/*
 * Turns a single note into mono samples. render_voice picks an instrument by its type string; the
 * instrument reads its parameters with defaults, sizes its own buffer, fills it and closes it with
 * edge_fades. Resonator colours noise and Partial supplies cheap sines, and both carry state from
 * one sample to the next, so they must be stepped in time order. The Rng is the caller's, held by
 * reference: rendering a note advances it, so the result also depends on what was drawn from it
 * before.
 */
#include "synth_voices.h"

#include <algorithm>
#include <cmath>

namespace veltmar::synth {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// A stored value is returned as it is, without a range check; clamping is left to the instrument
// that uses it.
double get(const Params& p, const char* key, double fallback) {
    auto it = p.find(key);
    return it == p.end() ? fallback : it->second;
}

// The extra sample keeps a buffer from being empty, even for zero or negative seconds. At 44100
// Hz, 0.5 s gives 22051.
size_t samples(double seconds, int rate) {
    return static_cast<size_t>(std::max(0.0, seconds) * rate) + 1;
}

// A short fade at both ends so no note starts or stops with a step.
void edge_fades(std::vector<float>& out, int rate, double in_s = 0.001, double out_s = 0.02) {
    // Both lengths are cut to the buffer, so a very short note gets overlapping fades that
    // multiply instead of running out of bounds.
    size_t a = std::min(out.size(), samples(in_s, rate));
    size_t b = std::min(out.size(), samples(out_s, rate));
    for (size_t i = 0; i < a; ++i) out[i] *= static_cast<float>(i) / a;
    for (size_t i = 0; i < b; ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / b;
}

// Two-pole resonator (band-pass) for noise colouring.
struct Resonator {
    // y1 and y2 are the last two outputs. set leaves them alone, so wind can retune a running
    // filter without restarting its ringing.
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
    void set(double freq, double q, int rate) {
        // Holding the centre below half the sample rate keeps the angle under pi; at 44100 Hz the
        // limit is 19845 Hz.
        double w = TWO_PI * std::min(freq, rate * 0.45) / rate;
        // r is the pole radius: below 1 for a positive frequency, so the ringing dies away, and
        // nearer 1 as q grows. The floor on q also prevents a division by zero.
        double r = std::exp(-w / (2.0 * std::max(0.5, q)));
        a1 = 2.0 * r * std::cos(w);
        a2 = -r * r;
        // A narrower band builds up more, so the input is scaled down as r nears 1.
        gain = (1.0 - r * r) * 0.5;
    }
    double step(double x) {
        double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A sine partial by rotation: one multiply-add per sample instead of a sine.
struct Partial {
    // (c, s) is a point on the unit circle and (cw, sw) the rotation applied per sample; s is the
    // sine that is heard.
    double c = 1, s = 0, cw = 1, sw = 0;
    void set(double freq, int rate, double phase = 0.0) {
        double w = TWO_PI * freq / rate;
        cw = std::cos(w);
        sw = std::sin(w);
        c = std::cos(phase);
        s = std::sin(phase);
    }
    double step() {
        // The new cosine waits in nc because the next line still needs the old c.
        double nc = c * cw - s * sw;
        s = c * sw + s * cw;
        c = nc;
        return s;
    }
    // Rounding slowly moves the point off the unit circle, which would change the loudness. This
    // restores the radius and keeps the angle; partials calls it every 1024 samples.
    void renormalise() {
        double m = 1.0 / std::sqrt(c * c + s * s);
        c *= m;
        s *= m;
    }
};

// ---- plucked string: a delay loop with a gentle low-pass (guzheng, pipa)
std::vector<float> pluck(const Params& p, double freq, double seconds, int rate, Rng& rng) {
    const double decay = get(p, "decay", 3.0);    // seconds to -60 dB
    const double bright = get(p, "bright", 0.6);  // excitation brightness 0..1
    const double tone = get(p, "tone", 0.3);      // loop brightness 0..1
    const double position = get(p, "pos", 0.18);  // plucking point along the string
    const double bend = get(p, "bend", 0.0);      // semitones pressed in after the pluck
    const double bend_time = get(p, "bendtime", 0.25);
    const double bend_at = get(p, "bendat", 0.15);
    const double vib = get(p, "vib", 0.0);  // cents of left-hand vibrato
    const double vib_rate = get(p, "vibrate", 5.5);
    const double trem = get(p, "trem", 0.0);      // seconds between tremolo re-plucks
    const double detune = get(p, "detune", 4.0);  // cents between the two strings of a course
    // The string rings past the written length, but a long note is not cut: decay 3 gives 3.3 s
    // for a short note, while a 5 s note gets 5 s.
    const double ring = std::max(seconds, std::min(decay * 1.1, 9.0));
    std::vector<float> out(samples(ring + 0.05, rate), 0.0f);

    // damp is a switch: any positive value stops the string at the written end, whatever its size.
    // Otherwise the limit lies far beyond any time reached here.
    const double sustain_s = get(p, "damp", 0.0) > 0.0 ? seconds : 1e9;
    // The loop filter's weights s and 1 - s add up to 1, so low frequencies lose level only
    // through g. Tone 0 gives an even average and the dullest string; tone 0.3 gives s = 0.647.
    const double s = 0.5 + 0.49 * std::clamp(tone, 0.0, 1.0);
    for (int string = 0; string < 2; ++string) {
        // Each string takes half the detuning, hence 2400 instead of 1200: the default 4 cents
        // puts one 2 cents below the note and the other 2 above.
        const double f = freq * std::pow(2.0, (string ? detune : -detune) / 2400.0);
        const double period = rate / f;
        // Twice the period leaves room for the longer delay of a bend down by up to an octave.
        const size_t size = static_cast<size_t>(period * 2.0) + 8;
        std::vector<double> line(size, 0.0);
        size_t write = 0;
        // The wave passes the loop f times a second, so decay * f passes must multiply to 0.001,
        // which is -60 dB. For 220 Hz and 3 s that is 660 passes with g about 0.9896.
        const double g = std::pow(10.0, -3.0 / (decay * f));
        double prev = 0.0, lp = 0.0, dc_x = 0.0, dc_y = 0.0;
        // Excitations: the pluck, then tremolo re-plucks while the note lasts.
        std::vector<size_t> onsets{0};
        // The threshold also protects the loop below, which would not end with a step of zero.
        if (trem > 0.005)
            for (double t = trem; t < seconds - 0.02; t += trem) onsets.push_back(samples(t, rate));
        size_t next_onset = 0;
        size_t burst_left = 0, burst_len = static_cast<size_t>(period);
        double burst_gain = 1.0;
        std::vector<double> burst;
        // Fills one period with fresh low-passed noise and restarts playback from its first
        // sample. At bright 1, k is 1 and the noise passes unfiltered.
        auto make_burst = [&](double gain) {
            burst.assign(burst_len, 0.0);
            double lpn = 0.0;
            const double k = 0.15 + 0.85 * std::clamp(bright, 0.0, 1.0);
            for (size_t i = 0; i < burst_len; ++i) {
                lpn += k * (rng.bipolar() - lpn);
                burst[i] = lpn;
            }
            // A pluck point comb: x[n] - x[n - pos * N] removes its harmonics.
            size_t off = std::max<size_t>(1, static_cast<size_t>(position * burst_len));
            // Runs backwards so that burst[i - off] is still the original noise; going forwards
            // would feed changed samples back in. With 200 samples and pos 0.18, off is 36.
            for (size_t i = burst_len; i-- > off;) burst[i] -= burst[i - off];
            burst_gain = gain;
            burst_left = burst_len;
        };
        for (size_t n = 0; n < out.size(); ++n) {
            if (next_onset < onsets.size() && n == onsets[next_onset]) {
                make_burst(next_onset == 0 ? 1.0 : 0.55 + 0.25 * rng.unit());
                ++next_onset;
            }
            double x = 0.0;
            if (burst_left) {
                x = burst[burst_len - burst_left] * burst_gain;
                --burst_left;
            }
            const double t = static_cast<double>(n) / rate;
            double cents = 0.0;
            if (bend != 0.0 && t > bend_at)
                cents += 100.0 * bend * std::min(1.0, (t - bend_at) / std::max(0.01, bend_time));
            if (vib > 0.0 && t > 0.2)
                cents += vib * std::min(1.0, (t - 0.2) / 0.4) * std::sin(TWO_PI * vib_rate * t);
            // Raising the pitch shortens the delay: a period of 100 samples bent up 1200 cents
            // becomes 50. The half sample taken off allows for the loop average's own delay, which
            // is exactly that much at tone 0.
            double delay = (cents != 0.0 ? period * std::exp2(-cents / 1200.0) : period) - 0.5;
            // Keeps both interpolation points on samples already written and inside the line; a
            // bend past the upper limit stops falling in pitch.
            delay = std::clamp(delay, 2.0, static_cast<double>(size - 3));
            double read = static_cast<double>(write) - delay;
            while (read < 0) read += size;
            size_t i0 = static_cast<size_t>(read);
            double frac = read - i0;
            // Interpolates between neighbours, since whole-sample delays would put notes out of
            // tune. A read position of 10.25 takes 0.75 of sample 10 and 0.25 of sample 11.
            double d = line[i0 % size] * (1.0 - frac) + line[(i0 + 1) % size] * frac;
            lp = s * d + (1.0 - s) * prev;
            // Stores the unfiltered sample, so the filter averages two inputs and does not feed on
            // its own output.
            prev = d;
            // The additional loss applies on each pass, so higher strings stop sooner. At 220 Hz
            // it alone takes off about 58 dB in a second.
            double damping = t > sustain_s ? 0.97 : 1.0;
            double y = x + g * damping * lp;
            line[write] = y;
            write = (write + 1) % size;
            // DC blocker on the way out.
            double o = y - dc_x + 0.995 * dc_y;
            dc_x = y;
            dc_y = o;
            out[n] += static_cast<float>(o * 0.5);
        }
    }
    edge_fades(out, rate, 0.0005, 0.05);
    return out;
}

// ---- bamboo flute: breathy harmonics with a delayed vibrato and a membrane buzz
std::vector<float> flute(const Params& p, double freq, double seconds, int rate, Rng& rng) {
    const double attack = get(p, "attack", 0.07);
    const double release = get(p, "release", 0.18);
    const double breath = get(p, "breath", 0.12);
    const double vib = get(p, "vib", 14.0);
    const double vib_rate = get(p, "vibrate", 5.2);
    const double buzz = get(p, "buzz", 0.25);
    const double scoop = get(p, "scoop", 40.0);  // cents below the note at the start
    const double harm[6] = {1.0, 0.42, 0.22, 0.1, 0.05, 0.025};
    std::vector<float> out(samples(seconds + release, rate), 0.0f);
    Resonator chiff, air;
    chiff.set(freq * 2.0, 4.0, rate);
    air.set(freq, 12.0, rate);
    double phase = 0.0, lp_noise = 0.0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        double env;
        if (t < attack)
            env = std::sin(0.5 * 3.14159265 * t / attack);
        else if (t < seconds)
            env = 1.0 - 0.08 * std::min(1.0, (t - attack) / 2.0);
        else
            env = 0.92 * std::max(0.0, 1.0 - (t - seconds) / release);
        // The scoop shrinks with a 0.05 s time constant; by 0.5 s the default 40 cents is under
        // 0.002, so the exponential can be dropped unheard.
        double cents = t < 0.5 ? -scoop * std::exp(-t / 0.05) : 0.0;
        if (t > 0.25)
            cents += vib * std::min(1.0, (t - 0.25) / 0.5) * std::sin(TWO_PI * vib_rate * t);
        // A second-order series for 2^(cents / 1200), cheaper than a power per sample. At 100
        // cents it gives 1.05943, against 1.05946 exactly.
        const double f = freq * (1.0 + cents * (0.000577623 + cents * 1.6682e-7));
        // Summing the phase keeps the wave continuous while the pitch moves; the wrap below
        // removes whole turns only, so it makes no jump.
        phase += TWO_PI * f / rate;
        if (phase > TWO_PI * 64) phase -= TWO_PI * 64;
        // sin((h + 1) x) by the recurrence 2 cos(x) sin(h x) - sin((h - 1) x).
        const double s1 = std::sin(phase), c2 = 2.0 * std::cos(phase);
        double sin_prev = 0.0, sin_h = s1, tone = 0.0;
        for (int h = 0; h < 6; ++h) {
            // The third harmonic and up grow with the envelope, so the buzz follows the loudness:
            // at the default 0.25 they reach 1.25 times their table level.
            double a = harm[h] * (h >= 2 ? 1.0 + buzz * env : 1.0);
            tone += a * sin_h;
            const double next = c2 * sin_h - sin_prev;
            sin_prev = sin_h;
            sin_h = next;
        }
        double noise = rng.bipolar();
        lp_noise += 0.3 * (noise - lp_noise);
        double breathy = breath * (air.step(noise) * 6.0 + 0.25 * lp_noise);
        double attack_chiff =
            t < attack * 1.5 ? chiff.step(noise) * 3.0 * (1.0 - t / (attack * 1.5)) : 0.0;
        out[n] = static_cast<float>(0.45 * env * (tone + breathy) + 0.2 * attack_chiff);
    }
    edge_fades(out, rate, 0.002, 0.02);
    return out;
}

// ---- additive inharmonic partials: bells and chimes
struct Overtone {
    // ratio multiplies the note's frequency, and decay multiplies the note's decay time.
    double ratio, amp, decay;
};

std::vector<float> partials(const std::vector<Overtone>& overtones, double freq, double decay,
                            double strike, int rate, Rng& rng, double beat_hz) {
    std::vector<float> out(samples(decay * 1.2 + 0.05, rate), 0.0f);
    for (const Overtone& s : overtones) {
        const double f = freq * s.ratio;
        // Partials too close to half the sample rate are left out, as they could fold back as
        // false tones. They also draw no random phases, which shifts the later draws.
        if (f > rate * 0.45) continue;
        for (int twin = 0; twin < 2; ++twin) {
            Partial osc;
            // The twin sits slightly higher, so the pair beats. The offset scales with the ratio:
            // 0.7 Hz at ratio 1 becomes 1.4 Hz at ratio 2.
            osc.set(f + (twin ? beat_hz * s.ratio : 0.0), rate, rng.unit() * TWO_PI);
            const double d = decay * s.decay;
            const double k = std::exp(-6.907755 / (d * rate));  // -60 dB after d seconds
            double env = s.amp * 0.5;
            // Stops a little after the -60 dB point to save work. A bell's 0.5 partial outlasts
            // the buffer, so there the buffer's end and the closing fade cut it.
            const size_t len = std::min(out.size(), samples(d * 1.15, rate));
            for (size_t n = 0; n < len; ++n) {
                out[n] += static_cast<float>(env * osc.step());
                env *= k;
                if ((n & 1023) == 0) osc.renormalise();
            }
        }
    }
    // The strike: a short bright knock.
    Resonator knock;
    knock.set(std::min(freq * 4.0, rate * 0.4), 2.0, rate);
    const size_t len = std::min(out.size(), samples(0.012, rate));
    for (size_t n = 0; n < len; ++n)
        out[n] +=
            static_cast<float>(strike * knock.step(rng.bipolar()) * (1.0 - double(n) / len) * 4.0);
    edge_fades(out, rate, 0.0005, 0.05);
    return out;
}

std::vector<float> bell(const Params& p, double freq, int rate, Rng& rng) {
    static const std::vector<Overtone> OVERTONES = {
        {0.5, 0.45, 1.4},  {1.0, 1.0, 1.0},    {1.19, 0.55, 0.75}, {1.52, 0.42, 0.6},
        {2.0, 0.5, 0.5},   {2.51, 0.28, 0.38}, {2.66, 0.22, 0.33}, {3.02, 0.18, 0.28},
        {4.17, 0.12, 0.2}, {5.43, 0.07, 0.14},
    };
    return partials(OVERTONES, freq, get(p, "decay", 4.0), get(p, "strike", 0.3), rate, rng,
                    get(p, "beat", 0.7));
}

std::vector<float> chime(const Params& p, double freq, int rate, Rng& rng) {
    // A free bar's modes.
    static const std::vector<Overtone> OVERTONES = {
        {1.0, 1.0, 1.0},
        {2.756, 0.45, 0.55},
        {5.404, 0.22, 0.3},
        {8.933, 0.1, 0.18},
    };
    return partials(OVERTONES, freq, get(p, "decay", 1.8), get(p, "strike", 0.15), rate, rng,
                    get(p, "beat", 0.4));
}

// ---- gong: dense partials that bloom after the strike, with a falling pitch
std::vector<float> gong(const Params& p, double freq, int rate, Rng& rng) {
    const double decay = get(p, "decay", 5.0);
    const double glide = get(p, "glide", -1.0);  // semitones over the first second
    const double bloom = get(p, "bloom", 0.35);
    const double bright = get(p, "bright", 0.5);
    std::vector<float> out(samples(decay * 1.1 + 0.05, rate), 0.0f);
    // The pitch drift, shared by every partial.
    std::vector<double> step(out.size());
    // Works out the base phase step once for all partials. With glide -1 it falls to about 0.944
    // of its start over one second, then holds.
    for (size_t n = 0; n < out.size(); ++n)
        step[n] =
            TWO_PI * freq * std::pow(2.0, glide * std::min(1.0, double(n) / rate) / 12.0) / rate;
    const int count = 16;
    for (int i = 0; i < count; ++i) {
        // The random spacing makes the partials inharmonic and gives each gong note its own set;
        // the first stays on the note's pitch.
        const double ratio = i == 0 ? 1.0 : 1.0 + i * (0.42 + 0.2 * rng.unit());
        const double amp =
            (i == 0 ? 1.0 : 0.55 / std::pow(i, 0.5 + (1.0 - bright))) * (0.7 + 0.3 * rng.unit());
        const double d = decay * (i == 0 ? 1.0 : std::max(0.2, 1.0 / std::pow(ratio, 0.45)));
        // Upper partials swell in more slowly, reaching the full range from the seventh on: 0.07
        // to 0.35 s at the default bloom. A bloom of 0 gives a rise of 0, which the test in the
        // loop keeps from dividing.
        const double rise =
            i == 0 ? 0.005 : bloom * (0.2 + 0.8 * rng.unit()) * std::min(1.0, i / 6.0);
        const double k = std::exp(-6.907755 / (d * rate));
        double phase = rng.unit() * TWO_PI, env = amp * 0.35;
        const size_t len = std::min(out.size(), samples(d * 1.05, rate));
        for (size_t n = 0; n < len; ++n) {
            const double t = static_cast<double>(n) / rate;
            // Scaling the shared step by the ratio makes the partials glide together and keep
            // their intervals.
            phase += ratio * step[n];
            const double a = rise > 0.0 ? std::min(1.0, t / rise) : 1.0;
            out[n] += static_cast<float>(env * a * std::sin(phase));
            env *= k;
        }
    }
    Resonator hit;
    hit.set(freq * 3.0, 1.5, rate);
    const size_t len = std::min(out.size(), samples(0.03, rate));
    for (size_t n = 0; n < len; ++n)
        out[n] += static_cast<float>(0.8 * hit.step(rng.bipolar()) * (1.0 - double(n) / len));
    edge_fades(out, rate, 0.001, 0.1);
    return out;
}

// ---- soft drum: a falling membrane tone with a felt-muffled skin noise
std::vector<float> drum(const Params& p, double freq, int rate, Rng& rng) {
    const double decay = get(p, "decay", 0.45);
    const double punch = get(p, "punch", 0.8);  // how far above the pitch the strike starts
    const double noise = get(p, "noise", 0.25);
    const double soft = get(p, "soft", 0.6);  // the mallet: 1 is felt, 0 is a stick
    std::vector<float> out(samples(decay * 1.3 + 0.02, rate), 0.0f);
    double phase = 0.0, phase2 = 0.0, lp = 0.0;
    const double k = std::exp(-6.907755 / (decay * rate));
    const double k2 = std::exp(-6.907755 / (decay * 0.5 * rate));
    // The skin noise is gone in about 60 ms, however long the drum's decay is.
    const double kn = std::exp(-6.907755 / (0.06 * rate));
    const double lpk = 0.5 - 0.45 * std::clamp(soft, 0.0, 1.0);
    double env = 1.0, env2 = 0.4, envn = noise;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        // The pitch drops to the note with a 25 ms time constant: 80 Hz with punch 0.8 starts at
        // 144 Hz and is near 104 Hz after 25 ms.
        const double f = freq * (1.0 + punch * std::exp(-t / 0.025));
        phase += TWO_PI * f / rate;
        phase2 += TWO_PI * f * 1.59 / rate;
        lp += lpk * (rng.bipolar() - lp);
        // A softer mallet lengthens the rise, 3.4 ms at the default 0.6. It shapes only the two
        // tones; the noise starts at full level.
        const double attack = std::min(1.0, t / (0.001 + 0.004 * soft));
        out[n] = static_cast<float>(attack * (env * std::sin(phase) + env2 * std::sin(phase2)) +
                                    envn * lp * 3.0);
        env *= k;
        env2 *= k2;
        envn *= kn;
    }
    edge_fades(out, rate, 0.0003, 0.03);
    return out;
}

// ---- wood block: a short hollow knock (clicks, ticks)
std::vector<float> block(const Params& p, double freq, int rate, Rng& rng) {
    const double decay = get(p, "decay", 0.08);
    std::vector<float> out(samples(decay * 1.2 + 0.01, rate), 0.0f);
    Resonator body, body2;
    body.set(freq, 30.0, rate);
    body2.set(freq * 2.63, 20.0, rate);
    double phase = 0.0;
    const double k = std::exp(-6.907755 / (decay * rate));
    double env = 1.0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        // Noise drives the resonators for 2 ms only. Later zeros let them ring on by themselves,
        // so they must still be stepped.
        const double excite = t < 0.002 ? rng.bipolar() : 0.0;
        phase += TWO_PI * freq / rate;
        out[n] = static_cast<float>(env * (0.7 * std::sin(phase)) + body.step(excite) * 6.0 +
                                    body2.step(excite) * 3.0);
        env *= k;
    }
    edge_fades(out, rate, 0.0003, 0.01);
    return out;
}

// ---- wind: noise through a slowly wandering band-pass; also sweeps (whooshes)
std::vector<float> wind(const Params& p, double freq, double seconds, int rate, Rng& rng) {
    const double q = get(p, "q", 2.5);
    const double sweep = get(p, "sweep", 1.0);  // frequency ratio reached at the end
    const double gust = get(p, "gust", 0.35);   // depth of the slow swells
    const double attack = get(p, "attack", std::min(1.5, seconds * 0.3));
    const double release = get(p, "release", std::min(1.5, seconds * 0.3));
    std::vector<float> out(samples(seconds, rate), 0.0f);
    Resonator band;
    // Both drifts are slow, at 0.07 to 0.12 Hz and 0.19 to 0.29 Hz, and the random rates and
    // phases keep two winds from moving alike.
    const double g1 = 0.07 + 0.05 * rng.unit(), g2 = 0.19 + 0.1 * rng.unit();
    const double p1 = rng.unit() * TWO_PI, p2 = rng.unit() * TWO_PI;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double x = seconds > 0 ? t / seconds : 0.0;
        const double wander = 1.0 + 0.25 * std::sin(TWO_PI * g1 * t + p1);
        // Retuning once in 64 samples saves most of the trigonometry. The sweep is geometric: from
        // 300 Hz with sweep 4, the middle of the note is at 600 Hz before the wander.
        if ((n & 63) == 0) band.set(freq * std::pow(sweep, x) * wander, q, rate);
        double env = std::min(1.0, t / std::max(0.005, attack)) *
                     std::min(1.0, (seconds - t) / std::max(0.005, release));
        // Swells the level between 1 and 1 - gust, so the default 0.35 never takes it below 0.65
        // of the envelope.
        env *= 1.0 - gust * 0.5 * (1.0 + std::sin(TWO_PI * g2 * t + p2));
        out[n] = static_cast<float>(std::max(0.0, env) * band.step(rng.bipolar()) * 4.0);
    }
    edge_fades(out, rate, 0.002, 0.02);
    return out;
}

}  // namespace

// An unknown type gives an empty buffer, not an error. Only pluck, flute and wind use seconds; the
// others take their length from their decay parameter.
std::vector<float> render_voice(const std::string& type, const Params& params, double frequency,
                                double seconds, int rate, Rng& rng) {
    if (type == "pluck") return pluck(params, frequency, seconds, rate, rng);
    if (type == "flute") return flute(params, frequency, seconds, rate, rng);
    if (type == "bell") return bell(params, frequency, rate, rng);
    if (type == "chime") return chime(params, frequency, rate, rng);
    if (type == "gong") return gong(params, frequency, rate, rng);
    if (type == "drum") return drum(params, frequency, rate, rng);
    if (type == "block") return block(params, frequency, rate, rng);
    if (type == "wind") return wind(params, frequency, seconds, rate, rng);
    return {};
}

}  // namespace veltmar::synth
