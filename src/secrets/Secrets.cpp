/*
 * Draws random bytes from the kernel, writes them out as hex tokens and compares secrets.
 */
#include "secrets/Secrets.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <cstdio>
#include <stdexcept>

namespace tarven::secrets {

void secureBytes(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        // A call may give fewer bytes than asked: after 20 of 32, the next asks for 12 at out +
        // 20.
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0) throw std::runtime_error("no secure random numbers");
        got += static_cast<std::size_t>(n);
    }
}

std::string newHexToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    secureBytes(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
    std::string token;
    for (const char b : raw) {
        char hex[3];
        // Where char is signed, 0xab without the cast would widen to ffffffab and be cut to "ff".
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
        token += hex;
    }
    return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tarven::secrets
