#include "backends/desktop/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace desktop {

namespace {

// The process id the holder wrote, or 0.
long holderOf(int fd) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

}  // namespace

engine::Result<StoreLock> StoreLock::take(const std::string& storePath) {
    const std::string path = storePath + ".lock";
    std::error_code ignored;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool writable = fd >= 0;
    if (!writable) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return StoreLock();
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (locked != 0) {
        bool held = errno == EWOULDBLOCK;
        long holder = held ? holderOf(fd) : 0;
        ::close(fd);
        if (!held) return StoreLock();
        return engine::Error{"the store " + storePath + " is in use by another copy of the app" +
                             (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                             ": close that one first, or start this one on another file with --store FILE"};
    }
    if (writable) {
        std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            // The lock holds without the id: a refusal then says less.
        }
    }
    return StoreLock(fd);
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
}

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace desktop
