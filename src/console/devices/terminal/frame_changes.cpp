#include "console/devices/terminal/frame_changes.h"

#include "console/devices/terminal/size_notice.h"
#include "console/devices/terminal/terminal_codes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rqpa {
namespace {

// A cell's background that no console colour is: the terminal's own, which
// a clear leaves where the terminal lacks back-colour erase.
constexpr std::uint8_t kTerminalsBackground = 0xFF;

// The bytes of one frame as they are written, and the terminal's state as
// they leave it.
class Changes {
public:
    // Over a terminal that shows `before`, now to show `picture`.
    Changes(const ShownFrame& before, const TerminalFrame& picture, TerminalSize size, TerminalStyle style)
        : picture_(picture), size_(size), style_(style)
    {
        state_.top = before.top;
        state_.left = before.left;
        state_.foreground = before.foreground;
        state_.background = before.background;
        state_.cursorRow = before.cursorRow;
        state_.cursorColumn = before.cursorColumn;
        state_.cursorVisible = before.cursorVisible;
    }

    // Every cell of the picture that does not look as `before` shows it.
    void writeCells(const TerminalFrame& before);
    // The cursor where the picture wants it, shown or hidden.
    void placeCursor();

    // Starts the frame over a cleared terminal, the picture's first cell at
    // (top, left): cleared in the picture's background where the terminal
    // has back-colour erase, else with the margins around the picture
    // written in it. What the picture's cells then show.
    TerminalFrame clear(int top, int left);
    // Starts the frame over a terminal that shows `shown`, the picture's
    // first cell now at (top, left): the terminal's cells around the picture
    // that do not show a blank in its background made so. What the
    // picture's cells then show.
    TerminalFrame moveOver(const ShownFrame& shown, int top, int left);
    // Hides the cursor while the cells written so far are written, if any.
    void hideCursorForCells();

    int moves() const { return moves_; }
    // The bytes, and what the terminal shows after them.
    FrameChanges result(TerminalFrame picture) &&;

private:
    int terminalRow(int row) const { return row + state_.top - 1; }
    int terminalColumn(int column) const { return column + state_.left - 1; }
    void moveTo(int row, int column);
    // Moves on to (row, column) of the picture the shortest way.
    void advanceTo(int row, int column);
    // On along the cursor's row to `column`: the cells between written
    // again where they are few and look the same in the colours set, else a
    // step.
    void forwardTo(int row, int column);
    bool rewritable(int row, int column) const;
    // By steps of the cursor where they are shorter than naming the place;
    // false where they are not.
    bool stepTo(int row, int column);
    void setColours(const TerminalCell& cell);
    void putCell(int row, int column);
    void putGlyph(char32_t glyph) { appendGlyph(out_, glyph, style_); }
    void writeRow(const TerminalFrame& before, int row);
    // Erases the run of blanks from (row, column) where that is shorter than
    // writing them: the run's length, or 0.
    int erasedRun(const TerminalFrame& before, int row, int column);
    // The terminal's cells around the picture as blanks in its background.
    void fillMargins();
    void blanks(int row, int column, int count);

