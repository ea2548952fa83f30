#include "console/devices/window/window_device.h"

#include "console/cp437.h"
#include "console/devices/picture/console_font.h"
#include "console/devices/picture/picture_layout.h"
#include "console/devices/speaker/background_speaker.h"
#include "console/devices/window/window_keys.h"
#include "console/devices/window/window_renderer.h"
#include "console/ending_signals.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace rqpa {
namespace {

constexpr const char* kTitle = "RQPA";

// The short turns in which the window takes the messages still on their
// way to it: before it closes, and after it asks for a new size.
constexpr int kSettlingTurns = 5;
constexpr Uint32 kSettlingTurnMs = 10;

// The status of a run the player interrupts, as a shell reports SIGINT.
constexpr int kInterrupted = 128 + SIGINT;

WindowUnavailable sdlFailure(std::string_view what)
{
    return WindowUnavailable(std::string(what) + ": " + SDL_GetError());
}

constexpr const char* kNoDisplay = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";

// The names of a comma-separated list of video drivers, as SDL_VIDEODRIVER
// gives them.
std::vector<std::string_view> driverNames(std::string_view list)
{
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const auto comma = list.find(',');
        names.push_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return names;
}

// SDL falls back to a video driver without a screen when no display can be
// reached, and the game would then run where nobody sees it. Such a driver
// is taken only when SDL_VIDEODRIVER names it.
bool onADisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") {
        return true;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::ranges::count(driverNames(asked), name) > 0;
}

// Without a runtime folder (XDG_RUNTIME_DIR) the Wayland library cannot
// reach a display unless it is named by its full path, and when SDL asks
// it to try, it says so on standard error itself, a line beside the game's
// own. SDL then tries the other drivers, those SDL_VIDEODRIVER names or
// else all of SDL's, in their order; where that leaves none, there is no
// display.
void leaveOutUnreachableWayland()
{
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/';
    };
    if (std::getenv("WAYLAND_SOCKET") != nullptr || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR")) {
        return;
    }
    std::vector<std::string_view> names;
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked != nullptr && asked[0] != '\0') {
        names = driverNames(asked);
    } else {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            names.emplace_back(SDL_GetVideoDriver(i));
        }
    }
    std::string others;
    for (const std::string_view name : names) {
        // SDL takes the names in either case.
        if (name.size() != 7 || SDL_strncasecmp(name.data(), "wayland", name.size()) != 0) {
            others += others.empty() ? "" : ",";
            others += name;
        }
    }
    if (others.empty()) {
        throw WindowUnavailable(kNoDisplay);
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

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

// The accelerated renderer where there is a real one; SDL's software
// renderer where there is none, or where the only one is OpenGL drawn by the
// processor. SDL_RENDER_DRIVER, where set, has the last word.
SDL_Renderer* openRenderer(SDL_Window* window)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer != nullptr && std::getenv("SDL_RENDER_DRIVER") == nullptr && rasterisedInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

} // namespace

WindowDevice::SignalWatch::SignalWatch()
{
    // Every signal sent to end the game ends it through the console, the
    // terminal's list (console/ending_signals.h): none can cut a record's
    // replacement short in another thread.
    signals_ = sentEndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    try {
        watcher_ = std::thread([this] {
            int signal = 0;
            while (sigwait(&signals_, &signal) == 0 && !stopping_) {
                int none = 0;
                caught_.compare_exchange_strong(none, signal);
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit); // wakes a waiting SDL_WaitEvent
            }
        });
    } catch (const std::system_error& error) {
        // Without the watch the blocked signals would never end the game.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        throw WindowUnavailable(std::string("no thread to watch for signals: ") + error.what());
    }
}

WindowDevice::SignalWatch::~SignalWatch() { stop(); }

void WindowDevice::SignalWatch::stop()
{
    if (!watcher_.joinable()) {
        return;
    }
    stopping_ = true;
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

WindowDevice::SdlSession::SdlSession()
{
    // The signal watch handles the quitting signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Sharp pixels at every size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Where drawing falls back to the software renderer, it draws straight
    // into the window, with no graphics driver loaded behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A full-screen game that loses the focus stays where it is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    leaveOutUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw sdlFailure("cannot start SDL's video");
    }
    if (!onADisplay()) {
        SDL_Quit();
        throw WindowUnavailable(kNoDisplay);
    }
}

