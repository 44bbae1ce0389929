/*
 * Gathers the keys a game reads in a RecordingWriter and passes its text to the sink about once a
 * second. There is no timer: a poll prompts each flush, so nothing is written while the game does
 * not poll. finished_ keeps finish and the destructor from both writing a last block.
 */
#include "recording/Recorder.h"

#ifndef TARVEN_VERSION
#error "TARVEN_VERSION comes from the CMake project's version"
#endif

namespace tarven {

namespace {
constexpr double kFlushSeconds = 1.0;
}

std::string_view thisProgramVersion() { return TARVEN_VERSION; }

// Relies on the members' declaration order: writer_ must exist before start is called on it, and
// lastFlush_ calls the member clock_ because the parameter has been moved from.
Recorder::Recorder(std::uint64_t seed, RecordingSink& sink, SecondsClock clock)
    : sink_(sink),
      clock_(std::move(clock)),
      header_(writer_.start(thisProgramVersion(), seed)),
      lastFlush_(clock_()) {}

Recorder::~Recorder() {
    // Unwinding from a closed window, a signal or a fault: the game did not end itself.
    if (finished_ || writer_.polls() == 0) return;
    finished_ = true;
    if (const std::string block = writer_.flush(); !block.empty()) sink_.write(block);
}

void Recorder::read(const std::string& key) {
    if (finished_) return;
    writer_.poll(key);
    const double now = clock_();
    if (writer_.polls() == 1) {
        lastFlush_ = now;
        sink_.write(header_ + writer_.flush());
    } else if (now - lastFlush_ >= kFlushSeconds) {
        lastFlush_ = now;
        if (const std::string block = writer_.flush(); !block.empty()) sink_.write(block);
    }
}

void Recorder::finish() {
    if (finished_) return;
    finished_ = true;
    if (writer_.polls() > 0) sink_.write(writer_.finish());
}

}  // namespace tarven
