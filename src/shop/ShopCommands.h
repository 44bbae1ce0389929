#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

// The shop visit: entry (backdrop, money cap, frame), then the loop in which both
// players move their cursors and buy. Returns when a buy key is pressed with both
// cursors on Ready; Escape clears the screen and ends the program.
void runShop(Platform& platform, GameState& state);

}  // namespace tarven
