#include "backends/desktop/FliteVoice.h"

#include <flite/flite.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace desktop {

namespace {

// flite keeps global state (its voice list, the lexicon): the voice is made once, and lines
// are synthesised one at a time.
std::mutex& voiceMutex() {
    static std::mutex mutex;
    return mutex;
}

cst_voice* voice() {
    static cst_voice* made = [] {
        flite_init();
        return register_cmu_us_slt(nullptr);
    }();
    return made;
}

struct WaveDeleter {
    void operator()(cst_wave* w) const { delete_wave(w); }
};
using Wave = std::unique_ptr<cst_wave, WaveDeleter>;

// Under voiceMutex(); null for a line with nothing to say.
Wave synthesise(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nullptr;
    cst_voice* v = voice();
    if (!v) return nullptr;
    Wave wave(flite_text_to_wave(text.c_str(), v));
    if (wave && cst_wave_num_samples(wave.get()) <= 0) wave.reset();
    return wave;
}

}  // namespace

shared::Pcm speech(const std::string& text, int rate) {
    shared::Pcm pcm;
    pcm.rate = rate;
    std::lock_guard<std::mutex> lock(voiceMutex());
    Wave wave = synthesise(text);
    if (!wave) return pcm;
    const int channels = cst_wave_num_channels(wave.get());
    const long frames = cst_wave_num_samples(wave.get());
    const short* samples = cst_wave_samples(wave.get());
    const double step = static_cast<double>(cst_wave_sample_rate(wave.get())) / rate;
    const auto out = static_cast<std::size_t>(std::floor(static_cast<double>(frames - 1) / step)) + 1;
    pcm.samples.reserve(out * 2);
    // Linear interpolation between the voice's samples (its first channel), the same on both sides.
    for (std::size_t i = 0; i < out; ++i) {
        const double at = static_cast<double>(i) * step;
        const auto k = static_cast<long>(at);
        const double f = at - static_cast<double>(k);
        const double a = samples[k * channels];
        const double b = k + 1 < frames ? samples[(k + 1) * channels] : a;
        const auto s = static_cast<std::int16_t>(std::lround(a + (b - a) * f));
        pcm.samples.push_back(s);
        pcm.samples.push_back(s);
    }
    return pcm;
}

engine::Status writeSpeech(const std::string& text, const std::string& path) {
    std::lock_guard<std::mutex> lock(voiceMutex());
    Wave wave = synthesise(text);
    if (!wave) return engine::Error{"nothing to say in \"" + text + "\" for " + path};
    // Opened here, so that a file that cannot be written is this error and not flite's line on
    // standard error.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return engine::Error{"cannot write the speech to " + path + ": " + std::strerror(errno)};
    const bool written = cst_wave_save_riff_fd(wave.get(), file) == CST_OK_FORMAT;
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return engine::Error{"cannot write the speech to " + path};
    }
    return engine::success();
}

}  // namespace desktop
