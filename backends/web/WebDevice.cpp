#include "backends/web/WebDevice.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "backends/shared/Today.h"

extern "C" {
// library_device.js
int kmDeviceOnline();
void kmDeviceQuit();
void kmDeviceOpenUrl(const char* url);
void kmDeviceLog(const char* line);
void kmDeviceKeepAwake(int awake);
std::uint8_t* kmDeviceEncodePng(const std::uint8_t* rgb, int width, int height, int* length);
}

namespace web {

WebDevice::WebDevice() : online_(kmDeviceOnline() != 0) {
    std::error_code ignored;
    std::filesystem::create_directories(cachePath, ignored);
}

void WebDevice::quit() {
    quit_ = true;
    kmDeviceQuit();
}

void WebDevice::openUrl(const std::string& url) { kmDeviceOpenUrl(url.c_str()); }

platform::LocalDate WebDevice::localDate() { return shared::today(); }

engine::Status WebDevice::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return engine::Error{"cannot write " + path};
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
