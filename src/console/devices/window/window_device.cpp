#include "console/devices/window/window_device.h"

#include "console/cp437.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/speaker/background_speaker.h"
#include "console/devices/window/window_notes.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace rqpa {
namespace {

constexpr const char* kTitle = "RQPA";

// The short turns in which the window takes the messages still on their
// way to it: before it closes, and after it asks for a new size.
constexpr int kSettlingTurns = 5;
constexpr Uint32 kSettlingTurnMs = 10;

} // namespace

void WindowDevice::DestroyWindow::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }

WindowDevice::WindowDevice(const SpeakerOpener& openSpeaker, bool squarePixels, const std::string& startNote)
    : signalWatch_(std::in_place), start_(std::chrono::steady_clock::now())
{
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = windowScale(usable.w, usable.h);
    }
    window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDisplayWidth * scale,
                                   kDisplayHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
        throw WindowUnavailable(std::string("cannot open the window: ") + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(window_.get(), kDisplayWidth / 2, kDisplayHeight / 2);
    renderer_ = std::make_unique<WindowRenderer>(window_.get(), squarePixels, tellOnStandardError);
    // Black at once, as the start-up screen is, until the console shows its
    // own screen; nothing of a picture is made for it.
    redraw();
    if (!startNote.empty() && outputUnseen()) {
        // A signal while the box stands ends the program as it would any
        // other: nothing of the game has begun.
        signalWatch_.reset();
        std::string note = startNote;
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        showNote(window_.get(), note);
        signalWatch_.emplace();
    }
    SDL_StartTextInput();
    // Opened in the background: a missing sound card costs the window nothing.
    auto speaker = std::make_unique<BackgroundSpeaker>(openSpeaker);
    speaker->open();
    speaker_ = std::move(speaker);
}

WindowDevice::~WindowDevice()
{
    // No quit event pushed while SDL shuts down.
    signalWatch_.reset();
}

Instant WindowDevice::now() { return Instant{std::chrono::steady_clock::now() - start_}; }

void WindowDevice::play(std::span<const Note> notes) { speaker_->play(notes); }

void WindowDevice::present(const Screen& screen, Moment moment)
{
    if (!pacer_.holdBack(screen, moment, now())) {
        show(screen);
    }
}

void WindowDevice::show(const Screen& screen)
{
    const Instant at = now();
    if (!window_) {
        pacer_.drop();
        return;
    }
    if (picture_.update(screen)) {
        const auto& rows = picture_.changedRows();
        const bool whole = rows.size() == 1 && rows[0].top == 0 && rows[0].bottom == picture_.picture().height;
        renderer_->compose(picture_.picture(), rows, status_);
        renderer_->present();
        ++framesShown_;
        if (lastFrame_ && !whole) {
            longestBetween_ = std::max(longestBetween_, at - *lastFrame_);
        }
        // The time after a whole picture is that picture's own.
        lastFrame_ = whole ? std::nullopt : std::optional(at);
    }
    // Otherwise the window shows the screen already (a redraw follows every
    // change of the window's own).
    pacer_.shown(at);
}

void WindowDevice::redraw()
{
    if (window_) {
        renderer_->compose(picture_.picture(), {}, status_);
        renderer_->present();
    }
}

template <typename Settled>
void WindowDevice::settle(Settled settled)
{
    for (int turn = 0; turn < kSettlingTurns && !settled(); ++turn) {
        SDL_PumpEvents();
        SDL_Delay(kSettlingTurnMs);
    }
}

void WindowDevice::resize(int width, int height)
{
    SDL_SetWindowSize(window_.get(), width, height);
    // The window takes its new size once the window system says so.
    settle([&] { return outputSize() == std::pair{width, height}; });
    redraw();
}

std::optional<Key> WindowDevice::pollKey()
{
    pumpEvents();
    return events_.nextKey();
}

bool WindowDevice::waitForInput(std::optional<Instant> deadline) { return pacer_.waitForInput(deadline, *this); }

bool WindowDevice::inputCame()
{
    pumpEvents();
    return events_.hasKey() || events_.leaving();
}

