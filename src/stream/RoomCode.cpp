/*
 * Reduces a typed room code to one spelling, upper case and without separators, or refuses it.
 */
#include "stream/RoomCode.h"


namespace tarven::online {

std::optional<std::string> parseRoomCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        code += c;
    }
    // Only kept symbols count, so "abc-d 234" passes as ABCD234.
    if (code.size() != kCodeLength) return std::nullopt;
    return code;
}

}  // namespace tarven::online
