/*
 * Gets the relay's seat key from a file, making that file on first use. An exclusive create
 * decides the path: where it succeeds, random bytes are written, synced and returned; where the
 * file is there already, it is opened, checked and read. A file that could not be filled is
 * removed again, so that the next start does not find a broken key.
 */
#include "relay/SeatKeyFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarven::relay {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kLeastKeyBytes = 16;
constexpr std::size_t kMostKeyBytes = 4096;

std::runtime_error failure(const std::string& path, const std::string& what) {
    return std::runtime_error("the seat key " + path + " " + what + " (" + std::strerror(errno) + ")");
}

std::string readKey(int fd, const std::string& path) {
    // One byte more than the most allowed: a file of 4097 bytes or more fills the buffer, ends the
    // loop and fails the size check without being read whole.
    std::string key(kMostKeyBytes + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failure(path, "cannot be read");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got == key.size()) break;
    }
    key.resize(got);
    if (key.size() < kLeastKeyBytes || key.size() > kMostKeyBytes) {
        throw std::runtime_error("the seat key " + path + " holds " + std::to_string(key.size()) +
                                 " bytes: it needs 16 to 4096");
    }
    return key;
}

}  // namespace

std::string seatKeyFrom(const std::string& path) {
    // Made only where there is none (O_EXCL): two relays started at once make one key.
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made >= 0) {
        std::string key(kKeyBytes, '\0');
        std::size_t got = 0;
        while (got < key.size()) {
            const ssize_t n = getrandom(key.data() + got, key.size() - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                close(made);
                unlink(path.c_str());
                throw failure(path, "cannot be made: no secure random numbers");
            }
            got += static_cast<std::size_t>(n);
        }
        // A short write counts as a failure too, and fsync comes before success, so that no key is
        // used that the disk may not hold.
        const bool written = write(made, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(made) == 0;
        close(made);
        if (!written) {
            unlink(path.c_str());
            throw failure(path, "cannot be written");
        }
        return key;
    }
    // Only a file that exists already leads on to reading; a missing folder, say, ends here.
    if (errno != EEXIST) throw failure(path, "cannot be made");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failure(path, "cannot be opened");
    struct stat status {};
    // Asked of the open descriptor and not of the path, so the answer is about the very file that
    // is read below.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        throw std::runtime_error("the seat key " + path + " is not a file");
    }
    std::string key;
    // readKey throws on a failed read or a bad size, and the bare descriptor has no owner to close
    // it.
    try {
        key = readKey(fd, path);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return key;
}

}  // namespace tarven::relay
