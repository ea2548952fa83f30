#pragma once
// The system calls through which the console reads, holds and replaces its
// files, each one a point that a test can take over: to fail a call, cut a
// write short, hold a game at a step, slow a write or note the order of the
// calls. The console makes the real calls unless its options hand it
// another set (ConsoleOptions::files).
//
// Each call is the system call of its name, with its result: -1 and errno
// when it fails, except `allocate`, which gives the error number itself as
// posix_fallocate does.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rqpa {

class FileCalls {
public:
    virtual ~FileCalls() = default;

    virtual int open(const char* path, int flags, unsigned mode);
    virtual std::ptrdiff_t pread(int fd, void* bytes, std::size_t size, std::int64_t offset);
    virtual std::ptrdiff_t pwrite(int fd, const void* bytes, std::size_t size, std::int64_t offset);
    // Reserves the bytes [offset, offset + size): 0 or the error number.
    virtual int allocate(int fd, std::int64_t offset, std::int64_t size);
    virtual int ftruncate(int fd, std::int64_t size);
    virtual int fsync(int fd);
    // A second name for an open file with no name yet (its link in /proc).
    virtual int linkOpenFile(int fd, const char* name);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int flock(int fd, int operation);
    // The wait between two tries for a file another game holds.
    virtual void pause(std::chrono::milliseconds length);
};

} // namespace rqpa
