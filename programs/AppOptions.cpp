#include "programs/AppOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "programs/LiveOptions.h"
#include "programs/OptionTable.h"

#ifndef KESTRELMARK_SCENES_DIR
#define KESTRELMARK_SCENES_DIR "scenes"
#endif

namespace programs {

namespace {

// The whole of `text` as a number, or nothing: no blanks, no sign that from_chars refuses.
template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    if constexpr (std::is_floating_point_v<T>) {
        // Some standard libraries (libc++ 13, the WebAssembly build's) have no from_chars for
        // floating point: strtod, held to what from_chars takes (no blanks, no sign, no hex).
        if (text.empty() || text.find_first_of(" \t\n+xX") != std::string_view::npos) return std::nullopt;
        std::string copy(text);
        char* end = nullptr;
        value = static_cast<T>(std::strtod(copy.c_str(), &end));
        if (end != copy.c_str() + copy.size()) return std::nullopt;
    } else {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    }
    return value;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int month, int year) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

const char* const monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

// Every option, declared once, reading into `o`.
OptionTable table(AppOptions& o) {
    OptionTable t(
        "usage: kestrelmark [options]",
        "Keeps the score of a table tennis match. With no options it opens the app's window at the splash.",
        "Desktop keys: Escape is the back key; Enter lets go of a text field.\n"
        "The desktop app logs to standard error and to ~/.local/state/kestrelmark/kestrelmark.log.\n");
    t.addFlag("--headless", o.headless, "run on the simulated backend from a script (no window)");
    t.addText("--script", "FILE", "a file", o.script, "headless: the script (default: standard input)");
    t.addText("--scene", "NAME", "a scene name", o.scene,
              "open this scene first instead of the splash (the store is not reset)");
    t.addText("--store", "PATH", "a path", o.store,
              "the SQLite file of the settings store and the lasting store (headless default: in memory; "
              "desktop default: settings.db in ~/.local/share/kestrelmark)");
    t.add({"--frame",
           {"MS"},
           "a whole number of milliseconds from 1 to 10000",
           "headless: the frame time in milliseconds (default 10)",
           [&o](const std::vector<std::string>& v) {
               std::optional<std::int64_t> ms = number<std::int64_t>(v[0]);
               if (!ms || *ms < 1 || *ms > 10000) return engine::Status(engine::Error{});
               o.frameMs = *ms;
               return engine::success();
           }});
    t.add({"--date",
           {"YYYY-MM-DD"},
           "YYYY-MM-DD",
           "the local date (default today)",
           [&o](const std::vector<std::string>& v) {
               auto date = parseDate(v[0]);
               if (!date) return engine::Status(date.error());
               o.date = date.value();
               return engine::success();
           }});
    t.add({"--size",
           {"WxH"},
           "WxH, such as 1280x720",
           "the screen's size in pixels; desktop: the window's first size (default 1280x720)",
           [&o](const std::vector<std::string>& v) {
               std::string_view text = v[0];
               std::size_t x = text.find('x');
               if (x == std::string_view::npos) return engine::Status(engine::Error{});
               std::optional<int> w = number<int>(text.substr(0, x));
               std::optional<int> h = number<int>(text.substr(x + 1));
               if (!w || !h) return engine::Status(engine::Error{});
               if (*w < 16 || *h < 16 || *w > 8192 || *h > 8192)
                   return engine::Status(engine::Error{"each side from 16 to 8192 pixels"});
               o.size = {*w, *h};
               return engine::success();
           }});
    t.addText("--cache", "DIR", "a folder", o.cache,
              "the temporary cache folder (headless default: a new temporary folder, removed at the end; "
              "desktop default: ~/.cache/kestrelmark)");
    t.addFlag("--device", o.device,
              "run as on a device: the Android bridge is used (and recorded or logged)");
    t.addChoice(
        "--export", {{"csv", ExportSetting::Csv}, {"json", ExportSetting::Json}}, o.exportFormat,
        "write the match archive to standard output and exit: CSV, one row per set with a header, or "
        "JSON, one object per match, newest first; the archive is the one in --store's file (default: "
        "the desktop's settings.db in ~/.local/share/kestrelmark, headless or not)");
    t.addText("--scenes", "DIR", "a folder", o.scenes,
              "the folder of scene files (default: the build's scenes folder)");
    t.addChoice("--network", {{"on", NetworkSetting::On}, {"off", NetworkSetting::Off}}, o.network,
                "desktop: take the network as reachable or not, instead of asking the machine's interfaces");
    t.addFlag("--always-redraw", o.alwaysRedraw, "desktop: draw every frame, 60 a second, for comparison");
    t.add({"--screenshot-after",
           {"S", "PATH"},
           "seconds and a path",
           "desktop: save the window as a PNG after S seconds and exit",
           [&o](const std::vector<std::string>& v) {
               std::optional<double> s = number<double>(v[0]);
               if (!s || !std::isfinite(*s) || *s < 0) return engine::Status(engine::Error{});
               o.screenshotAfter = *s;
               o.screenshotPath = v[1];
               return engine::success();
           }});
    t.add({"--live",
           {"URL"},
           std::string("an address ") + liveAddressForm,
           "publish the match to the live scores' broker at URL, such as "
           "mqtt://scorer@127.0.0.1:1883/club-night/table-3 (mqtts:// for TLS); the password comes from "
           "the environment variable " +
               std::string(livePasswordVariable) +
               " or --live-password-file, never "
               "from here. Desktop default: the url in ~/.config/kestrelmark/live.conf",
           [&o](const std::vector<std::string>& v) {
               auto address = parseLiveAddress(v[0]);
               if (!address) return engine::Status(address.error());
               o.live = v[0];
               return engine::success();
           }});
    t.addText("--live-ca", "FILE", "a file", o.liveCa,
              "with an mqtts:// address: trust the broker's certificate through the CA certificates in FILE "
              "(PEM) instead of the system's");
    t.addText("--live-password-file", "FILE", "a file", o.livePasswordFile,
              "the scorer's password for --live, read from FILE, which only its owner may read (chmod 600)");
    t.add({"--live-keepalive",
           {"S"},
           "a whole number of seconds from 1 to 3600",
           "the keep-alive of --live's connection (default " + std::to_string(defaultLiveKeepAliveSeconds) +
               "): a cut is noticed within two of them, and the "
               "broker marks the scorer offline after one and a half",
           [&o](const std::vector<std::string>& v) {
               std::optional<int> s = number<int>(v[0]);
               if (!s || *s < 1 || *s > 3600) return engine::Status(engine::Error{});
               o.liveKeepAliveSeconds = *s;
               return engine::success();
           }});
    t.addFlag(
        "--live-strict", o.liveStrict,
        "headless: exit with 3 when the broker has not acknowledged every message of --live by the end");
    t.addFlag("--realtime", o.realtime, "headless: pace the frames to the wall clock");
    t.addFlag("--help", o.help, "this text");
    t.addAlias("-h", "--help");
    return t;
}

}  // namespace

