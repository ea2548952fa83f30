#pragma once
// A run played back (console/run.h): a device over another device, whose
// keys and clock readings come from the run. The screen, the words and the
// sound go to the device underneath as the game makes them, so a replay
// looks and sounds as the run did on any device: the terminal, the window,
// the stream, a recording (devices/cast), the page.
//
// Keys are handed to the console at the wait each one answered, once the
// replay's clock reaches the moment the run took it: at the recorded pace,
// the clock runs with the device's own (times `speed`), and any key pressed
// on the device pauses it and the next goes on; without pacing it jumps
// from one step of the game to the next, so a whole run takes no real time.
// When the keys run out at a wait, the replay ends there (a run cut short
// by a kill ends at its last key), or hands the game over to the person at
// the device, who goes on from that wait (the page's resume).
//
// A replay writes no record: the console reads and writes the run's files
// in memory (ConsoleOptions::replayFiles), and at its end the replay says
// on a line of its own what the run earned.

#include "console/device.h"
#include "console/run.h"

#include <optional>
#include <string>

namespace rqpa {

class ReplayDevice final : public Device {
public:
    enum class Pace {
        Recorded, // the run's own pace, times `speed`; any key pauses
        None,     // no real time: the clock jumps from step to step
    };
    struct Options {
        Pace pace = Pace::Recorded;
        double speed = 1;
        // The device underneath reads its clock from this one (a recording's
        // terminal): it is then told of every step, to write what it held.
        bool deviceFollowsClock = false;
        // At the wait after the last key the person at the device goes on,
        // and nothing is shown or sounded before it: the screen of that wait
        // is the first presented.
        bool handOver = false;
        // Called once in a hand-over with `pastLastKeyOf`, as the run's last
        // key goes to the console (before the console keeps it): from there
        // on the game plays what the run never reached, a defeat's record
        // included, before any wait may come (the page's console then goes
        // on with the folder's files at their next update). A plain function,
        // so that the page's may wait there for its storage: the page's
        // waits unwind through the game's own functions alone.
        void (*pastLastKey)(void* of) = nullptr;
        void* pastLastKeyOf = nullptr;
        // The files the console plays the run with, to say at the end what
        // the run earned; none: nothing is said of the record.
        const RunFiles* files = nullptr;
    };

    // How the replay stands.
    enum class Outcome {
        Playing,
        Ended,      // the game ended as the run did
        CutShort,   // the keys ran out at a wait: the run was cut short there
        Left,       // the keys ran out where the player left the run
        Stopped,    // the person at the device ended the replay
        Astray,     // the game asked for what the run did not give: no run of this game
        HandedOver, // the person at the device plays on
    };

    ReplayDevice(Device& device, const Run& run, Options options);

    Outcome outcome() const { return outcome_; }
    // Whether a key of the device's paused the recorded pace.
    bool paused() const { return paused_; }
    // Another speed for the recorded pace, from now on (the page's Faster).
    void setSpeed(double speed);
    // What the end says of the run, once it has ended.
    const std::string& summary() const { return summary_; }

    void transcript(std::string_view bytes) override;
    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    void awaiting(Awaited what, int choices) override;
    std::optional<int> leaving() const override;
    Instant now() override;
    LocalTime localTime() override;
    void play(std::span<const Note> notes) override;
    bool interactive() const override;
    bool linesAsKeys() const override;
    bool showsTyping() const override { return device_.showsTyping(); }
    void status(std::string_view line) override { device_.status(line); }
    void end(const Ending& ending) override;

private:
    bool replaying() const { return outcome_ == Outcome::Playing; }
    // The next key answers the wait the console is at.
    bool keyWaiting() const;
    bool keyDue();
    Instant momentOf(const RunKey& key) const { return Instant{} + key.moment; }
    void stop(Outcome outcome, std::string why = {});
    void handOver();
    Outcome outOfKeys() const;
    void takeDeviceKeys();
    Instant deviceTimeOf(Instant replayTime) const;
    std::string earned(const Ending& ending) const;

    Device& device_;
    const Run& run_;
    Options options_;
    Outcome outcome_ = Outcome::Playing;
    std::string why_;
    std::string summary_;
    std::size_t nextKey_ = 0;
    std::size_t nextReading_ = 0;
    // Keys go to the console only at the wait they answered: the last one
    // it named is open, or the rest of a pause's line is taken.
    Awaited answering_ = Awaited::Nothing;
    int choices_ = 0;
    bool open_ = false;
    bool draining_ = false;
    // The replay's clock: virtual without pacing; with it, `base_` at the
    // device's `anchor_`, running from there unless paused.
    Instant virtual_{};
    Instant base_{};
    Instant anchor_{};
    bool paused_ = false;
    Duration handOffset_{}; // after the hand-over: the device's time minus the replay's
    const Screen* held_ = nullptr; // the screen not yet shown before a hand-over
};

} // namespace rqpa
