// The window's picture of the screen model, and where the window puts it.

#include "console/devices/picture/picture.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/picture/scaled_picture.h"

#include "console/devices/picture/console_font.h"
#include "record/score_file.h"
#include "screens/title.h"
#include "support/test_device.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <optional>
#include <set>
#include <string>

namespace rqpa {
namespace {

using test::FedRandom;
using test::TempFolder;
using test::TestDevice;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;
constexpr std::uint32_t kLightRed = 0xFF5555;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLightBlue = 0x5555FF;
constexpr std::uint32_t kYellow = 0xFFFF55;

std::string hex(std::uint32_t rgb)
{
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%06X", static_cast<unsigned>(rgb));
    return text.data();
}

Screen screenInMode(int mode, int textColumns = 80)
{
    ModeGeometry geometry{};
    EXPECT_TRUE(geometryOf(mode, textColumns, geometry));
    Screen screen;
    const std::uint8_t foreground = mode == 1 ? 3 : mode == 2 ? 1 : mode == 12 ? 15 : 7;
    screen.setMode(geometry, foreground);
    return screen;
}

// A screen in the mode with a line of words on its second row, which the
// update tests change.
Screen screenWithWords(int mode)
{
    Screen screen = screenInMode(mode);
    screen.locate(2, 1);
    screen.print("Some words to start with");
    return screen;
}

Picture pictureOf(const Screen& screen, bool cursor = false)
{
    Picture picture;
    renderScreen(screen, cursor, picture);
    return picture;
}

// The colours found in one cell of the picture.
std::set<std::uint32_t> coloursInCell(const Picture& picture, const Screen& screen, int row, int column)
{
    std::set<std::uint32_t> colours;
    const ModeGeometry& g = screen.geometry();
    for (int y = (row - 1) * g.cellHeight; y < row * g.cellHeight; ++y) {
        for (int x = (column - 1) * g.cellWidth; x < column * g.cellWidth; ++x) {
            colours.insert(picture.at(x, y));
        }
    }
    return colours;
}

// The colours by the old display's rule rather than a copy of the table:
// bits 0, 1 and 2 turn on blue, green and red at two thirds, bit 3 adds a
// third to every channel; brown (6) alone has its green at one third.
TEST(ConsoleColourTest, TheSixteenColoursFollowTheDisplaysRule)
{
    for (int colour = 0; colour < 16; ++colour) {
        const std::uint32_t bright = (colour & 8) != 0 ? 0x55 : 0;
        const std::uint32_t blue = ((colour & 1) != 0 ? 0xAA : 0) + bright;
        std::uint32_t green = ((colour & 2) != 0 ? 0xAA : 0) + bright;
        const std::uint32_t red = ((colour & 4) != 0 ? 0xAA : 0) + bright;
        if (colour == 6) {
            green = 0x55;
        }
        EXPECT_EQ(hex(consoleRgb(static_cast<std::uint8_t>(colour))), hex(red << 16 | green << 8 | blue))
            << "colour " << colour;
    }
    EXPECT_EQ(hex(consoleRgb(6)), hex(0xAA5500)) << "brown";
    EXPECT_EQ(hex(consoleRgb(14)), hex(0xFFFF55)) << "yellow";
}

TEST(ScreenPictureTest, EachModeAtItsOwnSize)
{
    struct Case {
        int mode;
        int textColumns;
        int width;
        int height;
    };
    const Case cases[] = {
        {12, 80, 640, 480}, {1, 80, 320, 200}, {2, 80, 640, 200}, {0, 80, 640, 400}, {0, 40, 320, 400},
    };
    for (const Case& c : cases) {
        const Picture picture = pictureOf(screenInMode(c.mode, c.textColumns));
        EXPECT_EQ(picture.width, c.width) << "mode " << c.mode;
        EXPECT_EQ(picture.height, c.height) << "mode " << c.mode;
        EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    }
}

// Each cell is the background with the glyph of its byte in its colour.
TEST(ScreenPictureTest, ACellIsItsGlyphInItsColour)
{
    Screen screen = screenInMode(0);
    screen.locate(3, 10);
    screen.setForeground(14);
    screen.print("A");
    const Picture picture = pictureOf(screen);
    const ConsoleFont font = consoleFont(GlyphHeight::Sixteen);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(hex(picture.at(9 * 8 + x, 2 * 16 + y)), hex(font.lit('A', x, y) ? kYellow : kBlack))
                << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(coloursInCell(picture, screen, 3, 11), std::set<std::uint32_t>{kBlack});
}

// A device's own palette: every pixel takes the palette's value for its
// console colour, glyphs, background and drawn pixels alike, and the cells
// the update draws again do too.
TEST(ScreenPictureTest, APictureTakesItsDevicesPalette)
{
    Palette palette{};
    for (std::size_t colour = 0; colour < palette.size(); ++colour) {
        palette[colour] = 0xA00000U | static_cast<std::uint32_t>(colour) * 0x101U;
    }
    Screen screen = screenInMode(12);
    screen.setForeground(14);
    screen.print("\xDB"); // a full block in yellow
    screen.setPixel(3, 5, 9);
    ScreenPicture picture(palette);
    ASSERT_TRUE(picture.update(screen));
    EXPECT_EQ(hex(picture.picture().at(3, 5)), hex(palette[9]));
    EXPECT_EQ(hex(picture.picture().at(4, 5)), hex(palette[14]));
    EXPECT_EQ(hex(picture.picture().at(8, 0)), hex(palette[0]));
    screen.locate(1, 2);
    screen.setForeground(12);
    screen.print("\xDB");
    ASSERT_TRUE(picture.update(screen));
    EXPECT_EQ(hex(picture.picture().at(8, 0)), hex(palette[12]));
    EXPECT_EQ(hex(picture.picture().at(4, 5)), hex(palette[14]));
}

TEST(ScreenPictureTest, EightRowGlyphsInModesOneAndTwo)
{
    Screen screen = screenInMode(2);
    screen.locate(1, 1);
    screen.print("A");
    const Picture picture = pictureOf(screen);
    const ConsoleFont font = consoleFont(GlyphHeight::Eight);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Mode 2 shows its one colour as bright white.
            EXPECT_EQ(hex(picture.at(x, y)), hex(font.lit('A', x, y) ? kWhite : kBlack)) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(ScreenPictureTest, DrawnPixelsLieOverTheCells)
{
    Screen screen = screenInMode(12);
    screen.setForeground(14);
    screen.print("\xDB"); // a full block in yellow
    screen.setPixel(3, 5, 9);
    const Picture picture = pictureOf(screen);
    EXPECT_EQ(hex(picture.at(3, 5)), hex(kLightBlue));
    EXPECT_EQ(hex(picture.at(4, 5)), hex(kYellow));
    EXPECT_EQ(hex(picture.at(3, 6)), hex(kYellow));
}

// Mode 1: value 0 is the background colour, 1..3 the palette's colours.
TEST(ScreenPictureTest, ModeOneShowsItsBackgroundAndPalette)
{
    struct Case {
        std::uint8_t background;
        int palette;
        std::array<std::uint32_t, 4> shown;
    };
    const Case cases[] = {
        {0, 1, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {1, 0, {0x0000AA, 0x00AA00, 0xAA0000, 0xAA5500}},
        {9, 3, {0x5555FF, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
    };
    for (const Case& c : cases) {
        Screen screen = screenInMode(1);
        screen.setCgaColors(c.background, c.palette);
        for (int value = 0; value < 4; ++value) {
            screen.setPixel(value, 0, static_cast<std::uint8_t>(value));
        }
        const Picture picture = pictureOf(screen);
        for (int value = 0; value < 4; ++value) {
            EXPECT_EQ(hex(picture.at(value, 0)), hex(c.shown[static_cast<std::size_t>(value)]))
                << "background " << int(c.background) << " palette " << c.palette << " value " << value;
        }
        // Undrawn pixels and blank cells show the background.
        EXPECT_EQ(hex(picture.at(200, 150)), hex(c.shown[0]));
    }
}

TEST(ScreenPictureTest, TheTextCursorIsAnUnderlineInItsCellsColour)
{
    Screen screen = screenInMode(0);
    screen.setForeground(11);
    screen.clear(); // every cell in colour 11, the one under the cursor too
    screen.print("Name? ");
    const Picture without = pictureOf(screen, false);
    const Picture with = pictureOf(screen, true);
    const int x0 = (screen.cursorColumn() - 1) * 8;
    const int y0 = (screen.cursorRow() - 1) * 16;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool underline = y == 13 || y == 14;
            EXPECT_EQ(hex(with.at(x0 + x, y0 + y)), hex(underline ? 0x55FFFF : kBlack)) << "(" << x << ", " << y << ")";
            EXPECT_EQ(hex(without.at(x0 + x, y0 + y)), hex(kBlack));
        }
    }
    // Graphics modes have no cursor.
    Screen graphics = screenInMode(12);
    const Picture graphicsPicture = pictureOf(graphics, true);
    EXPECT_EQ(coloursInCell(graphicsPicture, graphics, 1, 1), std::set<std::uint32_t>{kBlack});
}

// A picture kept up to date cell by cell is the picture drawn whole, and
// the rows it reports are those of the cells that changed, and no more.
TEST(ScreenPictureTest, AnUpdateDrawsOnlyTheRowsOfTheCellsThatChanged)
{
    struct Case {
        const char* what;
        int mode;
        std::function<void(Screen&)> change;
        std::vector<RowSpan> rows;
    };
    const Case cases[] = {
        {"one cell printed in mode 12", 12,
         [](Screen& s) {
             s.locate(7, 40);
             s.print("X");
         },
         {{96, 112}}},
        {"one pixel drawn in mode 1", 1, [](Screen& s) { s.setPixel(100, 57, 2); }, {{56, 64}}},
        {"two cells on rows apart", 12,
         [](Screen& s) {
             s.locate(3, 1);
             s.print("A");
             s.locate(20, 80);
             s.print("B");
         },
         {{32, 48}, {304, 320}}},
        {"cells on two rows together", 12,
         [](Screen& s) {
             s.locate(10, 5);
             s.print("a");
             s.locate(11, 9);
             s.print("b");
         },
         {{144, 176}}},
        {"a word that goes on to the next row, in the text mode", 0,
         [](Screen& s) {
             s.locate(10, 78);
             s.print("word");
         },
         {{16, 32}, {160, 176}}},
        {"the cursor moved in the text mode", 0, [](Screen& s) { s.locate(25, 2); }, {{16, 32}, {384, 400}}},
        {"a new palette", 1, [](Screen& s) { s.setCgaColors(1, 0); }, {{0, 200}}},
        {"a new mode", 0,
         [](Screen& s) {
             ModeGeometry geometry{};
             ASSERT_TRUE(geometryOf(12, 80, geometry));
             s.setMode(geometry, 15);
         },
         {{0, 480}}},
        {"nothing", 12, [](Screen&) {}, {}},
    };
    for (const Case& c : cases) {
        Screen screen = screenWithWords(c.mode);
        ScreenPicture picture;
        ASSERT_TRUE(picture.update(screen));
        EXPECT_EQ(picture.changedRows(), (std::vector<RowSpan>{{0, pictureOf(screen).height}})) << c.what;
        c.change(screen);
        EXPECT_EQ(picture.update(screen), !c.rows.empty()) << c.what;
        EXPECT_EQ(picture.changedRows(), c.rows) << c.what;
        const Picture whole = pictureOf(screen, true);
        ASSERT_EQ(picture.picture().width, whole.width) << c.what;
        ASSERT_EQ(picture.picture().height, whole.height) << c.what;
        EXPECT_TRUE(picture.picture().pixels == whole.pixels) << c.what << ": differs from the picture drawn whole";
    }
}

constexpr std::string_view kRecord = "Brick Hollander\r\nTusk Varga\r\n12-23-2026\r\n 0 \r\n";

// The title phase over the test device, keeping the last screen shown in
// each mode.
struct TitleRun {
    TempFolder folder;
    TestDevice device;
    std::optional<Console> console;
    std::array<std::optional<Screen>, 13> lastInMode;

    explicit TitleRun(std::string_view answer)
    {
        folder.write(kScoreFileName, kRecord);
        console.emplace(device, ConsoleOptions{folder.path(), std::make_unique<FedRandom>()});
        device.onPresent = [this](const Screen& screen, Moment) {
            lastInMode[static_cast<std::size_t>(screen.mode())] = screen;
        };
        device.answer(answer);
        GameState state;
        runTitle(state, *console);
    }
};

struct Corner {
    int x;
    int y;
    std::uint32_t rgb;
};

TEST(ScreenPictureTest, AnUpdateSaysWhetherTheCharactersMayHaveChanged)
{
    struct Case {
        const char* what;
        int mode;
        std::function<void(Screen&)> change;
        bool characters;
    };
    const Case cases[] = {
        {"a character printed", 12,
         [](Screen& s) {
             s.locate(7, 40);
             s.print("X");
         },
         true},
        {"the same words again in another colour", 0,
         [](Screen& s) {
             s.setForeground(14);
             s.locate(2, 1);
             s.print("Some words");
         },
         false},
        {"one pixel drawn in mode 1", 1, [](Screen& s) { s.setPixel(100, 57, 2); }, false},
        {"the cursor moved in the text mode", 0, [](Screen& s) { s.locate(25, 2); }, false},
        {"a new palette, which draws it all", 1, [](Screen& s) { s.setCgaColors(1, 0); }, true},
        {"nothing", 12, [](Screen&) {}, false},
    };
    for (const Case& c : cases) {
        Screen screen = screenWithWords(c.mode);
        ScreenPicture picture;
        ASSERT_TRUE(picture.update(screen));
        EXPECT_TRUE(picture.charactersChanged()) << c.what << ": the first picture is made whole";
        c.change(screen);
        picture.update(screen);
        EXPECT_EQ(picture.charactersChanged(), c.characters) << c.what;
    }
}

TEST(TitlePictureTest, SixteenColourOutlinesAndTitleLine)
{
    TitleRun run("y");
    ASSERT_TRUE(run.lastInMode[12]);
    const Screen& screen = *run.lastInMode[12];
    const Picture picture = pictureOf(screen);
    const Corner corners[] = {
        {1, 1, kLightRed},    {601, 1, kLightRed},  {1, 451, kLightRed},  {601, 451, kLightRed},
        {25, 20, kWhite},     {575, 20, kWhite},    {25, 420, kWhite},    {575, 420, kWhite},
        {50, 40, kLightBlue}, {550, 40, kLightBlue}, {50, 390, kLightBlue}, {550, 390, kLightBlue},
    };
    for (const Corner& c : corners) {
        EXPECT_EQ(hex(picture.at(c.x, c.y)), hex(c.rgb)) << "(" << c.x << ", " << c.y << ")";
        // Just outside each corner lies nothing of its outline.
        const int outX = c.x == 1 || c.x == 25 || c.x == 50 ? c.x - 1 : c.x + 1;
        EXPECT_EQ(hex(picture.at(outX, c.y)), hex(kBlack)) << "beside (" << c.x << ", " << c.y << ")";
    }
    // The first title line, yellow, from row 4, column 13.
    EXPECT_EQ(coloursInCell(picture, screen, 4, 13), (std::set<std::uint32_t>{kBlack, kYellow}));
    EXPECT_EQ(coloursInCell(picture, screen, 4, 12), std::set<std::uint32_t>{kBlack});
    EXPECT_EQ(coloursInCell(picture, screen, 7, 27), (std::set<std::uint32_t>{kBlack, 0xFF55FF}));
}

TEST(TitlePictureTest, FourColourOutlinesInTheStartUpColour)
{
    TitleRun run("n");
    ASSERT_TRUE(run.lastInMode[1]);
    const Screen& screen = *run.lastInMode[1];
    const Picture picture = pictureOf(screen);
    ASSERT_EQ(picture.width, 320);
    // Colour value 3 of palette 1: light grey.
    const Corner corners[] = {
        {1, 1, kLightGrey},   {311, 1, kLightGrey},   {1, 191, kLightGrey},   {311, 191, kLightGrey},
        {10, 10, kLightGrey}, {300, 10, kLightGrey},  {10, 180, kLightGrey},  {300, 180, kLightGrey},
        {20, 20, kLightGrey}, {290, 20, kLightGrey},  {20, 170, kLightGrey},  {290, 170, kLightGrey},
    };
    for (const Corner& c : corners) {
        EXPECT_EQ(hex(picture.at(c.x, c.y)), hex(c.rgb)) << "(" << c.x << ", " << c.y << ")";
    }
    EXPECT_EQ(hex(picture.at(0, 0)), hex(kBlack));
    EXPECT_EQ(hex(picture.at(2, 2)), hex(kBlack));
    EXPECT_EQ(coloursInCell(picture, screen, 8, 11), (std::set<std::uint32_t>{kBlack, kLightGrey}));
}

// The three shapes of picture: mode 12, the text mode, mode 1.
struct PictureSize {
    int width;
    int height;
};
constexpr PictureSize kPictures[] = {{640, 480}, {640, 400}, {320, 200}};

// Outputs met in use: window sizes, and pages in the display's own pixels
// (a maximised browser on a 1920x1080 desktop is 1920x969; a phone of
// 390x844 at ratio 3 is 1170x2532, 2532x1170 on its side).
struct Output {
    int width;
    int height;
};
constexpr Output kOutputs[] = {{640, 480}, {1280, 960}, {1920, 1080}, {1920, 969},
                               {1366, 657}, {1170, 2532}, {2532, 1170}, {500, 400}};

// By default every mode fills the largest 4:3 area of the output, centred;
// the first step takes each picture to the smallest whole multiple at or
// above that area.
TEST(PictureLayoutTest, EveryModeFillsTheLargestFourByThreeArea)
{
    struct Case {
        PictureLayout area; // x, y, width, height; the factors unused here
        std::array<std::array<int, 2>, 3> factors; // for 640x480, 640x400, 320x200
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, {{{1, 1}, {1, 2}, {2, 3}}}},
        {{0, 0, 1280, 960}, {{{2, 2}, {2, 3}, {4, 5}}}},
        {{240, 0, 1440, 1080}, {{{3, 3}, {3, 3}, {5, 6}}}},
        {{314, 0, 1292, 969}, {{{3, 3}, {3, 3}, {5, 5}}}},
        {{245, 0, 876, 657}, {{{2, 2}, {2, 2}, {3, 4}}}},
        {{0, 827, 1170, 877}, {{{2, 2}, {2, 3}, {4, 5}}}},
        {{486, 0, 1560, 1170}, {{{3, 3}, {3, 3}, {5, 6}}}},
        {{0, 12, 500, 375}, {{{1, 1}, {1, 1}, {2, 2}}}},
    };
    static_assert(std::size(cases) == std::size(kOutputs));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Output output = kOutputs[i];
        for (std::size_t p = 0; p < std::size(kPictures); ++p) {
            const PictureSize picture = kPictures[p];
            PictureLayout expected = cases[i].area;
            expected.scaleX = cases[i].factors[p][0];
            expected.scaleY = cases[i].factors[p][1];
            const PictureLayout got = pictureLayout(output.width, output.height, picture.width, picture.height, false);
            EXPECT_EQ(got, expected) << picture.width << "x" << picture.height << " in " << output.width << "x"
                                     << output.height << ": got " << got.x << "," << got.y << " " << got.width
                                     << "x" << got.height << " x" << got.scaleX << "/" << got.scaleY;
            EXPECT_LE(std::abs(got.width * 3 - got.height * 4), 4) << "4:3 to the pixel";
            // Whole multiples at or above the area: one less would not reach it.
            EXPECT_GE(got.scaleX * picture.width, got.width);
            EXPECT_GE(got.scaleY * picture.height, got.height);
            EXPECT_TRUE(got.scaleX == 1 || (got.scaleX - 1) * picture.width < got.width);
            EXPECT_TRUE(got.scaleY == 1 || (got.scaleY - 1) * picture.height < got.height);
        }
    }
}

// With square pixels, today's rectangles: the largest whole factor of
// 640x480, the 16:10 modes at 640x400 times it between bars, shrunk below
// 640x480.
TEST(PictureLayoutTest, SquarePixelsKeepWholeFactorsAndBars)
{
    struct Case {
        PictureLayout screen;  // mode 12
        PictureLayout sixteen; // 640x400 and 320x200
        int factor;            // of the 640x480 and 640x400 pictures; twice it for 320x200
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, {0, 40, 640, 400}, 1},
        {{0, 0, 1280, 960}, {0, 80, 1280, 800}, 2},
        {{320, 60, 1280, 960}, {320, 140, 1280, 800}, 2},
        {{320, 4, 1280, 960}, {320, 84, 1280, 800}, 2},
        {{363, 88, 640, 480}, {363, 128, 640, 400}, 1},
        {{265, 1026, 640, 480}, {265, 1066, 640, 400}, 1},
        {{626, 105, 1280, 960}, {626, 185, 1280, 800}, 2},
        {{0, 12, 500, 375}, {0, 44, 500, 312}, 1},
    };
    static_assert(std::size(cases) == std::size(kOutputs));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Output output = kOutputs[i];
        for (const PictureSize picture : kPictures) {
            PictureLayout expected = picture.height == 480 ? cases[i].screen : cases[i].sixteen;
            const int factor = picture.width == 320 ? 2 * cases[i].factor : cases[i].factor;
            expected.scaleX = factor;
            expected.scaleY = factor;
            const PictureLayout got = pictureLayout(output.width, output.height, picture.width, picture.height, true);
            EXPECT_EQ(got, expected) << picture.width << "x" << picture.height << " in " << output.width << "x"
                                     << output.height << ": got " << got.x << "," << got.y << " " << got.width
                                     << "x" << got.height << " x" << got.scaleX << "/" << got.scaleY;
            // A whole factor fits: the picture is pixel-exact.
            const bool fits = output.width >= 640 && output.height >= 480;
            EXPECT_EQ(exactLayout(got, picture.width, picture.height), fits);
        }
    }
}

