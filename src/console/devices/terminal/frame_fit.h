#pragma once
// The fit planner: how a frame stands on a terminal of a given size. A
// frame needs only the rows and columns that hold something. Where the
// terminal holds them the picture is exact, centred in a larger terminal;
// where it is smaller the picture is fitted, never hidden: rows that repeat
// the row above go first, then neighbouring rows merge, text kept over line
// art; columns likewise. Only below a floor does a request for a larger
// window take its place.

#include "console/devices/terminal/terminal_frame.h"

#include <vector>

namespace rqpa {

// Below this the game asks for a larger window: fewer rows or columns than
// this keep no screen's words in a fitted picture.
inline constexpr TerminalSize kSmallestFit{12, 40};

// How a frame stands on a terminal.
struct FramePlan {
    enum class Fit {
        Exact,    // cell for cell
        Fitted,   // rows or columns left out or merged
        TooSmall, // the request for a larger window
    };
    Fit fit = Fit::Exact;
    // The frame rows shown on each picture row: from rows[i] to the row
    // before rows[i + 1] (to the last row that holds something). Exact:
    // 1, 2, 3, ... The same for the columns.
    std::vector<int> rows;
    std::vector<int> columns;
    int lastRow = 0;    // the frame's last row and column that hold something
    int lastColumn = 0;
    int top = 1; // the terminal row and column of the picture's first cell
    int left = 1;
};

// A frame as a terminal shows it: the picture, in picture cells (a 40-column
// screen one column a cell on a terminal narrower than the frame), and how
// it stands. No picture when the plan is TooSmall.
struct FittedFrame {
    TerminalFrame picture;
    FramePlan plan;
};

FittedFrame fitFrame(const TerminalFrame& frame, TerminalSize size);
FramePlan planFrame(const TerminalFrame& frame, TerminalSize size);

// A frame of double cells one terminal column a cell: each pair of columns
// merged as neighbours merge in a fit.
TerminalFrame narrowed(const TerminalFrame& frame);

} // namespace rqpa
