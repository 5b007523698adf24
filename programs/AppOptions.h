#pragma once

// The command line of kestrelmark, for both the headless driver and the desktop window,
// declared once in AppOptions.cpp's option table.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Geometry.h"
#include "engine/Result.h"
#include "platform/Device.h"

namespace programs {

// Whether the network counts as reachable: as the machine's interfaces say, or fixed.
enum class NetworkSetting { Machine, On, Off };

// Whether the program writes the match archive to standard output instead of running the app.
enum class ExportSetting { None, Csv, Json };

// The keep-alive of the live feed's connection, in seconds: short enough that a cut shows on the
// scorer's mark and on the boards within seconds, at one small packet each way per period.
inline constexpr int defaultLiveKeepAliveSeconds = 5;

struct AppOptions {
    bool headless = false;
    bool help = false;
    std::string script;            // headless: file of script lines; empty for standard input
    std::string scene = "Splash";  // the scene opened first
    std::string store;             // SQLite file; empty for the program's default
    std::int64_t frameMs = 10;
    std::optional<platform::LocalDate> date;  // empty: today
    engine::Size size{1280, 720};
    std::string cache;    // temporary cache folder; empty for the program's default
    bool device = false;  // run as on a device: the Android bridge is used
    ExportSetting exportFormat = ExportSetting::None;
    std::string scenes = defaultScenesFolder();
    // Live scores: the broker's address (checked as it is read), its CA file, the password file.
    std::string live;
    std::string liveCa;
    std::string livePasswordFile;
    int liveKeepAliveSeconds = defaultLiveKeepAliveSeconds;
    bool liveStrict = false;  // headless: exit with 3 when messages are left undelivered
    bool realtime = false;    // headless: frames paced to the wall clock
    // Desktop only.
    bool alwaysRedraw = false;
    NetworkSetting network = NetworkSetting::Machine;
    std::optional<double> screenshotAfter;
    std::string screenshotPath;

    // The build's scenes folder (the source tree's scenes/ unless configured otherwise).
    static std::string defaultScenesFolder();
};

// The options of a command line, or the error's text (the usage follows it on the console).
engine::Result<AppOptions> parseOptions(int argc, const char* const* argv);
std::string usage();

// A program's main: runs `program` with the command line's options and returns its code; a bad
// command line prints the error and the usage to standard error and gives 2, --help prints the
// usage and gives 0.
int runWithOptions(int argc, const char* const* argv, const std::function<int(const AppOptions&)>& program);

// A date written YYYY-MM-DD, a real one: month 1 to 12, the day within its month (29 February
// in leap years only), the year from firstYear to lastYear.
inline constexpr int firstYear = 1970;
inline constexpr int lastYear = 9999;
engine::Result<platform::LocalDate> parseDate(std::string_view text);

}  // namespace programs
