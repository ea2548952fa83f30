// Draws the desktop icon from the game's own 16-colour title, so the icon is
// never out of step with the game and needs no picture kept beside it.
//
//   make_icon OUTPUT.png RECORD_FOLDER [SIZE]
//
// SIZE (128 unless given, a multiple of 64) is the icon's width and height:
// the window's icon at 128, the page's at 192 and 512, one drawing at each.
// The title is run over a headless device that answers the display question
// with "y" (RECORD_FOLDER holds the record its banner reads), and its screen
// is rendered as the window renders it. The icon takes the three outlines'
// colours from their corners and the glyphs of "RQPA" from the game's name,
// doubled, inside three nested outlines of its own size.

#include "console/console.h"
#include "console/devices/picture/picture.h"
#include "core/game_state.h"
#include "screens/title.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace rqpa;

// Answers the one question, takes no time, shows nothing.
class TitleDevice final : public Device {
public:
    void present(const Screen&, Moment) override {}
    std::optional<Key> pollKey() override
    {
        if (typed_ >= answer_.size()) {
            return std::nullopt;
        }
        return answer_[typed_++];
    }
    bool waitForInput(std::optional<Instant> deadline) override
    {
        if (deadline && *deadline > now_) {
            now_ = *deadline;
        }
        return typed_ < answer_.size() || deadline.has_value();
    }
    Instant now() override { return now_; }
    LocalTime localTime() override { return {}; }
    void play(std::span<const Note>) override {}
    bool interactive() const override { return false; }
    void end(const Ending&) override {}

private:
    std::array<Key, 2> answer_{charKey('y'), Key::Enter};
    std::size_t typed_ = 0;
    Instant now_{};
};

constexpr int kDefaultSize = 128;
// The drawing is made of units of 1/64 of the icon's side.
constexpr int kUnits = 64;
// Where the title has them: the outlines' top-left corners and the game's
// name "RQPA-THE VIDEO GAME" at row 7, column 27 (cells of 8x16).
constexpr std::array<std::array<int, 2>, 3> kOutlineCorners{{{1, 1}, {25, 20}, {50, 40}}};
constexpr int kNameX = 26 * 8;
constexpr int kNameY = 6 * 16;
constexpr int kNameWidth = 4 * 8; // "RQPA"
constexpr int kNameHeight = 16;
// The icon's outlines in units: inset from the edge, and one unit thick; a
// pixel of the title's glyphs takes a unit.
constexpr std::array<int, 3> kInsets{2, 7, 12};

struct Image {
    explicit Image(int side) : size(side), pixels(static_cast<std::size_t>(side * side), 0) {}
    void set(int x, int y, std::uint32_t rgb) { pixels[static_cast<std::size_t>(y * size + x)] = rgb; }
    int size;
    std::vector<std::uint32_t> pixels;
};

void outline(Image& image, int inset, int line, std::uint32_t rgb)
{
    const int size = image.size;
    for (int a = inset; a < size - inset; ++a) {
        for (int t = 0; t < line; ++t) {
            image.set(a, inset + t, rgb);
            image.set(a, size - 1 - inset - t, rgb);
            image.set(inset + t, a, rgb);
            image.set(size - 1 - inset - t, a, rgb);
        }
    }
}

void bigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void chunk(std::string& png, const char* type, const std::string& data)
{
    bigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    bigEndian(png, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string png(const Image& image)
{
    std::string raw;
    for (int y = 0; y < image.size; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < image.size; ++x) {
            const std::uint32_t rgb = image.pixels[static_cast<std::size_t>(y * image.size + x)];
            raw.push_back(static_cast<char>((rgb >> 16) & 0xFF));
            raw.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            raw.push_back(static_cast<char>(rgb & 0xFF));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::string header;
    bigEndian(header, static_cast<std::uint32_t>(image.size));
    bigEndian(header, static_cast<std::uint32_t>(image.size));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string file = "\x89PNG\r\n\x1a\n";
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    const int size = argc == 4 ? std::atoi(argv[3]) : kDefaultSize;
    if ((argc != 3 && argc != 4) || size < kUnits || size % kUnits != 0 || size > 4096) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png RECORD_FOLDER [SIZE, a multiple of %d]\n", kUnits);
        return 2;
    }
    const int unit = size / kUnits;
    TitleDevice device;
    Console console(device, ConsoleOptions{argv[2], {}});
    GameState state;
    try {
        runTitle(state, console);
    } catch (const ProgramEnd&) {
        std::fprintf(stderr, "make_icon: the title ended the run (is the record in %s?)\n", argv[2]);
        return 1;
    }
    Picture title;
    renderScreen(console.screen(), false, title);
    if (title.width != kDisplayWidth || title.height != kDisplayHeight) {
        std::fprintf(stderr, "make_icon: the title is not the 16-colour screen\n");
        return 1;
    }

    Image icon(size);
    for (std::size_t i = 0; i < kInsets.size(); ++i) {
        outline(icon, kInsets[i] * unit, unit, title.at(kOutlineCorners[i][0], kOutlineCorners[i][1]));
    }
    const int left = (size - kNameWidth * unit) / 2;
    const int top = (size - kNameHeight * unit) / 2;
    for (int y = 0; y < kNameHeight * unit; ++y) {
        for (int x = 0; x < kNameWidth * unit; ++x) {
            icon.set(left + x, top + y, title.at(kNameX + x / unit, kNameY + y / unit));
        }
    }

    const std::string file = png(icon);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    if (file.empty() || !out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
