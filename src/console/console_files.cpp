// The console's sequential text files. Reading follows the field rules of
// text_file.h, from regular files only. Written lines are kept until the
// close, which puts them in the old file's place whole (file_replacement.h):
// a failed or interrupted write leaves the old file as it was.

#include "console/console.h"

#include "console/number_format.h"
#include "console/file_links.h"
#include "console/open_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqpa {
namespace {

// How long a game waits for another's hold before it says so, and how long
// a game that no person watches waits at most.
constexpr std::chrono::milliseconds kTellWaitAfter{1000};
constexpr std::chrono::milliseconds kScriptedPatience{60000};
constexpr std::string_view kWaitingLine = "another game is writing the score record\u2026";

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
    if (replayFiles_ != nullptr) {
        openReplayed(name);
        return;
    }
    auto open = std::make_unique<OpenFile>();
    const std::filesystem::path path = folder_ / std::string(name);
    refuseForeignLinks(path);
    // Without waiting: a FIFO or a device named like the file is refused, not
    // waited on for good.
    const int fd = files_->open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        unreadFile(name, errorOf(errno, ConsoleError::PathFileAccess));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        unreadFile(name, ConsoleError::PathFileAccess);
    }
    keepFile(name, fd);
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
    if (folderFilesAhead_ && !held_) {
        playOnWithFolderFiles();
    }
    auto open = std::make_unique<OpenFile>();
    open->kind = OpenFile::Kind::Output;
    if (replayFiles_ != nullptr) {
        open->name = name;
        file_ = std::move(open);
        return;
    }
    // Only under a real hold can no other game's replacement be under way.
    const bool held = held_ && held_->name == name && held_->lock.holds();
    const std::filesystem::path path = folder_ / std::string(name);
    refuseForeignLinks(path);
    if (const int error = open->replacement.emplace(*files_).prepare(path, held)) {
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
    if (open->kind == OpenFile::Kind::Output && replayFiles_ != nullptr) {
        (*replayFiles_)[open->name] = std::move(open->lines);
    } else if (open->kind == OpenFile::Kind::Output) {
        if (const int error = open->replacement->commit(open->lines)) {
            fatal(errorOf(error, ConsoleError::DeviceIo));
        }
    }
}

Console::FileHold Console::holdFile(std::string_view name)
{
    if (held_) {
        fatal(ConsoleError::FileAlreadyOpen);
    }
    if (folderFilesAhead_ && !file_) {
        playOnWithFolderFiles();
    }
    if (replayFiles_ != nullptr) {
        // A replay's files are its own: no other game comes between.
        held_ = std::make_unique<HeldFile>(name, *files_);
        return FileHold(*this);
    }
    const std::filesystem::path path = folder_ / std::string(name);
    refuseForeignLinks(path);
    auto held = std::make_unique<HeldFile>(name, *files_);
    bool told = false;
    const auto waiting = [&](std::chrono::milliseconds waited) {
        // Keys typed meanwhile wait for the game; the player may leave.
        pumpKeys();
        if (waited >= kTellWaitAfter && !told) {
            told = true;
            device_.status(kWaitingLine);
        }
        return device_.interactive() || waited < kScriptedPatience;
    };
    const FileLock::Result result = held->lock.take(path, waiting);
    if (told) {
        device_.status({});
    }
    if (result == FileLock::Result::GaveUp) {
        // Another program kept it all along: a file in use is not this
        // game's to write.
        fatal(ConsoleError::PermissionDenied, "another program held the score record for a minute.");
    }
    held_ = std::move(held);
    return FileHold(*this);
}

void Console::releaseFile() { held_.reset(); }

void Console::refuseForeignLinks(const std::filesystem::path& path)
{
    if (checkLinks(path) != 0) {
        fatal(ConsoleError::PermissionDenied,
              "the score record is a link that another user left in a shared folder: it is not followed.");
    }
}

} // namespace rqpa
