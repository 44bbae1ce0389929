/*
 * Draws room codes, signing keys and seat tokens from the shared secrets helpers, each in its own
 * length and form.
 */
#include "relay/Secrets.h"

#include "secrets/Secrets.h"
#include "stream/RoomCode.h"

namespace tarven::relay {

std::string newRoomCode() {
    using online::kCodeAlphabet;
    using online::kCodeLength;
    // One random byte for each symbol: with 32 symbols, a byte of 37 picks the one at index 5.
    unsigned char bytes[kCodeLength];
    secrets::secureBytes(bytes, sizeof bytes);
    std::string code;
    // 32 symbols: the low five bits of each byte are uniform.
    for (const unsigned char b : bytes) code += kCodeAlphabet[b % kCodeAlphabet.size()];
    return code;
}

std::string newSecretKey() {
    std::string key(32, '\0');
    secrets::secureBytes(reinterpret_cast<unsigned char*>(key.data()), key.size());
    return key;
}

std::string newSeatToken() { return secrets::newHexToken(16); }

}  // namespace tarven::relay
