#pragma once
// What every executable does once it has its device: play one run.

#include "console/device.h"

namespace rqpa {

// Plays the game over `device` in the current directory and gives the exit
// status of the run.
int playGame(Device& device);

} // namespace rqpa
