#pragma once
// A device that paces frames as the terminal device does (FramePacer, on
// the console's virtual clock, so that no real time passes) and hands each
// frame it shows, made by the terminal's frame composer, to a function.

#include "console/device.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/terminal/frame_composer.h"

#include <functional>
#include <utility>

namespace rqpa::bench {

class PacedFrames final : public Device {
public:
    // `shown` is called with each frame shown and its time; the time spent
    // making the frame is counted in composeTime().
    using Shown = std::function<void(const TerminalFrame&, Instant)>;
    explicit PacedFrames(Shown shown) : shown_(std::move(shown)) {}

    void transcript(std::string_view) override {}
    void present(const Screen& screen, Moment moment) override
    {
        if (!pacer_.holdBack(screen, moment, now_)) {
            show(screen, moment == Moment::Wait && !screen.geometry().graphics());
        }
    }
    std::optional<Key> pollKey() override { return std::nullopt; }
    bool waitForInput(std::optional<Instant> deadline) override
    {
        if (const Screen* held = pacer_.due(now_)) {
            show(*held, false);
        }
        const std::optional<Instant> until = pacer_.wake(deadline);
        if (until && *until > now_) {
            now_ = *until;
        }
        return deadline.has_value();
    }
    Instant now() override { return now_; }
    LocalTime localTime() override { return {2026, 12, 23, 14, 30, 15, 250000}; }
    void play(std::span<const Note>) override {}
    bool interactive() const override { return true; }
    void end(const Ending&) override {}

    // The frame held back goes out, as before the device blocks.
    void flush()
    {
        if (const Screen* held = pacer_.due(Instant::max())) {
            show(*held, false);
        }
    }

    // The processor time of this thread spent making frames.
    std::chrono::nanoseconds composeTime() const { return composeTime_; }
    void resetComposeTime() { composeTime_ = {}; }

private:
    static std::chrono::nanoseconds threadTime()
    {
        timespec clock{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &clock);
        return std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec);
    }

    void show(const Screen& screen, bool showCursor)
    {
        const auto before = threadTime();
        frame_ = composer_.compose(screen, showCursor);
        composeTime_ += threadTime() - before;
        pacer_.shown(now_);
        shown_(frame_, now_);
    }

    Shown shown_;
    FramePacer pacer_;
    FrameComposer composer_;
    TerminalFrame frame_;
    Instant now_{};
    std::chrono::nanoseconds composeTime_{};
};

} // namespace rqpa::bench
