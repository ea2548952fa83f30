// rqpa: the game in a terminal, or as plain text when input or output is
// redirected.

#include "app/play.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/stream/stream_device.h"
#include "console/devices/terminal/terminal_device.h"

#include <cstdio>
#include <memory>

int main()
{
    if (rqpa::TerminalDevice::usable()) {
        rqpa::TerminalDevice device([] { return std::make_unique<rqpa::SdlSpeaker>(); });
        return rqpa::playGame(device);
    }
    rqpa::StreamDevice device(stdin, stdout, stderr);
    return rqpa::playGame(device);
}