TEST(PictureLayoutTest, SquarePixelsInOtherWindows)
{
    struct Case {
        int pictureHeight;
        int width;
        int height;
        PictureLayout area;
    };
    const Case cases[] = {
        {480, 1300, 1000, {10, 20, 1280, 960}},
        {480, 800, 480, {80, 0, 640, 480}},
        {480, 1279, 959, {319, 239, 640, 480}},
        {400, 1000, 600, {180, 100, 640, 400}},
        {200, 1920, 1440, {0, 120, 1920, 1200}},
        {480, 320, 240, {0, 0, 320, 240}},
        {480, 400, 240, {40, 0, 320, 240}},
        {480, 320, 400, {0, 80, 320, 240}},
        {400, 320, 240, {0, 20, 320, 200}},
    };
    for (const Case& c : cases) {
        const int pictureWidth = c.pictureHeight == 200 ? 320 : 640;
        PictureLayout got = pictureLayout(c.width, c.height, pictureWidth, c.pictureHeight, true);
        got.scaleX = 1;
        got.scaleY = 1;
        EXPECT_EQ(got, c.area) << c.pictureHeight << " rows in " << c.width << "x" << c.height;
    }
}

// With square pixels every pixel row of a picture covers the same number of
// output rows, and every column the same number of output columns: no row of
// a glyph or of the cursor comes out thicker than another.
TEST(PictureLayoutTest, SquarePixelsMakeEveryPixelRowAndColumnTheSameSize)
{
    const PictureSize pictures[] = {{640, 480}, {640, 400}, {320, 400}, {320, 200}, {640, 200}};
    for (const PictureSize picture : pictures) {
        for (int factor = 1; factor <= 4; ++factor) {
            const PictureLayout area = pictureLayout(640 * factor + 7, 480 * factor + 5, picture.width, picture.height, true);
            EXPECT_EQ(area.width % picture.width, 0) << picture.width << "x" << picture.height << " at x" << factor;
            EXPECT_EQ(area.height % picture.height, 0) << picture.width << "x" << picture.height << " at x" << factor;
            EXPECT_TRUE(exactLayout(area, picture.width, picture.height));
        }
    }
    const PictureLayout text = pictureLayout(1280, 960, 640, 400, true);
    EXPECT_EQ(text.height / 400, 2) << "640x400 at x2: every row two pixels high";
    EXPECT_EQ(text.width / 640, 2);
}

