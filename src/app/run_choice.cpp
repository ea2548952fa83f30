/*
 * Turns the command line's run choices into one object that can be played. prepare loads the run
 * to replay and opens the file to record to, and gives nothing once either fails. play then runs a
 * live game through the sink, or the loaded run through a ReplayDevice set over the real device.
 */
#include "app/run_choice.h"

#include "app/play.h"

#include <cstring>

namespace rqpa {

std::optional<RunChoice> RunChoice::prepare(const CommandLine& line, std::string_view program, std::FILE* err)
{
    RunChoice choice;
    choice.program_ = std::string(program);
    choice.err_ = err;
    choice.folder_ = line.scoreFolder;
    if (!line.replay.empty()) {
        // Loaded before the record file is opened, so a replay that fails leaves that file neither
        // made nor emptied.
        auto run = loadRun(line.replay);
        if (auto* error = std::get_if<RunError>(&run)) {
            // A link's text is long and no name: it is not repeated.
            const bool link = line.replay.find("#run=") != std::string::npos;
            std::fprintf(err, "%s: %s%s%s\n", choice.program_.c_str(), link ? "" : line.replay.c_str(),
                         link ? "" : ": ", error->message.c_str());
            return std::nullopt;
        }
        choice.run_ = std::move(std::get<Run>(run));
        choice.files_ = choice.run_->files;
    }
    if (!line.record.empty()) {
        int error = 0;
        choice.sink_ = RunFileSink::create(line.record, error);
        if (!choice.sink_) {
            std::fprintf(err, "%s: %s: %s\n", choice.program_.c_str(), line.record.c_str(), std::strerror(error));
            return std::nullopt;
        }
        choice.recordPath_ = line.record;
    }
    return choice;
}

int RunChoice::play(Device& device, ReplayDevice::Options options, Device** replayDevice)
{
    if (!run_) {
        const int status = playGame(device, folder_, {sink_.get(), nullptr});
        if (sink_ && sink_->failure() != 0) {
            std::fprintf(err_, "%s: the run could not be written to %s: %s\n", program_.c_str(), recordPath_.c_str(),
                         std::strerror(sink_->failure()));
        }
        return status;
    }
    // Set here and not in prepare: the object is moved on its way out of prepare, and a pointer to
    // its member would not follow.
    options.files = &files_;
    ReplayDevice replay(device, *run_, options);
    if (replayDevice != nullptr) {
        *replayDevice = &replay;
    }
    const int status = playGame(replay, folder_, {nullptr, &files_, &run_->fileErrors});
    // Copied out, since replay ends with this call.
    outcome_ = replay.outcome();
    if (replayDevice != nullptr) {
        *replayDevice = nullptr;
    }
    return status;
}

} // namespace rqpa
