/*
 * Builds the description of a session: each factory passes its kind and seed to the private
 * constructor, then fills in that kind's own fields and leaves the rest at their defaults.
 * Sources, links and machines are kept as plain pointers, so the caller must keep them alive while
 * the ask is used.
 */
#include "session/SessionAsked.h"

#include <stdexcept>
#include <utility>

namespace tarven {

SessionAsked SessionAsked::local(std::uint64_t seed, std::vector<ComputerSide> computer, Pace pace) {
    SessionAsked asked(Kind::Local, seed);
    asked.computer_ = std::move(computer);
    asked.computerPace_ = pace;
    return asked;
}

SessionAsked SessionAsked::replay(PollSource& polls, std::uint64_t seed, bool escapeEnds) {
    SessionAsked asked(Kind::Replay, seed);
    asked.replay_ = &polls;
    asked.escapeEndsReplay_ = escapeEnds;
    return asked;
}

SessionAsked SessionAsked::host(net::HostLink& link, std::uint64_t seed) {
    SessionAsked asked(Kind::Host, seed);
    asked.host_ = &link;
    return asked;
}

SessionAsked SessionAsked::guest(net::GuestLink& link) {
    if (link.watching()) throw std::invalid_argument("a link that watches is a watcher's, not a guest's");
    SessionAsked asked(Kind::Guest, link.seed());
    asked.guest_ = &link;
    return asked;
}

SessionAsked SessionAsked::watcher(net::GuestLink& link) {
    if (!link.watching()) throw std::invalid_argument("a watcher needs a link that watches");
    SessionAsked asked(Kind::Watcher, link.seed());
    asked.guest_ = &link;
    return asked;
}

// The kind is checked before either pointer is set, so a refused call leaves the ask as it was. A
// null `keys` is stored as null, for the reader of playersKeys() to resolve.
SessionAsked& SessionAsked::playedAt(FramebufferPlatform& players, const Bindings* keys) {
    if (kind_ == Kind::Replay || kind_ == Kind::Watcher) {
        throw std::invalid_argument("no player's key reaches a replay or a watcher's game");
    }
    players_ = &players;
    playersKeys_ = keys;
    return *this;
}

}  // namespace tarven
