#pragma once
// The picture scaled to its area in the two steps of picture_layout.h,
// worked out on the processor: each pixel of the area is the linear blend
// of the pixels of the whole-factor picture around its centre, and those
// are the picture's own pixels. Made again only where the picture changed,
// for renderers that draw on the processor too (SDL's software renderer),
// where filtering the whole area at every frame would cost many times the
// picture's own drawing.

#include "console/devices/picture/picture.h"
#include "console/devices/picture/picture_layout.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rqpa {

class ScaledPicture {
public:
    // Brings the scaled picture up to `picture`, laid out by `layout`: all
    // of it when the picture's size or the layout changed, else the rows
    // that the `changed` rows of the picture reach. The rows made again
    // (rows of the scaled picture, top to bottom) are in changedRows().
    void update(const Picture& picture, std::span<const RowSpan> changed, const PictureLayout& layout);
    // The same, the rows made again written into `out` (layout.width x
    // layout.height pixels, `pitch` pixels from one row to the next, such
    // as a texture's own memory) rather than kept here: picture() stays
    // empty. `out` holds what the last update wrote there.
    void update(const Picture& picture, std::span<const RowSpan> changed, const PictureLayout& layout,
                std::uint32_t* out, int pitch);
    const std::vector<RowSpan>& changedRows() const { return changed_; }
    // layout.width x layout.height pixels.
    const Picture& picture() const { return scaled_; }
    // The next update makes it all again.
    void forget() { pictureWidth_ = 0; }

private:
    // Where one pixel of the area takes its colour along one axis: the
    // picture's pixels `first` and `second`, `second` weighing `weight`/256.
    struct Tap {
        int first = 0;
        int second = 0;
        std::uint32_t weight = 0;
    };
    static std::vector<Tap> taps(int shown, int own, int factor);
    void makeRow(const Picture& picture, int y, std::uint32_t* out) const;

    Picture scaled_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    PictureLayout layout_{};
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    std::vector<RowSpan> changed_;
};

} // namespace rqpa
