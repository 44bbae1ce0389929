#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace tarven {

// A kept game as the menu offers it.
struct KeptGame {
    std::string source;  // what its list knows it by: a file's path, the page's number of it
    std::string when;    // "2026-12-24 18:05", read off the file's name
    std::string length;  // the time its passes took, "12:05"; "?" when it cannot be read
};

// The kept games in `folder`, newest first, at most `most` of them.
std::vector<KeptGame> listKeptGames(const std::filesystem::path& folder, int most);

// "m:ss" for a game of that many polls, at the game's pace of passes.
std::string playLength(unsigned long long polls);

}  // namespace tarven
