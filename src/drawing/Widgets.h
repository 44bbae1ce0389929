#pragma once
#include "platform/Platform.h"

namespace tarven {

// A left-pointing arrowhead of three chevrons (white, light grey, dark grey) with its
// tip at (x, y); visible 0 erases exactly its 33 pixels.
void drawSelectionArrow(Platform& platform, float x, float y, float visible);
// `count` dots to the right of (x, y), 5 pixels apart: a white centre in a random grey ring.
void drawStockDots(Platform& platform, float x, float y, float count);
// The ten-segment miss meter in the box (100, 160)-(220, 180), `count` segments lit.
void drawMissMeter(Platform& platform, float count);
// A destroyed unit: a light red cross, a low tone, a pause of a second that a key cuts
// short, then a black square over the place.
void drawBurst(Platform& platform, float x, float y, float size);

}  // namespace tarven
