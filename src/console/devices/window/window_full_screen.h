#pragma once
// Alt+Enter: the window to the full screen and back. A window manager
// carries out SDL's full-screen request; with none (a bare X server) the
// request would change nothing but SDL's idea of the window's size, so the
// window is made to cover the screen here, without its frame, and given
// back its place and size after.

struct SDL_Window;

namespace rqpa {

class FullScreen {
public:
    // Switches `window` between the window and the full screen. The
    // window's new size comes with its events; the picture is laid out for
    // the size its drawing area has then.
    void toggle(SDL_Window* window);

private:
    bool on_ = false;
    // Made here, with no window manager: the window's place and size
    // before, to give back.
    bool own_ = false;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// True when a window manager looks after `window`'s display: always but on
// X, where one says so on the root window (_NET_SUPPORTING_WM_CHECK).
bool windowManaged(SDL_Window* window);

} // namespace rqpa
