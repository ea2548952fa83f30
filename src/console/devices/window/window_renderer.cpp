#include "console/devices/window/window_renderer.h"

#include <array>

namespace rqpa {

bool rasterisedByTheProcessor(std::string_view rasteriser)
{
    // Mesa's names for its rasterisers on the processor: llvmpipe,
    // softpipe, and the old swrast ("Software Rasterizer").
    constexpr std::array<std::string_view, 3> kNames{"llvmpipe", "softpipe", "Software Rasterizer"};
    for (const std::string_view name : kNames) {
        if (rasteriser.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace rqpa
