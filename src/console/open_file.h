#pragma once
// A file the console has open. Inside the console only.

#include "console/console.h"
#include "console/file_replacement.h"
#include "console/text_file.h"

#include <cstdio>
#include <optional>
#include <string>

namespace rqpa {

struct Console::OpenFile {
    enum class Kind { Input, Output };

    Kind kind = Kind::Input;
    std::FILE* file = nullptr; // input
    std::optional<FieldReader> reader;
    std::string lines;           // output: the new contents, put in place at the close
    FileReplacement replacement; // output

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

} // namespace rqpa
