#include "console/devices/window/window_renderer.h"

#include "console/devices/picture/console_font.h"
#include "console/devices/window/window_session.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace rqpa {
namespace {

// True when `renderer` is OpenGL drawn by the processor.
bool rasterisedInSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        !std::string_view(info.name).starts_with("opengl")) {
        return false;
    }
    // The renderer's context is current once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    return rasterisedByTheProcessor(reinterpret_cast<const char*>(name));
}

SDL_Renderer* softwareRenderer(SDL_Window* window) { return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE); }

SDL_Renderer* openRenderer(SDL_Window* window)
{
    if (std::getenv("SDL_RENDER_DRIVER") != nullptr) {
        SDL_Renderer* asked = SDL_CreateRenderer(window, -1, 0);
        return asked != nullptr ? asked : softwareRenderer(window);
    }
    if (!graphicsDeviceThere()) {
        return softwareRenderer(window);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer != nullptr && rasterisedInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer != nullptr ? renderer : softwareRenderer(window);
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// A size no larger than the renderer's limit (0: none), at least 1.
int capped(int size, int limit) { return std::max(1, limit > 0 ? std::min(size, limit) : size); }

} // namespace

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

bool graphicsDeviceThere()
{
    // The kernel numbers render nodes from 128, 64 of them.
    for (int node = 128; node < 192; ++node) {
        const std::string path = "/dev/dri/renderD" + std::to_string(node);
        if (::access(path.c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

void WindowRenderer::Destroy::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void WindowRenderer::Destroy::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

WindowRenderer::WindowRenderer(SDL_Window* window, bool squarePixels, WindowReport report, Scaling scaling)
    : report_(std::move(report)), squarePixels_(squarePixels)
{
    renderer_.reset(openRenderer(window));
    if (!renderer_) {
        throw WindowUnavailable(std::string("cannot draw in the window: ") + SDL_GetError());
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        onProcessor_ = software_ ||
                       (scaling == Scaling::Chosen && rasterisedInSoftware(renderer_.get()));
        maxWidth_ = info.max_texture_width;
        maxHeight_ = info.max_texture_height;
    }
}

WindowRenderer::~WindowRenderer()
{
    // The textures go before the renderer that made them.
    canvas_.reset();
    step_.reset();
    picture_.reset();
}

void WindowRenderer::tell(const std::string& problem)
{
    // Told once, not at every frame that meets it again.
    if (problem != lastProblem_ && report_) {
        report_(problem);
    }
    lastProblem_ = problem;
}

std::pair<int, int> WindowRenderer::outputSize() const
{
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    return {width, height};
}

std::string WindowRenderer::name() const
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 || info.name == nullptr) {
        return {};
    }
    return info.name;
}

void WindowRenderer::targetsLost() { lost_ = true; }

void WindowRenderer::texturesLost()
{
    canvas_.reset();
    step_.reset();
    picture_.reset();
    lost_ = true;
}

// A texture of the renderer's, `width` x `height` (no larger than the
// renderer takes), made again when it has another size; true when it was
// made again, and so holds nothing yet, or could not be made (told).
bool WindowRenderer::make(Texture& texture, int access, int width, int height, bool linear, std::string_view what)
{
    width = capped(width, maxWidth_);
    height = capped(height, maxHeight_);
    int oldWidth = 0;
    int oldHeight = 0;
    if (texture && SDL_QueryTexture(texture.get(), nullptr, nullptr, &oldWidth, &oldHeight) == 0 &&
        oldWidth == width && oldHeight == height) {
        return false;
    }
    texture.reset();
    texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, access, width, height));
    if (!texture) {
        tell("cannot make the " + std::string(what) + " of " + sizeText(width, height) + ": " + SDL_GetError());
        return true;
    }
    SDL_SetTextureScaleMode(texture.get(), linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return true;
}

void WindowRenderer::upload(SDL_Texture* texture, const Picture& picture, std::span<const RowSpan> rows)
{
    int width = 0;
    int height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    width = std::min(width, picture.width);
    for (const RowSpan& span : rows) {
        const int bottom = std::min(span.bottom, height);
        if (bottom <= span.top || width <= 0) {
            continue;
        }
        const SDL_Rect rect{0, span.top, width, bottom - span.top};
        const auto* first = &picture.pixels[static_cast<std::size_t>(span.top) * static_cast<std::size_t>(picture.width)];
        if (SDL_UpdateTexture(texture, &rect, first, picture.width * static_cast<int>(sizeof(std::uint32_t))) != 0) {
            tell(std::string("cannot send the picture to its texture: ") + SDL_GetError());
            lost_ = true;
        }
    }
}

bool WindowRenderer::target(SDL_Texture* texture)
{
    if (SDL_SetRenderTarget(renderer_.get(), texture) != 0) {
        tell(std::string("cannot draw into a texture: ") + SDL_GetError());
        lost_ = true;
        return false;
    }
    return true;
}

void WindowRenderer::compose(const Picture& picture, std::span<const RowSpan> changed, std::string_view status)
{
    const auto [width, height] = outputSize();
    const PictureLayout layout = pictureLayout(width, height, picture.width, picture.height, squarePixels_);
    const bool whole =
        lost_ || picture.width != pictureWidth_ || picture.height != pictureHeight_ || !(layout == layout_);
    pictureWidth_ = picture.width;
    pictureHeight_ = picture.height;
    layout_ = layout;
    lost_ = false;
    SDL_Texture* shown = nullptr;
    if (picture.width > 0 && picture.height > 0 && layout.width > 0 && layout.height > 0) {
        shown = onProcessor_ ? scaleOnProcessor(picture, changed, whole) : scaleInRenderer(picture, changed, whole);
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (shown != nullptr) {
        const SDL_Rect area{layout.x, layout.y, layout.width, layout.height};
        SDL_RenderCopy(renderer_.get(), shown, nullptr, &area);
    }
    drawStatus(status);
}

void WindowRenderer::drawStatus(std::string_view status)
{
    const PictureLayout& area = layout_;
    if (status.empty() || area.width <= 0 || area.height <= 0) {
        return;
    }
    // Light grey on black along the bottom of the picture, in the glyphs of
    // mode 12 at the picture's whole factor.
    const ConsoleFont font = consoleFont(GlyphHeight::Sixteen);
    const int scale = std::max(1, std::min(area.width / kDisplayWidth, area.height / kDisplayHeight));
    const int margin = 4 * scale;
    const int height = font.height * scale + 2 * margin;
    const SDL_Rect bar{area.x, area.y + area.height - height, area.width, height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_.get(), &bar);
    std::vector<SDL_Rect> lit;
    int left = bar.x + margin;
    for (const char c : status) {
        if (left + ConsoleFont::kWidth * scale > bar.x + bar.w) {
            break;
        }
        for (int row = 0; row < font.height; ++row) {
            for (int column = 0; column < ConsoleFont::kWidth; ++column) {
                if (font.lit(static_cast<std::uint8_t>(c), column, row)) {
                    lit.push_back({left + column * scale, bar.y + margin + row * scale, scale, scale});
                }
            }
        }
        left += ConsoleFont::kWidth * scale;
    }
    SDL_SetRenderDrawColor(renderer_.get(), 170, 170, 170, 255);
    SDL_RenderFillRects(renderer_.get(), lit.data(), static_cast<int>(lit.size()));
}

void WindowRenderer::present() { SDL_RenderPresent(renderer_.get()); }

SDL_Texture* WindowRenderer::scaleOnProcessor(const Picture& picture, std::span<const RowSpan> changed, bool whole)
{
    // SDL's software renderer would filter the whole area at every frame:
    // the two steps are made here instead, only where the picture changed,
    // and the renderer copies the area as it is (stretching it only where
    // the area is larger than a texture may be).
    PictureLayout layout = layout_;
    layout.width = capped(layout.width, maxWidth_);
    layout.height = capped(layout.height, maxHeight_);
    if (make(picture_, SDL_TEXTUREACCESS_STREAMING, layout.width, layout.height, false, "picture's texture")) {
        whole = true;
    }
    if (!picture_) {
        lost_ = true;
        return nullptr;
    }
    if (whole) {
        scaled_.forget();
    }
    if (software_) {
        // SDL's own renderer lends the texture's memory itself: the rows are
        // made there, with no second copy of the area kept beside it.
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture_.get(), nullptr, &pixels, &pitch) != 0) {
            tell(std::string("cannot send the picture to its texture: ") + SDL_GetError());
            lost_ = true;
            return nullptr;
        }
        scaled_.update(picture, changed, layout, static_cast<std::uint32_t*>(pixels),
                       pitch / static_cast<int>(sizeof(std::uint32_t)));
        SDL_UnlockTexture(picture_.get());
    } else {
        scaled_.update(picture, changed, layout);
        upload(picture_.get(), scaled_.picture(), scaled_.changedRows());
    }
    return picture_.get();
}

SDL_Texture* WindowRenderer::scaleInRenderer(const Picture& picture, std::span<const RowSpan> changed, bool whole)
{
    if (make(picture_, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height, false, "picture's texture")) {
        whole = true;
    }
    if (!picture_) {
        lost_ = true;
        return nullptr;
    }
    const RowSpan all{0, picture.height};
    const std::span<const RowSpan> rows = whole ? std::span(&all, 1) : changed;
    upload(picture_.get(), picture, rows);
    // Whole factors no larger than a texture may be.
    const int scaleX = std::max(1, std::min(layout_.scaleX, maxWidth_ > 0 ? maxWidth_ / picture.width : layout_.scaleX));
    const int scaleY =
        std::max(1, std::min(layout_.scaleY, maxHeight_ > 0 ? maxHeight_ / picture.height : layout_.scaleY));
    if (layout_.width == scaleX * picture.width && layout_.height == scaleY * picture.height) {
        return picture_.get(); // pixel-exact: the renderer's whole factors alone
    }
    const int stepWidth = picture.width * scaleX;
    const int stepHeight = picture.height * scaleY;
    if (make(step_, SDL_TEXTUREACCESS_TARGET, stepWidth, stepHeight, true, "step texture")) {
        whole = true;
    }
    if (make(canvas_, SDL_TEXTUREACCESS_TARGET, layout_.width, layout_.height, false, "area's texture")) {
        whole = true;
    }
    if (!step_ || !canvas_) {
        lost_ = true;
        return picture_.get(); // sharp no more, but the whole picture
    }
    int canvasWidth = 0;
    int canvasHeight = 0;
    SDL_QueryTexture(canvas_.get(), nullptr, nullptr, &canvasWidth, &canvasHeight);
    const std::span<const RowSpan> spans = whole ? std::span(&all, 1) : changed;

    // Each pass draws the whole picture, as a whole frame does, but only
    // within the rows that changed (the clip rectangle): every pixel drawn
    // is the whole frame's own. First by whole factors, pixel for pixel,
    // into the step; then filtered down into the canvas, where a row
    // blends the two rows of the step around its centre, so a changed row
    // of the step reaches the canvas rows whose centres lie within a row
    // of it.
    if (!target(step_.get())) {
        return picture_.get();
    }
    for (const RowSpan& span : spans) {
        const SDL_Rect rows{0, span.top * scaleY, stepWidth, (span.bottom - span.top) * scaleY};
        SDL_RenderSetClipRect(renderer_.get(), &rows);
        SDL_RenderCopy(renderer_.get(), picture_.get(), nullptr, nullptr);
    }
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    bands_.clear();
    for (const RowSpan& span : spans) {
        const long long first = std::max(0LL, (static_cast<long long>(span.top) * scaleY - 1) * canvasHeight / stepHeight);
        const long long end = std::min<long long>(
            canvasHeight, ((static_cast<long long>(span.bottom) * scaleY + 1) * canvasHeight + stepHeight - 1) / stepHeight);
        const RowSpan band{static_cast<int>(first), static_cast<int>(end)};
        if (!bands_.empty() && band.top <= bands_.back().bottom) {
            bands_.back().bottom = std::max(bands_.back().bottom, band.bottom);
        } else {
            bands_.push_back(band);
        }
    }
    if (!target(canvas_.get())) {
        return picture_.get();
    }
    for (const RowSpan& band : bands_) {
        const SDL_Rect rows{0, band.top, canvasWidth, band.bottom - band.top};
        SDL_RenderSetClipRect(renderer_.get(), &rows);
        SDL_RenderCopy(renderer_.get(), step_.get(), nullptr, nullptr);
    }
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    if (!target(nullptr)) {
        return nullptr;
    }
    return canvas_.get();
}

} // namespace rqpa
