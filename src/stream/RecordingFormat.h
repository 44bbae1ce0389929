#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarven {

// A recorded game is everything the game read from its machine: the seed of its random
// numbers and the result of every key poll, in order. A text file of lines:
//
//   tarven-recording 1        the format and its version
//   program 1.0               the version of the program that recorded it
//   seed 40213
//   153 61                    153 polls without a key, then a poll that read "a" (hex bytes)
//   250                       250 polls without a key (the polls since the last key, at a flush)
//   sum 1c9f03aa              FNV-1a of every byte before this line
//   end                       the game ended the program here (a game cut off has no end)
//   sum 77e0c2d1
//
// The file is written in blocks, each closed by its sum line, so that a program that is
// killed leaves whole blocks that replay up to its last flush; a block that is cut short
// or whose sum does not match is refused.
constexpr std::string_view kRecordingFormat = "tarven-recording";
constexpr int kRecordingVersion = 1;
// The most bytes of a key that a recording (or the network's stream) holds: no key the
// game reads comes near it, so a longer one is damage.
constexpr std::size_t kLongestKey = 16;

// One recorded poll that read a key, after a run of polls that read none.
struct RecordedKey {
    std::uint64_t emptyPollsBefore = 0;
    std::string key;
    bool operator==(const RecordedKey&) const = default;
};
// The polls a run stands for: those without a key, and the one that read it (a run without
// a key has none).
inline std::uint64_t pollsIn(const RecordedKey& run) { return run.emptyPollsBefore + (run.key.empty() ? 0 : 1); }

struct Recording {
    std::string programVersion;
    std::uint64_t seed = 0;
    std::vector<RecordedKey> keys;
    std::uint64_t emptyPollsAfter = 0;  // after the last key
    bool finished = false;              // the game ended itself, rather than being cut off
    std::uint64_t polls() const;
    // The next run of polls, as a writer hands them out: a key after the polls without one
    // before it, or (a key with no bytes) polls without a key. Polls without a key at the
    // end wait for the next key's run.
    void add(const RecordedKey& run);
    bool operator==(const Recording&) const = default;
};

// FNV-1a, 32 bits, carried on from `hash` (start with kFnvStart).
constexpr std::uint32_t kFnvStart = 2166136261u;
std::uint32_t fnv1a(std::string_view bytes, std::uint32_t hash = kFnvStart);

// Keeps what the game read as it goes, in runs, and hands them out: as the text of a
// recording, block by block, or as the runs themselves, for a peer.
class RecordingWriter {
public:
    // The first block: the format, the program and the seed.
    std::string start(std::string_view programVersion, std::uint64_t seed);
    void poll(const std::string& key);
    // The polls since the last take or block, in runs: each key after the polls without
    // one before it, then the polls without a key since the last key (a key with no
    // bytes). Empty when there is nothing new.
    std::vector<RecordedKey> take();
    // The polls since the last take or block, closed by its sum; empty when there is
    // nothing new.
    std::string flush();
    // The last block: the polls since the last one, then the end.
    std::string finish();
    std::uint64_t polls() const { return polls_; }

private:
    void lines(const std::vector<RecordedKey>& runs);
    void line(std::string_view text);
    std::string close();

    std::string block_;
    std::uint32_t sum_ = kFnvStart;
    std::vector<RecordedKey> runs_;
    std::uint64_t emptyPolls_ = 0;
    std::uint64_t polls_ = 0;
};

// Reads a recording as its bytes arrive (from a file or a peer): each block's polls are
// taken only once its sum is checked. The first fault stops the reading for good.
class RecordingReader {
public:
    // Takes more bytes; false at the first fault, which error() then tells.
    bool feed(std::string_view bytes);
    // No more bytes will come: false if the last block is incomplete.
    bool close();

    const std::optional<std::string>& error() const { return error_; }
    bool headerRead() const { return headerRead_; }
    // What the checked blocks hold so far.
    const Recording& recording() const { return recording_; }

private:
    bool readLine(std::string_view line);
    bool fail(std::string what);

    std::string partial_;   // the bytes of a line not yet ended
    std::string block_;     // the lines of the block not yet checked
    std::uint32_t sum_ = kFnvStart;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t polls_ = 0;
    bool headerRead_ = false;
    bool ended_ = false;
    Recording recording_;
    // What the block not yet checked adds to the recording.
    std::vector<RecordedKey> pendingKeys_;
    bool pendingEnd_ = false;
    std::optional<std::string> error_;
};

}  // namespace tarven
