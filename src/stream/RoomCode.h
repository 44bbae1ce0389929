#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarven::online {

// A room's code: seven symbols of 32, without the look-alikes 0, O, 1 and I: 35 bits.
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t kCodeLength = 7;

// A code as a person typed it: any case, spaces and dashes ignored. None when it cannot
// be one.
std::optional<std::string> parseRoomCode(std::string_view typed);

}  // namespace tarven::online
