/*
 * Writes small files byte by byte and checks what FieldReader gives for them, read after read.
 * Each case lists its expected fields in order, and the type held by a field decides whether a
 * text or a number is asked for, so the same bytes can be tried both ways. One reader serves a
 * whole case, which means that a read leaving the position wrong shows up in the fields after it.
 * A second test does the same with fields far longer than the reader keeps.
 */
#include "console/text_file.h"

#include "support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rqpa {
namespace {

using namespace std::string_literals;

// What one read should give: a text, a number, or the end of the file for a
// text or a number field.
struct TextEnd {};
struct NumberEnd {};
using Field = std::variant<std::string, double, TextEnd, NumberEnd>;

// The fields steer the reads as well as judge them: "12-23-2026" is expected whole where a string
// stands, and as 12.0 where a double stands, with the rest of that field skipped.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<Field> fields;
};

class FieldReaderTest : public ::testing::Test {
protected:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

    // Binary mode hands the reader CR, LF and byte 26 exactly as the case wrote them, on platforms
    // whose text mode would alter them too. Every case uses the same file name.
    File open(const std::string& bytes)
    {
        folder_.write("fields.txt", bytes);
        File file(std::fopen((folder_.path() / "fields.txt").c_str(), "rb"), &std::fclose);
        // ASSERT_NE cannot be used in a function that returns a value, so the caller repeats the
        // check and stops there.
        EXPECT_NE(file, nullptr);
        return file;
    }

    void expectFields(const FileCase& c)
    {
        SCOPED_TRACE(c.name);
        // Declared before the reader, which works on the raw pointer, so the file closes last. It
        // is closed by the time the next case writes fields.txt again.
        const File file = open(c.bytes);
        ASSERT_NE(file, nullptr);
        FieldReader reader(file.get());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i + 1));
            const Field& field = c.fields[i];
            if (const auto* text = std::get_if<std::string>(&field)) {
                const auto read = reader.readText();
                // Guards the dereference below. A failure leaves only this case, and the loop in
                // the test goes on to the next one.
                ASSERT_TRUE(read.has_value());
                EXPECT_EQ(*read, *text);
            } else if (const auto* number = std::get_if<double>(&field)) {
                const auto read = reader.readNumber();
                ASSERT_TRUE(read.has_value());
                // Exact comparison is intended: 1e39 is beyond the range of float, so a value that
                // had passed through one would fail here.
                EXPECT_EQ(*read, *number);
            } else if (std::holds_alternative<TextEnd>(field)) {
                // The end can be met repeatedly: the row where byte 26 ends the file asks for two
                // texts and then a number, and gets nothing each time. An empty line differs,
                // giving "" or 0.
                EXPECT_FALSE(reader.readText().has_value());
            } else {
                EXPECT_FALSE(reader.readNumber().has_value());
            }
        }
    }

private:
    test::TempFolder folder_;
};

