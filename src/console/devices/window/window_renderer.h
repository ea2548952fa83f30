#pragma once
// Which of SDL's renderers the window draws with: an OpenGL drawn by the
// processor (Mesa's llvmpipe or softpipe, as under a display with no
// graphics driver) costs many times SDL's own software renderer for the
// same picture, so the window takes the software renderer there.

#include <string_view>

namespace rqpa {

// True when `rasteriser`, an OpenGL context's GL_RENDERER string, names a
// rasteriser that runs on the processor.
bool rasterisedByTheProcessor(std::string_view rasteriser);

} // namespace rqpa
