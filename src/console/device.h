#pragma once
// The thin edge between the console and the real world. A device presents
// the screen model, delivers keys, waits, plays notes and tells the time.
// The console calls it, from one thread, and nothing else does; the game
// never sees it. Every device also works headless: the stream device for
// scripts and the test device for the tests.
//
// The devices: terminal (devices/terminal), stream (devices/stream), window
// (devices/window), web (devices/web), and the test device (tests/support). A capability a
// device lacks has a harmless default below, so a device overrides only
// what it does.

#include "console/key.h"
#include "console/note_and_time.h"
#include "console/screen.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {

// Why the console presents the screen.
enum class Moment {
    Frame,   // paced output is going on (flashing, confetti, a counted pause)
    Wait,    // the console is about to block for a key, an answer or a pause
    Discard, // the screen is about to be cleared, replaced by a mode or left
};

// What the console waits for when it blocks for the player: a device with a
// keyboard of its own on the screen (a phone's) opens it in the layout the
// answer needs, or shows keys that answer it, and a tap counts as a key
// where any key will do. The console tells the kind of a question from its
// words and the screen it is asked on (answer.h).
enum class Awaited {
    Nothing, // the game runs: no key is asked for (a pause takes keys ahead)
    AnyKey,  // any key goes on ("Press any key", the error report)
    YesNo,   // a typed answer to a question of yes or no ("Is this correct")
    Text,    // a typed answer in words (a name)
    Number,  // a typed answer that is a number
    Choice,  // a typed number, one of those listed numbered on the screen
};

// How the program ends.
struct Ending {
    int status = 0;
    // Lines that stay readable after the screen is given back: the last
    // message of a run that ends in text mode, or the fatal error report.
    std::vector<std::string> finalWords;
    // A message from outside the game's screen (the end of scripted input).
    std::string notice;
    // A line about the run for the person at the screen, shown after the
    // final words where a screen is given back (the record now holds the
    // run); no part of the game's own words, so a transcript leaves it out.
    std::string note{};
};

// Real devices present paced frames at most this often (about 60 a
// second), and the console carries pacing shorter than this to the next
// paced step rather than waiting for it. Four printed lines in a graphics
// mode (4 ms each) make it exactly, so each fourth line is a frame.
inline constexpr Duration kFrameInterval = std::chrono::milliseconds(16);

class Device {
public:
    virtual ~Device() = default;

    // What is printed in a text mode, in order, as bytes of the character
    // set: '\n' ends a line and '\b' takes back the last character that
    // line input echoed (printed bytes 8 and 10 come as '?'). It is the
    // whole output of a device that has no screen of its own (the stream),
    // and the terminal's inline start before its full screen; a device that
    // shows only the screen through present ignores it, as the default does.
    virtual void transcript(std::string_view) {}

    // Shows the screen model as it is now; nothing shows until this is
    // called. `screen` is the console's one screen, which lives until after
    // end: a device may keep the reference to show a frame it held back in
    // a later call (the window and the terminal do) or copy what it needs,
    // but reads it only during its own calls, never after end.
    // A Frame that comes sooner than kFrameInterval after the last one shown
    // may be held back, but then it is shown within a monitor's period
    // (1/60 s, a hair over kFrameInterval) of that one, or before the device
    // blocks, whichever is first: waitForInput wakes for it, so a paced
    // animation never stops on an old frame. A Wait or Discard is shown at
    // once.
    virtual void present(const Screen& screen, Moment moment) = 0;

    // A key that has arrived, or none; never blocks.
    virtual std::optional<Key> pollKey() = 0;

    // Blocks until a key may have arrived or the clock reaches `deadline`
    // (none: no deadline), whichever is first, without using the processor.
    // With a deadline it returns by the deadline at the latest, and not
    // before it unless a key may have come (closed input still sleeps).
    // False when no key will ever come again (input closed); the console
    // then ends a run that waits for one.
    virtual bool waitForInput(std::optional<Instant> deadline) = 0;

    // What the console waits for: told with the screen presented, before
    // the console blocks for a key or the first key of an answer, and told
    // Nothing once it has the key or the whole answer; for a Choice,
    // `choices` is the highest number listed (the choices are 1 to it), 0
    // for the other kinds. Keys arrive the same way whatever is awaited; a
    // device without a keyboard of its own on the screen ignores it, as the
    // default does.
    virtual void awaiting(Awaited /*what*/, int /*choices*/) {}

    // The status to end the run with once the person at the device has
    // asked to leave the game (closed the window: 0; pressed Ctrl-C: 130),
    // a signal sent to end the game has come (128 + its number, however
    // busy the device was meanwhile), or the device can no longer do its
    // work (the stream could not write), or none. The console asks after
    // every poll and wait and then ends the run itself, writing nothing: a
    // device never ends the program, nor does its signal handler. After end,
    // the executable re-raises a signal's status as the signal (app/play.h).
    // Once leaving, pollKey gives no key and waitForInput returns at once.
    // Asked once more after end, a failure then turns a status 0 into this.
    virtual std::optional<int> leaving() const { return std::nullopt; }

    // The device's clock, which never goes back: real time since the device
    // started on real devices, virtual time that only waits advance on the
    // stream and test devices. Pacing and tune lengths are measured on it.
    virtual Instant now() = 0;

    // The date and time of day where the player is, for the score record's
    // date and the random seed; real devices return systemLocalTime().
    virtual LocalTime localTime() = 0;

    // Queues notes after those already queued and returns at once.
    virtual void play(std::span<const Note> notes) = 0;

    // True when a person is at the keyboard and screen (not redirected).
    // The console then waits for a key under a fatal error's report ("Hit
    // any key to return to system") before it ends, so that the player can
    // read it; without one the report goes out and the run ends at once.
    virtual bool interactive() const = 0;

    // True when every key stands for a whole typed line, as on redirected
    // input: a pause then takes the line up to its line end.
    virtual bool linesAsKeys() const { return false; }

    // True when the keys of the last line read were shown already where the
    // transcript goes, as a terminal shows what is typed at it while the
    // transcript goes to a pipe: line input then leaves its echo (the
    // answer and its line end) out of the transcript, so that each answer
    // stands once. The screen model holds it either way.
    virtual bool showsTyping() const { return false; }

    // A line about what the game waits for, outside the game's own words
    // (another game writing the score record): shown while it stands and
    // taken away when an empty line comes. The screen model and the
    // transcript stay as they are. UTF-8 text; the default shows nothing.
    virtual void status(std::string_view) {}

    // The last call: give back the screen and keyboard as they were found,
    // then show the final words, and after them the note, on a line of
    // their own (none where the device keeps only the game's words).
    virtual void end(const Ending& ending) = 0;
};

// The system's local date and time, to the microsecond.
LocalTime systemLocalTime();

} // namespace rqpa
