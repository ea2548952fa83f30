#include "console/devices/picture/scaled_picture.h"

#include <algorithm>
#include <cstddef>

namespace rqpa {
namespace {

std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight)
{
    if (weight == 0 || a == b) {
        return a;
    }
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = (((a & 0xFF00FFU) * keep + (b & 0xFF00FFU) * weight) >> 8) & 0xFF00FFU;
    const std::uint32_t green = (((a & 0x00FF00U) * keep + (b & 0x00FF00U) * weight) >> 8) & 0x00FF00U;
    return redBlue | green;
}

bool touches(std::span<const RowSpan> spans, int row)
{
    return std::any_of(spans.begin(), spans.end(), [row](const RowSpan& s) { return row >= s.top && row < s.bottom; });
}

} // namespace

std::vector<ScaledPicture::Tap> ScaledPicture::taps(int shown, int own, int factor)
{
    // The centre of pixel i of the area, in the whole-factor picture's
    // pixels: (i + 1/2) * steps / shown - 1/2, in whole numbers over 2 shown.
    const long long steps = static_cast<long long>(own) * factor;
    const long long over = 2LL * shown;
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(shown, 0)));
    for (int i = 0; i < shown; ++i) {
        const long long at = (2LL * i + 1) * steps - shown;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        if (at <= 0) {
            continue; // before the first pixel's centre: the first pixel
        }
        const long long step = std::min(at / over, steps - 1);
        const long long next = std::min(step + 1, steps - 1);
        tap.first = static_cast<int>(step / factor);
        tap.second = static_cast<int>(next / factor);
        tap.weight = static_cast<std::uint32_t>((at % over) * 256 / over);
        if (tap.weight == 0 || tap.first == tap.second) {
            tap.second = tap.first;
            tap.weight = 0;
        }
    }
    return taps;
}

void ScaledPicture::makeRow(const Picture& picture, int y, std::uint32_t* out) const
{
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* upper = &picture.pixels[static_cast<std::size_t>(row.first) * static_cast<std::size_t>(picture.width)];
    const std::uint32_t* lower = &picture.pixels[static_cast<std::size_t>(row.second) * static_cast<std::size_t>(picture.width)];
    for (int x = 0; x < static_cast<int>(columns_.size()); ++x) {
        const Tap& column = columns_[static_cast<std::size_t>(x)];
        const std::uint32_t top = blend(upper[column.first], upper[column.second], column.weight);
        const std::uint32_t bottom = blend(lower[column.first], lower[column.second], column.weight);
        out[x] = blend(top, bottom, row.weight);
    }
}

void ScaledPicture::update(const Picture& picture, std::span<const RowSpan> changed, const PictureLayout& layout)
{
    const int width = std::max(layout.width, 0);
    const int height = std::max(layout.height, 0);
    if (scaled_.width != width || scaled_.height != height) {
        scaled_.width = width;
        scaled_.height = height;
        scaled_.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        forget();
    }
    update(picture, changed, layout, scaled_.pixels.data(), width);
}

void ScaledPicture::update(const Picture& picture, std::span<const RowSpan> changed, const PictureLayout& layout,
                           std::uint32_t* out, int pitch)
{
    changed_.clear();
    const bool whole = picture.width != pictureWidth_ || picture.height != pictureHeight_ || !(layout == layout_);
    if (whole) {
        pictureWidth_ = picture.width;
        pictureHeight_ = picture.height;
        layout_ = layout;
        columns_ = taps(std::max(layout.width, 0), picture.width, layout.scaleX);
        rows_ = taps(std::max(layout.height, 0), picture.height, layout.scaleY);
    }
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    for (int y = 0; y < static_cast<int>(rows_.size()); ++y) {
        const Tap& row = rows_[static_cast<std::size_t>(y)];
        if (!whole && !touches(changed, row.first) && !touches(changed, row.second)) {
            continue;
        }
        makeRow(picture, y, out + static_cast<std::ptrdiff_t>(y) * pitch);
        if (!changed_.empty() && changed_.back().bottom == y) {
            ++changed_.back().bottom;
        } else {
            changed_.push_back(RowSpan{y, y + 1});
        }
    }
}

} // namespace rqpa
