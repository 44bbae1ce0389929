/*
 * Finds a per-user folder from environment variables read through the lookup the caller passes in;
 * it only composes the path, and neither creates the folder nor checks that it exists.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace tarven {

namespace {

std::optional<std::filesystem::path> absolute(const Environment& environment, std::string_view name) {
    const std::optional<std::string> value = environment(name);
    if (!value || value->empty() || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
    return std::filesystem::path(*value);
}

}  // namespace

std::optional<std::string> processEnvironment(std::string_view name) {
    // A string_view need not end in a zero, which getenv requires; the temporary string lasts
    // until the call returns.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> userFolder(const Environment& environment, std::string_view variable,
                                                std::string_view homeFallback) {
    if (const auto base = absolute(environment, variable)) return *base / "tarven";
    if (const auto home = absolute(environment, "HOME")) return *home / homeFallback / "tarven";
    return std::nullopt;
}

}  // namespace tarven
