#pragma once
#include "platform/Screen.h"

namespace tarven {

// The 256 colours a VGA card loads when mode 13h is set.
const Palette& vgaDefaultPalette();

}  // namespace tarven