    ShownFrame state_; // without the picture, which comes last
    const TerminalFrame& picture_;
    TerminalSize size_;
    TerminalStyle style_;
    std::string out_;
    int moves_ = 0; // cursor jumps in the frame being written
};

void Changes::moveTo(int row, int column)
{
    escape::cursorTo(out_, terminalRow(row), terminalColumn(column));
    state_.cursorRow = row;
    state_.cursorColumn = column;
    ++moves_;
}

bool Changes::rewritable(int row, int column) const
{
    for (int c = state_.cursorColumn; c < column; ++c) {
        const TerminalCell& cell = picture_.at(row, c);
        const bool same = cell.glyph < 0x80 && cell.background == state_.background &&
                          (cell.glyph == U' ' || cell.foreground == state_.foreground);
        if (!same) {
            return false;
        }
    }
    return true;
}

void Changes::forwardTo(int row, int column)
{
    const int gap = column - state_.cursorColumn;
    // A short gap of cells that look the same in the current colours is
    // cheaper written again than jumped over.
    if (gap <= 3 && rewritable(row, column)) {
        for (int c = state_.cursorColumn; c < column; ++c) {
            putGlyph(picture_.at(row, c).glyph);
        }
    } else {
        escape::step(out_, escape::Step::Right, gap);
        ++moves_;
    }
    state_.cursorColumn = column;
}

bool Changes::stepTo(int row, int column)
{
    const int up = state_.cursorRow - row;
    const int back = state_.cursorColumn - column;
    const std::size_t vertical = up == 0 ? 0 : escape::stepSize(std::abs(up));
    const std::size_t horizontal = back == 0 ? 0 : escape::stepSize(std::abs(back));
    if (vertical + horizontal >= escape::cursorToSize(terminalRow(row), terminalColumn(column))) {
        return false;
    }
    if (up != 0) {
        escape::step(out_, up > 0 ? escape::Step::Up : escape::Step::Down, std::abs(up));
    }
    if (back != 0) {
        escape::step(out_, back > 0 ? escape::Step::Left : escape::Step::Right, std::abs(back));
    }
    ++moves_;
    state_.cursorRow = row;
    state_.cursorColumn = column;
    return true;
}

void Changes::advanceTo(int row, int column)
{
    const bool known = state_.cursorRow > 0 && state_.cursorColumn > 0;
    if (known && state_.cursorRow == row && state_.cursorColumn == column) {
        return;
    }
    if (known && state_.cursorRow == row && column > state_.cursorColumn) {
        forwardTo(row, column);
        return;
    }
    // Back along the row, or up or down a column, when that is shorter than
    // naming the place.
    if (!known || !stepTo(row, column)) {
        moveTo(row, column);
    }
}

void Changes::setColours(const TerminalCell& cell)
{
    const int foreground = cell.foreground;
    const int background = cell.background;
    const bool newForeground = state_.foreground != foreground && cell.glyph != U' ';
    const bool newBackground = state_.background != background;
    if (!newForeground && !newBackground) {
        return;
    }
    escape::setColours(out_, newForeground ? foreground : -1, newBackground ? background : -1, style_.colours);
    if (newForeground) {
        state_.foreground = foreground;
    }
    if (newBackground) {
        state_.background = background;
    }
}

void Changes::putCell(int row, int column)
{
    advanceTo(row, column);
    const TerminalCell& cell = picture_.at(row, column);
    setColours(cell);
    putGlyph(cell.glyph);
    if (terminalColumn(column) >= size_.columns) {
        // At the right edge the terminal's cursor waits to wrap: unknown.
        state_.cursorRow = -1;
        state_.cursorColumn = -1;
    } else {
        ++state_.cursorColumn;
    }
}

TerminalFrame Changes::clear(int top, int left)
{
    state_.top = top;
    state_.left = left;
    // Without back-colour erase the clear leaves the terminal's own
    // background, and every cell is written, the margins too.
    const bool erased = style_.backColourErase;
    escape::resetColours(out_, erased ? picture_.background : -1, style_.colours);
    out_ += escape::kClearScreen;
    state_.foreground = -1;
    state_.background = erased ? picture_.background : -1;
    state_.cursorRow = -1;
    state_.cursorColumn = -1;
    moves_ = 2;
    if (!erased) {
        fillMargins();
    }
    TerminalFrame cleared;
    cleared.rows = picture_.rows;
    cleared.columns = picture_.columns;
    cleared.cells.assign(picture_.cells.size(),
                         TerminalCell{U' ', 7, erased ? picture_.background : kTerminalsBackground, 0});
    return cleared;
}

void Changes::fillMargins()
{
    const int top = state_.top;
    const int bottom = top + picture_.rows - 1;
    const int left = state_.left;
    const int right = left + picture_.columns - 1;
    for (int row = 1; row <= size_.rows; ++row) {
        if (row < top || row > bottom) {
            blanks(row, 1, size_.columns);
            continue;
        }
        if (left > 1) {
            blanks(row, 1, left - 1);
        }
        if (right < size_.columns) {
            blanks(row, right + 1, size_.columns - right);
        }
    }
    state_.cursorRow = -1;
    state_.cursorColumn = -1;
}

// What a terminal showing `shown` has at its (row, column): a cell of the
// picture, or around it a blank in the picture's background, as a clear
// left it or as the margins were written.
TerminalCell shownAt(const ShownFrame& shown, int row, int column)
{
    const TerminalFrame& picture = shown.picture;
    const int r = row - shown.top + 1;
    const int c = column - shown.left + 1;
    if (r < 1 || c < 1 || r > picture.rows || c > picture.columns) {
        return TerminalCell{U' ', 7, picture.background, 0};
    }
    return picture.at(r, c);
}

TerminalFrame Changes::moveOver(const ShownFrame& shown, int top, int left)
{
    state_.top = top;
    state_.left = left;
    const TerminalCell blank{U' ', 7, picture_.background, 0};
    const auto inPicture = [&](int row, int column) {
        return row >= top && column >= left && row < top + picture_.rows && column < left + picture_.columns;
    };
    for (int row = 1; row <= size_.rows; ++row) {
        for (int column = 1; column <= size_.columns; ++column) {
            int end = column;
            while (end <= size_.columns && !inPicture(row, end) && looksDifferent(blank, shownAt(shown, row, end))) {
                ++end;
            }
            if (end > column) {
                blanks(row, column, end - column);
                state_.cursorRow = -1;
                state_.cursorColumn = -1;
                ++moves_;
                column = end - 1;
            }
        }
    }
    TerminalFrame before;
    before.rows = picture_.rows;
    before.columns = picture_.columns;
    before.background = shown.picture.background;
    before.cells.resize(picture_.cells.size());
    for (int row = 1; row <= before.rows; ++row) {
        for (int column = 1; column <= before.columns; ++column) {
            before.at(row, column) = shownAt(shown, row + top - 1, column + left - 1);
        }
    }
    return before;
}

void Changes::blanks(int row, int column, int count)
{
    escape::cursorTo(out_, row, column);
    if (state_.background != picture_.background) {
        escape::setColours(out_, -1, picture_.background, style_.colours);
        state_.background = picture_.background;
    }
    out_.append(static_cast<std::size_t>(count), ' ');
}

int Changes::erasedRun(const TerminalFrame& before, int row, int column)
{
    const TerminalFrame& now = picture_;
    int end = column;
    int changed = 0;
    for (; end <= now.columns && isBlank(now.at(row, end)); ++end) {
        changed += looksDifferent(now.at(row, end), before.at(row, end)) ? 1 : 0;
    }
    const bool toEdge = end > now.columns && terminalColumn(now.columns) == size_.columns;
    if (changed <= 4 || (!toEdge && end - column <= 6)) {
        return 0;
    }
    advanceTo(row, column);
    if (toEdge) {
        out_ += escape::kEraseToLineEnd;
    } else {
        escape::step(out_, escape::Step::Erase, end - column);
    }
    return end - column;
}

void Changes::writeRow(const TerminalFrame& before, int row)
{
    const TerminalCell* now = &picture_.at(row, 1);
    const TerminalCell* then = &before.at(row, 1);
    const bool erase = style_.backColourErase;
    for (int column = 1; column <= picture_.columns; ++column) {
        const TerminalCell& cell = now[column - 1];
        if (!looksDifferent(cell, then[column - 1])) {
            continue;
        }
        // A run of blanks to clear: erased where that is shorter.
        if (erase && isBlank(cell) && cell.background == state_.background) {
            if (const int erased = erasedRun(before, row, column); erased > 0) {
                column += erased - 1;
                continue;
            }
        }
        putCell(row, column);
    }
}

void Changes::writeCells(const TerminalFrame& before)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture_.columns) * sizeof(TerminalCell);
    for (int row = 1; row <= picture_.rows; ++row) {
        // Most rows of most frames are as they were: whole rows are compared
        // first, cell by cell only where they differ (or where the padding
        // of a cell does).
        if (std::memcmp(&picture_.at(row, 1), &before.at(row, 1), rowBytes) != 0) {
            writeRow(before, row);
        }
    }
}