// Only the video: the speaker gives back its own audio device, without
// waiting for SDL's audio thread (SDL_Quit would, and would race it).
WindowDevice::SdlSession::~SdlSession() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

void WindowDevice::Destroy::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void WindowDevice::Destroy::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void WindowDevice::Destroy::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

WindowDevice::WindowDevice(const SpeakerOpener& openSpeaker, bool squarePixels)
    : start_(std::chrono::steady_clock::now()), squarePixels_(squarePixels)
{
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = windowScale(usable.w, usable.h);
    }
    window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDisplayWidth * scale,
                                   kDisplayHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
        throw sdlFailure("cannot open the window");
    }
    SDL_SetWindowMinimumSize(window_.get(), kDisplayWidth / 2, kDisplayHeight / 2);
    renderer_.reset(openRenderer(window_.get()));
    if (!renderer_) {
        throw sdlFailure("cannot draw in the window");
    }
    SDL_RendererInfo info{};
    onProcessor_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_StartTextInput();
    // Opened in the background: a missing sound card costs the window nothing.
    auto speaker = std::make_unique<BackgroundSpeaker>(openSpeaker);
    speaker->open();
    speaker_ = std::move(speaker);
    // The start-up screen until the console shows its own. It is not the
    // console's screen, so its picture is not kept as that one's.
    show(Screen{});
    picture_.forget();
}

WindowDevice::~WindowDevice()
{
    // No quit event pushed while SDL shuts down.
    signalWatch_.stop();
}

Instant WindowDevice::now() { return Instant{std::chrono::steady_clock::now() - start_}; }

void WindowDevice::play(std::span<const Note> notes) { speaker_->play(notes); }

void WindowDevice::present(const Screen& screen, Moment moment)
{
    if (!pacer_.holdBack(screen, moment, now())) {
        show(screen);
    }
}

void WindowDevice::show(const Screen& screen)
{
    const Instant at = now();
    if (!renderer_) {
        pacer_.drop();
        return;
    }
    if (picture_.update(screen)) {
        const auto& rows = picture_.changedRows();
        pending_.insert(pending_.end(), rows.begin(), rows.end());
        redraw();
        ++framesShown_;
    }
    // Otherwise the window shows the screen already (a redraw follows every
    // change of the window's own).
    pacer_.shown(at);
}

// A texture of the renderer's, `width` x `height`, made again when it has
// another size; true when it was made again (and holds nothing yet).
bool WindowDevice::fit(std::unique_ptr<SDL_Texture, Destroy>& texture, int access, int width, int height)
{
    int oldWidth = 0;
    int oldHeight = 0;
    if (texture && SDL_QueryTexture(texture.get(), nullptr, nullptr, &oldWidth, &oldHeight) == 0 &&
        oldWidth == width && oldHeight == height) {
        return false;
    }
    texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, access, std::max(width, 1),
                                    std::max(height, 1)));
    return true;
}

void WindowDevice::upload(SDL_Texture* texture, const Picture& picture, std::span<const RowSpan> rows)
{
    for (const RowSpan& span : rows) {
        if (span.bottom <= span.top || picture.width <= 0) {
            continue;
        }
        const SDL_Rect rect{0, span.top, picture.width, span.bottom - span.top};
        SDL_UpdateTexture(texture, &rect,
                          &picture.pixels[static_cast<std::size_t>(span.top) * static_cast<std::size_t>(picture.width)],
                          picture.width * static_cast<int>(sizeof(std::uint32_t)));
    }
}

SDL_Texture* WindowDevice::scaleOnProcessor(const PictureLayout& layout)
{
    // SDL's software renderer would filter the whole area at every frame:
    // the two steps are made here instead, only where the picture changed,
    // and the renderer copies the area as it is.
    scaled_.update(picture_.picture(), pending_, layout);
    const Picture& scaled = scaled_.picture();
    if (scaled.width <= 0 || scaled.height <= 0) {
        return nullptr; // a window with no room for the picture
    }
    if (fit(texture_, SDL_TEXTUREACCESS_STREAMING, scaled.width, scaled.height)) {
        const RowSpan all{0, scaled.height};
        upload(texture_.get(), scaled, std::span(&all, 1));
    } else {
        upload(texture_.get(), scaled, scaled_.changedRows());
    }
    return texture_.get();
}

