#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "stream/NetMessages.h"
#include "stream/RecordingFormat.h"

namespace tarven::net {

// Cutting a game's stream at a poll: for a machine that comes back holding part of it, a
// watcher that joins late, a relay that keeps a room's game.

// The runs of `stream` from its poll `from` on.
std::vector<RecordedKey> runsFrom(const Recording& stream, std::uint64_t from);
// The same, as the messages that carry them, each well inside the largest size.
std::vector<Polls> pollsFrom(const Recording& stream, std::uint64_t from);
// The part of `polls` from the poll `from` on; nothing when all of it is before.
std::optional<Polls> partFrom(const Polls& polls, std::uint64_t from);

}  // namespace tarven::net
