#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/UserFolders.h"

namespace tarven::net {

// The seat a guest holds in a running game, kept where the program, started again after a
// crash, finds it: beside the kept games, readable by the user alone. The token in it is
// the seat's one secret, so it is never shown; the file goes when the game ends.
// `name` is the file's: a room's seats have files of their own.
std::optional<std::filesystem::path> seatFilePath(const Environment& environment, const std::string& name = "seat");

// The token kept for the game at `address` ("host:port"); empty when there is none.
std::string readSeat(const std::filesystem::path& file, const std::string& address);
// False when it cannot be written; the game goes on, without a way back after a crash.
bool writeSeat(const std::filesystem::path& file, const std::string& address, const std::string& token);
void removeSeat(const std::filesystem::path& file);

}  // namespace tarven::net
