#pragma once
// The change writer: the bytes that bring a terminal from the frame it
// shows to the next, as one function of the two (and of the terminal's size
// and style). Only the cells that changed are written, colour codes only
// where the colour changes, in the 16 codes or as 24-bit codes of the
// console's colours as the style says; blank runs cleared by erase
// sequences where that is shorter and the terminal has back-colour erase,
// and written as blanks where it has not, so that no erase or clear ever
// fills with any background but the terminal's own default. A frame that
// changes more than one stretch of one row goes inside synchronized-output
// brackets, so that it shows at once.

#include "console/devices/terminal/frame_fit.h"
#include "console/devices/terminal/terminal_frame.h"
#include "console/devices/terminal/terminal_glyphs.h"

#include <string>

namespace rqpa {

// What a terminal shows, as far as the bytes written to it tell: the
// picture on show and the state they left the terminal in. As made, a
// terminal whose contents and state are unknown.
struct ShownFrame {
    // False when the terminal's contents are unknown (at the start, after a
    // resize, a return from the background, another program's output, or
    // while the size notice stands): the next frame is written whole.
    bool known = false;
    TerminalFrame picture; // the fitted picture, in picture cells
    int top = 1;           // the terminal row and column of its first cell
    int left = 1;
    // The console colours the terminal is set to, -1: unknown. The cursor in
    // picture cells, -1: unknown.
    int foreground = -1;
    int background = -1;
    int cursorRow = -1;
    int cursorColumn = -1;
    bool cursorVisible = true; // or may be

    // The bytes of the size notice on show, empty when none.
    std::string notice;
};

struct FrameChanges {
    std::string bytes; // empty when nothing changed
    ShownFrame shown;  // what the terminal shows after them
};

// The bytes that turn a terminal of `size` showing `shown` into one showing
// `next`, and what it shows then. Below the floor, or where no fit keeps
// the words, the size notice instead.
FrameChanges frameChanges(const ShownFrame& shown, const TerminalFrame& next, TerminalSize size,
                          TerminalStyle style = {});

// The change writer over one terminal: it keeps what the terminal shows.
class FrameWriter {
public:
    explicit FrameWriter(TerminalStyle style = {}) : style_(style) {}

    // The bytes that turn the terminal (of `size`) from the last frame into
    // `frame`; empty when nothing changed.
    std::string write(const TerminalFrame& frame, TerminalSize size);

    // The terminal's contents and state are unknown (after a resize, a
    // return from the background, another program's output): the next
    // frame is written whole, the cursor hidden again.
    void invalidate() { shown_ = {}; }

private:
    TerminalStyle style_;
    ShownFrame shown_;
};

} // namespace rqpa
