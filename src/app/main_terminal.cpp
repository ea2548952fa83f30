// rqpa: the game in a terminal, or as plain text when input or output is
// redirected; a run recorded, played back, or recorded as asciicast.

#include "app/cast_play.h"
#include "app/command_line.h"
#include "app/play.h"
#include "app/run_choice.h"
#include "console/devices/speaker/sdl_speaker.h"
#include "console/devices/stream/stream_device.h"
#include "console/devices/terminal/terminal_device.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <span>

int main(int argc, char** argv)
{
    rqpa::ignoreFileSizeSignal();
    constexpr rqpa::ProgramText program{
        "rqpa",
        "It plays full screen in this terminal, with colours and sound, or as plain\n"
        "text when input or output is redirected: each line of input then answers one\n"
        "question or one pause.",
        "Ctrl-C (or Ctrl-\\) ends the game at once; Ctrl-Z suspends it.",
        false,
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
    if (!line.cast.empty() && choice->replaying()) {
        return rqpa::endProcess(rqpa::renderCast(*choice, line));
    }
    int status = 0;
    if (rqpa::TerminalDevice::usable()) {
        rqpa::SpeakerOpener speaker;
        if (!line.mute) {
            speaker = [] { return std::make_unique<rqpa::SdlSpeaker>(); };
        }
        std::optional<rqpa::ColourCodes> colours;
        if (line.colours) {
            colours = *line.colours == 24 ? rqpa::ColourCodes::Direct : rqpa::ColourCodes::Sixteen;
        }
        if (!line.cast.empty()) {
            return rqpa::endProcess(rqpa::playCast(*choice, line, speaker, colours));
        }
        rqpa::TerminalDevice device(speaker, colours);
        rqpa::ReplayDevice::Options options;
        options.speed = line.speed;
        status = choice->play(device, options);
    } else if (!line.cast.empty()) {
        rqpa::StreamDevice device(stdin, stdout, stderr);
        status = rqpa::mirrorCast(*choice, line, device);
    } else {
        rqpa::StreamDevice device(stdin, stdout, stderr);
        rqpa::ReplayDevice::Options options;
        options.pace = rqpa::ReplayDevice::Pace::None;
        status = choice->play(device, options);
    }
    return rqpa::endProcess(status);
}
