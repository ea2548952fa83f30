#pragma once
// ncurses as the yardstick of the terminal's frame writer: the same frames
// handed to ncurses (xterm-256color, 30 x 80), which works out its own
// updates, into a temporary file whose growth is its bytes, or into
// /dev/null, as the game's processor time is measured.

#include "console/devices/terminal/terminal_codes.h"
#include "console/devices/terminal/terminal_frame.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace rqpa::bench {

inline constexpr TerminalSize kBenchTerminal{30, 80};

class NcursesWriter {
public:
    explicit NcursesWriter(bool countBytes = true)
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        ::setenv("LINES", std::to_string(kBenchTerminal.rows).c_str(), 1);
        ::setenv("COLUMNS", std::to_string(kBenchTerminal.columns).c_str(), 1);
        use_env(TRUE);
        output_ = countBytes ? std::tmpfile() : std::fopen("/dev/null", "w");
        input_ = std::fopen("/dev/null", "r");
        if (output_ == nullptr || input_ == nullptr) {
            throw std::runtime_error("cannot open the files for ncurses");
        }
        screen_ = newterm("xterm-256color", output_, input_);
        if (screen_ == nullptr) {
            throw std::runtime_error("ncurses does not know xterm-256color");
        }
        set_term(screen_);
        start_color();
        curs_set(0);
        for (int foreground = 0; foreground < 16; ++foreground) {
            for (int background = 0; background < 16; ++background) {
                init_pair(static_cast<short>(pairOf(foreground, background)), colourOf(foreground),
                          colourOf(background));
            }
        }
        refresh();
        flushed_ = size();
    }
    ~NcursesWriter()
    {
        endwin();
        delscreen(screen_);
        std::fclose(output_);
        std::fclose(input_);
    }
    NcursesWriter(const NcursesWriter&) = delete;
    NcursesWriter& operator=(const NcursesWriter&) = delete;

    // The bytes ncurses writes to turn the last frame into `frame`.
    std::size_t write(const TerminalFrame& frame)
    {
        for (int row = 1; row <= frame.rows; ++row) {
            for (int column = 1; column <= frame.columns; ++column) {
                const TerminalCell& cell = frame.at(row, column);
                wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
                cchar_t character{};
                setcchar(&character, text, A_NORMAL, static_cast<short>(pairOf(cell.foreground, cell.background)),
                         nullptr);
                mvwadd_wch(stdscr, row - 1, column - 1, &character);
            }
        }
        // Rows the frame no longer has are blank.
        for (int row = frame.rows; row < kBenchTerminal.rows; ++row) {
            wmove(stdscr, row, 0);
            wclrtoeol(stdscr);
        }
        wrefresh(stdscr);
        const std::size_t now = size();
        const std::size_t bytes = now - flushed_;
        flushed_ = now;
        return bytes;
    }

private:
    // The console's colour as ncurses numbers it: the ANSI colours, then
    // the bright ones from 8, as the frame writer's codes say.
    static short colourOf(int colour)
    {
        const int sgr = escape::sgrForeground(static_cast<std::uint8_t>(colour));
        return static_cast<short>(sgr >= 90 ? sgr - 90 + 8 : sgr - 30);
    }
    static int pairOf(int foreground, int background) { return 1 + foreground * 16 + background; }

    std::size_t size() const
    {
        std::fflush(output_);
        struct stat info {};
        ::fstat(::fileno(output_), &info);
        return static_cast<std::size_t>(info.st_size);
    }

    std::FILE* output_ = nullptr;
    std::FILE* input_ = nullptr;
    SCREEN* screen_ = nullptr;
    std::size_t flushed_ = 0;
};

} // namespace rqpa::bench
