#include "console/devices/window/window_session.h"

#include "console/ending_signals.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rqpa {
namespace {

constexpr const char* kNoDisplay = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";

// The names of a comma-separated list of video drivers, as SDL_VIDEODRIVER
// gives them.
std::vector<std::string_view> driverNames(std::string_view list)
{
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const auto comma = list.find(',');
        names.push_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return names;
}

// SDL falls back to a video driver without a screen when no display can be
// reached, and the game would then run where nobody sees it. Such a driver
// is taken only when SDL_VIDEODRIVER names it.
bool onADisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") {
        return true;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::ranges::count(driverNames(asked), name) > 0;
}

// Without a runtime folder (XDG_RUNTIME_DIR) the Wayland library cannot
// reach a display unless it is named by its full path, and when SDL asks
// it to try, it says so on standard error itself, a line beside the game's
// own. SDL then tries the other drivers, those SDL_VIDEODRIVER names or
// else all of SDL's, in their order; where that leaves none, there is no
// display.
void leaveOutUnreachableWayland()
{
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/';
    };
    if (std::getenv("WAYLAND_SOCKET") != nullptr || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR")) {
        return;
    }
    std::vector<std::string_view> names;
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked != nullptr && asked[0] != '\0') {
        names = driverNames(asked);
    } else {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            names.emplace_back(SDL_GetVideoDriver(i));
        }
    }
    std::string others;
    for (const std::string_view name : names) {
        // SDL takes the names in either case.
        if (name.size() != 7 || SDL_strncasecmp(name.data(), "wayland", name.size()) != 0) {
            others += others.empty() ? "" : ",";
            others += name;
        }
    }
    if (others.empty()) {
        throw WindowUnavailable(kNoDisplay);
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

} // namespace

SignalWatch::SignalWatch()
{
    // Every signal sent to end the game ends it through the console, the
    // terminal's list (console/ending_signals.h): none can cut a record's
    // replacement short in another thread.
    signals_ = sentEndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    try {
        watcher_ = std::thread([this] {
            int signal = 0;
            while (sigwait(&signals_, &signal) == 0 && !stopping_) {
                int none = 0;
                caught_.compare_exchange_strong(none, signal);
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit); // wakes a waiting SDL_WaitEvent
            }
        });
    } catch (const std::system_error& error) {
        // Without the watch the blocked signals would never end the game.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        throw WindowUnavailable(std::string("no thread to watch for signals: ") + error.what());
    }
}

SignalWatch::~SignalWatch() { stop(); }

void SignalWatch::stop()
{
    if (!watcher_.joinable()) {
        return;
    }
    stopping_ = true;
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

SdlSession::SdlSession()
{
    // The signal watch handles the quitting signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Sharp pixels at every size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Where drawing falls back to the software renderer, it draws straight
    // into the window, with no graphics driver loaded behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A full-screen game that loses the focus stays where it is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    leaveOutUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw WindowUnavailable(std::string("cannot start SDL's video: ") + SDL_GetError());
    }
    if (!onADisplay()) {
        SDL_Quit();
        throw WindowUnavailable(kNoDisplay);
    }
}

// Only the video: the speaker gives back its own audio device, without
// waiting for SDL's audio thread (SDL_Quit would, and would race it).
SdlSession::~SdlSession() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

} // namespace rqpa
