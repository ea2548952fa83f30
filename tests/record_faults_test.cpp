// The score record under faults of the world outside the game: a folder the
// player may not write, a directory where the record should be, a full
// disk, a file size limit, and the process killed at every step of the
// record's replacement. Each fault runs the record's update in a child
// process, so that lost privileges, limits, mounts and kills stay there.
// Every time the old record must stay whole: it reads back as the old one
// or as the complete new one, never a mix, never empty.

#include "console/text_file.h"
#include "record/score_file.h"

#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rqpa {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::TestDevice;
using test::runToEnd;

constexpr std::string_view kOldRecord = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";
constexpr LocalTime kDay{2027, 3, 9, 21, 5, 0, 0};

// The state of a run that lost at level 3, which beats the old record.
GameState defeatAtLevelThree()
{
    GameState state;
    state.level = 3;
    state.display = DisplayKind::Vga16;
    state.player.name = "Smith, John";
    state.opponent.name = "Hal Brackman";
    return state;
}

// What a console's update did, as the child reports it.
struct UpdateOutcome {
    int status = -1; // the console's end status, -1 when the update returned
    std::string report; // the first of the final words
};

UpdateOutcome runUpdate(const fs::path& folder, const GameState& state)
{
    TestDevice device;
    device.time = kDay;
    Console console(device, ConsoleOptions{folder, std::make_unique<test::FedRandom>()});
    UpdateOutcome outcome;
    outcome.status = runToEnd([&] { ScoreFile::update(console, state, true); });
    if (device.ending() && !device.ending()->finalWords.empty()) {
        outcome.report = device.ending()->finalWords.front();
    }
    return outcome;
}

