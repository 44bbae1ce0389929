#pragma once
#include <optional>
#include <string>

#include "platform/Overlay.h"

namespace tarven {

// A pad's button in the open overlay: the D-pad moves, South chooses, East or Back closes,
// the right shoulder turns the keys' page. Start opens and closes it, and is not here.
// Either pad's, on every machine that reads pads.
std::optional<OverlayKey> overlayKeyOfPad(const std::string& key);
// Whether a pad's key is either pad's Start.
bool isPadStart(const std::string& key);

}  // namespace tarven
