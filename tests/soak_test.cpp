// Thousands of whole games over the test device, each with its own seed: a
// random player answers every question the game asks (display answers,
// names of every byte 32..255, long, quoted and with commas, hit points in
// and out of range, moves and junk) and presses random keys at the pauses.
// After each game the program must have ended the way the rules allow, and
// the score record must be whole: the old record or the complete new one,
// read back by the field rules, with no temporary file left beside it.

#include "app/flow.h"
#include "console/answer.h"
#include "console/number_format.h"
#include "console/text_file.h"
#include "core/roster.h"
#include "record/score_file.h"

#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rqpa {
namespace {

using test::TempFolder;
using test::TestDevice;
using test::runToEnd;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Fewer games under the sanitizers, which run each one many times slower.
// RQPA_SOAK_GAMES sets the number for a longer soak.
int gameCount()
{
    if (const char* games = std::getenv("RQPA_SOAK_GAMES")) {
        return std::max(1, std::atoi(games));
    }
    return kSanitized ? 400 : 4000;
}

constexpr std::uint64_t kMasterSeed = 0x5EED'2026'1223ull;
// The device's date: every new record carries it.
constexpr LocalTime kDay{2026, 12, 23, 0, 0, 0, 0};
constexpr std::string_view kDate = "12-23-2026";
// A game that presents this often without ending is stuck.
constexpr long kMostPresents = 5'000'000;

using Random = std::mt19937_64;

int uniform(Random& random, int lowest, int highest)
{
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}

bool chance(Random& random, double probability)
{
    return std::bernoulli_distribution(probability)(random);
}

template <typename T>
const T& pick(Random& random, const std::vector<T>& items)
{
    return items[static_cast<std::size_t>(uniform(random, 0, static_cast<int>(items.size()) - 1))];
}

std::string bytesBetween(Random& random, int length, int lowest, int highest)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        text.push_back(static_cast<char>(uniform(random, lowest, highest)));
    }
    return text;
}

// A name as a player might type it, or as a player might mistype it.
std::string randomName(Random& random)
{
    static const std::vector<std::string> plain{
        "Bob", "Unknown", "Brick Hollander", "qoxtulx", "Bimzek", "The Masked One", "O'Malley", "Dr. Doom-7"};
    switch (uniform(random, 0, 11)) {
    case 0:
    case 1:
        return pick(random, plain);
    case 2:
        return "qoxtul";
    case 3:
        return "bimzek";
    case 4:
    case 5:
        // Every byte that types a character.
        return bytesBetween(random, uniform(random, 1, 40), 32, 255);
    case 6:
        // Quoted, with commas and blanks inside and around.
        return std::string(uniform(random, 0, 2), ' ') + '"' + std::string(uniform(random, 0, 2), ' ') +
               bytesBetween(random, uniform(random, 0, 10), 'a', 'z') + ", " +
               bytesBetween(random, uniform(random, 0, 10), 'A', 'Z') + std::string(uniform(random, 0, 2), ' ') +
               '"' + std::string(uniform(random, 0, 2), ' ');
    case 7:
        // Long: up to and past what line input takes.
        return bytesBetween(random, uniform(random, 200, 300), 33, 126);
    case 8:
        // A comma outside quotes, or text after the closing quote.
        return chance(random, 0.5) ? "Smith, John" : "\"Smith\" John";
    case 9:
        // An unclosed quote keeps the rest of the line.
        return std::string("\"").append(bytesBetween(random, uniform(random, 0, 12), 32, 126));
    case 10:
        return std::string(uniform(random, 0, 3), ' ');
    default:
        return bytesBetween(random, uniform(random, 1, 12), 128, 255);
    }
}

std::string randomDisplayAnswer(Random& random)
{
    static const std::vector<std::string> others{"Y", "yes", "no", "", " y ", "\"n\"", "N", "y,n", "vga"};
    if (chance(random, 0.7)) {
        return chance(random, 0.5) ? "y" : "n";
    }
    return chance(random, 0.8) ? pick(random, others) : bytesBetween(random, uniform(random, 0, 8), 32, 255);
}

std::string randomHitPoints(Random& random)
{
    static const std::vector<std::string> outside{"25", "24.5", "9.5", "1", "-5", "1e6", "100"};
    static const std::vector<std::string> junk{"abc", "12 points", "1,2", "1e40", "\"14\"", "--3", "1..2", "1e"};
    const int kind = uniform(random, 0, 99);
    if (kind < 70) {
        return std::to_string(uniform(random, 10, 24));
    }
    if (kind < 80) {
        const int whole = uniform(random, 10, 23);
        return chance(random, 0.5) ? std::to_string(whole) + "." + std::to_string(uniform(random, 0, 99))
                                   : "  " + std::to_string(whole) + "E0 ";
    }
    if (kind < 85) {
        return chance(random, 0.5) ? "0" : "";
    }
    if (kind < 90) {
        return pick(random, outside);
    }
    return pick(random, junk);
}

