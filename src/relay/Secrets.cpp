#include "relay/Secrets.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "stream/RoomCode.h"

namespace tarven::relay {

namespace {

// getrandom(2): the kernel's secure source, which blocks only before it is seeded at boot.
void secureBytes(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0) throw std::runtime_error("no secure random numbers");
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string newRoomCode() {
    using online::kCodeAlphabet;
    using online::kCodeLength;
    unsigned char bytes[kCodeLength];
    secureBytes(bytes, sizeof bytes);
    std::string code;
    // 32 symbols: the low five bits of each byte are uniform.
    for (const unsigned char b : bytes) code += kCodeAlphabet[b % kCodeAlphabet.size()];
    return code;
}

std::string newSecretKey() {
    std::string key(32, '\0');
    secureBytes(reinterpret_cast<unsigned char*>(key.data()), key.size());
    return key;
}

std::string newSeatToken() {
    unsigned char bytes[16];
    secureBytes(bytes, sizeof bytes);
    std::string token;
    for (const unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

}  // namespace tarven::relay
