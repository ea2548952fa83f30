// The championship ending in both presentations: frames, tune, texts with
// today's date, the two pauses, the key and the end.

#include "screens/championship.h"

#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using namespace std::chrono_literals;
using test::FedRandom;
using test::Span;
using test::expectScreen;
using test::Outline;
using test::expectOutlines;
using test::kCgaOutlines;
using test::kVgaOutlines;
using test::TempFolder;
using test::TestDevice;
using test::runToEnd;


// The test device, also keeping the screen as it was when the tune came.
class TuneWatchingDevice : public TestDevice {
public:
    // Stays null until EndingRig has built its console: the console needs the device first, so the
    // pointer can only be filled in afterwards. While it is null, play() still forwards the notes
    // but keeps no screen.
    const Console* console = nullptr;
    std::optional<Screen> atTune;

    void play(std::span<const Note> notes) override
    {
        // Only the first call takes the picture, so a later one cannot replace the screen the tune
        // started over. The copy is made before the notes are passed on.
        if (!atTune && console != nullptr) {
            atTune = console->screen();
        }
        TestDevice::play(notes);
    }
};

// A run of the ending for one wrestler. Keeps the screens the player saw:
// at the key wait, and the last one in the ending's mode before the end
// gave the start-up screen back.
struct EndingRig {
    // The folder and device are declared before the console, so they are destroyed after it and
    // outlive the console that was built on them.
    TempFolder folder;
    TuneWatchingDevice device;
    // Not owned: the source itself is moved into the console's options, and this pointer is kept
    // for asking how many rolls were drawn.
    FedRandom* random = nullptr;
    std::optional<Console> console;
    GameState state;
    std::optional<Screen> atWait;
    std::optional<Screen> last;
    // Called on every present, before the screen is kept.
    std::function<void(const Screen&, Moment)> watch;

    // Stores addresses inside the rig itself: the device gets a pointer to the console, and the
    // present hook captures this. A rig must therefore stay where it was built, and each test
    // makes a fresh one per case.
    EndingRig(DisplayKind kind, std::string name)
    {
        auto source = std::make_unique<FedRandom>();
        // The raw pointer has to be taken before the move below, which leaves source empty.
        random = source.get();
        console.emplace(device, ConsoleOptions{folder.path(), std::move(source)});
        device.console = &*console;
        state.display = kind;
        state.player.name = std::move(name);
        // One above level 6, the level of the Heavyweight Champ, since a victory raises the level
        // by one.
        state.level = 7;
        device.onPresent = [this](const Screen& screen, Moment moment) {
            // The watcher sees presents in every mode, so a test that cares about the mode must
            // check it. It is optional, and calling an empty std::function would throw.
            if (watch) {
                watch(screen, moment);
            }
            // The end goes back to another screen mode; without this check that screen would
            // replace the last one of the ending.
            if (screen.mode() == endingMode()) {
                last = screen;
                if (moment == Moment::Wait) {
                    atWait = screen;
                }
            }
        };
    }

    int endingMode() const { return state.display == DisplayKind::Vga16 ? 12 : 1; }

    // Returns the exit status: 0 when a key ended the run, something else when the input ran out
    // during the key wait.
    int run()
    {
        return runToEnd([&] { runChampionship(state, *console); });
    }
};

constexpr std::string_view kWords = "Glorious Paladin. Paladin said, \"He gave a good fight. He is";

// Each row is one span even where it is printed in several pieces. The layout holds for names of
// up to 20 characters; a longer one pushes the end of row 18 onto row 19.
std::vector<Span> vgaEnding(const std::string& name, const std::string& date)
{
    return {
        {10, 15, "I can't believe it!", 10},
        {12, 17, name + " is the new Heavyweight Champion!", 11},
        {16, 8, name + " became the new RQPA Heavyweight Champion", 15},
        {17, 8, "on " + date + ". Rollo Pembrey & Ferdy \"The Quill\" Tolley", 15},
        {18, 8, "report that " + name + " won fair and square against former champ", 15},
        {19, 8, std::string(kWords), 15},
        {20, 8, "a worthy champion.\"", 15},
    };
}

