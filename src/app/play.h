#pragma once
// What every executable does once it has its device: play one run, and end
// the process as the run ended.

#include "console/device.h"
#include "console/run.h"

#include <filesystem>

namespace rqpa {

struct PlayOptions {
    // Where the run is written as it is played (console/run.h), or nowhere.
    RunSink* recording = nullptr;
    // A replay's files, which the game reads and writes instead of the
    // folder's; none: the folder's.
    RunFiles* replayFiles = nullptr;
    const RunFiles* replayFileErrors = nullptr;
};

// Plays the game over `device`, with the score record in `folder`, and gives
// the exit status of the run.
int playGame(Device& device, const std::filesystem::path& folder = ".", PlayOptions options = {});

// The first thing every executable does, before any device or library
// starts: a write past the file size limit (ulimit -f) then fails, and the
// console reports "Disk full", instead of a signal ending the program at
// once with the terminal left raw (an audio library's buffers included).
void ignoreFileSizeSignal();

// The last thing every executable does, once its device is gone and the
// screen given back: a run ended by a signal (128 + its number, 130 for
// Ctrl-C, 131 for Ctrl-\) ends the process by that signal, without a core
// file, so that a shell or a script that started the game learns it was
// interrupted. Any other status comes back for main to return.
int endProcess(int status);

} // namespace rqpa
