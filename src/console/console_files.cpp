// The console's sequential text files. Reading follows the field rules of
// text_file.h, from regular files only. Written lines are kept until the
// close, which puts them in the old file's place whole (file_replacement.h):
// a failed or interrupted write leaves the old file as it was.

#include "console/console.h"

#include "console/number_format.h"
#include "console/open_file.h"

#include <cerrno>
#include <cstdio>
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
    case EWOULDBLOCK: // a file that another program keeps in use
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
    // Without waiting: a FIFO or a device named like the file is refused, not
    // waited on for good.
    const int fd = files_->open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        fatal(errorOf(errno, ConsoleError::PathFileAccess));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fatal(ConsoleError::PathFileAccess);
    }
    open->file = ::fdopen(fd, "rb");
    if (open->file == nullptr) {
        ::close(fd);
        fatal(ConsoleError::DeviceIo);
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
    const bool held = held_ && held_->name == name;
    if (const int error = open->replacement.emplace(*files_).prepare(folder_ / std::string(name), held)) {
        fatal(errorOf(error, ConsoleError::PathFileAccess));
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
    file_->lines += text;
    file_->lines += "\r\n";
}

void Console::writeLine(float number) { writeLine(formatNumber(number)); }

void Console::close()
{
    if (!file_) {
        return;
    }
    std::unique_ptr<OpenFile> open = std::move(file_);
    if (open->kind == OpenFile::Kind::Output) {
        if (const int error = open->replacement->commit(open->lines)) {
            // New contents that could not be flushed are the device's
            // failure, whatever the error: the disk was not full.
            fatal(open->replacement->replaced() ? ConsoleError::DeviceIo : errorOf(error, ConsoleError::DeviceIo));
        }
    }
}

Console::FileHold Console::holdFile(std::string_view name)
{
    if (held_) {
        fatal(ConsoleError::FileAlreadyOpen);
    }
    auto held = std::make_unique<HeldFile>(name, *files_);
    if (held->lock.take(folder_ / std::string(name)) != 0) {
        // Another game kept it: a file in use is not this game's to write.
        fatal(ConsoleError::PermissionDenied);
    }
    held_ = std::move(held);
    return FileHold(*this);
}

void Console::releaseFile() { held_.reset(); }

} // namespace rqpa
