// The pacing of the devices that show whole pictures (the window, the web
// page): sixty frames a second on the console's paced steps, whatever the
// drawing costs, and the one wait that shows the frames held back.

#include "console/devices/frame_pacer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;

// A paced device on a virtual clock: drawing a frame takes `drawing`, and
// every sleep wakes `late` after the time asked for, as a system timer does.
class PacedClock final : public PacedOutput {
public:
    PacedClock(FramePacer& pacer, Duration drawing, Duration late) : pacer_(pacer), drawing_(drawing), late_(late) {}

    // The device's present.
    void present(const Screen& screen, Moment moment)
    {
        if (!pacer_.holdBack(screen, moment, time)) {
            showHeld(screen);
        }
    }

    bool inputCame() override { return keyAt && time >= *keyAt; }
    Instant clock() override { return time; }
    void showHeld(const Screen& /*screen*/) override
    {
        const Instant at = time;
        shownAt.push_back(at);
        time += drawing_;
        pacer_.shown(at);
    }
    void sleep(std::optional<Duration> longest, bool forInput) override
    {
        sleptForInput.push_back(forInput);
        if (!longest) {
            ASSERT_TRUE(keyAt.has_value()) << "a wait with no end";
            time = std::max(time, *keyAt);
            return;
        }
        ASSERT_GT(longest->count(), 0) << "a sleep of no time is a spin";
        const Instant wakeAt = time + *longest + late_;
        time = keyAt && *keyAt >= time && *keyAt < wakeAt ? *keyAt : wakeAt;
    }

    Instant time{10s};
    std::optional<Instant> keyAt;
    std::vector<Instant> shownAt;
    std::vector<bool> sleptForInput;

private:
    FramePacer& pacer_;
    Duration drawing_;
    Duration late_;
};

// The console's flashing lines: a paced frame at every kFrameInterval of
// pacing, each followed by a wait until its paced time.
void flash(PacedClock& device, FramePacer& pacer, const Screen& screen, Duration length)
{
    Instant paceTarget = device.time;
    const Instant end = device.time + length;
    while (device.time < end) {
        paceTarget = std::max(paceTarget, device.time) + kFrameInterval;
        device.present(screen, Moment::Frame);
        pacer.waitForInput(paceTarget, device);
        ASSERT_GE(device.time, paceTarget) << "the wait returned before its deadline";
    }
}

TEST(FramePacerTest, SixtyFramesASecondWhateverTheDrawingCosts)
{
    struct Case {
        Duration drawing;
        Duration late;
    };
    // The devices' sleeps wake within a fraction of a millisecond.
    const Case cases[] = {
        {0ms, 0ms}, {3ms, 0ms}, {5ms, 100us}, {10ms, 300us}, {2ms, 500us}, {15ms, 200us},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        PacedClock device(pacer, c.drawing, c.late);
        const Screen screen;
        flash(device, pacer, screen, 10s);
        const auto& shown = device.shownAt;
        ASSERT_FALSE(shown.empty());
        const double seconds = std::chrono::duration<double>(shown.back() - shown.front()).count();
        const double perSecond = static_cast<double>(shown.size() - 1) / seconds;
        EXPECT_GE(perSecond, 59.0) << "drawing " << c.drawing.count() << " ns, late " << c.late.count() << " ns";
        EXPECT_LE(perSecond, 61.0) << "drawing " << c.drawing.count() << " ns, late " << c.late.count() << " ns";
        // Never ahead of the grid: the k-th frame after the first comes k
        // periods after it at the soonest, so no second holds more than 60.
        for (std::size_t k = 1; k < shown.size(); ++k) {
            ASSERT_GE(shown[k] - shown.front(), static_cast<long>(k) * kFramePeriod)
                << "frame " << k << ", drawing " << c.drawing.count() << " ns";
        }
    }
}

// After a rest the first frame shows at once, and the one after it waits a
// whole period: a rest earns no burst of frames.
TEST(FramePacerTest, ARestEarnsNoBurst)
{
    FramePacer pacer;
    PacedClock device(pacer, 0ms, 0ms);
    const Screen screen;
    device.present(screen, Moment::Frame);
    device.time += 2s;
    device.present(screen, Moment::Frame);
    ASSERT_EQ(device.shownAt.size(), 2U);
    EXPECT_EQ(device.shownAt[1], Instant{12s});
    device.present(screen, Moment::Frame);
    EXPECT_EQ(device.shownAt.size(), 2U) << "held back";
    EXPECT_EQ(pacer.wake(std::nullopt), Instant{12s} + kFramePeriod);
    EXPECT_EQ(pacer.due(Instant{12s} + kFramePeriod - 1ns), nullptr);
    EXPECT_EQ(pacer.due(Instant{12s} + kFramePeriod), &screen);
}

