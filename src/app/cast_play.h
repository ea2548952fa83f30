#pragma once
// The game in a terminal recorded as asciicast v2 (rqpa --cast): live, as
// the terminal gets it, or rendered from a run without any terminal.

#include "app/command_line.h"
#include "app/run_choice.h"
#include "console/devices/terminal/terminal_style.h"
#include "console/speaker.h"

#include <optional>

namespace rqpa {

// Renders the run of `choice` at the command line's size, through the
// terminal device's own frame writer and with no real time, into the
// command line's cast file, which appears only when the whole run was
// rendered. The status of the run; 1 after a line on standard error.
int renderCast(RunChoice& choice, const CommandLine& line);

// Plays in this terminal, with every byte written to it recorded into the
// command line's cast file as it goes. 1 after a line on standard error
// when the file cannot be made.
int playCast(RunChoice& choice, const CommandLine& line, SpeakerOpener speaker, std::optional<ColourCodes> colours);

// Plays over `device` (the stream), with the terminal drawn beside it
// without a terminal, at the command line's size, into the cast file.
int mirrorCast(RunChoice& choice, const CommandLine& line, Device& device);

} // namespace rqpa
