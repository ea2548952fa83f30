#include "support/shown_rows.h"

#include <gtest/gtest.h>

namespace rqpa::test {

std::ostream& operator<<(std::ostream& out, const ShownRow& row)
{
    return out << '"' << row.text << "\" in " << row.colour;
}

ShownRow shownRow(const Screen& screen, int row)
{
    const std::string text = screen.rowText(row);
    int colour = kBlank;
    for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
        const Cell& cell = screen.cell(row, column);
        if (cell.byte == ' ') {
            continue;
        }
        if (colour == kBlank) {
            colour = cell.colour;
        } else if (colour != cell.colour) {
            return {text, kMixed};
        }
    }
    return {text, colour};
}

std::vector<ShownRow> shownAboveCursor(const Screen& screen)
{
    EXPECT_EQ(screen.cursorColumn(), 1);
    std::vector<ShownRow> rows;
    for (int row = 1; row < screen.cursorRow(); ++row) {
        rows.push_back(shownRow(screen, row));
    }
    return rows;
}

const std::vector<ShownRow>& moveMenuRows()
{
    static const std::vector<ShownRow> rows{
        {"", kBlank},
        {"Move choices:", 13},
        {"1 or 2: Punch", 13},
        {"3 or 4: Kick", 13},
        {"5 or 6: Head Smash", 13},
        {"7 or 8: Trip", 13},
        {"9 or 10: Leg Sweep", 13},
        {"11 or 12: Clothesline", 13},
        {"13 or 14: Shoulder Block", 13},
        {"15 or 16: Elbow", 13},
        {"17: FINISHING MOVE", 13},
        {"", kBlank},
    };
    return rows;
}

} // namespace rqpa::test
