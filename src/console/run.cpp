/*
 * Turns a played run into lines of text and such text back into a Run. The writers at the end each
 * build one whole line, or the four header lines, and keep no state. Reading goes through a
 * RunReader, which cuts the text into lines, checks each by its number or first word and gathers
 * the results in one Run; the first line it cannot accept ends the parse with an error. Writers
 * and reader share the tables of names and mirror each other's quoting and number layouts, so a
 * change to one side needs the same change to the other.
 */
#include "console/run.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace rqpa {
namespace {

constexpr std::string_view kMagic = "rqpa-run";

struct WaitName {
    Awaited wait;
    std::string_view name;
};
// The waits a key can answer; Nothing takes no key.
constexpr std::array<WaitName, 5> kWaitNames{{
    {Awaited::AnyKey, "any"},
    {Awaited::YesNo, "yesno"},
    {Awaited::Text, "text"},
    {Awaited::Number, "number"},
    {Awaited::Choice, "choice"},
}};

// Looks the wait up in the table that waitNamed reads the other way, so both directions agree on
// the words.
std::string_view nameOf(Awaited wait)
{
    for (const WaitName& entry : kWaitNames) {
        if (entry.wait == wait) {
            return entry.name;
        }
    }
    // A wait that is not in the table is written as "any", so the line still names a wait that
    // waitNamed can read.
    return "any";
}

std::optional<Awaited> waitNamed(std::string_view name)
{
    for (const WaitName& entry : kWaitNames) {
        if (entry.name == name) {
            return entry.wait;
        }
    }
    return std::nullopt;
}

std::string_view nameOf(ClockUse use) { return use == ClockUse::Seed ? "seed" : "date"; }

// A code that some device hands the console: a byte, or a made-up key.
bool isKeyCode(long long code)
{
    // Both ends of each range are included. The cast of the number to Key in takeKey relies on
    // this check having passed.
    return (code >= 0 && code <= 255) ||
           (code >= static_cast<long long>(Key::Up) && code <= static_cast<long long>(Key::F12));
}

// Writes bytes as one field that holds no raw line end, so an entry stays on one line whatever the
// bytes are. unquoted undoes it.
std::string quoted(std::string_view bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (byte >= 32 && byte < 127) {
                text += c;
            } else {
                // Two hex digits are written even for small values, because unquoted reads exactly
                // two: byte 26 becomes \x1A and byte 0 becomes \x00.
                std::array<char, 8> hex{};
                std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
                text += hex.data();
            }
        }
    }
    text += '"';
    return text;
}

