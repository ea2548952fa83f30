#include "console/devices/speaker/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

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

// While it lives, the process's standard error goes nowhere: the sound
// libraries SDL loads report a missing sound card there, which would land
// on the player's screen.
class QuietErrors {
public:
    QuietErrors() : saved_(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~QuietErrors()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

// While it lives, the calling thread blocks every signal, and so does every
// thread SDL starts meanwhile: signals then reach the game's own thread,
// whose handlers look after the terminal.
class BlockedSignals {
public:
    BlockedSignals()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t saved_{};
};

} // namespace

struct SdlSpeaker::Impl {
    SDL_AudioDeviceID device = 0;
    bool audioStarted = false;

    std::mutex mutex; // guards everything below; the callback takes it too
    std::deque<ScheduledNote> queue;
    std::int64_t playhead = 0; // the next sample the callback makes
    // The queued notes' timeline: where it starts and how long it is, kept
    // exact in nanoseconds so that long tunes do not drift.
    std::int64_t origin = 0;
    Duration queuedLength{};

    void open();
    void close();
    void fill(std::int16_t* out, int count);

    static void SDLCALL callback(void* self, Uint8* stream, int bytes)
    {
        static_cast<Impl*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                       bytes / static_cast<int>(sizeof(std::int16_t)));
    }
};

void SdlSpeaker::Impl::open()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(discardLog, nullptr);
    const QuietErrors quiet;
    const BlockedSignals blocked;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    audioStarted = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &Impl::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        close();
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

void SdlSpeaker::Impl::close()
{
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted = false;
        if (SDL_WasInit(0) == 0) {
            SDL_Quit(); // nothing else of SDL is in use: free all of it
        }
    }
}

void SdlSpeaker::Impl::fill(std::int16_t* out, int count)
{
    const std::lock_guard lock(mutex);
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

SdlSpeaker::~SdlSpeaker() { impl_->close(); }

void SdlSpeaker::play(std::span<const Note> notes)
{
    if (impl_->device == 0) {
        return; // silent: the console keeps the time
    }
    const std::lock_guard lock(impl_->mutex);
    Impl& s = *impl_;
    while (!s.queue.empty() && s.queue.front().end <= s.playhead) {
        s.queue.pop_front();
    }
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

void SdlSpeaker::stop()
{
    if (impl_->device == 0) {
        return;
    }
    const std::lock_guard lock(impl_->mutex);
    impl_->queue.clear();
}

bool SdlSpeaker::hasAudio() const { return impl_->device != 0; }

} // namespace rqpa
