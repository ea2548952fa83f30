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
// screen.

#include "console/device.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/picture/picture.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/picture/scaled_picture.h"
#include "console/speaker.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace rqpa {

// No window could be opened (no desktop, no video driver).
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WindowDevice final : public Device, private PacedOutput {
public:
    // Opens the window in the start-up text mode, with the speaker
    // `openSpeaker` makes (none: silent), showing every mode in the 4:3
    // area or, with `squarePixels`, by whole factors with square pixels.
    // Throws WindowUnavailable.
    explicit WindowDevice(const SpeakerOpener& openSpeaker = {}, bool squarePixels = false);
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
    // being written).
    std::optional<int> leaving() const override;
    // On a bar along the bottom of the picture and in the window's title,
    // and to the standard error for a game started from a shell.
    void status(std::string_view line) override;
    // The frames shown so far, and the name of the renderer that draws
    // them (for the benchmarks).
    std::uint64_t framesShown() const { return framesShown_; }
    std::string rendererName() const;
    // The window's drawable size in pixels, and a new size for the window
    // (as a player's resizing gives it).
    std::pair<int, int> outputSize() const;
    void resize(int width, int height);
    // Closes the window, then writes the final words to the standard output
    // and the notice to the standard error, for a game started from a shell.
    void end(const Ending& ending) override;

private:
    struct SdlSession {
        SdlSession();
        ~SdlSession();
        SdlSession(const SdlSession&) = delete;
        SdlSession& operator=(const SdlSession&) = delete;
    };
    // Turns the quitting signals into SDL's quit event, which wakes the game
    // even while it sleeps in SDL waiting for a key: a thread of its own
    // takes them with sigwait, and every other thread has them blocked.
    class SignalWatch {
    public:
        SignalWatch();
        ~SignalWatch();
        SignalWatch(const SignalWatch&) = delete;
        SignalWatch& operator=(const SignalWatch&) = delete;
        void stop();
        // The first quitting signal that has come (perhaps before SDL could
        // take events), or 0.
        int caught() const { return caught_; }

    private:
        sigset_t signals_{};
        sigset_t previousMask_{};
        std::atomic<bool> stopping_{false};
        std::atomic<int> caught_{0};
        std::thread watcher_;
    };
    struct Destroy {
        void operator()(SDL_Window* window) const;
        void operator()(SDL_Renderer* renderer) const;
        void operator()(SDL_Texture* texture) const;
    };

    bool fit(std::unique_ptr<SDL_Texture, Destroy>& texture, int access, int width, int height);
    static void upload(SDL_Texture* texture, const Picture& picture, std::span<const RowSpan> rows);
    // The texture that holds the picture at its area's size or, for the
    // renderer to filter down, at whole factors.
    SDL_Texture* scaleOnProcessor(const PictureLayout& layout);
    SDL_Texture* scaleInRenderer(const PictureLayout& layout);

    void show(const Screen& screen);
    void redraw();
    // The paced wait's side (FramePacer::waitForInput).
    bool inputCame() override;
    Instant clock() override { return now(); }
    void showHeld(const Screen& screen) override { show(screen); }
    void sleep(std::optional<Duration> longest, bool forInput) override;
    void handle(const SDL_Event& event);
    void pumpEvents();
    void toggleFullscreen();
    void closeWindow();
    // The player has left: no more keys, and the console is told.
    void leave(int status);

    // Declared in the order they are made; destroyed the other way round.
    // The signals are blocked before SDL starts any thread of its own.
    SignalWatch signalWatch_;
    SdlSession session_;
    std::unique_ptr<SDL_Window, Destroy> window_;
    std::unique_ptr<SDL_Renderer, Destroy> renderer_;
    // The picture at its own size and the step texture of whole factors of
    // it that the renderer filters down to the window's area; or, where
    // the renderer draws on the processor, the picture at the area's size.
    std::unique_ptr<SDL_Texture, Destroy> texture_;
    std::unique_ptr<SDL_Texture, Destroy> step_;
    bool onProcessor_ = false;
    ScaledPicture scaled_;
    // Opened after SDL's video, closed before SDL is given back.
    std::unique_ptr<Speaker> speaker_;

    std::chrono::steady_clock::time_point start_;
    ScreenPicture picture_;
    bool squarePixels_ = false;
    // The rows of the picture that changed since the last redraw, and
    // whether the step texture lacks all of it.
    std::vector<RowSpan> pending_;
    bool stepWhole_ = true;
    std::uint64_t framesShown_ = 0;
    FramePacer pacer_;
    // The keys of the last key or text event, until the console takes them.
    std::deque<Key> keys_;
    std::optional<int> leaving_;
    // The status line on show, in the character set; empty when none.
    std::string status_;
    void drawStatus(int x, int y, int width, int height);
};

} // namespace rqpa
