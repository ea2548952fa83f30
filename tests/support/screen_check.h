#pragma once
// Checks of a whole screen against a small table of what it should hold.

#include "console/screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace rqpa::test {

// A piece of text expected on the screen: where it starts and its colour
// value in the screen's mode.
struct Span {
    int row;
    int column;
    std::string text;
    int colour;
};

// Every row of the screen holds exactly the spans given for it, laid over
// each other in order, blanks elsewhere; each cell of a span in its colour.
void expectScreen(const Screen& screen, const std::vector<Span>& spans);

// A rectangle outline of drawn pixels.
struct Outline {
    int left, top, right, bottom;
    int colour;
};

// The three nested outlines of the title and the championship: in their
// colours on the 16-colour screen, in mode 1's start-up colour value on the
// 4-colour one.
inline const std::vector<Outline> kVgaOutlines{
    {1, 1, 601, 451, 12}, {25, 20, 575, 420, 15}, {50, 40, 550, 390, 9}};
inline const std::vector<Outline> kCgaOutlines{
    {1, 1, 311, 191, 3}, {10, 10, 300, 180, 3}, {20, 20, 290, 170, 3}};

// The corners of each outline in its colour, nothing drawn just outside
// and just inside the top-left corner.
void expectOutlines(const Screen& screen, const std::vector<Outline>& outlines);

// Whether `line` is the console's error report for `message`: the message,
// the module and a place of two four-digit upper-case hex numbers.
bool isFatalReport(std::string_view line, std::string_view message);

// The bytes of `count` cells of a row from `column` on, blanks kept.
std::string cellsAt(const Screen& screen, int row, int column, int count);

} // namespace rqpa::test
