#pragma once

// The lock a program that writes the store holds on it for its whole run, so that a second
// copy of the app on the same store is refused at its start.
// Implements: flock (exclusive, without waiting) on "PATH.lock" beside the store file, open
// (close-on-exec) for as long as the lock lives; the kernel lets go of it when the process
// ends however it ends, a kill included, so no lock outlives its holder; the holder's process
// id in the file, for the words of a refusal.
// Does not: lock the database file itself (SQLite's own locks on it are dropped whenever a
// descriptor of it closes, and on NFS flock is carried out as those very locks); remove the
// lock file (a file removed while another opens it would let two copies hold two locks); keep
// out the export, which only reads; lock where no lock file can be opened (a folder that
// cannot be written, where no store can be written either), or on a file system without
// flock.

#include <string>

#include "engine/Result.h"

namespace desktop {

class StoreLock {
public:
    // Takes the lock of the store at `storePath`; the error says who holds it, and what to do.
    static engine::Result<StoreLock> take(const std::string& storePath);

    StoreLock() = default;
    ~StoreLock();
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;

    // Whether a lock is held (none where none could be had, above).
    bool held() const { return fd_ >= 0; }

private:
    explicit StoreLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace desktop
