#pragma once
// What the command line says of runs (--record, --replay), made ready
// before the device is: a file that cannot be made, or a run that cannot
// be played, is told in one line before the terminal or the window is
// touched.

#include "app/command_line.h"
#include "app/run_files.h"
#include "console/devices/replay/replay_device.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace rqpa {

class RunChoice {
public:
    // None after the line on `err` that says what is wrong: the caller ends
    // with status 1 and nothing written.
    static std::optional<RunChoice> prepare(const CommandLine& line, std::string_view program, std::FILE* err);

    bool replaying() const { return run_.has_value(); }
    const Run& run() const { return *run_; }

    // A new game over `device`, recorded where the command line said; or,
    // replaying, the run played back over it with `options` (the files are
    // the replay's own), with `replayDevice` pointed at the replay while it
    // plays. The status of the run.
    int play(Device& device, ReplayDevice::Options options = {}, Device** replayDevice = nullptr);
    // How the replay ended, once it has.
    ReplayDevice::Outcome outcome() const { return outcome_; }

private:
    RunChoice() = default;

    std::string program_;
    std::string folder_ = ".";
    std::string recordPath_;
    std::unique_ptr<RunFileSink> sink_;
    std::optional<Run> run_;
    RunFiles files_;
    ReplayDevice::Outcome outcome_ = ReplayDevice::Outcome::Playing;
    std::FILE* err_ = nullptr;
};

} // namespace rqpa
