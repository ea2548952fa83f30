/*
 * Switches a window to the full screen and back in one of two ways: by SDL's own request, or by
 * moving, sizing and unframing the window by hand. The choice is made on the way in, by asking the
 * X root window for a window manager's mark, and remembered so that the way out undoes the same
 * steps. Wherever the question can't be answered, a manager is assumed and SDL's request is used.
 */
#include "console/devices/window/window_full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

namespace rqpa {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib as SDL loaded it for its X driver (the window links SDL alone).
class LoadedXlib {
public:
    // RTLD_NOLOAD gives a handle only if the library is in the process already; otherwise the
    // pointers below stay null and usable() is false. A handle gained counts as a reference, which
    // the destructor gives back.
    LoadedXlib() : library_(dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        if (library_ != nullptr) {
            internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(library_, "XInternAtom"));
            getWindowProperty = reinterpret_cast<decltype(getWindowProperty)>(dlsym(library_, "XGetWindowProperty"));
            free = reinterpret_cast<decltype(free)>(dlsym(library_, "XFree"));
        }
    }
    ~LoadedXlib()
    {
        if (library_ != nullptr) {
            dlclose(library_);
        }
    }
    LoadedXlib(const LoadedXlib&) = delete;
    LoadedXlib& operator=(const LoadedXlib&) = delete;
    bool usable() const { return internAtom != nullptr && getWindowProperty != nullptr && free != nullptr; }

    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;

private:
    void* library_;
};

bool managedOnX(Display* display)
{
    const LoadedXlib xlib;
    if (display == nullptr || !xlib.usable()) {
        return true; // as SDL would have it
    }
    // With True the atom is looked up, not created: None means that no client has ever named it on
    // this server, so no manager can have set the property.
    const Atom check = xlib.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    // Asks for one item of type XA_WINDOW. A missing property still returns Success, but with type
    // None and no items, hence the three tests below.
    const int got = xlib.getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &items, &after, &value);
    const bool managed = got == Success && type == XA_WINDOW && items == 1;
    if (value != nullptr) {
        xlib.free(value);
    }
    return managed;
}
#endif

} // namespace

bool windowManaged(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads the version before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return managedOnX(info.info.x11.display);
    }
#endif
    return true;
}

void FullScreen::toggle(SDL_Window* window)
{
    if (!on_) {
        own_ = !windowManaged(window);
        if (own_) {
            SDL_Rect screen{};
            const int display = SDL_GetWindowDisplayIndex(window);
            if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) {
                return;
            }
            // Place and size are saved before the first change, or the way back would restore the
            // full screen's own.
            SDL_GetWindowPosition(window, &x_, &y_);
            SDL_GetWindowSize(window, &width_, &height_);
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, screen.x, screen.y);
            SDL_SetWindowSize(window, screen.w, screen.h);
            SDL_RaiseWindow(window);
        } else if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            return;
        }
        // Reached only when the switch went through: after an early return on_ stays false, and
        // the next toggle tries to enter again.
        on_ = true;
        return;
    }
    if (own_) {
        SDL_SetWindowSize(window, width_, height_);
        SDL_SetWindowPosition(window, x_, y_);
        SDL_SetWindowBordered(window, SDL_TRUE);
    } else {
        SDL_SetWindowFullscreen(window, 0);
    }
    on_ = false;
}

} // namespace rqpa
