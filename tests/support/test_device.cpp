/*
 * The device stands in for player and clock: keys come from queues, and now_ moves only when now()
 * adds workTime or waitForInput jumps ahead, so a wait takes no real time. What the console sends
 * is kept for the test to read back. The other helpers fix the random values, give a test real
 * files in a folder of its own, and turn the ProgramEnd exception into a status.
 */
#include "support/test_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace rqpa::test {

void TestDevice::type(std::string_view bytes)
{
    for (const char c : bytes) {
        // The cast keeps bytes above 127, such as code page 437 letters, from turning negative
        // where char is signed.
        keys_.push_back(charKey(static_cast<std::uint8_t>(c)));
    }
}

void TestDevice::press(Key key) { keys_.push_back(key); }

void TestDevice::pressLater(Key key) { later_.push_back(key); }

void TestDevice::answer(std::string_view line)
{
    type(line);
    press(Key::Enter);
}

void TestDevice::transcript(std::string_view bytes) { transcript_.append(bytes); }

void TestDevice::present(const Screen& screen, Moment moment)
{
    // Recorded before the hook runs, so onPresent finds this frame already in frames().
    frames_.push_back({moment, screen.version(), now_});
    if (onPresent) {
        onPresent(screen, moment);
    }
}

std::optional<Key> TestDevice::pollKey()
{
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void TestDevice::leaveAt(Instant at, int status)
{
    leaveAt_ = at;
    leaveStatus_ = status;
}

std::optional<int> TestDevice::leaving() const
{
    if (leaveAt_ && now_ >= *leaveAt_) {
        return leaveStatus_;
    }
    return std::nullopt;
}

bool TestDevice::waitForInput(std::optional<Instant> deadline)
{
    // With a deadline, leaving counts only if it comes no later: leaving at 5 s cuts a wait until
    // 8 s short, but not one until 3 s. Without a deadline, queued keys go first, while keys from
    // pressLater do not hold the leaving off.
    if (leaveAt_ && (!deadline || *deadline >= *leaveAt_) && (deadline || keys_.empty())) {
        // The wait ends when the player leaves.
        now_ = std::max(now_, *leaveAt_);
        return true;
    }
    if (deadline) {
        // Queued keys do not shorten a timed wait. A deadline already reached leaves the clock
        // alone and adds no wakeLate.
        if (*deadline > now_) {
            now_ = *deadline + wakeLate;
        }
        return true;
    }
    // One later key is released per blocking wait, and only once the ordinary queue is empty. With
    // both empty the result is false, as no key can come.
    if (keys_.empty() && !later_.empty()) {
        keys_.push_back(later_.front());
        later_.pop_front();
    }
    return !keys_.empty();
}

void TestDevice::play(std::span<const Note> notes)
{
    for (const Note& note : notes) {
        notes_.push_back({note, now_});
    }
    speaker->play(notes);
}

void TestDevice::end(const Ending& ending) { ending_ = ending; }

float FedRandom::next()
{
    // Draws from the fallback sequence count too.
    ++drawn_;
    if (values_.empty()) {
        // Past the fed values: a fixed, seeded sequence of this source's own.
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(fallback_);
    }
    const float value = values_.front();
    values_.pop_front();
    return value;
}

void FedRandom::feedRoll(int n, int result)
{
    if (result < 1 || result > n) {
        throw std::invalid_argument("roll result out of range");
    }
    // Aims at the middle of the result's share of 0 to 1, away from rounding at its edges: 3 of 6
    // gives 2.5 / 6, about 0.417, between 2/6 and 3/6.
    feed((static_cast<float>(result) - 0.5f) / static_cast<float>(n));
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rqpa-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // A test may have taken the folder's rights away, which would stop the removal. Errors are
    // swallowed, as a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(std::string_view name, std::string_view bytes) const
{
    std::ofstream out(path_ / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(std::string_view name) const
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path_ / std::string(name), std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> TempFolder::names() const { return namesIn(path_); }

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool ageBy(const std::filesystem::path& path, std::chrono::seconds age)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= static_cast<time_t>(age.count());
    // The first entry is the access time, the second the modification time.
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

int runToEnd(const std::function<void()>& body)
{
    // Any other exception passes through to the test.
    try {
        body();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

} // namespace rqpa::test
