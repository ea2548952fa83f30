// The console's sequential text files. Reading follows the field rules of
// text_file.h. Writing never touches the old file: the lines go to a new
// file in the same folder, which replaces the old one by a rename once it is
// completely written and flushed to the disk.

#include "console/console.h"

#include "console/number_format.h"
#include "console/open_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

ConsoleError errorOf(int error, ConsoleError otherwise)
{
    switch (error) {
    case ENOENT:
        return ConsoleError::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ConsoleError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ConsoleError::DiskFull;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ConsoleError::PathFileAccess;
    default:
        return otherwise;
    }
}

} // namespace

Console::~Console() = default;

void Console::openForInput(std::string_view name)
{
    if (file_) {
        fatal(ConsoleError::FileAlreadyOpen);
    }
    auto open = std::make_unique<OpenFile>();
    const std::filesystem::path path = folder_ / std::string(name);
    open->file = std::fopen(path.c_str(), "rb");
    if (open->file == nullptr) {
        fatal(errorOf(errno, ConsoleError::PathFileAccess));
    }
    struct stat info {};
    if (::fstat(::fileno(open->file), &info) != 0 || !S_ISREG(info.st_mode)) {
        fatal(ConsoleError::PathFileAccess);
    }
    open->reader.emplace(open->file);
    file_ = std::move(open);
}

void Console::openForOutput(std::string_view name)
{
    if (file_) {
        fatal(ConsoleError::FileAlreadyOpen);
    }
    auto open = std::make_unique<OpenFile>();
    open->kind = OpenFile::Kind::Output;
    open->target = folder_ / std::string(name);
    struct stat info {};
    if (::stat(open->target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            fatal(ConsoleError::PathFileAccess);
        }
        // The rename would replace a file we may not write: honour its mode.
        if (::access(open->target.c_str(), W_OK) != 0) {
            fatal(errorOf(errno, ConsoleError::PermissionDenied));
        }
    }
    std::string pattern = (folder_ / ("." + std::string(name) + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fatal(errorOf(errno, ConsoleError::PathFileAccess));
    }
    open->temporary = pattern;
    // The new record gets the old one's permissions, or the usual ones.
    const mode_t mode = ::stat(open->target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    open->file = ::fdopen(fd, "wb");
    if (open->file == nullptr) {
        ::close(fd);
        fatal(ConsoleError::DeviceIo);
    }
    file_ = std::move(open);
}

void Console::readField(std::string& text)
{
    if (!file_ || file_->kind != OpenFile::Kind::Input) {
        fatal(ConsoleError::BadFileMode);
    }
    auto field = file_->reader->readText();
    if (std::ferror(file_->file)) {
        fatal(ConsoleError::DeviceIo);
    }
    if (!field) {
        fatal(ConsoleError::InputPastEnd);
    }
    text = std::move(*field);
}

void Console::readField(float& number)
{
    if (!file_ || file_->kind != OpenFile::Kind::Input) {
        fatal(ConsoleError::BadFileMode);
    }
    const auto field = file_->reader->readNumber();
    if (std::ferror(file_->file)) {
        fatal(ConsoleError::DeviceIo);
    }
    if (!field) {
        fatal(ConsoleError::InputPastEnd);
    }
    const auto single = toSingle(*field);
    if (!single) {
        fatal(ConsoleError::Overflow);
    }
    number = *single;
}

void Console::writeLine(std::string_view text)
{
    if (!file_ || file_->kind != OpenFile::Kind::Output) {
        fatal(ConsoleError::BadFileMode);
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_->file) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_->file) != 2) {
        fatal(errorOf(errno, ConsoleError::DeviceIo));
    }
}

void Console::writeLine(float number) { writeLine(formatNumber(number)); }

void Console::close()
{
    if (!file_) {
        return;
    }
    std::unique_ptr<OpenFile> open = std::move(file_);
    if (open->kind == OpenFile::Kind::Input) {
        return;
    }
    errno = 0;
    const bool flushed = std::fflush(open->file) == 0 && ::fsync(::fileno(open->file)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(open->file) == 0;
    open->file = nullptr;
    if (!flushed || !closed) {
        fatal(errorOf(flushed ? errno : flushError, ConsoleError::DeviceIo));
    }
    if (::rename(open->temporary.c_str(), open->target.c_str()) != 0) {
        fatal(errorOf(errno, ConsoleError::DeviceIo));
    }
    open->temporary.clear();
    // Make the rename itself durable.
    const std::filesystem::path folder = open->target.parent_path().empty() ? "." : open->target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace rqpa