// The bytes the update writes when nothing goes wrong.
std::string completeNewRecord()
{
    TempFolder folder;
    folder.write(kScoreFileName, kOldRecord);
    const UpdateOutcome outcome = runUpdate(folder.path(), defeatAtLevelThree());
    EXPECT_EQ(outcome.status, -1) << outcome.report;
    return folder.read(kScoreFileName);
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool readsAsFourFields(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    FieldReader reader(file);
    const bool whole = reader.readText() && reader.readText() && reader.readText() && reader.readNumber();
    std::fclose(file);
    return whole;
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// --- child processes -------------------------------------------------

// What a child sent back: named texts, and how it ended.
struct ChildResult {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    std::vector<std::pair<std::string, std::string>> values;

    std::optional<std::string> value(std::string_view key) const
    {
        for (const auto& [name, text] : values) {
            if (name == key) {
                return text;
            }
        }
        return std::nullopt;
    }
};

// The child's side of the pipe: length-prefixed names and texts, so that
// any bytes of a record come through.
class ChildReport {
public:
    explicit ChildReport(int fd) : fd_(fd) {}
    void send(std::string_view key, std::string_view text) const
    {
        writeText(key);
        writeText(text);
    }

private:
    void writeText(std::string_view text) const
    {
        const std::uint32_t size = static_cast<std::uint32_t>(text.size());
        writeBytes(&size, sizeof size);
        writeBytes(text.data(), text.size());
    }
    void writeBytes(const void* data, std::size_t size) const
    {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd_, at, size);
            if (written <= 0) {
                ::_exit(120);
            }
            at += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    int fd_;
};

// The exit code of a child that could not set up its fault: the case is
// skipped, with the reason it sent.
constexpr int kChildSkipped = 77;

ChildResult inChild(const std::function<int(const ChildReport&)>& body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        ::close(pipeEnds[0]);
        int code = 121;
        try {
            code = body(ChildReport(pipeEnds[1]));
        } catch (...) {
            code = 122;
        }
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    ChildResult result;
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::size_t at = 0;
    const auto take = [&](std::string& text) {
        std::uint32_t size = 0;
        if (bytes.size() - at < sizeof size) {
            return false;
        }
        std::memcpy(&size, bytes.data() + at, sizeof size);
        at += sizeof size;
        if (bytes.size() - at < size) {
            return false;
        }
        text.assign(bytes, at, size);
        at += size;
        return true;
    };
    std::string key;
    std::string text;
    while (take(key) && take(text)) {
        result.values.emplace_back(key, text);
    }
    return result;
}

// Runs the update in the child and sends back what it did and what the
// folder holds afterwards.
int updateAndReport(const fs::path& folder, const ChildReport& report)
{
    const UpdateOutcome outcome = runUpdate(folder, defeatAtLevelThree());
    report.send("status", std::to_string(outcome.status));
    report.send("report", outcome.report);
    report.send("record", readAll(folder / std::string(kScoreFileName)));
    report.send("whole", readsAsFourFields(folder / std::string(kScoreFileName)) ? "yes" : "no");
    std::string entries;
    for (const std::string& name : folderEntries(folder)) {
        entries += name + "\n";
    }
    report.send("entries", entries);
    return 0;
}

// A non-root user for the child, when the tests run as root (root writes
// into read-only folders). True when the child now runs without root.
bool dropRoot(const ChildReport& report)
{
    if (::geteuid() != 0) {
        return true;
    }
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        report.send("skip", std::string("cannot drop root to run as nobody: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Why the child could not set up its fault, if it could not.
std::optional<std::string> skipReason(const ChildResult& child)
{
    if (child.exited && child.exitCode == kChildSkipped) {
        return child.value("skip").value_or("the child could not set up the fault");
    }
    return std::nullopt;
}

// The checks every fault shares: the child ran the update to the console's
// fatal report with `message`, and the old record is whole and alone.
void expectOldRecordKept(const ChildResult& child, std::string_view message)
{
    ASSERT_TRUE(child.exited) << "the child was killed by signal " << child.signal;
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_NE(child.value("status"), std::optional<std::string>("0"));
    EXPECT_NE(child.value("status"), std::optional<std::string>("-1")) << "the update returned as if it had written";
    const std::string report = child.value("report").value_or("");
    EXPECT_TRUE(report.starts_with(message)) << report;
    EXPECT_EQ(child.value("record"), std::optional<std::string>(kOldRecord));
    EXPECT_EQ(child.value("whole"), std::optional<std::string>("yes"));
    EXPECT_EQ(child.value("entries"), std::optional<std::string>(std::string(kScoreFileName) + "\n"));
}

// --- the faults ------------------------------------------------------

TEST(RecordFaultsTest, ReadOnlyFolderKeepsTheOldRecord)
{
    TempFolder folder;
    folder.write(kScoreFileName, kOldRecord);
    // Readable and searchable by anyone, writable by no one but root.
    const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(folder.path() / std::string(kScoreFileName), readable);
    fs::permissions(folder.path(), readable | searchable);
    const ChildResult child = inChild([&](const ChildReport& report) {
        if (!dropRoot(report)) {
            return kChildSkipped;
        }
        // The record itself can be read: only the writing is refused.
        const bool canRead = ::access((folder.path() / std::string(kScoreFileName)).c_str(), R_OK) == 0;
        report.send("readable", canRead ? "yes" : "no");
        return updateAndReport(folder.path(), report);
    });
    if (const auto why = skipReason(child)) {
        GTEST_SKIP() << *why;
    }
    EXPECT_EQ(child.value("readable"), std::optional<std::string>("yes"));
    expectOldRecordKept(child, "Permission denied");
}

TEST(RecordFaultsTest, DirectoryInPlaceOfTheRecordIsLeftAlone)
{
    TempFolder folder;
    const fs::path record = folder.path() / std::string(kScoreFileName);
    fs::create_directory(record);
    std::ofstream(record / "inside.txt") << "kept";
    const ChildResult child = inChild([&](const ChildReport& report) {
        const UpdateOutcome outcome = runUpdate(folder.path(), defeatAtLevelThree());
        report.send("status", std::to_string(outcome.status));
        report.send("report", outcome.report);
        return 0;
    });
    ASSERT_TRUE(child.exited);
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_NE(child.value("status"), std::optional<std::string>("0"));
    EXPECT_NE(child.value("status"), std::optional<std::string>("-1"));
    EXPECT_TRUE(child.value("report").value_or("").starts_with("Path/File access error"))
        << child.value("report").value_or("");
    EXPECT_TRUE(fs::is_directory(record));
    EXPECT_EQ(readAll(record / "inside.txt"), "kept");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{std::string(kScoreFileName)});
    EXPECT_EQ(folderEntries(record), std::vector<std::string>{"inside.txt"});
}

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Gives the calling process a mount namespace of its own: directly as root,
// or else inside a user namespace of its own (where it may mount), with its
// user and group mapped to themselves.
bool ownMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0) {
        return true;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    return writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// A real full disk: a tiny memory file system of the child's own, mounted
// in a mount namespace of its own so that it goes away with the child.
TEST(RecordFaultsTest, FullDiskKeepsTheOldRecord)
{
    TempFolder folder;
    const ChildResult child = inChild([&](const ChildReport& report) {
        if (!ownMountNamespace()) {
            report.send("skip", std::string("no mount namespace for a small disk: ") + std::strerror(errno));
            return kChildSkipped;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("rqpa-full", folder.path().c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) {
            report.send("skip", std::string("cannot mount a small disk: ") + std::strerror(errno));
            return kChildSkipped;
        }
        {
            std::ofstream(folder.path() / std::string(kScoreFileName), std::ios::binary) << kOldRecord;
        }
        // Fill the rest of the disk, to the last byte.
        const int filler = ::open((folder.path() / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(512, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, block.data(), 1) > 0) {
        }
        ::close(filler);
        return updateAndReport(folder.path(), report);
    });
    if (const auto why = skipReason(child)) {
        GTEST_SKIP() << *why;
    }
    // The filler is part of the full disk: take it out of the listing.
    ChildResult result = child;
    for (auto& [key, text] : result.values) {
        if (key == "entries") {
            const std::string filler = "filler\n";
            if (const auto at = text.find(filler); at != std::string::npos) {
                text.erase(at, filler.size());
            }
        }
    }
    expectOldRecordKept(result, "Disk full");
}

TEST(RecordFaultsTest, FileSizeLimitKeepsTheOldRecord)
{
    TempFolder folder;
    folder.write(kScoreFileName, kOldRecord);
    const ChildResult child = inChild([&](const ChildReport& report) {
        // Past the limit a write fails with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            report.send("skip", std::string("cannot lower the file size limit: ") + std::strerror(errno));
            return kChildSkipped;
        }
        return updateAndReport(folder.path(), report);
    });
    if (const auto why = skipReason(child)) {
        GTEST_SKIP() << *why;
    }
    expectOldRecordKept(child, "Disk full");
}

// The replacement killed at every step: the child is traced and stopped at
// the entry and at the exit of each system call of the update, and one run
// is killed at each of those stops in turn, until a run gets through. Only
// system calls change the folder, so these are all the states a kill can
// leave.
TEST(RecordFaultsTest, KilledAtEveryStepOfTheReplacementKeepsARecordWhole)
{
    const std::string newRecord = completeNewRecord();
    ASSERT_NE(newRecord, kOldRecord);
    ASSERT_FALSE(newRecord.empty());

    int killedRuns = 0;
    int oldKept = 0;
    int newFound = 0;
    int leftovers = 0;
    bool finished = false;
    for (int stop = 1; !finished && stop < 5000; ++stop) {
        TempFolder folder;
        folder.write(kScoreFileName, kOldRecord);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            TestDevice device;
            device.time = kDay;
            Console console(device, ConsoleOptions{folder.path(), std::make_unique<test::FedRandom>()});
            const GameState state = defeatAtLevelThree();
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                ::_exit(kChildSkipped);
            }
            ::raise(SIGSTOP);
            const int status = runToEnd([&] { ScoreFile::update(console, state, true); });
            ::_exit(status == -1 ? 0 : 1);
        }

        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSkipped) {
            GTEST_SKIP() << "system calls cannot be traced here (ptrace refused)";
        }
        ASSERT_TRUE(WIFSTOPPED(status)) << "the child did not stop before the update";
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);

        // Run to the stop-th system call stop, then kill.
        int stops = 0;
        bool killed = false;
        long deliver = 0; // a signal the child got on the way, passed on
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(deliver)) != 0) {
                break;
            }
            deliver = 0;
            ::waitpid(pid, &status, 0);
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                break;
            }
            if (WIFSTOPPED(status) && WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                deliver = WSTOPSIG(status);
            } else if (WIFSTOPPED(status)) {
                if (++stops == stop) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    killed = true;
                    break;
                }
            }
        }
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status)) << "the untouched update did not finish";
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the update failed without a kill";
            finished = true;
        } else {
            ++killedRuns;
        }

        SCOPED_TRACE(testing::Message() << "killed at system call stop " << stop);
        const fs::path record = folder.path() / std::string(kScoreFileName);
        const std::string after = readAll(record);
        ASSERT_TRUE(after == kOldRecord || after == newRecord) << testing::PrintToString(after);
        ASSERT_TRUE(readsAsFourFields(record));
        oldKept += after == kOldRecord ? 1 : 0;
        newFound += after == newRecord ? 1 : 0;
        if (finished) {
            EXPECT_EQ(after, newRecord);
            EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{std::string(kScoreFileName)});
        } else {
            // A kill gives no chance to tidy up: a half-written new file may
            // stay beside the record, under a name the game never reads.
            for (const std::string& name : folderEntries(folder.path())) {
                if (name != kScoreFileName) {
                    ++leftovers;
                    EXPECT_TRUE(name.starts_with("." + std::string(kScoreFileName) + ".")) << name;
                }
            }
        }
    }
    EXPECT_TRUE(finished) << "the update never got through";
    // Kills before the rename keep the old record, kills after it find the
    // new one: both sides were reached.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newFound, 1);
    std::printf("%d kills: %d kept the old record, %d found the new one, %d left a new file beside it\n", killedRuns,
                oldKept, newFound - 1, leftovers);
}

} // namespace
} // namespace rqpa