void Changes::hideCursorForCells()
{
    if (!out_.empty() && state_.cursorVisible) {
        out_.insert(0, escape::kHideCursor);
        state_.cursorVisible = false;
    }
}

FrameChanges Changes::result(TerminalFrame picture) &&
{
    FrameChanges changes{std::move(out_), std::move(state_)};
    changes.shown.known = true;
    changes.shown.picture = std::move(picture);
    return changes;
}

void Changes::placeCursor()
{
    if (picture_.showCursor) {
        if (state_.cursorRow != picture_.cursorRow || state_.cursorColumn != picture_.cursorColumn) {
            advanceTo(picture_.cursorRow, picture_.cursorColumn);
        }
        if (!state_.cursorVisible) {
            out_ += escape::kShowCursor;
            state_.cursorVisible = true;
        }
    } else if (state_.cursorVisible) {
        out_ += escape::kHideCursor;
        state_.cursorVisible = false;
    }
}

// The size notice in place of a frame: written once, and whole, since the
// game's frame must be written whole again once it fits.
FrameChanges noticeChanges(const ShownFrame& shown, const TerminalFrame& next, TerminalSize size,
                           TerminalStyle style)
{
    std::string notice = noticeBytes(tooSmallNotice(next, size), size, style);
    if (notice == shown.notice) {
        return {{}, shown}; // the same request stands already
    }
    FrameChanges changes{std::string(escape::kBeginFrame), ShownFrame{}};
    changes.shown.cursorVisible = shown.cursorVisible;
    changes.bytes += notice;
    if (changes.shown.cursorVisible) {
        changes.bytes += escape::kHideCursor;
        changes.shown.cursorVisible = false;
    }
    changes.bytes += escape::kEndFrame;
    changes.shown.notice = std::move(notice);
    return changes;
}

} // namespace