std::string randomConfirmation(Random& random)
{
    static const std::vector<std::string> accepting{"y", "", "N", "no", "yes", " n n", "Y"};
    return chance(random, 0.12) ? "n" : pick(random, accepting);
}

std::string randomMove(Random& random)
{
    static const std::vector<std::string> junk{"x", "1,2", "3 4", "1e39", "17!", "\"5\"", "+", "."};
    const int kind = uniform(random, 0, 99);
    if (kind < 75) {
        return std::to_string(uniform(random, 1, 17));
    }
    if (kind < 80) {
        return chance(random, 0.5) ? "0" : "";
    }
    if (kind < 85) {
        return std::to_string(uniform(random, -20, -1));
    }
    if (kind < 90) {
        return std::to_string(uniform(random, 1, 16)) + ".5";
    }
    if (kind < 95) {
        return std::to_string(uniform(random, 18, 1000));
    }
    return chance(random, 0.8) ? pick(random, junk) : std::string(uniform(random, 40, 300), '9');
}

// A key for a pause: any key at all.
Key randomKey(Random& random)
{
    static const std::vector<Key> special{Key::Enter, Key::Space, Key::Escape, Key::Backspace, Key::Tab,
                                          Key::Up, Key::F1, Key::Delete, Key::PageDown};
    return chance(random, 0.5) ? pick(random, special) : charKey(static_cast<std::uint8_t>(uniform(random, 32, 255)));
}

// What the player typed that decides the record.
struct Choices {
    std::optional<std::string> display; // the accepted display answer
    std::optional<std::string> name;    // the accepted name, before "Unknown"
    bool championNamed = false;         // the last hidden name accepted was "qoxtul"
};

// Answers each question as soon as the console waits for it, one key at a
// time (keys come only when the console blocks for one), until its budget
// of keys is spent; then the input ends.
class RandomPlayer {
public:
    RandomPlayer(TestDevice& device, Random& random, long keyBudget)
        : device_(device), random_(random), budget_(keyBudget)
    {
    }

    void onPresent(const Screen& screen, Moment moment)
    {
        if (++presents_ > kMostPresents) {
            throw StuckGame{};
        }
        if (moment != Moment::Wait || device_.keysLeft() > 0 || budget_ <= 0) {
            return;
        }
        const std::string prompt = screen.geometry().graphics() ? std::string() : currentPrompt();
        if (prompt.empty()) {
            press(randomKey(random_));
        } else {
            answer(prompt);
        }
    }

    bool ranOut() const { return budget_ <= 0; }
    const Choices& choices() const { return choices_; }

    struct StuckGame {};

private:
    // The question on the cursor's line, when it ends with the console's "? ".
    std::string currentPrompt() const
    {
        const std::string& text = device_.transcriptText();
        const auto lineStart = text.rfind('\n');
        const std::string_view line =
            std::string_view(text).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
        if (!line.ends_with("? ")) {
            return {};
        }
        return std::string(line.substr(0, line.size() - 2));
    }

    void answer(const std::string& prompt)
    {
        std::string line;
        if (prompt == "Do you have a VGA monitor") {
            line = randomDisplayAnswer(random_);
            if (const auto* text = std::get_if<std::string>(&parsed(line)); text && (*text == "y" || *text == "n")) {
                choices_.display = *text;
            }
        } else if (prompt == "What is your wrestler's name") {
            line = randomName(random_);
            if (const auto* text = std::get_if<std::string>(&parsed(line))) {
                choices_.name = *text;
                // The later hidden name overrides the earlier one.
                if (*text == "qoxtul" || *text == "bimzek") {
                    choices_.championNamed = *text == "qoxtul";
                }
            }
        } else if (prompt == "How many points for Hit Points") {
            line = randomHitPoints(random_);
        } else if (prompt == "Is this correct") {
            line = randomConfirmation(random_);
        } else if (prompt == "Which move") {
            line = randomMove(random_);
        } else {
            line = bytesBetween(random_, uniform(random_, 0, 20), 32, 255);
        }
        // Now and then a slip, taken back.
        if (chance(random_, 0.05)) {
            press(charKey('x'));
            press(Key::Backspace);
        }
        for (const char byte : line) {
            press(charKey(static_cast<std::uint8_t>(byte)));
        }
        press(Key::Enter);
    }

