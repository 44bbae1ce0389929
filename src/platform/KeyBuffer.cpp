/*
 * Holds waiting keys in a ring: head_ is the oldest slot, and the write slot wraps, so head_ 14
 * with count_ 3 writes slot 1.
 */
#include "platform/KeyBuffer.h"

namespace tarven {

void KeyBuffer::press(const std::string& key) {
    if (key.empty()) return;
    ++presses_;
    if (full()) return;
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
}

std::string KeyBuffer::pop() {
    if (count_ == 0) return {};
    std::string key = std::move(keys_[head_]);
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key;
}

void KeyBuffer::clear() {
    head_ = 0;
    count_ = 0;
}

}  // namespace tarven
