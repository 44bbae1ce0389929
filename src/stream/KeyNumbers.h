#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream/NetMessages.h"

namespace tarven::net {

// A guest's keys travel to the host numbered from 0, one number a key, over connections
// that may die and be replaced by others: over ENet straight to the host, or through a
// relay's room, which passes them on to the room's maker. The same three jobs at every
// hop: the sender numbers its keys, each receiver takes a key once (one sent again over a
// new connection is dropped), and whoever passes keys on keeps the last few, to send
// again to an end that comes back without them.

// The receiving end's count: the number of the next key it expects, which it tells a
// machine that comes back (Welcome, Seated) so that the keys go on from there.
class KeysTaken {
public:
    explicit KeysTaken(std::uint64_t next = 0) : next_(next) {}

    // Key `number` came before, over this connection or an earlier one.
    bool seen(std::uint64_t number) const { return number < next_; }
    // Key `number` is past the next expected: the keys between were lost with a connection.
    bool skips(std::uint64_t number) const { return number > next_; }
    // Takes key `number`, the keys it skips given up; false, and nothing taken, when it was
    // seen already.
    bool take(std::uint64_t number) {
        if (seen(number)) return false;
        next_ = number + 1;
        return true;
    }
    std::uint64_t next() const { return next_; }
    void restartAt(std::uint64_t next) { next_ = next; }

private:
    std::uint64_t next_;
};

// The last keys passed on, by number, as whatever the one who passes them keeps (a key, or
// the message that carried it), the oldest dropped first; but none from the number held
// (the other end is away since then) until the hold is let go.
template <typename Kept>
class KeptKeys {
public:
    // Keeps key `number`, and of those before it as many as make `most` in all.
    void keep(std::uint64_t number, Kept kept, std::size_t most) {
        kept_.emplace_back(number, std::move(kept));
        while (kept_.size() > most && !(held_ && kept_.front().first >= *held_)) kept_.pop_front();
    }
    // The kept keys from `number` on, oldest first.
    std::vector<Kept> from(std::uint64_t number) const {
        std::vector<Kept> out;
        for (const auto& [n, kept] : kept_) {
            if (n >= number) out.push_back(kept);
        }
        return out;
    }
    // The other end had every key before `number`.
    void forgetBefore(std::uint64_t number) {
        while (!kept_.empty() && kept_.front().first < number) kept_.pop_front();
    }

    // The other end is away, since key `number`: every key from it on is kept.
    void holdFrom(std::uint64_t number) {
        if (!held_) held_ = number;
    }
    const std::optional<std::uint64_t>& heldFrom() const { return held_; }
    void letGo() { held_.reset(); }

    std::size_t size() const { return kept_.size(); }

private:
    std::deque<std::pair<std::uint64_t, Kept>> kept_;
    std::optional<std::uint64_t> held_;
};

// The sending end: numbers its keys on from the receiver's count, and keeps the last
// `most`, which a new connection may have to carry again.
class KeysSent {
public:
    explicit KeysSent(std::uint64_t next, std::size_t most = kKeysKept) : next_(next), most_(most) {}

    // The keys a player presses within the seconds a dead link takes to be noticed (an
    // ENet timeout, a room's dead link), and more, at a person's pace.
    static constexpr std::size_t kKeysKept = 64;

    // The next key, numbered.
    Key number(std::string key) {
        Key numbered{next_++, std::move(key)};
        kept_.keep(numbered.number, numbered, most_);
        return numbered;
    }
    // Over a new connection, the receiver having taken every key before `taken`: the kept
    // keys it lacks, to send again. The numbers go on from the receiver's count when it is
    // past this end's (keys this end forgot it sent).
    std::vector<Key> again(std::uint64_t taken) {
        kept_.forgetBefore(taken);
        if (taken > next_) next_ = taken;
        return kept_.from(taken);
    }
    std::uint64_t next() const { return next_; }

private:
    std::uint64_t next_;
    std::size_t most_;
    KeptKeys<Key> kept_;
};

}  // namespace tarven::net
