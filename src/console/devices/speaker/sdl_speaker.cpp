#include "console/devices/speaker/sdl_speaker.h"

#include "console/devices/speaker/blocked_signals.h"

// Only SDL's declarations: the library itself is loaded when a speaker
// opens (see SdlAudio below), so `rqpa` starts without it.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <optional>

namespace rqpa {
namespace {

// 48000 Hz, mono, signed 16-bit samples in buffers of 1024 (about 21 ms).
constexpr int kSampleRate = 48000;
constexpr int kBufferSamples = 1024;
// Each sample is the average of this many points of the ideal square wave,
// which keeps the high notes from folding back into the audible range.
constexpr int kOversampling = 16;
// Each note fades in and out over this long, so its edges do not click.
constexpr double kRampSamples = kSampleRate * 0.0015;
constexpr double kAmplitude = 0.25 * 32767;

std::int64_t samplesOf(Duration time)
{
    return static_cast<std::int64_t>(std::llround(static_cast<double>(time.count()) * kSampleRate / 1e9));
}

// A note placed on the speaker's sample clock.
struct ScheduledNote {
    double frequency;
    std::int64_t start;
    std::int64_t soundEnd;
    std::int64_t end;
};

double squareSample(const ScheduledNote& note, std::int64_t sample)
{
    // Every note starts at phase 0, at the start of its high half.
    const double offset = static_cast<double>(sample - note.start);
    double sum = 0;
    for (int k = 0; k < kOversampling; ++k) {
        const double t = (offset + (k + 0.5) / kOversampling) / kSampleRate;
        const double cycles = note.frequency * t;
        sum += cycles - std::floor(cycles) < 0.5 ? 1.0 : -1.0;
    }
    const double fadeIn = (offset + 0.5) / kRampSamples;
    const double fadeOut = (static_cast<double>(note.soundEnd - sample) - 0.5) / kRampSamples;
    const double gain = std::clamp(std::min(fadeIn, fadeOut), 0.0, 1.0);
    return sum / kOversampling * gain;
}

void discardLog(void*, int, SDL_LogPriority, const char*) {}

// The sound library SDL uses where no sound server runs (ALSA) reports a
// missing sound card or device on standard error, which would land on the
// player's screen. It is told to say nothing through its own hook, looked up
// by name as SDL's functions are, before SDL loads it: the same library then
// serves SDL. SDL's own messages go to its log hook (discardLog). Nothing
// else of the process's standard error is touched, so the game's own
// messages are never lost while the speaker opens.
void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa()
{
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return; // SDL will not find it either
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto setHandler = reinterpret_cast<SetHandler>(::dlsym(library, "snd_lib_error_set_handler"))) {
        setHandler(discardAlsaMessage);
    }
    // Kept loaded, with its hook, for SDL.
}

// The few SDL functions the speaker calls, looked up by name in
// SDL's library, which is loaded here and never unloaded (its threads run
// until the process ends). A program that never sounds never loads it; the
// window, which links SDL, gets the library it already has.
struct SdlAudio {
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_TLSCleanup) tlsCleanup = nullptr;

    static std::optional<SdlAudio> load()
    {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return std::nullopt; // no SDL on this machine: silent
        }
        SdlAudio sdl;
        const bool found = find(library, "SDL_SetHint", sdl.setHint) &&
                           find(library, "SDL_LogSetOutputFunction", sdl.logSetOutputFunction) &&
                           find(library, "SDL_InitSubSystem", sdl.initSubSystem) &&
                           find(library, "SDL_QuitSubSystem", sdl.quitSubSystem) &&
                           find(library, "SDL_OpenAudioDevice", sdl.openAudioDevice) &&
                           find(library, "SDL_PauseAudioDevice", sdl.pauseAudioDevice) &&
                           find(library, "SDL_TLSCleanup", sdl.tlsCleanup);
        return found ? std::optional(sdl) : std::nullopt;
    }

private:
    template <typename Function>
    static bool find(void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
        return function != nullptr;
    }
};

} // namespace

struct SdlSpeaker::Impl {
    SdlAudio sdl;
    SDL_AudioDeviceID device = 0;

    std::mutex mutex; // guards everything below; the callback takes it too
    // The callback sleeps on it while there is nothing to sound.
    std::condition_variable wake;
    std::deque<ScheduledNote> queue;
    std::int64_t playhead = 0; // the next sample the callback makes
    // The queued notes' timeline: where it starts and how long it is, kept
    // exact in nanoseconds so that long tunes do not drift.
    std::int64_t origin = 0;
    Duration queuedLength{};
    bool finished = false; // the speaker is gone: it fades out, then silence and no sleep

    void open();
    void openDevice();
    void dropPlayed();
    void fadeOut();
    void fill(std::int16_t* out, int count);

