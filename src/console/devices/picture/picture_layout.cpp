#include "console/devices/picture/picture_layout.h"

#include "console/devices/picture/picture.h"

#include <algorithm>

namespace rqpa {
namespace {

// The smallest whole factor that makes `own` at least `shown`; at least 1.
int wholeFactor(int shown, int own) { return own > 0 ? std::max(1, (shown + own - 1) / own) : 1; }

// The largest area of the shape width:height in the output, centred.
PictureLayout largestOfShape(int outputWidth, int outputHeight, int width, int height)
{
    PictureLayout layout;
    outputWidth = std::max(outputWidth, 0);
    outputHeight = std::max(outputHeight, 0);
    if (static_cast<long long>(outputWidth) * height <= static_cast<long long>(outputHeight) * width) {
        layout.width = outputWidth;
        layout.height = static_cast<int>(static_cast<long long>(outputWidth) * height / width);
    } else {
        layout.height = outputHeight;
        layout.width = static_cast<int>(static_cast<long long>(outputHeight) * width / height);
    }
    return layout;
}

} // namespace

PictureLayout pictureLayout(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight,
                            bool squarePixels)
{
    PictureLayout layout;
    if (!squarePixels) {
        layout = largestOfShape(outputWidth, outputHeight, kDisplayWidth, kDisplayHeight);
    } else {
        // The picture as it stands on a 640-pixel-wide screen.
        const int height = pictureHeight <= kDisplayHeight / 2 ? 2 * pictureHeight : pictureHeight;
        const int scale = std::min(outputWidth / kDisplayWidth, outputHeight / kDisplayHeight);
        if (scale >= 1) {
            layout.width = kDisplayWidth * scale;
            layout.height = height * scale;
        } else {
            layout = largestOfShape(outputWidth, outputHeight, kDisplayWidth, height);
        }
    }
    layout.x = (outputWidth - layout.width) / 2;
    layout.y = (outputHeight - layout.height) / 2;
    layout.scaleX = wholeFactor(layout.width, pictureWidth);
    layout.scaleY = wholeFactor(layout.height, pictureHeight);
    return layout;
}

bool exactLayout(const PictureLayout& layout, int pictureWidth, int pictureHeight)
{
    return layout.width == layout.scaleX * pictureWidth && layout.height == layout.scaleY * pictureHeight;
}

} // namespace rqpa
