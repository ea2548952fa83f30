#include "console/devices/terminal/frame_writer.h"

#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace rqpa {
namespace {

// The ANSI number of each console colour 0..7: the console counts blue as
// bit 0 and red as bit 2, ANSI the other way round.
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

constexpr char32_t kHorizontal = U'\u2500';
constexpr char32_t kVertical = U'\u2502';

char32_t boxGlyph(std::uint8_t sides)
{
    // Indexed by up, down, left, right as bits 3..0.
    static constexpr std::array<char32_t, 16> kGlyphs = {
        U' ',      U'\u2500', U'\u2500', U'\u2500', // -, r, l, lr: ─
        U'\u2502', U'\u250C', U'\u2510', U'\u252C', // d: │ ┌ ┐ ┬
        U'\u2502', U'\u2514', U'\u2518', U'\u2534', // u: │ └ ┘ ┴
        U'\u2502', U'\u251C', U'\u2524', U'\u253C', // ud: │ ├ ┤ ┼
    };
    return kGlyphs[sides & art::kSides];
}

bool printed(std::uint8_t byte) { return byte != 0 && byte != ' ' && byte != 255; }

// A blank shows only its background: a new foreground there changes nothing.
bool looksDifferent(const TerminalCell& now, const TerminalCell& before)
{
    return now.glyph != before.glyph || now.background != before.background ||
           (now.foreground != before.foreground && now.glyph != U' ');
}

bool isBlank(const TerminalCell& cell) { return cell.glyph == U' '; }
bool isArt(const TerminalCell& cell) { return (cell.lines & art::kDrawn) != 0; }
bool isText(const TerminalCell& cell)
{
    return (!isBlank(cell) || (cell.lines & art::kWordGap) != 0) && !isArt(cell);
}

// The nearest ASCII of a glyph, for terminals whose character set is not
// UTF-8: line art as + - |, letters without their accents, else '?'.
char asciiOf(char32_t glyph)
{
    if (glyph < 0x80) {
        return glyph < 0x20 ? '?' : static_cast<char>(glyph);
    }
    if (glyph >= 0x2500 && glyph <= 0x257F) {
        switch (glyph) {
        case U'\u2500':
        case U'\u2550':
            return '-';
        case U'\u2502':
        case U'\u2551':
            return '|';
        default:
            return '+';
        }
    }
    if (glyph >= 0x2580 && glyph <= 0x259F) {
        return '#';
    }
    // Code page 437's letters and signs, by their Unicode value.
    static constexpr std::pair<char32_t, char> kNearest[] = {
        {U'\u00C7', 'C'}, {U'\u00FC', 'u'}, {U'\u00E9', 'e'}, {U'\u00E2', 'a'}, {U'\u00E4', 'a'},
        {U'\u00E0', 'a'}, {U'\u00E5', 'a'}, {U'\u00E7', 'c'}, {U'\u00EA', 'e'}, {U'\u00EB', 'e'},
        {U'\u00E8', 'e'}, {U'\u00EF', 'i'}, {U'\u00EE', 'i'}, {U'\u00EC', 'i'}, {U'\u00C4', 'A'},
        {U'\u00C5', 'A'}, {U'\u00C9', 'E'}, {U'\u00F4', 'o'}, {U'\u00F6', 'o'}, {U'\u00F2', 'o'},
        {U'\u00FB', 'u'}, {U'\u00F9', 'u'}, {U'\u00FF', 'y'}, {U'\u00D6', 'O'}, {U'\u00DC', 'U'},
        {U'\u00A2', 'c'}, {U'\u00A5', 'Y'}, {U'\u0192', 'f'}, {U'\u00E1', 'a'}, {U'\u00ED', 'i'},
        {U'\u00F3', 'o'}, {U'\u00FA', 'u'}, {U'\u00F1', 'n'}, {U'\u00D1', 'N'}, {U'\u00AA', 'a'},
        {U'\u00BA', 'o'}, {U'\u00AC', '-'}, {U'\u00A1', '!'}, {U'\u00AB', '<'}, {U'\u00BB', '>'},
        {U'\u00B5', 'u'}, {U'\u00B7', '.'}, {U'\u2219', '.'}, {U'\u2022', '*'}, {U'\u00A0', ' '},
        {U'\u25BA', '>'}, {U'\u25C4', '<'}, {U'\u2191', '^'}, {U'\u2193', 'v'}, {U'\u2192', '>'},
        {U'\u2190', '<'}, {U'\u25B2', '^'}, {U'\u25BC', 'v'}, {U'\u00F7', '/'}, {U'\u2261', '='},
    };
    for (const auto& [unicode, ascii] : kNearest) {
        if (unicode == glyph) {
            return ascii;
        }
    }
    return '?';
}

} // namespace

