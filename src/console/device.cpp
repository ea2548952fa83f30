#include "console/device.h"

#include <algorithm>
#include <ctime>

namespace rqpa {

LocalTime systemLocalTime()
{
    const auto clock = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const auto sinceSecond = std::chrono::duration_cast<std::chrono::microseconds>(
        clock - std::chrono::system_clock::from_time_t(seconds));
    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    // to_time_t may round rather than truncate.
    time.microsecond = static_cast<int>(std::clamp<long long>(sinceSecond.count(), 0, 999999));
    return time;
}

} // namespace rqpa
