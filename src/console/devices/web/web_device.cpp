#include "console/devices/web/web_device.h"

#include "console/cp437.h"
#include "console/devices/picture/picture_layout.h"
#include "console/typed_keys.h"

#include <emscripten.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

namespace rqpa {
namespace {

// The page's side lives in web_page.js (the object rqpaPage); these are the
// device's calls into it.

EM_JS(void, webStart, (), { rqpaPage.start(); });

// The page's name of a key that types no character, and the console's code
// for it: the page takes its key table from here.
EM_JS(void, webNameKey, (const char* name, int code), { rqpaPage.nameKey(UTF8ToString(name), code); });

struct NamedKey {
    const char* name;
    Key key;
};
constexpr std::array kNamedKeys{
    NamedKey{"ArrowUp", Key::Up},
    NamedKey{"ArrowDown", Key::Down},
    NamedKey{"ArrowLeft", Key::Left},
    NamedKey{"ArrowRight", Key::Right},
};

// What the game waits for, by the page's names: "nothing", "any-key",
// "yes-no", "text", "number" or "choice", and for a choice the highest
// number listed.
EM_JS(void, webAwait, (const char* what, int choices), { rqpaPage.awaiting(UTF8ToString(what), choices); });

const char* awaitedName(Awaited what)
{
    switch (what) {
    case Awaited::AnyKey:
        return "any-key";
    case Awaited::YesNo:
        return "yes-no";
    case Awaited::Text:
        return "text";
    case Awaited::Number:
        return "number";
    case Awaited::Choice:
        return "choice";
    case Awaited::Nothing:
        break;
    }
    return "nothing";
}

// Starts opening the stored record in the folder, in the background.
EM_JS(void, webOpenRecord, (const char* folder), { rqpaPage.openRecord(UTF8ToString(folder)); });

// Waits until the stored record is open; false when the browser keeps no
// storage for the page and the record lasts only as long as the page.
EM_ASYNC_JS(int, webAwaitRecord, (), { return (await rqpaPage.awaitRecord()) ? 1 : 0; });

// A frame: the rows of the picture at `rgba` (its bytes R, G, B, A a pixel)
// that changed, as `count` pairs of top and bottom (excluded) at `spans`;
// none when nothing changed.
EM_JS(void, webShow, (const std::uint32_t* rgba, int width, int height, const RowSpan* spans, int count), {
    rqpaPage.show(rgba, width, height, spans >> 2, count);
});

// The console's colours as the canvas takes them: bytes R, G, B and an
// opaque A, which WebAssembly, little-endian, holds as 0xAABBGGRR.
Palette canvasPalette()
{
    Palette palette = consolePalette();
    for (std::uint32_t& colour : palette) {
        colour = 0xFF000000U | ((colour & 0xFFU) << 16) | (colour & 0xFF00U) | ((colour >> 16) & 0xFFU);
    }
    return palette;
}

EM_JS(void, webSetText, (const char* text, int length), {
    rqpaPage.setText(UTF8ToString(text, length));
});

// The next key of the page's queue: 0 for none, a typed character (Enter,
// Backspace and Escape as their control characters), or minus the
// console's code of a key that types none (the arrows).
EM_JS(int, webTakeKey, (), { return rqpaPage.takeKey(); });
EM_JS(int, webHasKey, (), { return rqpaPage.hasKey() ? 1 : 0; });

// Sleeps until a key comes or the page's clock (performance.now, which the
// device's clock reads) comes to `until` milliseconds (never, when
// negative); a wait that runs its time ends at the display's first frame
// less than `early` milliseconds before its end. 1 when it ran its time.
EM_ASYNC_JS(int, webWait, (double until, double early, int forKey), {
    return (await rqpaPage.wait(until, early, forKey !== 0)) ? 1 : 0;
});

EM_JS(void, webLocalTime, (int* fields), { rqpaPage.localTime(HEAP32.subarray(fields >> 2, (fields >> 2) + 7)); });

EM_ASYNC_JS(void, webFinish, (const char* words, int length), {
    await rqpaPage.finish(UTF8ToString(words, length));
});

double millisecondsOf(Duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

// Nothing printed, nothing drawn: the screen a mode change or a clear leaves.
bool blank(const Screen& screen)
{
    for (int row = 1; row <= screen.rows(); ++row) {
        if (!screen.rowText(row).empty()) {
            return false;
        }
    }
    if (screen.geometry().graphics()) {
        for (int y = 0; y < screen.geometry().pixelHeight(); ++y) {
            for (int x = 0; x < screen.geometry().pixelWidth(); ++x) {
                if (screen.pixel(x, y) != Screen::kNoPixel) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The screen's text, row after row, for the page's text alternative of the
// canvas (screen readers, and the tests).
std::string screenText(const Screen& screen)
{
    std::string text;
    for (int row = 1; row <= screen.rows(); ++row) {
        text += cp437ToUtf8(screen.rowText(row));
        text += '\n';
    }
    return text;
}

} // namespace

WebDevice::WebDevice(const SpeakerOpener& openSpeaker)
    : speaker_(openSpeaker ? openSpeaker() : std::make_unique<SilentSpeaker>()), picture_(canvasPalette())
{
    for (const NamedKey& named : kNamedKeys) {
        webNameKey(named.name, static_cast<int>(named.key));
    }
    webStart();
    webOpenRecord(kRecordFolder);
    // The folder was made just now, in the page's own file system, so the
    // change cannot fail there; were it refused all the same, the game would
    // find no record here and the title would report "File not found", as
    // for any missing record.
    ::chdir(kRecordFolder);
}

void WebDevice::awaitRecord()
{
    if (!recordOpen_) {
        webAwaitRecord();
        recordOpen_ = true;
    }
}

Instant WebDevice::now()
{
    const std::chrono::duration<double, std::milli> sinceStart(emscripten_get_now());
    return std::max(Instant{std::chrono::duration_cast<Duration>(sinceStart)}, reached_);
}

LocalTime WebDevice::localTime()
{
    std::array<int, 7> fields{};
    webLocalTime(fields.data());
    LocalTime time;
    time.year = fields[0];
    time.month = fields[1];
    time.day = fields[2];
    time.hour = fields[3];
    time.minute = fields[4];
    time.second = fields[5];
    time.microsecond = fields[6];
    return time;
}

void WebDevice::present(const Screen& screen, Moment moment)
{
    if (pacer_.holdBack(screen, moment, now())) {
        return;
    }
    // The screen a run ends on stays: the blank start-up screen that the
    // console gives back at the end does not replace it, nor does any other
    // empty screen about to be replaced.
    if (moment == Moment::Discard && blank(screen)) {
        pacer_.drop();
        return;
    }
    show(screen);
}

void WebDevice::show(const Screen& screen)
{
    const Instant at = now();
    const bool drawn = picture_.update(screen);
    const Picture& picture = picture_.picture();
    // Only the rows drawn again go to the page.
    const std::vector<RowSpan>& rows = picture_.changedRows();
    static_assert(sizeof(RowSpan) == 2 * sizeof(int));
    webShow(picture.pixels.data(), picture.width, picture.height, rows.data(), static_cast<int>(rows.size()));
    // A frame that changed only colours or pixels (the flashing lines)
    // leaves the text as it was.
    if (drawn && picture_.charactersChanged()) {
        std::string text = screenText(screen);
        if (text != text_) {
            webSetText(text.data(), static_cast<int>(text.size()));
            text_ = std::move(text);
        }
    }
    pacer_.shown(at);
}

std::optional<Key> WebDevice::pollKey()
{
    // The game reads the record only after its first answer: no key
    // reaches it before the record is open.
    if (!recordOpen_ && webHasKey() != 0) {
        awaitRecord();
    }
    for (;;) {
        const int code = webTakeKey();
        if (code == 0) {
            return std::nullopt;
        }
        if (code < 0) {
            return static_cast<Key>(-code);
        }
        if (const auto key = keyForCharacter(static_cast<char32_t>(code))) {
            return key;
        }
    }
}

bool WebDevice::waitForInput(std::optional<Instant> deadline) { return pacer_.waitForInput(deadline, *this); }

bool WebDevice::inputCame() { return webHasKey() != 0; }

void WebDevice::sleep(std::optional<Duration> longest, bool forInput)
{
    // The end on the device's clock, which may read a little ahead of the
    // page's (reached_).
    const std::optional<Instant> until = longest ? std::optional<Instant>(now() + *longest) : std::nullopt;
    const double untilMilliseconds = until ? millisecondsOf(until->time_since_epoch()) : -1.0;
    if (webWait(untilMilliseconds, millisecondsOf(kDisplayFrameEarly), forInput ? 1 : 0) != 0 && until) {
        // Woken at the display frame that shows the wait's end, a little
        // before it maybe: the clock reads the end from that frame on.
        reached_ = std::max(reached_, *until);
    }
}

void WebDevice::awaiting(Awaited what, int choices) { webAwait(awaitedName(what), choices); }

void WebDevice::play(std::span<const Note> notes) { speaker_->play(notes); }

void WebDevice::end(const Ending& ending)
{
    pacer_.drop();
    awaitRecord();
    speaker_->stop();
    std::string words;
    for (const std::string& line : ending.finalWords) {
        words += cp437ToUtf8(line);
        words += '\n';
    }
    if (!ending.note.empty()) {
        words += cp437ToUtf8(ending.note);
        words += '\n';
    }
    // What a replay says of the run it played.
    if (!ending.notice.empty()) {
        words += cp437ToUtf8(ending.notice);
        words += '\n';
    }
    webFinish(words.data(), static_cast<int>(words.size()));
}

} // namespace rqpa

// Where the page's side asks where the picture goes when the page or the
// picture changes size, in the display's own pixels: the area, then the
// whole factors of the sharp step. It runs while the game sleeps, and
// touches nothing of the game's.
extern "C" EMSCRIPTEN_KEEPALIVE const int* rqpa_web_picture_area(int pictureWidth, int pictureHeight, int width,
                                                                  int height, int squarePixels)
{
    static rqpa::PictureLayout place;
    place = rqpa::pictureLayout(width, height, pictureWidth, pictureHeight, squarePixels != 0);
    if (squarePixels != 0) {
        // A phone's display holds 640 pixels once across, and a whole
        // factor there leaves the picture a third of the screen: where it
        // fills less than two thirds of what its shape could (640 wide,
        // 200-row pictures doubled in height), it takes the largest area of
        // that shape, its pixels still square.
        const long long shapeHeight = pictureHeight <= rqpa::kDisplayHeight / 2 ? 2 * pictureHeight : pictureHeight;
        const long long across = rqpa::kDisplayWidth;
        const bool widthBound = width * shapeHeight <= height * across;
        const long long shapeWidth = widthBound ? width : height * across / shapeHeight;
        if (3LL * place.width < 2LL * shapeWidth) {
            const int shownWidth = static_cast<int>(shapeWidth);
            const int shownHeight = widthBound ? static_cast<int>(width * shapeHeight / across) : height;
            place.width = shownWidth;
            place.height = shownHeight;
            place.x = (width - shownWidth) / 2;
            place.y = (height - shownHeight) / 2;
            place.scaleX = std::max(1, (shownWidth + pictureWidth - 1) / pictureWidth);
            place.scaleY = std::max(1, (shownHeight + pictureHeight - 1) / pictureHeight);
        }
    }
    static_assert(sizeof(rqpa::PictureLayout) == 6 * sizeof(int));
    return &place.x;
}
