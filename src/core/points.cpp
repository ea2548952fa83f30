/*
 * Tests a typed share in order: 24.5 is refused, 0 becomes 15, then 9.5 is refused.
 */
#include "core/points.h"

namespace rqpa {

std::optional<float> hitPointsOfShare(float typed)
{
    if (typed > kMostHitPoints) {
        return std::nullopt;
    }
    const float hitPoints = typed == 0 ? kEvenSplit : typed;
    if (hitPoints < kFewestHitPoints) {
        return std::nullopt;
    }
    return hitPoints;
}

} // namespace rqpa
