#pragma once
// The console: every service the game uses, over one device. The screen in
// display modes 0, 1, 2 and 12, line input and keys, drawing and music
// strings, random numbers, the date, sequential text files and the end of the
// program. Device-independent: a test runs it over the test device.
//
// Where each of its rules lives:
//   screen.h          modes, cells, pixels, the print, wrap and scroll rules
//   answer.h          the answer rules of line input ("Redo from start")
//   question.h        what a question asks for, as the device is told it
//   number_format.h   how numbers print
//   draw_language.h   the drawing string      music_language.h  the music
//   text_file.h       fields of sequential files; console_files.cpp opens
//                     and replaces them
//   cp437.h           the character set; typed_keys.h what a typed
//                     character is as a key, for every device
//   key.h             the game's key codes
//   device.h          what every device promises the console; speaker.h
//                     the sound a device may hold
// This class holds the pacing (console.cpp), the type-ahead queue, and the
// end with its error report (console_end.cpp).

#include "console/device.h"
#include "console/draw_language.h"
#include "console/file_calls.h"
#include "console/key.h"
#include "console/music_language.h"
#include "console/run.h"
#include "console/screen.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rqpa {

struct AskedFor;

// The fatal errors of the console services, each with its report message.
enum class ConsoleError {
    IllegalFunctionCall,
    Overflow,
    FileNotFound,
    InputPastEnd,
    BadFileMode,
    FileAlreadyOpen,
    PermissionDenied,
    DiskFull,
    PathFileAccess,
    DeviceIo,
    OutOfMemory,
};
std::string_view errorMessage(ConsoleError error);

// Thrown by Console::end once the device has given everything back; the
// program's entry catches it and exits with `status`. Nothing else may.
struct ProgramEnd {
    int status;
};

// The random source: uniform values in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(std::uint32_t seed) = 0;
    virtual float next() = 0;
};
std::unique_ptr<RandomSource> makeDefaultRandom();

struct ConsoleOptions {
    // The folder that holds the game's files: the current directory.
    std::filesystem::path folder = ".";
    // The random source; the default one when empty.
    std::unique_ptr<RandomSource> random;
    // The system calls of the files; the real ones when empty.
    std::unique_ptr<FileCalls> files = nullptr;
    // Where the run is written as it is played (console/run.h), or nowhere;
    // `game` is the version written with it.
    RunSink* recording = nullptr;
    std::string game{};
    // A replay's files: read from and written to these, never the folder's,
    // and no other game is waited for; the error messages of those that the
    // run could not read. A file in neither was first read after the run's
    // last key: the replay ends there.
    RunFiles* replayFiles = nullptr;
    const RunFiles* replayFileErrors = nullptr;
};

class Console {
public:
    // Longest answer line input takes.
    static constexpr std::size_t kMaxAnswer = 255;
    // Keys the type-ahead queue holds; further keys are dropped.
    static constexpr std::size_t kTypeAhead = 256;

    explicit Console(Device& device, ConsoleOptions options = {});
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    const Screen& screen() const { return screen_; }

    // --- screen ---
    // 0: 80x25 text (40x25 straight after mode 1); 1: 320x200, 4 colours,
    // 40x25; 2: 640x200, 80x25; 12: 640x480, 16 colours, 80x30. A new mode
    // clears, homes and sets foreground 7, 3, 1 or 15; the current mode
    // changes nothing.
    void setMode(int mode);
    void clear();
    void setColor(int colour);
    // Mode 1: background colour and palette (only its lowest bit counts).
    void setCgaColors(int background, int palette);
    void locate(int row, int column);
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    // The number in the number format, then a line end.
    void printNumberLine(float value);

    // --- keyboard ---
    // Prints the prompt and "? ", reads up to 255 characters to Enter with
    // echo and Backspace, ends the row, and applies the answer rules; asks
    // again after "Redo from start".
    std::string inputText(std::string_view prompt);
    float inputNumber(std::string_view prompt);
    // At once: the next key of the type-ahead queue, or none.
    std::optional<Key> pollKey();
    // Waits until a key comes and returns it.
    Key waitForKey();

    // --- drawing and music ---
    void draw(std::string_view commands);
    void play(std::string_view music);

    // --- time, chance and the date ---
    // A counted pause of `passes` empty passes; keys typed meanwhile stay
    // queued.
    void idle(long passes);
    float random();
    void seedFromClock();
    // "mm-dd-yyyy".
    std::string date();

    // --- files (one open at a time) ---
    void openForInput(std::string_view name);
    // Replaces the file when it is closed, whole: a link is followed, the
    // file's mode, owner and group stay, and a failure or a kill leaves the
    // old contents or the new, never a mix (file_replacement.h).
    void openForOutput(std::string_view name);
    void readField(std::string& text);
    void readField(float& number);
    void writeLine(std::string_view text);
    void writeLine(float number);
    void close();

