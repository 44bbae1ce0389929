#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "headless/HeadlessMachine.h"
#include "platform/PlatformCall.h"

namespace tarven::fuzz {

// The keys a byte names: the game's keys in both cases, Escape, Space, a few keys without
// a character ("\0" + scan code) and a few characters the game has no use for.
constexpr int kKeyTableSize = 32;
const std::string& keyOfByte(std::uint8_t byte);  // byte & 31 indexes the table
int keyTableIndex(const std::string& key);         // -1 when the key is not in the table

// Turns a stream of bytes into keyboard input, one operation at every key poll. An
// operation is a byte b, its kind in the top three bits and an argument a = b & 31:
//
//   0-3  (b < 0x80)  press keyOfByte(b)
//   4    a even: press the one-character key of the next byte (0 presses nothing);
//        a odd: press the key without a character whose scan code is the next byte
//   5    idle: the next a + 1 polls press nothing
//   6    burst: press keyOfByte of each of the next a + 1 bytes at once (the buffer keeps
//        16 and drops the rest)
//   7    press keyOfByte(next byte) during the next pause, a * 40 ms after it begins (0: just
//        before it, so it waits without ending the pause); the press is made at the next
//        pause whenever it comes
//
// Operations are taken as the game polls; once the stream is used up and the keys it
// pressed are read, the next poll ends the run (ScriptExhausted), so a run is bounded by
// its input however the game loops.
class KeyDriver {
public:
    KeyDriver(HeadlessMachine& machine, const std::uint8_t* data, std::size_t size);

    // To be called at the start of every platform call.
    void beforeCall(PlatformCall which);
    bool streamUsedUp() const { return next_ >= size_; }

private:
    void poll();
    bool nextByte(std::uint8_t& out);

    struct PausePress {
        double delay;
        std::string key;
    };

    HeadlessMachine& machine_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    int idle_ = 0;
    std::vector<PausePress> pausePresses_;
};

// Writes key streams in the driver's format (for the seed games and the tests).
class KeyStreamWriter {
public:
    KeyStreamWriter& key(const std::string& key);  // one press, read at one poll
    KeyStreamWriter& keys(const std::string& text);  // one press per character
    KeyStreamWriter& repeat(const std::string& key, int times);
    KeyStreamWriter& idle(int polls);
    KeyStreamWriter& burst(const std::vector<std::string>& keys);  // table keys only
    KeyStreamWriter& duringNextPause(const std::string& key, int delayStep);  // delayStep 0-31
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tarven::fuzz
