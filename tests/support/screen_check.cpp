#include "support/screen_check.h"

#include <gtest/gtest.h>

namespace rqpa::test {

void expectScreen(const Screen& screen, const std::vector<Span>& spans)
{
    for (int row = 1; row <= screen.rows(); ++row) {
        std::string expected;
        for (const Span& span : spans) {
            if (span.row != row) {
                continue;
            }
            const auto start = static_cast<std::size_t>(span.column - 1);
            if (expected.size() < start + span.text.size()) {
                expected.resize(start + span.text.size(), ' ');
            }
            expected.replace(start, span.text.size(), span.text);
        }
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(screen.rowText(row), expected) << "row " << row;
    }
    for (const Span& span : spans) {
        for (std::size_t i = 0; i < span.text.size(); ++i) {
            const int column = span.column + static_cast<int>(i);
            EXPECT_EQ(screen.cell(span.row, column).colour, span.colour)
                << "row " << span.row << " column " << column;
        }
    }
}

void expectOutlines(const Screen& screen, const std::vector<Outline>& outlines)
{
    for (const Outline& o : outlines) {
        const std::pair<int, int> corners[] = {
            {o.left, o.top}, {o.right, o.top}, {o.left, o.bottom}, {o.right, o.bottom}};
        for (const auto& [x, y] : corners) {
            EXPECT_EQ(screen.pixel(x, y), o.colour) << "corner (" << x << ", " << y << ")";
        }
        EXPECT_EQ(screen.pixel(o.left - 1, o.top - 1), Screen::kNoPixel) << "outside " << o.left;
        EXPECT_EQ(screen.pixel(o.left + 1, o.top + 1), Screen::kNoPixel) << "inside " << o.left;
        EXPECT_EQ(screen.pixel(o.right + 1, o.bottom), Screen::kNoPixel) << "past " << o.right;
    }
}

std::string cellsAt(const Screen& screen, int row, int column, int count)
{
    std::string text;
    for (int c = column; c < column + count; ++c) {
        text += static_cast<char>(screen.cell(row, c).byte);
    }
    return text;
}

bool isFatalReport(std::string_view line, std::string_view message)
{
    const std::string head = std::string(message) + " in module RQPA     at address ";
    if (line.size() != head.size() + 9 || line.substr(0, head.size()) != head) {
        return false;
    }
    const std::string_view place = line.substr(head.size());
    for (std::size_t i = 0; i < place.size(); ++i) {
        const char c = place[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == 4 ? c != ':' : !hex) {
            return false;
        }
    }
    return true;
}

} // namespace rqpa::test
