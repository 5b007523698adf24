#pragma once

// The app's log: every line to standard error and, when a file could be opened, to the log
// file with the local time in front. A log file over 1 MB at start is kept as FILE.1 and a
// new one begun, so the log never grows without end.

#include <cstdio>
#include <string>

namespace desktop {

class AppLog {
public:
    explicit AppLog(std::FILE* console = stderr) : console_(console) {}
    ~AppLog();
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // Opens (or creates) the log file and its folder; false and a line on the console when
    // it cannot, and the log goes on to the console alone.
    bool openFile(const std::string& path);
    const std::string& path() const { return path_; }

    void line(const std::string& text);

private:
    std::FILE* console_;
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace desktop
