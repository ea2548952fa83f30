// The drawing language over any string, on the largest screen with a
// clipping sink, from any pen the screen can hold. The run must end (a
// string can never draw for long), and the pen must stay within reach.

#include "fuzz_check.h"

#include "console/draw_language.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using rqpa::fuzz::require;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    rqpa::Pen pen{data[0] * kWidth / 256, data[1] * kHeight / 256};
    const std::uint8_t colour = data[2];
    const std::string_view commands(reinterpret_cast<const char*>(data + 3), size - 3);

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight), 0xFF);
    std::size_t plotted = 0;
    const rqpa::PixelSink clip = [&](int x, int y, std::uint8_t value) {
        ++plotted;
        require(std::abs(x) <= rqpa::kDrawLimit && std::abs(y) <= rqpa::kDrawLimit, "pixels stay within reach");
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
            pixels[static_cast<std::size_t>(y * kWidth + x)] = value;
        }
    };
    const bool drawn = rqpa::runDraw(commands, pen, colour, clip);
    (void)drawn;
    require(std::abs(pen.x) <= rqpa::kDrawLimit && std::abs(pen.y) <= rqpa::kDrawLimit, "the pen stays within reach");
    // A line of n covers n + 1 pixels, n at most twice the reach on a
    // diagonal; every command takes at least one byte of the string.
    const std::size_t longestLine = 2 * static_cast<std::size_t>(rqpa::kDrawLimit) + 1;
    require(plotted <= commands.size() * longestLine, "each command draws at most one line");
    return 0;
}
