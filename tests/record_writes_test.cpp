// The record's writes call by call: the order of the calls that make a
// replacement durable, a failure or a short write at every call of it, the
// hold that keeps other games out, and the files a killed game leaves.
// Every time the record is the old one or the new one, whole, and the
// report says which.

#include "console/text_file.h"
#include "record/score_file.h"

#include "support/defeats.h"
#include "support/screen_check.h"
#include "support/scripted_file_calls.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace rqpa {
namespace {

namespace fs = std::filesystem;
using test::ScriptedFileCalls;
using test::TempFolder;
using test::namesIn;
using test::TestDevice;

// Longer and shorter than the new record: a rewrite in place cuts the one
// and grows the other.
using test::kLongOldRecord;
constexpr std::string_view kShortOldRecord = "Al\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";
using test::kNewRecord;
const std::string kRecordName(kScoreFileName);

GameState defeatAtLevelThree()
{
    return test::defeat(3, "Smith, John", "Hal Brackman");
}

// How the record is kept: its own file, replaced atomically, or with a
// second name beside it, rewritten in place.
enum class Way { Atomic, InPlace };

// A game's console over the test device and scripted file calls, in a
// folder that holds a record.
struct Rig {
    TempFolder folder;
    TestDevice device;
    ScriptedFileCalls* calls = nullptr; // the console's
    std::optional<Console> console;

    Rig(Way way, std::string_view old)
    {
        folder.write(kScoreFileName, old);
        if (way == Way::InPlace) {
            fs::create_hard_link(record(), folder.path() / "second-name.rqp");
        }
        device.time = test::kNewRecordDay;
        auto scripted = std::make_unique<ScriptedFileCalls>();
        calls = scripted.get();
        ConsoleOptions options{folder.path(), std::make_unique<test::FedRandom>()};
        options.files = std::move(scripted);
        console.emplace(device, std::move(options));
    }

    fs::path record() const { return folder.path() / kRecordName; }
    std::string stored() const { return folder.read(kScoreFileName); }

