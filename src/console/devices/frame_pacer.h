#pragma once
// Paced output at a monitor's sixty frames a second, one frame period for
// every device (the terminal, the window, the web page): a paced frame that
// comes before its time is held back, and shown once its time has come or
// before the device blocks. The screen held is the console's, which
// outlives every call the console makes; a device makes its picture of it
// only when it shows it.
//
// The frames' times lie on one grid, each a period after the last one's, so
// neither the drawing nor a wake-up a little late adds to the period: the
// console's paced steps (one every kFrameInterval) are shown sixty a second.
// The wait that shows them (`waitForInput`) is the same for every device.
//
// A device that wakes only at the display's own frames (the web page) lets
// a frame come a little before its time: held back, it would wait a whole
// display frame, and the display would show the same picture twice. Such a
// frame is shown, and the grid moves to it, so the display's frames become
// the grid.

#include "console/device.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace rqpa {

// The period of the frames shown: a monitor's 60 Hz.
inline constexpr Duration kFramePeriod = std::chrono::duration_cast<Duration>(std::chrono::seconds(1)) / 60;

// What a paced device gives the wait that shows its held frames.
class PacedOutput {
public:
    // Takes what input has come (keys, a closed window); true when the wait
    // is over because of it.
    virtual bool inputCame() = 0;
    // The device's clock.
    virtual Instant clock() = 0;
    // Shows a frame held back (and tells the pacer, as every showing does).
    virtual void showHeld(const Screen& screen) = 0;
    // Sleeps until input may have come, or for `longest` at most (none: no
    // limit), without using the processor. `forInput`: the wait has no
    // deadline of its own, only input ends it.
    virtual void sleep(std::optional<Duration> longest, bool forInput) = 0;

protected:
    ~PacedOutput() = default;
};

class FramePacer {
public:
    // `early`: how long before its time a frame is shown all the same
    // (none: never before it).
    explicit FramePacer(Duration early = {}) : early_(early) {}

    // True when `screen`, presented at `now` for `moment`, is to be held
    // back rather than shown.
    bool holdBack(const Screen& screen, Moment moment, Instant now)
    {
        if (moment == Moment::Frame && now + early_ < nextAt_) {
            held_ = &screen;
            return true;
        }
        return false;
    }

    // The frame held back, once its time has come; none otherwise.
    const Screen* due(Instant now) const { return held_ != nullptr && now + early_ >= nextAt_ ? held_ : nullptr; }

    // When a wait until `deadline` must wake: sooner, for a frame held back.
    std::optional<Instant> wake(std::optional<Instant> deadline) const
    {
        if (held_ == nullptr) {
            return deadline;
        }
        return deadline ? std::min(*deadline, nextAt_) : nextAt_;
    }

    // A frame began to be shown at `at`; the one held back, if any, with it.
    // Shown in its period, the next frame's time is a period after this
    // one's; after a longer rest, or before its time (a frame never held,
    // or one let come early), a period after `at`.
    void shown(Instant at)
    {
        held_ = nullptr;
        const bool inItsPeriod = at >= nextAt_ && at < nextAt_ + kFramePeriod;
        nextAt_ = (inItsPeriod ? nextAt_ : at) + kFramePeriod;
    }

    // Nothing is held back any more: the screen is going away.
    void drop() { held_ = nullptr; }

    // The device's waitForInput: blocks until input comes or the clock
    // reaches `deadline` (none: until input), showing the frame held back
    // when its time comes. True, as Device::waitForInput.
    bool waitForInput(std::optional<Instant> deadline, PacedOutput& output)
    {
        for (;;) {
            if (output.inputCame()) {
                return true;
            }
            const Instant current = output.clock();
            if (const Screen* screen = due(current)) {
                output.showHeld(*screen);
            }
            if (deadline && current >= *deadline) {
                return true;
            }
            const std::optional<Instant> until = wake(deadline);
            output.sleep(until ? std::optional<Duration>(std::max(Duration{}, *until - current)) : std::nullopt,
                         !deadline);
        }
    }

private:
    Duration early_;
    const Screen* held_ = nullptr;
    Instant nextAt_{};
};

} // namespace rqpa