// The value of a hex digit in either case, or -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes of a quoted field that fills `text`, or none.
std::optional<std::string> unquoted(std::string_view text)
{
    // The size is checked first because a lone quote would pass as both the opening and the
    // closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // quoted escapes all of these, so a bare one means the field was not written by it. A
        // quote here would also mean that the field ended before the end of the line.
        if (c == '"' || byte < 32 || byte >= 127) {
            return std::nullopt;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash as the last character has nothing to escape: in the field "\" the closing
        // quote is already stripped, so it is not taken as the escaped one.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\':
            bytes += '\\';
            break;
        case '"':
            bytes += '"';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'x': {
            // Each digit is looked up only if it lies inside the field; a missing one counts as a
            // bad digit.
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            // Steps over the two digits; the loop's own step then passes the x.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

// The first word of `text` and the rest after one space.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text)
{
    // Only one space is taken, so a second one stays at the front of the rest and makes the checks
    // on the next word fail.
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, space), text.substr(space + 1)};
}

// The number must fill the whole text. from_chars takes a minus sign but no plus sign or leading
// space, and reports a value too large for the type, so "12a", "+1", an empty text and an overflow
// all give none. Callers check the sign themselves.
std::optional<long long> wholeNumber(std::string_view text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "2027-01-04 15:15:15.123456"
std::optional<LocalTime> timeOf(std::string_view text)
{
    LocalTime time;
    char tail = 0;
    const std::string copy(text);
    // The layout is exactly 26 characters. The extra %c catches a leftover character: it would
    // make the count 8 instead of 7.
    if (copy.size() != 26 || std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%6d%c", &time.year, &time.month,
                                         &time.day, &time.hour, &time.minute, &time.second, &time.microsecond,
                                         &tail) != 7) {
        return std::nullopt;
    }
    // sscanf also accepts signs within a field's width, so the lower bounds matter too. Second 60
    // leaves room for a leap second.
    const bool inRange = time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31 && time.hour >= 0 &&
                         time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
                         time.second <= 60 && time.microsecond >= 0 && time.year >= 0;
    if (!inRange) {
        return std::nullopt;
    }
    return time;
}

// "12.345678": whole microseconds.
std::optional<Duration> momentOf(std::string_view text)
{
    const auto dot = text.find('.');
    // The dot and six digits make 7, so the fraction can be read directly as microseconds:
    // "3.018000" gives 3 seconds and 18000 microseconds. A shorter fraction such as "3.018" is
    // refused, since it would read as 18.
    if (dot == std::string_view::npos || text.size() - dot != 7) {
        return std::nullopt;
    }
    const auto seconds = wholeNumber(text.substr(0, dot));
    const auto micros = wholeNumber(text.substr(dot + 1));
    if (!seconds || !micros || *seconds < 0 || *micros < 0 || *seconds > 10'000'000'000L) {
        return std::nullopt;
    }
    return std::chrono::seconds(*seconds) + std::chrono::microseconds(*micros);
}

// The parse of one run, line by line.
class RunReader {
public:
    // Reads one run and then gives it away, so a reader serves for a single call; parseRun makes a
    // new one each time.
    std::variant<Run, RunError> read(std::string_view text)
    {
        if (text.empty()) {
            return RunError{"the file is empty: no run is"};
        }
        if (text.size() > kMostRunBytes) {
            return RunError{"the file is too large to be a run"};
        }
        // A later format may be written in any other way: its first line is
        // all that is read of it.
        if (const auto first = text.find('\n'); first != std::string_view::npos) {
            if (auto error = take(1, text.substr(0, first))) {
                return *error;
            }
        }
        if (text.back() != '\n') {
            // Every entry is written whole with its line end: this one was cut.
            return fail(lineCount(text), "the run ends in the middle of a line: the file was cut short");
        }
        std::size_t number = 0;
        while (!text.empty()) {
            const auto end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            // The text is known to end in a line end, so each search in this loop finds one and
            // the step past it stays inside the text.
            text.remove_prefix(end + 1);
            ++number;
            if (auto error = take(number, line)) {
                return *error;
            }
        }
        // Reached when the text stops cleanly between header lines: each line was good, but fields
        // of the Run would be left at their defaults.
        if (number < 4) {
            return RunError{"the run's first four lines are not all there: the file was cut short"};
        }
        return std::move(run_);
    }

private:
    // Counts from 1, so for a text without a final line end the result is the number of the cut
    // line: two line ends give 3.
    static std::size_t lineCount(std::string_view text)
    {
        std::size_t lines = 1;
        for (const char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        return lines;
    }

    static RunError fail(std::size_t line, std::string_view what)
    {
        return RunError{"line " + std::to_string(line) + ": " + std::string(what)};
    }

    std::optional<RunError> take(std::size_t number, std::string_view line)
    {
        const auto [word, rest] = firstWord(line);
        if (number == 1) {
            if (word != kMagic) {
                return RunError{"this is not a run of the game (no \"rqpa-run\" at its start)"};
            }
            const auto format = wholeNumber(rest);
            if (!format || *format < 1) {
                return fail(number, "the run's format is no number the game knows");
            }
            if (*format > kRunFormat) {
                return RunError{"the run is of format " + std::to_string(*format) + ", from a later game; this one reads format " +
                                std::to_string(kRunFormat)};
            }
            return std::nullopt;
        }
        if (number == 2) {
            if (word != "game" || rest.empty()) {
                return fail(number, "the game's version is missing");
            }
            run_.game = std::string(rest);
            return std::nullopt;
        }
        if (number == 3) {
            if (word != "input" || (rest != "lines" && rest != "keys")) {
                return fail(number, "how the keys came (input lines or input keys) is missing");
            }
            run_.linesAsKeys = rest == "lines";
            return std::nullopt;
        }
        if (number == 4) {
            if (word != "person" || (rest != "yes" && rest != "no")) {
                return fail(number, "whether a person played (person yes or person no) is missing");
            }
            run_.interactive = rest == "yes";
            return std::nullopt;
        }
        // The end must be the last entry. This also refuses a second end.
        if (run_.endStatus) {
            return fail(number, "an entry after the run's end");
        }
        if (word == "key") {
            return takeKey(number, rest);
        }
        if (word == "clock") {
            const auto [use, when] = firstWord(rest);
            const auto time = timeOf(when);
            if ((use != "seed" && use != "date") || !time) {
                return fail(number, "a clock reading the game cannot read");
            }
            run_.readings.push_back({use == "seed" ? ClockUse::Seed : ClockUse::Date, *time});
            return std::nullopt;
        }
        if (word == "file") {
            const auto [name, field] = firstWord(rest);
            // The bytes of a file start with a double quote, so the word error in front cannot be
            // mistaken for them.
            const bool error = field.starts_with("error ");
            const auto bytes = unquoted(error ? field.substr(6) : field);
            if (name.empty() || !bytes || bytes->size() > kMostFileBytes) {
                return fail(number, "a file's bytes are not written as a run writes them");
            }
            // A name may stand in only one of the two maps, and only once: a file has either bytes
            // or an error, as its first read gave.
            if (run_.files.contains(name) || run_.fileErrors.contains(name)) {
                return fail(number, "a file's bytes come twice");
            }
            (error ? run_.fileErrors : run_.files).emplace(std::string(name), *bytes);
            return std::nullopt;
        }
        if (word == "end") {
            const auto status = wholeNumber(rest);
            if (!status || *status < 0 || *status > 255) {
                return fail(number, "the run's end has no status");
            }
            run_.endStatus = static_cast<int>(*status);
            return std::nullopt;
        }
        return fail(number, "an entry the game does not know");
    }

    // Splits "3.018000 text 65" into moment, wait and code, and stores the key only when all three
    // are good.
    std::optional<RunError> takeKey(std::size_t number, std::string_view rest)
    {
        const auto [when, after] = firstWord(rest);
        const auto [waitName, codeText] = firstWord(after);
        const auto moment = momentOf(when);
        const bool restOfLine = waitName == "rest";
    // "rest" is not in the table of waits, as it is no wait of its own: such a key gets AnyKey,
    // the wait of the pause that took it, and is told apart by restOfLine.
    const auto wait = restOfLine ? std::optional<Awaited>(Awaited::AnyKey) : waitNamed(waitName);
        const auto code = wholeNumber(codeText);
        if (!moment) {
            return fail(number, "a key without its moment");
        }
        if (!wait || !code || !isKeyCode(*code)) {
            return fail(number, "a key that no wait of the game takes");
        }
        // Equal moments are accepted, since a pause's key and the rest of its line can carry the
        // same one. Only a step back in time is refused, which keeps run_.keys in order of time.
        if (!run_.keys.empty() && *moment < run_.keys.back().moment) {
            return fail(number, "a key taken before the key above it");
        }
        run_.keys.push_back({static_cast<Key>(*code), *wait, *moment, restOfLine});
        return std::nullopt;
    }

    Run run_;
};

} // namespace

std::string runHeader(std::string_view game, bool linesAsKeys, bool interactive)
{
    std::string text(kMagic);
    text += ' ';
    text += std::to_string(kRunFormat);
    text += "\ngame ";
    text += game;
    text += linesAsKeys ? "\ninput lines\n" : "\ninput keys\n";
    text += interactive ? "person yes\n" : "person no\n";
    return text;
}

std::string runClockLine(const ClockReading& reading)
{
    const LocalTime& t = reading.time;
    std::array<char, 64> text{};
    // The remainders keep each part within its width, and with the zero padding the time comes to
    // the 26 characters timeOf demands. The leading space parts it from the use.
    std::snprintf(text.data(), text.size(), " %04d-%02d-%02d %02d:%02d:%02d.%06d\n", t.year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, t.microsecond % 1000000);
    return "clock " + std::string(nameOf(reading.use)) + text.data();
}

// Bytes past the limit are dropped, because the reader refuses a field that holds more. The name
// is written without quotes and read up to the first space, so it must hold none.
std::string runFileLine(std::string_view name, std::string_view bytes)
{
    return "file " + std::string(name) + " " + quoted(bytes.substr(0, kMostFileBytes)) + "\n";
}

std::string runFileErrorLine(std::string_view name, std::string_view message)
{
    return "file " + std::string(name) + " error " + quoted(message) + "\n";
}

std::string runKeyLine(const RunKey& key)
{
    // The moment is cut to whole microseconds and split in two: 3018000 becomes 3 and 018000. The
    // padding to six digits is what momentOf relies on.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(key.moment).count();
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "key %lld.%06lld %s %d\n", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000),
                  key.restOfLine ? "rest" : std::string(nameOf(key.wait)).c_str(),
                  static_cast<int>(key.key));
    return text.data();
}

std::string runEndLine(int status) { return "end " + std::to_string(status) + "\n"; }

std::variant<Run, RunError> parseRun(std::string_view text) { return RunReader().read(text); }

} // namespace rqpa
