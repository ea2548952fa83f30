// A run, recorded and played back: random games of every length over the
// test device, each recorded as the console plays it and replayed from its
// text, give the same transcript, the same screens at the same moments and
// the same record; a replay leaves the folder's record as it was; a run
// cut short after any key plays to that key. And the run's text: what it
// holds, and one line for each way a file can be wrong.

#include "app/flow.h"
#include "console/device_relay.h"
#include "console/devices/replay/replay_device.h"
#include "console/run.h"
#include "record/score_file.h"

#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rqpa {
namespace {

using test::runToEnd;
using test::TempFolder;
using test::TestDevice;

constexpr std::string_view kStartRecord = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";
constexpr int kRuns = 200;

class TextSink final : public RunSink {
public:
    void append(std::string_view line) override { text += line; }
    std::string text;
};

// Everything a screen shows, in one string: its mode, cells and pixels.
std::string fingerprint(const Screen& screen)
{
    std::string print = std::to_string(screen.mode()) + ":";
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            const Cell& cell = screen.cell(row, column);
            print += static_cast<char>(cell.byte);
            print += static_cast<char>('A' + cell.colour);
        }
    }
    std::uint64_t hash = 1469598103934665603ull;
    if (screen.geometry().graphics()) {
        for (int y = 0; y < screen.geometry().pixelHeight(); ++y) {
            const std::uint8_t* line = screen.pixelRow(y);
            for (int x = 0; x < screen.geometry().pixelWidth(); ++x) {
                hash = (hash ^ line[x]) * 1099511628211ull;
            }
        }
    }
    return print + ":" + std::to_string(hash);
}

// What a game showed: the screen at each question and pause as the
// console asks for its key, with the moment; the screen when it ended; the
// transcript.
struct Shown {
    std::vector<std::string> screens;
    std::vector<Instant> moments;
    std::string last;
    std::string transcript;
    int status = -1;
};

// Between the console and its device: notes what the console shows when
// it waits for the player, and hands everything on.
class Watch final : public DeviceRelay {
public:
    Watch(Device& device, Shown& shown) : DeviceRelay(device), shown_(shown) {}
    void present(const Screen& screen, Moment moment) override
    {
        if (moment != Moment::Frame) {
            shown_.last = fingerprint(screen);
        }
        device_.present(screen, moment);
    }
    void awaiting(Awaited what, int choices) override
    {
        if (what != Awaited::Nothing) {
            shown_.screens.push_back(shown_.last);
            shown_.moments.push_back(device_.now());
        }
        device_.awaiting(what, choices);
    }

private:
    Shown& shown_;
};

using Random = std::mt19937_64;