bool localeIsUtf8(std::string_view name)
{
    std::string lower;
    for (const char c : name) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

void appendGlyph(std::string& out, char32_t glyph, TerminalStyle style)
{
    if (style.unicode) {
        appendUtf8(out, glyph);
    } else {
        out += asciiOf(glyph);
    }
}

int sgrForeground(std::uint8_t colour)
{
    const int ansi = kAnsiOf[colour & 7];
    return (colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int sgrBackground(std::uint8_t colour)
{
    const int ansi = kAnsiOf[colour & 7];
    return (colour & 8) != 0 ? 100 + ansi : 40 + ansi;
}

// --- composing --------------------------------------------------------------

FrameComposer::Lines FrameComposer::linesOf(const Screen& screen, int row, int column) const
{
    const ModeGeometry& g = screen.geometry();
    const int width = g.pixelWidth();
    const int height = g.pixelHeight();
    const int x0 = (column - 1) * g.cellWidth;
    const int y0 = (row - 1) * g.cellHeight;
    const int x1 = x0 + g.cellWidth - 1;
    const int y1 = y0 + g.cellHeight - 1;
    const int middle = x0 + g.cellWidth / 2;

    Lines lines;
    std::array<int, 256> counts{};
    bool drawn = false;
    int minX = x1, maxX = x0, minY = y1, maxY = y0;
    int verticalX = -1;
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* pixels = screen.pixelRow(y);
        const std::uint8_t* above = y > 0 ? screen.pixelRow(y - 1) : nullptr;
        const std::uint8_t* below = y + 1 < height ? screen.pixelRow(y + 1) : nullptr;
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t value = pixels[x];
            if (value == Screen::kNoPixel) {
                continue;
            }
            drawn = true;
            ++counts[value];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // A line leaves the cell where a pixel on its edge has a drawn
            // neighbour in the next cell.
            if (x == x0 && x > 0 && pixels[x - 1] != Screen::kNoPixel) {
                lines.sides |= art::kLeft;
            }
            if (x == x1 && x + 1 < width && pixels[x + 1] != Screen::kNoPixel) {
                lines.sides |= art::kRight;
            }
            if (y == y0 && above != nullptr && above[x] != Screen::kNoPixel) {
                lines.sides |= art::kUp;
                verticalX = x;
            }
            if (y == y1 && below != nullptr && below[x] != Screen::kNoPixel) {
                lines.sides |= art::kDown;
                verticalX = x;
            }
        }
    }
    if (!drawn) {
        return lines;
    }
    lines.sides |= art::kDrawn;
    if ((lines.sides & art::kSides) == 0) {
        // A stroke that stays inside its cell: by its shape.
        const int across = maxX - minX;
        const int down = maxY - minY;
        lines.sides |= across > down ? art::kLeft | art::kRight : down > across ? art::kUp | art::kDown : 0;
        verticalX = (minX + maxX) / 2;
    }
    lines.verticalOnRight = verticalX >= middle;
    lines.leftHalf = minX < middle;
    lines.rightHalf = maxX >= middle;
    int best = 0;
    for (int value = 0; value < 256; ++value) {
        if (counts[static_cast<std::size_t>(value)] > counts[static_cast<std::size_t>(best)]) {
            best = value;
        }
    }
    lines.colour = static_cast<std::uint8_t>(best);
    return lines;
}

TerminalFrame FrameComposer::compose(const Screen& screen, bool showCursor)
{
    const int widthOfCell = screen.columns() <= 40 ? 2 : 1;
    TerminalFrame frame;
    frame.rows = screen.rows();
    frame.columns = screen.columns() * widthOfCell;
    frame.background = screen.backgroundColour();
    frame.doubleCells = widthOfCell == 2;
    frame.cells.assign(static_cast<std::size_t>(frame.rows * frame.columns), TerminalCell{U' ', 7, frame.background});

    const bool graphics = screen.geometry().graphics();
    const std::size_t cellCount = static_cast<std::size_t>(screen.rows() * screen.columns());
    if (graphics && (mode_ != screen.mode() || lines_.size() != cellCount)) {
        mode_ = screen.mode();
        lines_.assign(cellCount, Lines{});
        stamps_.assign(cellCount, 0);
    }
    const auto stampAt = [&](int row, int column) {
        return row < 1 || column < 1 || row > screen.rows() || column > screen.columns()
                   ? std::uint64_t{0}
                   : screen.pixelStamp(row, column);
    };

    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            const Cell& cell = screen.cell(row, column);
            TerminalCell shown{U' ', screen.displayColour(cell.colour), frame.background, 0};
            TerminalCell after = shown; // the second column of a double cell
            if (printed(cell.byte)) {
                shown.glyph = cp437ToUnicode(cell.byte);
            } else if (graphics) {
                // The line through a cell depends on its own pixels and on
                // those at the edges of its four neighbours.
                const std::size_t index = static_cast<std::size_t>((row - 1) * screen.columns() + (column - 1));
                const std::uint64_t stamp =
                    std::max({stampAt(row, column), stampAt(row - 1, column), stampAt(row + 1, column),
                              stampAt(row, column - 1), stampAt(row, column + 1)});
                if (stamps_[index] != stamp || stamp == 0) {
                    lines_[index] = linesOf(screen, row, column);
                    stamps_[index] = stamp;
                }
                const Lines& lines = lines_[index];
                if ((lines.sides & art::kDrawn) != 0) {
                    const std::uint8_t sides = lines.sides & art::kSides;
                    shown.foreground = screen.displayColour(lines.colour);
                    after.foreground = shown.foreground;
                    constexpr std::uint8_t across = art::kLeft | art::kRight;
                    if (widthOfCell == 1) {
                        shown.glyph = sides == 0 ? U'\u00B7' : boxGlyph(sides);
                        shown.lines = lines.sides;
                    } else if ((sides & (art::kUp | art::kDown)) != 0) {
                        // The stroke in its half; the other half carries on
                        // the line that passes through it.
                        TerminalCell& stroke = lines.verticalOnRight ? after : shown;
                        TerminalCell& other = lines.verticalOnRight ? shown : after;
                        stroke.glyph = boxGlyph(sides);
                        stroke.lines = lines.sides;
                        const bool through = (sides & (lines.verticalOnRight ? art::kLeft : art::kRight)) != 0;
                        if (through) {
                            other.glyph = kHorizontal;
                            other.lines = art::kDrawn | across;
                        }
                    } else {
                        const bool left = lines.leftHalf || (sides & art::kLeft) != 0;
                        const bool right = lines.rightHalf || (sides & art::kRight) != 0;
                        const char32_t glyph = sides == 0 ? U'\u00B7' : kHorizontal;
                        const std::uint8_t bits = sides == 0 ? art::kDrawn : art::kDrawn | across;
                        if (left) {
                            shown.glyph = glyph;
                            shown.lines = bits;
                        }
                        if (right && (sides != 0 || !left)) {
                            after.glyph = glyph;
                            after.lines = bits;
                        }
                    }
                }
            }
            const int first = (column - 1) * widthOfCell + 1;
            frame.at(row, first) = shown;
            if (widthOfCell == 2) {
                frame.at(row, first + 1) = after;
            }
        }
    }
    frame.showCursor = showCursor;
    frame.cursorRow = screen.cursorRow();
    frame.cursorColumn = (screen.cursorColumn() - 1) * widthOfCell + 1;
    return frame;
}

