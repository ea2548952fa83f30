// Builds the glyphs of the window and the page from the console fonts
// installed on the build machine, so the program needs no font file when it
// runs.
//
//   make_console_font OUTPUT.cpp --height 16 FONT... --height 8 FONT...
//
// Each FONT is a PSF1 file, gzipped or not, with a Unicode table. For every
// byte of the character set the glyph of its Unicode character is taken from
// the first font that has a glyph of its own for it; a glyph that a font
// shares with another character of the set (a single line standing in for a
// double one, an arrow for a triangle) is used only when no font has better.
// The few characters that no font has are looked up under a look-alike
// character, made from a related glyph or drawn here, and so are the 8-row
// Greek letters, which the 8-row fonts have wrong. The program prints a list
// of every glyph not taken as it is from a font. The output defines
// consoleFont() for console/devices/picture/console_font.h.

#include "console/cp437.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rqpa::cp437ToUnicode;

using Bitmap = std::vector<std::uint8_t>; // one byte a row, bit 7 leftmost

struct PsfFont {
    std::string name; // the file name without its extensions
    int height = 0;
    std::vector<Bitmap> glyphs;
    std::map<char32_t, int> glyphOf;         // first glyph of each character
    std::vector<std::set<char32_t>> charsOf; // characters of each glyph
};

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path)
{
    gzFile file = gzopen(path.c_str(), "rb"); // reads plain files as they are
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 16384> buffer{};
    for (;;) {
        const int got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            gzclose(file);
            throw std::runtime_error("cannot decompress " + path.string());
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    gzclose(file);
    return bytes;
}

std::string fontName(const std::filesystem::path& path)
{
    std::string name = path.filename().string();
    for (const std::string_view suffix : {".gz", ".psf", ".psfu"}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.erase(name.size() - suffix.size());
        }
    }
    return name;
}

// PSF1: magic 36 04, a mode byte (bit 0: 512 glyphs, bit 1: a Unicode table
// follows, bit 2: the table has sequences), the glyph height; 8 pixels wide.
// The table lists each glyph's characters as little-endian 16-bit codes,
// FFFE before sequences of several codes, FFFF after the glyph's list.
PsfFont readPsf1(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
        throw std::runtime_error(path.string() + " is not a PSF1 font");
    }
    const int mode = bytes[2];
    PsfFont font;
    font.name = fontName(path);
    font.height = bytes[3];
    const int count = (mode & 1) != 0 ? 512 : 256;
    const std::size_t glyphBytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(font.height);
    if ((mode & 2) == 0) {
        throw std::runtime_error(path.string() + " has no Unicode table");
    }
    if (bytes.size() < 4 + glyphBytes) {
        throw std::runtime_error(path.string() + " is cut short");
    }
    for (int glyph = 0; glyph < count; ++glyph) {
        const auto first = bytes.begin() + 4 + glyph * font.height;
        font.glyphs.emplace_back(first, first + font.height);
    }
    font.charsOf.resize(static_cast<std::size_t>(count));
    std::size_t at = 4 + glyphBytes;
    int glyph = 0;
    bool inSequences = false;
    while (glyph < count && at + 1 < bytes.size()) {
        const auto code = static_cast<char32_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        if (code == 0xFFFF) {
            ++glyph;
            inSequences = false;
        } else if (code == 0xFFFE) {
            inSequences = true; // combining sequences: not single characters
        } else if (!inSequences) {
            font.glyphOf.emplace(code, glyph);
            font.charsOf[static_cast<std::size_t>(glyph)].insert(code);
        }
    }
    return font;
}

// The characters of the set that have a glyph: every byte but the blanks.
std::set<char32_t> characterSet()
{
    std::set<char32_t> characters;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        if (character != U' ') {
            characters.insert(character);
        }
    }
    return characters;
}

struct Found {
    Bitmap bitmap;
    std::string origin;
};

// The glyph of `character` in `font`, and whether it is the font's own for it
// (not shared with another character of the set).
std::optional<std::pair<Bitmap, bool>> glyphIn(const PsfFont& font, char32_t character,
                                               const std::set<char32_t>& set)
{
    const auto found = font.glyphOf.find(character);
    if (found == font.glyphOf.end()) {
        return std::nullopt;
    }
    bool own = true;
    for (const char32_t other : font.charsOf[static_cast<std::size_t>(found->second)]) {
        if (other != character && set.contains(other)) {
            own = false;
        }
    }
    return std::make_pair(font.glyphs[static_cast<std::size_t>(found->second)], own);
}

std::optional<Found> fromFonts(const std::vector<PsfFont>& fonts, char32_t character,
                               const std::set<char32_t>& set, bool ownOnly, std::string_view note)
{
    for (const PsfFont& font : fonts) {
        if (auto glyph = glyphIn(font, character, set); glyph && (glyph->second || !ownOnly)) {
            std::string origin = font.name;
            if (!note.empty()) {
                origin += " ";
                origin += note;
            }
            if (!glyph->second) {
                origin += " (shared with a look-alike)";
            }
            return Found{glyph->first, origin};
        }
    }
    return std::nullopt;
}