SDL_Texture* WindowDevice::scaleInRenderer(const PictureLayout& layout)
{
    const Picture& picture = picture_.picture();
    if (fit(texture_, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height)) {
        stepWhole_ = true;
        pending_.assign(1, RowSpan{0, picture.height});
        if (texture_) {
            SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
        }
    }
    if (!texture_) {
        return nullptr;
    }
    upload(texture_.get(), picture, pending_);
    if (exactLayout(layout, picture.width, picture.height)) {
        // The step texture, unused, falls behind the picture.
        stepWhole_ = true;
        return texture_.get();
    }
    // Sharp at any size: the picture first goes by whole factors, pixel for
    // pixel, to the step texture, which is then filtered down to the area.
    // Only the rows that changed are copied to the step.
    const int stepWidth = picture.width * layout.scaleX;
    const int stepHeight = picture.height * layout.scaleY;
    if (fit(step_, SDL_TEXTUREACCESS_TARGET, stepWidth, stepHeight)) {
        stepWhole_ = true;
        if (step_) {
            SDL_SetTextureScaleMode(step_.get(), SDL_ScaleModeLinear);
        }
    }
    if (!step_ || SDL_SetRenderTarget(renderer_.get(), step_.get()) != 0) {
        return texture_.get();
    }
    if (stepWhole_) {
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    } else {
        for (const RowSpan& rows : pending_) {
            const SDL_Rect from{0, rows.top, picture.width, rows.bottom - rows.top};
            const SDL_Rect to{0, rows.top * layout.scaleY, stepWidth, (rows.bottom - rows.top) * layout.scaleY};
            SDL_RenderCopy(renderer_.get(), texture_.get(), &from, &to);
        }
    }
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    stepWhole_ = false;
    return step_.get();
}

void WindowDevice::redraw()
{
    if (!renderer_) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    const Picture& picture = picture_.picture();
    const PictureLayout layout = pictureLayout(width, height, picture.width, picture.height, squarePixels_);
    SDL_Texture* shown = nullptr;
    if (picture.width > 0 && picture.height > 0) {
        shown = onProcessor_ ? scaleOnProcessor(layout) : scaleInRenderer(layout);
    }
    pending_.clear();
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (shown != nullptr) {
        const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
        SDL_RenderCopy(renderer_.get(), shown, nullptr, &target);
    }
    drawStatus(layout.x, layout.y, layout.width, layout.height);
    SDL_RenderPresent(renderer_.get());
}

void WindowDevice::drawStatus(int x, int y, int width, int height)
{
    if (status_.empty() || width <= 0 || height <= 0) {
        return;
    }
    // Light grey on black along the bottom of the picture, in the glyphs of
    // mode 12 at the picture's whole factor.
    const ConsoleFont font = consoleFont(GlyphHeight::Sixteen);
    const int scale = std::max(1, std::min(width / 640, height / 480));
    const int margin = 4 * scale;
    const SDL_Rect bar{x, y + height - (font.height * scale + 2 * margin), width, font.height * scale + 2 * margin};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_.get(), &bar);
    std::vector<SDL_Rect> lit;
    int left = bar.x + margin;
    for (const char c : status_) {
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

std::pair<int, int> WindowDevice::outputSize() const
{
    int width = 0;
    int height = 0;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    }
    return {width, height};
}

void WindowDevice::resize(int width, int height)
{
    SDL_SetWindowSize(window_.get(), width, height);
    // The window takes its new size once the window system says so.
    for (int turn = 0; turn < kSettlingTurns && outputSize() != std::pair{width, height}; ++turn) {
        SDL_PumpEvents();
        SDL_Delay(kSettlingTurnMs);
    }
    redraw();
}

std::string WindowDevice::rendererName() const
{
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0 || info.name == nullptr) {
        return {};
    }
    return info.name;
}

std::optional<Key> WindowDevice::pollKey()
{
    pumpEvents();
    if (keys_.empty() || leaving_) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

bool WindowDevice::waitForInput(std::optional<Instant> deadline) { return pacer_.waitForInput(deadline, *this); }

bool WindowDevice::inputCame()
{
    pumpEvents();
    return !keys_.empty() || leaving_;
}

void WindowDevice::sleep(std::optional<Duration> longest, bool /*forInput*/)
{
    SDL_Event event;
    int got = 0;
    if (!longest) {
        got = SDL_WaitEvent(&event);
        if (got == 0) {
            SDL_Delay(10); // SDL failed to wait: never spin on it
        }
    } else if (const auto whole = std::chrono::floor<std::chrono::milliseconds>(*longest).count(); whole >= 1) {
        // SDL waits in whole milliseconds: the rest is slept after it.
        got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(whole, 1000000)));
    } else {
        // Less than a millisecond to go: slept as it is, so a frame's time is
        // not missed by most of a millisecond, which would slow the paced
        // steps that follow.
        std::this_thread::sleep_for(*longest);
        got = SDL_PollEvent(&event);
    }
    if (got != 0) {
        handle(event);
    }
}

