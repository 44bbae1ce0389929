#pragma once
#include <string>

namespace tarven {

// Starts SDL's video on a real display. SDL would fall back to drawing off screen when
// there is none; the game instead says so and stops, unless such a driver was asked for
// by name. False when no display answered, each driver's reason then in `reasons`.
bool startVideo(std::string& reasons);

}  // namespace tarven
