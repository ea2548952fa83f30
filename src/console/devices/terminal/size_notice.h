#pragma once
// The size notice: what a terminal too small for a screen's words shows in
// its place, a request for a larger window and the screen's last words.

#include "console/devices/terminal/terminal_frame.h"
#include "console/devices/terminal/terminal_glyphs.h"

#include <string>
#include <vector>

namespace rqpa {

// The request for a larger window on a terminal of `size`, and under it
// as many lines of the screen's last words as fit (a fatal report and its
// prompt stay readable): every line no wider than the terminal, broken
// where words meet.
std::vector<std::string> tooSmallNotice(const TerminalFrame& frame, TerminalSize size);

// The bytes that clear the terminal and show the notice's lines from its
// top-left corner.
std::string noticeBytes(const std::vector<std::string>& lines, TerminalSize size, TerminalStyle style);

} // namespace rqpa
