#pragma once
// Replacing a whole file so that it is never lost: inside the console only.
//
// A link is followed to the file it names, which is replaced; the link stays
// (a link that another user left in a shared folder is not followed:
// file_links.h). The new contents go to a new file beside that one, which
// takes its mode, owner and group and is renamed over it once written and
// flushed: an atomic replacement. The new file has no name until the rename
// where the file system allows (an unnamed file, named at the last moment),
// so a kill before then leaves nothing behind; elsewhere, and in the moment
// between the naming and the rename, a kill leaves a hidden file of the
// game's own pattern (".name.rqpa-new-" and six letters), which a later
// replacement made under a real hold of the file (file_lock.h) removes once
// it is old, before it makes its own. Where no file can be made beside it
// (a folder the player may not write, a full disk), the new one could not
// keep the old one's owner or group (a record shared by a group), or the old
// one has other names (hard links) that a rename would leave behind, the old
// file is rewritten in place: room reserved first for the old contents, an
// end mark and a copy of the new ones; the copy written past the old end,
// behind the mark, where no read reaches; only then the new contents over
// the old in one write, which the reserved room keeps from being cut short;
// then a cut to the new length, then a flush. A failure before the last
// write leaves the old contents reading as they did, and a failure of it
// puts the covered bytes back; a kill after it leaves the new contents
// followed by bytes that the field rules never reach. A file that is not a
// regular file is never opened for writing.

#include "console/ending_signals.h"
#include "console/file_calls.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

class FileReplacement {
public:
    explicit FileReplacement(FileCalls& calls) : calls_(calls) {}
    // A replacement not committed leaves the old file as it was, and no
    // other file.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes ready to replace the file at `path`, which need not exist yet.
    // 0, or the error number of what stands in the way; a file that is
    // neither missing nor a regular file gives EISDIR or EINVAL. With
    // `sweep`, when no other replacement of the file can be under way (its
    // hold is this game's), the hidden files that killed replacements left
    // beside it are removed first.
    int prepare(const std::filesystem::path& path, bool sweep);

    // Puts `contents` in the file's place. 0, or the error number of what
    // failed; then the old file is whole, unless `replaced()`: the new
    // contents are whole in its place but could not be flushed to the disk.
    // Signals sent meanwhile take effect once it is done.
    int commit(std::string_view contents);
    bool replaced() const { return replaced_; }

private:
    enum class Way {
        Atomic,  // a new file renamed over the old one
        InPlace, // the old file rewritten
    };

    int findTarget(const std::filesystem::path& path);
    void sweepLeftovers();
    int makeNewFile();
    int keepOwnerAndMode();
    int nameNewFile();
    int replaceAtomically(std::string_view contents);
    int rewriteInPlace(std::string_view contents);
    int writeWhole(int fd, std::string_view bytes, std::int64_t offset);
    void discardNewFile();

    FileCalls& calls_;
    std::filesystem::path target_; // the file itself, links followed
    std::filesystem::path folder_;
    bool exists_ = false;
    unsigned ownerUid_ = 0;
    unsigned ownerGid_ = 0;
    unsigned mode_ = 0;
    int old_ = -1;      // the old file, open for reading and writing when it exists
    int fresh_ = -1;    // the new file, when there is one
    bool unnamed_ = false;
    std::string named_; // the new file's temporary name, while it has one
    std::optional<HeldSignals> held_; // while a named new file exists
    Way way_ = Way::Atomic;
    bool replaced_ = false;
};

} // namespace rqpa
