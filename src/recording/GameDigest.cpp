/*
 * Boils a game's state, with or without its screen, down to one 64-bit FNV-1a hash, and keeps a
 * copy of the state past the program's end. Both digests feed the state in through addState, in a
 * fixed order that is part of the result: moving or adding a value changes the digests.
 */
#include "recording/GameDigest.h"

#include <cstring>

namespace tarven {

namespace {

class Fnv64 {
public:
    // FNV-1a takes the byte in first and multiplies after; the other way round gives different
    // digests.
    void byte(std::uint8_t b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    }
    // Hashes the bits and not the value, so 0.0 and -0.0 differ. Shifting sends the low byte first
    // on any machine: 1.0f, 0x3F800000, goes in as 00 00 80 3F.
    void number(float value) {
        std::uint32_t bits = 0;  // std::bit_cast, where the web build's library has it not
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(bits >> shift));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

void addSide(Fnv64& hash, const SideState& side) {
    for (const float value : {side.money, side.hasSteadyAim, side.hasHeavyShell, side.shopRow, side.shownPrice,
                              side.aimY, side.shotMissed}) {
        hash.number(value);
    }
    for (const float stock : side.stock) hash.number(stock);
}

void addState(Fnv64& hash, const GameState& state) {
    for (const SideState& side : state.sides) addSide(hash, side);
    for (const auto& size : state.units) {
        // Slots go in whether alive or not, so the position left in a dead one counts too.
        for (const UnitSlot& slot : size) {
            hash.number(slot.x);
            hash.number(slot.y);
            hash.number(slot.alive);
        }
    }
    for (const float value : {state.missCount, state.shotX, state.shotY, state.shotSlope}) hash.number(value);
}

}  // namespace

std::uint64_t stateDigest(const GameState& state) {
    Fnv64 hash;
    addState(hash, state);
    return hash.value();
}

std::uint64_t gameDigest(const GameState& state, const Screen& screen) {
    Fnv64 hash;
    addState(hash, state);
    for (const std::uint8_t pixel : screen.pixels()) hash.byte(pixel);
    // Pixels are palette indices, so without the entries two screens in different colours could
    // agree.
    for (const Rgb6& entry : screen.palette()) {
        hash.byte(entry.red);
        hash.byte(entry.green);
        hash.byte(entry.blue);
    }
    return hash.value();
}

std::string digestText(std::uint64_t digest) {
    std::string text(16, '0');
    // Fills from the right, four bits at a time, and keeps leading zeros: 255 gives fourteen zeros
    // and "ff".
    for (int i = 15; i >= 0; --i, digest >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[digest & 15];
    return text;
}

std::optional<GameState> FinalGameState::state() const {
    // A running program comes before the kept state of an earlier one.
    if (live_ != nullptr) return *live_;
    return final_;
}

void FinalGameState::ended() {
    // The copy has to come before the pointer is dropped. Without a running program the state kept
    // earlier stays.
    if (live_ != nullptr) final_ = *live_;
    live_ = nullptr;
}

}  // namespace tarven
