/*
 * Hands the console's file calls straight to the system, so that results and errno reach the
 * caller as the system gave them. Nothing is retried here: an interrupted call or a short write is
 * the caller's to handle, as the loop in FileReplacement::writeWhole does.
 */
#include "console/file_calls.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace rqpa {

int FileCalls::open(const char* path, int flags, unsigned mode)
{
    return ::open(path, flags, static_cast<mode_t>(mode));
}

std::ptrdiff_t FileCalls::pread(int fd, void* bytes, std::size_t size, std::int64_t offset)
{
    return ::pread(fd, bytes, size, static_cast<off_t>(offset));
}

std::ptrdiff_t FileCalls::pwrite(int fd, const void* bytes, std::size_t size, std::int64_t offset)
{
    return ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
}

int FileCalls::allocate(int fd, std::int64_t offset, std::int64_t size)
{
    // The error is the return value and errno is not set, so callers must compare the result
    // itself.
    return ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size));
}

int FileCalls::ftruncate(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }

int FileCalls::fsync(int fd) { return ::fsync(fd); }

int FileCalls::linkOpenFile(int fd, const char* name)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // Without AT_SYMLINK_FOLLOW the new name would be sought for the /proc link itself, not for
    // the file behind it. A name already taken fails with EEXIST.
    return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

int FileCalls::unlink(const char* path) { return ::unlink(path); }

int FileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }

void FileCalls::pause(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

} // namespace rqpa
