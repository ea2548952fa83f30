// rqpa-window: the game in a window on the desktop.

#include "app/play.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/window/window_device.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

int main()
{
    std::optional<rqpa::WindowDevice> device;
    try {
        device.emplace([] { return std::make_unique<rqpa::SdlSpeaker>(); });
    } catch (const rqpa::WindowUnavailable& error) {
        std::fprintf(stderr, "rqpa-window: %s\n", error.what());
        return 1;
    }
    const int status = rqpa::playGame(*device);
    device.reset();
    if (status > 128 && status - 128 < NSIG) {
        // Ended by a signal, or by the keys that stand for Ctrl-C: with
        // everything given back, die of it, so that a shell or a script
        // that started the game learns it was interrupted.
        const int signal = status - 128;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
