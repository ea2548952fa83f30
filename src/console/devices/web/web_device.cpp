#include "console/devices/web/web_device.h"

#include "console/cp437.h"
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

// Opens the stored record in the folder; false when the browser keeps no
// storage for the page and the record lasts only as long as the page.
EM_ASYNC_JS(int, webOpenRecord, (const char* folder), {
    return (await rqpaPage.openRecord(UTF8ToString(folder))) ? 1 : 0;
});

EM_JS(void, webShow, (const std::uint8_t* rgba, int width, int height), {
    rqpaPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, webSetText, (const char* text, int length), {
    rqpaPage.setText(UTF8ToString(text, length));
});

// The next key of the page's queue: 0 for none, a typed character (Enter,
// Backspace and Escape as their control characters), or minus the
// console's code of a key that types none (the arrows).
EM_JS(int, webTakeKey, (), { return rqpaPage.takeKey(); });
EM_JS(int, webHasKey, (), { return rqpaPage.hasKey() ? 1 : 0; });

// Sleeps until a key comes or `milliseconds` pass (never, when negative).
EM_ASYNC_JS(void, webWait, (double milliseconds, int forKey), {
    await rqpaPage.wait(milliseconds, forKey !== 0);
});

EM_JS(void, webLocalTime, (int* fields), { rqpaPage.localTime(HEAP32.subarray(fields >> 2, (fields >> 2) + 7)); });

EM_ASYNC_JS(void, webFinish, (const char* words, int length), {
    await rqpaPage.finish(UTF8ToString(words, length));
});

double secondsOf(Duration time) { return std::chrono::duration<double>(time).count(); }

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
    : speaker_(openSpeaker ? openSpeaker() : std::make_unique<SilentSpeaker>())
{
    webStart();
    webOpenRecord(kRecordFolder);
    ::chdir(kRecordFolder);
}

Instant WebDevice::now()
{
    return std::chrono::duration_cast<Instant>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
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
    if (picture_.update(screen)) {
        const Picture& picture = picture_.picture();
        rgba_.resize(picture.pixels.size() * 4);
        auto out = rgba_.begin();
        for (const std::uint32_t rgb : picture.pixels) {
            *out++ = static_cast<std::uint8_t>(rgb >> 16);
            *out++ = static_cast<std::uint8_t>(rgb >> 8);
            *out++ = static_cast<std::uint8_t>(rgb);
            *out++ = 0xFF;
        }
        webShow(rgba_.data(), picture.width, picture.height);
        const std::string text = screenText(screen);
        webSetText(text.data(), static_cast<int>(text.size()));
    }
    pacer_.shown(now());
}

std::optional<Key> WebDevice::pollKey()
{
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

bool WebDevice::waitForInput(std::optional<Instant> deadline)
{
    for (;;) {
        if (webHasKey() != 0) {
            return true;
        }
        const Instant current = now();
        if (const Screen* due = pacer_.due(current)) {
            show(*due);
        }
        if (deadline && current >= *deadline) {
            return true;
        }
        const std::optional<Instant> wake = pacer_.wake(deadline);
        const double milliseconds = wake ? std::max(0.0, secondsOf(*wake - current) * 1000.0) : -1.0;
        webWait(milliseconds, deadline ? 0 : 1);
    }
}

void WebDevice::play(std::span<const Note> notes) { speaker_->play(notes); }

void WebDevice::end(const Ending& ending)
{
    pacer_.drop();
    speaker_->stop();
    std::string words;
    for (const std::string& line : ending.finalWords) {
        words += cp437ToUtf8(line);
        words += '\n';
    }
    webFinish(words.data(), static_cast<int>(words.size()));
}

} // namespace rqpa

// Where the page's side asks where the picture goes when the page or the
// picture changes size: the window's rule, in the display's own pixels. It
// runs while the game sleeps, and touches nothing of the game's.
extern "C" EMSCRIPTEN_KEEPALIVE const int* rqpa_web_picture_area(int pictureHeight, int width, int height)
{
    static rqpa::Area area;
    area = rqpa::pictureArea(pictureHeight, width, height);
    static_assert(sizeof(rqpa::Area) == 4 * sizeof(int));
    return &area.x;
}
