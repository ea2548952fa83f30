#pragma once
// Replacing a whole file so that it is never lost: inside the console only.
//
// A link is followed to the file it names, which is replaced; the link stays.
// The new contents go to a new file beside that one, which takes its mode,
// owner and group and is renamed over it once written and flushed: an
// atomic replacement. The new file has no name until the rename where the
// file system allows (an unnamed file, named at the last moment), so a kill
// before then leaves nothing behind. Where no file can be made beside it
// (a folder the player may not write), the new one could not keep the old
// one's owner or group (a record shared by a group), or the old one has
// other names (hard links) that a rename would leave behind, the old file is
// rewritten in place: the whole new contents in one write at its start, then
// a cut to the new length, then a flush. A kill between the write and the
// cut leaves the new contents followed by old bytes that the field rules
// never reach. A file that is not a regular file is never opened for writing.

#include "console/ending_signals.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

class FileReplacement {
public:
    enum class Way {
        Atomic,  // a new file renamed over the old one
        InPlace, // the old file rewritten
    };

    FileReplacement() = default;
    // A replacement not committed leaves the old file as it was, and no
    // other file.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes ready to replace the file at `path`, which need not exist yet.
    // 0, or the error number of what stands in the way; a file that is
    // neither missing nor a regular file gives EISDIR or EINVAL.
    int prepare(const std::filesystem::path& path);

    // Puts `contents` in the file's place. 0, or the error number of what
    // failed, with the old file whole. Signals sent meanwhile take effect
    // once it is done.
    int commit(std::string_view contents);

    Way way() const { return way_; }

private:
    int makeNewFile();
    int keepOwnerAndMode();
    int nameNewFile();
    int replaceAtomically(std::string_view contents);
    int rewriteInPlace(std::string_view contents);
    void discardNewFile();

    std::filesystem::path target_; // the file itself, links followed
    std::filesystem::path folder_;
    bool exists_ = false;
    unsigned ownerUid_ = 0;
    unsigned ownerGid_ = 0;
    unsigned mode_ = 0;
    int old_ = -1;      // the old file, open for writing when it exists
    int fresh_ = -1;    // the new file, when there is one
    bool unnamed_ = false;
    std::string named_; // the new file's temporary name, while it has one
    std::optional<HeldSignals> held_; // while a named new file exists
    Way way_ = Way::Atomic;
};

} // namespace rqpa
