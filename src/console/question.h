#pragma once
// What a question asks for, as the device is told it (Device::awaiting):
// the console tells it from the question's words and the screen it is
// asked on, so a device can offer the keys that answer it.

#include "console/device.h"
#include "console/screen.h"

#include <string_view>

namespace rqpa {

// The kind, and for a Choice the highest number listed (the choices are 1
// to it); 0 for the other kinds.
struct AskedFor {
    Awaited what = Awaited::Nothing;
    int choices = 0;
    bool operator==(const AskedFor&) const = default;
};

// A question in words opens with the verb of a question of yes or no ("Is
// this correct", "Do you have ..."); any other asks for words (a name).
AskedFor askedForText(std::string_view prompt);

// A question for a number, asked on row `row`, asks for one of a list when
// the rows above it end with a list numbered 1 to N, N at least 2: rows that
// open with their numbers and a colon ("3 or 4: Kick", "17: Finish"), blank
// rows among them allowed. Any other asks for a Number.
AskedFor askedForNumber(const Screen& screen, int row);

} // namespace rqpa
