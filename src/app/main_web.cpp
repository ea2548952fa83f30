// The game on a web page: the page loads the program, the program plays one
// run on the page's canvas and leaves the last screen there.

#include "app/play.h"
#include "console/devices/web/web_device.h"
#include "console/devices/web/web_speaker.h"

#include <memory>

int main()
{
    int status = 0;
    {
        rqpa::WebDevice device([] { return std::make_unique<rqpa::WebSpeaker>(); });
        status = rqpa::playGame(device);
    }
    return rqpa::endProcess(status);
}