// Characters that some fonts name by a look-alike: the pointers of bytes 16
// and 17 are the fonts' solid triangles.
std::optional<char32_t> lookAlike(char32_t character)
{
    switch (character) {
    case U'\u25BA':
        return U'\u25B6';
    case U'\u25C4':
        return U'\u25C0';
    default:
        return std::nullopt;
    }
}

Bitmap rows(std::initializer_list<std::string_view> pattern)
{
    Bitmap bitmap;
    for (const std::string_view row : pattern) {
        std::uint8_t bits = 0;
        for (std::size_t x = 0; x < 8 && x < row.size(); ++x) {
            if (row[x] == '#') {
                bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
            }
        }
        bitmap.push_back(bits);
    }
    return bitmap;
}

// Glyphs 8 rows high drawn here, in the style of the 8-row fonts (strokes two
// pixels wide, the last column free): the four that no 8-row font has, and
// the Greek letters of the set, whose places in Debian's 8-row VGA fonts hold
// the shapes of other characters (pi shows the identity sign, sigma the
// less-or-equal sign, and so on).
std::optional<Bitmap> drawnGlyph(char32_t character, int height)
{
    if (height != 8) {
        return std::nullopt;
    }
    switch (character) {
    case U'\u03B1': // alpha
        return rows({"........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.", "........"});
    case U'\u0393': // Gamma
        return rows({"#######.", "##...##.", "##......", "##......", "##......", "##......", "##......", "........"});
    case U'\u03C0': // pi
        return rows({"........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"});
    case U'\u03A3': // Sigma
        return rows({"#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.", "........"});
    case U'\u03C3': // sigma
        return rows({"........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"});
    case U'\u03C4': // tau
        return rows({"........", ".######.", "##.##...", "...##...", "...##...", "...##...", "...###..", "........"});
    case U'\u03A6': // Phi
        return rows({"######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....", "######.."});
    case U'\u0398': // Theta
        return rows({"..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"});
    case U'\u03A9': // Omega
        return rows({"..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"});
    case U'\u03B4': // delta
        return rows({"..####..", ".##.....", "..##....", ".#####..", "##..##..", "##..##..", ".####...", "........"});
    case U'\u03C6': // phi, the slashed circle of the set
        return rows({"......##", ".....##.", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....", "##......"});
    case U'\u03B5': // epsilon
        return rows({"..####..", ".##.....", "##......", "######..", "##......", ".##.....", "..####..", "........"});
    case U'\u20A7': // peseta sign, "Pts"
        return rows({"####....", "##.##...", "##.##.#.", "####.###", "##....#.", "##....#.", "##.....#", "........"});
    case U'\u221E': // infinity
        return rows({"........", "........", ".###.##.", "##.##.##", "##.##.##", ".##.###.", "........", "........"});
    case U'\u2229': // intersection
        return rows({"........", "..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "........"});
    case U'\u2261': // identical to
        return rows({"........", "#######.", "........", "#######.", "........", "#######.", "........", "........"});
    default:
        return std::nullopt;
    }
}

// The reversed not sign is the font's own not sign turned round, within the
// seven columns a glyph uses.
std::optional<Bitmap> mirroredNotSign(const std::vector<PsfFont>& fonts, const std::set<char32_t>& set)
{
    const auto notSign = fromFonts(fonts, U'\u00AC', set, true, "");
    if (!notSign) {
        return std::nullopt;
    }
    Bitmap mirrored;
    for (const std::uint8_t row : notSign->bitmap) {
        std::uint8_t bits = 0;
        for (int x = 0; x < 7; ++x) {
            if ((row & (0x80 >> x)) != 0) {
                bits = static_cast<std::uint8_t>(bits | (0x80 >> (6 - x)));
            }
        }
        mirrored.push_back(bits);
    }
    return mirrored;
}

Found glyphFor(std::uint8_t byte, int height, const std::vector<PsfFont>& fonts, const std::set<char32_t>& set)
{
    const char32_t character = cp437ToUnicode(byte);
    if (character == U' ') {
        return {Bitmap(static_cast<std::size_t>(height), 0), "blank"};
    }
    if (auto drawn = drawnGlyph(character, height)) {
        return {*drawn, "drawn by the font generator"};
    }
    if (auto found = fromFonts(fonts, character, set, true, "")) {
        return *found;
    }
    const std::optional<char32_t> alike = lookAlike(character);
    if (alike) {
        if (auto found = fromFonts(fonts, *alike, set, true, "(look-alike character)")) {
            return *found;
        }
    }
    if (character == U'\u2310') {
        if (auto mirrored = mirroredNotSign(fonts, set)) {
            return {*mirrored, "the not sign turned round"};
        }
    }
    if (auto found = fromFonts(fonts, character, set, false, "")) {
        return *found;
    }
    if (alike) {
        if (auto found = fromFonts(fonts, *alike, set, false, "(look-alike character)")) {
            return *found;
        }
    }
    throw std::runtime_error("no glyph for byte " + std::to_string(byte) + " in the " + std::to_string(height) +
                             "-row fonts");
}

std::string hexByte(unsigned value)
{
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    return std::string{"0x"} + kDigits[(value >> 4) & 15] + kDigits[value & 15];
}

std::string codePoint(char32_t character)
{
    std::ostringstream text;
    text << "U+" << std::uppercase << std::hex;
    text.width(4);
    text.fill('0');
    text << static_cast<unsigned>(character);
    return text.str();
}

struct Face {
    int height = 0;
    std::vector<PsfFont> fonts;
};

void writeFace(std::ostream& out, const Face& face, const std::set<char32_t>& set, std::ostream& report)
{
    const std::string suffix = "8x" + std::to_string(face.height);
    std::vector<std::string> origins;
    out << "constexpr std::array<std::uint8_t, " << 256 * face.height << "> kBitmaps" << suffix << " = {\n";
    for (int byte = 0; byte < 256; ++byte) {
        const Found found = glyphFor(static_cast<std::uint8_t>(byte), face.height, face.fonts, set);
        if (found.bitmap.size() != static_cast<std::size_t>(face.height)) {
            throw std::runtime_error("a glyph of the wrong height for byte " + std::to_string(byte));
        }
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        out << "    // " << hexByte(static_cast<unsigned>(byte)) << " " << codePoint(character) << " "
            << found.origin << "\n    ";
        for (std::size_t row = 0; row < found.bitmap.size(); ++row) {
            out << (row == 0 ? "" : " ") << hexByte(found.bitmap[row]) << ",";
        }
        out << "\n";
        if (found.origin.find(' ') != std::string::npos && found.origin != "blank") {
            report << "  8x" << face.height << " byte " << byte << " " << codePoint(character) << ": "
                   << found.origin << "\n";
        }
        origins.push_back(found.origin);
    }
    out << "};\n\n";
    out << "constexpr std::array<std::string_view, 256> kOrigins" << suffix << " = {\n";
    for (const std::string& origin : origins) {
        out << "    \"" << origin << "\",\n";
    }
    out << "};\n\n";
}

void writeSource(const std::filesystem::path& output, const std::vector<Face>& faces, std::ostream& report)
{
    const std::set<char32_t> set = characterSet();
    std::ostringstream out;
    out << "// Made by tools/make_console_font.cpp from the console fonts of the build\n"
           "// machine:";
    for (const Face& face : faces) {
        out << "\n//   8x" << face.height << ":";
        for (const PsfFont& font : face.fonts) {
            out << " " << font.name;
        }
    }
    out << "\n// Each glyph is commented with its byte, its character and where it came\n"
           "// from. Not to be edited by hand.\n\n"
           "#include \"console/devices/picture/console_font.h\"\n\n"
           "#include <array>\n\n"
           "namespace rqpa {\nnamespace {\n\n";
    for (const Face& face : faces) {
        writeFace(out, face, set, report);
    }
    out << "} // namespace\n\n"
           "ConsoleFont consoleFont(GlyphHeight height)\n{\n"
           "    switch (height) {\n"
           "    case GlyphHeight::Eight:\n"
           "        return ConsoleFont{8, kBitmaps8x8, kOrigins8x8};\n"
           "    case GlyphHeight::Sixteen:\n"
           "        break;\n"
           "    }\n"
           "    return ConsoleFont{16, kBitmaps8x16, kOrigins8x16};\n"
           "}\n\n"
           "} // namespace rqpa\n";

    // Written whole or not at all, so a failed run leaves no half table.
    const std::filesystem::path temporary = output.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        file.flush();
        if (!file) {
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, output);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc < 2) {
            throw std::runtime_error("usage: make_console_font OUTPUT.cpp --height 16 FONT... --height 8 FONT...");
        }
        const std::filesystem::path output = argv[1];
        std::vector<Face> faces;
        for (int i = 2; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--height") {
                if (i + 1 >= argc) {
                    throw std::runtime_error("--height needs a number");
                }
                faces.push_back(Face{std::atoi(argv[++i]), {}});
            } else if (faces.empty()) {
                throw std::runtime_error("a font before any --height");
            } else {
                PsfFont font = readPsf1(argument);
                if (font.height != faces.back().height) {
                    throw std::runtime_error(std::string(argument) + " has glyphs " + std::to_string(font.height) +
                                             " rows high, not " + std::to_string(faces.back().height));
                }
                faces.back().fonts.push_back(std::move(font));
            }
        }
        std::set<int> heights;
        for (const Face& face : faces) {
            if (face.fonts.empty()) {
                throw std::runtime_error("no font for the glyphs " + std::to_string(face.height) + " rows high");
            }
            heights.insert(face.height);
        }
        if (heights != std::set<int>{8, 16} || faces.size() != 2) {
            throw std::runtime_error("expected fonts for the heights 8 and 16, once each");
        }
        std::ostringstream report;
        writeSource(output, faces, report);
        if (!report.str().empty()) {
            std::fprintf(stdout, "Console font glyphs not taken as they are from a font:\n%s", report.str().c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_console_font: %s\n", error.what());
        return 1;
    }
}
