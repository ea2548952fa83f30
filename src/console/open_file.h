#pragma once
// A file the console has open. Inside the console only.

#include "console/console.h"
#include "console/file_lock.h"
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
    std::string lines; // output: the new contents, put in place at the close
    std::string name;  // output of a replay: the file of RunFiles it replaces
    std::string bytes; // input of a replay: what is read
    std::optional<FileReplacement> replacement; // output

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

// A file this game holds (Console::holdFile).
struct Console::HeldFile {
    std::string name;
    FileLock lock;

    HeldFile(std::string_view held, FileCalls& calls) : name(held), lock(calls) {}
};

} // namespace rqpa