    // The answer as line input hands it over: at most 255 characters.
    const TextAnswer& parsed(const std::string& line)
    {
        parsed_ = parseTextAnswer(std::string_view(line).substr(0, Console::kMaxAnswer));
        return parsed_;
    }

    void press(Key key)
    {
        if (budget_ > 0) {
            --budget_;
            device_.pressLater(key);
        }
    }

    TestDevice& device_;
    Random& random_;
    long budget_;
    long presents_ = 0;
    Choices choices_;
    TextAnswer parsed_;
};

// The four fields of a record, read by the field rules; none when the file
// does not hold four.
struct RecordFields {
    std::string name;
    std::string opponent;
    std::string date;
    double level = 0;
};

std::optional<RecordFields> readRecord(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    FieldReader reader(file);
    auto name = reader.readText();
    auto opponent = reader.readText();
    auto date = reader.readText();
    const auto level = reader.readNumber();
    std::fclose(file);
    if (!name || !opponent || !date || !level) {
        return std::nullopt;
    }
    return RecordFields{std::move(*name), std::move(*opponent), std::move(*date), *level};
}

// A record a player might have found: plain or odd names, any level.
std::string randomRecord(Random& random)
{
    static const std::vector<std::string> dates{"12-23-2026", "01-01-1990", "07-04-2001", "not a date"};
    std::string name = chance(random, 0.7) ? bytesBetween(random, uniform(random, 1, 30), 32, 255)
                                           : "Smith, John";
    std::string opponent(kRoster[static_cast<std::size_t>(uniform(random, 0, 6))].name);
    static const std::vector<std::string> oddLevels{" 2.5 ", "x", "", " 12 ", "-1"};
    std::string level =
        chance(random, 0.8) ? formatNumber(static_cast<float>(uniform(random, 0, 7))) : pick(random, oddLevels);
    return name + "\r\n" + opponent + "\r\n" + pick(random, dates) + "\r\n" + level + "\r\n";
}

std::vector<std::string> lineSplit(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const auto end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes);
            lines.emplace_back(); // the mark of a last line without its end
            break;
        }
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
    }
    return lines;
}

// The record after a game: whole, and either the old one or the complete
// new one that this game may write.
testing::AssertionResult recordIsWhole(const TempFolder& folder, const std::string& before, const Choices& choices)
{
    const std::filesystem::path path = folder.path() / std::string(kScoreFileName);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename() != kScoreFileName) {
            return testing::AssertionFailure() << "a file was left beside the record: " << entry.path().filename();
        }
    }
    const std::string after = folder.read(kScoreFileName);
    const auto fields = readRecord(path);
    if (!fields) {
        return testing::AssertionFailure() << "the record does not read back as four fields: " << testing::PrintToString(after);
    }
    if (after == before) {
        return testing::AssertionSuccess();
    }
    if (choices.championNamed) {
        return testing::AssertionFailure() << "a run to the championship wrote the record";
    }
    const std::vector<std::string> lines = lineSplit(after);
    if (lines.size() != 4) {
        return testing::AssertionFailure() << "a new record of " << lines.size()
                                           << " lines: " << testing::PrintToString(after);
    }
    int level = -1;
    for (int k = 0; k < 7; ++k) {
        if (lines[3] == formatNumber(static_cast<float>(k))) {
            level = k;
        }
    }
    if (level < 0) {
        return testing::AssertionFailure() << "the new level is no rung of the ladder: " << testing::PrintToString(lines[3]);
    }
    if (lines[1] != kRoster[static_cast<std::size_t>(level)].name) {
        return testing::AssertionFailure() << "the opponent is not the one of level " << level << ": " << lines[1];
    }
    if (lines[2] != kDate) {
        return testing::AssertionFailure() << "the date is not the device's: " << lines[2];
    }
    const std::optional<RecordFields> old = [&] {
        TempFolder copy;
        copy.write(kScoreFileName, before);
        return readRecord(copy.path() / std::string(kScoreFileName));
    }();
    if (!old || static_cast<float>(level) < static_cast<float>(old->level)) {
        return testing::AssertionFailure() << "level " << level << " replaced a record of a higher level";
    }
    if (!choices.name) {
        return testing::AssertionFailure() << "a record was written before a name was given";
    }
    const std::string name = choices.name->empty() ? "Unknown" : *choices.name;
    if (lines[0] != name && lines[0] != "\"" + name + "\"") {
        return testing::AssertionFailure() << "the name written is not the name typed: " << testing::PrintToString(lines[0])
                                           << " for " << testing::PrintToString(name);
    }
    if (name == "bimzek" && choices.display == std::string("y")) {
        return testing::AssertionFailure() << "the hidden name made the 16-colour record";
    }
    if (lines[0] != name && fields->name != name) {
        return testing::AssertionFailure() << "a quoted name reads back as " << testing::PrintToString(fields->name);
    }
    return testing::AssertionSuccess();
}

