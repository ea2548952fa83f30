#pragma once
// The page's runs (web_run.js keeps them): a new game is kept in the
// browser's storage line by line as it is played; a run in progress that a
// page left (a reload, a tab the browser discarded) is played back at once,
// with no pacing and no sound, to the wait where it stopped, and the player
// goes on from there with the picture as it was; a run shared by a link
// (index.html#run=) is played back at its pace, with Pause and Faster, and
// neither writes the record nor touches the run in progress.

#include "console/console.h"
#include "console/device_relay.h"
#include "console/devices/replay/replay_device.h"
#include "console/devices/web/web_device.h"
#include "console/run.h"

#include <cstddef>
#include <optional>

namespace rqpa {

// The run as the page keeps it, line by line. While a run in progress is
// played back, the page holds its lines already: only its end is told.
class PageRunSink final : public RunSink {
public:
    void keep() { keeping_ = true; }
    // Kept from the line after the run's last key, which the page holds.
    void keepPastTheLastKey() { pastLastKey_ = true; }
    void append(std::string_view line) override;

private:
    bool keeping_ = false;
    bool pastLastKey_ = false;
};

// The page's device under a replay: it hands a resumed run over to the
// player at the wait where it stopped (the folder's files, the run kept
// again), and for a shared run takes Faster and shows how the run plays.
class PageReplay final : public DeviceRelay {
public:
    PageReplay(Device& page, PageRunSink& sink);
    void resume() { resuming_ = true; }
    bool resuming() const { return resuming_; }
    void watch(ReplayDevice* replay) { replay_ = replay; }
    void playOn(Console& console) { console_ = &console; }
    // The run's last key is taken (ReplayDevice::Options::pastLastKey).
    static void pastLastKey(void* of);

    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    void awaiting(Awaited what, int choices) override;

private:
    PageRunSink& sink_;
    ReplayDevice* replay_ = nullptr;
    Console* console_ = nullptr;
    bool resuming_ = false;
    std::size_t speed_ = 0;
    bool shownPaused_ = false;
    std::size_t shownSpeed_ = 0;
};

// What the page plays (web_run.js chooses): a new game, the run in
// progress, or a shared run, each over the page's device.
class PageRun {
public:
    PageRun();
    PageRun(const PageRun&) = delete;
    PageRun& operator=(const PageRun&) = delete;

    // A shared link that holds no run is refused, on the page: nothing plays.
    bool refused() const { return refused_; }
    Device& device();
    ConsoleOptions consoleOptions();
    // The console of the run, made over device() with consoleOptions().
    void started(Console& console);

private:
    WebDevice page_;
    PageRunSink sink_;
    PageReplay controls_;
    std::optional<Run> run_;
    RunFiles files_;
    std::optional<ReplayDevice> replay_;
    bool refused_ = false;
};

} // namespace rqpa
