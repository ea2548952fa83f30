#pragma once
// The thin edge between the console and the real world. A device presents
// the screen model, delivers keys, waits, plays notes and tells the time.
// The console calls it; nothing else does. Every device also works headless:
// the stream device for scripts and the test device for the tests.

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

// How the program ends.
struct Ending {
    int status = 0;
    // Lines that stay readable after the screen is given back: the last
    // message of a run that ends in text mode, or the fatal error report.
    std::vector<std::string> finalWords;
    // A message from outside the game's screen (the end of scripted input).
    std::string notice;
};

class Device {
public:
    virtual ~Device() = default;

    // Text printed in a text mode, in order, as bytes of the character set,
    // with '\n' for each line end and '\b' for a character that line input
    // took back. (Printed bytes 8 and 10 themselves come as '?', the only
    // loss: the screen model keeps them.) The stream device's whole output in text mode; the terminal
    // writes it while the start-up screen is still inline.
    virtual void transcript(std::string_view bytes) = 0;

    // Show the screen model as it is now. Nothing shows until this is called.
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

    // The status to end the run with once the person at the device has
    // asked to leave the game (closed the window, pressed its interrupt
    // key), or none. The console asks after every poll and wait and then
    // ends the run itself, writing nothing: a device never ends the program.
    virtual std::optional<int> leaving() const { return std::nullopt; }

    virtual Instant now() = 0;
    virtual LocalTime localTime() = 0;

    // Queues notes after those already queued and returns at once.
    virtual void play(std::span<const Note> notes) = 0;

    // True when a person is at the keyboard and screen (not redirected).
    virtual bool interactive() const = 0;

    // True when every key stands for a whole typed line, as on redirected
    // input: a pause then takes the line up to its line end.
    virtual bool linesAsKeys() const { return false; }

    // The last call: give back the screen and keyboard as they were found,
    // then show the final words.
    virtual void end(const Ending& ending) = 0;
};

} // namespace rqpa
