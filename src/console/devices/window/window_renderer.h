#pragma once
// How the window draws: which of SDL's renderers, and the picture of the
// screen scaled to its area of the window in the two steps of
// picture_layout.h, each frame costing in proportion to what changed.
//
// An OpenGL drawn by the processor (Mesa's llvmpipe or softpipe, as under a
// display with no graphics driver) costs many times SDL's own software
// renderer for the same picture, and its driver alone holds some 70 MB and
// thirty threads: where the machine has no graphics device the window takes
// the software renderer without loading OpenGL at all, and where it has one
// but OpenGL turns out to be drawn by the processor all the same, it drops
// that renderer for the software one. SDL_RENDER_DRIVER, where set, has the
// last word.
//
// Where the drawing is done by the processor (SDL's software renderer, or
// an OpenGL that SDL_RENDER_DRIVER asked for but the processor draws), both
// steps are worked out on the processor (scaled_picture.h), for the rows
// that changed, and each frame is one copy of the area, as in the simplest
// program: a pass into a texture costs such a rasteriser a whole scene of
// its own. With a renderer of the graphics device, the picture's changed rows go by whole factors into the
// step texture, and the step's rows that reach them are filtered down into
// the area's own texture, the canvas: each pass draws the whole picture,
// clipped to those rows, so every pixel drawn is the whole frame's own.
// Each frame then copies the canvas to the window pixel for pixel.

#include "console/devices/picture/picture.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/picture/scaled_picture.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace rqpa {

// True when `rasteriser`, an OpenGL context's GL_RENDERER string, names a
// rasteriser that runs on the processor.
bool rasterisedByTheProcessor(std::string_view rasteriser);

// True when the machine has a graphics device that OpenGL could draw with:
// a render node of the kernel's (/dev/dri/renderD*) or NVIDIA's own device
// that this user may open. Without one, OpenGL is drawn by the processor.
bool graphicsDeviceThere();

// Where the window tells of a problem: one line, without the program's name.
using WindowReport = std::function<void(const std::string&)>;

class WindowRenderer {
public:
    // Where the two steps are made: as chosen above, or in the renderer
    // whatever draws it (for the tests of that way on any machine).
    enum class Scaling { Chosen, InRenderer };

    // Draws in `window`: with the renderer SDL_RENDER_DRIVER names, or else
    // the one chosen as above. `squarePixels`: whole factors with square
    // pixels rather than the 4:3 area (picture_layout.h). Each problem met
    // while drawing is told once through `report`. Throws
    // WindowUnavailable (window_session.h) when no renderer draws there.
    WindowRenderer(SDL_Window* window, bool squarePixels, WindowReport report, Scaling scaling = Scaling::Chosen);
    ~WindowRenderer();
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // Draws the next frame, not yet shown: `picture` laid out for the size
    // the window's drawing area has now, where only the rows `changed`
    // differ from the picture of the last call (all of it is drawn again
    // after a change of size, layout or picture, or a loss).
    // `status`, where not empty, stands on a bar along the bottom of the
    // picture (printable ASCII in the console's glyphs).
    void compose(const Picture& picture, std::span<const RowSpan> changed, std::string_view status = {});
    // Shows the frame composed.
    void present();
    // What the renderer's textures held is gone: the render targets'
    // (SDL_RENDER_TARGETS_RESET), or every texture itself
    // (SDL_RENDER_DEVICE_RESET).
    void targetsLost();
    void texturesLost();

    // The size in pixels of the window's drawing area, as the renderer has
    // it now.
    std::pair<int, int> outputSize() const;
    // SDL's name for the renderer ("software", "opengl", ...).
    std::string name() const;
    // The renderer, for reading back what was composed.
    SDL_Renderer* sdl() const { return renderer_.get(); }

private:
    struct Destroy {
        void operator()(SDL_Renderer* renderer) const;
        void operator()(SDL_Texture* texture) const;
    };
    using Texture = std::unique_ptr<SDL_Texture, Destroy>;

    bool make(Texture& texture, int access, int width, int height, bool linear, std::string_view what);
    void upload(SDL_Texture* texture, const Picture& picture, std::span<const RowSpan> rows);
    SDL_Texture* scaleOnProcessor(const Picture& picture, std::span<const RowSpan> changed, bool whole);
    SDL_Texture* scaleInRenderer(const Picture& picture, std::span<const RowSpan> changed, bool whole);
    bool target(SDL_Texture* texture);
    void drawStatus(std::string_view status);
    void tell(const std::string& problem);

    WindowReport report_;
    std::unique_ptr<SDL_Renderer, Destroy> renderer_;
    bool software_ = false;
    bool onProcessor_ = false;
    bool squarePixels_ = false;
    // The largest texture the renderer takes (0: no limit).
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    // What the textures hold: the picture of this size, laid out so.
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    PictureLayout layout_{};
    bool lost_ = true;
    // The picture at its own size, the step texture of whole factors of it
    // and the canvas at the area's size; or, on the processor, the picture
    // scaled to its area.
    Texture picture_;
    Texture step_;
    Texture canvas_;
    ScaledPicture scaled_;
    std::vector<RowSpan> bands_;
    std::string lastProblem_;
};

} // namespace rqpa
