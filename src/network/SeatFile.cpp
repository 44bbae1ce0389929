/*
 * Keeps a seat as three lines of text, a format tag, the address and the token, so that reading
 * can turn down another format or another game's seat.
 */
#include "network/SeatFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "stream/NetMessages.h"
#include "recording/RecordingFiles.h"

namespace tarven::net {

namespace {
constexpr const char* kSeatFormat = "tarven-seat 1";
}

std::optional<std::filesystem::path> seatFilePath(const Environment& environment, const std::string& name) {
    const std::optional<std::filesystem::path> kept = keptGamesFolder(environment);
    if (!kept) return std::nullopt;
    return kept->parent_path() / name;
}

std::string readSeat(const std::filesystem::path& file, const std::string& address) {
    std::ifstream in(file);
    std::string format, kept, token;
    if (!std::getline(in, format) || format != kSeatFormat || !std::getline(in, kept) || !std::getline(in, token)) {
        return {};
    }
    if (kept != address || token.empty() || token.size() > kTokenLength) return {};
    return token;
}

bool writeSeat(const std::filesystem::path& file, const std::string& address, const std::string& token) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // Made with the user's permissions alone from the start, and so again if it was there.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string text = std::string(kSeatFormat) + "\n" + address + "\n" + token + "\n";
    // The mode given to open counts only for a file it creates, so fchmod sets it on an existing
    // one before the token goes in.
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closing comes first, so the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

void removeSeat(const std::filesystem::path& file) {
    std::error_code error;
    // With the error_code, a file already gone or a failed removal does not throw.
    std::filesystem::remove(file, error);
}

}  // namespace tarven::net
