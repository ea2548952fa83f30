#pragma once
// A speaker opener that blocks until the test releases it, as an audio
// device that takes its time would; then it opens the speaker it wraps.

#include "console/speaker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rqpa::test {

class SpeakerGate {
public:
    SpeakerOpener opener(SpeakerOpener open)
    {
        return [this, open = std::move(open)] {
            {
                std::unique_lock lock(mutex_);
                entered_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
            return open();
        };
    }
    // Whether the opening has begun, waiting up to ten seconds for it.
    bool waitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }
    bool entered()
    {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

} // namespace rqpa::test