TerminalFrame composeFrame(const Screen& screen, bool showCursor)
{
    FrameComposer composer;
    return composer.compose(screen, showCursor);
}

// --- fitting ----------------------------------------------------------------

namespace {

using Line = std::vector<TerminalCell>;

// What is lost when cell `a` and the cell after it, `b`, become one: text
// over text most, a line's edge under another line or under text less.
constexpr int kWordsLost = 1000;

int mergeCost(const TerminalCell& a, const TerminalCell& b, bool rows)
{
    if (isText(a) || isText(b)) {
        if (isText(a) && isText(b)) {
            // Along a column the same letter twice is still two letters.
            return rows && a.glyph == b.glyph ? 0 : kWordsLost;
        }
        // Across a row a blank beside a letter may be the gap between words.
        return isArt(a) || isArt(b) ? 3 : rows ? 0 : 1;
    }
    if (isArt(a) && isArt(b)) {
        // Two lines along the merge collapse into one.
        const std::uint8_t along = rows ? art::kLeft | art::kRight : art::kUp | art::kDown;
        return (a.lines & along) != 0 && (b.lines & along) != 0 && a.lines != b.lines ? 10 : 0;
    }
    return 0;
}

// One cell for `a` and the cell after it, `b` (below it when `rows`, else
// right of it): text over line art over blank; two lines join.
TerminalCell merged(const TerminalCell& a, const TerminalCell& b, bool rows)
{
    if (isText(a)) {
        return a;
    }
    if (isText(b)) {
        return b;
    }
    if (isArt(a) && isArt(b)) {
        const std::uint8_t first = rows ? art::kUp : art::kLeft;
        const std::uint8_t last = rows ? art::kDown : art::kRight;
        const std::uint8_t across = static_cast<std::uint8_t>(art::kSides & ~(first | last));
        TerminalCell cell = a;
        cell.lines = static_cast<std::uint8_t>(art::kDrawn | (a.lines & first) | (b.lines & last) |
                                               ((a.lines | b.lines) & across));
        if ((cell.lines & art::kSides) != 0) {
            cell.glyph = boxGlyph(cell.lines);
        }
        return cell;
    }
    return isArt(b) ? b : a;
}

struct Group {
    int first = 0; // the first line it stands for, from 0
    int count = 1;
    Line cells;
};

// `lines` in at most `limit` lines: first lines that repeat the line before
// them, spread evenly; then the neighbours whose merging loses least.
// `wordsLost` tells whether text had to merge with other text.
std::vector<Group> fitLines(const std::vector<Line>& lines, int limit, bool rows, bool& wordsLost)
{
    const int count = static_cast<int>(lines.size());
    std::vector<int> repeats;
    for (int i = 1; i < count; ++i) {
        const Line& a = lines[static_cast<std::size_t>(i - 1)];
        const Line& b = lines[static_cast<std::size_t>(i)];
        // Words are never repeats: the same letters twice are both read.
        bool same = true;
        for (std::size_t k = 0; same && k < a.size(); ++k) {
            same = !looksDifferent(a[k], b[k]) && !isText(b[k]);
        }
        if (same) {
            repeats.push_back(i);
        }
    }
    std::vector<bool> dropped(static_cast<std::size_t>(count), false);
    const int drops = std::min(count - limit, static_cast<int>(repeats.size()));
    for (int m = 0; m < drops; ++m) {
        const int pick = (2 * m + 1) * static_cast<int>(repeats.size()) / (2 * drops);
        dropped[static_cast<std::size_t>(repeats[static_cast<std::size_t>(pick)])] = true;
    }
    std::vector<Group> groups;
    for (int i = 0; i < count; ++i) {
        if (dropped[static_cast<std::size_t>(i)] && !groups.empty()) {
            ++groups.back().count;
        } else {
            groups.push_back({i, 1, lines[static_cast<std::size_t>(i)]});
        }
    }
    while (static_cast<int>(groups.size()) > limit) {
        std::size_t best = 0;
        long bestCost = -1;
        for (std::size_t j = 0; j + 1 < groups.size(); ++j) {
            long cost = 0;
            for (std::size_t k = 0; k < groups[j].cells.size(); ++k) {
                cost += mergeCost(groups[j].cells[k], groups[j + 1].cells[k], rows);
            }
            // Among equals, the smallest pair: merges spread over the picture.
            cost = cost * 100 + groups[j].count + groups[j + 1].count;
            if (bestCost < 0 || cost < bestCost) {
                best = j;
                bestCost = cost;
            }
        }
        wordsLost = wordsLost || bestCost >= 100L * kWordsLost;
        Group& a = groups[best];
        const Group& b = groups[best + 1];
        for (std::size_t k = 0; k < a.cells.size(); ++k) {
            a.cells[k] = merged(a.cells[k], b.cells[k], rows);
        }
        a.count += b.count;
        groups.erase(groups.begin() + static_cast<long>(best) + 1);
    }
    return groups;
}

// A frame of double cells one terminal column a cell: each pair of columns
// merged as neighbours merge.
TerminalFrame narrowed(const TerminalFrame& frame)
{
    TerminalFrame narrow = frame;
    narrow.doubleCells = false;
    narrow.columns = frame.columns / 2;
    narrow.cells.resize(static_cast<std::size_t>(narrow.rows * narrow.columns));
    for (int row = 1; row <= frame.rows; ++row) {
        for (int column = 1; column <= narrow.columns; ++column) {
            narrow.at(row, column) = merged(frame.at(row, 2 * column - 1), frame.at(row, 2 * column), false);
        }
    }
    narrow.cursorColumn = (frame.cursorColumn + 1) / 2;
    return narrow;
}

// The last row and column that hold something (a glyph or the cursor).
std::pair<int, int> extentOf(const TerminalFrame& frame)
{
    int lastRow = frame.showCursor ? frame.cursorRow : 1;
    int lastColumn = frame.showCursor ? frame.cursorColumn : 1;
    for (int row = 1; row <= frame.rows; ++row) {
        for (int column = frame.columns; column > 0; --column) {
            if (!isBlank(frame.at(row, column))) {
                lastRow = std::max(lastRow, row);
                lastColumn = std::max(lastColumn, column);
                break;
            }
        }
    }
    return {lastRow, lastColumn};
}

std::vector<int> oneByOne(int count)
{
    std::vector<int> starts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        starts[static_cast<std::size_t>(i)] = i + 1;
    }
    return starts;
}

