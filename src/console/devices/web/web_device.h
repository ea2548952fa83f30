#pragma once
// The web device: the game on a web page, built to WebAssembly. The screen
// model is drawn on the page's canvas pixel for pixel with the window's
// picture code, keys come from the page (the physical keyboard, the system
// keyboard of a phone or tablet, taps), notes go to WebAudio,
// and the score record lives in the browser's own storage.
//
// Every wait yields to the browser (Asyncify): a pause is one timer, a key
// wait one promise that the next key resolves, so a waiting game uses no
// processor. Only the game's own functions (namespace rqpa) and main are
// built able to pause, so a wait must never be reached through a library's
// callback (a comparator, a std::function): the program would stop there.
// The page outlives the run: at the end the last screen stays and a line
// under it offers another game.

#include "console/device.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/picture/picture.h"
#include "console/speaker.h"

#include <memory>
#include <optional>
#include <string>

namespace rqpa {

class WebDevice final : public Device, private PacedOutput {
public:
    // Where the page keeps the score record; the game reads it from here.
    static constexpr const char* kRecordFolder = "/record";

    // Takes the page's canvas and keys, starts opening the stored record
    // (seeding it with the starter record on the first visit) in
    // kRecordFolder, which becomes the current directory, and the speaker
    // `openSpeaker` makes (none: silent). The record opens in the
    // background: the first key the game takes waits for it.
    explicit WebDevice(const SpeakerOpener& openSpeaker = {});
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    // Keys keep coming as long as the page is open: never false.
    bool waitForInput(std::optional<Instant> deadline) override;
    // Tells the page, which opens the system keyboard in the answer's
    // layout at a tap, or takes the tap as a key.
    void awaiting(Awaited what, int choices) override;
    Instant now() override;
    LocalTime localTime() override;
    void play(std::span<const Note> notes) override;
    bool interactive() const override { return true; }
    // Leaves the last screen on the canvas, waits until the record is
    // stored, and offers another game under the canvas.
    void end(const Ending& ending) override;

private:
    void show(const Screen& screen);
    void awaitRecord();
    // The paced wait's side (FramePacer::waitForInput).
    bool inputCame() override;
    Instant clock() override { return now(); }
    void showHeld(const Screen& screen) override { show(screen); }
    void sleep(std::optional<Duration> longest, bool forInput) override;

    std::unique_ptr<Speaker> speaker_;
    // In the canvas's own bytes: the page draws from the picture's memory.
    ScreenPicture picture_;
    // The screen's text as the page has it.
    std::string text_;
    bool recordOpen_ = false;
    // The page wakes a timed wait at a display frame up to this long before
    // its end, and ends one already that near its end at once. Its clock
    // then reads the end: the frame the wait was for is shown at that
    // display frame, not one later, and the game keeps its own pace.
    static constexpr Duration kDisplayFrameEarly = std::chrono::milliseconds(4);
    // The end of the last timed wait, which the clock never reads less than.
    Instant reached_{};
    FramePacer pacer_{kDisplayFrameEarly};
};

} // namespace rqpa