std::string AppOptions::defaultScenesFolder() { return KESTRELMARK_SCENES_DIR; }

engine::Result<AppOptions> parseOptions(int argc, const char* const* argv) {
    AppOptions options;
    std::string error = table(options).parse(argc, argv);
    if (!error.empty()) return engine::Error{error};
    return options;
}

std::string usage() {
    AppOptions unused;
    return table(unused).usage();
}

int runWithOptions(int argc, const char* const* argv, const std::function<int(const AppOptions&)>& program) {
    auto options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "kestrelmark: " << options.error().message << "\n\n" << usage();
        return 2;
    }
    if (options.value().help) {
        std::cout << usage();
        return 0;
    }
    return program(options.value());
}

engine::Result<platform::LocalDate> parseDate(std::string_view text) {
    std::string quoted = "\"" + std::string(text) + "\"";
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return engine::Error{quoted + " is not in that form"};
    std::optional<int> year = number<int>(text.substr(0, 4));
    std::optional<int> month = number<int>(text.substr(5, 2));
    std::optional<int> day = number<int>(text.substr(8, 2));
    if (!year || !month || !day) return engine::Error{quoted + " is not in that form"};
    if (*year < firstYear || *year > lastYear)
        return engine::Error{"the year " + std::to_string(*year) + " is not from " +
                             std::to_string(firstYear) + " to " + std::to_string(lastYear)};
    if (*month < 1 || *month > 12) return engine::Error{"there is no month " + std::to_string(*month)};
    if (*day < 1 || *day > daysIn(*month, *year))
        return engine::Error{std::string(monthNames[*month - 1]) + " " + std::to_string(*year) +
                             " has no day " + std::to_string(*day)};
    return platform::LocalDate{*year, *month, *day};
}

}  // namespace programs