// Where the area is a whole multiple of the picture the second step does
// nothing; elsewhere it takes the picture down, never up.
TEST(PictureLayoutTest, ExactWhereTheAreaIsAWholeMultiple)
{
    struct Case {
        int width;
        int height;
        PictureSize picture;
        bool exact;
    };
    const Case cases[] = {
        {1280, 960, {640, 480}, true},  {1920, 1440, {640, 480}, true}, {640, 480, {640, 480}, true},
        {1280, 960, {320, 200}, false}, {1280, 960, {640, 400}, false}, {1920, 969, {640, 480}, false},
        {1280, 1000, {320, 200}, false}, {1600, 1200, {320, 240}, true},
    };
    for (const Case& c : cases) {
        const PictureLayout layout = pictureLayout(c.width, c.height, c.picture.width, c.picture.height, false);
        EXPECT_EQ(exactLayout(layout, c.picture.width, c.picture.height), c.exact)
            << c.picture.width << "x" << c.picture.height << " in " << c.width << "x" << c.height;
    }
}

// A picture of `width` x `height` in light grey lines on black: the rows
// and the columns listed are lit all along.
Picture linesPicture(int width, int height, std::initializer_list<int> rows, std::initializer_list<int> columns)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width * height), kBlack);
    for (const int y : rows) {
        std::fill_n(picture.pixels.begin() + y * width, width, kLightGrey);
    }
    for (const int x : columns) {
        for (int y = 0; y < height; ++y) {
            picture.pixels[static_cast<std::size_t>(y * width + x)] = kLightGrey;
        }
    }
    return picture;
}

