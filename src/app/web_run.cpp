#include "app/web_run.h"

#include "app/command_line.h"
#include "app/web_file_calls.h"
#include "console/devices/web/web_device.h"
#include "console/devices/web/web_speaker.h"

#include <emscripten.h>

#include <array>

namespace rqpa {
namespace {

// What the page asks for (web_run.js): the page's choices.
constexpr int kNewGame = 0;
constexpr int kRunInProgress = 1;
constexpr int kSharedRun = 2;

// The key the page's Faster sends during a shared run: no key of a keyboard,
// and never the game's.
constexpr Key kFasterKey = static_cast<Key>(0x7F00);
// The speeds Faster goes through, the run's own pace first.
constexpr std::array kSpeeds{1.0, 2.0, 4.0, 8.0};

// What the page plays: at once where it knows (a new game), else -1; the
// wait for what the page finds in its storage or link.
EM_JS(int, webRunChosenAtOnce, (int fasterKey), { return rqpaRun.chooseAtOnce(fasterKey); });
EM_ASYNC_JS(int, webRunChosen, (int fasterKey), { return await rqpaRun.choose(fasterKey); });
EM_JS(int, webRunTextSize, (), { return lengthBytesUTF8(rqpaRun.text()) + 1; });
EM_JS(void, webRunText, (char* into, int size), { stringToUTF8(rqpaRun.text(), into, size); });
EM_JS(void, webRunAppend, (const char* line, int length), { rqpaRun.append(UTF8ToString(line, length)); });
EM_JS(void, webRunForget, (), { rqpaRun.forget(); });
EM_JS(void, webRunRefused, (const char* why), { rqpaRun.refused(UTF8ToString(why)); });
EM_ASYNC_JS(void, webRunAwaitRecord, (), { await rqpaPage.awaitRecord(); });
EM_JS(void, webReplayShown, (int paused, double speed), { rqpaRun.replaying(paused !== 0, speed); });

std::string chosenText()
{
    std::string text(static_cast<std::size_t>(webRunTextSize()), '\0');
    webRunText(text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

} // namespace

void PageRunSink::append(std::string_view line)
{
    // The end is told even while the page's stored lines stand for the
    // run: a finished run is forgotten.
    if (keeping_ || line.starts_with("end ")) {
        webRunAppend(line.data(), static_cast<int>(line.size()));
    } else if (pastLastKey_ && line.starts_with("key ")) {
        keeping_ = true;
    }
}

PageReplay::PageReplay(Device& page, PageRunSink& sink) : DeviceRelay(page), sink_(sink) {}

void PageReplay::awaiting(Awaited what, int choices)
{
    if (resuming_ && replay_ != nullptr && replay_->outcome() == ReplayDevice::Outcome::HandedOver) {
        // The wait where the page left the run: the player's from here.
        resuming_ = false;
        console_->playOnWithFolderFiles();
        sink_.keep();
    }
    device_.awaiting(what, choices);
}

void PageReplay::pastLastKey(void* of)
{
    // A defeat may come before any wait, and its record is the folder's:
    // the stored record is open before the game holds it.
    auto& replay = *static_cast<PageReplay*>(of);
    webRunAwaitRecord();
    replay.console_->playOnWithFolderFilesFromTheNextUpdate();
    replay.sink_.keepPastTheLastKey();
}

std::optional<Key> PageReplay::pollKey()
{
    for (;;) {
        const std::optional<Key> key = device_.pollKey();
        if (!key || *key != kFasterKey) {
            return key;
        }
        if (replay_ != nullptr && !resuming_) {
            speed_ = (speed_ + 1) % kSpeeds.size();
            replay_->setSpeed(kSpeeds[speed_]);
        }
    }
}

bool PageReplay::waitForInput(std::optional<Instant> deadline)
{
    if (replay_ != nullptr && !resuming_) {
        // How the shared run plays, on the page's Pause and Faster.
        const bool paused = replay_->paused();
        if (paused != shownPaused_ || speed_ != shownSpeed_) {
            shownPaused_ = paused;
            shownSpeed_ = speed_;
            webReplayShown(paused ? 1 : 0, kSpeeds[speed_]);
        }
    }
    return device_.waitForInput(deadline);
}

PageRun::PageRun() : page_([] { return std::make_unique<WebSpeaker>(); }), controls_(page_, sink_)
{
    int chosen = webRunChosenAtOnce(static_cast<int>(kFasterKey));
    if (chosen < 0) {
        chosen = webRunChosen(static_cast<int>(kFasterKey));
    }
    if (chosen == kNewGame) {
        sink_.keep();
        return;
    }
    auto parsed = parseRun(chosenText());
    if (auto* error = std::get_if<RunError>(&parsed)) {
        if (chosen == kSharedRun) {
            webRunRefused(error->message.c_str());
            refused_ = true;
        } else {
            // A stored run the game cannot read: a new game in its place.
            webRunForget();
            sink_.keep();
        }
        return;
    }
    Run& run = std::get<Run>(parsed);
    if (chosen == kRunInProgress && run.game != programVersion()) {
        // Another game's run may take other keys at other waits: the page
        // does not play it on.
        webRunForget();
        sink_.keep();
        return;
    }
    run_ = std::move(run);
    files_ = run_->files;
    ReplayDevice::Options options;
    options.files = &files_;
    if (chosen == kRunInProgress) {
        options.pace = ReplayDevice::Pace::None;
        options.handOver = true;
        options.pastLastKey = &PageReplay::pastLastKey;
        options.pastLastKeyOf = &controls_;
        controls_.resume();
    }
    replay_.emplace(controls_, *run_, options);
    controls_.watch(&*replay_);
}

Device& PageRun::device()
{
    if (replay_) {
        return *replay_;
    }
    return page_;
}

ConsoleOptions PageRun::consoleOptions()
{
    ConsoleOptions options{".", nullptr, std::make_unique<WebFileCalls>()};
    options.game = std::string(programVersion());
    // A shared run is only watched: nothing of it is kept.
    const bool shared = run_ && !controls_.resuming();
    options.recording = shared ? nullptr : &sink_;
    if (run_) {
        options.replayFiles = &files_;
        options.replayFileErrors = &run_->fileErrors;
    }
    return options;
}

void PageRun::started(Console& console) { controls_.playOn(console); }

} // namespace rqpa
