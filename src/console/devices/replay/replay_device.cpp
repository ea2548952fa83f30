#include "console/devices/replay/replay_device.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rqpa {
namespace {

Duration scaled(Duration length, double factor)
{
    return Duration(static_cast<Duration::rep>(std::llround(static_cast<double>(length.count()) * factor)));
}

std::string_view nameOf(Awaited wait)
{
    switch (wait) {
    case Awaited::Nothing:
        return "nothing";
    case Awaited::AnyKey:
        return "any key";
    case Awaited::YesNo:
        return "yes or no";
    case Awaited::Text:
        return "a typed answer";
    case Awaited::Number:
        return "a number";
    case Awaited::Choice:
        return "a numbered choice";
    }
    return "a key";
}

} // namespace

ReplayDevice::ReplayDevice(Device& device, const Run& run, Options options)
    : device_(device), run_(run), options_(options)
{
    options_.speed = std::clamp(options_.speed, 0.01, 1e6);
    anchor_ = device_.now();
}

void ReplayDevice::setSpeed(double speed)
{
    if (!paused_) {
        base_ = now();
        anchor_ = device_.now();
    }
    options_.speed = std::clamp(speed, 0.01, 1e6);
}

void ReplayDevice::transcript(std::string_view bytes) { device_.transcript(bytes); }

void ReplayDevice::present(const Screen& screen, Moment moment)
{
    if (options_.handOver && replaying()) {
        held_ = &screen;
        return;
    }
    device_.present(screen, moment);
}

bool ReplayDevice::keyWaiting() const
{
    if (!replaying() || paused_ || nextKey_ == run_.keys.size()) {
        return false;
    }
    const RunKey& key = run_.keys[nextKey_];
    return key.wait == answering_ && (draining_ ? key.restOfLine : open_ && !key.restOfLine);
}

bool ReplayDevice::keyDue() { return keyWaiting() && now() >= momentOf(run_.keys[nextKey_]); }

std::optional<Key> ReplayDevice::pollKey()
{
    if (outcome_ == Outcome::HandedOver) {
        return device_.pollKey();
    }
    takeDeviceKeys();
    if (!keyDue()) {
        return std::nullopt;
    }
    const Key key = run_.keys[nextKey_++].key;
    if (options_.handOver && nextKey_ == run_.keys.size() && options_.pastLastKey != nullptr) {
        options_.pastLastKey(options_.pastLastKeyOf);
    }
    return key;
}

void ReplayDevice::takeDeviceKeys()
{
    if (options_.pace != Pace::Recorded || !replaying()) {
        return;
    }
    // Any key pauses, and the next goes on.
    while (device_.pollKey()) {
        if (paused_) {
            anchor_ = device_.now();
        } else {
            base_ = now();
        }
        paused_ = !paused_;
    }
}

Instant ReplayDevice::deviceTimeOf(Instant replayTime) const
{
    return anchor_ + scaled(replayTime - base_, 1 / options_.speed);
}

bool ReplayDevice::waitForInput(std::optional<Instant> deadline)
{
    if (outcome_ == Outcome::HandedOver) {
        return device_.waitForInput(deadline ? std::optional<Instant>(*deadline + handOffset_) : std::nullopt);
    }
    for (;;) {
        if (!replaying() || device_.leaving()) {
            return true;
        }
        takeDeviceKeys();
        if (paused_) {
            if (!device_.waitForInput(std::nullopt)) {
                // No key will come to go on with: go on now.
                paused_ = false;
                anchor_ = device_.now();
            }
            continue;
        }
        const Instant time = now();
        if (keyDue() || (deadline && time >= *deadline)) {
            return true;
        }
        std::optional<Instant> until = deadline;
        if (keyWaiting()) {
            until = std::min(until.value_or(Instant::max()), momentOf(run_.keys[nextKey_]));
        }
        if (!until) {
            if (options_.handOver && open_ && nextKey_ == run_.keys.size()) {
                // The keys ran out inside an answer: the person at the
                // device types the rest of it.
                handOver();
                device_.awaiting(answering_, choices_);
                return true;
            }
            // Blocked for a key the run does not hold for this wait.
            stop(nextKey_ < run_.keys.size() ? Outcome::Astray : outOfKeys());
            return true;
        }
        if (options_.pace == Pace::None) {
            virtual_ = std::max(virtual_, *until);
            if (options_.deviceFollowsClock) {
                device_.waitForInput(virtual_);
            }
            return true;
        }
        device_.waitForInput(deviceTimeOf(*until));
    }
}

void ReplayDevice::awaiting(Awaited what, int choices)
{
    if (outcome_ == Outcome::HandedOver) {
        device_.awaiting(what, choices);
        return;
    }
    if (!replaying()) {
        return;
    }
    draining_ = false;
    if (what == Awaited::Nothing) {
        // The console has its key or its answer; keys come again at the
        // next wait, but for the rest of the line a pause took its key from
        // where keys come as lines (Console::waitForKey).
        draining_ = open_ && answering_ == Awaited::AnyKey;
        open_ = false;
        return;
    }
    open_ = true;
    answering_ = what;
    choices_ = choices;
    if (nextKey_ == run_.keys.size()) {
        if (options_.handOver) {
            handOver();
            device_.awaiting(what, choices);
        } else {
            stop(outOfKeys());
        }
    } else if (run_.keys[nextKey_].wait != what || run_.keys[nextKey_].restOfLine) {
        stop(Outcome::Astray, "the game waits for " + std::string(nameOf(what)) + " where the run's key " +
                                  std::to_string(nextKey_ + 1) + " answers " +
                                  std::string(nameOf(run_.keys[nextKey_].wait)));
    }
}

