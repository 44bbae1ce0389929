#pragma once
#include <string>

#include "core/GameState.h"

namespace tarven {

// A gamepad's buttons, by where they sit (South is the bottom face button: A on one
// maker's pads, Cross on another's).
enum class PadButton { Up, Down, Left, Right, South, East, West, North, LeftShoulder, RightShoulder, Start, Back };
constexpr int kPadButtons = 12;

// A pad button reaches the game as a key without a character, as the BIOS gives keys
// like F1: "\0" and a code. Pad codes have a range of their own above every PC scan
// code, one block for each side, so that the bindings can tell the two pads apart.
constexpr int kFirstPadCode = 0xA0;
constexpr int kPadCodesPerSide = 0x10;

inline std::string padKey(Side side, PadButton button) {
    const int code = kFirstPadCode + (side == Side::Yellow ? 0 : kPadCodesPerSide) + static_cast<int>(button);
    return std::string{'\0', static_cast<char>(code)};
}

}  // namespace tarven