    // While it lives, no other game holds the file it names (holdFile).
    class FileHold {
    public:
        ~FileHold() { console_.releaseFile(); }
        FileHold(const FileHold&) = delete;
        FileHold& operator=(const FileHold&) = delete;

    private:
        friend class Console;
        explicit FileHold(Console& console) : console_(console) {}
        Console& console_;
    };
    // Holds the file for a read, a decision and a rewrite of it that no
    // other game may enter between (file_lock.h). A game that holds it is
    // waited for as long as it holds it, the device told after a second
    // (Device::status) and the player free to leave; without a person at
    // the device, a minute at most before the report "Permission denied"
    // ends the run with nothing changed. Only the replacement of a file
    // really held removes what killed games left beside it. One hold at a
    // time.
    [[nodiscard]] FileHold holdFile(std::string_view name);
    // A replay handed over to the player (the page's resume) goes on with
    // the folder's files from here, as the run's own: its record is read and
    // written as any game's. Called at a wait, with no file open or held.
    void playOnWithFolderFiles();
    // The same past a resumed run's last key, where no wait may come before
    // the record: reads go on with the run's files, and the folder's come at
    // the next hold or write of a file (a defeat's record).
    void playOnWithFolderFilesFromTheNextUpdate() { folderFilesAhead_ = replayFiles_ != nullptr; }

    // --- the end ---
    // Gives back the start-up mode (clearing) when another is set, hands the
    // end to the device and leaves the program with status 0.
    [[noreturn]] void end();
    // The same, with `finalWords` left readable after the screen is given
    // back, whatever the screen showed, and `note` on a line of its own
    // after them where a screen is given back (not in a transcript).
    [[noreturn]] void end(std::string finalWords, std::string note = {});
    // The console's error report, then the end with a non-zero status.
    [[noreturn]] void fatal(ConsoleError error);
    // The same, with `notice` saying outside the game's words why.
    [[noreturn]] void fatal(ConsoleError error, std::string notice);

private:
    struct OpenFile;
    struct HeldFile;

    void releaseFile();
    // Ends the run where a link to the file is another's in a shared folder
    // (file_links.h).
    void refuseForeignLinks(const std::filesystem::path& path);
    std::string readAnswerLine(AskedFor asked);
    // The next key, blocking until one comes, with the device told what
    // the key is `asked` for; the run ends if none ever will.
    Key nextKey(AskedFor asked);
    // The next key of a line being typed; `shown` when the screen is on show
    // as it is.
    Key nextKeyOfLine(bool shown);
    void echo(std::uint8_t byte);
    // What the run keeps (console_run.cpp): a key as the console takes it,
    // a reading of the device's clock, a file's bytes at its first read.
    Key taken(Key key);
    LocalTime readClock(ClockUse use);
    void keepFile(std::string_view name, int fd);
    // The error of a file that could not be read, kept in the run too.
    [[noreturn]] void unreadFile(std::string_view name, ConsoleError error);
    // A replay's file, opened for reading from memory.
    void openReplayed(std::string_view name);
    // Hands text-mode output to the device's transcript: the one place that
    // knows the transcript holds the text modes only.
    void transcribe(std::string_view bytes);
    // The same for line input's echo, which a device that shows typing
    // has shown already.
    void transcribeEcho(std::string_view bytes);
    void spend(Duration pacing);
    void settle(Moment moment);
    void waitUntil(Instant deadline);
    // Presents the screen and notes when.
    void show(Moment moment);
    void pumpKeys();
    bool blockForInput();
    // Ends the run when the device says the player has left.
    void leaveIfAsked();
    [[noreturn]] void finish(Ending ending);
    std::vector<std::string> lastWords() const;
    std::uint16_t placeOf(ConsoleError error) const;

    Device& device_;
    std::filesystem::path folder_;
    std::unique_ptr<RandomSource> random_;
    Screen screen_;
    Pen pen_;
    MusicState music_;
    std::deque<Key> typeAhead_;
    Instant paceTarget_{};
    Duration unpresented_{}; // pacing spent since the screen was last presented
    Instant speakerFreeAt_{};
    Instant shownAt_{Duration::min() / 2}; // the last time line input showed the screen: long ago
    std::unique_ptr<FileCalls> files_;
    std::unique_ptr<OpenFile> file_;
    std::unique_ptr<HeldFile> held_;
    bool ending_ = false;
    RunSink* run_ = nullptr;
    RunFiles* replayFiles_ = nullptr;
    bool folderFilesAhead_ = false; // the folder's files come at the next update
    const RunFiles* replayFileErrors_ = nullptr;
    RunFiles keptFiles_; // the names of the files the run holds
    Instant startedAt_{};
    Awaited answering_ = Awaited::Nothing; // the wait the keys taken now answer
    bool restOfLine_ = false;              // they are the rest of a pause's line
    // The fatal error report on the screen while it waits for a key.
    std::optional<std::string> report_;
};

} // namespace rqpa
