/*
 * Puts the browser's storage and lock behind the console's file calls; the game waits in each call
 * until the page's promise settles, and a failure there becomes -1 with errno set.
 */
#include "app/web_file_calls.h"

#include <emscripten.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace rqpa {
namespace {

// Each gives 0, or 1 where the browser failed.
EM_ASYNC_JS(int, webStoreFiles, (), { return (await rqpaPage.storeRecord()) ? 0 : 1; });
EM_ASYNC_JS(int, webHoldRecord, (int fd), { return (await rqpaPage.holdRecord(fd)) ? 0 : 1; });

} // namespace

int WebFileCalls::fsync(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return -1;
    }
    if (S_ISDIR(file.st_mode)) {
        return 0;
    }
    if (webStoreFiles() != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int WebFileCalls::rename(const char* from, const char* to)
{
    if (FileCalls::rename(from, to) != 0) {
        return -1;
    }
    // The rename has already taken effect by now, so -1 here means that it was not stored.
    if (webStoreFiles() != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int WebFileCalls::flock(int fd, int operation)
{
    // Requests without LOCK_EX, such as LOCK_UN, go to the base class.
    if ((operation & LOCK_EX) == 0) {
        return FileCalls::flock(fd, operation);
    }
    if (webHoldRecord(fd) != 0) {
        errno = ENOLCK;
        return -1;
    }
    return 0;
}

} // namespace rqpa
