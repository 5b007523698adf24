#include "backends/desktop/FliteVoice.h"

#include <dlfcn.h>
#include <flite/flite.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace desktop {

namespace {

// flite is loaded when a line is first to be said, not linked, so that a scorer who never
// turns the call on never maps it (its voice and lexicon, 1.8 MB of the app's memory). The voice's
// library brings flite and the English lexicon it needs.
constexpr const char* voiceLibrary = "libflite_cmu_us_slt.so.1";

struct Libflite {
    decltype(&::flite_init) init = nullptr;
    decltype(&::register_cmu_us_slt) registerVoice = nullptr;
    decltype(&::flite_text_to_wave) textToWave = nullptr;
    decltype(&::delete_wave) deleteWave = nullptr;
    decltype(&::cst_wave_save_riff_fd) saveRiff = nullptr;
};

engine::Result<Libflite> loadLibflite() {
    const std::string what = std::string("the umpire's call cannot be said: cannot load ") + voiceLibrary +
                             ", the speech library (Debian package libflite1): ";
    void* handle = dlopen(voiceLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return engine::Error{what + (why ? why : "not found")};
    }
    Libflite lib;
    auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        return function != nullptr;
    };
    for (bool found : {find(lib.init, "flite_init"), find(lib.registerVoice, "register_cmu_us_slt"),
                       find(lib.textToWave, "flite_text_to_wave"), find(lib.deleteWave, "delete_wave"),
                       find(lib.saveRiff, "cst_wave_save_riff_fd")})
        if (!found) {
            dlclose(handle);
            return engine::Error{what + "it lacks a function of flite 2"};
        }
    return lib;
}

// Loaded once; every later call gives the same functions, or the same error.
const engine::Result<Libflite>& libflite() {
    static const engine::Result<Libflite> loaded = loadLibflite();
    return loaded;
}

// flite keeps global state (its voice list, the lexicon): the voice is made once, and lines
// are synthesised one at a time.
std::mutex& voiceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Under voiceMutex(), once flite is loaded.
cst_voice* voice() {
    static cst_voice* made = [] {
        libflite().value().init();
        return libflite().value().registerVoice(nullptr);
    }();
    return made;
}

struct WaveDeleter {
    void operator()(cst_wave* w) const { libflite().value().deleteWave(w); }
};
using Wave = std::unique_ptr<cst_wave, WaveDeleter>;

// Under voiceMutex(); null for a line with nothing to say, or without flite.
Wave synthesise(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos || !libflite()) return nullptr;
    cst_voice* v = voice();
    if (!v) return nullptr;
    Wave wave(libflite().value().textToWave(text.c_str(), v));
    if (wave && cst_wave_num_samples(wave.get()) <= 0) wave.reset();
    return wave;
}

}  // namespace

engine::Status loadVoice() {
    if (!libflite()) return libflite().error();
    return engine::success();
}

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
    if (!libflite()) return engine::Error{libflite().error().message + " (for " + path + ")"};
    Wave wave = synthesise(text);
    if (!wave) return engine::Error{"nothing to say in \"" + text + "\" for " + path};
    // Opened here, so that a file that cannot be written is this error and not flite's line on
    // standard error.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return engine::Error{"cannot write the speech to " + path + ": " + std::strerror(errno)};
    const bool written = libflite().value().saveRiff(wave.get(), file) == CST_OK_FORMAT;
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return engine::Error{"cannot write the speech to " + path};
    }
    return engine::success();
}

}  // namespace desktop
