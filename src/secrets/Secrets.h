#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarven::secrets {

// The one source of the secrets every part makes (the seats' tokens, room codes, signing
// keys): the system's secure random numbers, getrandom(2), which blocks only before the
// kernel is seeded at boot. Throws std::runtime_error when there are none to be had.
void secureBytes(unsigned char* out, std::size_t size);
// `bytes` random bytes from that source, in hex: twice as many characters.
std::string newHexToken(std::size_t bytes);

// Compares two secrets in a time that does not tell where they differ (OpenSSL's
// CRYPTO_memcmp). Their lengths are no secret: a kind of token has one length.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace tarven::secrets
