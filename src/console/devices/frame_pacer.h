#pragma once
// Paced output at no more than about 60 frames a second, for the devices
// that show each frame as one whole picture (the window, the web page): a
// paced frame that comes sooner than kFrameInterval after the last one shown
// is held back, and shown once its time has come or before the device
// blocks. The screen held is the console's, which outlives every call the
// console makes.

#include "console/device.h"

#include <algorithm>
#include <optional>

namespace rqpa {

class FramePacer {
public:
    // True when `screen`, presented at `now` for `moment`, is to be held
    // back rather than shown.
    bool holdBack(const Screen& screen, Moment moment, Instant now)
    {
        if (moment == Moment::Frame && now < nextAt_) {
            held_ = &screen;
            return true;
        }
        return false;
    }

    // The frame held back, once its time has come; none otherwise.
    const Screen* due(Instant now) const { return held_ != nullptr && now >= nextAt_ ? held_ : nullptr; }

    // When a wait until `deadline` must wake: sooner, for a frame held back.
    std::optional<Instant> wake(std::optional<Instant> deadline) const
    {
        if (held_ == nullptr) {
            return deadline;
        }
        return deadline ? std::min(*deadline, nextAt_) : nextAt_;
    }

    // A frame was shown at `now`; the one held back, if any, with it.
    void shown(Instant now)
    {
        held_ = nullptr;
        nextAt_ = now + kFrameInterval;
    }

    // Nothing is held back any more: the screen is going away.
    void drop() { held_ = nullptr; }

private:
    const Screen* held_ = nullptr;
    Instant nextAt_{};
};

} // namespace rqpa
