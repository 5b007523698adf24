#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The command line of kestrelmark, for both the headless driver and the desktop window.
struct AppOptions {
    bool headless = false;
    bool help = false;
    std::string script;      // headless: file of script lines; empty for standard input
    std::string scene;       // open this scene first instead of the splash
    std::string store;       // SQLite file; headless default: in memory
    std::int64_t frameMs = 10;
    std::string date;        // YYYY-MM-DD; default today
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    std::string cache;       // temporary cache folder
    bool device = false;     // run as on a device: the Android bridge is used
    std::string scenes;      // folder of scene files
    // Desktop only.
    bool alwaysRedraw = false;
    std::string network;     // "on" or "off": fixed reachability instead of the machine's interfaces
    std::optional<double> screenshotAfter;
    std::string screenshotPath;
};
