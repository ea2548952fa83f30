#pragma once
// The console's file calls on the page, where the files live in the page's
// memory and the browser's storage keeps them (web_record.js). The record
// is stored at the game's own flushes: the new file's, and the rename that
// puts it in place; a failed store is the console's to report, like any
// failed write. Holding the record (the console's file lock) takes the
// page's lock on it, shared with every other page of the game in this
// browser, and reads the stored files again under it: what the game then
// reads, compares and writes is the latest, and no other page writes
// between.

#include "console/file_calls.h"

namespace rqpa {

class WebFileCalls final : public FileCalls {
public:
    // Stores every file in the browser's storage; a folder's flush has
    // nothing left to store after the rename, which stored it already.
    int fsync(int fd) override;
    int rename(const char* from, const char* to) override;
    // Waits for the page's lock on the stored record, held until `fd` is
    // closed, and reads the stored files again; -1 with ENOLCK where that
    // fails (the game goes on as it would alone).
    int flock(int fd, int operation) override;
};

} // namespace rqpa
