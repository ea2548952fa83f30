#pragma once
// A file the console has open. Inside the console only.

#include "console/console.h"
#include "console/text_file.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace rqpa {

struct Console::OpenFile {
    enum class Kind { Input, Output };

    Kind kind = Kind::Input;
    std::FILE* file = nullptr;
    std::optional<FieldReader> reader;
    std::filesystem::path target;    // output: the file being replaced
    std::filesystem::path temporary; // output: the new file until the rename

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!temporary.empty()) {
            // A replacement that did not finish leaves the old file as it was.
            ::unlink(temporary.c_str());
        }
    }
};

} // namespace rqpa
