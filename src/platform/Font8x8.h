#pragma once
#include <array>
#include <cstdint>

namespace tarven {

// The 8 x 8 PC glyphs by code page 437 code; bit 7 of a row byte is the leftmost pixel.
extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;

}  // namespace tarven