// Holds for names of 2 to 25 characters. From column 7 there are 34 cells left and " is the new
// Heavyweight Champion!" takes 33, so a name of 2 or more sends it to row 8. On row 12, " became
// the new" takes 15 of the 40 cells, which leaves 25 for the name.
std::vector<Span> cgaEnding(const std::string& name, const std::string& date)
{
    return {
        {5, 5, "I can't believe it!", 3},
        {7, 7, name, 3},
        {8, 1, " is the new Heavyweight Champion!", 3},
        {12, 1, name + " became the new", 3},
        {13, 1, "RQPA Heavyweight Champion on " + date + ".", 3},
        {14, 1, "Rollo Pembrey & Ferdy \"The Quill\" Tolley", 3},
        {15, 1, "report that " + name, 3},
        {16, 1, "won fair and square against former champ", 3},
        {17, 1, "Glorious Paladin. Paladin said,", 3},
        {18, 1, "\"He gave a good fight. He is a", 3},
        {19, 1, "worthy champion.\"", 3},
    };
}

TEST(ChampionshipTest, GoldenScreensOfBothPresentations)
{
    struct Case {
        DisplayKind kind;
        std::vector<Span> screen;
        std::vector<Outline> outlines;
    };
    const Case cases[] = {
        {DisplayKind::Vga16, vgaEnding("Rex Mauler", "12-23-2026"), kVgaOutlines},
        {DisplayKind::Cga4, cgaEnding("Rex Mauler", "12-23-2026"), kCgaOutlines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind == DisplayKind::Vga16 ? "16 colours" : "4 colours");
        EndingRig rig(c.kind, "Rex Mauler");
        rig.device.pressLater(Key::Space);
        EXPECT_EQ(rig.run(), 0);
        // The ASSERT checks come before each optional is dereferenced. A failing one leaves the
        // whole test, so the remaining presentation is not run.
        ASSERT_TRUE(rig.device.ending().has_value());
        EXPECT_EQ(rig.device.ending()->status, 0);
        ASSERT_TRUE(rig.atWait.has_value()) << "no wait for a key";
        expectScreen(*rig.atWait, c.screen);
        expectOutlines(*rig.atWait, c.outlines);
        // The key ends it: nothing changes between the wait and the end.
        ASSERT_TRUE(rig.last.has_value());
        expectScreen(*rig.last, c.screen);
        EXPECT_EQ(rig.device.keysLeft(), 0u);
        // The ending uses no random numbers, so nothing is fed to the source.
        EXPECT_EQ(rig.random->drawn(), 0u);
    }
}

TEST(ChampionshipTest, TuneStartsInTheBackgroundOverTheBareFrames)
{
    for (const DisplayKind kind : {DisplayKind::Vga16, DisplayKind::Cga4}) {
        EndingRig rig(kind, "Rex Mauler");
        rig.device.press(Key::Space);
        EXPECT_EQ(rig.run(), 0);
        const auto& notes = rig.device.notes();
        ASSERT_EQ(notes.size(), 24u);
        // All of it queued at once, at the very start.
        for (const auto& played : notes) {
            // Instant{} is the zero of the virtual clock. A tune queued after even one paced line
            // of text would show a later time.
            EXPECT_EQ(played.queuedAt, Instant{});
        }
        ASSERT_TRUE(rig.device.atTune.has_value());
        const Screen& screen = *rig.device.atTune;
        EXPECT_EQ(screen.mode(), rig.endingMode());
        // Every row must be blank, which proves that the tune comes before the first text, while
        // the outlines checked below are already drawn.
        for (int row = 1; row <= screen.rows(); ++row) {
            EXPECT_EQ(screen.rowText(row), "") << "row " << row;
        }
        expectOutlines(screen, kind == DisplayKind::Vga16 ? kVgaOutlines : kCgaOutlines);
        // C of octave 4 first, C of octave 5 last.
        EXPECT_NEAR(notes.front().note.frequency, 4186.0 / 4, 0.01);
        // 2093 Hz against 1046.5 Hz for the first note: twice the frequency, so the tune ends one
        // octave above its start.
        EXPECT_NEAR(notes.back().note.frequency, 4186.0 / 2, 0.01);
    }
}

