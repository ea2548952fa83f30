#include "support/scripted_file_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace rqpa::test {
namespace {

std::string onWhat(std::string name, int fd)
{
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
        name += S_ISDIR(info.st_mode) ? " folder" : " file";
    }
    return name;
}

// Whether the hook fails the call; errno then says with what.
bool failed(const ScriptedFileCalls::Fault& fault)
{
    if (fault.error == 0) {
        return false;
    }
    errno = fault.error;
    return true;
}

} // namespace

ScriptedFileCalls::Fault ScriptedFileCalls::enter(std::string name, int fd)
{
    const Call call{fd >= 0 ? onWhat(std::move(name), fd) : std::move(name), fd};
    log.push_back(call.name);
    return before ? before(call) : Fault{};
}

int ScriptedFileCalls::open(const char* path, int flags, unsigned mode)
{
    if (failed(enter("open"))) {
        return -1;
    }
#ifdef O_TMPFILE
    if (noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    return FileCalls::open(path, flags, mode);
}

std::ptrdiff_t ScriptedFileCalls::pread(int fd, void* bytes, std::size_t size, std::int64_t offset)
{
    if (failed(enter("pread", fd))) {
        return -1;
    }
    return FileCalls::pread(fd, bytes, size, offset);
}

std::ptrdiff_t ScriptedFileCalls::pwrite(int fd, const void* bytes, std::size_t size, std::int64_t offset)
{
    const Fault fault = enter("pwrite", fd);
    if (failed(fault)) {
        return -1;
    }
    if (fault.shortWrite && size > 1) {
        size /= 2;
    }
    return FileCalls::pwrite(fd, bytes, size, offset);
}

int ScriptedFileCalls::allocate(int fd, std::int64_t offset, std::int64_t size)
{
    const Fault fault = enter("allocate", fd);
    return fault.error != 0 ? fault.error : FileCalls::allocate(fd, offset, size);
}

int ScriptedFileCalls::ftruncate(int fd, std::int64_t size)
{
    if (failed(enter("ftruncate", fd))) {
        return -1;
    }
    return FileCalls::ftruncate(fd, size);
}

int ScriptedFileCalls::fsync(int fd)
{
    if (failed(enter("fsync", fd))) {
        return -1;
    }
    return FileCalls::fsync(fd);
}

int ScriptedFileCalls::linkOpenFile(int fd, const char* name)
{
    if (failed(enter("link"))) {
        return -1;
    }
    return FileCalls::linkOpenFile(fd, name);
}

int ScriptedFileCalls::rename(const char* from, const char* to)
{
    if (failed(enter("rename"))) {
        return -1;
    }
    return FileCalls::rename(from, to);
}

int ScriptedFileCalls::unlink(const char* path)
{
    if (failed(enter("unlink"))) {
        return -1;
    }
    return FileCalls::unlink(path);
}

int ScriptedFileCalls::flock(int fd, int operation)
{
    if (failed(enter("flock", fd))) {
        return -1;
    }
    if (noLocks) {
        errno = ENOLCK;
        return -1;
    }
    return FileCalls::flock(fd, operation);
}

void ScriptedFileCalls::pause(std::chrono::milliseconds length)
{
    enter("pause");
    if (!instantPauses) {
        FileCalls::pause(length);
    }
}

} // namespace rqpa::test