void WindowDevice::pumpEvents()
{
    if (const int signal = signalWatch_.caught(); signal != 0) {
        leave(128 + signal);
    }
    // Only up to the next key: the keys after it wait in SDL's queue, which
    // holds a long paste whole, until the console asks for them.
    SDL_Event event;
    while (keys_.empty() && !leaving_ && SDL_PollEvent(&event) != 0) {
        handle(event);
    }
}

std::optional<int> WindowDevice::leaving() const
{
    if (leaving_) {
        return leaving_;
    }
    if (const int signal = signalWatch_.caught(); signal != 0) {
        return 128 + signal;
    }
    return std::nullopt;
}

void WindowDevice::leave(int status)
{
    if (!leaving_) {
        leaving_ = status;
    }
    keys_.clear();
}

void WindowDevice::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // The signal watch's, or the last window gone: the signal, if any,
        // gives the status when the console asks.
        if (signalWatch_.caught() == 0) {
            leave(0);
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            leave(0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw();
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        // The step texture lost what it held.
        stepWhole_ = true;
        redraw();
        break;
    case SDL_KEYDOWN: {
        const SDL_Keycode keycode = event.key.keysym.sym;
        const bool enter = keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER;
        if (enter && (event.key.keysym.mod & KMOD_ALT) != 0) {
            // Alt+Enter switches between the window and the full screen; it
            // is no Enter for the game.
            if (event.key.repeat == 0) {
                toggleFullscreen();
            }
            break;
        }
        if ((keycode == SDLK_c || keycode == SDLK_q) && (event.key.keysym.mod & KMOD_CTRL) != 0) {
            // Ctrl-C and Ctrl-Q end the game as Ctrl-C ends it in a terminal.
            leave(kInterrupted);
            break;
        }
        if (const auto key = keyForKeycode(keycode)) {
            keys_.push_back(*key);
        }
        break;
    }
    case SDL_TEXTINPUT:
        for (const Key key : keysForText(event.text.text)) {
            keys_.push_back(key);
        }
        break;
    default:
        break;
    }
}


void WindowDevice::toggleFullscreen()
{
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

void WindowDevice::closeWindow()
{
    pacer_.drop();
    if (window_) {
        // SDL wakes its own wait with a message to the window, sent over a
        // second connection to the X server. A window destroyed before the
        // server has taken that message makes the server report an error,
        // and Xlib ends the process over it: hide the window and give the
        // message time to arrive first.
        SDL_HideWindow(window_.get());
        for (int turn = 0; turn < kSettlingTurns; ++turn) {
            SDL_PumpEvents();
            SDL_Delay(kSettlingTurnMs);
        }
    }
    step_.reset();
    texture_.reset();
    renderer_.reset();
    window_.reset();
}

void WindowDevice::status(std::string_view line)
{
    // The console font has no ellipsis: three dots stand for it.
    status_.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i, 3) == "\u2026") {
            status_ += "...";
            i += 2;
        } else if (line[i] >= 0x20 && line[i] < 0x7F) {
            status_.push_back(line[i]);
        }
    }
    redraw();
    if (window_) {
        const std::string title = line.empty() ? std::string(kTitle) : std::string(kTitle) + " \u2014 " + std::string(line);
        SDL_SetWindowTitle(window_.get(), title.c_str());
    }
    if (!line.empty()) {
        std::fputs(("rqpa: " + std::string(line) + "\n").c_str(), stderr);
    }
}

void WindowDevice::end(const Ending& ending)
{
    closeWindow();
    speaker_->stop();
    for (const std::string& words : ending.finalWords) {
        std::fputs((cp437ToUtf8(words) + "\n").c_str(), stdout);
    }
    if (!ending.note.empty()) {
        std::fputs((cp437ToUtf8(ending.note) + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
    if (!ending.notice.empty()) {
        std::fputs((ending.notice + "\n").c_str(), stderr);
    }
}

} // namespace rqpa
