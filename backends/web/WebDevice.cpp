#include "backends/web/WebDevice.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "backends/shared/Today.h"

extern "C" {
// library_device.js
int kmDeviceOnline();
void kmDeviceQuit();
void kmDeviceOpenUrl(const char* url);
void kmDeviceLog(const char* line);
void kmDeviceKeepAwake(int awake);
// library_mirror.js
void kmMirrorAnnounce(const char* line);
std::uint8_t* kmDeviceEncodePng(const std::uint8_t* rgb, int width, int height, int* length);
}

namespace web {

WebDevice::WebDevice() : online_(kmDeviceOnline() != 0) {
    // The module's memory has /tmp; the cache folder goes in it.
    ::mkdir(cachePath, 0700);
}

void WebDevice::quit() {
    quit_ = true;
    kmDeviceQuit();
}

void WebDevice::openUrl(const std::string& url) { kmDeviceOpenUrl(url.c_str()); }

void WebDevice::announce(const std::string& line) { kmMirrorAnnounce(line.c_str()); }

platform::LocalDate WebDevice::localDate() { return shared::today(); }

platform::LocalTime WebDevice::localTime() { return shared::timeOfDay(); }

engine::Status WebDevice::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // C's stdio rather than a file stream: the page's module then carries no stream library.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) return engine::Error{"cannot write " + path};
    return engine::success();
}

engine::Result<std::vector<std::uint8_t>> WebDevice::encodePng(const engine::RgbImage& image) {
    return web::encodePng(image);
}

engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return engine::Error{"no picture to encode"};
    int length = 0;
    std::uint8_t* png = kmDeviceEncodePng(image.pixels.data(), image.width, image.height, &length);
    if (!png) return engine::Error{"the browser could not encode the picture as PNG"};
    std::vector<std::uint8_t> bytes(png, png + length);
    std::free(png);
    return bytes;
}

void WebDevice::log(const std::string& line) { kmDeviceLog(line.c_str()); }

void WebDevice::keepScreenAwake(platform::KeepAwake keep) {
    kmDeviceKeepAwake(keep == platform::KeepAwake::Yes ? 1 : 0);
}

}  // namespace web
