#include "backends/desktop/DesktopDevice.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "backends/desktop/NetworkReachability.h"
#include "backends/desktop/PngCodec.h"
#include "backends/shared/Today.h"

namespace desktop {

DesktopDevice::DesktopDevice(Settings settings, AppLog& log) : settings_(std::move(settings)), log_(log) {
    std::error_code ec;
    std::filesystem::create_directories(settings_.cachePath, ec);
    if (ec) log_.line("cannot make the cache folder " + settings_.cachePath + ": " + ec.message());
    // SDL keeps the screen saver off for as long as its video runs; the screen stays awake
    // only while the app asks.
    keepScreenAwake(platform::KeepAwake::No);
}

void DesktopDevice::keepScreenAwake(platform::KeepAwake keep) {
    if (keep == platform::KeepAwake::Yes)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool DesktopDevice::networkReachable() {
    if (settings_.network != NetworkMode::Machine) return settings_.network == NetworkMode::AlwaysOn;
    // The setup scene asks every frame; the interfaces change far more slowly than that.
    auto now = std::chrono::steady_clock::now();
    if (!reachable_ || now - checkedAt_ >= std::chrono::seconds(1)) {
        reachable_ = anyReachable(machineInterfaces());
        checkedAt_ = now;
    }
    return *reachable_;
}

void DesktopDevice::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) log_.line("cannot open " + url + ": " + SDL_GetError());
}

platform::LocalDate DesktopDevice::localDate() {
    if (settings_.date) return *settings_.date;
    return shared::today();
}

platform::LocalTime DesktopDevice::localTime() { return shared::timeOfDay(); }

engine::Status DesktopDevice::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return engine::Error{"cannot write " + path};
    return engine::success();
}

engine::Status DesktopDevice::writeFileFrom(const std::string& path,
                                            const std::function<void(const FileParts&)>& make) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        make([&](const std::string& part) {
            if (out) out.write(part.data(), static_cast<std::streamsize>(part.size()));
        });
    if (!out) return engine::Error{"cannot write " + path};
    return engine::success();
}

engine::Result<std::vector<std::uint8_t>> DesktopDevice::encodePng(const engine::RgbImage& image) {
    return desktop::encodePng(image);
}

}  // namespace desktop
