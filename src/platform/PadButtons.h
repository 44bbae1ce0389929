#pragma once
#include <string>

namespace tarven {

// A gamepad's buttons, by where they sit (South is the bottom face button: A on one
// maker's pads, Cross on another's).
enum class PadButton { Up, Down, Left, Right, South, East, West, North, LeftShoulder, RightShoulder, Start, Back };

// The machine tells its two pads apart by slot, the first and the second; which player
// holds which is the bindings' affair.
enum class PadSlot { First, Second };

// A pad button reaches the game as a key without a character, as the BIOS gives keys
// like F1: "\0" and a code. Pad codes have a range of their own above every PC scan
// code, one block for each slot, so that the bindings can tell the two pads apart.
constexpr int kFirstPadCode = 0xA0;
constexpr int kPadCodesPerSlot = 0x10;

inline std::string padKey(PadSlot slot, PadButton button) {
    const int code = kFirstPadCode + (slot == PadSlot::First ? 0 : kPadCodesPerSlot) + static_cast<int>(button);
    return std::string{'\0', static_cast<char>(code)};
}

inline bool isPadKey(const std::string& key) {
    return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) >= kFirstPadCode;
}

}  // namespace tarven
