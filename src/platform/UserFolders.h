#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarven {

// Looks up an environment variable; none when it is not set. Tests give their own.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

// The program's folder in one of the user's base folders: $VARIABLE/tarven, else
// $HOME/<homeFallback>/tarven. An empty or relative value does not count, as the XDG
// rules say (a relative one would put the files wherever the game was started); with
// neither there is no folder.
std::optional<std::filesystem::path> userFolder(const Environment& environment, std::string_view variable,
                                                std::string_view homeFallback);

}  // namespace tarven
