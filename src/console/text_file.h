#pragma once
// Sequential text files with the console's field rules:
//  1. a field begins after any blanks (spaces, tabs); a line end (CR LF, or
//     a lone CR or LF) ends a field and is taken with it;
//  2. a text field that begins with a double quote runs to the next double
//     quote (or, lacking one, to the line end); the rest of its line up to a
//     comma or the line end is skipped with it. Any other runs to the next
//     comma or line end, trailing blanks dropped; a comma ends the field;
//  3. a number field ends at a comma, a blank or a line end; its value is the
//     number at its start, or 0; blanks and then one comma or line end after
//     it are taken with it;
//  4. byte 26 or the real end of the file ends the file; a field asked for
//     after it is an error. A last line without a line end still reads.
// Every other byte, NUL included, is an ordinary character. Fields are read
// within bounded memory whatever the file holds.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace rqpa {

// Reads fields from an open file, byte by byte through its buffer.
class FieldReader {
public:
    // Longest text a field keeps; the rest of a longer field is skipped.
    static constexpr std::size_t kMaxField = 32767;

    explicit FieldReader(std::FILE* file) : file_(file) {}

    // None when the file has ended before the field.
    std::optional<std::string> readText();
    // The exact decimal value; single precision is the caller's business.
    std::optional<double> readNumber();

private:
    int peek();
    int get();
    bool atEnd();
    void skipBlanks();
    // A line end, if one is next.
    bool takeLineEnd();
    // After a field: blanks, then a comma or a line end, if one is there.
    void endField();

    std::FILE* file_;
    int peeked_ = -2;
    bool ended_ = false;
};

} // namespace rqpa
