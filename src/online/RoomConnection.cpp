#include "online/RoomConnection.h"

#include <algorithm>

#include "platform/SteadyClock.h"
#include "stream/RoomCode.h"
#include "stream/StreamCuts.h"

namespace tarven::online {

namespace {

// How long a room may take to come back with its maker after its relay restarted.
constexpr double kRoomBackSeconds = 10.0;
// How much later than its maker's a watcher tries a relay that restarts.
constexpr double kWatcherAfterMakerSeconds = 0.2;

// The messages of network play waiting for the game at most: minutes of a game's pace.
constexpr std::size_t kMostWaiting = 10000;
// A stream a relay keeps at most, and the keys a guest sends a second at most, with those
// a relay may send again at once: the relay's own limits, with room to spare.
constexpr double kMostSeatedSeconds = 6 * 3600.0;
constexpr double kMostKeysPerSecond = 100.0;
constexpr double kKeysAtOnce = 300.0;
constexpr double kPollsAheadSeconds = 10.0;

// The relay's address, with the room it asks for named in it: a proxy in front of a fleet
// of relays sends it by the code to the relay that has the room. A new room goes anywhere.
std::string addressFor(const std::string& url, const RoomMessage& first) {
    const std::string* code = nullptr;
    if (const auto* join = std::get_if<JoinRoom>(&first)) code = &join->code;
    if (const auto* rejoin = std::get_if<Rejoin>(&first)) code = &rejoin->code;
    if (code == nullptr || code->empty()) return url;
    return url + (url.find('?') == std::string::npos ? "?room=" : "&room=") + *code;
}

}  // namespace

RoomConnection::RoomConnection(ChannelOpener opener, std::string url, RoomTimes times)
    : opener_(std::move(opener)), times_(times) {
    seat_.url = std::move(url);
}

bool RoomConnection::linkUp() const {
    return channel_ && seatedNow_ && channel_->state() == Channel::State::Open;
}

void RoomConnection::connect(const RoomMessage& first) {
    triedAt_ = steadySeconds();
    heardAt_ = triedAt_;
    seatedNow_ = false;
    channel_ = opener_(addressFor(seat_.url, first));
    if (channel_) sendWire(first);
}

bool RoomConnection::open(const RoomMessage& first, RoomError& error) {
    if (const auto* make = std::get_if<MakeRoom>(&first)) seed_ = make->seed;
    // The room asked for is the one the seat must be in.
    if (const auto* join = std::get_if<JoinRoom>(&first)) seat_.code = join->code;
    if (const auto* back = std::get_if<Rejoin>(&first)) seat_.code = back->code;
    connect(first);
    const double until = steadySeconds() + times_.answerSeconds;
    std::deque<net::Message> none;
    while (!seatedNow_ && !gone_ && steadySeconds() < until) {
        if (!channel_ || channel_->state() == Channel::State::Closed) {
            error = {"cannot reach the relay at " + seat_.url +
                     (channel_ && !channel_->closedWhy().empty() ? ": " + channel_->closedWhy() : "")};
            return false;
        }
        channel_->service(10);
        while (std::optional<std::string> bytes = channel_->receive()) take(*bytes, early_);
    }
    if (gone_) {
        error = {*gone_, goneWhy_};
        return false;
    }
    if (!seatedNow_) {
        error = {"the relay at " + seat_.url + " did not answer within " +
                 std::to_string(static_cast<int>(times_.answerSeconds)) + " s"};
        return false;
    }
    returned_.reset();  // the first seat is no return
    return true;
}

bool RoomConnection::collectStream(std::uint64_t polls, Recording& stream, RoomError& error) {
    stream.seed = seed_;
    const double until = steadySeconds() + times_.answerSeconds;
    while (stream.polls() < polls && !gone_ && linkUp() && steadySeconds() < until) {
        for (auto it = early_.begin(); it != early_.end();) {
            if (const auto* part = std::get_if<net::Polls>(&*it); part && part->from == stream.polls()) {
                for (const RecordedKey& run : part->polls) stream.add(run);
                it = early_.erase(it);
            } else {
                ++it;
            }
        }
        if (stream.polls() >= polls) break;
        channel_->service(10);
        while (std::optional<std::string> bytes = channel_->receive()) take(*bytes, early_);
    }
    if (stream.polls() >= polls) {
        holds_ = stream.polls();
        return true;
    }
    error = gone_ ? RoomError{*gone_, goneWhy_} : RoomError{"the room's game did not come from the relay at " + seat_.url};
    return false;
}

void RoomConnection::distrust(const std::string& why) {
    if (gone_) return;
    gone_ = why + ": left the room";
    distrusted_ = true;
    if (channel_) channel_->close();
}

bool RoomConnection::believable(const Seated& seat) const {
    if (parseRoomCode(seat.code) != seat.code || (!seat_.code.empty() && seat.code != seat_.code)) return false;
    if (seat.token.size() > 64 || printableText(seat.token) != seat.token) return false;
    const double since = everSeated_ ? steadySeconds() - firstSeatedAt_ : 0.0;
    const double pollsMost = times_.mostPollsPerSecond * (kMostSeatedSeconds + since);
    return static_cast<double>(seat.polls) <= pollsMost && static_cast<double>(seat.keys) <= pollsMost;
}

bool RoomConnection::believable() const {
    const double since = steadySeconds() - firstSeatedAt_;
    if (seat_.role == Role::Maker) {
        return static_cast<double>(guestKeys_.next()) <= static_cast<double>(firstKeys_) + kKeysAtOnce + kMostKeysPerSecond * since;
    }
    return static_cast<double>(holds_) <=
           static_cast<double>(firstPolls_) + times_.mostPollsPerSecond * (since + kPollsAheadSeconds);
}

void RoomConnection::take(const std::string& bytes, std::deque<net::Message>& incoming) {
    heardAt_ = steadySeconds();
    if (gone_) return;
    std::optional<WireMessage> message = decodeWire(bytes);
    if (!message) {
        ++dropped_;
        return;
    }
    if (incoming.size() >= kMostWaiting) return distrust("the relay sent more than the game takes in");
    if (auto* game = std::get_if<net::Message>(&*message)) {
        if (const auto* polls = std::get_if<net::Polls>(game); polls && seat_.role != Role::Maker) {
            // What this machine holds already is not handed on twice.
            std::optional<net::Polls> rest = net::partFrom(*polls, holds_);
            if (!rest) return;
            if (rest->from == holds_) holds_ += net::pollsIn(*rest);
            if (!believable()) return distrust("the relay sent more of the game than has been played");
            incoming.push_back(std::move(*rest));
            return;
        }
        if (const auto* key = std::get_if<net::Key>(game); key && seat_.role == Role::Maker) {
            // Sent again after this machine came back: taken already.
            if (!guestKeys_.take(key->number)) return;
            if (!believable()) return distrust("the relay sent more keys than a player presses");
        }
        incoming.push_back(std::move(*game));
        return;
    }
    const RoomMessage& room = std::get<RoomMessage>(*message);
    if (const auto* seat = std::get_if<Seated>(&room)) {
        if (!believable(*seat)) return distrust("the relay gave a seat that cannot be");
        seated(*seat);
    } else if (const auto* presence = std::get_if<Presence>(&room)) {
        if (otherPresent_ && !presence->present) lastGood_ = steadySeconds();
        otherPresent_ = presence->present;
    } else if (const auto* roomGone = std::get_if<RoomGone>(&room)) {
        if (everSeated_ && retried(roomGone->why)) {
            // A watcher's tries come a moment after its maker's, which bring the room back
            // to a relay that restarts: one that came first would wait for its next.
            if (roomGone->why == RoomGone::Why::Closing && seat_.role == Role::Watcher) {
                triedAt_ = steadySeconds() - times_.retryEverySeconds + kWatcherAfterMakerSeconds;
            }
            // Closed here, dropped once it is (the messages before it are still read).
            unreachable_ = true;
            if (channel_) channel_->close();
            return;
        }
        otherLeft_ = roomGone->why == RoomGone::Why::Left;
        goneWhy_ = roomGone->why;
        // A watcher watches both players: either may be the one who left.
        gone_ = otherLeft_ && seat_.role == Role::Watcher ? "a player left" : whyInWords(roomGone->why);
        if (channel_) channel_->close();
    } else if (!std::holds_alternative<Alive>(room)) {
        ++dropped_;  // what only a machine says to the relay
    }
}

bool RoomConnection::retried(RoomGone::Why why) {
    // The relay restarts: its rooms come back with their makers.
    if (why == RoomGone::Why::Closing) return true;
    // A watcher back before the maker has brought the room back to a relay that restarted,
    // for as long as a maker takes; past that the room ended while the watcher was away,
    // and its tries would count as guesses at its address.
    if (why != RoomGone::Why::NoSuchRoom || seat_.role != Role::Watcher || seatedNow_) return false;
    const double now = steadySeconds();
    if (!noRoomSince_) noRoomSince_ = now;
    return now - *noRoomSince_ < kRoomBackSeconds;
}

void RoomConnection::seated(const Seated& seat) {
    unreachable_ = false;
    noRoomSince_.reset();
    if (everSeated_) returned_ = seat.polls;
    if (!everSeated_) {
        firstSeatedAt_ = steadySeconds();
        firstPolls_ = seat.polls;
        firstKeys_ = seat.keys;
    }
    everSeated_ = seatedNow_ = true;
    seat_.code = seat.code;
    seat_.token = seat.token;
    seat_.role = seat.role;
    seed_ = seat.seed;
    keys_ = seat.keys;
    seatedPolls_ = seat.polls;
    servesPage_ = seat.page;
    // A watcher watches both players' game.
    peerName_ = (seat.role == Role::Watcher ? "the game in room " : "the other player in room ") + seat.code;
    // A maker's guest is there once the relay says so; a guest's maker too.
    otherPresent_ = false;
    lastGood_ = steadySeconds();
}

void RoomConnection::dropLink() {
    if (channel_) channel_->close();
    channel_.reset();
    if (seatedNow_ && otherPresent_) lastGood_ = steadySeconds();
    seatedNow_ = false;
    otherPresent_ = false;
}

void RoomConnection::service(int milliseconds, std::deque<net::Message>& incoming) {
    for (net::Message& message : early_) incoming.push_back(std::move(message));
    early_.clear();
    if (gone_) return;
    const double now = steadySeconds();
    if (channel_) {
        channel_->service(milliseconds);
        while (std::optional<std::string> bytes = channel_->receive()) take(*bytes, incoming);
        if (gone_) return;
        if (channel_->state() == Channel::State::Closed && channel_->overflowed()) {
            return distrust(channel_->closedWhy());
        }
        if (channel_->state() == Channel::State::Closed) {
            // Refused, reset, or answered by a proxy in front while the relay starts again:
            // one more try. Only the relay's own word, or the grace, ends the game.
            if (!seatedNow_) unreachable_ = true;
            dropLink();
        } else if (steadySeconds() - heardAt_ >= times_.deadLinkSeconds) {
            dropLink();
        }
    }
    // Every second, whatever else went: the relay's answer is what tells this machine the
    // link is alive.
    if (channel_ && channel_->state() == Channel::State::Open && now - aliveSentAt_ >= times_.aliveEverySeconds) {
        sendWire(RoomMessage(Alive{}));
        aliveSentAt_ = now;
    }
    if (!channel_ && now - triedAt_ >= times_.retryEverySeconds) {
        // A watcher holds no seat: it joins again, and what it holds of the stream is not
        // handed on twice.
        if (seat_.role == Role::Watcher) {
            connect(RoomMessage(JoinRoom{kRoomProtocol, "tarven", seat_.code, Role::Watcher}));
        } else {
            std::optional<std::uint64_t> keys;
            if (seat_.role == Role::Maker) keys = guestKeys_.next();
            // A maker says its seed: a relay that restarted takes the room back from it.
            const std::optional<std::uint64_t> seed = seat_.role == Role::Maker ? std::optional(seed_) : std::nullopt;
            connect(RoomMessage(Rejoin{kRoomProtocol, seat_.code, seat_.token, holds_, keys, seed}));
        }
    }
}

void RoomConnection::sendWire(const WireMessage& message) {
    if (!channel_) return;
    channel_->send(encode(message));
}

void RoomConnection::send(const net::Message& message) {
    if (const auto* polls = std::get_if<net::Polls>(&message); polls && seat_.role == Role::Maker) {
        holds_ = std::max(holds_, polls->from + net::pollsIn(*polls));
    }
    // While the link is down the game stands still; what it sent meanwhile the seat's
    // return makes good.
    if (linkUp()) sendWire(WireMessage(message));
}

void RoomConnection::flush() {
    if (channel_) channel_->service(0);
}

void RoomConnection::close() {
    if (!channel_) return;
    // Closed on purpose: the others hear the game is over, rather than waiting for a
    // player who is not coming back.
    if (linkUp() && !gone_) sendWire(RoomMessage(Leave{}));
    channel_->close();
    const double until = steadySeconds() + 1.0;
    while (channel_->state() != Channel::State::Closed && steadySeconds() < until) channel_->service(10);
    channel_.reset();
    seatedNow_ = false;
}

double RoomConnection::quietSeconds() const {
    if (connected()) return std::max(0.0, steadySeconds() - heardAt_);
    return steadySeconds() - lastGood_;
}

}  // namespace tarven::online