// The pauses are 4000 and 5000 idle passes of 200 microseconds; each line
// printed on a graphics screen is paced at 4 ms. Only then the key wait.
TEST(ChampionshipTest, PausesComeBeforeTheKeyWait)
{
    struct Case {
        DisplayKind kind;
        int lines;
    };
    // The 4-colour screen fills 11 rows with 10 printed lines, because the champion line wraps
    // from row 7 to row 8 and is paced once.
    for (const Case& c : {Case{DisplayKind::Vga16, 7}, Case{DisplayKind::Cga4, 10}}) {
        EndingRig rig(c.kind, "Rex Mauler");
        std::optional<Instant> waitAt;
        rig.watch = [&](const Screen&, Moment moment) {
            // Keeps the time of the first wait only.
            if (moment == Moment::Wait && !waitAt) {
                waitAt = rig.device.now();
            }
        };
        // Typed before the pauses: it stays pending and ends the final wait.
        rig.device.press(Key::Enter);
        EXPECT_EQ(rig.run(), 0);
        ASSERT_TRUE(waitAt.has_value());
        // An exact match on the virtual clock: 9000 passes of 200 microseconds are 1.8 s, plus 28
        // ms for 7 lines or 40 ms for 10, giving 1.828 s and 1.84 s. The tune adds nothing, since
        // it plays in the background.
        EXPECT_EQ(*waitAt, Instant{(4000 + 5000) * 200us + c.lines * 4ms});
        EXPECT_EQ(rig.device.keysLeft(), 0u);
    }
}

TEST(ChampionshipTest, WaitsForAKeyAfterTheTexts)
{
    for (const DisplayKind kind : {DisplayKind::Vga16, DisplayKind::Cga4}) {
        EndingRig rig(kind, "Rex Mauler");
        // No key ever comes: the run can only end through the input's end.
        EXPECT_NE(rig.run(), 0);
        ASSERT_TRUE(rig.device.ending().has_value());
        // An end forced by the input running out leaves a notice for the player.
        EXPECT_FALSE(rig.device.ending()->notice.empty());
        ASSERT_TRUE(rig.atWait.has_value());
        expectScreen(*rig.atWait, kind == DisplayKind::Vga16 ? vgaEnding("Rex Mauler", "12-23-2026")
                                                             : cgaEnding("Rex Mauler", "12-23-2026"));
    }
}

TEST(ChampionshipTest, DateIsReadWhenItsRowIsPrinted)
{
    for (const DisplayKind kind : {DisplayKind::Vga16, DisplayKind::Cga4}) {
        EndingRig rig(kind, "Rex Mauler");
        // In 4 colours the name stands on row 7 and the rest of the line wraps to row 8, so text
        // on row 8 means the whole line is out.
        const int proclamationRow = kind == DisplayKind::Vga16 ? 12 : 8;
        // Midnight passes during the second pause.
        rig.watch = [&](const Screen& screen, Moment) {
            // The clock changes only once the proclamation shows, and the dated row is printed
            // after that. A date read at the start of the ending would still come out as
            // 12-23-2026. Later presents set the same time again, which changes nothing.
            if (!screen.rowText(proclamationRow).empty()) {
                rig.device.time = LocalTime{2027, 1, 2, 0, 0, 1, 0};
            }
        };
        rig.device.press(Key::Space);
        EXPECT_EQ(rig.run(), 0);
        ASSERT_TRUE(rig.atWait.has_value());
        expectScreen(*rig.atWait, kind == DisplayKind::Vga16 ? vgaEnding("Rex Mauler", "01-02-2027")
                                                             : cgaEnding("Rex Mauler", "01-02-2027"));
    }
}

