// rqpa-window: the game in a window on the desktop.

#include "app/play.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/window/window_device.h"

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
    return rqpa::playGame(*device);
}
