#pragma once
// The window device: the game in an SDL2 window on a desktop. The screen
// model is shown in the console's colours with the glyphs built into the
// program, as the old monitor showed it: every mode fills the largest 4:3
// area of the window, sharp at any size (whole factors pixel for pixel, then
// filtered down to the area); or, by choice, with square pixels by whole
// factors, the 16:10 modes between black bars. Keys come from
// SDL's key and text events, notes go to the speaker.
//
// Closing the window is the player's own way out: the device reports it to
// the console (`leaving`, status 0), which ends the run at once, writing
// nothing, so the score record stays as it was. SIGINT, SIGTERM and SIGHUP
// (Ctrl-C in the shell that started it, a logout) are reported the same way
// with the status of the signal (128 + its number), as is Ctrl-C or Ctrl-Q
// in the window (130, as Ctrl-C in the terminal). So waitForInput never
// reports closed input. Alt+Enter switches between the window and the full
// screen. Where nobody reads the standard output (a game started from the
// desktop menu), what it would tell a player in a shell comes in a message
// box over the window too.
//
// Its parts: the SDL session and the signal watch (window_session.h), the
// renderer and the scaling (window_renderer.h), the events and keys
// (window_keys.h), the full screen (window_full_screen.h) and the notes
// for a player who has no shell (window_notes.h).

#include "console/device.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/picture/picture.h"
#include "console/devices/window/window_full_screen.h"
#include "console/devices/window/window_keys.h"
#include "console/devices/window/window_renderer.h"
#include "console/devices/window/window_session.h"
#include "console/speaker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct SDL_Window;
union SDL_Event;

namespace rqpa {

class WindowDevice final : public Device, private PacedOutput {
public:
    // Opens the window in the start-up text mode, with the speaker
    // `openSpeaker` makes (none: silent), showing every mode in the 4:3
    // area or, with `squarePixels`, by whole factors with square pixels.
    // `startNote`, where the standard output goes unseen, is shown to the
    // player before the game begins (where the record lives, on a first
    // run). Throws WindowUnavailable.
    explicit WindowDevice(const SpeakerOpener& openSpeaker = {}, bool squarePixels = false,
                          const std::string& startNote = {});
    ~WindowDevice() override;
    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    Instant now() override;
    LocalTime localTime() override { return systemLocalTime(); }
    void play(std::span<const Note> notes) override;
    bool interactive() const override { return true; }
    // What the player or an event asked, or else a signal caught by the
    // watch, even one that came while nothing took events (the record
    // being written); after end, 1 where the last words could not be
    // written.
    std::optional<int> leaving() const override;
    // On a bar along the bottom of the picture and in the window's title,
    // and to the standard error for a game started from a shell.
    void status(std::string_view line) override;
    // The frames shown so far, the longest time between two of them that
    // each drew only rows that changed (a new screen draws the whole
    // picture, once, and that frame's time is its own), and the name of the
    // renderer that draws them (for the benchmarks).
    std::uint64_t framesShown() const { return framesShown_; }
    Duration longestBetweenFrames() const { return longestBetween_; }
    std::string rendererName() const { return renderer_ ? renderer_->name() : std::string(); }
    // The window's drawable size in pixels, and a new size for the window
    // (as a player's resizing gives it).
    std::pair<int, int> outputSize() const { return renderer_ ? renderer_->outputSize() : std::pair{0, 0}; }
    void resize(int width, int height);
    // Closes the window, then writes the final words to the standard output
    // and the notice to the standard error, for a game started from a shell;
    // where nobody reads them, the final words and the note come in a box
    // over the last screen first.
    void end(const Ending& ending) override;

private:
    struct DestroyWindow {
        void operator()(SDL_Window* window) const;
    };

    void show(const Screen& screen);
    void redraw();
    // The paced wait's side (FramePacer::waitForInput).
    bool inputCame() override;
    Instant clock() override { return now(); }
    void showHeld(const Screen& screen) override { show(screen); }
    void sleep(std::optional<Duration> longest, bool forInput) override;
    void handle(const SDL_Event& event);
    void pumpEvents();
    // Takes the window system's messages for a few short turns, until the
    // window's drawing area has the size `settled` asks for.
    template <typename Settled>
    void settle(Settled settled);
    void closeWindow();

    // Declared in the order they are made; destroyed the other way round.
    // The signals are blocked before SDL starts any thread of its own.
    std::optional<SignalWatch> signalWatch_;
    SdlSession session_;
    std::unique_ptr<SDL_Window, DestroyWindow> window_;
    std::unique_ptr<WindowRenderer> renderer_;
    // Opened after SDL's video, closed before SDL is given back.
    std::unique_ptr<Speaker> speaker_;

    std::chrono::steady_clock::time_point start_;
    ScreenPicture picture_;
    std::uint64_t framesShown_ = 0;
    std::optional<Instant> lastFrame_;
    Duration longestBetween_{};
    FramePacer pacer_;
    WindowEvents events_;
    FullScreen fullScreen_;
    std::optional<int> failed_;
    // The status line on show, printable ASCII; empty when none.
    std::string status_;
};

} // namespace rqpa