TEST_F(FieldReaderTest, ReadsFieldsByTheRules)
{
    // The s suffix on the NUL row keeps the literal's full length; without it the bytes would stop
    // after "A".
    const FileCase cases[] = {
        {"a score record", "Ann\r\nTusk Varga\r\n12-23-2026\r\n 3 \r\n",
         {"Ann"s, "Tusk Varga"s, "12-23-2026"s, 3.0, TextEnd{}, NumberEnd{}}},
        {"a name with a comma splits", "A, B\r\nTusk Varga\r\n12-23-2026\r\n 3 \r\n",
         {"A"s, "B"s, "Tusk Varga"s, 12.0, 3.0, TextEnd{}}},
        {"a date as a number gives its month", "07-04-1999\r\n", {7.0, NumberEnd{}}},
        {"empty lines", "\r\n\r\n", {""s, 0.0, TextEnd{}}},
        {"a line of blanks", "   \r\nB\r\n", {""s, "B"s}},
        {"a last line without a line end", "Ann\r\nB\r\nC\r\n 5", {"Ann"s, "B"s, "C"s, 5.0, NumberEnd{}}},
        {"a last text without a line end", "Ann", {"Ann"s, TextEnd{}}},
        {"lone CR and LF end lines", "a\nb\rc\r\nd", {"a"s, "b"s, "c"s, "d"s}},
        {"LF CR is two line ends", "a\n\rb", {"a"s, ""s, "b"s}},
        {"outer blanks dropped", " \t Ann \t \r\n", {"Ann"s, TextEnd{}}},
        {"commas split a line", "a,b , c,\r\nd", {"a"s, "b"s, "c"s, ""s, "d"s}},
        {"a quoted text keeps commas and blanks", "\"  x, y  \"\r\nz", {"  x, y  "s, "z"s}},
        {"after a quote, the rest up to a comma is skipped", "\"x\" junk,next\r\n", {"x"s, "next"s}},
        {"after a quote, the rest of the line is skipped", "\"x\" junk\r\nnext", {"x"s, "next"s}},
        {"a quote without its end stops at the line end", "\"abc\r\nd", {"abc"s, "d"s}},
        {"a quote inside a text is a character", "ab\"c\r\n", {"ab\"c"s}},
        {"numbers end at a blank", "3 4\r\n", {3.0, 4.0, NumberEnd{}}},
        {"number, blanks, comma", " 3 , 4\r\n", {3.0, 4.0}},
        {"a number is the start of its field", "7x,8\r\n", {7.0, 8.0}},
        {"no number is 0", "x\r\n\"5\"\r\n", {0.0, 0.0}},
        {"numbers keep their exact value", "1e39,-2.5,.125\r\n", {1e39, -2.5, 0.125, TextEnd{}}},
        {"a number then an empty text", "-2.5,\r\n", {-2.5, ""s, TextEnd{}}},
        {"blanks at the end are the end", "Ann\r\n   ", {"Ann"s, NumberEnd{}}},
        {"NUL is an ordinary byte", "A\0B\r\n\0\r\n"s, {"A\0B"s, "\0"s, TextEnd{}}},
        {"byte 26 ends the file", "Ann\r\n\x1AZed\r\n", {"Ann"s, TextEnd{}, TextEnd{}, NumberEnd{}}},
        {"byte 26 ends a field", "An\x1An\r\n", {"An"s, TextEnd{}}},
        {"byte 26 ends a quoted field", "\"An\x1An\"\r\n", {"An"s, NumberEnd{}}},
        {"an empty file", "", {TextEnd{}, NumberEnd{}}},
    };
    for (const FileCase& c : cases) {
        expectFields(c);
    }
}

TEST_F(FieldReaderTest, AnOverlongFieldIsCappedAndTheRestSkipped)
{
    const std::string huge(10'000'000, 'x');
    // This row holds only while kMaxField is at most 40,000; a larger cap needs a longer text
    // here. The closing quote and the comma lie past the cap and must still be found for "z" to be
    // read next.
    const std::string quoted(40'000, 'y');
    // A 1 with 100,000 zeros, scaled by e-100000, is exactly 1. Dropping digits would give a value
    // near 0, and working out the digits alone as a double would overflow.
    const std::string digits = "1" + std::string(100'000, '0') + "e-100000";
    expectFields({"a 10 MB line", huge + "\r\nnext\r\n",
                  {std::string(FieldReader::kMaxField, 'x'), "next"s, TextEnd{}}});
    expectFields({"a long quoted field", "\"" + quoted + "\",z\r\n",
                  {std::string(FieldReader::kMaxField, 'y'), "z"s}});
    // A number is read whole, however long, without keeping its bytes.
    expectFields({"a 100000-digit number", digits + " 2\r\n", {1.0, 2.0, NumberEnd{}}});
    // Leading blanks do not use up the cap, so the text after them arrives whole.
    expectFields({"10 MB of blanks", std::string(10'000'000, ' ') + "end", {"end"s}});
}

} // namespace
} // namespace rqpa
