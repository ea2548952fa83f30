#include "screens/title.h"

#include "record/score_file.h"

#include <array>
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

void showVgaTitle(Console& console)
{
    console.clear();
    console.setMode(12);
    drawFrames(console, DisplayKind::Vga16);
    console.setColor(14);
    console.locate(4, 13);
    console.printLine("The Rattle's Quarry Wrestling Federation Presents...");
    console.locate(7, 27);
    console.setColor(13);
    console.printLine("RQPA-THE VIDEO GAME");

    // Read only now: a missing record stops the run with the title lines up.
    const ScoreRecord record = ScoreFile::readBanner(console);
    console.setColor(15);
    console.locate(12, 30);
    console.printLine("HIGHEST SCORER");
    console.locate(14, 20);
    console.print(record.playerName);
    console.printLine(" got to");
    console.locate(14, 50);
    console.printLine(record.opponentName);
    console.locate(16, 30);
    console.print("On ");
    console.printLine(record.date);

    console.play(kTitleTune);
}

// Mode 1 keeps its start-up colour for everything.
void showCgaTitle(Console& console)
{
    console.clear();
    console.setMode(1);
    drawFrames(console, DisplayKind::Cga4);
    console.locate(5, 1);
    console.printLine("The Rattle's Quarry Wrestling Federation");
    console.locate(6, 11);
    console.printLine("Proudly Presents...");
    console.locate(8, 11);
    console.printLine("RQPA-THE VIDEO GAME");

    const ScoreRecord record = ScoreFile::readBanner(console);
    console.locate(12, 13);
    console.printLine("HIGHEST SCORER");
    console.locate(14, 7);
    console.print(record.playerName);
    console.printLine(" got to");
    console.locate(15, 25);
    console.printLine(record.opponentName);
    console.locate(17, 13);
    console.print("On ");
    console.printLine(record.date);

    console.play(kTitleTune);
    // Mode 2 in between gives the text screens after it 80 columns.
    console.setMode(2);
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
    if (kind == DisplayKind::Vga16) {
        showVgaTitle(console);
    } else {
        showCgaTitle(console);
    }
}

} // namespace rqpa
