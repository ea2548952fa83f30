// The record's writes call by call: the order of the calls that make a
// replacement durable, a failure or a short write at every call of it, the
// hold that keeps other games out, and the files a killed game leaves.
// Every time the record is the old one or the new one, whole, and the
// report says which.

#include "record/score_file.h"

#include "support/defeats.h"
#include "support/screen_check.h"
#include "support/scripted_file_calls.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
// rename; in place, the space first, then the bytes, the cut and the flush.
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
        std::vector<std::string> expected{"flock file", "pread file", "allocate file", "pwrite file"};
        if (old.size() > kNewRecord.size()) {
            expected.push_back("ftruncate file");
        }
        expected.push_back("fsync file");
        EXPECT_EQ(order, expected);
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
                    if (newRecordStands(way, call)) {
                        // A cut that fails leaves old bytes after the new
                        // record, where no field is read.
                        if (call == "ftruncate file") {
                            EXPECT_TRUE(stored.starts_with(kNewRecord)) << stored;
                        } else {
                            EXPECT_EQ(stored, kNewRecord);
                        }
                        if (way == Way::InPlace && call == "fsync file") {
                            EXPECT_EQ(status, 1);
                            EXPECT_TRUE(test::isFatalReport(rig.report(), "Device I/O error")) << rig.report();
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

TEST(RecordWritesTest, WhatAKilledGameLeftGoesAtTheNextDefeat)
{
    Rig rig(Way::Atomic, kLongOldRecord);
    const std::string left = leftByAKill(rig.folder.path());
    ASSERT_TRUE(left.starts_with("." + kRecordName + ".") && left.size() == kRecordName.size() + 8) << left;
    EXPECT_EQ(rig.stored(), kLongOldRecord);
    // Names of other patterns, and what is no file, stay.
    const std::vector<std::string> others{"." + kRecordName + ".bak",  "." + kRecordName + ".ABCDEFG",
                                          "." + kRecordName + ".AB-DEF", kRecordName + ".ABCDEF",
                                          ".other.rqp.ABCDEF",          "." + kRecordName + ".Folder"};
    for (const std::string& name : others) {
        if (name.ends_with("Folder")) {
            fs::create_directory(rig.folder.path() / name);
        } else {
            rig.folder.write(name, "kept");
        }
    }
    ASSERT_EQ(rig.update(), -1) << rig.report();
    EXPECT_EQ(rig.stored(), kNewRecord);
    std::vector<std::string> expected = others;
    expected.push_back(kRecordName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(rig.folder.path()), expected);
}

// While another game holds the record, its new file is its own: a game that
// waits for the hold in vain reports it, and changes nothing; once the hold
// is gone, the file is a killed game's and goes.
TEST(RecordWritesTest, AHeldRecordIsWaitedForAndItsNewFileLeft)
{
    Rig rig(Way::Atomic, kLongOldRecord);
    const std::string fresh = "." + kRecordName + ".Ab3dE9";
    rig.folder.write(fresh, "under way");
    const int other = ::open(rig.record().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    rig.calls->instantPauses = true;

    // The title reads without a hold.
    const ScoreRecord banner = ScoreFile::readBanner(*rig.console);
    EXPECT_EQ(banner.playerName, "Brick Hollander the Third");
    EXPECT_EQ(rig.at("flock file"), -1);

    EXPECT_EQ(rig.update(), 1);
    EXPECT_TRUE(test::isFatalReport(rig.report(), "Permission denied")) << rig.report();
    EXPECT_EQ(rig.stored(), kLongOldRecord);
    EXPECT_EQ(namesIn(rig.folder.path()), (std::vector<std::string>{fresh, kRecordName}));
    // It waited: a try after each pause, for the whole patience.
    const auto pauses = std::count(rig.calls->log.begin(), rig.calls->log.end(), "pause");
    EXPECT_GT(pauses, 10);
    EXPECT_EQ(std::count(rig.calls->log.begin(), rig.calls->log.end(), "flock file"), pauses + 1);
    ::close(other);

    Rig next(Way::Atomic, kLongOldRecord);
    next.folder.write(fresh, "under way");
    EXPECT_EQ(next.update(), -1) << next.report();
    EXPECT_EQ(next.stored(), kNewRecord);
    EXPECT_EQ(namesIn(next.folder.path()), std::vector<std::string>{kRecordName});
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