// The picture of `frame` on a terminal of `size`, and its plan.
TerminalFrame picture(const TerminalFrame& whole, TerminalSize size, FramePlan& plan)
{
    const TerminalFrame narrow = whole.doubleCells && size.columns < whole.columns ? narrowed(whole) : TerminalFrame{};
    const TerminalFrame& frame = narrow.cells.empty() ? whole : narrow;
    std::tie(plan.lastRow, plan.lastColumn) = extentOf(frame);
    const bool fits = plan.lastRow <= size.rows && plan.lastColumn <= size.columns;
    plan.top = 1 + std::max(0, (size.rows - frame.rows) / 2);
    plan.left = 1 + std::max(0, (size.columns - frame.columns) / 2);
    TerminalFrame shown;
    shown.background = frame.background;
    shown.showCursor = frame.showCursor;
    if (fits) {
        plan.fit = FramePlan::Fit::Exact;
        shown.rows = std::min(frame.rows, size.rows);
        shown.columns = std::min(frame.columns, size.columns);
        plan.rows = oneByOne(shown.rows);
        plan.columns = oneByOne(shown.columns);
        shown.cells.reserve(static_cast<std::size_t>(shown.rows * shown.columns));
        for (int row = 1; row <= shown.rows; ++row) {
            const auto begin = frame.cells.begin() + (row - 1) * frame.columns;
            shown.cells.insert(shown.cells.end(), begin, begin + shown.columns);
        }
        shown.cursorRow = frame.cursorRow;
        shown.cursorColumn = frame.cursorColumn;
        return shown;
    }
    if (size.rows < kSmallestFit.rows || size.columns < kSmallestFit.columns) {
        plan.fit = FramePlan::Fit::TooSmall;
        return shown;
    }
    plan.fit = FramePlan::Fit::Fitted;

    // Rows first, over the columns that hold something.
    const int width = std::min(frame.columns, std::max(plan.lastColumn, size.columns));
    std::vector<Line> rows;
    const int usedRows = plan.lastRow > size.rows ? plan.lastRow : std::min(frame.rows, size.rows);
    for (int row = 1; row <= usedRows; ++row) {
        const auto begin = frame.cells.begin() + (row - 1) * frame.columns;
        rows.emplace_back(begin, begin + width);
    }
    bool wordsLost = false;
    std::vector<Group> rowGroups = fitLines(rows, size.rows, true, wordsLost);
    plan.rows.clear();
    for (const Group& g : rowGroups) {
        plan.rows.push_back(g.first + 1);
    }

    // Then the columns of the rows that are left, where a blank between
    // two letters keeps the words apart.
    for (Group& g : rowGroups) {
        for (std::size_t k = 1; k + 1 < g.cells.size(); ++k) {
            if (isBlank(g.cells[k]) && isText(g.cells[k - 1]) && isText(g.cells[k + 1])) {
                g.cells[k].lines = art::kWordGap;
            }
        }
    }
    std::vector<Line> columns(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column) {
        for (const Group& g : rowGroups) {
            columns[static_cast<std::size_t>(column)].push_back(g.cells[static_cast<std::size_t>(column)]);
        }
    }
    const int usedColumns = plan.lastColumn > size.columns ? plan.lastColumn : width;
    columns.resize(static_cast<std::size_t>(usedColumns));
    std::vector<Group> columnGroups = fitLines(columns, size.columns, false, wordsLost);
    if (wordsLost) {
        // No fit keeps this screen's words here.
        plan.fit = FramePlan::Fit::TooSmall;
        return shown;
    }
    plan.columns.clear();
    for (const Group& g : columnGroups) {
        plan.columns.push_back(g.first + 1);
    }

    shown.rows = static_cast<int>(rowGroups.size());
    shown.columns = static_cast<int>(columnGroups.size());
    shown.cells.resize(static_cast<std::size_t>(shown.rows * shown.columns));
    for (int column = 1; column <= shown.columns; ++column) {
        const Line& cells = columnGroups[static_cast<std::size_t>(column - 1)].cells;
        for (int row = 1; row <= shown.rows; ++row) {
            shown.at(row, column) = cells[static_cast<std::size_t>(row - 1)];
        }
    }
    // The cursor goes with the row and column it stands in.
    const auto placed = [](const std::vector<int>& starts, int at) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), at);
        return static_cast<int>(std::max<long>(after - starts.begin(), 1));
    };
    shown.cursorRow = placed(plan.rows, frame.cursorRow);
    shown.cursorColumn = placed(plan.columns, frame.cursorColumn);
    return shown;
}

} // namespace

