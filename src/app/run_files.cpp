/*
 * Carries a run's text out to a file or link and back in. readRunText picks the source and hands
 * links to runOfLink, which undoes runLink's two steps in reverse, base64 first and then zlib.
 * loadRun passes the text on to parseRun. Files and links are both held to kMostRunBytes, so an
 * oversized run comes back as a failure and not as a huge string.
 */
#include "app/run_files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace rqpa {
namespace {

constexpr std::string_view kLinkMark = "#run=";
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64Value(char c)
{
    // The URL-safe alphabet, and the plain one's two letters too.
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    const auto at = kBase64.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Each letter takes six bits, and the 2 or 4 bits left at the end are filled up with zeros on the
// right. The single byte 'M' (77) gives 77 >> 2 = 19, 'T', then its low 2 bits shifted left by 4,
// 16, 'Q'. Bits already used stay in the high part of bits and are masked off.
std::string base64url(std::string_view bytes)
{
    std::string text;
    unsigned bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += kBase64[(bits >> count) & 63];
        }
    }
    if (count > 0) {
        text += kBase64[(bits << (6 - count)) & 63];
    }
    return text;
}

// "TQ" is 19 and 16: 19 * 64 + 16 = 1232, and 1232 >> 4 = 77, 'M'. The bits left over, fewer than
// 8, are dropped.
std::optional<std::string> unbase64(std::string_view text)
{
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Inflates a zlib stream, to kMostRunBytes at most.
std::optional<std::string> inflated(std::string_view packed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> buffer{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    // The size is tested after each append, so text passes the limit by one buffer at most before
    // the loop stops.
    while (result == Z_OK && text.size() <= kMostRunBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        text.append(buffer.data(), buffer.size() - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break; // the stream stops before its end
        }
    }
    inflateEnd(&stream);
    // Z_STREAM_END comes only when the stream is complete and its checksum matches; a cut stream
    // or empty input ends otherwise and is refused.
    if (result != Z_STREAM_END || text.size() > kMostRunBytes) {
        return std::nullopt;
    }
    return text;
}

std::string deflated(std::string_view text)
{
    // The worst-case size goes in, and compress2 puts the real length in its place for the resize
    // below.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    return packed;
}

} // namespace

std::unique_ptr<RunFileSink> RunFileSink::create(const std::string& path, int& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<RunFileSink>(fd);
}

RunFileSink::~RunFileSink()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RunFileSink::append(std::string_view line)
{
    // A write may take part of the line: if 6 of 10 bytes go, the next pass sends the last 4.
    // After a failure later lines are skipped, so failure_ keeps the first error.
    while (failure_ == 0 && !line.empty()) {
        const ssize_t written = ::write(fd_, line.data(), line.size());
        if (written > 0) {
            line.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR) {
            failure_ = errno;
        }
    }
}

std::variant<std::string, RunError> readRunText(const std::string& where)
{
    if (where.find(kLinkMark) != std::string::npos) {
        auto text = runOfLink(where);
        if (!text) {
            return RunError{"the link holds no run the game can read"};
        }
        return std::move(*text);
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // turn it down.
    const int fd = ::open(where.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return RunError{std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return RunError{"not a file a run is kept in"};
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMostRunBytes) {
        ::close(fd);
        return RunError{"the file is too large to be a run"};
    }
    std::string text;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // Saved first, as close may change errno.
            const int error = errno;
            ::close(fd);
            return RunError{std::strerror(error)};
        }
        if (count == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
        // The file can grow after fstat, so the bytes read are counted too.
        if (text.size() > kMostRunBytes) {
            ::close(fd);
            return RunError{"the file is too large to be a run"};
        }
    }
    ::close(fd);
    return text;
}

std::variant<Run, RunError> loadRun(const std::string& where)
{
    auto text = readRunText(where);
    if (auto* error = std::get_if<RunError>(&text)) {
        return std::move(*error);
    }
    return parseRun(std::get<std::string>(text));
}

std::string runLink(std::string_view page, std::string_view text)
{
    return std::string(page) + std::string(kLinkMark) + base64url(deflated(text));
}

std::optional<std::string> runOfLink(std::string_view link)
{
    const auto mark = link.find(kLinkMark);
    if (mark == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view payload = link.substr(mark + kLinkMark.size());
    // The payload ends at the next & or #: "#run=abc&x=1" gives "abc". With neither, npos keeps
    // the rest.
    payload = payload.substr(0, payload.find_first_of("&#"));
    const auto packed = unbase64(payload);
    if (!packed) {
        return std::nullopt;
    }
    return inflated(*packed);
}

} // namespace rqpa
