/*
 * Runs strings of drawing commands through runDraw and checks the pixels, the final pen and the
 * success flag. The helper draw starts each string with a given pen and a fixed colour and gathers
 * the plotted pixels in order, so repeated pixels and wrong orders show up. One test traces a
 * closed outline, one walks a table of short commands with their faults and limits, and one checks
 * the shape of a slanted line.
 */
#include "console/draw_language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <cstdlib>
#include <vector>

namespace rqpa {
namespace {

// Equality serves the comparison of pixel lists, and the ordering is what std::set needs in the
// outline test.
struct Pixel {
    int x;
    int y;
    int colour;
    friend bool operator==(const Pixel&, const Pixel&) = default;
    friend auto operator<=>(const Pixel&, const Pixel&) = default;
};

// GoogleTest uses this to print pixels readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << '(' << p.x << ',' << p.y << " c" << p.colour << ')';
}

// The colour of every pixel drawn before a "c" command; each call of draw starts from it again.
constexpr std::uint8_t kStartColour = 7;

struct Drawing {
    bool ok;
    std::vector<Pixel> pixels; // in the order they were plotted
    Pen pen;
};

// The pen is handed over in place, so after the call drawing.pen is where the commands left it,
// even when they failed part of the way.
Drawing draw(std::string_view commands, Pen start = {})
{
    Drawing drawing{false, {}, start};
    drawing.ok = runDraw(commands, drawing.pen, kStartColour, [&](int x, int y, std::uint8_t colour) {
        drawing.pixels.push_back({x, y, colour});
    });
    return drawing;
}

TEST(RunDraw, TheTitleOutlineClosesOnItsCorner)
{
    // The pen jumps to (1,1) without drawing, then goes down to (1,451), right to (601,451), up to
    // (601,1) and left back to (1,1).
    const Drawing drawing = draw("bm1,1c12d450r600u450l600");
    ASSERT_TRUE(drawing.ok);
    // Compared as sets because each corner is plotted twice, once by each line that meets there:
    // 2104 plotted pixels make 2100 different ones.
    std::set<Pixel> outline;
    for (int x = 1; x <= 601; ++x) {
        outline.insert({x, 1, 12});
        outline.insert({x, 451, 12});
    }
    for (int y = 1; y <= 451; ++y) {
        outline.insert({1, y, 12});
        outline.insert({601, y, 12});
    }
    EXPECT_EQ(std::set<Pixel>(drawing.pixels.begin(), drawing.pixels.end()), outline);
    // Four lines of n + 1 pixels each.
    EXPECT_EQ(drawing.pixels.size(), 451u + 601u + 451u + 601u);
    EXPECT_EQ(drawing.pen.x, 1);
    EXPECT_EQ(drawing.pen.y, 1);
}

// The pixels and the end of the pen are expected for failing commands too, since they tell how far
// the drawing got.
struct DrawCase {
    std::string commands;
    Pen start;
    bool ok;
    std::vector<Pixel> pixels;
    Pen end;
};

TEST(RunDraw, CarriesOutEachCommand)
{
    // Letters work in either case and blanks are ignored. A line plots both its ends, so "r1;d1"
    // plots (1,0) twice. B suppresses drawing and N brings the pen back, each for one move.
    // Lengths and positions reach up to 100000 either way: a pen may stand exactly there, but the
    // next step outwards fails and leaves it in place.
    const DrawCase cases[] = {
        {"r2", {}, true, {{0, 0, 7}, {1, 0, 7}, {2, 0, 7}}, {2, 0}},
        {"R0", {}, true, {{0, 0, 7}}, {0, 0}},
        {"u", {}, true, {{0, 0, 7}, {0, -1, 7}}, {0, -1}}, // a missing length is 1
        {"d2", {5, 5}, true, {{5, 5, 7}, {5, 6, 7}, {5, 7, 7}}, {5, 7}},
        {"l1", {5, 5}, true, {{5, 5, 7}, {4, 5, 7}}, {4, 5}},
        {"e2", {}, true, {{0, 0, 7}, {1, -1, 7}, {2, -2, 7}}, {2, -2}},
        {"F1", {}, true, {{0, 0, 7}, {1, 1, 7}}, {1, 1}},
        {"g1", {}, true, {{0, 0, 7}, {-1, 1, 7}}, {-1, 1}},
        {"h1", {}, true, {{0, 0, 7}, {-1, -1, 7}}, {-1, -1}},
        {"c3r1", {}, true, {{0, 0, 3}, {1, 0, 3}}, {1, 0}},
        {"C 15 R 1", {}, true, {{0, 0, 15}, {1, 0, 15}}, {1, 0}},
        {"r1;d1", {}, true, {{0, 0, 7}, {1, 0, 7}, {1, 0, 7}, {1, 1, 7}}, {1, 1}},
        {"br3", {}, true, {}, {3, 0}},
        {"br1r1", {}, true, {{1, 0, 7}, {2, 0, 7}}, {2, 0}}, // B counts for one move
        {"nr2", {}, true, {{0, 0, 7}, {1, 0, 7}, {2, 0, 7}}, {0, 0}},
        {"nr1d1", {}, true, {{0, 0, 7}, {1, 0, 7}, {0, 0, 7}, {0, 1, 7}}, {0, 1}},
        {"bnr5", {2, 2}, true, {}, {2, 2}},
        {"bc2r1", {}, true, {}, {1, 0}}, // a colour between B and its move
        {"m3,3", {}, true, {{0, 0, 7}, {1, 1, 7}, {2, 2, 7}, {3, 3, 7}}, {3, 3}},
        {"bm5,5", {}, true, {}, {5, 5}},
        {"bm 5 , 5", {}, true, {}, {5, 5}},
        {"bm0,-3", {9, 9}, true, {}, {0, -3}},              // absolute: y may be negative
        {"m+2,-2", {5, 5}, true, {{5, 5, 7}, {6, 4, 7}, {7, 3, 7}}, {7, 3}},
        {"m-2,0", {5, 5}, true, {{5, 5, 7}, {4, 5, 7}, {3, 5, 7}}, {3, 5}},
        {"bm+0,+4", {5, 5}, true, {}, {5, 9}},
        {"nm4,0", {}, true, {{0, 0, 7}, {1, 0, 7}, {2, 0, 7}, {3, 0, 7}, {4, 0, 7}}, {0, 0}},
        {"", {3, 4}, true, {}, {3, 4}},
        {"b", {3, 4}, true, {}, {3, 4}},
        {"r" + std::string(100000, '0') + "1", {}, true, {{0, 0, 7}, {1, 0, 7}}, {1, 0}}, // leading zeros are cheap
        // Not in the language; what was drawn before the fault stays.
        {"x", {}, false, {}, {}},
        {"r1x", {}, false, {{0, 0, 7}, {1, 0, 7}}, {1, 0}},
        {"a1", {}, false, {}, {}},
        {"s4", {}, false, {}, {}},
        {"p1,1", {}, false, {}, {}},
        {"r1,", {}, false, {{0, 0, 7}, {1, 0, 7}}, {1, 0}},
        {"u-5", {}, false, {{0, 0, 7}, {0, -1, 7}}, {0, -1}}, // "u" is "u1"; "-" no command
        {"c", {}, false, {}, {}},
        {"cr1", {}, false, {}, {}},
        {"c256", {}, false, {}, {}},
        {"m1", {}, false, {}, {}},
        {"m1,", {}, false, {}, {}},
        {"m,1", {}, false, {}, {}},
        {"m+", {}, false, {}, {}},
        {"r100001", {}, false, {}, {}},
        {"r99999999999999999999", {}, false, {}, {}},
        {"bm100000,0br1", {}, false, {}, {100000, 0}},
        {"bm+100000,0bm+1,0", {}, false, {}, {100000, 0}},
        {"bm-100000,-100000bh1", {}, false, {}, {-100000, -100000}},
        {"br1", {100001, 0}, false, {}, {100001, 0}}, // a pen out of reach
    };
    for (const DrawCase& c : cases) {
        // The trace is cut to 30 characters because one case is a command of 100002.
        SCOPED_TRACE(c.commands.substr(0, 30));
        const Drawing drawing = draw(c.commands, c.start);
        EXPECT_EQ(drawing.ok, c.ok);
        EXPECT_EQ(drawing.pixels, c.pixels);
        EXPECT_EQ(drawing.pen.x, c.end.x);
        EXPECT_EQ(drawing.pen.y, c.end.y);
    }
}

TEST(RunDraw, ASlantedMoveJoinsItsEndsWithOnePixelAStep)
{
    const Drawing drawing = draw("m6,3", {0, 0});
    ASSERT_TRUE(drawing.ok);
    ASSERT_EQ(drawing.pixels.size(), 7u);
    EXPECT_EQ(drawing.pixels.front(), (Pixel{0, 0, 7}));
    EXPECT_EQ(drawing.pixels.back(), (Pixel{6, 3, 7}));
    // The true line is y = x / 2, so a pixel at x = 3 may have y = 1 or 2: either way 2y differs
    // from x by 1, which is half a pixel.
    for (std::size_t i = 1; i < drawing.pixels.size(); ++i) {
        EXPECT_EQ(drawing.pixels[i].x, drawing.pixels[i - 1].x + 1);
        EXPECT_GE(drawing.pixels[i].y - drawing.pixels[i - 1].y, 0);
        EXPECT_LE(drawing.pixels[i].y - drawing.pixels[i - 1].y, 1);
        // Every pixel lies within half a pixel of the true line.
        EXPECT_LE(std::abs(2 * drawing.pixels[i].y - drawing.pixels[i].x), 1);
    }
}

} // namespace
} // namespace rqpa
