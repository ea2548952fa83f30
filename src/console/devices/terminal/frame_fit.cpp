#include "console/devices/terminal/frame_fit.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace rqpa {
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

// The lines that repeat the line before them. Words are never repeats: the
// same letters twice are both read.
std::vector<int> repeatsOf(const std::vector<Line>& lines)
{
    std::vector<int> repeats;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Line& a = lines[i - 1];
        const Line& b = lines[i];
        bool same = true;
        for (std::size_t k = 0; same && k < a.size(); ++k) {
            same = !looksDifferent(a[k], b[k]) && !isText(b[k]);
        }
        if (same) {
            repeats.push_back(static_cast<int>(i));
        }
    }
    return repeats;
}

// `lines` in groups of one line, but for as many repeats as `limit` needs
// gone (at most all of them), spread evenly, each joining the group before.
std::vector<Group> withoutRepeats(const std::vector<Line>& lines, int limit)
{
    const int count = static_cast<int>(lines.size());
    const std::vector<int> repeats = repeatsOf(lines);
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
    return groups;
}

// Merges the two neighbouring groups whose merging loses least; the cost.
long mergeCheapest(std::vector<Group>& groups, bool rows)
{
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
    Group& a = groups[best];
    const Group& b = groups[best + 1];
    for (std::size_t k = 0; k < a.cells.size(); ++k) {
        a.cells[k] = merged(a.cells[k], b.cells[k], rows);
    }
    a.count += b.count;
    groups.erase(groups.begin() + static_cast<long>(best) + 1);
    return bestCost;
}

// `lines` in at most `limit` lines: first lines that repeat the line before
// them, spread evenly; then the neighbours whose merging loses least.
// `wordsLost` tells whether text had to merge with other text.
std::vector<Group> fitLines(const std::vector<Line>& lines, int limit, bool rows, bool& wordsLost)
{
    std::vector<Group> groups = withoutRepeats(lines, limit);
    while (static_cast<int>(groups.size()) > limit) {
        wordsLost = mergeCheapest(groups, rows) >= 100L * kWordsLost || wordsLost;
    }
    return groups;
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

} // namespace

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

namespace {

// The picture cell for cell, as much of it as the terminal holds.
void fitExactly(const TerminalFrame& frame, TerminalSize size, FittedFrame& fitted)
{
    FramePlan& plan = fitted.plan;
    TerminalFrame& shown = fitted.picture;
    plan.fit = FramePlan::Fit::Exact;
    shown.rows = std::min(frame.rows, size.rows);
    shown.columns = std::min(frame.columns, size.columns);
    plan.rows = oneByOne(shown.rows);
    plan.columns = oneByOne(shown.columns);
    if (shown.rows == frame.rows && shown.columns == frame.columns) {
        shown.cells = frame.cells;
    } else {
        shown.cells.reserve(static_cast<std::size_t>(shown.rows * shown.columns));
        for (int row = 1; row <= shown.rows; ++row) {
            const auto begin = frame.cells.begin() + (row - 1) * frame.columns;
            shown.cells.insert(shown.cells.end(), begin, begin + shown.columns);
        }
    }
    shown.cursorRow = frame.cursorRow;
    shown.cursorColumn = frame.cursorColumn;
}

// The rows of the frame's first `width` columns, fitted to the terminal.
std::vector<Group> fitRows(const TerminalFrame& frame, TerminalSize size, int width, FramePlan& plan,
                           bool& wordsLost)
{
    std::vector<Line> rows;
    const int usedRows = plan.lastRow > size.rows ? plan.lastRow : std::min(frame.rows, size.rows);
    for (int row = 1; row <= usedRows; ++row) {
        const auto begin = frame.cells.begin() + (row - 1) * frame.columns;
        rows.emplace_back(begin, begin + width);
    }
    std::vector<Group> rowGroups = fitLines(rows, size.rows, true, wordsLost);
    plan.rows.clear();
    for (const Group& g : rowGroups) {
        plan.rows.push_back(g.first + 1);
    }
    return rowGroups;
}

// The columns of the fitted rows, fitted to the terminal, where a blank
// between two letters keeps the words apart.
std::vector<Group> fitColumns(std::vector<Group>& rowGroups, TerminalSize size, int width, FramePlan& plan,
                              bool& wordsLost)
{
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
    plan.columns.clear();
    for (const Group& g : columnGroups) {
        plan.columns.push_back(g.first + 1);
    }
    return columnGroups;
}

// The picture fitted: rows first, over the columns that hold something,
// then the columns of the rows that are left; too small where no fit keeps
// the screen's words.
void fitInto(const TerminalFrame& frame, TerminalSize size, FittedFrame& fitted)
{
    FramePlan& plan = fitted.plan;
    TerminalFrame& shown = fitted.picture;
    plan.fit = FramePlan::Fit::Fitted;
    const int width = std::min(frame.columns, std::max(plan.lastColumn, size.columns));
    bool wordsLost = false;
    std::vector<Group> rowGroups = fitRows(frame, size, width, plan, wordsLost);
    const std::vector<Group> columnGroups = fitColumns(rowGroups, size, width, plan, wordsLost);
    if (wordsLost) {
        plan.fit = FramePlan::Fit::TooSmall;
        return;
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
}

} // namespace

FittedFrame fitFrame(const TerminalFrame& whole, TerminalSize size)
{
    FittedFrame fitted;
    FramePlan& plan = fitted.plan;
    const TerminalFrame narrow = whole.doubleCells && size.columns < whole.columns ? narrowed(whole) : TerminalFrame{};
    const TerminalFrame& frame = narrow.cells.empty() ? whole : narrow;
    std::tie(plan.lastRow, plan.lastColumn) = extentOf(frame);
    plan.top = 1 + std::max(0, (size.rows - frame.rows) / 2);
    plan.left = 1 + std::max(0, (size.columns - frame.columns) / 2);
    fitted.picture.background = frame.background;
    fitted.picture.showCursor = frame.showCursor;
    if (plan.lastRow <= size.rows && plan.lastColumn <= size.columns) {
        fitExactly(frame, size, fitted);
    } else if (size.rows < kSmallestFit.rows || size.columns < kSmallestFit.columns) {
        plan.fit = FramePlan::Fit::TooSmall;
    } else {
        fitInto(frame, size, fitted);
    }
    return fitted;
}

FramePlan planFrame(const TerminalFrame& frame, TerminalSize size) { return fitFrame(frame, size).plan; }

} // namespace rqpa
