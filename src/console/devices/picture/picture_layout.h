#pragma once
// Where the picture of a screen goes on an output (a window, a page's
// canvas) and how it is scaled there. A pure rule of sizes; the window and
// the page both follow it.
//
// The old monitor showed every mode on the same 4:3 glass: by default the
// picture fills the largest 4:3 area the output holds, centred, whatever its
// own shape (640x480 with square pixels, 640x400 and 320x200 stretched, their
// pixels 1.2 times taller than wide). With square pixels, the picture stands
// as on a 640-pixel-wide screen (320-pixel rows doubled, 200-row pictures
// doubled in height) and takes the largest whole factor of 640x480 that
// fits, with black bars around the 16:10 modes; an output smaller than
// 640x480 gets the largest area of that shape that fits.
//
// Either way the picture is scaled in two steps, which keeps its pixels
// sharp and every row as high as the next: first by whole factors with
// nearest-neighbour pixels to the smallest whole multiple at or above the
// area, then to the area with linear filtering. Where the area is itself a
// whole multiple of the picture, the second step changes nothing and the
// picture is pixel-exact.

namespace rqpa {

struct PictureLayout {
    // The area the picture fills on the output, in the output's pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The whole factors of the first step: the picture is first made
    // scaleX * its width by scaleY * its height; at least 1.
    int scaleX = 1;
    int scaleY = 1;

    friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The layout of a picture `pictureWidth` x `pictureHeight` pixels (the
// mode's own size) on an output `outputWidth` x `outputHeight` pixels.
PictureLayout pictureLayout(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight,
                            bool squarePixels);

// True when the second step changes nothing: the area is the first step's
// size, and the picture is pixel-exact.
bool exactLayout(const PictureLayout& layout, int pictureWidth, int pictureHeight);

} // namespace rqpa
