#pragma once
// The text screen of a bout read row by row, as the bout and commentary
// tests compare it: each row's text and the one colour of its characters.

#include "console/screen.h"

#include <ostream>
#include <string>
#include <vector>

namespace rqpa::test {

// A row of the screen: its text and the colour of its characters.
struct ShownRow {
    std::string text;
    int colour;
    friend bool operator==(const ShownRow&, const ShownRow&) = default;
};
std::ostream& operator<<(std::ostream& out, const ShownRow& row);

// The colour of a blank row (nothing shows a colour), and of a row whose
// characters are in more than one.
inline constexpr int kBlank = -1;
inline constexpr int kMixed = -2;

ShownRow shownRow(const Screen& screen, int row);

// Rows 1 up to the one above the cursor, which every line end leaves at
// column 1 (checked).
std::vector<ShownRow> shownAboveCursor(const Screen& screen);

// The move menu of the player's turn: a blank row, the twelve lines in
// light magenta, a blank row.
const std::vector<ShownRow>& moveMenuRows();

} // namespace rqpa::test
