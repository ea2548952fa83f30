#pragma once
// The game's two small helpers over the console: chance and counted pauses.

#include "console/console.h"

namespace rqpa {

// A whole number from 1 to n: floor(random x n) + 1, never above n.
float roll(Console& console, int n);

// n empty passes; reads no key.
void idle(Console& console, long n);

} // namespace rqpa
