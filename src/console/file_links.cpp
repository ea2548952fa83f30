#include "console/file_links.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

} // namespace

int checkLinks(const std::filesystem::path& path)
{
    std::filesystem::path at = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return 0; // what is there, or is not, the open reports
        }
        const std::filesystem::path folder = at.parent_path().empty() ? std::filesystem::path(".") : at.parent_path();
        struct stat shared {};
        if (::stat(folder.c_str(), &shared) == 0 && (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0 &&
            link.st_uid != ::geteuid() && link.st_uid != shared.st_uid) {
            return EACCES;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return 0;
        }
        at = next.is_absolute() ? next : folder / next;
    }
    return 0; // the open gives ELOOP
}

} // namespace rqpa
