#pragma once
// The device of the tests: scripted keys, a virtual clock, a fixed time of
// day and date, and a record of everything the console handed it.

#include "console/console.h"
#include "console/device.h"
#include "console/speaker.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {

// A point on the device's clock as a failed check shows it: the time since
// the device started.
inline void PrintTo(Instant at, std::ostream* out) { *out << at.time_since_epoch().count() << " ns"; }

} // namespace rqpa

namespace rqpa::test {

class TestDevice : public Device {
public:
    struct Frame {
        Moment moment;
        std::uint64_t version;
        Instant at;
    };
    struct PlayedNote {
        Note note;
        Instant queuedAt;
    };
    // What the console said it waits for, with the frames presented then.
    struct Awaiting {
        Awaited what;
        int choices;
        std::size_t framesBefore;
    };

    // Keys, in the order they will arrive.
    void type(std::string_view bytes);
    void press(Key key);
    // A typed line: its bytes, then Enter.
    void answer(std::string_view line);
    // A key that arrives only once the console blocks waiting for one.
    void pressLater(Key key);
    std::size_t keysLeft() const { return keys_.size() + later_.size(); }
    // The player leaves (closes the window) when the clock reaches `at`, or
    // at the first wait for a key that finds none, whichever is first; the
    // console is then told `status`.
    void leaveAt(Instant at, int status = 0);

    LocalTime time{2026, 12, 23, 14, 30, 15, 250000};
    bool isInteractive = false;
    bool lineKeys = false;
    // Time that passes at every look at the clock, as the game's own work
    // takes time between its paced steps on a real device.
    Duration workTime{};
    // How late a wait with a deadline ends, as a real timer wakes a little
    // after its time.
    Duration wakeLate{};
    // The speaker the notes go to after they are recorded, as on every
    // device: silent unless a test gives it another.
    std::unique_ptr<Speaker> speaker = std::make_unique<SilentSpeaker>();
    // Called on every present, with the screen as it is then.
    std::function<void(const Screen&, Moment)> onPresent;

    const std::string& transcriptText() const { return transcript_; }
    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<PlayedNote>& notes() const { return notes_; }
    const std::vector<Awaiting>& awaited() const { return awaited_; }
    const std::optional<Ending>& ending() const { return ending_; }
    // The status lines told, in order (an empty one takes the last away).
    const std::vector<std::string>& statuses() const { return statuses_; }

    // Device
    void transcript(std::string_view bytes) override;
    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    void awaiting(Awaited what, int choices) override { awaited_.push_back({what, choices, frames_.size()}); }
    Instant now() override
    {
        now_ += workTime;
        return now_;
    }
    LocalTime localTime() override { return time; }
    void play(std::span<const Note> notes) override;
    bool interactive() const override { return isInteractive; }
    bool linesAsKeys() const override { return lineKeys; }
    std::optional<int> leaving() const override;
    void status(std::string_view line) override { statuses_.emplace_back(line); }
    void end(const Ending& ending) override;

private:
    std::vector<std::string> statuses_;
    std::deque<Key> keys_;
    std::deque<Key> later_;
    Instant now_{};
    std::optional<Instant> leaveAt_;
    int leaveStatus_ = 0;
    std::string transcript_;
    std::vector<Frame> frames_;
    std::vector<PlayedNote> notes_;
    std::vector<Awaiting> awaited_;
    std::optional<Ending> ending_;
};

// A random source that gives the values it is fed, then a fixed sequence.
class FedRandom : public RandomSource {
public:
    void seed(std::uint32_t) override {}
    float next() override;
    // The value that makes roll(n) give `result`.
    void feedRoll(int n, int result);
    void feed(float value) { values_.push_back(value); }
    std::size_t drawn() const { return drawn_; }
    std::size_t left() const { return values_.size(); }

private:
    std::deque<float> values_;
    std::size_t drawn_ = 0;
    std::mt19937 fallback_{12345};
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// The names of what a folder holds, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);
// Sets the times of `path` (of a link itself) back by `age`: a file left so
// long ago.
bool ageBy(const std::filesystem::path& path, std::chrono::seconds age);

// Runs `body` and gives the status the console ended with, or -1 when the
// body returned without an end.
int runToEnd(const std::function<void()>& body);

} // namespace rqpa::test
