/*
 * Splits a file into fields at commas and line ends, looking one byte ahead. All reading goes
 * through peek and get; readText and readNumber each collect one field and leave through endField,
 * which takes the separator, so that successive calls walk through the file field by field.
 */
#include "console/text_file.h"

#include "console/number_format.h"

namespace rqpa {
namespace {

constexpr int kEndOfFileMark = 26;
constexpr int kNothingPeeked = -2;

bool isBlank(int byte) { return byte == ' ' || byte == '\t'; }
bool isLineEnd(int byte) { return byte == '\r' || byte == '\n'; }

} // namespace

int FieldReader::peek()
{
    if (ended_) {
        return EOF;
    }
    if (peeked_ == kNothingPeeked) {
        peeked_ = std::fgetc(file_);
    }
    if (peeked_ == EOF || peeked_ == kEndOfFileMark) {
        // Nothing after the end mark is ever read.
        ended_ = true;
        return EOF;
    }
    return peeked_;
}

int FieldReader::get()
{
    const int byte = peek();
    if (byte != EOF) {
        peeked_ = kNothingPeeked;
    }
    return byte;
}

bool FieldReader::atEnd() { return peek() == EOF; }

void FieldReader::skipBlanks()
{
    while (isBlank(peek())) {
        get();
    }
}

bool FieldReader::takeLineEnd()
{
    const int byte = peek();
    if (byte == '\r') {
        get();
        // CR LF is one line end; an LF left behind would read as an empty field.
        if (peek() == '\n') {
            get();
        }
        return true;
    }
    if (byte == '\n') {
        get();
        return true;
    }
    return false;
}

void FieldReader::endField()
{
    skipBlanks();
    // At most one separator is taken, so 1,,2 has an empty field in the middle. In 12 34 the blank
    // ends the first number, and the next read starts at 34.
    if (peek() == ',') {
        get();
    } else {
        takeLineEnd();
    }
}

std::optional<std::string> FieldReader::readText()
{
    skipBlanks();
    if (atEnd()) {
        return std::nullopt;
    }
    std::string text;
    if (peek() == '"') {
        get();
        for (int byte = peek(); byte != EOF && byte != '"' && !isLineEnd(byte); byte = peek()) {
            // Bytes past kMaxField are read but dropped, so the next field still starts in the
            // right place.
            if (text.size() < kMaxField) {
                text.push_back(static_cast<char>(get()));
            } else {
                get();
            }
        }
        if (peek() == '"') {
            get();
        }
        // Whatever follows the closing quote on its line belongs to no field.
        while (!atEnd() && peek() != ',' && !isLineEnd(peek())) {
            get();
        }
        endField();
        return text;
    }
    for (int byte = peek(); byte != EOF && byte != ',' && !isLineEnd(byte); byte = peek()) {
        if (text.size() < kMaxField) {
            text.push_back(static_cast<char>(get()));
        } else {
            get();
        }
    }
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    endField();
    return text;
}

std::optional<double> FieldReader::readNumber()
{
    skipBlanks();
    if (atEnd()) {
        return std::nullopt;
    }
    NumberScanner scanner;
    bool scanning = true;
    for (int byte = peek(); byte != EOF && byte != ',' && !isBlank(byte) && !isLineEnd(byte); byte = peek()) {
        // After the first refused byte the rest of the field is only skipped: 12abc,5 reads as 12,
        // then 5. A field without a number gives 0, not none.
        scanning = scanning && scanner.take(static_cast<char>(byte));
        get();
    }
    endField();
    return scanner.result().value;
}

} // namespace rqpa
