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
// vain: after every wait, once it has the lock, it looks whether the name
// still leads to the file it holds, and opens and holds the new one if not.
// A game waits for another's hold as long as the one who asked it to wait
// lets it (Waiting): a slow disk or a program that keeps the file held must
// not cost a run. Reading without a hold (the title's banner) is safe: a
// replacement is atomic, and a rewrite in place puts the new record in
// place in one write.

#include "console/file_calls.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace rqpa {

class FileLock {
public:
    // What take found.
    enum class Result {
        Held,        // the file is this game's until the lock goes
        NothingHeld, // no regular file there (the read that follows reports it)
        NoLocks,     // a file system without locks: nothing keeps others out
        GaveUp,      // another held it for as long as the waiting allowed
    };
    // Asked after each pause for a file another holds, with the time
    // waited so far: whether to go on waiting.
    using Waiting = std::function<bool(std::chrono::milliseconds waited)>;

    explicit FileLock(FileCalls& calls) : calls_(calls) {}
    // Lets go of the file.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Holds the file at `path`, waiting while another holds it and
    // `waiting` says so.
    Result take(const std::filesystem::path& path, const Waiting& waiting);
    // Whether this game holds the file: no other game's replacement of it
    // can be under way.
    bool holds() const { return fd_ >= 0; }

private:
    FileCalls& calls_;
    int fd_ = -1;
};

} // namespace rqpa
