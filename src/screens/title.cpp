#include "screens/title.h"

#include "record/score_file.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace rqpa {
namespace {

// Three nested outlines: pen up to the top-left corner, then down, right, up
// and left, so each one closes on its starting point.
constexpr std::array<std::string_view, 3> kVgaFrames{
    "bm1,1c12d450r600u450l600",
    "bm25,20c15d400r550u400l550",
    "bm50,40c9d350r500u350l500",
};
// Mode 1 draws them in its current colour: these strings name none.
constexpr std::array<std::string_view, 3> kCgaFrames{
    "bm1,1d190r310u190l310",
    "bm10,10d170r290u170l290",
    "bm20,20d150r270u150l270",
};

// 25 notes, 15 beats: 7.5 s at the default tempo. Foreground, so the title
// stays up until it has played.
constexpr std::string_view kTitleTune = "mfd32d32d32d32d4e8f8e8f8e8d2c8c8f8e8f8e8f8g4g8f8g8f8e8d2";

struct Spot {
    int row;
    int column;
};

// A line of the title, in its colour where the presentation names one
// (mode 1 keeps its start-up colour for everything).
struct Heading {
    Spot at;
    std::optional<int> colour;
    std::string_view text;
};

// Where a presentation puts the title's lines and the record's banner.
struct TitleLayout {
    int mode;
    DisplayKind frames;
    std::span<const Heading> headings;
    std::optional<int> bannerColour;
    Spot highestScorer;
    Spot player;
    Spot opponent;
    Spot date;
    std::optional<int> modeAfter;
};

constexpr Heading kVgaHeadings[] = {
    {{4, 13}, 14, "The Rattle's Quarry Wrestling Federation Presents..."},
    {{7, 27}, 13, "RQPA-THE VIDEO GAME"},
};
constexpr TitleLayout kVgaTitle{
    12, DisplayKind::Vga16, kVgaHeadings, 15, {12, 30}, {14, 20}, {14, 50}, {16, 30}, std::nullopt,
};

constexpr Heading kCgaHeadings[] = {
    {{5, 1}, std::nullopt, "The Rattle's Quarry Wrestling Federation"},
    {{6, 11}, std::nullopt, "Proudly Presents..."},
    {{8, 11}, std::nullopt, "RQPA-THE VIDEO GAME"},
};
// Mode 2 in between gives the text screens after it 80 columns.
constexpr TitleLayout kCgaTitle{
    1, DisplayKind::Cga4, kCgaHeadings, std::nullopt, {12, 13}, {14, 7}, {15, 25}, {17, 13}, 2,
};

void showTitle(Console& console, const TitleLayout& layout)
{
    const auto locate = [&console](Spot spot) { console.locate(spot.row, spot.column); };
    console.clear();
    console.setMode(layout.mode);
    drawFrames(console, layout.frames);
    for (const Heading& heading : layout.headings) {
        if (heading.colour) {
            console.setColor(*heading.colour);
        }
        locate(heading.at);
        console.printLine(heading.text);
    }

    // Read only now: a missing record stops the run with the title lines up.
    const ScoreRecord record = ScoreFile::readBanner(console);
    if (layout.bannerColour) {
        console.setColor(*layout.bannerColour);
    }
    locate(layout.highestScorer);
    console.printLine("HIGHEST SCORER");
    locate(layout.player);
    console.print(record.playerName);
    console.printLine(" got to");
    locate(layout.opponent);
    console.printLine(record.opponentName);
    locate(layout.date);
    console.print("On ");
    console.printLine(record.date);

    console.play(kTitleTune);
    if (layout.modeAfter) {
        console.setMode(*layout.modeAfter);
    }
}

} // namespace

DisplayKind askDisplayKind(Console& console)
{
    // Asked on the screen as the program finds it, again on the next row
    // until the answer is exactly one of the two letters.
    for (;;) {
        const std::string answer = console.inputText("Do you have a VGA monitor");
        if (answer == "y") {
            return DisplayKind::Vga16;
        }
        if (answer == "n") {
            return DisplayKind::Cga4;
        }
    }
}

void drawFrames(Console& console, DisplayKind kind)
{
    const auto& frames = kind == DisplayKind::Vga16 ? kVgaFrames : kCgaFrames;
    for (const std::string_view frame : frames) {
        console.draw(frame);
    }
}

void runTitle(GameState& state, Console& console)
{
    const DisplayKind kind = askDisplayKind(console);
    state.display = kind;
    showTitle(console, kind == DisplayKind::Vga16 ? kVgaTitle : kCgaTitle);
}

} // namespace rqpa