    // The console's status at the end, or -1 when the update returned.
    int update() { return test::runToEnd([&] { ScoreFile::update(*console, defeatAtLevelThree(), true); }); }
    std::string report() const
    {
        return device.ending() && !device.ending()->finalWords.empty() ? device.ending()->finalWords.front()
                                                                       : std::string();
    }
    // Where `name` first stands in the log from `from` on, or -1.
    long at(std::string_view name, long from = 0) const
    {
        const auto found = std::find(calls->log.begin() + from, calls->log.end(), name);
        return found == calls->log.end() ? -1 : found - calls->log.begin();
    }
    long lastAt(std::string_view name) const
    {
        const auto found = std::find(calls->log.rbegin(), calls->log.rend(), name);
        return found == calls->log.rend() ? -1 : calls->log.rend() - found - 1;
    }
};

// The order that keeps the record through a power cut: the new record's
// data reaches the disk before its name does, and the folder after the
// rename; in place, the space first, then the bytes (the copy past the old
// end, then the record in place), the cut and the flush.
// Both only once this game holds the record.
TEST(RecordWritesTest, CallsComeInTheOrderThatKeepsTheRecord)
{
    {
        SCOPED_TRACE("replaced");
        Rig rig(Way::Atomic, kLongOldRecord);
        ASSERT_EQ(rig.update(), -1) << rig.report();
        EXPECT_EQ(rig.stored(), kNewRecord);
        const long held = rig.at("flock file");
        const long flushed = rig.at("fsync file");
        const long renamed = rig.at("rename");
        const long folderFlushed = rig.at("fsync folder");
        ASSERT_GE(held, 0);
        EXPECT_LT(held, rig.at("pwrite file"));
        EXPECT_LT(rig.lastAt("pwrite file"), flushed);
        ASSERT_GE(flushed, 0);
        EXPECT_LT(flushed, renamed);
        EXPECT_LT(renamed, folderFlushed);
        EXPECT_EQ(std::count(rig.calls->log.begin(), rig.calls->log.end(), "rename"), 1);
    }
    for (const std::string_view old : {kLongOldRecord, kShortOldRecord}) {
        SCOPED_TRACE("rewritten in place");
        Rig rig(Way::InPlace, old);
        ASSERT_EQ(rig.update(), -1) << rig.report();
        EXPECT_EQ(rig.stored(), kNewRecord);
        std::vector<std::string> order;
        for (const std::string& call : rig.calls->log) {
            if (call != "open" && call != "pause" && (order.empty() || order.back() != call)) {
                order.push_back(call);
            }
        }
        EXPECT_EQ(order, (std::vector<std::string>{"flock file", "pread file", "allocate file", "pwrite file",
                                                   "ftruncate file", "fsync file"}));
        // The copy goes past the old end before the record goes in place.
        EXPECT_EQ(std::count(rig.calls->log.begin(), rig.calls->log.end(), "pwrite file"), 2);
    }
}

// --- a failure at every call -------------------------------------------------

struct FaultKind {
    const char* name;
    int error;
    bool shortFirst; // a short write, then the error at the next call
    std::string_view report;
};

const FaultKind kFaultKinds[] = {
    {"NoSpace", ENOSPC, false, "Disk full"},
    {"OverQuota", EDQUOT, false, "Disk full"},
    {"DeviceFails", EIO, false, "Device I/O error"},
    {"ShortThenNoSpace", ENOSPC, true, "Disk full"},
    {"ShortThenOverQuota", EDQUOT, true, "Disk full"},
    {"ShortThenDeviceFails", EIO, true, "Device I/O error"},
};

// The calls of the replacement that a file system may fail.
bool isWriteCall(const std::string& name)
{
    static const std::vector<std::string> calls{"pread file", "allocate file", "pwrite file", "ftruncate file",
                                                "fsync file", "fsync folder", "link", "rename"};
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// Once the new record is whole in the file, whatever fails after it.
bool newRecordStands(Way way, const std::string& call)
{
    return way == Way::InPlace ? call == "ftruncate file" || call == "fsync file" : call == "fsync folder";
}

// A new file that finds no room before its rename gives the record to the
// old file's own blocks, rewritten in place.
bool keptInPlace(Way way, const FaultKind& kind, const std::string& call)
{
    return way == Way::Atomic && (kind.error == ENOSPC || kind.error == EDQUOT) && call != "fsync folder";
}

TEST(RecordWritesTest, AFailureAtEveryCallLeavesOneWholeRecordAndTheMatchingReport)
{
    for (const Way way : {Way::Atomic, Way::InPlace}) {
        std::vector<std::string> faultedCalls;
        for (const std::string_view old : {kLongOldRecord, kShortOldRecord}) {
            for (const FaultKind& kind : kFaultKinds) {
                bool reached = true;
                for (int faulted = 0; reached; ++faulted) {
                    Rig rig(way, old);
                    const std::vector<std::string> entries = namesIn(rig.folder.path());
                    int seen = 0;
                    bool failNext = false;
                    std::string call;
                    reached = false;
                    rig.calls->before = [&](const ScriptedFileCalls::Call& made) {
                        if (!isWriteCall(made.name)) {
                            return ScriptedFileCalls::Fault{};
                        }
                        if (failNext) {
                            failNext = false;
                            return ScriptedFileCalls::Fault{kind.error, false};
                        }
                        if (seen++ != faulted) {
                            return ScriptedFileCalls::Fault{};
                        }
                        if (kind.shortFirst && made.name != "pwrite file") {
                            return ScriptedFileCalls::Fault{}; // the plain kinds cover it
                        }
                        reached = true;
                        call = made.name;
                        failNext = kind.shortFirst;
                        return ScriptedFileCalls::Fault{kind.shortFirst ? 0 : kind.error, kind.shortFirst};
                    };
                    const int status = rig.update();
                    if (!reached) {
                        reached = seen > faulted; // a call the kind leaves alone
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << (way == Way::Atomic ? "replaced" : "in place") << ", old of "
                                                    << old.size() << " bytes, " << kind.name << " at " << call
                                                    << " (write call " << faulted << ")");
                    faultedCalls.push_back(call);
                    const std::string stored = rig.stored();
                    if (keptInPlace(way, kind, call)) {
                        EXPECT_EQ(stored, kNewRecord);
                        EXPECT_EQ(status, -1) << rig.report();
                    } else if (newRecordStands(way, call)) {
                        // A cut that fails leaves old bytes after the new
                        // record, where no field is read.
                        if (call == "ftruncate file") {
                            EXPECT_TRUE(stored.starts_with(kNewRecord)) << stored;
                        } else {
                            EXPECT_EQ(stored, kNewRecord);
                        }
                        if (way == Way::InPlace && call == "fsync file") {
                            // Not known to be on the disk: reported by its cause.
                            EXPECT_EQ(status, 1);
                            EXPECT_TRUE(test::isFatalReport(rig.report(), kind.report)) << rig.report();
                        } else {
                            EXPECT_EQ(status, -1) << rig.report();
                        }
                    } else {
                        EXPECT_EQ(stored, old);
                        EXPECT_EQ(status, 1);
                        EXPECT_TRUE(test::isFatalReport(rig.report(), kind.report)) << rig.report();
                    }
                    EXPECT_EQ(namesIn(rig.folder.path()), entries);
                }
            }
        }
        // Every call of the write was failed in its turn.
        std::sort(faultedCalls.begin(), faultedCalls.end());
        faultedCalls.erase(std::unique(faultedCalls.begin(), faultedCalls.end()), faultedCalls.end());
        std::vector<std::string> expected =
            way == Way::InPlace
                ? std::vector<std::string>{"allocate file", "fsync file", "ftruncate file", "pread file",
                                           "pwrite file"}
                : std::vector<std::string>{"fsync file", "fsync folder", "pwrite file", "rename"};
        std::vector<std::string> missing;
        std::set_difference(expected.begin(), expected.end(), faultedCalls.begin(), faultedCalls.end(),
                            std::back_inserter(missing));
        EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
    }
}

// The four fields of a record as an update reads them, if it can.
std::optional<std::vector<std::string>> fieldsOf(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    FieldReader reader(file);
    std::vector<std::string> fields;
    for (int i = 0; i < 3; ++i) {
        if (const auto text = reader.readText()) {
            fields.push_back(*text);
        }
    }
    if (const auto level = reader.readNumber()) {
        fields.push_back(std::to_string(*level));
    }
    std::fclose(file);
    return fields.size() == 4 ? std::optional(fields) : std::nullopt;
}

std::optional<std::vector<std::string>> fieldsOfBytes(std::string_view bytes)
{
    TempFolder folder;
    folder.write(kScoreFileName, bytes);
    return fieldsOf(folder.path() / kRecordName);
}

// The double fault: a call of the rewrite in place fails, a write cut short,
// and then every call after it fails too, so that not even the old bytes
// go back. The record reads whole all the same, the old one or the new, and
// the report says which. The one write that puts the new record in place is
// failed whole here: it covers room that is reserved and written already,
// where no system cuts a write short.
TEST(RecordWritesTest, ADoubleFaultInPlaceLeavesARecordThatReadsWhole)
{
    int trials = 0;
    int oldKept = 0;
    int newFound = 0;
    for (const std::string_view old : {kLongOldRecord, kShortOldRecord}) {
        const auto oldFields = fieldsOfBytes(old);
        const auto newFields = fieldsOfBytes(kNewRecord);
        ASSERT_TRUE(oldFields && newFields);
        for (const int error : {ENOSPC, EDQUOT, EIO}) {
            bool reached = true;
            for (int faulted = 0; reached; ++faulted) {
                Rig rig(Way::InPlace, old);
                int seen = 0;
                int writes = 0;
                bool failing = false;
                std::string call;
                reached = false;
                rig.calls->before = [&](const ScriptedFileCalls::Call& made) {
                    if (!isWriteCall(made.name)) {
                        return ScriptedFileCalls::Fault{};
                    }
                    const bool move = made.name == "pwrite file" && ++writes == 2;
                    if (failing) {
                        return ScriptedFileCalls::Fault{error, false};
                    }
                    if (seen++ != faulted) {
                        return ScriptedFileCalls::Fault{};
                    }
                    reached = true;
                    failing = true;
                    call = made.name + (move ? " (in place)" : "");
                    if (made.name == "pwrite file" && !move) {
                        return ScriptedFileCalls::Fault{0, true};
                    }
                    return ScriptedFileCalls::Fault{error, false};
                };
                const int status = rig.update();
                if (!reached) {
                    break;
                }
                SCOPED_TRACE(testing::Message() << "old of " << old.size() << " bytes, " << std::strerror(error)
                                                << " from " << call << " on");
                ++trials;
                const auto fields = fieldsOf(rig.record());
                ASSERT_TRUE(fields == oldFields || fields == newFields) << testing::PrintToString(rig.stored());
                EXPECT_EQ(status, 1);
                EXPECT_TRUE(test::isFatalReport(rig.report(), error == EIO ? "Device I/O error" : "Disk full"))
                    << rig.report();
                (fields == oldFields ? oldKept : newFound) += 1;
            }
        }
    }
    // Both sides were reached: the old record before the new one was in
    // place, the new one after.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newFound, 0);
    std::printf("%d double faults: %d kept the old record, %d the new one, 0 torn\n", trials, oldKept, newFound);
}

// A file system that cannot reserve space is written all the same.
TEST(RecordWritesTest, ARewriteWhereNoSpaceCanBeReservedStillWrites)
{
    for (const int error : {EOPNOTSUPP, ENOSYS}) {
        Rig rig(Way::InPlace, kShortOldRecord);
        rig.calls->before = [&](const ScriptedFileCalls::Call& call) {
            return ScriptedFileCalls::Fault{call.name == "allocate file" ? error : 0, false};
        };
        EXPECT_EQ(rig.update(), -1) << rig.report();
        EXPECT_EQ(rig.stored(), kNewRecord);
    }
}

// Another program replaces the record between the look at it and its
// opening: the replacement looks again and writes, never taking the new
// file for a device.
TEST(RecordWritesTest, ARecordReplacedUnderTheWriteIsLookedAtAgain)
{
    Rig rig(Way::Atomic, kLongOldRecord);
    bool replaced = false;
    rig.calls->before = [&](const ScriptedFileCalls::Call& call) {
        if (call.name == "open" && !replaced && rig.at("flock file") >= 0) {
            replaced = true;
            rig.folder.write("outside.rqp", kShortOldRecord);
            fs::rename(rig.folder.path() / "outside.rqp", rig.record());
        }
        return ScriptedFileCalls::Fault{};
    };
    EXPECT_EQ(rig.update(), -1) << rig.report();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(rig.stored(), kNewRecord);
}

// --- what a killed game leaves, and when it goes -----------------------------

// Runs a defeat in a child that is killed between the naming of the new
// record and its rename: a hidden file is left beside the record.
std::string leftByAKill(const fs::path& folder)
{
    const std::vector<std::string> before = namesIn(folder);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        TestDevice device;
        auto scripted = std::make_unique<ScriptedFileCalls>();
        scripted->before = [](const ScriptedFileCalls::Call& call) {
            if (call.name == "rename") {
                ::raise(SIGKILL);
            }
            return ScriptedFileCalls::Fault{};
        };
        ConsoleOptions options{folder, std::make_unique<test::FedRandom>()};
        options.files = std::move(scripted);
        Console console(device, std::move(options));
        test::runToEnd([&] { ScoreFile::update(console, defeatAtLevelThree(), true); });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (const std::string& name : namesIn(folder)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            return name;
        }
    }
    return {};
}

// Sets the times of `path` back, as the test's precondition.
void ageBy(const fs::path& path, std::chrono::seconds age) { ASSERT_TRUE(test::ageBy(path, age)) << path; }

constexpr std::chrono::seconds kAnHourAgo{3600};

// What stands beside the record when a game ends.
enum class Neighbour {
    File,       // a regular file of the player's
    Folder,
    Link,       // a link to a file of the player's
    SecondName, // a second name of a file of the player's
    Anothers,   // a regular file of another user's (root only can make it)
};

struct NeighbourCase {
    const char* name;
    Neighbour kind;
    bool old; // untouched for an hour
    bool goes;
};

// The game's own new files are ".highscor.rqp.rqpa-new-" and six letters;
// of all the files beside the record, only those of the player's that a
// killed game left long ago go.
const NeighbourCase kNeighbours[] = {
    {".highscor.rqp.backup", Neighbour::File, true, false},
    {".highscor.rqp.2026v1", Neighbour::File, true, false},
    {".highscor.rqp.ABCDEF", Neighbour::File, true, false},
    {".highscor.rqp.rqpa-new-Stale1", Neighbour::File, true, true},
    {".highscor.rqp.rqpa-new-Fresh1", Neighbour::File, false, false}, // a running game's
    {".highscor.rqp.rqpa-new-Link01", Neighbour::Link, true, false},
    {".highscor.rqp.rqpa-new-Named2", Neighbour::SecondName, true, false},
    {".highscor.rqp.rqpa-new-Folder", Neighbour::Folder, true, false},
    {".highscor.rqp.rqpa-new-Theirs", Neighbour::Anothers, true, false},
    {".highscor.rqp.rqpa-new-ABCDEFG", Neighbour::File, true, false},
    {".highscor.rqp.rqpa-new-AB-DEF", Neighbour::File, true, false},
    {"highscor.rqp.rqpa-new-ABCDEF", Neighbour::File, true, false},
    {".other.rqp.rqpa-new-ABCDEF", Neighbour::File, true, false},
};

TEST(RecordWritesTest, OnlyTheGamesOwnStaleNewFilesGo)
{
    Rig rig(Way::Atomic, kLongOldRecord);
    const fs::path folder = rig.folder.path();
    const std::string left = leftByAKill(folder);
    ASSERT_TRUE(left.starts_with("." + kRecordName + ".rqpa-new-") && left.size() == kRecordName.size() + 17)
        << left;
    EXPECT_EQ(rig.stored(), kLongOldRecord);
    ageBy(folder / left, kAnHourAgo);
    rig.folder.write("players-file.txt", "kept");
    std::vector<std::string> expected{kRecordName, "players-file.txt"};
    for (const NeighbourCase& neighbour : kNeighbours) {
        const fs::path path = folder / neighbour.name;
        switch (neighbour.kind) {
        case Neighbour::File:
        case Neighbour::Anothers:
            rig.folder.write(neighbour.name, "kept");
            break;
        case Neighbour::Folder:
            fs::create_directory(path);
            break;
        case Neighbour::Link:
            fs::create_symlink("players-file.txt", path);
            break;
        case Neighbour::SecondName:
            fs::create_hard_link(folder / "players-file.txt", path);
            break;
        }
        if (neighbour.kind == Neighbour::Anothers && ::lchown(path.c_str(), 4242, 4242) != 0) {
            fs::remove(path); // only root can give a file away
            continue;
        }
        if (neighbour.old) {
            ageBy(path, kAnHourAgo);
        }
        if (!neighbour.goes) {
            expected.push_back(neighbour.name);
        }
    }
    std::sort(expected.begin(), expected.end());

    ASSERT_EQ(rig.update(), -1) << rig.report();
    EXPECT_EQ(rig.stored(), kNewRecord);
    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_EQ(rig.folder.read("players-file.txt"), "kept");
}

// Where the file system has no locks, no game holds the record, so none
// may take another's new file for a killed game's: no sweep runs. Nor is
// there an unnamed file: each game's new file has a name from the start.
// One game alone keeps its run and leaves what it found; two that end
// together, one writing its new file while the other does it all, both
// keep their runs, the later rename standing.
TEST(RecordWritesTest, WithoutLocksNoGameSweeps)
{
    const auto withoutLocks = [](Rig& rig) {
        rig.calls->noLocks = true;
        rig.calls->noUnnamedFiles = true;
    };
    {
        SCOPED_TRACE("one game alone");
        Rig rig(Way::Atomic, kLongOldRecord);
        withoutLocks(rig);
        const std::string stale = "." + kRecordName + ".rqpa-new-Stale1";
        rig.folder.write(stale, "a killed game's, maybe");
        ageBy(rig.folder.path() / stale, kAnHourAgo);
        ASSERT_EQ(rig.update(), -1) << rig.report();
        EXPECT_EQ(rig.stored(), kNewRecord);
        EXPECT_EQ(namesIn(rig.folder.path()), (std::vector<std::string>{stale, kRecordName}));
        EXPECT_EQ(std::count(rig.calls->log.begin(), rig.calls->log.end(), "unlink"), 0);
    }
    {
        SCOPED_TRACE("two games together");
        Rig first(Way::Atomic, kLongOldRecord);
        withoutLocks(first);
        // The second game plays in the first one's folder.
        TestDevice device;
        device.time = test::kNewRecordDay;
        auto scripted = std::make_unique<ScriptedFileCalls>();
        scripted->noLocks = true;
        scripted->noUnnamedFiles = true;
        ConsoleOptions options{first.folder.path(), std::make_unique<test::FedRandom>()};
        options.files = std::move(scripted);
        Console second(device, std::move(options));
        const GameState worse = test::defeat(3, "Rex Loser", "Tusk Varga");
        int secondStatus = 0;
        bool secondPlayed = false;
        first.calls->before = [&](const ScriptedFileCalls::Call& call) {
            if (call.name == "pwrite file" && !secondPlayed) {
                // The first game's new file stands, named, half made: the
                // second game ends meanwhile, all of it.
                secondPlayed = true;
                EXPECT_EQ(namesIn(first.folder.path()).size(), 2u);
                secondStatus = test::runToEnd([&] { ScoreFile::update(second, worse, true); });
            }
            return ScriptedFileCalls::Fault{};
        };
        ASSERT_EQ(first.update(), -1) << first.report();
        EXPECT_TRUE(secondPlayed);
        EXPECT_EQ(secondStatus, -1);
        // The first game renamed last: its run stands, whole.
        EXPECT_EQ(first.stored(), kNewRecord);
        EXPECT_EQ(namesIn(first.folder.path()), std::vector<std::string>{kRecordName});
    }
}

// While another program holds the record, a game waits as long as it is
// held: its new file is the holder's own and stays. After a second the
// device is told what the game waits for, and once the hold is gone the
// line is taken away and the record written; the player may leave
// meanwhile, with nothing written; a game that no one watches gives up
// after a minute with nothing changed and says why.
TEST(RecordWritesTest, AHeldRecordIsWaitedForAndItsNewFileLeft)
{
    const std::string fresh = "." + kRecordName + ".rqpa-new-Ab3dE9";
    const std::string waitingLine = "another game is writing the score record\u2026";
    const auto holdIt = [&](Rig& rig) {
        rig.folder.write(fresh, "under way");
        ageBy(rig.folder.path() / fresh, kAnHourAgo);
        const int other = ::open(rig.record().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(other, 0);
        EXPECT_EQ(::flock(other, LOCK_EX), 0);
        rig.calls->instantPauses = true;
        return other;
    };
    const auto waited = [](const Rig& rig) {
        return std::count(rig.calls->log.begin(), rig.calls->log.end(), "pause");
    };
    {
        SCOPED_TRACE("a person waits, and the hold goes");
        Rig rig(Way::Atomic, kLongOldRecord);
        rig.device.isInteractive = true;
        int other = holdIt(rig);
        // The title reads without a hold.
        const ScoreRecord banner = ScoreFile::readBanner(*rig.console);
        EXPECT_EQ(banner.playerName, "Brick Hollander the Third");
        EXPECT_EQ(rig.at("flock file"), -1);
        // Let go after 70 s of waiting, past the patience of a game no one
        // watches.
        rig.calls->before = [&](const ScriptedFileCalls::Call& call) {
            if (call.name == "pause" && waited(rig) == 3500 && other >= 0) {
                EXPECT_EQ(rig.device.statuses(), std::vector<std::string>{waitingLine});
                EXPECT_EQ(rig.stored(), kLongOldRecord);
                ::close(other);
                other = -1;
            }
            return ScriptedFileCalls::Fault{};
        };
        ASSERT_EQ(rig.update(), -1) << rig.report();
        EXPECT_EQ(other, -1) << "the game did not wait for the hold to go";
        EXPECT_EQ(rig.stored(), kNewRecord);
        EXPECT_EQ(rig.device.statuses(), (std::vector<std::string>{waitingLine, ""}));
        EXPECT_EQ(namesIn(rig.folder.path()), std::vector<std::string>{kRecordName});
    }
    {
        SCOPED_TRACE("the player leaves while waiting");
        Rig rig(Way::Atomic, kLongOldRecord);
        rig.device.isInteractive = true;
        const int other = holdIt(rig);
        rig.calls->before = [&](const ScriptedFileCalls::Call& call) {
            if (call.name == "pause" && !rig.device.statuses().empty()) {
                rig.device.leaveAt(Instant{}, 130); // Ctrl-C
            }
            return ScriptedFileCalls::Fault{};
        };
        EXPECT_EQ(rig.update(), 130);
        EXPECT_EQ(rig.stored(), kLongOldRecord);
        EXPECT_EQ(namesIn(rig.folder.path()), (std::vector<std::string>{fresh, kRecordName}));
        ::close(other);
    }
    {
        SCOPED_TRACE("no one watches");
        Rig rig(Way::Atomic, kLongOldRecord);
        const int other = holdIt(rig);
        EXPECT_EQ(rig.update(), 1);
        EXPECT_TRUE(test::isFatalReport(rig.report(), "Permission denied")) << rig.report();
        ASSERT_TRUE(rig.device.ending());
        EXPECT_EQ(rig.device.ending()->notice, "another program held the score record for a minute.");
        EXPECT_EQ(rig.device.statuses(), (std::vector<std::string>{waitingLine, ""}));
        EXPECT_EQ(rig.stored(), kLongOldRecord);
        EXPECT_EQ(namesIn(rig.folder.path()), (std::vector<std::string>{fresh, kRecordName}));
        // A try after each pause, for a minute of pauses of 20 ms at most.
        const auto pauses = waited(rig);
        EXPECT_GE(pauses, 60000 / 20);
        EXPECT_EQ(std::count(rig.calls->log.begin(), rig.calls->log.end(), "flock file"), pauses);
        ::close(other);
    }
    {
        SCOPED_TRACE("once the hold is gone, the new file is a killed game's");
        Rig next(Way::Atomic, kLongOldRecord);
        next.folder.write(fresh, "under way");
        ageBy(next.folder.path() / fresh, kAnHourAgo);
        EXPECT_EQ(next.update(), -1) << next.report();
        EXPECT_EQ(next.stored(), kNewRecord);
        EXPECT_EQ(namesIn(next.folder.path()), std::vector<std::string>{kRecordName});
    }
}

// A report that waits for a key lets go of the record first: another game
// need not wait on the player.
TEST(RecordWritesTest, AReportWaitingForAKeyHoldsNoRecord)
{
    Rig rig(Way::InPlace, kLongOldRecord);
    rig.device.isInteractive = true;
    rig.device.pressLater(Key::Enter);
    bool failed = false;
    int triesWhileReporting = 0;
    int heldWhileReporting = 0;
    rig.calls->before = [&](const ScriptedFileCalls::Call& call) {
        const bool fail = call.name == "pwrite file" && !failed;
        failed = failed || fail;
        return ScriptedFileCalls::Fault{fail ? ENOSPC : 0, false};
    };
    rig.device.onPresent = [&](const Screen&, Moment) {
        if (!failed) {
            return;
        }
        const int other = ::open(rig.record().c_str(), O_RDONLY);
        ++triesWhileReporting;
        if (::flock(other, LOCK_EX | LOCK_NB) != 0) {
            ++heldWhileReporting;
        }
        ::close(other);
    };
    EXPECT_EQ(rig.update(), 1);
    EXPECT_TRUE(test::isFatalReport(rig.report(), "Disk full")) << rig.report();
    EXPECT_EQ(rig.stored(), kLongOldRecord);
    EXPECT_GT(triesWhileReporting, 0);
    EXPECT_EQ(heldWhileReporting, 0);
}

} // namespace
} // namespace rqpa