// A piece that does not fit in the rest of its row starts column 1 of the
// next row; a row filled exactly adds no blank row.
TEST(ChampionshipTest, LongNamesFollowThePrintRule)
{
    struct Case {
        const char* what;
        DisplayKind kind;
        std::string name;
        std::vector<Span> screen;
    };
    const std::string date = "12-23-2026";
    const std::string name20 = "Hercules Von Brawner";
    const std::string name21 = "Hercules Von Brawnson";
    const std::string name25 = "Bartholomew Crankshaft II";
    const std::string name26 = "Bartholomew Crankshaft III";
    const std::string name29 = "Bartholomew Crankshaft The II";
    // The cases sit right at the wrapping limits, so a name that is one character off would test a
    // different layout. These checks catch that before any case runs.
    ASSERT_EQ(name20.size(), 20u);
    ASSERT_EQ(name21.size(), 21u);
    ASSERT_EQ(name25.size(), 25u);
    ASSERT_EQ(name26.size(), 26u);
    ASSERT_EQ(name29.size(), 29u);
    // In 16 colours, row 18 starts at column 8 with 12 characters of "report that ", then the
    // name, then 41 more: 20 characters end at column 80, and 21 would need column 81. The moved
    // piece then starts row 19, where the next text overwrites it from column 8 and leaves its
    // first 7 characters, " won fa". In 4 colours, 26 + 15 passes column 40 on row 12 and moves
    // everything below down a row; 12 + 29 does the same after "report that ", for a second row.
    const std::vector<Case> cases{
        {"16 colours, 20 characters: row 18 ends at column 80", DisplayKind::Vga16, name20,
         vgaEnding(name20, date)},
        {"16 colours, 21 characters: the rest of row 18 moves down and is overwritten",
         DisplayKind::Vga16,
         name21,
         {
             {10, 15, "I can't believe it!", 10},
             {12, 17, name21 + " is the new Heavyweight Champion!", 11},
             {16, 8, name21 + " became the new RQPA Heavyweight Champion", 15},
             {17, 8, "on " + date + ". Rollo Pembrey & Ferdy \"The Quill\" Tolley", 15},
             {18, 8, "report that " + name21, 15},
             {19, 1, " won fa" + std::string(kWords), 15},
             {20, 8, "a worthy champion.\"", 15},
         }},
        {"4 colours, 1 character: the champion line stays on row 7",
         DisplayKind::Cga4,
         "Q",
         {
             {5, 5, "I can't believe it!", 3},
             {7, 7, "Q is the new Heavyweight Champion!", 3},
             {12, 1, "Q became the new", 3},
             {13, 1, "RQPA Heavyweight Champion on " + date + ".", 3},
             {14, 1, "Rollo Pembrey & Ferdy \"The Quill\" Tolley", 3},
             {15, 1, "report that Q", 3},
             {16, 1, "won fair and square against former champ", 3},
             {17, 1, "Glorious Paladin. Paladin said,", 3},
             {18, 1, "\"He gave a good fight. He is a", 3},
             {19, 1, "worthy champion.\"", 3},
         }},
        {"4 colours, 25 characters: row 12 filled exactly, as in the table", DisplayKind::Cga4,
         name25, cgaEnding(name25, date)},
        {"4 colours, 26 characters: the title line gets a row of its own",
         DisplayKind::Cga4,
         name26,
         {
             {5, 5, "I can't believe it!", 3},
             {7, 7, name26, 3},
             {8, 1, " is the new Heavyweight Champion!", 3},
             {12, 1, name26, 3},
             {13, 1, " became the new", 3},
             {14, 1, "RQPA Heavyweight Champion on " + date + ".", 3},
             {15, 1, "Rollo Pembrey & Ferdy \"The Quill\" Tolley", 3},
             {16, 1, "report that " + name26, 3},
             {17, 1, "won fair and square against former champ", 3},
             {18, 1, "Glorious Paladin. Paladin said,", 3},
             {19, 1, "\"He gave a good fight. He is a", 3},
             {20, 1, "worthy champion.\"", 3},
         }},
        {"4 colours, 29 characters: the name leaves \"report that \" too",
         DisplayKind::Cga4,
         name29,
         {
             {5, 5, "I can't believe it!", 3},
             {7, 7, name29, 3},
             {8, 1, " is the new Heavyweight Champion!", 3},
             {12, 1, name29, 3},
             {13, 1, " became the new", 3},
             {14, 1, "RQPA Heavyweight Champion on " + date + ".", 3},
             {15, 1, "Rollo Pembrey & Ferdy \"The Quill\" Tolley", 3},
             {16, 1, "report that", 3},
             {17, 1, name29, 3},
             {18, 1, "won fair and square against former champ", 3},
             {19, 1, "Glorious Paladin. Paladin said,", 3},
             {20, 1, "\"He gave a good fight. He is a", 3},
             {21, 1, "worthy champion.\"", 3},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndingRig rig(c.kind, c.name);
        rig.device.press(Key::Space);
        EXPECT_EQ(rig.run(), 0);
        ASSERT_TRUE(rig.atWait.has_value());
        expectScreen(*rig.atWait, c.screen);
    }
}

} // namespace
} // namespace rqpa
