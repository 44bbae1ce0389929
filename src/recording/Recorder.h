#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SteadyClock.h"
#include "stream/RecordingFormat.h"

namespace tarven {

// The version of this program, as its recordings name it.
std::string_view thisProgramVersion();

// Where a recording's blocks go: a file, a peer.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // One whole block. A sink that cannot take it any more says so once, its own way, and
    // drops the rest: the game goes on.
    virtual void write(std::string_view block) = 0;
};

// Seconds on a steady clock, for the recorder's flushes: steadySeconds, or a test's.
using SecondsClock = std::function<double()>;

// Records what a game read, as a stage of its session: the seed of its random numbers and
// the result of every poll. It draws no numbers itself: the game's come from the session's
// one generator, given this same seed, so that a recording holds only the seed and the
// polls.
//
// Nothing goes to the sink until the game has read its first poll: a game that never got
// that far (a window that could not open) is no recording. The first block then holds the
// seed and that poll. A block goes to the sink at the first poll a second after the last
// one, and the last at finish (the game's own end, with the end it made), or when the
// recorder is destroyed (the program unwinding to its end from a closed window or a
// signal, with no end: the game was cut off).
class Recorder {
public:
    Recorder(std::uint64_t seed, RecordingSink& sink, SecondsClock clock = steadySeconds);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The key the game read at one poll ("" for none).
    void read(const std::string& key);
    // Writes the last block with the game's end; nothing is recorded after it.
    void finish();
    std::uint64_t polls() const { return writer_.polls(); }

private:
    RecordingSink& sink_;
    SecondsClock clock_;
    RecordingWriter writer_;
    std::string header_;  // the seed's block, written with the first poll
    double lastFlush_;
    bool finished_ = false;
};

}  // namespace tarven
