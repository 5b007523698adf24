#pragma once

// The device the app runs on: network, quit, links, date and time, the screen's size, the cache
// folder and its files, PNG encoding, whether it is a device at all, the log, keeping the screen
// awake, a line for a screen reader. An interface only: every backend implements it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Result.h"

namespace platform {

struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum class KeepAwake { No, Yes };

// The device the app runs on: what a phone's player or a desktop window offers.
class Device {
public:
    virtual ~Device() = default;

    // Mobile data or a local network is reachable.
    virtual bool networkReachable() = 0;
    virtual void quit() = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual LocalDate localDate() = 0;
    // The time of day, for what the app dates to the second (a match put in the archive).
    virtual LocalTime localTime() = 0;
    // The screen's size in pixels.
    virtual engine::Size screenSize() = 0;
    virtual std::string temporaryCachePath() = 0;
    virtual engine::Status writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
    // What writeFileFrom's maker hands each part of the file to, in order.
    using FileParts = std::function<void(const std::string&)>;
    // Writes the file that `make` hands over a part at a time, so that a device can write each
    // part as it comes and never hold a file as large as the archive's whole; the same errors
    // as writeFile. By default the parts are gathered and written with writeFile.
    virtual engine::Status writeFileFrom(const std::string& path,
                                         const std::function<void(const FileParts&)>& make) {
        std::vector<std::uint8_t> bytes;
        make([&](const std::string& part) { bytes.insert(bytes.end(), part.begin(), part.end()); });
        return writeFile(path, bytes);
    }
    virtual engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) = 0;
    // False on a desktop, which stands where the engine's editor stands.
    virtual bool isDevice() = 0;
    virtual void log(const std::string& line) = 0;
    // Yes keeps the screen from dimming and locking (the desktop's screen saver, a phone's or
    // a browser's wake lock) until No lets it sleep again.
    virtual void keepScreenAwake(KeepAwake keep) = 0;
    // Says a line to assistive technology (a screen reader's polite live region: after what it
    // is saying now). A device without any says nothing.
    virtual void announce(const std::string& /*line*/) {}
};

}  // namespace platform
