#pragma once
#include <string>

namespace tarven {

// Whether a polled key is the command key `command`: a letter counts in either case,
// anything else only as itself. Keys without a character (two characters) never match.
inline bool isKey(const std::string& key, char command) {
    if (key.size() != 1) return false;
    const char typed = key[0];
    if (typed == command) return true;
    if (command >= 'a' && command <= 'z') return typed == command - 'a' + 'A';
    if (command >= 'A' && command <= 'Z') return typed == command - 'A' + 'a';
    return false;
}

constexpr char kEscape = 27;
constexpr char kSpace = ' ';

}  // namespace tarven
