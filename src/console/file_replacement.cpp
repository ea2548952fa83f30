#include "console/file_replacement.h"

#include "console/file_links.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;
// Names tried for the new file before giving up.
constexpr int kNameTries = 64;
// Looks at a file that another program keeps replacing before giving up.
constexpr int kLookTries = 16;
// A new file's name: the hidden prefix, the game's own mark, which no
// person's file of the prefix has, and as many letters as the system's own
// temporary names have.
constexpr std::string_view kNewFileMark = "rqpa-new-";
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
// A new file of the pattern this long untouched is no running game's: a
// game writes its own within moments of making it.
constexpr std::chrono::minutes kStaleAfter{10};
// The byte that ends the file for the field rules.
constexpr char kEndOfFileMark = 26;

// The mode a created file gets: what open(2) gives a file made with 0666.
mode_t createdMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// ".name.rqpa-new-" for the file `name`: every new file beside it begins so.
std::string hiddenPrefix(const fs::path& target)
{
    std::string prefix(1, '.');
    prefix.append(target.filename().string());
    prefix.push_back('.');
    prefix.append(kNewFileMark);
    return prefix;
}

// Whether `name` is one the replacement of `target` gives its new files.
bool isNewFileName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of(kNameLetters) == std::string_view::npos;
}

// A hidden name beside the target that the game never reads.
std::string temporaryName(const fs::path& folder, const fs::path& target, unsigned salt)
{
    auto mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= (static_cast<std::uint64_t>(::getpid()) << 32) ^ (salt * 0x9E3779B97F4A7C15ull);
    std::string name = hiddenPrefix(target);
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        name.push_back(kNameLetters[(mix >> 33) % kNameLetters.size()]);
    }
    return (folder / name).string();
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a file of a new file's name is a leftover of this player's that
// no game can be writing: a regular file of one name, theirs, and old.
bool isLeftover(const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid()) {
        return false;
    }
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - changed >= kStaleAfter;
}

} // namespace

FileReplacement::~FileReplacement()
{
    discardNewFile();
    if (old_ >= 0) {
        ::close(old_);
    }
}

void FileReplacement::discardNewFile()
{
    if (!named_.empty()) {
        calls_.unlink(named_.c_str());
        named_.clear();
    }
    if (fresh_ >= 0) {
        ::close(fresh_);
        fresh_ = -1;
    }
    unnamed_ = false;
    held_.reset();
}

