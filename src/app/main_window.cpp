// rqpa-window: the game in a window on the desktop.

#include "app/command_line.h"
#include "app/play.h"
#include "app/run_choice.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/window/window_device.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

int main(int argc, char** argv)
{
    rqpa::ignoreFileSizeSignal();
    constexpr rqpa::ProgramText program{
        "rqpa-window",
        "It plays in a window on the desktop, with the pixels of the old screens\n"
        "filling the 4:3 area as the old monitor showed them, sharp at any size,\n"
        "and sound; Alt+Enter switches to full screen and back.",
        "Closing the window leaves the game at once and writes nothing; Ctrl-C or\n"
        "Ctrl-Q in the window ends it as Ctrl-C ends it in a terminal.",
        true};
    const auto line = rqpa::readCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0), program,
                                            stdout, stderr);
    if (line.status) {
        return *line.status;
    }
    auto choice = rqpa::RunChoice::prepare(line, program.name, stderr);
    if (!choice) {
        return 1;
    }
    rqpa::SpeakerOpener speaker;
    if (!line.mute) {
        speaker = [] { return std::make_unique<rqpa::SdlSpeaker>(); };
    }
    // The launcher's first-run words (where the record lives), for a
    // player who never sees its standard error.
    std::string startNote;
    if (const char* note = std::getenv("RQPA_RECORD_NOTE"); note != nullptr) {
        startNote = note;
        ::unsetenv("RQPA_RECORD_NOTE");
    }
    std::optional<rqpa::WindowDevice> device;
    try {
        device.emplace(speaker, line.squarePixels, startNote);
    } catch (const rqpa::WindowUnavailable& error) {
        std::fprintf(stderr, "rqpa-window: %s\n", error.what());
        return 1;
    }
    rqpa::ReplayDevice::Options options;
    options.speed = line.speed;
    const int status = choice->play(*device, options);
    device.reset();
    return rqpa::endProcess(status);
}
