// The score record in the setups players keep it in, and under the faults of
// the world outside the game: a shared folder the player may not write, a
// link to a record elsewhere, a record shared by a group, a read-only record,
// a FIFO or a directory in its place, a full disk, a file size limit, and
// the process killed or signalled at every step of the record's replacement.
// Two games that end together, in every setup, each held in turn at its read.
// Each runs the record's update in a child process as an ordinary player
// (a root test drops to an unprivileged user), so that privileges, limits,
// mounts and kills stay there. Every time the record is either the old one
// or the complete new one, never a mix, never empty, and no other file is
// left beside it.

#include "console/text_file.h"
#include "record/score_file.h"

#include "support/defeats.h"
#include "support/screen_check.h"
#include "support/scripted_file_calls.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rqpa {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::namesIn;
using test::TestDevice;
using test::runToEnd;

// The old record is longer than the new one, so that a rewrite in place
// must cut the file to length.
using test::kLongOldRecord;
using test::kNewRecord;
using test::kNewRecordDay;

// The state of a run that lost at level 3, which beats the old record.
GameState defeatAtLevelThree()
{
    GameState state = test::defeat(3, "Smith, John", "Hal Brackman");
    state.display = DisplayKind::Vga16;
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
    device.time = kNewRecordDay;
    Console console(device, ConsoleOptions{folder, std::make_unique<test::FedRandom>()});
    UpdateOutcome outcome;
    outcome.status = runToEnd([&] { ScoreFile::update(console, state, true); });
    if (device.ending() && !device.ending()->finalWords.empty()) {
        outcome.report = device.ending()->finalWords.front();
    }
    return outcome;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four fields of a record as the update reads them, if it can.
std::optional<std::string> fieldsOf(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    FieldReader reader(file);
    const auto name = reader.readText();
    const auto opponent = reader.readText();
    const auto date = reader.readText();
    const auto level = reader.readNumber();
    std::fclose(file);
    if (!name || !opponent || !date || !level) {
        return std::nullopt;
    }
    return *name + "|" + *opponent + "|" + *date + "|" + std::to_string(*level);
}

std::optional<std::string> fieldsOfBytes(std::string_view bytes)
{
    TempFolder folder;
    folder.write(kScoreFileName, bytes);
    return fieldsOf(folder.path() / std::string(kScoreFileName));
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

// Runs the update in the child and sends back what it did, and with
// `lookAfter` what the folder then holds.
int updateAndReport(const fs::path& folder, const ChildReport& report, bool lookAfter = false)
{
    const UpdateOutcome outcome = runUpdate(folder, defeatAtLevelThree());
    report.send("status", std::to_string(outcome.status));
    report.send("report", outcome.report);
    if (lookAfter) {
        report.send("record", readAll(folder / std::string(kScoreFileName)));
        std::string entries;
        for (const std::string& name : namesIn(folder)) {
            entries += name + "\n";
        }
        report.send("entries", entries);
    }
    return 0;
}

// Why the child could not set up its fault, if it could not.
std::optional<std::string> skipReason(const ChildResult& child)
{
    if (child.exited && child.exitCode == kChildSkipped) {
        return child.value("skip").value_or("the child could not set up the fault");
    }
    return std::nullopt;
}

// --- who plays ---------------------------------------------------------

// The faults are tried as an ordinary player: as root the tests drop to the
// unprivileged user nobody (root may write where a player may not);
// otherwise the player is the user running them.
struct Identity {
    uid_t uid;
    gid_t gid;
};

bool runAsRoot() { return ::geteuid() == 0; }

Identity thePlayer()
{
    return runAsRoot() ? Identity{65534, 65534} : Identity{::getuid(), ::getgid()};
}

// For the shared setups: another player, and a group the two share. Only
// root can hand files to them, so those setups need it.
constexpr Identity kOtherPlayer{4242, 4343};
constexpr Identity kRoot{0, 0};

// Turns the child into the player, also a member of `groups`.
bool becomePlayer(const std::vector<gid_t>& groups, const ChildReport& report)
{
    if (!runAsRoot()) {
        return true;
    }
    const Identity player = thePlayer();
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(player.gid) != 0 || ::setuid(player.uid) != 0) {
        report.send("skip", std::string("cannot become an unprivileged player: ") + std::strerror(errno));
        return false;
    }
    // Still traceable by the root test that started it.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

void makeFolder(const fs::path& path)
{
    fs::create_directory(path);
    ::chmod(path.c_str(), 0755);
}

// Mode and owner last: a folder closed to the player is filled first.
void own(const fs::path& path, mode_t mode, Identity owner)
{
    EXPECT_EQ(::lchown(path.c_str(), owner.uid, owner.gid), 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

void makeRecord(const fs::path& path, mode_t mode, Identity owner)
{
    std::ofstream(path, std::ios::binary) << kLongOldRecord;
    own(path, mode, owner);
}

// The folders of a setup: where the game runs, and where the record is.
struct Layout {
    fs::path game;
    fs::path record; // the file the record's name leads to
    std::vector<fs::path> folders;
};

// --- the setups players keep the record in ------------------------------

enum class Outcome {
    Replaced,  // a new file in the old one's place
    Rewritten, // the old file, rewritten in place
    Refused,   // the console's report; the old record as it was
};

// Who a file of a setup belongs to.
enum class Who {
    Player,
    Keeper, // root when the tests run as root, else the player
    Root,
    Other, // another player, in the group the two share
};

Identity identityOf(Who who)
{
    switch (who) {
    case Who::Player:
        return thePlayer();
    case Who::Keeper:
        return runAsRoot() ? kRoot : thePlayer();
    case Who::Root:
        return kRoot;
    case Who::Other:
        return kOtherPlayer;
    }
    return thePlayer();
}

// What stands under the record's name.
enum class Kind { File, LinkElsewhere, HardLinkElsewhere, Fifo, Directory };

struct RecordSetup {
    const char* name;
    Kind kind;
    mode_t mode; // of the record
    Who owner;
    mode_t folderMode; // of the folder that holds the record
    Who folderOwner;
    std::vector<gid_t> playerGroups;
    Outcome outcome;
    std::string_view report; // the report's message when refused
};

const RecordSetup kSetups[] = {
    {"OrdinaryFolder", Kind::File, 0644, Who::Player, 0755, Who::Player, {}, Outcome::Replaced, {}},
    // A shared games folder: the record open to all, the folder to none.
    {"ReadOnlyFolderWithAWritableRecord", Kind::File, 0666, Who::Keeper, 0555, Who::Keeper, {}, Outcome::Rewritten,
     {}},
    {"LinkToARecordInAnotherFolder", Kind::LinkElsewhere, 0640, Who::Player, 0755, Who::Player, {},
     Outcome::Replaced, {}},
    // The other member made the folder and the record for the group.
    // One record under two names: both must show the new record.
    {"HardLinkToARecordInAnotherFolder", Kind::HardLinkElsewhere, 0644, Who::Player, 0755, Who::Player, {},
     Outcome::Rewritten, {}},
    {"GroupSharedRecordWrittenByAnotherMember", Kind::File, 0664, Who::Other, 02775, Who::Other, {kOtherPlayer.gid},
     Outcome::Rewritten, {}},
    {"AnothersRecordInAFolderAllMayWrite", Kind::File, 0666, Who::Root, 01777, Who::Root, {}, Outcome::Rewritten, {}},
    {"ReadOnlyRecord", Kind::File, 0444, Who::Player, 0755, Who::Player, {}, Outcome::Refused, "Permission denied"},
    {"Fifo", Kind::Fifo, 0666, Who::Player, 0755, Who::Player, {}, Outcome::Refused, "Path/File access error"},
    {"Directory", Kind::Directory, 0755, Who::Player, 0755, Who::Player, {}, Outcome::Refused,
     "Path/File access error"},
};

void PrintTo(const RecordSetup& setup, std::ostream* out) { *out << setup.name; }

bool needsRoot(const RecordSetup& setup)
{
    const auto others = [](Who who) { return who == Who::Root || who == Who::Other; };
    return others(setup.owner) || others(setup.folderOwner);
}

Layout build(const RecordSetup& setup, const fs::path& base)
{
    Layout layout{base / "game", base / "game" / std::string(kScoreFileName), {base / "game"}};
    makeFolder(layout.game);
    const bool elsewhere = setup.kind == Kind::LinkElsewhere || setup.kind == Kind::HardLinkElsewhere;
    if (elsewhere) {
        makeFolder(base / "elsewhere");
        layout.record = base / "elsewhere" / std::string(kScoreFileName);
        layout.folders.push_back(base / "elsewhere");
    }
    switch (setup.kind) {
    case Kind::File:
    case Kind::LinkElsewhere:
    case Kind::HardLinkElsewhere:
        std::ofstream(layout.record, std::ios::binary) << kLongOldRecord;
        break;
    case Kind::Fifo:
        EXPECT_EQ(::mkfifo(layout.record.c_str(), 0600), 0) << std::strerror(errno);
        break;
    case Kind::Directory:
        fs::create_directory(layout.record);
        std::ofstream(layout.record / "inside.txt") << "kept";
        break;
    }
    own(layout.record, setup.mode, identityOf(setup.owner));
    const fs::path name = layout.game / std::string(kScoreFileName);
    if (setup.kind == Kind::LinkElsewhere) {
        fs::create_symlink(fs::path("..") / "elsewhere" / std::string(kScoreFileName), name);
        EXPECT_EQ(::lchown(name.c_str(), thePlayer().uid, thePlayer().gid), 0);
    }
    if (setup.kind == Kind::HardLinkElsewhere) {
        fs::create_hard_link(layout.record, name);
    }
    for (const fs::path& folder : layout.folders) {
        own(folder, setup.folderMode, identityOf(setup.folderOwner));
    }
    return layout;
}

// What can be seen of a path without opening it.
struct Look {
    struct stat info {};
    bool exists = false;
    std::string link; // where a link leads
    std::vector<std::string> entries; // of a folder, sorted
};

Look lookAt(const fs::path& path)
{
    Look look;
    look.exists = ::lstat(path.c_str(), &look.info) == 0;
    if (look.exists && S_ISLNK(look.info.st_mode)) {
        look.link = fs::read_symlink(path).string();
    }
    if (look.exists && S_ISDIR(look.info.st_mode)) {
        look.entries = namesIn(path);
    }
    return look;
}

class RecordSetupTest : public ::testing::TestWithParam<RecordSetup> {};

TEST_P(RecordSetupTest, KeepsTheScoreAsThePlayerExpects)
{
    const RecordSetup& setup = GetParam();
    if (needsRoot(setup) && !runAsRoot()) {
        GTEST_SKIP() << "only root can give the files to another player";
    }
    TempFolder base;
    ::chmod(base.path().c_str(), 0755); // the player must get in
    const Layout layout = build(setup, base.path());
    const fs::path named = layout.game / std::string(kScoreFileName);
    const Look nameBefore = lookAt(named);
    const Look recordBefore = lookAt(layout.record);
    std::vector<Look> foldersBefore;
    for (const fs::path& folder : layout.folders) {
        foldersBefore.push_back(lookAt(folder));
    }

    const ChildResult child = inChild([&](const ChildReport& report) {
        if (!becomePlayer(setup.playerGroups, report)) {
            return kChildSkipped;
        }
        // A record opened for a blocking read would hang the update for good.
        ::alarm(30);
        return updateAndReport(layout.game, report);
    });
    if (const auto why = skipReason(child)) {
        GTEST_SKIP() << *why;
    }
    ASSERT_TRUE(child.exited) << "the update was killed by signal " << child.signal;
    ASSERT_EQ(child.exitCode, 0);

    // The report and the status.
    const std::string report = child.value("report").value_or("");
    if (setup.outcome == Outcome::Refused) {
        EXPECT_EQ(child.value("status"), std::optional<std::string>("1"));
        EXPECT_TRUE(test::isFatalReport(report, setup.report)) << report;
    } else {
        EXPECT_EQ(child.value("status"), std::optional<std::string>("-1")) << report;
    }

    // The record: its bytes, kind, mode, owner and group, and whether it is
    // the same file.
    const Look recordAfter = lookAt(layout.record);
    ASSERT_TRUE(recordAfter.exists);
    EXPECT_EQ(recordAfter.info.st_mode, recordBefore.info.st_mode) << std::oct << recordAfter.info.st_mode;
    EXPECT_EQ(recordAfter.info.st_uid, recordBefore.info.st_uid);
    EXPECT_EQ(recordAfter.info.st_gid, recordBefore.info.st_gid);
    if (S_ISREG(recordBefore.info.st_mode)) {
        EXPECT_EQ(readAll(layout.record), setup.outcome == Outcome::Refused ? kLongOldRecord : kNewRecord);
        EXPECT_EQ(recordAfter.info.st_ino != recordBefore.info.st_ino, setup.outcome == Outcome::Replaced)
            << "replaced atomically, rewritten in place or left: not as expected";
    }
    if (S_ISDIR(recordBefore.info.st_mode)) {
        EXPECT_EQ(recordAfter.entries, recordBefore.entries);
        EXPECT_EQ(readAll(layout.record / "inside.txt"), "kept");
    }

    // A link stays a link to the same place, and a second name stays a
    // name of the record.
    const Look nameAfter = lookAt(named);
    EXPECT_EQ(S_ISLNK(nameAfter.info.st_mode), S_ISLNK(nameBefore.info.st_mode));
    EXPECT_EQ(nameAfter.link, nameBefore.link);
    if (setup.kind == Kind::HardLinkElsewhere) {
        EXPECT_EQ(nameAfter.info.st_ino, recordAfter.info.st_ino);
    }

    // No other file in any folder of the setup.
    for (std::size_t i = 0; i < layout.folders.size(); ++i) {
        EXPECT_EQ(lookAt(layout.folders[i]).entries, foldersBefore[i].entries) << layout.folders[i];
    }
    // The player may leave the folders as they were; the test cleans up.
    for (const fs::path& folder : layout.folders) {
        ::chmod(folder.c_str(), 0755);
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, RecordSetupTest, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<RecordSetup>& info) { return std::string(info.param.name); });

// --- two games that end together -------------------------------------------

// One game of a pair, in a child of its own, held at its read: it says when
// it holds the record ('H') and when it first finds it held ('W'), and
// waits at the hold for the test's go.
class GatedGame {
public:
    GatedGame(const RecordSetup& setup, const fs::path& folder, const GameState& state)
    {
        int toTest[2];
        int toGame[2];
        if (::pipe(toTest) != 0 || ::pipe(toGame) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toTest[0]);
            ::close(toGame[1]);
            play(setup, folder, state, toTest[1], toGame[0]);
        }
        ::close(toTest[1]);
        ::close(toGame[0]);
        from_ = toTest[0];
        to_ = toGame[1];
    }
    ~GatedGame()
    {
        ::close(from_);
        ::close(to_);
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    GatedGame(const GatedGame&) = delete;
    GatedGame& operator=(const GatedGame&) = delete;

    // The game's next word, or 'E' once it has ended, '?' when it says
    // nothing for long.
    char next() const { return nextWithin(30000); }
    // The same within `ms` milliseconds, or '?'.
    char nextWithin(int ms) const
    {
        pollfd wait{from_, POLLIN, 0};
        if (::poll(&wait, 1, ms) <= 0) {
            return '?';
        }
        char word = 'E';
        return ::read(from_, &word, 1) == 1 ? word : 'E';
    }
    void go() const { EXPECT_EQ(::write(to_, "G", 1), 1); }
    // Where its words come, to wait on several games at once.
    int words() const { return from_; }
    // The exit code: 0 when the update returned, 1 at a report, 77 skipped.
    int end()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    [[noreturn]] static void play(const RecordSetup& setup, const fs::path& folder, const GameState& state, int out,
                                  int in)
    {
        if (!becomePlayer(setup.playerGroups, ChildReport(-1))) {
            ::_exit(kChildSkipped);
        }
        ::alarm(60);
        auto calls = std::make_unique<test::ScriptedFileCalls>();
        bool toldWaiting = false;
        bool gated = false; // a hold of the record that replaced the one waited for goes on at once
        calls->before = [&](const test::ScriptedFileCalls::Call& call) {
            if (call.name == "flock file" && !gated) {
                if (::flock(call.fd, LOCK_EX | LOCK_NB) == 0) {
                    gated = true;
                    char go = 0;
                    if (::write(out, "H", 1) != 1 || ::read(in, &go, 1) != 1) {
                        ::_exit(123);
                    }
                } else {
                    if (!toldWaiting) {
                        toldWaiting = true;
                        if (::write(out, "W", 1) != 1) {
                            ::_exit(123);
                        }
                    }
                    // The game's own try sees what this one saw: were the
                    // other game to let go between the two, the game would
                    // hold the record unseen by the test.
                    return test::ScriptedFileCalls::Fault{EWOULDBLOCK};
                }
            }
            return test::ScriptedFileCalls::Fault{};
        };
        TestDevice device;
        device.time = kNewRecordDay;
        ConsoleOptions options{folder, std::make_unique<test::FedRandom>()};
        options.files = std::move(calls);
        Console console(device, std::move(options));
        const int status = runToEnd([&] { ScoreFile::update(console, state, false); });
        ::_exit(status == -1 ? 0 : 1);
    }

    pid_t pid_ = -1;
    int from_ = -1;
    int to_ = -1;
    bool ended_ = false;
};

const std::string_view kChampionRecord = "Ace Winner\r\nGlorious Paladin (Heavyweight Champ)\r\n03-09-2027\r\n 6 \r\n";

struct PairCase {
    const RecordSetup* setup;
    bool betterFirst; // the game that reached the champion holds the record first
};

void PrintTo(const PairCase& pair, std::ostream* out)
{
    *out << pair.setup->name << (pair.betterFirst ? "BetterFirst" : "WorseFirst");
}

std::vector<PairCase> pairCases()
{
    std::vector<PairCase> cases;
    for (const RecordSetup& setup : kSetups) {
        if (setup.outcome != Outcome::Refused) {
            cases.push_back({&setup, true});
            cases.push_back({&setup, false});
        }
    }
    return cases;
}

class RecordPairTest : public ::testing::TestWithParam<PairCase> {};

// Two games end at once over a record of level 0: one reached the champion
// (level 6), the other lost its first bout (level 0). Each is held at its
// read in turn, the other let go only once it is seen waiting for the
// record; where the record has a second name or a link, the second game
// reaches it by the other way. Whichever holds it first, the champion's run
// stands, neither reports an error, and no other file is left.
TEST_P(RecordPairTest, TheBetterRunStandsInEitherOrder)
{
    const RecordSetup& setup = *GetParam().setup;
    if (needsRoot(setup) && !runAsRoot()) {
        GTEST_SKIP() << "only root can give the files to another player";
    }
    TempFolder base;
    ::chmod(base.path().c_str(), 0755);
    const Layout layout = build(setup, base.path());
    std::vector<std::vector<std::string>> entriesBefore;
    for (const fs::path& folder : layout.folders) {
        entriesBefore.push_back(lookAt(folder).entries);
    }
    const GameState better = test::defeat(6, "Ace Winner", "Glorious Paladin (Heavyweight Champ)");
    const GameState worse = test::defeat(0, "Rex Loser", "Tusk Varga");
    const bool betterFirst = GetParam().betterFirst;

    GatedGame first(setup, layout.folders.front(), betterFirst ? better : worse);
    const char held = first.next();
    if (held == 'E' && first.end() == kChildSkipped) {
        GTEST_SKIP() << "cannot become an unprivileged player";
    }
    ASSERT_EQ(held, 'H') << "the first game never held the record";
    GatedGame second(setup, layout.folders.back(), betterFirst ? worse : better);
    ASSERT_EQ(second.next(), 'W') << "the second game did not wait for the first";
    first.go();
    EXPECT_EQ(first.end(), 0);
    ASSERT_EQ(second.next(), 'H') << "the second game never held the record";
    second.go();
    EXPECT_EQ(second.end(), 0);

    EXPECT_EQ(readAll(layout.record), kChampionRecord);
    EXPECT_EQ(readAll(layout.game / std::string(kScoreFileName)), kChampionRecord);
    for (std::size_t i = 0; i < layout.folders.size(); ++i) {
        EXPECT_EQ(lookAt(layout.folders[i]).entries, entriesBefore[i]) << layout.folders[i];
    }
    for (const fs::path& folder : layout.folders) {
        ::chmod(folder.c_str(), 0755);
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, RecordPairTest, ::testing::ValuesIn(pairCases()),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             return std::string(info.param.setup->name) +
                                    (info.param.betterFirst ? "BetterFirst" : "WorseFirst");
                         });

// Three games over one record: the first holds it while the other two
// wait, then replaces it with a new file. Each waiting game finds that the
// name leads to another file now and waits for that one's hold instead:
// they take it one after the other, never two at once, and the best run of
// the three stands.
TEST(RecordFaultsTest, GamesWaitingOverAReplacedRecordHoldTheNewOneInTurn)
{
    const RecordSetup& setup = kSetups[0];
    ASSERT_EQ(std::string(setup.name), "OrdinaryFolder");
    TempFolder base;
    ::chmod(base.path().c_str(), 0755);
    const Layout layout = build(setup, base.path());
    const GameState middle = test::defeat(3, "Mid Carder", "Hal Brackman");
    const GameState better = test::defeat(6, "Ace Winner", "Glorious Paladin (Heavyweight Champ)");
    const GameState worse = test::defeat(0, "Rex Loser", "Tusk Varga");
    const ino_t oldFile = lookAt(layout.record).info.st_ino;

    GatedGame first(setup, layout.game, middle);
    const char held = first.next();
    if (held == 'E' && first.end() == kChildSkipped) {
        GTEST_SKIP() << "cannot become an unprivileged player";
    }
    ASSERT_EQ(held, 'H') << "the first game never held the record";
    GatedGame second(setup, layout.game, better);
    GatedGame third(setup, layout.game, worse);
    ASSERT_EQ(second.next(), 'W');
    ASSERT_EQ(third.next(), 'W');
    first.go();
    EXPECT_EQ(first.end(), 0);
    ASSERT_NE(lookAt(layout.record).info.st_ino, oldFile) << "the record was not replaced";

    // One of the two holds the new file; the other waits for it.
    pollfd words[2] = {{second.words(), POLLIN, 0}, {third.words(), POLLIN, 0}};
    ASSERT_GT(::poll(words, 2, 30000), 0) << "neither waiting game took the new record";
    GatedGame& holder = (words[0].revents & POLLIN) != 0 ? second : third;
    GatedGame& waiter = &holder == &second ? third : second;
    ASSERT_EQ(holder.next(), 'H');
    EXPECT_EQ(waiter.nextWithin(500), '?') << "two games held the record at once";
    holder.go();
    EXPECT_EQ(holder.end(), 0);
    ASSERT_EQ(waiter.next(), 'H') << "the last game never held the record";
    waiter.go();
    EXPECT_EQ(waiter.end(), 0);

    EXPECT_EQ(readAll(layout.record), kChampionRecord);
    EXPECT_EQ(lookAt(layout.game).entries, std::vector<std::string>{std::string(kScoreFileName)});
}

// --- games let loose together ----------------------------------------------

// Games that end at the same moment, each in a child of its own with file
// calls `tune` sets up, over a record of level 0 in `folder`: the exit code
// of each (0 when its update returned).
std::vector<int> endTogether(const fs::path& folder, const std::vector<GameState>& games,
                             const std::function<void(test::ScriptedFileCalls&)>& tune)
{
    int start[2];
    if (::pipe(start) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (const GameState& state : games) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            if (!becomePlayer({}, ChildReport(-1))) {
                ::_exit(kChildSkipped);
            }
            ::alarm(120);
            auto calls = std::make_unique<test::ScriptedFileCalls>();
            tune(*calls);
            TestDevice device;
            device.time = kNewRecordDay;
            ConsoleOptions options{folder, std::make_unique<test::FedRandom>()};
            options.files = std::move(calls);
            Console console(device, std::move(options));
            char go = 0;
            // All at once: the test's end of the pipe closes.
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            const int status = runToEnd([&] { ScoreFile::update(console, state, false); });
            ::_exit(status == -1 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> codes;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return codes;
}

// A folder the player owns with a record of level 0 in it.
fs::path freshGame(const TempFolder& base)
{
    ::chmod(base.path().c_str(), 0755);
    const fs::path folder = base.path() / "game";
    makeFolder(folder);
    makeRecord(folder / std::string(kScoreFileName), 0644, thePlayer());
    own(folder, 0755, thePlayer());
    return folder;
}

// A slow disk: four games end at once, each write call of theirs taking
// 0.8 s. Each waits for the others' holds as long as they last: none gives
// up, and the best run of the four stands.
TEST(RecordFaultsTest, FourGamesOnASlowDiskAllWaitAndTheBestRunStands)
{
    TempFolder base;
    const fs::path folder = freshGame(base);
    const std::vector<GameState> games{
        test::defeat(2, "Two Falls", "Hal Brackman"), test::defeat(6, "Ace Winner", "Glorious Paladin (Heavyweight Champ)"),
        test::defeat(0, "Rex Loser", "Tusk Varga"), test::defeat(4, "Four Square", "Hal Brackman")};
    const std::vector<int> codes = endTogether(folder, games, [](test::ScriptedFileCalls& calls) {
        calls.before = [](const test::ScriptedFileCalls::Call& call) {
            if (call.name == "pwrite file") {
                ::usleep(800000);
            }
            return test::ScriptedFileCalls::Fault{};
        };
    });
    if (std::count(codes.begin(), codes.end(), kChildSkipped) > 0) {
        GTEST_SKIP() << "cannot become an unprivileged player";
    }
    EXPECT_EQ(codes, std::vector<int>(games.size(), 0)) << "a game gave up or failed";
    EXPECT_EQ(readAll(folder / std::string(kScoreFileName)), kChampionRecord);
    EXPECT_EQ(lookAt(folder).entries, std::vector<std::string>{std::string(kScoreFileName)});
}

// Where the file system has no locks and no unnamed files (NFS without its
// lock manager), pairs of games end together, free-running, their writes a
// little slow, each new file named from the start. No game sweeps, so none
// takes the other's new file: neither reports an error, the record is
// always one of the two runs whole, and no file is left beside it. Which
// run stands is the later rename's: without locks nothing can say more.
TEST(RecordFaultsTest, WithoutLocksFreePairsNeverFailAndLeaveOneWholeRecord)
{
    const GameState better = test::defeat(6, "Ace Winner", "Glorious Paladin (Heavyweight Champ)");
    const GameState worse = test::defeat(6, "Rex Loser", "Glorious Paladin (Heavyweight Champ)");
    int errors = 0;
    int torn = 0;
    int lost = 0;
    constexpr int kPairs = 60;
    for (int pair = 0; pair < kPairs; ++pair) {
        TempFolder base;
        const fs::path folder = freshGame(base);
        const std::vector<int> codes = endTogether(folder, {better, worse}, [&](test::ScriptedFileCalls& calls) {
            calls.noLocks = true;
            calls.noUnnamedFiles = true;
            calls.before = [pair](const test::ScriptedFileCalls::Call& call) {
                if (call.name == "pwrite file" && pair % 2 == 1) {
                    ::usleep(2000);
                }
                return test::ScriptedFileCalls::Fault{};
            };
        });
        if (std::count(codes.begin(), codes.end(), kChildSkipped) > 0) {
            GTEST_SKIP() << "cannot become an unprivileged player";
        }
        errors += static_cast<int>(std::count_if(codes.begin(), codes.end(), [](int code) { return code != 0; }));
        const std::string record = readAll(folder / std::string(kScoreFileName));
        if (record != kChampionRecord && !record.starts_with("Rex Loser\r\n")) {
            ++torn;
            ADD_FAILURE() << testing::PrintToString(record);
        }
        lost += record.starts_with("Rex Loser") ? 1 : 0;
        EXPECT_EQ(lookAt(folder).entries, std::vector<std::string>{std::string(kScoreFileName)});
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(torn, 0);
    std::printf("%d pairs without locks: %d errors, %d torn, %d ended with the other run of the same level\n", kPairs,
                errors, torn, lost);
}

// --- links in a folder that all may write ----------------------------------

struct SharedLinkCase {
    const char* name;
    Who linkOwner;
    bool followed;
};

// In a sticky folder open to all (as /tmp), a link under the record's name
// leads to a file of the player's that reads as a record. Another user's
// link is not followed, whatever the system's own rule: the player's file
// and what lies beside it stay as they were, and the report says why. The
// player's own link, and the folder owner's, are followed.
const SharedLinkCase kSharedLinks[] = {
    {"AnotherUsersLink", Who::Other, false},
    {"ThePlayersOwnLink", Who::Player, true},
    {"TheFolderOwnersLink", Who::Root, true},
};

void PrintTo(const SharedLinkCase& link, std::ostream* out) { *out << link.name; }

class RecordSharedLinkTest : public ::testing::TestWithParam<SharedLinkCase> {};

TEST_P(RecordSharedLinkTest, OnlyLinksOfThePlayerOrTheFolderOwnerAreFollowed)
{
    const SharedLinkCase& link = GetParam();
    if (!runAsRoot()) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    TempFolder base;
    ::chmod(base.path().c_str(), 0755);
    const fs::path shared = base.path() / "shared";
    const fs::path players = base.path() / "own";
    makeFolder(shared);
    makeFolder(players);
    makeRecord(players / "notes.rqp", 0644, thePlayer());
    const std::string beside = ".notes.rqp.abcdef";
    std::ofstream(players / beside) << "the player's";
    own(players / beside, 0644, thePlayer());
    ASSERT_TRUE(test::ageBy(players / beside, std::chrono::hours(1)));
    own(players, 0755, thePlayer());
    const fs::path name = shared / std::string(kScoreFileName);
    fs::create_symlink(fs::path("..") / "own" / "notes.rqp", name);
    ASSERT_EQ(::lchown(name.c_str(), identityOf(link.linkOwner).uid, identityOf(link.linkOwner).gid), 0);
    own(shared, 01777, kRoot);

    const ChildResult child = inChild([&](const ChildReport& report) {
        if (!becomePlayer({}, report)) {
            return kChildSkipped;
        }
        ::alarm(30);
        TestDevice device;
        device.time = kNewRecordDay;
        Console console(device, ConsoleOptions{shared, std::make_unique<test::FedRandom>()});
        const int status = runToEnd([&] { ScoreFile::update(console, defeatAtLevelThree(), true); });
        report.send("status", std::to_string(status));
        report.send("report", device.ending() && !device.ending()->finalWords.empty()
                                  ? device.ending()->finalWords.front()
                                  : std::string());
        report.send("notice", device.ending() ? device.ending()->notice : std::string());
        return 0;
    });
    if (const auto why = skipReason(child)) {
        GTEST_SKIP() << *why;
    }
    ASSERT_TRUE(child.exited) << "killed by signal " << child.signal;
    if (link.followed) {
        EXPECT_EQ(child.value("status"), std::optional<std::string>("-1")) << child.value("report").value_or("");
        EXPECT_EQ(readAll(players / "notes.rqp"), kNewRecord);
    } else {
        EXPECT_EQ(child.value("status"), std::optional<std::string>("1"));
        EXPECT_TRUE(test::isFatalReport(child.value("report").value_or(""), "Permission denied"))
            << child.value("report").value_or("");
        EXPECT_EQ(child.value("notice"),
                  std::optional<std::string>(
                      "the score record is a link that another user left in a shared folder: it is not followed."));
        EXPECT_EQ(readAll(players / "notes.rqp"), kLongOldRecord);
    }
    // No sweep in the link's target folder ever takes what lies beside the
    // player's file under another name.
    EXPECT_EQ(readAll(players / beside), "the player's");
    EXPECT_TRUE(fs::is_symlink(name));
    ::chmod(shared.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Links, RecordSharedLinkTest, ::testing::ValuesIn(kSharedLinks),
                         [](const ::testing::TestParamInfo<SharedLinkCase>& info) {
                             return std::string(info.param.name);
                         });

// --- a full disk and a file size limit -----------------------------------

// The update ended in "Disk full", with the old record whole and the folder
// holding `entries`, as the child saw them.
void expectDiskFull(const ChildResult& child, const std::vector<std::string>& entries)
{
    ASSERT_TRUE(child.exited) << "the child was killed by signal " << child.signal;
    EXPECT_EQ(child.value("status"), std::optional<std::string>("1"));
    const std::string report = child.value("report").value_or("");
    EXPECT_TRUE(test::isFatalReport(report, "Disk full")) << report;
    EXPECT_EQ(child.value("record"), std::optional<std::string>(kLongOldRecord));
    std::string names;
    for (const std::string& name : entries) {
        names += name + "\n";
    }
    EXPECT_EQ(child.value("entries"), std::optional<std::string>(names));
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
// in a mount namespace of its own so that it goes away with the child. No
// new file finds room there, but the old record's own block does: the
// record is rewritten in place and the run kept, in the game's own folder
// and through a link from another disk.
TEST(RecordFaultsTest, FullDiskKeepsTheRun)
{
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "through a link" : "in the game's folder");
        TempFolder base;
        const fs::path disk = base.path() / "disk";
        const fs::path game = throughALink ? base.path() / "game" : disk;
        fs::create_directory(disk);
        fs::create_directory(game);
        if (throughALink) {
            fs::create_symlink(fs::path("..") / "disk" / std::string(kScoreFileName),
                               game / std::string(kScoreFileName));
        }
        const ChildResult child = inChild([&](const ChildReport& report) {
            if (!ownMountNamespace()) {
                report.send("skip", std::string("no mount namespace for a small disk: ") + std::strerror(errno));
                return kChildSkipped;
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("rqpa-full", disk.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) {
                report.send("skip", std::string("cannot mount a small disk: ") + std::strerror(errno));
                return kChildSkipped;
            }
            std::ofstream(disk / std::string(kScoreFileName), std::ios::binary) << kLongOldRecord;
            // Fill the rest of the disk, to the last byte.
            const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(512, 'x');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            while (::write(filler, block.data(), 1) > 0) {
            }
            ::close(filler);
            const int probe = ::open((disk / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
            const bool full = probe >= 0 && ::write(probe, "x", 1) < 0 && errno == ENOSPC;
            ::close(probe);
            ::unlink((disk / "probe").c_str());
            report.send("full", full ? "yes" : "no");
            // The disk goes with the child: it looks at the folders itself.
            updateAndReport(game, report);
            report.send("record", readAll(disk / std::string(kScoreFileName)));
            std::string entries;
            for (const std::string& name : namesIn(disk)) {
                entries += name + "\n";
            }
            report.send("entries", entries);
            return 0;
        });
        if (const auto why = skipReason(child)) {
            GTEST_SKIP() << *why;
        }
        ASSERT_TRUE(child.exited) << "the child was killed by signal " << child.signal;
        EXPECT_EQ(child.value("full"), std::optional<std::string>("yes")) << "the disk was not full";
        EXPECT_EQ(child.value("status"), std::optional<std::string>("-1")) << child.value("report").value_or("");
        EXPECT_EQ(child.value("record"), std::optional<std::string>(kNewRecord));
        EXPECT_EQ(child.value("entries"), std::optional<std::string>("filler\n" + std::string(kScoreFileName) + "\n"));
        if (throughALink) {
            EXPECT_TRUE(fs::is_symlink(game / std::string(kScoreFileName)));
        }
    }
}

// Past the limit a write fails with "Disk full", whichever way the record is
// written: the program ignores the limit's signal.
TEST(RecordFaultsTest, FileSizeLimitKeepsTheOldRecord)
{
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "rewritten in place" : "replaced");
        TempFolder base;
        ::chmod(base.path().c_str(), 0755);
        const fs::path folder = base.path() / "game";
        makeFolder(folder);
        makeRecord(folder / std::string(kScoreFileName), 0666, thePlayer());
        own(folder, readOnlyFolder ? 0555 : 0755, thePlayer());
        const ChildResult child = inChild([&](const ChildReport& report) {
            if (!becomePlayer({}, report)) {
                return kChildSkipped;
            }
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 16;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                report.send("skip", std::string("cannot lower the file size limit: ") + std::strerror(errno));
                return kChildSkipped;
            }
            return updateAndReport(folder, report, true);
        });
        if (const auto why = skipReason(child)) {
            GTEST_SKIP() << *why;
        }
        expectDiskFull(child, {std::string(kScoreFileName)});
        ::chmod(folder.c_str(), 0755);
    }
}

// --- killed or signalled at every step -------------------------------------

struct KillCase {
    const char* name;
    int signal;          // sent at one system call stop after another
    bool readOnlyFolder; // so the record is rewritten in place
};

void PrintTo(const KillCase& kill, std::ostream* out) { *out << kill.name; }

const KillCase kKillCases[] = {
    {"KilledDuringTheReplacement", SIGKILL, false},
    {"KilledDuringTheRewriteInPlace", SIGKILL, true},
    {"TerminatedDuringTheReplacement", SIGTERM, false},
    {"TerminatedDuringTheRewriteInPlace", SIGTERM, true},
};

// Whether the folder's file system makes unnamed files.
bool makesUnnamedFiles(const fs::path& folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
#endif
    return false;
}

// The system call a traced child is stopped at, or -1 where the test cannot
// read it.
long systemCallAt(pid_t pid)
{
#if defined(__x86_64__)
    errno = 0;
    const long call = ::ptrace(PTRACE_PEEKUSER, pid, offsetof(user_regs_struct, orig_rax), nullptr);
    return errno == 0 ? call : -1;
#else
    (void)pid;
    return -1;
#endif
}

// The allocator's calls, which a run may make at different moments (a
// sanitizer's allocator does): they change no file, and counting them would
// move every later stop from one run to the next.
bool changesOnlyMemory(long call)
{
#if defined(__x86_64__)
    return call == SYS_mmap || call == SYS_munmap || call == SYS_mprotect || call == SYS_brk || call == SYS_madvise ||
           call == SYS_mremap;
#else
    (void)call;
    return false;
#endif
}

class RecordKillTest : public ::testing::TestWithParam<KillCase> {};

// The child is traced and stopped at the entry and at the exit of each
// system call of the update (the allocator's aside), and one run gets the
// signal at each of those stops in turn, until a run gets through. Only
// system calls change the folder, so these are all the states a signal can
// leave. After each, the next game reads the old record or the new one,
// never an error; a caught signal never leaves a file beside it, a kill
// only in the moment between the new file's naming and its rename, and the
// next defeat removes it.
TEST_P(RecordKillTest, LeavesTheOldRecordOrTheNewOne)
{
    const KillCase& kill = GetParam();
    const auto oldFields = fieldsOfBytes(kLongOldRecord);
    const auto newFields = fieldsOfBytes(kNewRecord);
    ASSERT_TRUE(oldFields && newFields);

    int signalled = 0;
    int oldKept = 0;
    int newFound = 0;
    int leftovers = 0;
    int tails = 0; // the new record followed by the old one's last bytes
    bool finished = false;
    bool unnamedFiles = false;
    for (int stop = 1; !finished && stop < 5000; ++stop) {
        TempFolder base;
        ::chmod(base.path().c_str(), 0755);
        const fs::path folder = base.path() / "game";
        makeFolder(folder);
        makeRecord(folder / std::string(kScoreFileName), 0644, thePlayer());
        own(folder, kill.readOnlyFolder ? 0555 : 0755, thePlayer());
        unnamedFiles = makesUnnamedFiles(folder);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            TestDevice device;
            device.time = kNewRecordDay;
            Console console(device, ConsoleOptions{folder, std::make_unique<test::FedRandom>()});
            const GameState state = defeatAtLevelThree();
            if (!becomePlayer({}, ChildReport(-1)) || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                ::_exit(kChildSkipped);
            }
            ::raise(SIGSTOP);
            const int status = runToEnd([&] { ScoreFile::update(console, state, true); });
            ::_exit(status == -1 ? 0 : 1);
        }

        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSkipped) {
            GTEST_SKIP() << "system calls cannot be traced here as a player";
        }
        ASSERT_TRUE(WIFSTOPPED(status)) << "the child did not stop before the update";
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);

        // Run to the stop-th system call stop, signal, and let it go on.
        int stops = 0;
        bool sent = false;
        long killedIn = -1; // the system call the signal came at, where it can be read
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
            } else if (WIFSTOPPED(status) && !changesOnlyMemory(systemCallAt(pid)) && ++stops == stop) {
                killedIn = systemCallAt(pid);
                ::kill(pid, kill.signal);
                sent = true;
                if (kill.signal == SIGKILL) {
                    ::waitpid(pid, &status, 0);
                    break;
                }
            }
        }
        if (WIFEXITED(status)) {
            // Untouched, or signalled only on its way out.
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the update failed at stop " << stop;
            finished = true;
        } else {
            ASSERT_TRUE(sent) << "the untouched update did not finish";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == kill.signal)
                << "the signal did not end the update at stop " << stop;
            ++signalled;
        }

        SCOPED_TRACE(testing::Message() << "signalled at system call stop " << stop);
        const fs::path record = folder / std::string(kScoreFileName);
        const auto fields = fieldsOf(record);
        ASSERT_TRUE(fields == oldFields || fields == newFields) << testing::PrintToString(readAll(record));
        oldKept += fields == oldFields ? 1 : 0;
        newFound += fields == newFields ? 1 : 0;
        tails += fields == newFields && readAll(record) != kNewRecord ? 1 : 0;
        if (finished) {
            EXPECT_EQ(readAll(record), kNewRecord);
        }
        bool left = false;
        for (const std::string& name : lookAt(folder).entries) {
            if (name != kScoreFileName) {
                ++leftovers;
                left = true;
                if (unnamedFiles && kill.signal == SIGKILL && killedIn >= 0) {
                    // The new file's naming and the rename: the stops between them.
                    EXPECT_TRUE(killedIn == SYS_linkat || killedIn == SYS_rename) << "killed in system call " << killedIn;
                }
                EXPECT_TRUE(name.starts_with("." + std::string(kScoreFileName) + ".")) << name;
            }
        }
        if (left) {
            // What the kill left goes at the next defeat, once it is old
            // enough that no game could still be writing it.
            for (const std::string& name : lookAt(folder).entries) {
                if (name != kScoreFileName) {
                    EXPECT_TRUE(test::ageBy(folder / name, std::chrono::hours(1))) << name;
                }
            }
            const ChildResult next = inChild([&](const ChildReport& report) {
                return becomePlayer({}, report) ? updateAndReport(folder, report, true) : kChildSkipped;
            });
            EXPECT_EQ(next.value("status"), std::optional<std::string>("-1")) << next.value("report").value_or("");
            EXPECT_EQ(next.value("entries"), std::optional<std::string>(std::string(kScoreFileName) + "\n"));
        }
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_TRUE(finished) << "the update never got through";
    // Both sides were reached: the old record before the change, the new
    // one after it.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newFound, 1);
    if (kill.signal == SIGKILL && kill.readOnlyFolder) {
        EXPECT_GT(tails, 0) << "no kill fell between the write and the cut";
    }
    if (kill.signal != SIGKILL || kill.readOnlyFolder) {
        EXPECT_EQ(leftovers, 0);
    } else if (unnamedFiles) {
        // The new file's naming and the rename: the two stops between them.
        EXPECT_LE(leftovers, 2);
    }
    std::printf("%d signalled: %d kept the old record, %d found the new one, %d left a file beside it\n", signalled,
                oldKept, newFound - 1, leftovers);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordKillTest, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rqpa