void WindowDevice::sleep(std::optional<Duration> longest, bool /*forInput*/)
{
    SDL_Event event;
    int got = 0;
    if (!longest) {
        got = SDL_WaitEvent(&event);
        if (got == 0) {
            SDL_Delay(10); // SDL failed to wait: never spin on it
        }
    } else if (const auto whole = std::chrono::floor<std::chrono::milliseconds>(*longest).count(); whole >= 1) {
        // SDL waits in whole milliseconds: the rest is slept after it.
        got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(whole, 1000000)));
    } else {
        // Less than a millisecond to go: slept as it is, so a frame's time is
        // not missed by most of a millisecond, which would slow the paced
        // steps that follow.
        std::this_thread::sleep_for(*longest);
        got = SDL_PollEvent(&event);
    }
    if (got != 0) {
        handle(event);
    }
}

void WindowDevice::pumpEvents()
{
    const int signal = signalWatch_ ? signalWatch_->caught() : 0;
    if (signal != 0) {
        events_.leave(128 + signal);
    }
    // Only up to the next key: the keys after it wait in SDL's queue, which
    // holds a long paste whole, until the console asks for them.
    SDL_Event event;
    while (!events_.hasKey() && !events_.leaving() && SDL_PollEvent(&event) != 0) {
        handle(event);
    }
}

std::optional<int> WindowDevice::leaving() const
{
    if (const auto status = events_.leaving()) {
        return status;
    }
    if (const int signal = signalWatch_ ? signalWatch_->caught() : 0; signal != 0) {
        return 128 + signal;
    }
    return failed_;
}

void WindowDevice::handle(const SDL_Event& event)
{
    switch (events_.take(event, signalWatch_ ? signalWatch_->caught() : 0)) {
    case WindowChange::None:
        break;
    case WindowChange::Redraw:
        redraw();
        break;
    case WindowChange::TargetsLost:
        renderer_->targetsLost();
        redraw();
        break;
    case WindowChange::TexturesLost:
        renderer_->texturesLost();
        redraw();
        break;
    case WindowChange::FullScreen: {
        const auto before = outputSize();
        fullScreen_.toggle(window_.get());
        // Laid out for the size the window has once the change is carried
        // out, not the size asked for; a later change of size redraws again.
        settle([&] { return outputSize() != before; });
        redraw();
        break;
    }
    }
}

void WindowDevice::status(std::string_view line)
{
    // The console font has no ellipsis: three dots stand for it.
    status_.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i, 3) == "\u2026") {
            status_ += "...";
            i += 2;
        } else if (line[i] >= 0x20 && line[i] < 0x7F) {
            status_.push_back(line[i]);
        }
    }
    redraw();
    if (window_) {
        const std::string title = line.empty() ? std::string(kTitle) : std::string(kTitle) + " \u2014 " + std::string(line);
        SDL_SetWindowTitle(window_.get(), title.c_str());
    }
    if (!line.empty()) {
        std::fputs(("rqpa: " + std::string(line) + "\n").c_str(), stderr);
    }
}

void WindowDevice::closeWindow()
{
    pacer_.drop();
    if (window_) {
        // SDL wakes its own wait with a message to the window, sent over a
        // second connection to the X server. A window destroyed before the
        // server has taken that message makes the server report an error,
        // and Xlib ends the process over it: hide the window and give the
        // message time to arrive first.
        SDL_HideWindow(window_.get());
        settle([] { return false; });
    }
    renderer_.reset();
    window_.reset();
}

void WindowDevice::end(const Ending& ending)
{
    pacer_.drop();
    speaker_->stop();
    std::string words;
    for (const std::string& line : ending.finalWords) {
        words += cp437ToUtf8(line) + "\n";
    }
    if (!ending.note.empty()) {
        words += cp437ToUtf8(ending.note) + "\n";
    }
    if (!ending.note.empty() && window_ && outputUnseen()) {
        // The record is written: a signal now ends the program at once.
        signalWatch_.reset();
        showNote(window_.get(), words.substr(0, words.size() - 1));
    }
    closeWindow();
    if (!words.empty() && (std::fputs(words.c_str(), stdout) < 0 || std::fflush(stdout) != 0)) {
        tellOnStandardError(std::string("cannot write the last words to the standard output: ") +
                            std::strerror(errno));
        failed_ = 1;
    }
    if (!ending.notice.empty()) {
        tellOnStandardError(ending.notice);
    }
}

} // namespace rqpa