struct GameResult {
    int status = -1;
    std::optional<Ending> ending;
    bool ranOut = false;
    Choices choices;
    std::string transcriptTail;
};

GameResult playOneGame(const TempFolder& folder, std::uint64_t seed)
{
    Random random(seed);
    TestDevice device;
    device.time = kDay;
    // The time of day seeds the game's own random source.
    device.time.hour = uniform(random, 0, 23);
    device.time.minute = uniform(random, 0, 59);
    device.time.second = uniform(random, 0, 59);
    device.time.microsecond = uniform(random, 0, 999'999);
    device.isInteractive = chance(random, 0.5);

    // Mostly enough keys for any game; now and then the input ends early.
    const long budget = chance(random, 0.9) ? 200'000 : uniform(random, 0, 400);
    RandomPlayer player(device, random, budget);
    device.onPresent = [&player](const Screen& screen, Moment moment) { player.onPresent(screen, moment); };

    GameResult result;
    Console console(device, ConsoleOptions{folder.path(), nullptr});
    try {
        result.status = runToEnd([&] { runGame(console); });
    } catch (const RandomPlayer::StuckGame&) {
        result.status = -2;
    }
    result.ending = device.ending();
    result.ranOut = player.ranOut() && device.keysLeft() == 0;
    result.choices = player.choices();
    const std::string& text = device.transcriptText();
    result.transcriptTail = text.substr(text.size() - std::min<std::size_t>(text.size(), 600));
    return result;
}

// The end of a game as the rules allow it: the program's end with status 0,
// or the notice that the input ended when the player had no keys left.
testing::AssertionResult endedByTheRules(const GameResult& game)
{
    if (game.status == -2) {
        return testing::AssertionFailure() << "the game got stuck";
    }
    if (!game.ending) {
        return testing::AssertionFailure() << "the game left without the device's end (status " << game.status << ")";
    }
    if (game.ending->status != game.status) {
        return testing::AssertionFailure() << "the device ended with " << game.ending->status << ", the program with "
                                           << game.status;
    }
    if (game.status == 0 && game.ending->notice.empty()) {
        return testing::AssertionSuccess();
    }
    if (game.ranOut && !game.ending->notice.empty()) {
        return testing::AssertionSuccess();
    }
    testing::Message words;
    for (const std::string& line : game.ending->finalWords) {
        words << "\n  " << line;
    }
    return testing::AssertionFailure() << "status " << game.status << ", notice \"" << game.ending->notice
                                       << "\", final words:" << words;
}

TEST(SoakTest, ThousandsOfRandomGamesEndByTheRulesAndKeepTheRecordWhole)
{
    const int games = gameCount();
    Random master(kMasterSeed);
    TempFolder folder;
    folder.write(kScoreFileName, "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n");

    int normalEnds = 0;
    int recordsWritten = 0;
    int championships = 0;
    for (int game = 0; game < games; ++game) {
        const std::uint64_t seed = master();
        // Now and then a record found on the disk instead of the last one.
        Random setup(seed ^ 0xA5A5'A5A5'A5A5'A5A5ull);
        if (chance(setup, 0.3)) {
            folder.write(kScoreFileName, randomRecord(setup));
            ASSERT_TRUE(readRecord(folder.path() / std::string(kScoreFileName)));
        }
        const std::string before = folder.read(kScoreFileName);

        const GameResult result = playOneGame(folder, seed);
        SCOPED_TRACE(testing::Message() << "game " << game << ", seed " << seed << ", record before "
                                        << testing::PrintToString(before) << "\nend of the transcript:\n"
                                        << result.transcriptTail);
        ASSERT_TRUE(endedByTheRules(result));
        ASSERT_TRUE(recordIsWhole(folder, before, result.choices));
        normalEnds += result.status == 0 ? 1 : 0;
        recordsWritten += folder.read(kScoreFileName) != before ? 1 : 0;
        championships += result.choices.championNamed ? 1 : 0;
    }
    // The scripts are sized so that games mostly end by the game's rules.
    EXPECT_GT(normalEnds, games * 3 / 4);
    EXPECT_GT(recordsWritten, 0);
    EXPECT_GT(championships, 0);
    std::printf("%d games: %d ended by the game, %d wrote the record, %d named the champion\n", games, normalEnds,
                recordsWritten, championships);
}

} // namespace
} // namespace rqpa
