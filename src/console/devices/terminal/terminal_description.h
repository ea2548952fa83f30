#pragma once
// What the game needs to know of the terminal it runs in, and where it
// learns it: the terminal's description in the system's terminfo (through
// ncurses' tinfo), the entries the game knows itself for a terminal that
// terminfo lacks, the environment (COLORTERM, the locale) and the player's
// choice (--colors).

#include "console/devices/terminal/terminal_style.h"

#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

// What a terminal's description says.
struct TerminalDescription {
    // bce: a clear or an erase fills with the background colour set.
    bool backColourErase = false;
    // RGB or Tc: the terminal takes 24-bit colour codes.
    bool directColour = false;
    friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;
};

// The terminfo entry of terminal type `term`; none where the system has no
// entry of that name (or no terminfo at all).
std::optional<TerminalDescription> terminfoDescription(const std::string& term);

// The game's own knowledge of a terminal type, for one that terminfo lacks:
// back-colour erase in xterm, the Linux console, rxvt, alacritty and the
// "-bce" entries, 24-bit colour in the "-direct" ones and mlterm. An
// unknown terminal has neither, so its background is drawn with blanks,
// which shows right everywhere.
TerminalDescription knownDescription(std::string_view term);

// terminfo's entry (with the 24-bit colour the game knows of besides, as
// mlterm's), else the game's own.
TerminalDescription describeTerminal(const std::string& term);

// What the environment says of the terminal.
struct TerminalEnvironment {
    std::string term;       // TERM
    std::string colourTerm; // COLORTERM: "truecolor" or "24bit" where 24-bit colour is taken
    std::string locale;     // LC_ALL, else LC_CTYPE, else LANG
    // Inside GNU screen (STY set, and no tmux inside it), which takes no
    // 24-bit colour whatever COLORTERM the terminal around it left behind.
    bool gnuScreen = false;
};

// The environment of this process.
TerminalEnvironment processEnvironment();

// The style for a terminal: UTF-8 glyphs by the locale; 24-bit colour where
// `chosen` asks for it or, unchosen, where COLORTERM or the description
// says the terminal takes it; back-colour erase as the description says.
TerminalStyle terminalStyle(const TerminalEnvironment& environment, const TerminalDescription& description,
                            std::optional<ColourCodes> chosen = std::nullopt);

} // namespace rqpa
