// rqpa: the game in a terminal, or as plain text when input or output is
// redirected.

#include "app/play.h"
#include "console/devices/stream/stream_device.h"

#ifdef RQPA_HAVE_TERMINAL
#include "console/devices/terminal/terminal_device.h"
#endif

#include <cstdio>

int main()
{
#ifdef RQPA_HAVE_TERMINAL
    if (rqpa::TerminalDevice::usable()) {
        rqpa::TerminalDevice device;
        return rqpa::playGame(device);
    }
#endif
    rqpa::StreamDevice device(stdin, stdout, stderr);
    return rqpa::playGame(device);
}
