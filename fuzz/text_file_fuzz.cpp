// The field reader of text files over any file contents. The first byte
// chooses which fields are asked for as texts and which as numbers; the rest
// is the file. Every field must end within the file, hold no line end and
// no end mark, and once the file has ended nothing more may be read.

#include "fuzz_check.h"

#include "console/text_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

using rqpa::fuzz::require;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t kinds = data[0];
    // fmemopen reads from the buffer as it is; it must not be written.
    std::unique_ptr<std::FILE, FileCloser> file(
        fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb"));
    require(file != nullptr, "fmemopen opens the bytes");
    rqpa::FieldReader reader(file.get());

    // Each field takes at least one byte, so the file holds no more fields
    // than bytes; a few more calls show that the end stays the end.
    const std::size_t fileBytes = size - 1;
    std::size_t fields = 0;
    std::size_t pastEnd = 0;
    for (std::size_t call = 0; pastEnd < 3; ++call) {
        const bool text = (kinds >> (call % 8) & 1) == 0;
        bool read = false;
        if (text) {
            const auto field = reader.readText();
            if (field) {
                read = true;
                require(field->size() <= rqpa::FieldReader::kMaxField, "a text field is bounded");
                require(field->size() <= fileBytes, "a text field comes from the file");
                require(field->find_first_of("\r\n\x1a") == std::string::npos,
                        "a text field holds no line end and no end mark");
            }
        } else {
            const auto field = reader.readNumber();
            if (field) {
                read = true;
                require(!std::isnan(*field), "a number field is a number");
            }
        }
        if (read) {
            require(pastEnd == 0, "nothing is read after the end of the file");
            ++fields;
            require(fields <= fileBytes, "every field takes a byte of the file");
        } else {
            ++pastEnd;
        }
    }
    return 0;
}
