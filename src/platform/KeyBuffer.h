#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tarven {

// The keyboard buffer: presses not yet read, oldest first. Like the PC BIOS buffer it
// holds a fixed number of keys and drops presses while full.
class KeyBuffer {
public:
    static constexpr int kCapacity = 16;

    // Counts every press, kept or dropped, so that a pause can tell a new press.
    void press(const std::string& key);
    std::string pop();  // the empty string when no key waits
    void clear();

    int size() const { return count_; }
    bool full() const { return count_ == kCapacity; }
    std::uint64_t pressCount() const { return presses_; }

private:
    std::array<std::string, kCapacity> keys_{};
    int head_ = 0;
    int count_ = 0;
    std::uint64_t presses_ = 0;
};

}  // namespace tarven
