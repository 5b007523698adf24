/*
 * Sends each message to the console and, once openFile has succeeded, to a file with a local
 * timestamp in front. openFile makes the folder, moves an oversized log aside and only then opens
 * the path for appending, so the size is checked on opening and not while lines are written. Each
 * stream is flushed after every line.
 */
#include "backends/desktop/AppLog.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace desktop {

namespace {

constexpr std::uintmax_t rotateAtBytes = 1u << 20;

std::string localTimestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

}  // namespace

AppLog::~AppLog() {
    if (file_) std::fclose(file_);
}

bool AppLog::openFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    // The limit itself still passes: a log of 1,048,576 bytes is appended to, one byte more moves
    // it aside.
    if (fs::exists(p, ec) && fs::file_size(p, ec) > rotateAtBytes) fs::rename(p, path + ".1", ec);
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        if (console_)
            std::fprintf(console_, "kestrelmark: cannot write the log file %s; logging to the console only\n",
                         path.c_str());
        return false;
    }
    // The old file is closed only once the new one is open, so a failed call leaves the earlier
    // log in use.
    if (file_) std::fclose(file_);
    file_ = f;
    path_ = path;
    return true;
}

void AppLog::line(const std::string& text) {
    if (console_) {
        std::fprintf(console_, "kestrelmark: %s\n", text.c_str());
        std::fflush(console_);
    }
    if (file_) {
        std::fprintf(file_, "%s %s\n", localTimestamp().c_str(), text.c_str());
        std::fflush(file_);
    }
}

}  // namespace desktop
