// The end of the program: the error report and giving back the screen.

#include "console/console.h"
#include "console/open_file.h"

#include <array>
#include <cstdio>

namespace rqpa {
namespace {

// The report's place: the console's code segment and an offset per error.
constexpr std::uint16_t kCodeSegment = 0x0F2A;
// A status above this is 128 + N: signal N (or its key) ended the run.
constexpr int kSignalStatus = 128;

} // namespace

std::uint16_t Console::placeOf(ConsoleError error) const
{
    return static_cast<std::uint16_t>(0x0400 + 0x10 * (static_cast<int>(error) + 1));
}

void Console::end() { finish(Ending{0, lastWords(), {}}); }

void Console::end(std::string finalWords, std::string note)
{
    finish(Ending{0, {std::move(finalWords)}, {}, std::move(note)});
}

void Console::fatal(ConsoleError error) { fatal(error, {}); }

void Console::fatal(ConsoleError error, std::string notice)
{
    if (ending_) {
        throw ProgramEnd{1};
    }
    // The report may wait for a key: another game need not wait with it.
    file_.reset();
    held_.reset();
    std::array<char, 16> place{};
    std::snprintf(place.data(), place.size(), "%04X:%04X", kCodeSegment, placeOf(error));
    std::string report(errorMessage(error));
    report += " in module RQPA     at address ";
    report += place.data();
    printLine();
    printLine(report);
    if (device_.interactive()) {
        report_ = report;
        printLine();
        print("Hit any key to return to system");
        // Only a key pressed from now on counts.
        pumpKeys();
        typeAhead_.clear();
        settle(Moment::Wait);
        answering_ = Awaited::AnyKey;
        device_.awaiting(Awaited::AnyKey, 0);
        while (!pollKey()) {
            if (!blockForInput()) {
                break;
            }
        }
        device_.awaiting(Awaited::Nothing, 0);
        printLine();
    }
    finish(Ending{1, {report}, std::move(notice)});
}

void Console::leaveIfAsked()
{
    if (ending_) {
        return;
    }
    const auto status = device_.leaving();
    if (!status) {
        return;
    }
    // Nothing more is paced: the screen goes at once. A player who leaves
    // the error report has seen it; the run still ends as the report does,
    // unless a signal ends it (Ctrl-C, Ctrl-\, a kill): 128 + N tells a
    // supervisor so, as everywhere.
    paceTarget_ = Instant{};
    if (report_) {
        finish(Ending{*status > kSignalStatus ? *status : 1, {*report_}, {}});
    }
    finish(Ending{*status, {}, {}});
}

std::vector<std::string> Console::lastWords() const
{
    // A run that ends on the text screen leaves its last line readable.
    if (!screen_.inStartMode()) {
        return {};
    }
    const int row = screen_.cursorColumn() == 1 ? screen_.cursorRow() - 1 : screen_.cursorRow();
    if (row < 1) {
        return {};
    }
    std::string line = screen_.rowText(row);
    if (line.empty()) {
        return {};
    }
    return {line};
}

void Console::finish(Ending ending)
{
    if (ending_) {
        throw ProgramEnd{ending.status};
    }
    ending_ = true;
    file_.reset();
    held_.reset();
    if (!screen_.inStartMode()) {
        settle(Moment::Discard);
        screen_.setStartMode();
    }
    device_.present(screen_, Moment::Discard);
    if (run_ != nullptr) {
        run_->append(runEndLine(ending.status));
    }
    device_.end(ending);
    // A device that failed while ending (the last of a transcript not
    // written) makes a run that would succeed fail.
    const int status = ending.status != 0 ? ending.status : device_.leaving().value_or(0);
    throw ProgramEnd{status};
}

} // namespace rqpa
