#include "console/file_replacement.h"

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

// The mode a created file gets: what open(2) gives a file made with 0666.
mode_t createdMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes every byte at the start of the file; 0 or the error number.
int writeWhole(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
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

// A hidden name beside the target that the game never reads.
std::string temporaryName(const fs::path& folder, const fs::path& target, unsigned salt)
{
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= (static_cast<std::uint64_t>(::getpid()) << 32) ^ (salt * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        suffix += kLetters[(mix >> 33) % kLetters.size()];
    }
    return (folder / ("." + target.filename().string() + "." + suffix)).string();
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
        ::unlink(named_.c_str());
        named_.clear();
    }
    if (fresh_ >= 0) {
        ::close(fresh_);
        fresh_ = -1;
    }
    unnamed_ = false;
    held_.reset();
}

int FileReplacement::prepare(const fs::path& path)
{
    target_ = path;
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

    if (exists_) {
        if (S_ISDIR(info.st_mode)) {
            return EISDIR;
        }
        if (!S_ISREG(info.st_mode)) {
            return EINVAL; // a FIFO or a device: never opened for writing
        }
        // A file the player may not write is not replaced either.
        old_ = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (old_ < 0) {
            return errno;
        }
        struct stat opened {};
        if (::fstat(old_, &opened) != 0) {
            return errno;
        }
        if (!S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
            return EINVAL; // changed while we looked
        }
        ownerUid_ = opened.st_uid;
        ownerGid_ = opened.st_gid;
        mode_ = opened.st_mode & 07777;
        if (opened.st_nlink > 1) {
            // A file of several names: a new file would take only one.
            way_ = Way::InPlace;
            return 0;
        }
    } else {
        mode_ = createdMode();
    }

    const int made = makeNewFile();
    if (made == EACCES || made == EPERM || made == EROFS) {
        // No file can be made beside it: a shared folder the player may
        // not write, where the file itself is writable.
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

int FileReplacement::makeNewFile()
{
#ifdef O_TMPFILE
    fresh_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
    std::string name = (folder_ / ("." + target_.filename().string() + ".XXXXXX")).string();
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
    const std::string link = "/proc/self/fd/" + std::to_string(fresh_);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = temporaryName(folder_, target_, static_cast<unsigned>(attempt));
        if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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
    const int error = way_ == Way::Atomic ? replaceAtomically(contents) : rewriteInPlace(contents);
    discardNewFile();
    return error;
}

int FileReplacement::replaceAtomically(std::string_view contents)
{
    if (const int error = writeWhole(fresh_, contents)) {
        return error;
    }
    if (::fsync(fresh_) != 0) {
        return errno;
    }
    if (const int error = nameNewFile()) {
        return error;
    }
    if (::rename(named_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    named_.clear();
    // Make the rename itself durable.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int FileReplacement::rewriteInPlace(std::string_view contents)
{
    // A write cut short by the file size limit would leave a mix of the two:
    // refuse it before a byte is written.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        contents.size() > limit.rlim_cur) {
        return EFBIG;
    }
    if (const int error = writeWhole(old_, contents)) {
        return error;
    }
    if (::ftruncate(old_, static_cast<off_t>(contents.size())) != 0) {
        return errno;
    }
    return ::fsync(old_) == 0 ? 0 : errno;
}

} // namespace rqpa
