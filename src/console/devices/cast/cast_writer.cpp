/*
 * Turns the chunks of bytes sent to a terminal into a header line and one JSON event a line,
 * written to a FILE that is never closed here. The constructor writes the header, so it stands
 * before every event. output cuts each chunk after its last whole UTF-8 character and keeps the
 * rest in held_ for the next call; finish writes what is still held then. A failed write stops
 * nothing: it sets failed_, which finish alone reports.
 */
#include "console/devices/cast/cast_writer.h"

#include <array>

namespace rqpa {
namespace {

// The length of the UTF-8 sequence that starts with `lead`, or 0 when no
// sequence starts with it.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 could begin only overlong forms, and leads above F4 only values past U+10FFFF, so
    // they count as no lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes at the end of `bytes` begin a sequence they do not finish.
std::size_t unfinishedTail(std::string_view bytes)
{
    // A sequence has at most four bytes, so an unfinished one leaves at most three at the end. The
    // last byte that is no continuation decides: after E2 82, E2 is found at 2 back and wants 3,
    // so 2 bytes are held.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (!continues(byte)) {
            const std::size_t length = sequenceLength(byte);
            return length > back ? back : 0;
        }
    }
    return 0;
}

void appendEscaped(std::string& text, unsigned value)
{
    std::array<char, 8> escaped{};
    std::snprintf(escaped.data(), escaped.size(), "\\u%04x", value);
    text += escaped.data();
}

} // namespace

std::string jsonString(std::string_view bytes)
{
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            appendEscaped(text, byte);
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(byte);
        bool whole = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = continues(static_cast<unsigned char>(bytes[i + k]));
        }
        if (!whole) {
            appendEscaped(text, byte);
            ++i;
            continue;
        }
        text.append(bytes.substr(i, length));
        i += length;
    }
    text += '"';
    return text;
}

CastWriter::CastWriter(std::FILE* file, int columns, int rows, std::time_t startedAt, bool flushEach)
    : file_(file), flushEach_(flushEach)
{
    write("{\"version\": 2, \"width\": " + std::to_string(columns) + ", \"height\": " + std::to_string(rows) +
          ", \"timestamp\": " + std::to_string(static_cast<long long>(startedAt)) +
          ", \"title\": \"rqpa\", \"env\": {\"TERM\": \"xterm-256color\"}}\n");
}

void CastWriter::output(Duration at, std::string_view bytes)
{
    std::string whole = std::move(held_);
    whole.append(bytes);
    const std::size_t tail = unfinishedTail(whole);
    // Also gives held_ a definite value again after the move above.
    held_ = whole.substr(whole.size() - tail);
    whole.resize(whole.size() - tail);
    if (!whole.empty()) {
        writeEvent(at, whole);
    }
}

void CastWriter::writeEvent(Duration at, std::string_view whole)
{
    // Kept for finish, which is given no time and writes a leftover at the last event's.
    last_ = at;
    // Split as integers, so the fraction keeps its leading zeros: 2050000 microseconds give
    // 2.050000.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at).count();
    std::array<char, 32> time{};
    std::snprintf(time.data(), time.size(), "[%lld.%06lld, \"o\", ", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    line_ = time.data();
    line_ += jsonString(whole);
    line_ += "]\n";
    write(line_);
}

void CastWriter::write(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
    if (flushEach_ && std::fflush(file_) != 0) {
        failed_ = true;
    }
}

bool CastWriter::finish()
{
    if (!held_.empty()) {
        // A character never finished: its bytes, each escaped.
        const std::string rest = std::move(held_);
        held_.clear();
        writeEvent(last_, rest);
    }
    if (std::fflush(file_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

} // namespace rqpa