template <typename T>
const T& pickOne(Random& random, const std::vector<T>& items)
{
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

// A player who answers each question from a small table of likely and
// unlikely answers, and presses any key at a pause, until the budget of
// keys is spent.
class TablePlayer {
public:
    TablePlayer(TestDevice& device, Random& random, long budget) : device_(device), random_(random), budget_(budget) {}

    void onWait(const Screen& screen)
    {
        if (device_.keysLeft() > 0 || budget_ <= 0) {
            return;
        }
        const std::string& text = device_.transcriptText();
        const std::string_view line = std::string_view(text).substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        if (screen.geometry().graphics() || !line.ends_with("? ")) {
            static const std::vector<Key> pauses{Key::Enter, Key::Space, charKey('q'), Key::Escape, Key::F1, charKey(200)};
            press(pickOne(random_, pauses));
            return;
        }
        type(answerTo(line.substr(0, line.size() - 2)));
    }

private:
    std::string answerTo(std::string_view question)
    {
        static const std::vector<std::string> display{"y", "n", "y", "n", "Y", "maybe"};
        static const std::vector<std::string> names{"Ann", "Bob, Jr.", "\"Kit, the Cat\"", "qoxtul", "bimzek", "", "Zed"};
        static const std::vector<std::string> confirm{"y", "", "n", "yes"};
        std::uniform_int_distribution<int> move(0, 18);
        if (question == "Do you have a VGA monitor") {
            return pickOne(random_, display);
        }
        if (question == "What is your wrestler's name") {
            return pickOne(random_, names);
        }
        if (question == "How many points for Hit Points") {
            return std::to_string(std::uniform_int_distribution<int>(8, 26)(random_));
        }
        if (question == "Is this correct") {
            return pickOne(random_, confirm);
        }
        const int number = move(random_);
        return number == 0 ? "x" : std::to_string(number);
    }

    void type(const std::string& answer)
    {
        if (std::bernoulli_distribution(0.05)(random_)) {
            press(charKey('z'));
            press(Key::Backspace);
        }
        for (const char c : answer) {
            press(charKey(static_cast<std::uint8_t>(c)));
        }
        press(Key::Enter);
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
};

struct Recorded {
    Shown shown;
    std::string run;
    std::string record;
    bool inputEnded = false;
};

// The device of the run of `seed`: its clock, how keys come, who plays.
void dressFor(TestDevice& device, std::uint64_t seed)
{
    device.time.hour = static_cast<int>(seed % 24);
    device.time.microsecond = static_cast<int>(seed % 999'983);
    device.lineKeys = seed % 3 == 0;
    device.isInteractive = seed % 2 == 0;
}

Recorded recordRun(std::uint64_t seed, long budget)
{
    Random random(seed);
    TempFolder folder;
    folder.write(kScoreFileName, kStartRecord);
    TestDevice device;
    dressFor(device, seed);
    TablePlayer player(device, random, budget);
    Recorded recorded;
    device.onPresent = [&](const Screen& screen, Moment moment) {
        if (moment == Moment::Wait) {
            player.onWait(screen);
        }
    };
    Watch watch(device, recorded.shown);
    TextSink sink;
    ConsoleOptions options{folder.path(), nullptr};
    options.recording = &sink;
    options.game = "test";
    Console console(watch, std::move(options));
    recorded.shown.status = runToEnd([&] { runGame(console); });
    recorded.shown.transcript = device.transcriptText();
    recorded.run = sink.text;
    recorded.record = folder.read(kScoreFileName);
    recorded.inputEnded = device.ending() && !device.ending()->notice.empty();
    return recorded;
}

struct Replayed {
    Shown shown;
    ReplayDevice::Outcome outcome{};
    RunFiles files;
    std::string folderRecord;
    std::vector<std::string> folderNames;
    std::string notice;
};

Replayed replayRun(const Run& run)
{
    TempFolder folder;
    folder.write(kScoreFileName, kStartRecord);
    TestDevice device;
    // The clock readings are the run's, not this device's.
    device.time = LocalTime{1999, 9, 9, 9, 9, 9, 9};
    Replayed replayed;
    replayed.files = run.files;
    ReplayDevice::Options replayOptions;
    replayOptions.pace = ReplayDevice::Pace::None;
    replayOptions.files = &replayed.files;
    ReplayDevice replay(device, run, replayOptions);
    Watch watch(replay, replayed.shown);
    ConsoleOptions options{folder.path(), nullptr};
    options.replayFiles = &replayed.files;
    options.replayFileErrors = &run.fileErrors;
    Console console(watch, std::move(options));
    replayed.shown.status = runToEnd([&] { runGame(console); });
    replayed.shown.transcript = device.transcriptText();
    replayed.outcome = replay.outcome();
    replayed.folderRecord = folder.read(kScoreFileName);
    replayed.folderNames = folder.names();
    replayed.notice = device.ending() ? device.ending()->notice : "";
    return replayed;
}

Run parsed(const std::string& text)
{
    auto run = parseRun(text);
    if (const auto* error = std::get_if<RunError>(&run)) {
        ADD_FAILURE() << "the run does not read: " << error->message;
        return {};
    }
    return std::get<Run>(run);
}

// The text up to and with the line of the `keys`-th key.
std::string cutAfterKey(const std::string& text, std::size_t keys)
{
    std::size_t at = 0;
    std::size_t seen = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at) + 1;
        if (text.compare(at, 4, "key ") == 0 && ++seen == keys) {
            return text.substr(0, end);
        }
        at = end;
    }
    return text;
}

TEST(RunTest, RandomRunsOfEveryLengthPlayBackToTheSameScreensWordsAndRecord)
{
    Random master(0x2029'0104ull);
    int defeats = 0;
    int cut = 0;
    for (int index = 0; index < kRuns; ++index) {
        const std::uint64_t seed = master();
        // From no key at all to far more than any game takes.
        const long budget = index * 12;
        SCOPED_TRACE("run " + std::to_string(index) + " of " + std::to_string(budget) + " keys");
        const Recorded original = recordRun(seed, budget);
        const rqpa::Run run = parsed(original.run);
        ASSERT_EQ(run.endStatus, original.shown.status);

        const Replayed replayed = replayRun(run);
        if (original.inputEnded) {
            // The keys ran out where the input did: the replay ends there.
            EXPECT_EQ(replayed.outcome, ReplayDevice::Outcome::Left) << replayed.notice;
            EXPECT_EQ(replayed.shown.status, 0);
        } else {
            EXPECT_EQ(replayed.outcome, ReplayDevice::Outcome::Ended) << replayed.notice;
            EXPECT_EQ(replayed.shown.status, original.shown.status);
        }
        EXPECT_EQ(replayed.shown.transcript, original.shown.transcript);
        ASSERT_EQ(replayed.shown.screens.size(), original.shown.screens.size());
        for (std::size_t k = 0; k < original.shown.screens.size(); ++k) {
            ASSERT_EQ(replayed.shown.screens[k], original.shown.screens[k]) << "screen " << k;
            ASSERT_EQ(replayed.shown.moments[k], original.shown.moments[k]) << "screen " << k;
        }
        EXPECT_EQ(replayed.shown.last, original.shown.last);
        // The replay's record is the one the run wrote; the folder's stays.
        const auto played = replayed.files.find(kScoreFileName);
        EXPECT_EQ(played == replayed.files.end() ? std::string(kStartRecord) : played->second, original.record);
        EXPECT_EQ(played != replayed.files.end(), run.files.contains(kScoreFileName));
        EXPECT_EQ(replayed.folderRecord, kStartRecord);
        EXPECT_EQ(replayed.folderNames, std::vector<std::string>{std::string(kScoreFileName)});
        defeats += original.record != kStartRecord ? 1 : 0;

        // Cut after any key, as a kill leaves it: the replay goes to that
        // key, and shows what the run showed up to there.
        if (!run.keys.empty()) {
            const std::size_t keys = 1 + seed % run.keys.size();
            const Replayed part = replayRun(parsed(cutAfterKey(original.run, keys)));
            EXPECT_TRUE(part.outcome == ReplayDevice::Outcome::CutShort || keys == run.keys.size()) << part.notice;
            EXPECT_EQ(original.shown.transcript.substr(0, part.shown.transcript.size()), part.shown.transcript);
            ASSERT_LE(part.shown.screens.size(), original.shown.screens.size());
            for (std::size_t k = 0; k < part.shown.screens.size(); ++k) {
                ASSERT_EQ(part.shown.screens[k], original.shown.screens[k]) << "screen " << k;
            }
            cut += part.outcome == ReplayDevice::Outcome::CutShort ? 1 : 0;
        }
    }
    // The table reaches the record often enough to have checked it.
    EXPECT_GT(defeats, kRuns / 10);
    EXPECT_GT(cut, kRuns / 2);
}

// Under a replay that hands the game over (the page's resume): at the first
// wait past the run's keys the folder's files are the game's again, and the
// run is kept from there; the player then presses the original run's keys
// that the cut left, at the waits they answered.
class HandOver final : public DeviceRelay {
public:
    HandOver(TestDevice& device, const Run& original, std::size_t from)
        : DeviceRelay(device), device_(device), original_(original), next_(from)
    {
    }
    void watch(ReplayDevice& replay, Console& console)
    {
        replay_ = &replay;
        console_ = &console;
    }
    void awaiting(Awaited what, int choices) override
    {
        if (!handed_ && replay_->outcome() == ReplayDevice::Outcome::HandedOver) {
            handed_ = true;
            console_->playOnWithFolderFiles();
        }
        device_.awaiting(what, choices);
        if (handed_ && what != Awaited::Nothing && device_.keysLeft() == 0 && next_ < original_.keys.size()) {
            // The keys of one answer: a key, or a line to its Enter.
            for (bool line = what != Awaited::AnyKey; next_ < original_.keys.size();) {
                const Key key = original_.keys[next_++].key;
                device_.pressLater(key);
                if (!line || key == Key::Enter) {
                    break;
                }
            }
        }
    }
    bool handed() const { return handed_; }
    // The run's last key is taken: what comes now is the player's game.
    void pastLastKey() { console_->playOnWithFolderFilesFromTheNextUpdate(); }

private:
    TestDevice& device_;
    const Run& original_;
    std::size_t next_;
    ReplayDevice* replay_ = nullptr;
    Console* console_ = nullptr;
    bool handed_ = false;
};

// What the console writes of the run from the hand-over on (the lines
// before it are the cut run's own), and its end.
class KeptFromHandOver final : public RunSink {
public:
    explicit KeptFromHandOver(const HandOver& hand) : hand_(hand) {}
    void append(std::string_view line) override
    {
        if (hand_.handed() || line.starts_with("end ")) {
            text += line;
        }
    }
    std::string text;

private:
    const HandOver& hand_;
};

TEST(RunTest, ARunHandedOverAtAWaitGoesOnAsItsOwnToTheSameEndAndRecord)
{
    // A run of keys (not lines) that ends at a defeat that earns the record.
    Random master(0x2029'0428ull);
    std::uint64_t seed = 0;
    Recorded original;
    for (int tries = 0; tries < 400; ++tries) {
        seed = master();
        if (seed % 3 == 0) {
            continue;
        }
        original = recordRun(seed, 2000);
        if (original.shown.status == 0 && original.record != kStartRecord && !original.inputEnded) {
            break;
        }
    }
    ASSERT_NE(original.record, std::string(kStartRecord));
    const rqpa::Run whole = parsed(original.run);
    ASSERT_GT(whole.keys.size(), 8U);
    for (const std::size_t cut :
         {std::size_t{1}, whole.keys.size() / 3, whole.keys.size() / 2, whole.keys.size() - 1, whole.keys.size()}) {
        SCOPED_TRACE("cut after key " + std::to_string(cut) + " of " + std::to_string(whole.keys.size()));
        const std::string text = cutAfterKey(original.run, cut);
        const rqpa::Run part = parsed(text);
        // The player goes on from the cut's last key, within an answer or
        // at the next wait.
        const std::size_t from = cut;
        TempFolder folder;
        folder.write(kScoreFileName, kStartRecord);
        TestDevice device;
        dressFor(device, seed);
        HandOver hand(device, whole, from);
        RunFiles files = part.files;
        ReplayDevice::Options replayOptions;
        replayOptions.pace = ReplayDevice::Pace::None;
        replayOptions.handOver = true;
        replayOptions.files = &files;
        replayOptions.pastLastKey = [](void* of) { static_cast<HandOver*>(of)->pastLastKey(); };
        replayOptions.pastLastKeyOf = &hand;
        ReplayDevice replay(hand, part, replayOptions);
        KeptFromHandOver after(hand);
        ConsoleOptions options{folder.path(), nullptr};
        options.recording = &after;
        options.game = "test";
        options.replayFiles = &files;
        options.replayFileErrors = &part.fileErrors;
        Console console(replay, std::move(options));
        hand.watch(replay, console);
        const int status = runToEnd([&] { runGame(console); });
        // Cut after the last key (a reload at the defeat's celebration), no
        // wait comes again: the defeat is played on all the same.
        ASSERT_TRUE(hand.handed() || cut == whole.keys.size());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(device.transcriptText(), original.shown.transcript);
        // Its own defeat wrote the record, once, in the folder.
        EXPECT_EQ(folder.read(kScoreFileName), original.record);
        EXPECT_EQ(folder.names(), std::vector<std::string>{std::string(kScoreFileName)});
        // What it kept from the hand-over on follows the cut run: the same
        // keys at the same waits, and the record's bytes as first read, once
        // (parseRun refuses a file's bytes twice).
        const rqpa::Run kept = parsed(text + after.text);
        ASSERT_EQ(kept.keys.size(), whole.keys.size());
        for (std::size_t k = 0; k < whole.keys.size(); ++k) {
            EXPECT_EQ(kept.keys[k].key, whole.keys[k].key) << k;
            EXPECT_EQ(kept.keys[k].wait, whole.keys[k].wait) << k;
        }
        EXPECT_EQ(kept.endStatus, 0);
        EXPECT_EQ(kept.files, whole.files);
    }
}

TEST(RunTest, TheTextHoldsTheClockTheRecordAndEachKeyWithItsWait)
{
    const Recorded original = recordRun(7, 8);
    const rqpa::Run run = parsed(original.run);
    EXPECT_EQ(run.game, "test");
    ASSERT_FALSE(run.readings.empty());
    EXPECT_EQ(run.readings.front().use, ClockUse::Seed);
    EXPECT_EQ(run.readings.front().time.hour, 7);
    EXPECT_EQ(run.files.at(std::string(kScoreFileName)), kStartRecord);
    ASSERT_GE(run.keys.size(), 2u);
    EXPECT_EQ(run.keys.front().wait, Awaited::YesNo); // "Do you have a VGA monitor"
    EXPECT_TRUE(original.run.starts_with("rqpa-run 1\ngame test\ninput keys\nperson no\n")) << original.run;
    EXPECT_NE(original.run.find("file highscor.rqp \"Brick Hollander\\r\\nTusk Varga\\r\\n12-23-2026\\r\\n 0 \\r\\n\"\n"),
              std::string::npos)
        << original.run;
}

TEST(RunTest, EveryByteOfAFileComesBack)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const std::string text = runHeader("1.0", false, true) + runFileLine("highscor.rqp", bytes) +
                             runKeyLine({Key::F12, Awaited::AnyKey, std::chrono::microseconds(1'500'001)}) + runEndLine(0);
    const rqpa::Run run = parsed(text);
    EXPECT_EQ(run.files.at("highscor.rqp"), bytes);
    ASSERT_EQ(run.keys.size(), 1u);
    EXPECT_EQ(run.keys[0], (RunKey{Key::F12, Awaited::AnyKey, std::chrono::microseconds(1'500'001)}));
    EXPECT_TRUE(run.interactive);
    EXPECT_EQ(run.endStatus, 0);
}

std::string errorOf(const std::string& text)
{
    const auto run = parseRun(text);
    const auto* error = std::get_if<RunError>(&run);
    return error != nullptr ? error->message : std::string("(read as a run)");
}

TEST(RunTest, AWrongFileIsToldInOneLine)
{
    const std::string header = "rqpa-run 1\ngame 1.0\ninput lines\nperson no\n";
    const struct {
        std::string text;
        std::string_view says;
    } cases[] = {
        {"", "empty"},
        {"GIF89a\n", "not a run"},
        {"rqpa-run x\n" + header.substr(11), "format is no number"},
        {"rqpa-run 0\n" + header.substr(11), "format is no number"},
        {"rqpa-run 2\n" + header.substr(11), "format 2, from a later game"},
        {"rqpa-run 1\n", "first four lines"},
        {"rqpa-run 1\ngame 1.0\ninput lines\n", "first four lines"},
        {"rqpa-run 1\ninput lines\ngame 1.0\nperson no\n", "line 2: the game's version"},
        {header + "key 1.000000 nothing 13\n", "line 5: a key that no wait"},
        {header + "key 1.000000 any 70000\n", "line 5: a key that no wait"},
        {header + "key 1.000000 any -1\n", "line 5: a key that no wait"},
        {header + "key 1.0 any 13\n", "line 5: a key without its moment"},
        {header + "key 2.000000 any 13\nkey 1.000000 any 13\n", "line 6: a key taken before"},
        {header + "file highscor.rqp \"a\\qb\"\n", "line 5: a file's bytes"},
        {header + "file highscor.rqp \"a\x01\"\n", "line 5: a file's bytes"},
        {header + "file highscor.rqp \"abc\n", "line 5: a file's bytes"},
        {header + "file highscor.rqp \"\\x4\"\n", "line 5: a file's bytes"},
        {header + "file highscor.rqp \"a\"\nfile highscor.rqp \"b\"\n", "line 6: a file's bytes come twice"},
        {header + "clock seed 2027-13-01 10:00:00.000000\n", "line 5: a clock reading"},
        {header + "end 0\nkey 1.000000 any 13\n", "line 6: an entry after the run's end"},
        {header + "jump 3\n", "line 5: an entry the game does not know"},
        {header + "key 1.000000 any 13", "line 5: the run ends in the middle of a line"},
        {std::string(kMostRunBytes + 1, '\n'), "too large"},
    };
    for (const auto& wrong : cases) {
        const std::string said = errorOf(wrong.text);
        EXPECT_NE(said.find(wrong.says), std::string::npos)
            << testing::PrintToString(wrong.text.substr(0, 80)) << " says: " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    }
}

TEST(RunTest, ARunCutInsideAnyLineIsRefusedAndOneCutBetweenLinesReads)
{
    const Recorded original = recordRun(11, 60);
    const std::string& text = original.run;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        const std::size_t start = text.rfind('\n', end - 1) == std::string::npos ? 0 : text.rfind('\n', end - 1) + 1;
        if (end > start + 1) {
            // In the middle of the line.
            EXPECT_NE(errorOf(text.substr(0, (start + end) / 2)), "(read as a run)") << "cut at " << (start + end) / 2;
        }
        const bool wholeHeader = std::count(text.begin(), text.begin() + static_cast<long>(end) + 1, '\n') >= 4;
        EXPECT_EQ(errorOf(text.substr(0, end + 1)) == "(read as a run)", wholeHeader) << "cut after " << end;
    }
}

TEST(RunTest, AKeyForAnotherWaitStopsTheReplayAsAstray)
{
    Recorded original = recordRun(5, 30);
    rqpa::Run run = parsed(original.run);
    ASSERT_GE(run.keys.size(), 3u);
    // The display question's answer, said to answer a pause.
    run.keys[0].wait = Awaited::AnyKey;
    const Replayed replayed = replayRun(run);
    EXPECT_EQ(replayed.outcome, ReplayDevice::Outcome::Astray);
    EXPECT_EQ(replayed.shown.status, 1);
    EXPECT_NE(replayed.notice.find("the run is not one of this game"), std::string::npos) << replayed.notice;
    EXPECT_EQ(replayed.folderRecord, kStartRecord);
}

} // namespace
} // namespace rqpa
