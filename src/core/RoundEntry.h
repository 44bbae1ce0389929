#pragma once
#include "model/GameState.h"

namespace tarven {

// Between a battle and the next shop: each side's stock becomes its surviving units.
void recountStock(GameState& state);

}  // namespace tarven