FramePlan planFrame(const TerminalFrame& frame, TerminalSize size)
{
    FramePlan plan;
    picture(frame, size, plan);
    return plan;
}

// --- writing ----------------------------------------------------------------

void FrameWriter::invalidate()
{
    valid_ = false;
    foreground_ = -1;
    background_ = -1;
    cursorRow_ = -1;
    cursorColumn_ = -1;
    notice_.clear();
}

void FrameWriter::moveTo(std::string& out, int row, int column)
{
    out += "\x1b[";
    out += std::to_string(terminalRow(row));
    if (terminalColumn(column) != 1) {
        out += ';';
        out += std::to_string(terminalColumn(column));
    }
    out += 'H';
    cursorRow_ = row;
    cursorColumn_ = column;
    ++moves_;
}

namespace {

// CSI n <final>, n left out where it is 1.
void relativeMove(std::string& out, int n, char final)
{
    out += "\x1b[";
    if (n > 1) {
        out += std::to_string(n);
    }
    out += final;
}

std::size_t digits(int n) { return std::to_string(n).size(); }

} // namespace

void FrameWriter::advanceTo(std::string& out, const TerminalFrame& picture, int row, int column)
{
    if (cursorRow_ == row && cursorColumn_ == column) {
        return;
    }
    if (cursorRow_ == row && cursorColumn_ > 0 && column > cursorColumn_) {
        const int gap = column - cursorColumn_;
        // A short gap of cells that look the same in the current colours is
        // cheaper written again than jumped over.
        bool rewrite = gap <= 3;
        for (int c = cursorColumn_; rewrite && c < column; ++c) {
            const TerminalCell& cell = picture.at(row, c);
            rewrite = cell.glyph < 0x80 && cell.background == background_ &&
                      (cell.glyph == U' ' || cell.foreground == foreground_);
        }
        if (rewrite) {
            for (int c = cursorColumn_; c < column; ++c) {
                putGlyph(out, picture.at(row, c).glyph);
            }
        } else {
            relativeMove(out, gap, 'C');
            ++moves_;
        }
        cursorColumn_ = column;
        return;
    }
    // Back along the row, or up or down a column, when that is shorter than
    // naming the place.
    const std::size_t absolute = 3 + digits(terminalRow(row)) +
                                 (terminalColumn(column) != 1 ? 1 + digits(terminalColumn(column)) : 0);
    if (cursorRow_ > 0 && cursorColumn_ > 0) {
        const int up = cursorRow_ - row;
        const int back = cursorColumn_ - column;
        const std::size_t vertical = up == 0 ? 0 : 2 + (std::abs(up) > 1 ? digits(std::abs(up)) : 0) + 1;
        const std::size_t horizontal = back == 0 ? 0 : 2 + (std::abs(back) > 1 ? digits(std::abs(back)) : 0) + 1;
        if (vertical + horizontal < absolute) {
            if (up != 0) {
                relativeMove(out, std::abs(up), up > 0 ? 'A' : 'B');
            }
            if (back != 0) {
                relativeMove(out, std::abs(back), back > 0 ? 'D' : 'C');
            }
            ++moves_;
            cursorRow_ = row;
            cursorColumn_ = column;
            return;
        }
    }
    moveTo(out, row, column);
}

