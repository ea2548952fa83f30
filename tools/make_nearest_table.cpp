// Writes the page's cp437Nearest: the build machine's transliteration of
// every Unicode character to its nearest byte of the set, as a table. The
// page's C library has no transliteration tables of its own, and the ones
// it carries for other character sets are dead weight in the page; this
// table holds only the characters that have a nearest byte.
//   make_nearest_table OUTPUT.cpp

#include "console/cp437.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Entry {
    char32_t character;
    std::uint8_t nearest;
};

std::string escaped(std::uint8_t byte)
{
    if (byte == '"' || byte == '\\') {
        return std::string("\\") + static_cast<char>(byte);
    }
    if (byte == '?') {
        return "\\?"; // no trigraph
    }
    return std::string(1, static_cast<char>(byte));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_nearest_table OUTPUT.cpp\n");
        return 2;
    }
    std::vector<Entry> entries;
    for (char32_t character = 0; character <= 0x10FFFF; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) {
            continue; // surrogates are no characters
        }
        const std::uint8_t nearest = rqpa::cp437Nearest(character);
        if (nearest != '?' || character == U'?') {
            entries.push_back({character, nearest});
        }
    }
    // A machine without the tables (no UTF-8 locale) would make a page
    // that knows no nearest character: refuse rather than ship it.
    if (rqpa::cp437Nearest(U'\u0141') != 'L') {
        std::fprintf(stderr, "make_nearest_table: this machine's C library does not transliterate "
                             "(is the C.UTF-8 locale installed?)\n");
        return 1;
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/make_nearest_table.cpp from the build machine's C library.\n"
                      "#include \"console/cp437.h\"\n\n#include <algorithm>\n#include <array>\n\n"
                      "namespace rqpa {\nnamespace {\n\n");
    std::fprintf(out, "constexpr std::array<char32_t, %zu> kCharacters = {", entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::fprintf(out, "%s0x%X,", i % 12 == 0 ? "\n    " : " ", static_cast<unsigned>(entries[i].character));
    }
    std::fprintf(out, "\n};\n\n// Each character's nearest byte, in the same order.\nconstexpr char kNearest[] =");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % 64 == 0) {
            std::fprintf(out, "\n    \"");
        }
        std::fprintf(out, "%s", escaped(entries[i].nearest).c_str());
        if (i % 64 == 63 || i + 1 == entries.size()) {
            std::fprintf(out, "\"");
        }
    }
    std::fprintf(out, ";\nstatic_assert(sizeof(kNearest) == kCharacters.size() + 1);\n\n} // namespace\n\n"
                      "std::uint8_t cp437Nearest(char32_t character)\n{\n"
                      "    const auto found = std::lower_bound(kCharacters.begin(), kCharacters.end(), character);\n"
                      "    if (found == kCharacters.end() || *found != character) {\n        return '?';\n    }\n"
                      "    return static_cast<std::uint8_t>(kNearest[found - kCharacters.begin()]);\n}\n\n"
                      "} // namespace rqpa\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