// A frame before the console blocks is never held; a wait for input shows
// the frame held back at its time, then sleeps for the input alone.
TEST(FramePacerTest, TheWaitShowsTheHeldFrameThenSleepsForInput)
{
    struct Case {
        Moment moment;
        std::size_t shownAtOnce;
    };
    const Case cases[] = {{Moment::Frame, 1}, {Moment::Wait, 2}, {Moment::Discard, 2}};
    for (const Case& c : cases) {
        FramePacer pacer;
        PacedClock device(pacer, 0ms, 0ms);
        const Screen screen;
        device.present(screen, Moment::Frame);
        device.time += 5ms;
        device.present(screen, c.moment);
        EXPECT_EQ(device.shownAt.size(), c.shownAtOnce);
        device.keyAt = Instant{11s};
        EXPECT_TRUE(pacer.waitForInput(std::nullopt, device));
        EXPECT_EQ(device.time, Instant{11s});
        ASSERT_EQ(device.shownAt.size(), 2U);
        if (c.moment == Moment::Frame) {
            EXPECT_EQ(device.shownAt[1], Instant{10s} + kFramePeriod) << "the held frame at its time";
            EXPECT_EQ(device.sleptForInput, (std::vector<bool>{true, true}));
        } else {
            EXPECT_EQ(device.shownAt[1], Instant{10s} + 5ms);
            EXPECT_EQ(device.sleptForInput, (std::vector<bool>{true}));
        }
    }
}

TEST(FramePacerTest, InputEndsTheWaitBeforeItsDeadline)
{
    FramePacer pacer;
    PacedClock device(pacer, 0ms, 0ms);
    device.keyAt = Instant{10s} + 30ms;
    EXPECT_TRUE(pacer.waitForInput(Instant{11s}, device));
    EXPECT_EQ(device.time, Instant{10s} + 30ms);
    EXPECT_TRUE(device.shownAt.empty());
}

// The web page's waits: a sleep ends at one of the display's frames, which
// come a period apart, each callback a little after its frame begins: the
// first less than `early` before the sleep's end, or at once where the end
// is already that near. The clock then reads at least that end, as the web
// device's does.
class DisplayFrames final : public PacedOutput {
public:
    DisplayFrames(FramePacer& pacer, Duration early) : pacer_(pacer), early_(early) {}

    void present(const Screen& screen, Moment moment)
    {
        if (!pacer_.holdBack(screen, moment, time)) {
            showHeld(screen);
        }
    }

    bool inputCame() override { return false; }
    Instant clock() override { return time; }
    void showHeld(const Screen& /*screen*/) override
    {
        shownInFrame.push_back(frame_);
        pacer_.shown(time);
    }
    void sleep(std::optional<Duration> longest, bool /*forInput*/) override
    {
        ASSERT_TRUE(longest.has_value()) << "a wait with no end";
        const Instant end = time + *longest;
        if (time < end - early_) {
            do {
                ++frame_;
            } while (frameAt(frame_) < end - early_);
        }
        time = std::max(frameAt(frame_), end);
    }

    Instant time = frameAt(0);
    // The display frame each frame shown came at.
    std::vector<long> shownInFrame;

private:
    static Instant frameAt(long frame)
    {
        // How late after its frame's start each callback runs, in turn.
        constexpr std::array<std::chrono::microseconds, 7> kLate{100us, 800us, 300us, 0us, 600us, 200us, 700us};
        return Instant{10s} + frame * kFramePeriod + kLate[static_cast<std::size_t>(frame) % kLate.size()];
    }

    FramePacer& pacer_;
    Duration early_;
    long frame_ = 0;
};

// The console's flashing lines, on its own rule: a paced step every
// kFrameInterval, the steps' times kept as long as the game is less than a
// step behind them, and each followed by a wait until its time. Each
// display frame shows one new frame, and the game keeps its own pace, a
// step a kFrameInterval, not the display's.
TEST(FramePacerTest, AtTheDisplaysFramesEachShowsOneNewFrameAtTheGamesPace)
{
    FramePacer pacer(4ms);
    DisplayFrames device(pacer, 4ms);
    const Screen screen;
    Instant paceTarget = device.time;
    const Instant end = device.time + 10s;
    long steps = 0;
    while (device.time < end) {
        if (device.time - paceTarget >= kFrameInterval) {
            paceTarget = device.time;
        }
        paceTarget += kFrameInterval;
        ++steps;
        device.present(screen, Moment::Frame);
        pacer.waitForInput(paceTarget, device);
    }
    EXPECT_NEAR(steps, 10s / kFrameInterval, 1);
    const std::vector<long>& shown = device.shownInFrame;
    ASSERT_GT(shown.size(), 590U);
    for (std::size_t k = 1; k < shown.size(); ++k) {
        ASSERT_EQ(shown[k], shown[k - 1] + 1) << "frame " << k << " of " << shown.size();
    }
}

} // namespace
} // namespace rqpa