std::uint32_t greenOf(std::uint32_t rgb) { return (rgb >> 8) & 0xFF; }

TEST(ScaledPictureTest, AtAWholeMultipleEveryPixelIsThePicturesOwn)
{
    std::mt19937 random(18);
    Picture picture;
    picture.width = 640;
    picture.height = 480;
    for (int i = 0; i < 640 * 480; ++i) {
        picture.pixels.push_back(consoleRgb(static_cast<std::uint8_t>(random() % 16)));
    }
    const PictureLayout layout = pictureLayout(1280, 960, 640, 480, false);
    ScaledPicture scaled;
    scaled.update(picture, {}, layout);
    ASSERT_EQ(scaled.picture().width, 1280);
    ASSERT_EQ(scaled.picture().height, 960);
    EXPECT_EQ(scaled.changedRows(), (std::vector<RowSpan>{{0, 960}}));
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1280; ++x) {
            ASSERT_EQ(hex(scaled.picture().at(x, y)), hex(picture.at(x / 2, y / 2))) << "(" << x << ", " << y << ")";
        }
    }
}

// Every one-pixel row of a 320x200 picture at 1280x960 (4.8 rows a row) is 4
// or 5 rows thick at half its brightness or more, and so is every column of
// a picture taken below its size thick enough to be seen: no row is lost.
TEST(ScaledPictureTest, EveryOnePixelLineKeepsItsThickness)
{
    struct Case {
        int width;
        int height;
        int outputWidth;
        int outputHeight;
        int fewest;
        int most;
        std::uint32_t least; // the brightness of the line's brightest output row, at least
    };
    const Case cases[] = {
        {320, 200, 1280, 960, 4, 5, 0xAA},
        {640, 400, 1292, 969, 2, 3, 0xAA},
        {640, 480, 500, 400, 0, 1, 0xAA / 3},
        {320, 200, 640, 480, 2, 3, 0xAA},
    };
    for (const Case& c : cases) {
        const PictureLayout layout = pictureLayout(c.outputWidth, c.outputHeight, c.width, c.height, false);
        for (int line = 1; line + 1 < c.height; line += 3) {
            const Picture picture = linesPicture(c.width, c.height, {line}, {});
            ScaledPicture scaled;
            scaled.update(picture, {}, layout);
            const Picture& out = scaled.picture();
            for (const int x : {0, out.width / 3, out.width - 1}) {
                int thick = 0;
                std::uint32_t brightest = 0;
                for (int y = 0; y < out.height; ++y) {
                    const std::uint32_t value = greenOf(out.at(x, y));
                    thick += value >= 0xAA / 2 ? 1 : 0;
                    brightest = std::max(brightest, value);
                }
                EXPECT_GE(thick, c.fewest) << c.width << "x" << c.height << " row " << line << " at x=" << x;
                EXPECT_LE(thick, c.most) << c.width << "x" << c.height << " row " << line << " at x=" << x;
                EXPECT_GE(brightest, c.least) << c.width << "x" << c.height << " row " << line << " at x=" << x;
            }
        }
    }
}

