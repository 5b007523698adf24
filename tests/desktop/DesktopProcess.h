#pragma once

// Helpers for tests that run the real binary: a child process with its own environment and
// its output in files, a private Xvfb display, xdotool, and the X screen read back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Image.h"

extern char** environ;

namespace desktop_testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for one test, removed afterwards.
struct Scratch {
    explicit Scratch(const std::string& tag) {
        path = fs::temp_directory_path() / ("kestrelmark-" + tag + "-" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The environment of this process with some variables replaced or (given as nullopt) removed.
using Environment = std::map<std::string, std::optional<std::string>>;

class Process {
public:
    Process(const std::vector<std::string>& argv, const Environment& changes, const fs::path& outputFolder) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            std::size_t eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (auto& [k, v] : changes) {
            if (v)
                env[k] = *v;
            else
                env.erase(k);
        }
        std::vector<std::string> envText;
        for (auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp, args;
        for (auto& s : envText) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argCopy = argv;
        for (auto& s : argCopy) args.push_back(s.data());
        args.push_back(nullptr);

        outPath_ = outputFolder / ("out-" + std::to_string(counter()++) + ".txt");
        errPath_ = fs::path(outPath_.string() + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits up to `seconds`; the exit code, or nullopt when it still runs (or died of a signal).
    std::optional<int> wait(double seconds) {
        if (exited_) return code_;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                if (WIFEXITED(status)) code_ = WEXITSTATUS(status);
                return code_;
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    void stop() {
        if (pid_ <= 0 || exited_) return;
        kill(pid_, SIGTERM);
        if (!wait(3)) {
            kill(pid_, SIGKILL);
            wait(3);
        }
    }

    std::string out() const { return readFile(outPath_); }
    std::string err() const { return readFile(errPath_); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    pid_t pid_ = -1;
    bool exited_ = false;
    std::optional<int> code_;
    fs::path outPath_, errPath_;
};

// What a child process returned, or why it returned nothing (a crash, an exception).
struct ChildReport {
    std::string text;
    std::string problem;
};

// Runs `body` in a child process of this one, so that a crash there fails the caller's case
// instead of the suite, and so that it may change what the process may do (its rights, its
// limits); the text it returns comes back on a pipe.
inline ChildReport inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {{}, "no pipe"};
    pid_t child = fork();
    if (child < 0) return {{}, "no fork"};
    if (child == 0) {
        close(fds[0]);
        std::string text;
        // Nothing may leave the child but its report: an exception that escaped would run the
        // rest of the suite in here.
        try {
            text = "+" + body();
        } catch (const std::exception& e) {
            text = std::string("-the child threw: ") + e.what();
        } catch (...) {
            text = "-the child threw an exception that is not a std::exception";
        }
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return {{}, "the child crashed with signal " + std::to_string(WTERMSIG(status))};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{}, "the child ended with status " + std::to_string(status)};
    if (text.empty()) return {{}, "the child said nothing"};
    if (text[0] == '-') return {{}, text.substr(1)};
    return {text.substr(1), {}};
}

struct Finished {
    std::optional<int> code;
    std::string out, err;
};

inline Finished runToEnd(const std::vector<std::string>& argv, const Environment& env, const fs::path& folder,
                         double seconds = 15) {
    Process p(argv, env, folder);
    Finished f;
    f.code = p.wait(seconds);
    p.stop();
    f.out = p.out();
    f.err = p.err();
    return f;
}

inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// A private X server on a display number it picks itself (-displayfd), stopped at the end.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "1600x900x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> args;
        for (auto& s : argv) args.push_back(s.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    bool ready() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs xdotool on the display; its standard output.
inline std::string xdotool(const std::string& display, const std::vector<std::string>& args,
                           const fs::path& folder) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Finished f = runToEnd(argv, {{"DISPLAY", display}}, folder, 10);
    return f.out;
}

// What a window shows, read from the X server (empty when it cannot be read).
// Xlib's macros clash with the engine's names, so this lives in DesktopProcess.cpp.
engine::RgbImage grabWindow(const std::string& display, unsigned long window);

}  // namespace desktop_testing
