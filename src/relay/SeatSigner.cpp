/*
 * Makes and checks seat tokens with no table of those given out. token() packs the seat into one
 * byte, signs it together with the room's code and writes both as hex. check() reads the seat back
 * out of a token, has token() make the same one anew and compares the two, so the format is laid
 * down in one place.
 */
#include "relay/SeatSigner.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "secrets/Secrets.h"
#include "stream/NetMessages.h"

namespace tarven::relay {

namespace {

constexpr std::size_t kSeatDigits = 2;
constexpr std::size_t kMacDigits = net::kTokenLength - kSeatDigits;
static_assert(kMacDigits % 2 == 0 && kMacDigits >= 2 * 15, "at least 120 bits of the HMAC");

// The role in the seat byte's top two bits, its giving in the other six.
std::uint8_t seatByte(SignedSeat seat) {
    // A role of value 1 with giving 5 makes 0x45. Only six bits of giving are kept, so 64 reads
    // back as 0.
    return static_cast<std::uint8_t>((static_cast<unsigned>(seat.role) << 6) | (seat.giving & 0x3f));
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
    }
    return out;
}

// Takes lowercase digits alone, as hex() writes them. The result holds the last two digits, and
// check() passes exactly two.
std::optional<std::uint8_t> byteOf(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
        else return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

SeatSigner::SeatSigner(std::string key) : key_(std::move(key)) {
    if (key_.size() < 16) throw std::invalid_argument("a seat key needs at least 16 bytes");
}

std::string SeatSigner::token(std::string_view code, SignedSeat seat) const {
    const std::uint8_t byte = seatByte(seat);
    std::string message(code);
    // What is signed is the code, a zero byte and the seat byte. Any change to this layout voids
    // the tokens already given out.
    message += '\0';
    message += static_cast<char>(byte);
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    std::size_t macSize = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key_.data(), key_.size(),
                  reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), mac.size(),
                  &macSize) == nullptr ||
        macSize * 2 < kMacDigits) {
        throw std::runtime_error("no HMAC-SHA256 from OpenSSL");
    }
    // Two digits for the seat, then the first 15 of the MAC's 32 bytes as 30 digits.
    return hex(&byte, 1) + hex(mac.data(), kMacDigits / 2);
}

std::optional<SignedSeat> SeatSigner::check(std::string_view code, std::string_view token) const {
    if (token.size() != net::kTokenLength) return std::nullopt;
    const std::optional<std::uint8_t> byte = byteOf(token.substr(0, kSeatDigits));
    if (!byte) return std::nullopt;
    const auto role = static_cast<online::Role>(*byte >> 6);
    // Two bits can hold four values, so the cast role is checked before a seat is built from it.
    if (role != online::Role::Maker && role != online::Role::Guest) return std::nullopt;
    const SignedSeat seat{role, static_cast<std::uint8_t>(*byte & 0x3f)};
    const std::string expected = this->token(code, seat);
    if (!secrets::sameSecret(expected, token)) return std::nullopt;
    return seat;
}

}  // namespace tarven::relay
