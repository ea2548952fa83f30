#pragma once
// The web device: the game on a web page, built to WebAssembly. The screen
// model is drawn on the page's canvas pixel for pixel with the window's
// picture code, keys come from the page's key events, notes go to WebAudio,
// and the score record lives in the browser's own storage.
//
// Every wait yields to the browser (Asyncify): a pause is one timer, a key
// wait one promise that the next key resolves, so a waiting game uses no
// processor. The page outlives the run: at the end the last screen stays
// and a line under it offers another game.

#include "console/device.h"
#include "console/devices/window/picture.h"
#include "console/speaker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rqpa {

class WebDevice final : public Device {
public:
    // Where the page keeps the score record; the game reads it from here.
    static constexpr const char* kRecordFolder = "/record";

    // Takes the page's canvas and keys, opens the stored record (seeding it
    // with the starter record on the first visit) in kRecordFolder, which
    // becomes the current directory, and the speaker `openSpeaker` makes
    // (none: silent).
    explicit WebDevice(const SpeakerOpener& openSpeaker = {});
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    // Keys keep coming as long as the page is open: never false.
    bool waitForInput(std::optional<Instant> deadline) override;
    Instant now() override;
    LocalTime localTime() override;
    void play(std::span<const Note> notes) override;
    bool interactive() const override { return true; }
    // Leaves the last screen on the canvas, waits until the record is
    // stored, and offers another game under the canvas.
    void end(const Ending& ending) override;

private:
    void show(const Screen& screen);

    std::unique_ptr<Speaker> speaker_;
    Picture picture_;
    std::vector<std::uint8_t> rgba_;
    // What the picture was made from, to make it again only on a change.
    std::optional<std::uint64_t> pictureVersion_;
    int pictureCursorRow_ = 0;
    int pictureCursorColumn_ = 0;
    // A paced frame held back to keep to about 60 a second, and when the
    // next one may go out. The screen is the console's, which outlives every
    // call the console makes.
    const Screen* heldFrame_ = nullptr;
    Instant nextFrameAt_{};
};

} // namespace rqpa