    static void SDLCALL callback(void* self, Uint8* stream, int bytes)
    {
        static_cast<Impl*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                       bytes / static_cast<int>(sizeof(std::int16_t)));
    }
};

void SdlSpeaker::Impl::open()
{
    auto loaded = SdlAudio::load();
    if (!loaded) {
        return;
    }
    sdl = *loaded;
    openDevice();
    // What SDL keeps for this thread (its last error): a speaker is opened
    // on a thread that ends, and SDL frees it only for threads of its own.
    sdl.tlsCleanup();
}

void SdlSpeaker::Impl::openDevice()
{
    sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.logSetOutputFunction(discardLog, nullptr);
    quietenAlsa();
    const BlockedSignals blocked;
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &Impl::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device = sdl.openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        // No sound card. Giving the audio back can wait a tenth of a second
        // for SDL's device watcher, but it stops that thread's wake-ups, and
        // a speaker is opened where no one waits for it (BackgroundSpeaker).
        sdl.quitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sdl.pauseAudioDevice(device, 0);
}

void SdlSpeaker::Impl::dropPlayed()
{
    while (!queue.empty() && queue.front().end <= playhead) {
        queue.pop_front();
    }
}

// Ends the sound within a ramp's length from the next sample made, fading
// the note under way as its own end would, so a stop does not click; the
// notes after it are dropped, and the next ones start where it ends.
void SdlSpeaker::Impl::fadeOut()
{
    dropPlayed();
    if (queue.empty()) {
        return;
    }
    ScheduledNote note = queue.front();
    queue.clear();
    if (note.start >= playhead) {
        return; // not begun: nothing to fade
    }
    const auto cut = playhead + static_cast<std::int64_t>(std::ceil(kRampSamples));
    note.soundEnd = std::min(note.soundEnd, cut);
    note.end = std::min(note.end, cut);
    queue.push_back(note);
    origin = note.end;
    queuedLength = {};
}

void SdlSpeaker::Impl::fill(std::int16_t* out, int count)
{
    std::unique_lock lock(mutex);
    dropPlayed();
    // Nothing left to sound, and the last buffer ended in silence: sleep
    // until the next note. An SDL2 device keeps waking for every buffer even
    // when paused, so the callback itself is where the waiting is done.
    wake.wait(lock, [this] { return finished || !queue.empty(); });
    for (int i = 0; i < count; ++i) {
        const std::int64_t sample = playhead + i;
        while (!queue.empty() && queue.front().end <= sample) {
            queue.pop_front();
        }
        double value = 0;
        if (!queue.empty()) {
            const ScheduledNote& note = queue.front();
            if (note.frequency > 0 && sample >= note.start && sample < note.soundEnd) {
                value = squareSample(note, sample);
            }
        }
        out[i] = static_cast<std::int16_t>(std::lround(value * kAmplitude));
    }
    playhead += count;
}

SdlSpeaker::SdlSpeaker() : impl_(std::make_unique<Impl>()) { impl_->open(); }

SdlSpeaker::~SdlSpeaker()
{
    if (impl_->device == 0) {
        return;
    }
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->finished = true;
        impl_->fadeOut();
    }
    impl_->wake.notify_all();
    // Closing the device would wait for SDL's audio thread to finish a
    // buffer or two, and a speaker goes only when its program ends. So the
    // device is left open, silent, until the process ends, and its state
    // with it: SDL's thread still calls back into it, and SDL, which holds
    // it as the device's user data, keeps it reachable.
    static_cast<void>(impl_.release());
}

void SdlSpeaker::play(std::span<const Note> notes)
{
    if (impl_->device == 0) {
        return; // silent: the console keeps the time
    }
    Impl& s = *impl_;
    {
        const std::lock_guard lock(s.mutex);
        s.dropPlayed();
        if (s.queue.empty()) {
            // A new tune starts with the next buffer.
            s.origin = s.playhead;
            s.queuedLength = {};
        }
        for (const Note& note : notes) {
            ScheduledNote scheduled{};
            scheduled.frequency = note.frequency;
            scheduled.start = s.origin + samplesOf(s.queuedLength);
            scheduled.soundEnd = s.origin + samplesOf(s.queuedLength + std::min(note.sounding, note.length));
            s.queuedLength += note.length;
            scheduled.end = s.origin + samplesOf(s.queuedLength);
            if (scheduled.end > scheduled.start) {
                s.queue.push_back(scheduled);
            }
        }
    }
    s.wake.notify_one();
}

void SdlSpeaker::stop()
{
    if (impl_->device == 0) {
        return;
    }
    const std::lock_guard lock(impl_->mutex);
    impl_->fadeOut();
}

bool SdlSpeaker::hasAudio() const { return impl_->device != 0; }

} // namespace rqpa
