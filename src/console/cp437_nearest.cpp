// The nearest character of the set by the C library's transliteration.
// The page's C library has no transliteration tables: it takes a table made
// from this one on the build machine (tools/make_nearest_table.cpp) instead.

#include "console/cp437.h"

#include <array>
#include <clocale>
#include <iconv.h>
#include <locale.h>

namespace rqpa {

std::uint8_t cp437Nearest(char32_t character)
{
    // The C library transliterates by the tables of a locale; the plain C
    // locale has almost none, so a UTF-8 one is asked, only for this call.
    // The target is ASCII, so the result is in the set whatever it holds.
    struct Transliterator {
        locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        iconv_t converter = ::iconv_open("ASCII//TRANSLIT", "UTF-32LE");
        ~Transliterator()
        {
            if (converter != reinterpret_cast<iconv_t>(-1)) {
                ::iconv_close(converter);
            }
            if (locale != locale_t{}) {
                ::freelocale(locale);
            }
        }
    };
    static Transliterator transliterator;
    if (transliterator.locale == locale_t{} || transliterator.converter == reinterpret_cast<iconv_t>(-1)) {
        return '?';
    }
    std::array<unsigned char, 4> in = {
        static_cast<unsigned char>(character), static_cast<unsigned char>(character >> 8),
        static_cast<unsigned char>(character >> 16), static_cast<unsigned char>(character >> 24)};
    std::array<char, 16> out{};
    char* inAt = reinterpret_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const locale_t previous = ::uselocale(transliterator.locale);
    const std::size_t result = ::iconv(transliterator.converter, &inAt, &inLeft, &outAt, &outLeft);
    ::iconv(transliterator.converter, nullptr, nullptr, nullptr, nullptr);
    ::uselocale(previous);
    const bool one = result != static_cast<std::size_t>(-1) && inLeft == 0 && outAt == out.data() + 1;
    if (!one || out[0] < 32 || out[0] >= 127) {
        return '?';
    }
    return static_cast<std::uint8_t>(out[0]);
}

} // namespace rqpa
