// The window's renderer over SDL's screenless video driver, read back with
// SDL_RenderReadPixels: a frame where one cell changed, drawn from the rows
// that changed alone, is pixel for pixel the frame drawn whole, with SDL's
// software renderer and with OpenGL (scaled on the processor, and in its
// textures), at the window's usual sizes.

#include "console/devices/picture/picture.h"
#include "console/devices/window/window_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rqpa {
namespace {

// What OpenGL's driver allocates and keeps until the process ends is none
// of the window's: the leaks are looked for once, before OpenGL draws, and
// not at the end.
void checkLeaksBeforeTheDriver()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

class WindowRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL's software renderer draws straight into the window, as the
        // window's own session has it, with no OpenGL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using Window = std::unique_ptr<SDL_Window, WindowDeleter>;

Window openWindow(int width, int height)
{
    return Window(SDL_CreateWindow("test", 0, 0, width, height, 0));
}

// A picture in which every cell differs from its neighbours above and
// below, row by row, so that a row drawn from the wrong place shows.
Picture patterned(int width, int height)
{
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int colour = (x / 8 + 3 * (y / 4) + (x ^ y) % 3) % 16;
            picture.pixels[static_cast<std::size_t>(y) * width + x] = consoleRgb(static_cast<std::uint8_t>(colour));
        }
    }
    return picture;
}

// The cell (row, column) of cells `cellWidth` x `cellHeight` painted over:
// the rows that changed.
RowSpan paintCell(Picture& picture, int row, int column, int cellWidth, int cellHeight)
{
    for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
        for (int x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = consoleRgb(y % 2 == 0 ? 15 : 12);
        }
    }
    return RowSpan{row * cellHeight, (row + 1) * cellHeight};
}

std::vector<std::uint32_t> readBack(const WindowRenderer& renderer)
{
    const auto [width, height] = renderer.outputSize();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    EXPECT_EQ(SDL_RenderReadPixels(renderer.sdl(), nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                   width * static_cast<int>(sizeof(std::uint32_t))),
              0)
        << SDL_GetError();
    return pixels;
}

// Where two frames differ: the count of pixels and the first of them.
std::string differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width)
{
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i] && count++ == 0) {
            first = i;
        }
    }
    if (count == 0 && a.size() == b.size()) {
        return {};
    }
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % width) + ", " +
           std::to_string(first / width) + ")";
}

TEST_F(WindowRendererTest, OneChangedCellDrawsAsTheWholeFrame)
{
    struct Size {
        int width;
        int height;
    };
    struct Mode {
        int width;
        int height;
        int cellWidth;
        int cellHeight;
    };
    const Size sizes[] = {{1280, 960}, {1920, 1080}, {1000, 750}};
    // The 16-colour screens, the text screens, the 4-colour screens.
    const Mode modes[] = {{640, 480, 8, 16}, {640, 400, 8, 16}, {320, 200, 8, 8}};
    struct Way {
        const char* driver;
        WindowRenderer::Scaling scaling;
    };
    // SDL's software renderer; OpenGL as the window takes it (here drawn by
    // the processor, so scaled there too); OpenGL scaling in its textures,
    // as on a graphics device.
    const Way ways[] = {{"software", WindowRenderer::Scaling::Chosen},
                        {"opengl", WindowRenderer::Scaling::Chosen},
                        {"opengl", WindowRenderer::Scaling::InRenderer}};
    for (const Way& way : ways) {
        const char* driver = way.driver;
        ::setenv("SDL_RENDER_DRIVER", driver, 1);
        if (std::string_view(driver) != "software") {
            checkLeaksBeforeTheDriver();
        }
        for (const Size size : sizes) {
            for (const Mode mode : modes) {
                const int rows = mode.height / mode.cellHeight;
                const int columns = mode.width / mode.cellWidth;
                // The first and the last rows, and rows in between whose
                // edges fall inside the filtering's bands.
                const int cells[][2] = {{0, 0}, {rows - 1, columns - 1}, {1, 5}, {rows / 2, columns / 3},
                                        {rows - 2, 0}, {7, columns - 1}};
                for (const auto& cell : cells) {
                    SCOPED_TRACE(std::string(driver) +
                                 (way.scaling == WindowRenderer::Scaling::InRenderer ? " in its textures" : "") + " at " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + ", picture " + std::to_string(mode.width) + "x" +
                                 std::to_string(mode.height) + ", cell " + std::to_string(cell[0]) + "," +
                                 std::to_string(cell[1]));
                    const Window partWindow = openWindow(size.width, size.height);
                    const Window wholeWindow = openWindow(size.width, size.height);
                    ASSERT_TRUE(partWindow && wholeWindow) << SDL_GetError();
                    WindowRenderer part(partWindow.get(), false, {}, way.scaling);
                    WindowRenderer whole(wholeWindow.get(), false, {}, way.scaling);
                    ASSERT_EQ(part.name(), driver);

                    Picture picture = patterned(mode.width, mode.height);
                    part.compose(picture, {});
                    part.present();
                    const RowSpan changed = paintCell(picture, cell[0], cell[1], mode.cellWidth, mode.cellHeight);
                    part.compose(picture, std::span(&changed, 1));
                    whole.compose(picture, {});
                    const auto drawnInPart = readBack(part);
                    const auto drawnWhole = readBack(whole);
                    ASSERT_EQ(drawnInPart.size(), static_cast<std::size_t>(size.width) * size.height);
                    EXPECT_EQ(differences(drawnInPart, drawnWhole, size.width), "");
                    // The cell's change shows at all: the frame before it is
                    // another.
                    Picture before = patterned(mode.width, mode.height);
                    whole.targetsLost();
                    whole.compose(before, {});
                    EXPECT_NE(differences(readBack(whole), drawnWhole, size.width), "");
                }
            }
        }
    }
    ::unsetenv("SDL_RENDER_DRIVER");
}

} // namespace
} // namespace rqpa
