#pragma once
// The console's file calls as a test scripts them (ConsoleOptions::files):
// every call is noted, and a hook called before each may fail it, cut a
// write short, hold the game at that step, slow it or send a signal. The
// calls not failed are the real ones.

#include "console/file_calls.h"

#include <functional>
#include <string>
#include <vector>

namespace rqpa::test {

class ScriptedFileCalls : public FileCalls {
public:
    // What a call is, as the log and the hook name it: the call's name, and
    // for a call on an open file " file" or " folder" after it ("pwrite
    // file", "fsync folder"); "open", "link", "rename", "unlink", "pause".
    struct Call {
        std::string name;
        int fd = -1;
    };
    // What the hook makes of a call.
    struct Fault {
        int error = 0;          // fails it with this error number
        bool shortWrite = false; // a write: half of it (at least a byte) only
    };

    std::function<Fault(const Call&)> before;
    // Without a real wait between tries for a held file: a test of the
    // patience takes no time.
    bool instantPauses = false;
    // A file system without locks (NFS without its lock manager): every
    // flock fails with ENOLCK.
    bool noLocks = false;
    // ...and without unnamed files: an open with O_TMPFILE fails with
    // EOPNOTSUPP.
    bool noUnnamedFiles = false;
    std::vector<std::string> log;

    int open(const char* path, int flags, unsigned mode) override;
    std::ptrdiff_t pread(int fd, void* bytes, std::size_t size, std::int64_t offset) override;
    std::ptrdiff_t pwrite(int fd, const void* bytes, std::size_t size, std::int64_t offset) override;
    int allocate(int fd, std::int64_t offset, std::int64_t size) override;
    int ftruncate(int fd, std::int64_t size) override;
    int fsync(int fd) override;
    int linkOpenFile(int fd, const char* name) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int flock(int fd, int operation) override;
    void pause(std::chrono::milliseconds length) override;

private:
    // Notes the call and asks the hook.
    Fault enter(std::string name, int fd = -1);
};

} // namespace rqpa::test