void FrameWriter::setColours(std::string& out, const TerminalCell& cell)
{
    const bool newForeground = foreground_ != cell.foreground && cell.glyph != U' ';
    const bool newBackground = background_ != cell.background;
    if (!newForeground && !newBackground) {
        return;
    }
    out += "\x1b[";
    if (newForeground) {
        out += std::to_string(sgrForeground(cell.foreground));
        foreground_ = cell.foreground;
    }
    if (newBackground) {
        if (newForeground) {
            out += ';';
        }
        out += std::to_string(sgrBackground(cell.background));
        background_ = cell.background;
    }
    out += 'm';
}

void FrameWriter::putGlyph(std::string& out, char32_t glyph) const { appendGlyph(out, glyph, style_); }

void FrameWriter::putCell(std::string& out, const TerminalFrame& picture, int row, int column, TerminalSize size)
{
    advanceTo(out, picture, row, column);
    const TerminalCell& cell = picture.at(row, column);
    setColours(out, cell);
    putGlyph(out, cell.glyph);
    if (terminalColumn(column) >= size.columns) {
        // At the right edge the terminal's cursor waits to wrap: unknown.
        cursorRow_ = -1;
        cursorColumn_ = -1;
    } else {
        ++cursorColumn_;
    }
}

std::string FrameWriter::write(const TerminalFrame& frame, TerminalSize size)
{
    FramePlan plan;
    const TerminalFrame shown = picture(frame, size, plan);
    if (plan.fit == FramePlan::Fit::TooSmall) {
        return writeNotice(frame, size);
    }
    const bool whole = !valid_ || !notice_.empty() || shown_.rows != shown.rows || shown_.columns != shown.columns ||
                       shown_.background != shown.background || top_ != plan.top || left_ != plan.left;
    notice_.clear();
    std::string body;
    moves_ = 0;
    if (whole) {
        // Reset the colours and clear in the frame's background; then every
        // cell that is not a blank on that background.
        top_ = plan.top;
        left_ = plan.left;
        shown_.rows = shown.rows;
        shown_.columns = shown.columns;
        shown_.cells.assign(shown.cells.size(), TerminalCell{U' ', 7, shown.background, 0});
        body += "\x1b[0;";
        body += std::to_string(sgrBackground(shown.background));
        body += "m\x1b[2J";
        foreground_ = -1;
        background_ = shown.background;
        cursorRow_ = -1;
        cursorColumn_ = -1;
        moves_ = 2;
    }
    for (int row = 1; row <= shown.rows; ++row) {
        for (int column = 1; column <= shown.columns; ++column) {
            const TerminalCell& now = shown.at(row, column);
            if (!looksDifferent(now, shown_.at(row, column))) {
                continue;
            }
            if (isBlank(now) && now.background == background_) {
                // A run of blanks to clear: erased where that is shorter.
                int end = column;
                int changed = 0;
                while (end <= shown.columns && isBlank(shown.at(row, end))) {
                    changed += looksDifferent(shown.at(row, end), shown_.at(row, end)) ? 1 : 0;
                    ++end;
                }
                const bool toEdge = end > shown.columns && terminalColumn(shown.columns) == size.columns;
                if (changed > 4 && (toEdge || end - column > 6)) {
                    advanceTo(body, shown, row, column);
                    if (toEdge) {
                        body += "\x1b[K";
                    } else {
                        relativeMove(body, end - column, 'X');
                    }
                    column = end - 1;
                    continue;
                }
            }
            putCell(body, shown, row, column, size);
        }
    }

    // A jump of the cursor inside the frame starts another stretch.
    const int stretches = moves_;
    std::string out;
    if (!body.empty() && cursorVisible_) {
        out += kHideCursor;
        cursorVisible_ = false;
    }
    out += body;
    if (shown.showCursor) {
        if (cursorRow_ != shown.cursorRow || cursorColumn_ != shown.cursorColumn) {
            advanceTo(out, shown, shown.cursorRow, shown.cursorColumn);
        }
        if (!cursorVisible_) {
            out += kShowCursor;
            cursorVisible_ = true;
        }
    } else if (cursorVisible_) {
        out += kHideCursor;
        cursorVisible_ = false;
    }
    shown_ = shown;
    valid_ = true;
    if (out.empty() || stretches <= 1) {
        // One stretch shows at once: no frame to hold together.
        return out;
    }
    return std::string(kBeginFrame) + out + std::string(kEndFrame);
}

