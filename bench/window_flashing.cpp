// The window device while the lines flash: the 16-colour main-event
// announcement (4 rows x 150 flashing passes, 2.4 s) through the console in
// a real window, on the display that DISPLAY names. Prints the frames the
// window presented, the time they took, the processor time of the whole
// process (SDL's threads included) and the renderer:
//   frames=N seconds=S cpu_ms=C renderer=NAME window=WxH area=X,Y,W,H longest_ms=L
// where L is the longest time between two frames shown.
//
//   window_flashing [--square-pixels] [--size WxH] [--record FILE]
//
// --size resizes the window first (the default is the size it opens at).
// --record first writes the pictures the window will show, at its pacing,
// to FILE for the reference program (window_reference.cpp), which presents
// the same frames at the same rate: each frame is its size, its count of
// changed row spans, and for each span its first and end row and the rows'
// pixels (0xRRGGBB, 32 bits, native order). bench/window_bench.sh runs both.

#include "console/console.h"
#include "console/devices/frame_pacer.h"
#include "console/devices/picture/picture.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/window/window_device.h"
#include "core/game_state.h"
#include "screens/announcement.h"

#include "cpu_seconds.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

rqpa::GameState announcedGame()
{
    rqpa::GameState game;
    game.display = rqpa::DisplayKind::Vga16;
    game.opponent.name = "Cole Vantrel (I-C Champ)";
    game.player.name = "Ann";
    return game;
}

// The frames the window shows, on a virtual clock, paced as the window
// paces them, written as they change.
class RecordingDevice final : public rqpa::Device, private rqpa::PacedOutput {
public:
    explicit RecordingDevice(const char* path) : out_(path, std::ios::binary) {}

    void present(const rqpa::Screen& screen, rqpa::Moment moment) override
    {
        if (!pacer_.holdBack(screen, moment, time_)) {
            showHeld(screen);
        }
    }
    std::optional<rqpa::Key> pollKey() override { return std::nullopt; }
    bool waitForInput(std::optional<rqpa::Instant> deadline) override
    {
        if (!deadline) {
            return true; // the announcement waits for no key
        }
        return pacer_.waitForInput(deadline, *this);
    }
    rqpa::Instant now() override { return time_; }
    rqpa::LocalTime localTime() override { return {}; }
    void play(std::span<const rqpa::Note>) override {}
    bool interactive() const override { return true; }
    void end(const rqpa::Ending&) override {}
    bool good() const { return out_.good(); }

private:
    bool inputCame() override { return false; }
    rqpa::Instant clock() override { return time_; }
    void showHeld(const rqpa::Screen& screen) override
    {
        if (picture_.update(screen)) {
            const rqpa::Picture& picture = picture_.picture();
            write(picture.width);
            write(picture.height);
            write(static_cast<int>(picture_.changedRows().size()));
            for (const rqpa::RowSpan& rows : picture_.changedRows()) {
                write(rows.top);
                write(rows.bottom);
                out_.write(reinterpret_cast<const char*>(&picture.pixels[static_cast<std::size_t>(rows.top) *
                                                                         static_cast<std::size_t>(picture.width)]),
                           static_cast<std::streamsize>(sizeof(std::uint32_t)) * picture.width * (rows.bottom - rows.top));
            }
        }
        pacer_.shown(time_);
    }
    void sleep(std::optional<rqpa::Duration> longest, bool) override { time_ += longest.value_or(rqpa::Duration{}); }
    void write(int value) { out_.write(reinterpret_cast<const char*>(&value), sizeof value); }

    std::ofstream out_;
    rqpa::FramePacer pacer_;
    rqpa::ScreenPicture picture_;
    rqpa::Instant time_{};
};

} // namespace

int main(int argc, char** argv)
{
    bool squarePixels = false;
    const char* record = nullptr;
    std::pair<int, int> size{0, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--square-pixels") {
            squarePixels = true;
        } else if (argument == "--size" && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%dx%d", &size.first, &size.second) == 2) {
            ++i;
        } else if (argument == "--record" && i + 1 < argc) {
            record = argv[++i];
        } else {
            std::fprintf(stderr, "usage: window_flashing [--square-pixels] [--size WxH] [--record FILE]\n");
            return 2;
        }
    }
    if (record != nullptr) {
        RecordingDevice recorder(record);
        {
            rqpa::Console console(recorder);
            rqpa::GameState game = announcedGame();
            rqpa::runAnnouncement(game, console);
        }
        if (!recorder.good()) {
            std::fprintf(stderr, "window_flashing: cannot write %s\n", record);
            return 1;
        }
    }
    try {
        rqpa::WindowDevice device({}, squarePixels);
        if (size.first > 0) {
            device.resize(size.first, size.second);
        }
        rqpa::Console console(device);
        rqpa::GameState game = announcedGame();
        const std::uint64_t framesBefore = device.framesShown();
        const double cpuBefore = cpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        rqpa::runAnnouncement(game, console);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpu = cpuSeconds() - cpuBefore;
        const std::uint64_t frames = device.framesShown() - framesBefore;
        const auto [width, height] = device.outputSize();
        const rqpa::PictureLayout area = rqpa::pictureLayout(width, height, 640, 480, squarePixels);
        const double longest = std::chrono::duration<double, std::milli>(device.longestBetweenFrames()).count();
        std::printf("frames=%llu seconds=%.4f cpu_ms=%.2f renderer=%s window=%dx%d area=%d,%d,%d,%d longest_ms=%.1f\n",
                    static_cast<unsigned long long>(frames), seconds, cpu * 1000, device.rendererName().c_str(),
                    width, height, area.x, area.y, area.width, area.height, longest);
    } catch (const rqpa::WindowUnavailable& error) {
        std::fprintf(stderr, "window_flashing: %s\n", error.what());
        return 1;
    }
    return 0;
}
