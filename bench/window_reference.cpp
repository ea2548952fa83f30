// The yardstick of the window's cost: a minimal SDL2 program that presents
// the frames window_flashing recorded, at 60 a second, with the renderer
// SDL_RENDER_DRIVER names, in a window of the same size, each frame the
// whole picture uploaded to one texture and copied to the same area. It
// prints what window_flashing prints:
//   frames=N seconds=S cpu_ms=C renderer=NAME longest_ms=L
// where L is the longest time between the starts of two frames.
//
//   window_reference FILE WIDTH HEIGHT X Y W H
//
// With --first in place of FILE it presents one black 640x400 frame (the
// start-up text screen) and then waits, without using the processor, until
// SDL's quit event comes (SIGTERM): the yardstick of the first prompt.

#include "cpu_seconds.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Span {
    int top;
    int bottom;
    std::vector<std::uint32_t> pixels;
};

struct Frame {
    int width;
    int height;
    std::vector<Span> spans;
};

bool readInt(std::ifstream& in, int& value) { return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value)); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: window_reference FILE WIDTH HEIGHT X Y W H\n");
        return 2;
    }
    const bool firstOnly = std::string_view(argv[1]) == "--first";
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<Frame> frames;
    if (firstOnly) {
        frames.push_back(Frame{640, 400, {Span{0, 400, std::vector<std::uint32_t>(640 * 400, 0)}}});
    }
    for (Frame frame{}; readInt(in, frame.width) && readInt(in, frame.height);) {
        int spans = 0;
        readInt(in, spans);
        frame.spans.clear();
        for (int i = 0; i < spans; ++i) {
            Span span{};
            readInt(in, span.top);
            readInt(in, span.bottom);
            span.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(span.bottom - span.top));
            in.read(reinterpret_cast<char*>(span.pixels.data()),
                    static_cast<std::streamsize>(span.pixels.size() * sizeof(std::uint32_t)));
            frame.spans.push_back(std::move(span));
        }
        frames.push_back(std::move(frame));
    }
    if (frames.empty()) {
        std::fprintf(stderr, "window_reference: no frames in %s\n", argv[1]);
        return 1;
    }
    const int windowWidth = std::atoi(argv[2]);
    const int windowHeight = std::atoi(argv[3]);
    const SDL_Rect area{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};

    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                          windowHeight, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "window_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<std::uint32_t> picture;
    const double cpuBefore = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    auto next = started;
    auto longest = std::chrono::steady_clock::duration::zero();
    std::optional<std::chrono::steady_clock::time_point> last;
    for (const Frame& frame : frames) {
        const auto at = std::chrono::steady_clock::now();
        if (last) {
            longest = std::max(longest, at - *last);
        }
        last = at;
        if (texture == nullptr || frame.width != textureWidth || frame.height != textureHeight) {
            SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                        frame.height);
            textureWidth = frame.width;
            textureHeight = frame.height;
            picture.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
        }
        for (const Span& span : frame.spans) {
            std::copy(span.pixels.begin(), span.pixels.end(),
                      picture.begin() + static_cast<long>(span.top) * frame.width);
        }
        SDL_UpdateTexture(texture, nullptr, picture.data(), frame.width * static_cast<int>(sizeof(std::uint32_t)));
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &area);
        SDL_RenderPresent(renderer);
        for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
        }
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    if (firstOnly) {
        for (SDL_Event event; SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT;) {
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("frames=%zu seconds=%.4f cpu_ms=%.2f renderer=%s longest_ms=%.1f\n", frames.size(), seconds, cpu * 1000,
                info.name, std::chrono::duration<double, std::milli>(longest).count());
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