// Made again where the picture changed, the scaled picture is the one made
// whole, and only the rows the change reaches are made.
TEST(ScaledPictureTest, OnlyTheRowsAChangeReachesAreMadeAgain)
{
    struct Case {
        int outputWidth;
        int outputHeight;
        RowSpan changed;
        RowSpan reached;
    };
    const Case cases[] = {
        {1280, 960, {16, 32}, {32, 64}},     // exact: twice the rows
        {1292, 969, {16, 32}, {32, 65}},    // 2.02 rows a row: rows 32.3 to 64.6
        {500, 375, {0, 16}, {0, 13}},       // below the picture's size
    };
    for (const Case& c : cases) {
        const PictureLayout layout = pictureLayout(c.outputWidth, c.outputHeight, 640, 480, false);
        Picture picture = linesPicture(640, 480, {5, 100, 300}, {7, 333});
        ScaledPicture scaled;
        scaled.update(picture, {}, layout);
        for (int y = c.changed.top; y < c.changed.bottom; ++y) {
            for (int x = 0; x < 640; x += 3) {
                picture.pixels[static_cast<std::size_t>(y * 640 + x)] = kYellow;
            }
        }
        const std::vector<RowSpan> changed{c.changed};
        scaled.update(picture, changed, layout);
        EXPECT_EQ(scaled.changedRows(), (std::vector<RowSpan>{c.reached})) << c.outputWidth << "x" << c.outputHeight;
        ScaledPicture whole;
        whole.update(picture, {}, layout);
        EXPECT_TRUE(scaled.picture().pixels == whole.picture().pixels) << c.outputWidth << "x" << c.outputHeight;
    }
}

TEST(DisplayAreaTest, TheWindowOpensAtTheLargestWholeFactorTheDesktopHolds)
{
    struct Case {
        int width;
        int height;
        int scale;
    };
    const Case cases[] = {
        {640, 480, 1}, {800, 600, 1}, {1366, 768, 1}, {1280, 1024, 2}, {1920, 1080, 2}, {2560, 1600, 3},
        {3840, 2160, 4}, {320, 200, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace rqpa
