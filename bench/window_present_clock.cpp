// A library to preload into a window program for bench/window_bench.sh: it
// notes the wall-clock time, in nanoseconds, as each SDL_RenderPresent
// returns, one line each, in the file RQPA_PRESENT_LOG names. The first
// line is the first frame; the bench reads the process's memory and threads
// once the frames it waits for have come.

#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer)
{
    using Present = void (*)(SDL_Renderer*);
    static const auto present = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (present != nullptr) {
        present(renderer);
    }
    const char* log = std::getenv("RQPA_PRESENT_LOG");
    if (log == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = write(fd, line, static_cast<std::size_t>(length));
        close(fd);
    }
}
