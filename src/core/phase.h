#pragma once
// The stages of a run. The bout returns the one that follows it; the order
// of them all is app/flow.cpp's.

namespace rqpa {

enum class Phase {
    Title,
    Creation,
    Selection,
    Announcement,
    Bout,
    Victory,
    Defeat,
    Championship,
};

} // namespace rqpa
