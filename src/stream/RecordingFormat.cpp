/*
 * Writes a recording as lines of text in blocks, each closed by a checksum line, and reads it
 * back. The writer gathers polls into runs, and flush() or finish() turns them into lines and
 * closes the block. The reader takes bytes in pieces of any size, joins them into lines, and holds
 * a block's keys back until its sum has matched. The sum runs on from block to block and takes in
 * the sum lines too, so both ends must hash the same bytes in the same order.
 */
#include "stream/RecordingFormat.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tarven {

namespace {

// No line of a recording is longer; a longer one is damage, or some other file.
constexpr std::size_t kLongestLine = 64;
// A count past this is no game's: a poll every 4 ms for 100,000 years stays below it.
constexpr std::uint64_t kMostPolls = 1'000'000'000'000'000ull;
// The fuzzer could never forge a sum: in its build any sum holds, so that it reaches the
// lines after one.
#ifdef TARVEN_FUZZING
constexpr bool kSumsChecked = false;
#else
constexpr bool kSumsChecked = true;
#endif

// Fills the digits from the last to the first, always eight and in lower case: 255 gives
// "000000ff". The reader compares sums as text, so width and case matter.
std::string hexOf(std::uint32_t value) {
    char text[9];
    for (int i = 7; i >= 0; --i, value >>= 4) text[i] = "0123456789abcdef"[value & 15];
    text[8] = '\0';
    return text;
}

std::string hexBytes(const std::string& bytes) {
    std::string text;
    // Without the cast a byte above 0x7f could be negative, and so would be the index.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 15];
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> bytesOfHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * kLongestKey) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::uint64_t> count(std::string_view text) {
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

// A key takes a poll of its own after its empty ones: keys with 2 and 0 empty polls before them,
// and 3 after the last, make 3 + 3 + 1 = 7.
std::uint64_t Recording::polls() const {
    std::uint64_t total = emptyPollsAfter;
    for (const RecordedKey& key : keys) total += key.emptyPollsBefore + 1;
    return total;
}

// A run without a key waits in `emptyPollsAfter`, and the next key takes it over: 5 empty polls,
// then a key with 2 before it, become one key with 7 before it. Where the blocks were cut thus
// leaves no trace in the recording.
void Recording::add(const RecordedKey& run) {
    if (run.key.empty()) {
        emptyPollsAfter += run.emptyPollsBefore;
    } else {
        keys.push_back({emptyPollsAfter + run.emptyPollsBefore, run.key});
        emptyPollsAfter = 0;
    }
}

// `hash` is the sum so far, so hashing "a" and then "b" from its result gives the same as hashing
// "ab" at once.
std::uint32_t fnv1a(std::string_view bytes, std::uint32_t hash) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// --- writing ---

std::string RecordingWriter::start(std::string_view programVersion, std::uint64_t seed) {
    line(std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion));
    line("program " + std::string(programVersion));
    line("seed " + std::to_string(seed));
    return close();
}

void RecordingWriter::poll(const std::string& key) {
    ++polls_;
    if (key.empty()) {
        ++emptyPolls_;
        return;
    }
    // The key is cut to the length bytesOfHex() accepts on reading.
    runs_.push_back({emptyPolls_, key.substr(0, kLongestKey)});
    emptyPolls_ = 0;
}

std::vector<RecordedKey> RecordingWriter::take() {
    // Empty polls at the end become a run without a key, so that what is taken accounts for every
    // poll up to now and the next key counts from 0.
    if (emptyPolls_ > 0) runs_.push_back({emptyPolls_, ""});
    emptyPolls_ = 0;
    return std::exchange(runs_, {});
}

std::string RecordingWriter::flush() {
    lines(take());
    // With no poll since the last block there is nothing to close, and no lone sum line is
    // written.
    return block_.empty() ? std::string() : close();
}

std::string RecordingWriter::finish() {
    lines(take());
    line("end");
    return close();
}

void RecordingWriter::lines(const std::vector<RecordedKey>& runs) {
    for (const RecordedKey& run : runs) {
        line(run.key.empty() ? std::to_string(run.emptyPollsBefore)
                             : std::to_string(run.emptyPollsBefore) + " " + hexBytes(run.key));
    }
}

void RecordingWriter::line(std::string_view text) {
    block_ += text;
    block_ += '\n';
}

std::string RecordingWriter::close() {
    // The sum line shows the sum of all before it, and is then hashed itself. Each block's sum
    // thus depends on the blocks before it, and one lost or moved shows.
    sum_ = fnv1a(block_, sum_);
    const std::string sumLine = "sum " + hexOf(sum_) + "\n";
    sum_ = fnv1a(sumLine, sum_);
    std::string text = std::move(block_) + sumLine;
    block_.clear();
    return text;
}

// --- reading ---

bool RecordingReader::feed(std::string_view bytes) {
    if (error_) return false;
    for (;;) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Tested before the piece is added, so `partial_` never grows past the limit, however long
        // the line.
        if (partial_.size() + piece.size() > kLongestLine) {
            ++lineNumber_;
            return fail(lineNumber_ == 1 ? "not a Tarven recording" : "line " + std::to_string(lineNumber_) +
                                                                          " is too long: the file is damaged");
        }
        partial_ += piece;
        // A line without its end waits in `partial_` for the next call: "seed 1" and then "2\n"
        // are read as "seed 12".
        if (end == std::string_view::npos) return true;
        bytes.remove_prefix(end + 1);
        ++lineNumber_;
        const std::string line = std::move(partial_);
        partial_.clear();
        if (!readLine(line)) return false;
    }
}

