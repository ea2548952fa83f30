#include "console/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

// The waits between tries grow to this, so that a short hold costs little
// and a long one is seen gone soon after.
constexpr std::chrono::milliseconds kLongestPause{20};

} // namespace

FileLock::~FileLock()
{
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with it
    }
}

FileLock::Result FileLock::take(const std::filesystem::path& path, const Waiting& waiting)
{
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds pause{1};
    for (;;) {
        // For reading: the player may hold a record that is theirs to read.
        // Without waiting: a FIFO named like the file is no file to hold.
        const int fd = calls_.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) {
            return Result::NothingHeld;
        }
        // Closed unless held, also when the player leaves while the game
        // waits (the waiting ends the run from inside it).
        struct Closer {
            int fd;
            bool kept = false;
            ~Closer()
            {
                if (!kept) {
                    ::close(fd);
                }
            }
        } closer{fd};
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            return Result::NothingHeld;
        }
        bool locked = false;
        while (!locked) {
            if (calls_.flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EWOULDBLOCK) {
                // No locks on this file system (ENOLCK, EOPNOTSUPP...): the
                // game goes on as it would alone, and holds nothing.
                return Result::NoLocks;
            } else {
                calls_.pause(pause);
                waited += pause;
                pause = std::min(pause * 2, kLongestPause);
                if (!waiting(waited)) {
                    return Result::GaveUp;
                }
                // The name may lead elsewhere by now: a waiting game that
                // then got the lock of the old file would hold nothing.
                struct stat named {};
                if (::stat(path.c_str(), &named) == 0 && (named.st_dev != held.st_dev || named.st_ino != held.st_ino)) {
                    break;
                }
            }
        }
        struct stat named {};
        if (locked &&
            (::stat(path.c_str(), &named) != 0 || (named.st_dev == held.st_dev && named.st_ino == held.st_ino))) {
            // Still the file under the name (or no file at all now, which
            // the read reports).
            closer.kept = true;
            fd_ = fd;
            return Result::Held;
        }
        // Replaced while this game waited: hold the file now in its place.
    }
}

} // namespace rqpa
