/*
 * Translates between bytes and keyboard input in both directions: KeyDriver takes operations from
 * a stream as the game polls, and KeyStreamWriter appends operations that the driver reads back as
 * the wanted keys. Both rest on one key table, whose order is therefore part of the format: moving
 * an entry changes what stored streams press. Between calls the driver keeps its place in the
 * stream, the idle polls left and the presses waiting for a pause. It borrows the machine and the
 * bytes, so both must outlive it.
 */
#include "KeyDriver.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarven::fuzz {

namespace {

// Keys without a character are built with an explicit length of 2, because a plain literal would
// end at its leading zero byte and give an empty string.
const std::array<std::string, kKeyTableSize>& keyTable() {
    static const std::array<std::string, kKeyTableSize> table = {
        // Yellow's letters, lower and upper case.
        "w", "x", "a", "d", "s", "q", "z", "W", "X", "A", "D", "S", "Q", "Z",
        // Green's digits.
        "8", "2", "4", "6", "5", "9", "3",
        // Escape and Space.
        "\x1b", " ",
        // Cursor up, down, left, right and F1: keys without a character.
        std::string("\0H", 2), std::string("\0P", 2), std::string("\0K", 2), std::string("\0M", 2),
        std::string("\0;", 2),
        // Keys the game never uses.
        "e", "1", "7", "\r",
    };
    return table;
}

constexpr double kPauseStepSeconds = 0.04;

}  // namespace

const std::string& keyOfByte(std::uint8_t byte) { return keyTable()[byte & 31u]; }

int keyTableIndex(const std::string& key) {
    const auto& table = keyTable();
    const auto found = std::find(table.begin(), table.end(), key);
    return found == table.end() ? -1 : static_cast<int>(found - table.begin());
}

KeyDriver::KeyDriver(HeadlessMachine& machine, const std::uint8_t* data, std::size_t size)
    : machine_(machine), data_(data), size_(size) {}

// At the end of the stream it returns false and leaves `out` as it was, so callers can drop a
// cut-off operation.
bool KeyDriver::nextByte(std::uint8_t& out) {
    if (next_ >= size_) return false;
    out = data_[next_++];
    return true;
}

void KeyDriver::beforeCall(PlatformCall which) {
    if (which == PlatformCall::PollKey) {
        poll();
    } else if (which == PlatformCall::PauseOrKey) {
        // The delays are handed over as the pause begins, and the list is then cleared so that
        // each press serves one pause only.
        for (const PausePress& press : pausePresses_) machine_.pressAfter(press.delay, press.key);
        pausePresses_.clear();
    }
}

void KeyDriver::poll() {
    if (idle_ > 0) {
        --idle_;
        return;
    }
    std::uint8_t op = 0;
    if (!nextByte(op)) {
        machine_.endWhenScriptDone(true);
        return;
    }
    const int argument = op & 31;
    std::uint8_t b = 0;
    switch (op >> 5) {
        case 0: case 1: case 2: case 3:
            // keyOfByte drops the upper bits, so 0x05, 0x25, 0x45 and 0x65 press the same key.
            machine_.press(keyOfByte(op));
            break;
        case 4:
            if (!nextByte(b)) break;
            if (argument % 2 == 1) {
                // The string is put together from a counted zero byte, since a literal "\0" would
                // add nothing.
                machine_.press(std::string(1, '\0') + static_cast<char>(b));
            } else if (b != 0) {
                machine_.press(std::string(1, static_cast<char>(b)));
            }
            break;
        case 5:
            // 0xA2 has argument 2: this poll presses nothing and neither do the next two, three in
            // all.
            idle_ = argument;  // this poll is the first idle one
            break;
        case 6:
            // A burst cut off by the end of the stream presses the keys that are there.
            for (int k = 0; k <= argument && nextByte(b); ++k) machine_.press(keyOfByte(b));
            break;
        default:
            if (nextByte(b)) pausePresses_.push_back({argument * kPauseStepSeconds, keyOfByte(b)});
            break;
    }
}

// Takes the one-byte form when the key is in the table and two bytes otherwise: 0x81 is kind 4
// with an odd argument, for a key without a character, and 0x80 the even one, for a character. A
// lone zero character is refused because the driver would press nothing for it.
KeyStreamWriter& KeyStreamWriter::key(const std::string& key) {
    const int index = keyTableIndex(key);
    if (index >= 0) {
        bytes_.push_back(static_cast<std::uint8_t>(index));
    } else if (key.size() == 2 && key[0] == '\0') {
        bytes_.push_back(0x81);
        bytes_.push_back(static_cast<std::uint8_t>(key[1]));
    } else if (key.size() == 1 && key[0] != '\0') {
        bytes_.push_back(0x80);
        bytes_.push_back(static_cast<std::uint8_t>(key[0]));
    } else {
        throw std::invalid_argument("not a key: \"" + key + "\"");
    }
    return *this;
}

KeyStreamWriter& KeyStreamWriter::keys(const std::string& text) {
    for (char c : text) key(std::string(1, c));
    return *this;
}

KeyStreamWriter& KeyStreamWriter::repeat(const std::string& key, int times) {
    for (int k = 0; k < times; ++k) this->key(key);
    return *this;
}

KeyStreamWriter& KeyStreamWriter::idle(int polls) {
    // One byte covers at most 32 polls, so 40 become 0xBF for 32 and 0xA7 for the other 8. Zero or
    // fewer write nothing.
    for (; polls > 0; polls -= 32) bytes_.push_back(static_cast<std::uint8_t>(0xA0 + std::min(polls, 32) - 1));
    return *this;
}

KeyStreamWriter& KeyStreamWriter::burst(const std::vector<std::string>& keys) {
    if (keys.empty() || keys.size() > 32) throw std::invalid_argument("a burst holds 1 to 32 keys");
    // The count is stored less one to fit 1 to 32 into five bits: three keys give 0xC2.
    bytes_.push_back(static_cast<std::uint8_t>(0xC0 + keys.size() - 1));
    for (const std::string& key : keys) {
        const int index = keyTableIndex(key);
        if (index < 0) throw std::invalid_argument("a burst key must be in the key table");
        bytes_.push_back(static_cast<std::uint8_t>(index));
    }
    return *this;
}

KeyStreamWriter& KeyStreamWriter::duringNextPause(const std::string& key, int delayStep) {
    const int index = keyTableIndex(key);
    if (index < 0 || delayStep < 0 || delayStep > 31) throw std::invalid_argument("bad press during a pause");
    bytes_.push_back(static_cast<std::uint8_t>(0xE0 + delayStep));
    bytes_.push_back(static_cast<std::uint8_t>(index));
    return *this;
}

}  // namespace tarven::fuzz
