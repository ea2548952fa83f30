#pragma once
// What every executable does once it has its device: play one run.

#include "console/device.h"

namespace rqpa {

// Plays the game over `device` in the current directory and gives the exit
// status of the run.
int playGame(Device& device);

// The first thing every executable does, before any device or library
// starts: a write past the file size limit (ulimit -f) then fails, and the
// console reports "Disk full", instead of a signal ending the program at
// once with the terminal left raw (an audio library's buffers included).
void ignoreFileSizeSignal();

} // namespace rqpa