int FileReplacement::writeWhole(int fd, std::string_view bytes, std::int64_t offset)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::ptrdiff_t n = calls_.pwrite(fd, bytes.data() + written, bytes.size() - written,
                                               offset + static_cast<std::int64_t>(written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int FileReplacement::findTarget(const fs::path& path)
{
    target_ = path;
    way_ = Way::Atomic;
    if (const int refused = checkLinks(path)) {
        return refused;
    }
    struct stat info {};
    for (int links = 0;; ++links) {
        if (::lstat(target_.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            exists_ = false;
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists_ = true;
            break;
        }
        if (links == kMaxLinks) {
            return ELOOP;
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(target_, error);
        if (error) {
            return error.value();
        }
        target_ = next.is_absolute() ? next : target_.parent_path() / next;
    }
    folder_ = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    if (!exists_) {
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL; // a FIFO or a device: never opened for writing
    }
    // A file the player may not write is not replaced either. Read too: a
    // rewrite in place keeps the bytes it covers.
    old_ = calls_.open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (old_ < 0) {
        return errno;
    }
    struct stat opened {};
    if (::fstat(old_, &opened) != 0) {
        return errno;
    }
    if (!S_ISREG(opened.st_mode) || !sameFile(opened, info)) {
        // Another program replaced it while we looked: look again.
        ::close(old_);
        old_ = -1;
        return EAGAIN;
    }
    ownerUid_ = opened.st_uid;
    ownerGid_ = opened.st_gid;
    mode_ = opened.st_mode & 07777;
    if (opened.st_nlink > 1) {
        // A file of several names: a new file would take only one.
        way_ = Way::InPlace;
    }
    return 0;
}

int FileReplacement::prepare(const fs::path& path, bool sweep)
{
    int found = EAGAIN;
    for (int look = 0; look < kLookTries && found == EAGAIN; ++look) {
        found = findTarget(path);
    }
    if (found != 0) {
        return found;
    }
    if (sweep) {
        sweepLeftovers();
    }
    if (way_ == Way::InPlace) {
        return 0;
    }
    if (!exists_) {
        mode_ = createdMode();
    }

    const int made = makeNewFile();
    if (made == EACCES || made == EPERM || made == EROFS || made == ENOSPC || made == EDQUOT) {
        // No file can be made beside it: a shared folder the player may
        // not write, where the file itself is writable, or a full disk,
        // where the file's own blocks are there already.
        if (!exists_) {
            return made;
        }
        way_ = Way::InPlace;
        return 0;
    }
    if (made != 0) {
        return made;
    }
    if (keepOwnerAndMode() != 0) {
        // The new file would belong to someone else: keep the old one.
        discardNewFile();
        if (!exists_) {
            return EPERM;
        }
        way_ = Way::InPlace;
        return 0;
    }
    way_ = Way::Atomic;
    return 0;
}

void FileReplacement::sweepLeftovers()
{
    // Every replacement of the file holds it, so under this game's hold
    // none is under way: a new file of the game's own pattern is one that a
    // killed game left. Only the player's own go, only regular files, and
    // only those left long enough that no game could still be writing one
    // (a game without the hold never sweeps).
    const std::string prefix = hiddenPrefix(target_);
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat info {};
        if (isNewFileName(name, prefix) && ::lstat(entry->path().c_str(), &info) == 0 && isLeftover(info)) {
            // A folder the player may not write keeps them: nothing is lost.
            calls_.unlink(entry->path().c_str());
        }
    }
}

int FileReplacement::makeNewFile()
{
#ifdef O_TMPFILE
    fresh_ = calls_.open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fresh_ >= 0) {
        // It is named at the end through its link in /proc, where there is one.
        struct stat link {};
        if (::stat(("/proc/self/fd/" + std::to_string(fresh_)).c_str(), &link) == 0) {
            unnamed_ = true;
            return 0;
        }
        ::close(fresh_);
        fresh_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno; // a named file could not be made either
    }
#endif
    // A named new file: a caught signal must not leave it behind.
    held_.emplace();
    std::string name = (folder_ / (hiddenPrefix(target_) + "XXXXXX")).string();
    fresh_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fresh_ < 0) {
        const int error = errno;
        held_.reset();
        return error;
    }
    named_ = name;
    return 0;
}

int FileReplacement::keepOwnerAndMode()
{
    struct stat made {};
    if (::fstat(fresh_, &made) != 0) {
        return errno;
    }
    if (exists_ && (made.st_uid != ownerUid_ || made.st_gid != ownerGid_)) {
        const uid_t uid = made.st_uid == ownerUid_ ? static_cast<uid_t>(-1) : ownerUid_;
        const gid_t gid = made.st_gid == ownerGid_ ? static_cast<gid_t>(-1) : ownerGid_;
        if (::fchown(fresh_, uid, gid) != 0) {
            return errno;
        }
    }
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fresh_, mode_) == 0 ? 0 : errno;
}

