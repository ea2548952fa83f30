// The score record: reading the banner, the update's rules, the file's
// bytes, a missing or short record, and names that read back whole. The
// setups and faults of the world outside are record_faults_test's.

#include "record/score_file.h"

#include "support/defeats.h"
#include "support/screen_check.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace rqpa {
namespace {

using test::FedRandom;
using test::defeat;
using test::TempFolder;
using test::isFatalReport;
using test::TestDevice;
using test::runToEnd;

// A console over the test device, in a folder of its own.
struct RecordRig {
    TempFolder folder;
    TestDevice device;
    std::optional<Console> console;

    RecordRig()
    {
        device.time = LocalTime{2027, 3, 9, 21, 5, 0, 0};
        console.emplace(device, ConsoleOptions{folder.path(), std::make_unique<FedRandom>()});
    }

    void store(std::string_view bytes) const { folder.write(kScoreFileName, bytes); }
    std::string stored() const { return folder.read(kScoreFileName); }

    // The console's status at the end, or -1 when the update returned.
    int update(const GameState& state, bool hiddenNameRule)
    {
        return runToEnd([&] { ScoreFile::update(*console, state, hiddenNameRule); });
    }

    std::string report() const
    {
        if (!device.ending() || device.ending()->finalWords.empty()) {
            return {};
        }
        return device.ending()->finalWords.front();
    }
};

// The lines of a file, each of which must end in CR LF.
std::vector<std::string> crLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// mm-dd-yyyy with a real month and day.
bool isDate(const std::string& text)
{
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') {
        return false;
    }
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    const int month = std::stoi(text.substr(0, 2));
    const int day = std::stoi(text.substr(3, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

constexpr std::string_view kOldRecord = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 3 \r\n";

TEST(ScoreFileTest, StarterRecordIsAFirstRecordOfLevelZero)
{
    // The source folder: named by ctest, or the one this file is in.
    const char* named = std::getenv("RQPA_SOURCE_DIR");
    const std::filesystem::path source =
        named != nullptr ? std::filesystem::path(named) : std::filesystem::path(__FILE__).parent_path().parent_path();
    std::ifstream in(source / "data" / std::string(kScoreFileName), std::ios::binary);
    ASSERT_TRUE(in) << "data/highscor.rqp is missing";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string starter = bytes.str();
    const std::vector<std::string> lines = crLfLines(starter);
    ASSERT_EQ(lines.size(), 4u) << starter;
    // A name that reads back as it stands: no comma, quote or outer blank.
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0].find_first_of(",\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].front(), ' ');
    EXPECT_NE(lines[0].back(), ' ');
    EXPECT_EQ(lines[1], "Tusk Varga");
    EXPECT_TRUE(isDate(lines[2])) << lines[2];
    EXPECT_EQ(lines[3], " 0 ");

    RecordRig rig;
    rig.store(starter);
    const ScoreRecord banner = ScoreFile::readBanner(*rig.console);
    EXPECT_EQ(starter.substr(0, starter.find('\r')), banner.playerName);
    EXPECT_EQ(banner.opponentName, "Tusk Varga");
    EXPECT_EQ(banner.date.size(), 10u);
    // Level 0: the first defeat replaces it, even against the first opponent.
    EXPECT_EQ(rig.update(defeat(0, "Rex Mauler", "Tusk Varga"), true), -1);
    EXPECT_EQ(rig.stored(), "Rex Mauler\r\nTusk Varga\r\n03-09-2027\r\n 0 \r\n");
}

TEST(ScoreFileTest, BannerIsTheFirstThreeFields)
{
    RecordRig rig;
    rig.store(kOldRecord);
    const ScoreRecord banner = ScoreFile::readBanner(*rig.console);
    EXPECT_EQ(banner.playerName, "Brick Hollander");
    EXPECT_EQ(banner.opponentName, "Tusk Varga");
    EXPECT_EQ(banner.date, "12-23-2026");
    // The file is closed again: the update can open it.
    EXPECT_EQ(rig.update(defeat(3, "Rex Mauler", "Hal Brackman"), true), -1);
}

TEST(ScoreFileTest, UpdateWritesFourLinesByteForByte)
{
    struct Case {
        float level;
        std::string player, opponent;
        std::string bytes;
    };
    const Case cases[] = {
        {3, "Rex Mauler", "Hal Brackman", "Rex Mauler\r\nHal Brackman\r\n03-09-2027\r\n 3 \r\n"},
        {0, "Unknown", "Tusk Varga", "Unknown\r\nTusk Varga\r\n03-09-2027\r\n 0 \r\n"},
        {6, "Bob \"Hulk\" Jones", "Glorious Paladin (Heavyweight Champ)",
         "Bob \"Hulk\" Jones\r\nGlorious Paladin (Heavyweight Champ)\r\n03-09-2027\r\n 6 \r\n"},
    };
    for (const Case& c : cases) {
        RecordRig rig;
        rig.store("Old\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n");
        EXPECT_EQ(rig.update(defeat(c.level, c.player, c.opponent), false), -1);
        EXPECT_EQ(rig.stored(), c.bytes);
        EXPECT_EQ(rig.stored().size(), 21 + c.player.size() + c.opponent.size());
        EXPECT_EQ(rig.folder.names(), std::vector<std::string>{std::string(kScoreFileName)});
    }
}

TEST(ScoreFileTest, LevelAndHiddenNameDecideTheUpdate)
{
    struct Case {
        const char* what;
        std::string storedLevel;
        float level;
        bool hiddenNameRule;
        std::string name;
        bool replaced;
    };
    const Case cases[] = {
        {"lower level", " 3 ", 2, true, "Rex Mauler", false},
        {"equal level replaces", " 3 ", 3, true, "Rex Mauler", true},
        {"higher level", " 3 ", 4, false, "Rex Mauler", true},
        {"level 7 is kept for good", " 7 ", 6, false, "Rex Mauler", false},
        {"a level that is no number counts as 0", "never", 0, false, "Rex Mauler", true},
        {"a date read as the level gives its month", "09-14-2026", 8, false, "Rex Mauler", false},
        {"hidden name, rule on", " 0 ", 6, true, "bimzek", false},
        {"hidden name, rule off", " 0 ", 6, false, "bimzek", true},
        {"hidden name in other case", " 0 ", 6, true, "Bimzek", true},
        {"longer than the hidden name", " 0 ", 6, true, "bimzekk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordRig rig;
        const std::string old = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n" + c.storedLevel + "\r\n";
        rig.store(old);
        EXPECT_EQ(rig.update(defeat(c.level, c.name, "Vic Tempest"), c.hiddenNameRule), -1);
        if (c.replaced) {
            std::ostringstream level;
            level << ' ' << c.level << ' ';
            EXPECT_EQ(rig.stored(), c.name + "\r\nVic Tempest\r\n03-09-2027\r\n" + level.str() + "\r\n");
        } else {
            EXPECT_EQ(rig.stored(), old);
        }
        EXPECT_EQ(rig.folder.names().size(), 1u);
    }
}

TEST(ScoreFileTest, ThreeFieldsFailAtTheUpdate)
{
    RecordRig rig;
    const std::string three = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n";
    rig.store(three);
    const int status = rig.update(defeat(5, "Rex Mauler", "Cole Vantrel (I-C Champ)"), false);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_TRUE(isFatalReport(rig.report(), "Input past end of file")) << rig.report();
    EXPECT_EQ(rig.stored(), three);
}

TEST(ScoreFileTest, MissingFileIsFileNotFound)
{
    {
        RecordRig rig;
        EXPECT_NE(runToEnd([&] { ScoreFile::readBanner(*rig.console); }), 0);
        EXPECT_TRUE(isFatalReport(rig.report(), "File not found")) << rig.report();
    }
    {
        RecordRig rig;
        EXPECT_NE(rig.update(defeat(2, "Rex Mauler", "El Torreon"), false), 0);
        EXPECT_TRUE(isFatalReport(rig.report(), "File not found")) << rig.report();
        // Nothing creates the record.
        EXPECT_TRUE(rig.folder.names().empty());
    }
}

// Names the field rules would split go between double quotes and read back
// as typed; the rest are written as they are held, and a name with blanks at
// its ends reads back without them.
TEST(ScoreFileTest, NamesAsWrittenAndReadBack)
{
    struct Case {
        std::string player, opponent;
        std::string playerLine, opponentLine;
        std::optional<std::string> playerRead; // none: no form of it reads back
    };
    const Case cases[] = {
        {"Smith, John", "Tusk Varga", "\"Smith, John\"", "Tusk Varga", "Smith, John"},
        {" Smith, John ", "Tusk Varga", "\" Smith, John \"", "Tusk Varga", " Smith, John "},
        {",", "Odd, One", "\",\"", "\"Odd, One\"", ","},
        {"  Lefty  ", "Tusk Varga", "  Lefty  ", "Tusk Varga", "Lefty"},
        {" Edge", "Tusk Varga", " Edge", "Tusk Varga", "Edge"},
        {"Trail\t", "Tusk Varga", "Trail\t", "Tusk Varga", "Trail"},
        {"   ", "Tusk Varga", "   ", "Tusk Varga", ""},
        {"Plain Name", "Cole Vantrel (I-C Champ)", "Plain Name", "Cole Vantrel (I-C Champ)", "Plain Name"},
        {"Bob \"Hulk\" Jones", "Vic Tempest", "Bob \"Hulk\" Jones", "Vic Tempest", "Bob \"Hulk\" Jones"},
        // A double quote ends a quoted field: no form of these reads back, so
        // they stay as they always were written.
        {"Hulk \"Big, Man\"", "Vic Tempest", "Hulk \"Big, Man\"", "Vic Tempest", std::nullopt},
        {"\"Quoted\" Start", "Vic Tempest", "\"Quoted\" Start", "Vic Tempest", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        RecordRig rig;
        rig.store(kOldRecord);
        EXPECT_EQ(rig.update(defeat(5, c.player, c.opponent), false), -1);
        EXPECT_EQ(rig.stored(), c.playerLine + "\r\n" + c.opponentLine + "\r\n03-09-2027\r\n 5 \r\n");
        EXPECT_EQ(ScoreFile::storedForm(c.player), c.playerLine);
        if (!c.playerRead) {
            continue;
        }
        const ScoreRecord banner = ScoreFile::readBanner(*rig.console);
        EXPECT_EQ(banner.playerName, *c.playerRead);
        EXPECT_EQ(banner.opponentName, c.opponent);
        EXPECT_EQ(banner.date, "03-09-2027");
        // The level is read where it was written: level 4 does not replace 5.
        const std::string written = rig.stored();
        EXPECT_EQ(rig.update(defeat(4, "Rex Mauler", "The Moth Baron"), false), -1);
        EXPECT_EQ(rig.stored(), written);
    }
}

} // namespace
} // namespace rqpa