std::vector<std::string> FrameWriter::tooSmallNotice(const TerminalFrame& frame, TerminalSize size)
{
    const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
    std::vector<std::string> lines;
    // The request, in words that wrap to the window.
    const bool belowFloor = size.rows < kSmallestFit.rows || size.columns < kSmallestFit.columns;
    const std::string request =
        belowFloor ? "Please make this window larger: the game needs " + std::to_string(kSmallestFit.columns) +
                         " columns and " + std::to_string(kSmallestFit.rows) + " rows."
                   : "Please make this window larger: this screen's words do not fit in " +
                         std::to_string(size.columns) + " columns and " + std::to_string(size.rows) + " rows.";
    std::string line;
    std::size_t start = 0;
    while (start < request.size()) {
        std::size_t end = request.find(' ', start);
        end = end == std::string::npos ? request.size() : end;
        const std::string word = request.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word.substr(0, width);
        start = end + 1;
    }
    lines.push_back(line);
    // Under it the screen's last rows of words, as many as fit.
    const TerminalFrame source = frame.doubleCells ? narrowed(frame) : frame;
    std::vector<std::string> words;
    for (int row = 1; row <= source.rows; ++row) {
        std::string text;
        for (int column = 1; column <= source.columns; ++column) {
            const TerminalCell& cell = source.at(row, column);
            if (isText(cell)) {
                appendUtf8(text, cell.glyph);
            } else {
                text += ' ';
            }
        }
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        text.erase(text.find_last_not_of(' ') + 1);
        text.erase(0, first);
        words.push_back(text);
    }
    const std::size_t room = size.rows > static_cast<int>(lines.size()) + 1
                                 ? static_cast<std::size_t>(size.rows) - lines.size() - 1
                                 : 0;
    if (room > 0 && !words.empty()) {
        lines.emplace_back();
        const std::size_t from = words.size() > room ? words.size() - room : 0;
        lines.insert(lines.end(), words.begin() + static_cast<long>(from), words.end());
    }
    return lines;
}

std::string FrameWriter::writeNotice(const TerminalFrame& frame, TerminalSize size)
{
    std::string out("\x1b[0m\x1b[2J");
    const auto lines = tooSmallNotice(frame, size);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
        out += "\x1b[" + std::to_string(i + 1) + "H";
        // Cut to the window's width, a character at a time.
        const std::string& text = lines[i];
        int shown = 0;
        for (std::size_t k = 0; k < text.size() && shown < size.columns;) {
            const Utf8Step step = decodeUtf8(std::string_view(text).substr(k));
            if (step.kind == Utf8Step::Kind::Character) {
                putGlyph(out, step.character);
                ++shown;
            }
            k += step.length;
        }
    }
    if (out == notice_) {
        return {}; // the same request stands already
    }
    // Whatever the window shows now, the game's frame must be written whole
    // once it fits.
    invalidate();
    notice_ = out;
    std::string bytes(kBeginFrame);
    bytes += out;
    if (cursorVisible_) {
        bytes += kHideCursor;
        cursorVisible_ = false;
    }
    bytes += kEndFrame;
    return bytes;
}

} // namespace rqpa
