#pragma once
// The game in a terminal: raw keys, the screen in colour, sound through the
// speaker. It starts where the player's shell left the terminal, asking the
// first question inline below the prompt; the game's own full screen begins
// with the first clear or mode change. Ctrl-C (status 130) and a signal sent
// to end the game (128 + its number) are reported through leaving, and the
// console ends the run; a crash gives the terminal back from its handler.
// However the game ends the terminal is given back as it was.

#include "console/device.h"
#include "console/devices/terminal/terminal_style.h"
#include "console/devices/terminal/terminal_frame.h"
#include "console/speaker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace rqpa {

// A terminal watched, or one made up: a recording of the game (an
// asciicast) takes a copy of every byte written to the terminal, and one
// rendered without a terminal gives the device its clock, its size and
// what it shows.
struct TerminalTap {
    std::function<void(std::string_view)> copy; // every byte, as written
    std::function<Instant()> clock;             // none: the device's own
    std::optional<TerminalSize> size;           // none: the window's
    std::optional<TerminalStyle> style;         // none: the terminal's
};

class TerminalDevice final : public Device {
public:
    // Over standard input and output, with the speaker `openSpeaker` makes
    // (none: silent). Colours go as `colours` says, or where that is none as
    // the terminal takes them (terminal_description.h).
    explicit TerminalDevice(SpeakerOpener openSpeaker = {}, std::optional<ColourCodes> colours = std::nullopt);
    // Over other descriptors: a pseudo-terminal in the tests, or a pipe and a
    // file, where it runs without raw mode and with an 80 x 30 window.
    TerminalDevice(int input, int output, SpeakerOpener openSpeaker = {},
                   std::optional<ColourCodes> colours = std::nullopt);
    // The same, tapped: `input` and `output` may be -1 (no keys, and the
    // bytes go to the tap alone).
    TerminalDevice(int input, int output, SpeakerOpener openSpeaker, std::optional<ColourCodes> colours,
                   TerminalTap tap);
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // True when standard input and output are both terminals and TERM
    // names one that can place its cursor (set, and not "dumb").
    static bool usable();

    // Written inline, below the shell's prompt, until the full screen
    // begins; ignored from then on.
    void transcript(std::string_view bytes) override;
    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> pollKey() override;
    bool waitForInput(std::optional<Instant> deadline) override;
    Instant now() override;
    LocalTime localTime() override { return systemLocalTime(); }
    void play(std::span<const Note> notes) override;
    bool interactive() const override { return true; }
    std::optional<int> leaving() const override;
    // On the terminal's last line, over the screen, until it is taken away
    // and the screen shown whole again; inline, on a line of its own.
    void status(std::string_view line) override;
    void end(const Ending& ending) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rqpa