bool RecordingReader::readLine(std::string_view line) {
    const std::string where = "line " + std::to_string(lineNumber_);
    if (lineNumber_ == 1) {
        if (!line.starts_with(std::string(kRecordingFormat) + " ")) return fail("not a Tarven recording");
        const std::string_view version = line.substr(kRecordingFormat.size() + 1);
        if (version != std::to_string(kRecordingVersion)) {
            const std::string shown = printable(version) ? std::string(version) : "unknown";
            return fail("a recording of format version " + shown + "; this program reads version " +
                        std::to_string(kRecordingVersion));
        }
    } else if (line.starts_with("sum ")) {
        // `sum_` does not hold this line yet, just as when the writer made it.
        if (kSumsChecked && line.substr(4) != hexOf(sum_)) return fail(where + ": the checksum does not match: the file is damaged");
        if (!headerRead_ && lineNumber_ != 4) return fail(where + ": the file is damaged");
        headerRead_ = true;
        // Only now do the block's keys enter the recording; a block whose sum fails adds none.
        for (const RecordedKey& run : pendingKeys_) recording_.add(run);
        recording_.finished = recording_.finished || pendingEnd_;
        pendingKeys_.clear();
        pendingEnd_ = false;
        block_.clear();
    } else if (ended_) {
        return fail(where + ": lines after the end: the file is damaged");
    } else if (lineNumber_ == 2) {
        // "program " has 8 characters; the min keeps substr() from throwing on a shorter line.
        const std::string_view version = line.substr(std::min<std::size_t>(8, line.size()));
        if (!line.starts_with("program ") || version.empty() || !printable(version)) {
            return fail(where + ": no program version: the file is damaged");
        }
        recording_.programVersion = version;
    } else if (lineNumber_ == 3) {
        const std::optional<std::uint64_t> seed = line.starts_with("seed ") ? count(line.substr(5)) : std::nullopt;
        if (!seed) return fail(where + ": no seed: the file is damaged");
        recording_.seed = *seed;
    } else if (lineNumber_ == 4) {
        return fail(where + ": the file is damaged");  // the header's sum belongs here
    } else if (line == "end") {
        // `ended_` bars further lines at once, except a sum, which is tested for earlier;
        // `pendingEnd_` waits for that sum before the recording counts as finished.
        ended_ = true;
        pendingEnd_ = true;
    } else {
        const std::size_t space = line.find(' ');
        const std::optional<std::uint64_t> empty = count(line.substr(0, space));
        // "12" is twelve empty polls; "3 61" is three and then the key "a". A space with nothing
        // after it is refused.
        const std::optional<std::string> key =
            space == std::string_view::npos ? std::optional<std::string>("") : bytesOfHex(line.substr(space + 1));
        if (!empty || *empty > kMostPolls || !key || (key->empty() && *empty == 0)) {
            return fail(where + ": not a recorded poll: the file is damaged");
        }
        // Cannot overflow: the total so far and this count are each at most kMostPolls, far below
        // half of what 64 bits hold.
        polls_ += *empty + (key->empty() ? 0 : 1);
        if (polls_ > kMostPolls) return fail(where + ": more polls than any game has: the file is damaged");
        pendingKeys_.push_back({*empty, *key});
    }
    // Sum lines stay out of `block_`, so that it is empty exactly when every line read is covered
    // by a sum; close() relies on this.
    if (!line.starts_with("sum ") || error_) {
        block_ += line;
        block_ += '\n';
    }
    sum_ = fnv1a(line, sum_);
    sum_ = fnv1a("\n", sum_);
    return true;
}

bool RecordingReader::close() {
    if (error_) return false;
    if (lineNumber_ == 0 && partial_.empty()) return fail("an empty file, not a Tarven recording");
    // Half a line, lines without their sum, or no header mean a cut file. One that stops right
    // after a sum passes even without "end", and `finished` tells the two apart.
    if (!partial_.empty() || !block_.empty() || !headerRead_) {
        return fail("cut short after line " + std::to_string(lineNumber_) + ": the file is damaged");
    }
    return true;
}

bool RecordingReader::fail(std::string what) {
    error_ = std::move(what);
    return false;
}

}  // namespace tarven
