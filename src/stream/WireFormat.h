/*
 * Writer builds one message by chained calls, and Reader takes the fields off the front of a
 * received one in the same order. No field carries a tag or type, so both sides must agree on the
 * sequence and widths. Reader's calls return false on short or out-of-range input, after which the
 * message should be dropped, as some bytes may already be consumed.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarven::net {

// How the messages of network play, and a relay's room messages, are written: the first
// byte the kind, numbers little-endian, counts LEB128 varints, texts a byte of length
// and the bytes.

// No run of polls is longer than a recording allows.
constexpr std::uint64_t kMostPolls = 1'000'000'000'000'000ull;

class Writer {
public:
    explicit Writer(std::uint8_t kind) { out_ += static_cast<char>(kind); }
    Writer& u8(std::uint8_t v) {
        out_ += static_cast<char>(v);
        return *this;
    }
    Writer& fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Seven bits a byte, lowest first, the top bit set while more follow: 300 goes out as AC 02,
    // and 0 as a single 00.
    Writer& varint(std::uint64_t v) {
        do {
            const auto low = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
            u8(v != 0 ? low | 0x80 : low);
        } while (v != 0);
        return *this;
    }
    // The length has one byte, so `s` may hold at most 255 bytes; callers cut it beforehand.
    Writer& text(std::string_view s) {
        u8(static_cast<std::uint8_t>(s.size()));
        out_ += s;
        return *this;
    }
    // Moves the buffer out, so this is the last call on a Writer.
    std::string done() { return std::move(out_); }

private:
    std::string out_;
};

class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the Reader.
    explicit Reader(std::string_view in) : in_(in) {}
    bool u8(std::uint8_t& v) {
        if (in_.empty()) return false;
        v = static_cast<std::uint8_t>(in_[0]);
        in_.remove_prefix(1);
        return true;
    }
    template <typename T>
    bool fixed(T& v) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            std::uint8_t b = 0;
            if (!u8(b)) return false;
            value |= static_cast<std::uint64_t>(b) << (8 * i);
        }
        v = static_cast<T>(value);
        return true;
    }
    // Gives up after ten bytes that all announce another, and refuses a value above `most`.
    bool varint(std::uint64_t& v, std::uint64_t most = kMostPolls) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!u8(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v <= most;
        }
        return false;
    }
    // `size` is checked against the bytes left before any are taken, so a length that overstates
    // the text fails.
    bool text(std::string& s, std::size_t longest) {
        std::uint8_t size = 0;
        if (!u8(size) || size > longest || size > in_.size()) return false;
        s = in_.substr(0, size);
        in_.remove_prefix(size);
        return true;
    }
    bool atEnd() const { return in_.empty(); }

private:
    std::string_view in_;
};

}  // namespace tarven::net
