#include "backends/shared/ClipSynthesiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shared {

namespace {

constexpr double pi = 3.14159265358979323846;

// A stereo buffer of floats that sounds are mixed into. With `wrap`, whatever runs past the
// end continues at the start, which is how a loop's last notes ring into its first beat.
struct Mix {
    int rate;
    std::size_t frames;
    bool wrap;
    std::vector<float> left, right;

    Mix(int r, double seconds, bool w)
        : rate(r), frames(static_cast<std::size_t>(seconds * r)), wrap(w), left(frames), right(frames) {}

    // Adds a voice from `start` for `length` seconds; `sample(t)` is its value t seconds in.
    template <typename Voice>
    void add(double start, double length, float pan, Voice sample) {
        auto first = static_cast<std::size_t>(start * rate);
        auto count = static_cast<std::size_t>(length * rate);
        float gl = std::sqrt(0.5f * (1 - pan)), gr = std::sqrt(0.5f * (1 + pan));
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = first + i;
            if (at >= frames) {
                if (!wrap) break;
                at %= frames;
            }
            float v = static_cast<float>(sample(static_cast<double>(i) / rate));
            left[at] += v * gl;
            right[at] += v * gr;
        }
    }

    Pcm finish(float peak) const {
        float top = 1e-6f;
        for (std::size_t i = 0; i < frames; ++i)
            top = std::max({top, std::fabs(left[i]), std::fabs(right[i])});
        float gain = peak / top;
        Pcm out;
        out.rate = rate;
        out.samples.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            out.samples[2 * i] =
                static_cast<std::int16_t>(std::lround(std::clamp(left[i] * gain, -1.0f, 1.0f) * 32767));
            out.samples[2 * i + 1] =
                static_cast<std::int16_t>(std::lround(std::clamp(right[i] * gain, -1.0f, 1.0f) * 32767));
        }
        return out;
    }
};

// Equal-tempered pitch of a MIDI note number (69 is A4, 440 Hz).
double pitch(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A repeatable noise source, so that every start sounds the same.
struct Noise {
    std::uint32_t state = 0x2545F491u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

// A short rise and fall at the ends of a sound, so that it starts and stops without a click.
double fade(double t, double length, double in, double out) {
    double a = t < in ? t / in : 1.0;
    double b = t > length - out ? (length - t) / out : 1.0;
    return std::max(0.0, std::min(a, b));
}

Pcm click(int rate) {
    Mix mix(rate, 0.05, false);
    Noise noise;
    mix.add(0, 0.05, 0, [&](double t) {
        double body = std::sin(2 * pi * 2300 * t) * std::exp(-t / 0.0045) +
                      0.55 * std::sin(2 * pi * 1250 * t) * std::exp(-t / 0.009);
        double tick = t < 0.0025 ? noise.next() * (1 - t / 0.0025) * 0.6 : 0.0;
        return (body + tick) * fade(t, 0.05, 0.0004, 0.01);
    });
    return mix.finish(0.7f);
}

Pcm whistle(int rate) {
    const double length = 1.0;
    Mix mix(rate, length, false);
    Noise noise;
    double phase = 0;
    mix.add(0, length, 0, [&](double t) {
        // The pea of a whistle trills the tone about 27 times a second.
        double frequency = 2850 + 140 * std::sin(2 * pi * 27 * t);
        phase += 2 * pi * frequency / rate;
        double tone = std::sin(phase) + 0.18 * std::sin(2 * phase);
        double breath = 0.12 * noise.next();
        return (tone + breath) * fade(t, length, 0.025, 0.12);
    });
    return mix.finish(0.55f);
}

// A bell-like note: a few partials, each dying away at its own pace.
double bell(double frequency, double t) {
    return std::sin(2 * pi * frequency * t) * std::exp(-t / 0.55) +
           0.35 * std::sin(2 * pi * 2.0 * frequency * t) * std::exp(-t / 0.25) +
           0.12 * std::sin(2 * pi * 3.01 * frequency * t) * std::exp(-t / 0.12);
}

Pcm chime(int rate) {
    const double length = 1.7;
    Mix mix(rate, length, false);
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        double start = 0.13 * i;
        double f = pitch(notes[i]);
        float pan = -0.3f + 0.2f * static_cast<float>(i);
        mix.add(start, length - start, pan,
                [&](double t) { return bell(f, t) * fade(t, length - start, 0.002, 0.05); });
    }
    return mix.finish(0.6f);
}

Pcm music(int rate) {
    const double beat = 60.0 / 96;  // 96 beats a minute
    const double length = 16 * beat;
    Mix mix(rate, length, true);
    // C, A minor, F, G: four beats each. Notes as MIDI numbers: root for the bass, then the chord.
    const int chords[4][4] = {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 53, 57, 60}, {43, 55, 59, 62}};
    for (int c = 0; c < 4; ++c) {
        double start = 4 * beat * c;
        // A soft pad that swells in and lets go into the next chord.
        for (int n = 1; n < 4; ++n) {
            double f = pitch(chords[c][n]);
            double span = 4 * beat + 0.5;
            mix.add(start, span, 0, [=](double t) {
                return 0.09 * (std::sin(2 * pi * f * t) + 0.25 * std::sin(4 * pi * f * t)) *
                       fade(t, span, 0.35, 0.5);
            });
        }
        // Bass on the first and third beat.
        for (int b : {0, 2}) {
            double f = pitch(chords[c][0] - 12);
            mix.add(start + b * beat, 1.2, 0, [=](double t) {
                return 0.28 * (std::sin(2 * pi * f * t) + 0.3 * std::sin(4 * pi * f * t)) *
                       std::exp(-t / 0.35) * fade(t, 1.2, 0.004, 0.1);
            });
        }
        // A plucked arpeggio in eighths over the chord, an octave up, panned left and right.
        const int pattern[8] = {1, 2, 3, 2, 1, 2, 3, 2};
        for (int e = 0; e < 8; ++e) {
            double f = pitch(chords[c][pattern[e]] + 12);
            float pan = e % 2 ? 0.35f : -0.35f;
            mix.add(start + e * beat / 2, 0.6, pan, [=](double t) {
                return 0.12 * (std::sin(2 * pi * f * t) + 0.2 * std::sin(6 * pi * f * t)) *
                       std::exp(-t / 0.16) * fade(t, 0.6, 0.002, 0.05);
            });
        }
    }
    return mix.finish(0.5f);
}

}  // namespace

const std::vector<std::string>& clipNames() {
    static const std::vector<std::string> names = {"click", "timeout", "splash", "music"};
    return names;
}

float clipVolume(const std::string& name) {
    if (name == "music") return 0.35f;
    if (name == "splash") return 0.8f;
    return 1;
}

Pcm synthesiseClip(const std::string& name, int rate) {
    if (name == "click") return click(rate);
    if (name == "timeout") return whistle(rate);
    if (name == "splash") return chime(rate);
    if (name == "music") return music(rate);
    Pcm none;
    none.rate = rate;
    return none;
}

}  // namespace shared
