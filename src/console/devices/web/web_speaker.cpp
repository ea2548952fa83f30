#include "console/devices/web/web_speaker.h"

#include <emscripten.h>

#include <chrono>
#include <vector>

namespace rqpa {
namespace {

// Triples of frequency (Hz), length and sounding time (seconds), for the
// page's side in web_page.js.
EM_JS(void, webPlay, (const double* triples, int count), {
    rqpaPage.play(HEAPF64.subarray(triples >> 3, (triples >> 3) + count * 3));
});

EM_JS(void, webStopSound, (), { rqpaPage.stopSound(); });

double secondsOf(Duration time) { return std::chrono::duration<double>(time).count(); }

} // namespace

void WebSpeaker::play(std::span<const Note> notes)
{
    std::vector<double> triples;
    triples.reserve(notes.size() * 3);
    for (const Note& note : notes) {
        triples.push_back(note.frequency);
        triples.push_back(secondsOf(note.length));
        triples.push_back(secondsOf(note.sounding));
    }
    webPlay(triples.data(), static_cast<int>(notes.size()));
}

void WebSpeaker::stop() { webStopSound(); }

} // namespace rqpa
