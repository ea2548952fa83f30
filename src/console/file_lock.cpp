#include "console/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

// The waits between tries grow to this, so that a short hold costs little.
constexpr std::chrono::milliseconds kLongestPause{20};

} // namespace

FileLock::~FileLock()
{
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with it
    }
}

int FileLock::take(const std::filesystem::path& path)
{
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds pause{1};
    for (;;) {
        // For reading: the player may hold a record that is theirs to read.
        // Without waiting: a FIFO named like the file is no file to hold.
        const int fd = calls_.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) {
            return 0;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return 0;
        }
        while (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK) {
                // No locks on this file system: the game goes on as it
                // would alone.
                ::close(fd);
                return 0;
            }
            if (waited >= kPatience) {
                ::close(fd);
                return EWOULDBLOCK;
            }
            calls_.pause(pause);
            waited += pause;
            pause = std::min(pause * 2, kLongestPause);
        }
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || (named.st_dev == held.st_dev && named.st_ino == held.st_ino)) {
            // Still the file under the name (or no file at all now, which
            // the read reports).
            fd_ = fd;
            return 0;
        }
        // Replaced while this game waited: hold the file now in its place.
        ::close(fd);
    }
}

} // namespace rqpa
