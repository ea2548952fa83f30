#pragma once
// A device that hands every call to another: what stands between the
// console and a device to watch it or to add to it (the terminal drawn
// beside the stream for a cast, the tests' watch) overrides only what it
// changes.

#include "console/device.h"

namespace rqpa {

class DeviceRelay : public Device {
public:
    explicit DeviceRelay(Device& device) : device_(device) {}

    void transcript(std::string_view bytes) override { device_.transcript(bytes); }
    void present(const Screen& screen, Moment moment) override { device_.present(screen, moment); }
    std::optional<Key> pollKey() override { return device_.pollKey(); }
    bool waitForInput(std::optional<Instant> deadline) override { return device_.waitForInput(deadline); }
    void awaiting(Awaited what, int choices) override { device_.awaiting(what, choices); }
    std::optional<int> leaving() const override { return device_.leaving(); }
    Instant now() override { return device_.now(); }
    LocalTime localTime() override { return device_.localTime(); }
    void play(std::span<const Note> notes) override { device_.play(notes); }
    bool interactive() const override { return device_.interactive(); }
    bool linesAsKeys() const override { return device_.linesAsKeys(); }
    bool showsTyping() const override { return device_.showsTyping(); }
    void status(std::string_view line) override { device_.status(line); }
    void end(const Ending& ending) override { device_.end(ending); }

protected:
    Device& device_;
};

} // namespace rqpa
