#pragma once
// The small values that pass between the console and its devices: the
// device's clock, the time of day and the speaker's notes. Kept apart from
// device.h so that the console's own languages (the music parser) need not
// know about devices.

#include <chrono>

namespace rqpa {

using Duration = std::chrono::nanoseconds;
// The device's clock, which starts when the device does. Real devices run
// it from a steady clock; the stream and test devices run it virtually, so
// their waits take no real time. Only a name: the devices tell its time.
struct DeviceClock;
// A point on the device's clock. Apart from Duration, so that a deadline
// and a length cannot be taken for one another.
using Instant = std::chrono::time_point<DeviceClock, Duration>;

// One sound of the speaker: `frequency` Hz (0 is a rest) for `sounding`,
// then silence for the rest of `length`.
struct Note {
    double frequency = 0;
    Duration length{};
    Duration sounding{};
    friend bool operator==(const Note&, const Note&) = default;
};

// The wall-clock date and time of day where the player is.
struct LocalTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

} // namespace rqpa