FrameChanges frameChanges(const ShownFrame& shown, const TerminalFrame& next, TerminalSize size, TerminalStyle style)
{
    FittedFrame fitted = fitFrame(next, size);
    if (fitted.plan.fit == FramePlan::Fit::TooSmall) {
        return noticeChanges(shown, next, size, style);
    }
    const TerminalFrame& picture = fitted.picture;
    const TerminalFrame& last = shown.picture;
    const bool whole = !shown.known || !shown.notice.empty() || last.rows != picture.rows ||
                       last.columns != picture.columns || last.background != picture.background ||
                       shown.top != fitted.plan.top || shown.left != fitted.plan.left;
    Changes changes(shown, picture, size, style);
    if (whole && !style.backColourErase && shown.known && shown.notice.empty()) {
        // A clear would have every blank written again: only the cells that
        // look different where the picture now stands, and around it.
        changes.writeCells(changes.moveOver(shown, fitted.plan.top, fitted.plan.left));
    } else if (whole) {
        // Every cell then that a clear does not leave as it should be.
        changes.writeCells(changes.clear(fitted.plan.top, fitted.plan.left));
    } else {
        changes.writeCells(last);
    }
    // A jump of the cursor inside the frame starts another stretch.
    const int stretches = changes.moves();
    changes.hideCursorForCells();
    changes.placeCursor();
    FrameChanges result = std::move(changes).result(std::move(fitted.picture));
    if (!result.bytes.empty() && stretches > 1) {
        // More than one stretch: held together, to show at once.
        result.bytes = std::string(escape::kBeginFrame) + result.bytes + std::string(escape::kEndFrame);
    }
    return result;
}

std::string FrameWriter::write(const TerminalFrame& frame, TerminalSize size)
{
    FrameChanges changes = frameChanges(shown_, frame, size, style_);
    shown_ = std::move(changes.shown);
    return std::move(changes.bytes);
}

} // namespace rqpa
