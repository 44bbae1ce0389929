#pragma once
#include "platform/Platform.h"

namespace tarven {

// The backdrop's reds live in palette entries 100-163.
constexpr int kFirstBackdropEntry = 100;
constexpr int kBackdropEntries = 64;

// Puts a ramp of pure reds, black to full red, into the backdrop entries.
void setupRedRamp(Platform& platform);
// Covers the screen with 4 x 4 tiles of random backdrop entries at a pitch of 5 pixels.
void drawBackdrop(Platform& platform);
// Gives one random backdrop entry a random red level: the mosaic's twinkle.
void shimmerPalette(Platform& platform);

}  // namespace tarven
