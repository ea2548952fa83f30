#pragma once
// The numbered moves of a bout: sixteen ordinary moves, two numbers to each
// name, each doing its own number in damage, and the finishing move.

#include <optional>
#include <string_view>

namespace rqpa {

struct MoveRow {
    float number;
    std::string_view name;
    float damage;
};

class MoveTable {
public:
    // The finishing move has no row: no name and no damage of its own. It
    // ends the bout or counts as blocked.
    static constexpr float finishingMove = 17;

    // The row whose number equals `number` exactly. 0, 17, anything above,
    // fractions and negative numbers match none.
    static std::optional<MoveRow> lookup(float number);
};

} // namespace rqpa