int FileReplacement::nameNewFile()
{
    if (!unnamed_) {
        return 0;
    }
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = temporaryName(folder_, target_, static_cast<unsigned>(attempt));
        if (calls_.linkOpenFile(fresh_, name.c_str()) == 0) {
            named_ = std::move(name);
            unnamed_ = false;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int FileReplacement::commit(std::string_view contents)
{
    // A signal sent now waits until the file is whole again.
    if (!held_) {
        held_.emplace();
    }
    replaced_ = false;
    int error = way_ == Way::Atomic ? replaceAtomically(contents) : rewriteInPlace(contents);
    if (way_ == Way::Atomic && !replaced_ && exists_ && (error == ENOSPC || error == EDQUOT)) {
        // The new file found no room: the old file's blocks take the
        // record instead, once the new one's are given back.
        discardNewFile();
        held_.emplace();
        way_ = Way::InPlace;
        error = rewriteInPlace(contents);
    }
    discardNewFile();
    return error;
}

int FileReplacement::replaceAtomically(std::string_view contents)
{
    if (const int error = writeWhole(fresh_, contents, 0)) {
        return error;
    }
    // The data on the disk before the name: a power cut after the rename
    // must find the new contents under it, not an empty file.
    if (calls_.fsync(fresh_) != 0) {
        return errno;
    }
    if (const int error = nameNewFile()) {
        return error;
    }
    if (calls_.rename(named_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    named_.clear();
    replaced_ = true;
    // Make the rename itself durable, as far as the folder lets itself be
    // flushed: best effort. The new file is in place whatever this gives,
    // and a power cut before the folder reaches the disk brings back the old
    // file, whole.
    const int folder = calls_.open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        calls_.fsync(folder);
        ::close(folder);
    }
    return 0;
}

int FileReplacement::rewriteInPlace(std::string_view contents)
{
    struct stat info {};
    if (::fstat(old_, &info) != 0) {
        return errno;
    }
    const auto oldSize = static_cast<std::int64_t>(info.st_size);
    const auto newSize = static_cast<std::int64_t>(contents.size());
    // The new record goes first past the old one's end, behind an end mark,
    // where no read reaches: then it is whole in the file before a byte of
    // the old one is covered.
    const std::int64_t room = oldSize + 1 + newSize;

    // A write cut short by the file size limit would leave a mix of the two:
    // refuse it before a byte is written.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(room) > limit.rlim_cur) {
        return EFBIG;
    }

    // The old bytes the new ones will cover, to put back if the write fails.
    std::string kept(static_cast<std::size_t>(std::min(oldSize, newSize)), '\0');
    for (std::size_t got = 0; got < kept.size();) {
        const std::ptrdiff_t n =
            calls_.pread(old_, kept.data() + got, kept.size() - got, static_cast<std::int64_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        got += static_cast<std::size_t>(n);
    }

    // Space for both first, so that no write finds the disk full: a record
    // and its copy fit in the block the old one has already, so a full disk
    // gives them room. A file system that cannot reserve space is written
    // all the same: a write that fails there is undone like any other. A
    // failed reservation may still have grown the file: it is cut back.
    int reserved = calls_.allocate(old_, 0, room);
    while (reserved == EINTR) {
        reserved = calls_.allocate(old_, 0, room);
    }
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS && reserved != EINVAL) {
        calls_.ftruncate(old_, oldSize);
        return reserved;
    }

    // The end mark and the copy past the old end. The old record reads as
    // it did whatever of them is written: the mark ends the file where it
    // ended, and what follows is never read.
    std::string copy(1, kEndOfFileMark);
    copy.append(contents);
    if (const int error = writeWhole(old_, copy, oldSize)) {
        calls_.ftruncate(old_, oldSize);
        return error;
    }

    // Into place: one write over bytes that are reserved and written, where
    // no lack of room can cut it short. Should it fail, the kept bytes go
    // back.
    if (const int error = writeWhole(old_, contents, 0)) {
        if (writeWhole(old_, kept, 0) == 0) {
            calls_.ftruncate(old_, oldSize);
            calls_.fsync(old_);
        }
        return error;
    }
    // The new contents are whole at the file's start: from here on every
    // read finds them, whatever the rest of the rewrite gives.
    replaced_ = true;
    // A cut that fails leaves old bytes and the copy after the new
    // contents, where the field rules never read: not worth a report.
    calls_.ftruncate(old_, newSize);
    // A failed flush is reported: the bytes may never reach the disk.
    return calls_.fsync(old_) == 0 ? 0 : errno;
}

} // namespace rqpa
