#pragma once
// One game at a time: an exclusive hold of a file for a read, a decision
// and a rewrite that must not interleave with another game's (two games
// that end together would both decide on the same stored record, and the
// later write would win whichever run was better). Inside the console only.
//
// The hold is a lock of the file itself, links followed to where it lives,
// so that it works in a folder the player may not write and is the same
// lock whichever name or link a game reaches the file by. A replacement
// renames a new file over the old one, which a waiting game then holds in
// vain: once it has the lock it looks whether the name still leads to the
// file it holds, and takes the new one's if not. A game waits for another's
// hold a few seconds at most. Reading without a hold (the title's banner) is
// safe: a replacement is atomic, and a rewrite in place writes the whole
// record in one call.

#include "console/file_calls.h"

#include <chrono>
#include <filesystem>

namespace rqpa {

class FileLock {
public:
    // How long a game waits for another's hold before it gives up.
    static constexpr std::chrono::milliseconds kPatience{5000};

    explicit FileLock(FileCalls& calls) : calls_(calls) {}
    // Lets go of the file.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Holds the file at `path`: 0 once held, or when there is nothing to
    // hold (no such file, not a regular file, or a file system without
    // locks), which the read that follows reports as it always does;
    // EWOULDBLOCK when another game held it for all of `kPatience`.
    int take(const std::filesystem::path& path);

private:
    FileCalls& calls_;
    int fd_ = -1;
};

} // namespace rqpa