ReplayDevice::Outcome ReplayDevice::outOfKeys() const
{
    // A run that ended after its last key ended where the player left it
    // (or the input did); one without its end was cut short.
    return run_.endStatus ? Outcome::Left : Outcome::CutShort;
}

void ReplayDevice::handOver()
{
    const Instant replayTime = now();
    outcome_ = Outcome::HandedOver;
    handOffset_ = device_.now() - replayTime;
    if (held_ != nullptr) {
        device_.present(*held_, Moment::Wait);
        held_ = nullptr;
    }
}

void ReplayDevice::stop(Outcome outcome, std::string why)
{
    if (replaying()) {
        outcome_ = outcome;
        why_ = std::move(why);
    }
}

std::optional<int> ReplayDevice::leaving() const
{
    if (outcome_ == Outcome::Astray) {
        return 1;
    }
    if (outcome_ == Outcome::CutShort || outcome_ == Outcome::Left) {
        return 0;
    }
    return device_.leaving();
}

Instant ReplayDevice::now()
{
    if (outcome_ == Outcome::HandedOver) {
        return device_.now() - handOffset_;
    }
    if (options_.pace == Pace::None) {
        return virtual_;
    }
    if (paused_) {
        return base_;
    }
    return base_ + scaled(device_.now() - anchor_, options_.speed);
}

LocalTime ReplayDevice::localTime()
{
    if (outcome_ == Outcome::HandedOver) {
        return device_.localTime();
    }
    if (nextReading_ < run_.readings.size()) {
        return run_.readings[nextReading_++].time;
    }
    if (options_.handOver && nextKey_ == run_.keys.size()) {
        // Past the run's last key (a defeat's date): the player's clock.
        handOver();
        return device_.localTime();
    }
    // The run was cut short before the game read its clock again.
    stop(Outcome::CutShort);
    return run_.readings.empty() ? LocalTime{} : run_.readings.back().time;
}

void ReplayDevice::play(std::span<const Note> notes)
{
    if (outcome_ == Outcome::HandedOver) {
        device_.play(notes);
        return;
    }
    if (options_.pace == Pace::None || options_.handOver) {
        return; // no real time, no sound
    }
    std::vector<Note> faster(notes.begin(), notes.end());
    for (Note& note : faster) {
        note.length = scaled(note.length, 1 / options_.speed);
        note.sounding = scaled(note.sounding, 1 / options_.speed);
    }
    device_.play(faster);
}

bool ReplayDevice::interactive() const
{
    return outcome_ == Outcome::HandedOver ? device_.interactive() : run_.interactive;
}

bool ReplayDevice::linesAsKeys() const
{
    return outcome_ == Outcome::HandedOver ? device_.linesAsKeys() : run_.linesAsKeys;
}

std::string ReplayDevice::earned(const Ending& ending) const
{
    switch (outcome_) {
    case Outcome::Astray:
        return "the replay stops: " + (why_.empty() ? std::string("the game asked for what the run does not hold") : why_) +
               "; the run is not one of this game (" + run_.game + ")";
    case Outcome::CutShort:
        return "the replay ends at the run's last key: the run was cut short there";
    case Outcome::Left:
        return "the replay ends where the player left the run";
    case Outcome::Stopped:
        return "the replay was stopped before the run's end";
    default:
        break;
    }
    if (ending.status != 0) {
        return "the replay ends as the run did, with the error report";
    }
    if (options_.files == nullptr) {
        return "the replay ends as the run did";
    }
    bool newRecord = false;
    for (const auto& [name, bytes] : *options_.files) {
        const auto before = run_.files.find(name);
        newRecord = newRecord || before == run_.files.end() || before->second != bytes;
    }
    return newRecord ? "the replay ends as the run did: the run earned the score record (a replay writes none)"
                     : "the replay ends as the run did: the run did not earn the score record";
}

void ReplayDevice::end(const Ending& ending)
{
    if (outcome_ == Outcome::HandedOver) {
        device_.end(ending);
        return;
    }
    if (device_.leaving()) {
        stop(Outcome::Stopped);
    } else if (!run_.endStatus && nextKey_ == run_.keys.size()) {
        // Past the last key the game went on to what the run never reached.
        stop(Outcome::CutShort);
    } else if (nextKey_ < run_.keys.size()) {
        stop(Outcome::Astray, "the game ended with " + std::to_string(run_.keys.size() - nextKey_) +
                                  " of the run's keys left");
    }
    stop(Outcome::Ended);
    if (held_ != nullptr) {
        device_.present(*held_, Moment::Discard);
        held_ = nullptr;
    }
    Ending told = ending;
    summary_ = earned(ending);
    // The game's own note stays as the run showed it; the replay's line
    // after it says that this time no record was written.
    told.notice = told.notice.empty() || outcome_ != Outcome::Ended ? summary_ : told.notice + "; " + summary_;
    device_.end(told);
}

} // namespace rqpa
