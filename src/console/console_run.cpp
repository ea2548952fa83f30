// What the console keeps of the run as it is played (console/run.h), and
// the files of a replay, which live in memory.

#include "console/console.h"
#include "console/open_file.h"

#include <sys/types.h>
#include <unistd.h>

namespace rqpa {

Key Console::taken(Key key)
{
    if (run_ != nullptr) {
        run_->append(runKeyLine({key, answering_, device_.now() - startedAt_, restOfLine_}));
    }
    return key;
}

LocalTime Console::readClock(ClockUse use)
{
    const LocalTime time = device_.localTime();
    if (run_ != nullptr) {
        run_->append(runClockLine({use, time}));
    }
    return time;
}

void Console::keepFile(std::string_view name, int fd)
{
    if (run_ == nullptr || keptFiles_.contains(name)) {
        return;
    }
    // The bytes as they are before the game reads a field of them; a read
    // at an offset leaves the file's own position where it was.
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < kMostFileBytes) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (count <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    run_->append(runFileLine(name, bytes));
    keptFiles_.emplace(std::string(name), std::string());
}

void Console::unreadFile(std::string_view name, ConsoleError error)
{
    if (run_ != nullptr && !keptFiles_.contains(name)) {
        run_->append(runFileErrorLine(name, errorMessage(error)));
        keptFiles_.emplace(std::string(name), std::string());
    }
    fatal(error);
}

void Console::playOnWithFolderFiles()
{
    folderFilesAhead_ = false;
    if (replayFiles_ == nullptr) {
        return;
    }
    // The run holds these files' bytes already: they are not kept twice.
    for (const RunFiles* files : {static_cast<const RunFiles*>(replayFiles_), replayFileErrors_}) {
        if (files != nullptr) {
            for (const auto& entry : *files) {
                keptFiles_.emplace(entry.first, std::string());
            }
        }
    }
    replayFiles_ = nullptr;
    replayFileErrors_ = nullptr;
}

void Console::openReplayed(std::string_view name)
{
    const auto found = replayFiles_->find(name);
    if (found == replayFiles_->end()) {
        if (replayFileErrors_ != nullptr) {
            if (const auto error = replayFileErrors_->find(name); error != replayFileErrors_->end()) {
                // The run could not read it either, and ended as it did.
                for (int kind = 0; kind <= static_cast<int>(ConsoleError::OutOfMemory); ++kind) {
                    if (errorMessage(static_cast<ConsoleError>(kind)) == error->second) {
                        fatal(static_cast<ConsoleError>(kind));
                    }
                }
                fatal(ConsoleError::PathFileAccess);
            }
        }
        // The run was cut short before the game read it: the replay ends.
        finish(Ending{0, {}, {}});
    }
    auto open = std::make_unique<OpenFile>();
    open->bytes = found->second;
    open->file = ::fmemopen(open->bytes.data(), open->bytes.size(), "rb");
    if (open->file == nullptr) {
        fatal(ConsoleError::OutOfMemory);
    }
    open->reader.emplace(open->file);
    file_ = std::move(open);
}

} // namespace rqpa
