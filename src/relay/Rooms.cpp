/*
 * Keeps the state of the connections and rooms that one event loop serves: who may connect, which
 * room and seat a connection gets, and how a game's messages pass between maker, guest and
 * watchers. A connection enters by open() or adopt(), its first room message takes it through
 * opening() and answer() to a seat, and receive() then hands what it says to fromMaker() or
 * fromGuest(), until closed() or handOver() removes it. The caller passes in the time, and tick()
 * has to be called regularly, since held answers, idle limits and grace periods advance only
 * there. Messages and closings go out through the outlet. The counts behind the limits live in a
 * tally that several loops may share, so they are touched under its mutex, while rooms and
 * connections are used without a lock.
 */
#include "relay/Rooms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "stream/StreamCuts.h"
#include "stream/WireFormat.h"
#include "relay/Secrets.h"
#include "secrets/Secrets.h"

namespace tarven::relay {

using online::Role;
using online::RoomGone;

namespace {

// The text is copied once into an immutable shared string, so one message can be queued for many
// connections without a copy for each.
Bytes bytesOf(std::string_view text) { return std::make_shared<const std::string>(text); }
Bytes roomMessage(const online::RoomMessage& message) { return bytesOf(online::encode(message)); }

// The relay's answers that never change, made once.
const Bytes& aliveMessage() {
    static const Bytes alive = roomMessage(online::Alive{});
    return alive;
}
const Bytes& presenceMessage(bool present) {
    static const Bytes there = roomMessage(online::Presence{true});
    static const Bytes away = roomMessage(online::Presence{false});
    return present ? there : away;
}
// The answers are indexed by the reason's number, from 1 to 9. Slot 0 stays a null pointer, so a
// reason of 0 must not reach here, and a reason numbered 10 or more needs a larger array.
const Bytes& goneMessage(RoomGone::Why why) {
    static const std::array<Bytes, 10> gone = [] {
        std::array<Bytes, 10> all;
        for (std::size_t i = 1; i < all.size(); ++i) all[i] = roomMessage(RoomGone{static_cast<RoomGone::Why>(i)});
        return all;
    }();
    return gone[static_cast<std::size_t>(why)];
}

// A client's words in the log: printable, on one line.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// Drops the zeros that to_string pads with: 2.5 gives "2.500000" and then "2.5 s", while 10 gives
// "10.000000", then "10." and at last "10 s".
std::string seconds(double s) {
    std::string text = std::to_string(s);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text + " s";
}

// A message that carries no version gets the relay's own number, so it passes the version check in
// opening().
std::uint16_t protocolOf(const online::RoomMessage& message) {
    if (const auto* m = std::get_if<online::MakeRoom>(&message)) return m->protocol;
    if (const auto* m = std::get_if<online::JoinRoom>(&message)) return m->protocol;
    if (const auto* m = std::get_if<online::Rejoin>(&message)) return m->protocol;
    return online::kRoomProtocol;
}

}  // namespace

// With an empty key there is no signer: seatToken() then draws random tokens, and unknownRoom()
// has no means to recognise a seat of a room it does not hold.
RoomSecrets secureSecrets(const std::string& key) {
    return {newRoomCode, newSeatToken, key.empty() ? nullptr : std::make_shared<const SeatSigner>(key)};
}

// Refills for the time passed, up to the burst, then takes the amount if it is there. With a burst
// of 10 and a rate of 2, an allowance empty 3 seconds ago holds 6, and taking 1 leaves 5; after 10
// seconds it holds 10, not 20. A refused take removes nothing, but the refill is kept.
bool Allowance::take(double amount, double rate, double burst, Seconds now) {
    left = std::min(burst, left + (now - at) * rate);
    at = now;
    if (left < amount) return false;
    left -= amount;
    return true;
}

// Loops that are to share their limits are given the same tally; without one this object counts
// for itself alone.
Rooms::Rooms(const Limits& limits, Outlet& outlet, RoomSecrets secrets, Log log, std::shared_ptr<Tally> tally)
    : limits_(limits),
      outlet_(outlet),
      secrets_(std::move(secrets)),
      log_(std::move(log)),
      tally_(tally ? std::move(tally) : std::make_shared<Tally>()) {}

Rooms::~Rooms() = default;

// Counts the connection for the relay and for its address before it is stored. An id already in
// use is refused like a full relay. Ids must not be 0, as a room's seat uses 0 for nobody.
Admission Rooms::open(ConnectionId id, const std::string& address, Seconds now, bool capped) {
    now_ = now;
    if (closing_ || connections_.count(id) != 0) return Admission::RelayFull;
    const Lock lock(tally_->mutex);
    if (tally_->connections >= limits_.connections) return Admission::RelayFull;
    auto [at, fresh] = tally_->addresses.try_emplace(address);
    // Only a new entry takes the flag; an address already known keeps the one it has.
    if (fresh) at->second.capped = capped;
    if (at->second.capped && at->second.connections >= limits_.connectionsPerAddress) {
        // A fresh entry can only fail here when the limit is 0; it is erased so that the refusal
        // leaves nothing in the tally.
        if (fresh) tally_->addresses.erase(at);
        return Admission::AddressFull;
    }
    ++at->second.connections;
    ++tally_->connections;
    Connection& c = connections_[id];
    c.id = id;
    // The entry's address stays good for as long as the connection is counted in it, because
    // unused() keeps any entry with connections from being erased.
    c.address = &*at;
    c.opened = c.lastHeard = c.lastSent = now;
    // Both allowances start full, so a client may send a burst right away.
    c.messages = {limits_.messageBurst, now};
    c.bytes = {limits_.byteBurst, now};
    return Admission::Admitted;
}

// Moves a connection to another address's count, and only before it has a seat or a held message.
// In any later state, or for the same address, it changes nothing and admits. The total of
// connections stays as it was.
Admission Rooms::readdress(ConnectionId id, const std::string& address, Seconds now) {
    now_ = now;
    const auto found = connections_.find(id);
    if (found == connections_.end()) return Admission::RelayFull;
    Connection& c = found->second;
    if (c.state != Connection::State::Opening || c.address->first == address) return Admission::Admitted;
    const Lock lock(tally_->mutex);
    auto [at, fresh] = tally_->addresses.try_emplace(address);
    if (at->second.capped && at->second.connections >= limits_.connectionsPerAddress) {
        if (fresh) tally_->addresses.erase(at);
        return Admission::AddressFull;
    }
    ++at->second.connections;
    // This may erase the old entry, which leaves c.address dangling until the next line sets it.
    release(*c.address);
    c.address = &*at;
    return Admission::Admitted;
}

// The caller holds the tally's lock. The entry may be gone on return, so neither it nor a pointer
// to it may be used afterwards.
void Rooms::release(AddressEntry& entry) {
    --entry.second.connections;
    const std::string name = entry.first;
    forgetIfUnused(name);
}

// Called when a web answer starts and when it ends, for a connection that has not asked for a
// room. False means that the address has used up its requests.
bool Rooms::serving(ConnectionId id, bool answering, Seconds now) {
    auto at = connections_.find(id);
    if (at == connections_.end() || at->second.state != Connection::State::Opening) return true;
    Connection& c = at->second;
    // An infinite opening time makes the elapsed time in tick() minus infinity, so the handshake
    // limit cannot strike during a long answer. When the answer is done the clock starts afresh.
    c.opened = answering ? std::numeric_limits<Seconds>::infinity() : now;
    if (!answering) return true;
    {
        const Lock lock(tally_->mutex);
        if (!c.address->second.capped) return true;  // a trusted proxy's own
        Allowance& requests = c.address->second.requests;
        // A negative amount marks an allowance never used yet, which begins with the full burst.
        if (requests.left < 0) requests = {limits_.requestBurst, now};
        if (requests.take(1, limits_.requestsPerSecond, limits_.requestBurst, now)) return true;
    }
    note(c.address->first + ": too many web requests");
    // Nothing is being answered after a refusal, so the handshake limit has to run again.
    c.opened = now;
    return false;
}

// The checks go from cheap to costly: rate, kind, length, and only then decoding. What is left is
// judged by the connection's state. A connection on its way out is ignored, as its messages may
// still arrive after the close was asked for.
void Rooms::receive(ConnectionId id, std::string_view bytes, Seconds now, bool binary) {
    now_ = now;
    auto at = connections_.find(id);
    if (at == connections_.end() || at->second.state == Connection::State::Leaving) return;
    Connection& c = at->second;
    c.lastHeard = now;
    // Charged before anything else, so malformed messages use up the allowance too. On false the
    // connection has been closed already.
    if (!withinRate(c, bytes.size())) return;
    if (!binary) return violation(c, "a text message: the relay speaks binary messages only");
    if (bytes.size() > limits_.messageBytes) return violation(c, "a message longer than the relay takes");
    const std::optional<online::WireMessage> wire = online::decodeWire(bytes);
    if (!wire) return violation(c, "a malformed or unknown message");
    const auto* room = std::get_if<online::RoomMessage>(&*wire);
    const bool alive = room && std::holds_alternative<online::Alive>(*room);
    switch (c.state) {
        case Connection::State::Opening:
            if (!room) return violation(c, "a game message before a seat in a room");
            return opening(c, *room, bytes);
        case Connection::State::Held:
            // One message at most is held, so anything but a sign of life sent while waiting ends
            // the connection.
            if (alive) return send(c, aliveMessage());
            return violation(c, "a message before the relay answered the first");
        case Connection::State::Seated:
            if (alive) return send(c, aliveMessage());
            if (room && std::holds_alternative<online::Leave>(*room)) return leave(c);
            if (room) return violation(c, "a room message from a connection that has its seat");
            if (c.role == Role::Maker) return fromMaker(c, std::get<net::Message>(*wire), bytes);
            if (c.role == Role::Guest) return fromGuest(c, std::get<net::Message>(*wire), bytes);
            return violation(c, "a watcher's message: watchers only watch");
        case Connection::State::Leaving: return;
    }
}

// These frames draw on the same allowances as messages but leave lastHeard alone, so by themselves
// they do not keep a seated connection from the idle limit in tick().
void Rooms::control(ConnectionId id, std::size_t bytes, Seconds now) {
    now_ = now;
    auto at = connections_.find(id);
    if (at != connections_.end() && at->second.state != Connection::State::Leaving) withinRate(at->second, bytes);
}

// Takes one message and its bytes from the two allowances. When either runs short the client is
// told and closed here, so a caller only has to stop.
bool Rooms::withinRate(Connection& c, std::size_t bytes) {
    if (c.messages.take(1, limits_.messagesPerSecond, limits_.messageBurst, now_) &&
        c.bytes.take(static_cast<double>(bytes), limits_.bytesPerSecond, limits_.byteBurst, now_)) {
        return true;
    }
    note(c.address->first + ": too many messages");
    gone(c, RoomGone::Why::Refused, Closing::Violation, "too many messages");
    return false;
}

// Handles what a connection says before it has a seat. A sign of life is answered without moving
// c.opened, so it does not put off the handshake limit.
void Rooms::opening(Connection& c, const online::RoomMessage& message, std::string_view bytes) {
    if (std::holds_alternative<online::Alive>(message)) return send(c, aliveMessage());
    const bool guess = std::holds_alternative<online::JoinRoom>(message) || std::holds_alternative<online::Rejoin>(message);
    if (!guess && !std::holds_alternative<online::MakeRoom>(message)) {
        return violation(c, "a connection begins by making, joining or rejoining a room");
    }
    // Checked before the guess limits, so a client of another version learns the reason and no
    // wrong guess is counted for it.
    if (protocolOf(message) != online::kRoomProtocol) return refuse(c, RoomGone::Why::Version, "");
    if (guess) {
        // A player coming back with its seat's token is never held back: nobody guesses
        // 128 bits, and its address's guesses may be a stranger's behind the same NAT.
        if (const auto* back = std::get_if<online::Rejoin>(&message); back && holdsSeat(*back)) {
            return answer(c, message);
        }
        // A code or a token, which may be a guess: an address that guessed wrong too often
        // waits for its answer, or has none.
        const std::size_t wrong = [&] {
            const Lock lock(tally_->mutex);
            return guesses(c.address->second);
        }();
        // The higher bound comes first. With 5 free guesses and refusal at 20, an address with 4
        // wrong ones is answered at once, one with 5 to 19 waits, and one with 20 is turned away
        // without its code being looked up.
        if (wrong >= limits_.refusedGuesses) {
            note(c.address->first + ": refused after " + std::to_string(wrong) + " wrong codes");
            return gone(c, RoomGone::Why::Refused);
        }
        if (wrong >= limits_.freeGuesses) {
            // The bytes are only a view into the caller's buffer, so they are copied; tick()
            // decodes the copy and answers it once the delay is over.
            c.state = Connection::State::Held;
            c.held = std::string(bytes);
            c.heldUntil = now_ + limits_.guessDelaySeconds;
            // Counted now, so that guesses held side by side count as they come.
            countGuess(c);
            // Tells wrongGuess() not to count this one again, and tick() to take it back if the
            // guess was right.
            c.guessCounted = true;
            return;
        }
    }
    answer(c, message);
}

// Reached at once from opening(), or later from tick() for a held message. Other kinds do nothing
// here; opening() has turned them away before.
void Rooms::answer(Connection& c, const online::RoomMessage& message) {
    if (const auto* make = std::get_if<online::MakeRoom>(&message)) return makeRoom(c, *make);
    if (const auto* joining = std::get_if<online::JoinRoom>(&message)) return join(c, *joining);
    if (const auto* back = std::get_if<online::Rejoin>(&message)) return rejoin(c, *back);
}

// The limit on rooms is looked at first without drawing a code, then decided under the lock
// together with the address's own limit. The room is counted in that same locked step, so two
// loops cannot both take the last place.
void Rooms::makeRoom(Connection& c, const online::MakeRoom& make) {
    if (makingNoRooms_) {
        note(c.address->first + ": refused a room, the relay is draining");
        return gone(c, RoomGone::Why::Refused);
    }
    if (const std::size_t open = roomsInAll(); open >= limits_.rooms) {
        note(c.address->first + ": refused a room, " + std::to_string(open) + " are open");
        return gone(c, RoomGone::Why::Refused);
    }
    std::string code;
    // A code that is taken is cleared, which sends the loop round again. If 64 draws give none,
    // the maker is refused rather than the loop running on.
    for (int tries = 0; tries < 64 && code.empty(); ++tries) {
        code = secrets_.code();
        if (rooms_.count(code) != 0) code.clear();
    }
    if (code.empty()) return gone(c, RoomGone::Why::Refused);
    // The reason is put together under the lock but logged after it, so writing the log does not
    // hold up the other loops.
    std::string refusal;
    {  // again: another loop may have made one meanwhile
        const Lock lock(tally_->mutex);
        Address& from = c.address->second;
        if (tally_->rooms >= limits_.rooms) {
            refusal = std::to_string(tally_->rooms) + " are open";
        } else if (from.rooms >= limits_.roomsPerAddress) {
            refusal = "it has " + std::to_string(from.rooms) + " open";
        } else {
            ++from.rooms;
            ++tally_->rooms;
        }
    }
    if (!refusal.empty()) {
        note(c.address->first + ": refused a room, " + refusal);
        return gone(c, RoomGone::Why::Refused);
    }
    Room& room = rooms_[code];
    room.code = code;
    // The address is kept by name, as the room stays counted for it even when its maker leaves or
    // comes back from elsewhere; uncount() finds the entry by this name.
    room.madeFrom = c.address->first;
    room.made = now_;
    room.seed = make.seed;
    room.makerToken = secrets::SeatToken(seatToken(room, Role::Maker));
    room.maker = c.id;
    c.state = Connection::State::Seated;
    c.role = Role::Maker;
    // The connection points into rooms_, so this pointer has to be cleared before the room is
    // erased, as endRoom() and closeAll() do.
    c.room = &room;
    send(c, roomMessage(online::Seated{Role::Maker, code, room.makerToken.text(), room.seed, 0, 0, servesPage_}));
    note("room " + code + " made by " + c.address->first + " (" + printable(make.program) + ")");
}

// Seats a guest or a watcher by the room's code. Only an unknown code counts as a wrong guess; a
// full or finished room shows that the code was right.
void Rooms::join(Connection& c, const online::JoinRoom& joining) {
    const auto at = rooms_.find(joining.code);
    if (at == rooms_.end()) {
        wrongGuess(c);
        return refuse(c, RoomGone::Why::NoSuchRoom, printable(joining.code));
    }
    Room& room = at->second;
    if (room.end) return refuse(c, RoomGone::Why::Ended, room.code);
    if (joining.role == Role::Guest) {
        if (!room.guestToken.free()) {
            // A guest away past a few seconds is taken for one that is not coming back with
            // its token (another browser, the seat kept nowhere): its seat goes to whoever
            // comes with the room's code, and the old token holds nothing any more.
            // A brought-back room's guest is not known yet: its seat waits for it.
            if (room.guest != 0 || room.guestToken.isUnknown() || now_ - room.guestAway < limits_.freeSeatSeconds) {
                // With freeSeatSeconds at 5, a guest gone since second 100 keeps its seat from a
                // newcomer at 103 and loses it to one at 106.
                return refuse(c, RoomGone::Why::Full, room.code);
            }
            note("room " + room.code + ": the guest's empty seat goes to " + c.address->first);
        }
        room.guestToken = secrets::SeatToken(seatToken(room, Role::Guest));
        room.guest = c.id;
        c.role = Role::Guest;
    } else {
        if (room.watchers.size() >= limits_.watchersPerRoom) return refuse(c, RoomGone::Why::Full, room.code);
        // Watchers from one address share the same tally entry, so comparing the pointers is
        // enough. Each listed watcher must still be in connections_, or at() throws.
        const auto fromHere = std::count_if(room.watchers.begin(), room.watchers.end(), [&](ConnectionId id) {
            return connections_.at(id).address == c.address;
        });
        if (static_cast<std::size_t>(fromHere) >= limits_.watchersPerAddress) {
            return refuse(c, RoomGone::Why::Full, room.code);
        }
        room.watchers.push_back(c.id);
        c.role = Role::Watcher;
    }
    c.state = Connection::State::Seated;
    c.room = &room;
    const bool guest = c.role == Role::Guest;
    note("room " + room.code + ": " +
         (guest ? "the guest joined" : "a watcher joined (" + std::to_string(room.watchers.size()) + " watching)") +
         " from " + c.address->first + " (" + printable(joining.program) + ")");
    // A guest gets its token and the number its next key should have. A watcher gets an empty
    // token and 0: it has nothing to come back with and sends no keys.
    send(c, roomMessage(online::Seated{c.role, room.code, guest ? room.guestToken.text() : std::string(),
                                       room.seed, guest ? room.guestKeys.next() : 0, room.polls, servesPage_}));
    // The stored game goes out in the same call that seats the viewer, so no new polls come
    // between, and those forwarded later follow on exactly.
    catchUp(c, room, 0);
    send(c, presenceMessage(room.maker != 0));
    // The maker hears of a guest only; watchers come and go without a word to the players.
    if (guest && room.maker != 0) send(connections_.at(room.maker), presenceMessage(true));
}

// A signed token is made from the code, the role and, for the guest, how often the seat was given
// before, so that a new guest's token differs from the last one's. The maker's number is 0
// throughout.
std::string Rooms::seatToken(Room& room, Role role) {
    if (!secrets_.signer) return secrets_.token();
    const std::uint8_t giving = role == Role::Guest ? room.guestGivings++ : 0;
    return secrets_.signer->token(room.code, {role, giving});
}

// Gives a seat back to whoever holds its token. The newcomer is brought up to date from what it
// says it holds, and a room not found here goes to unknownRoom().
void Rooms::rejoin(Connection& c, const online::Rejoin& back) {
    const auto at = rooms_.find(back.code);
    if (at == rooms_.end()) return unknownRoom(c, back);
    c.awaitingSince.reset();
    Room& room = at->second;
    if (room.guestToken.isUnknown() && secrets_.signer) {
        // In a room brought back after a restart the guest's token is not known, so the key's
        // signature decides. The count of givings goes on after the one in the token: a token of
        // giving 2 sets it to 3.
        const std::optional<SignedSeat> seat = secrets_.signer->check(room.code, back.token);
        if (seat && seat->role == Role::Guest) {
            room.guestToken = secrets::SeatToken(back.token);
            room.guestGivings = static_cast<std::uint8_t>(seat->giving + 1);
        }
    }
    // Both compared, whichever matches, so that the time tells nothing.
    const bool maker = room.makerToken.heldBy(back.token);
    const bool guest = room.guestToken.heldBy(back.token);
    if (!maker && !guest) {
        wrongGuess(c);
        return refuse(c, RoomGone::Why::BadSeat, room.code);
    }
    // A reference, so that the takeover below works on the room's own field for either player.
    ConnectionId& seat = maker ? room.maker : room.guest;
    if (seat != 0) {
        // The seat's old connection, which its machine has given up on.
        Connection& old = connections_.at(seat);
        // The old connection is cut off without leaveSeat(): the seat does not become empty,
        // nobody is told that the player went, and no grace period starts. Its closed() later only
        // removes the counts.
        old.state = Connection::State::Leaving;
        old.room = nullptr;
        outlet_.close(old.id, Closing::Normal, "the seat went to a new connection");
    }
    seat = c.id;
    c.state = Connection::State::Seated;
    c.role = maker ? Role::Maker : Role::Guest;
    c.room = &room;
    note("room " + room.code + ": the " + (maker ? "maker" : "guest") + " came back from " + c.address->first);
    send(c, roomMessage(online::Seated{c.role, room.code, maker ? room.makerToken.text() : room.guestToken.text(), room.seed,
                                       room.guestKeys.next(), room.polls, servesPage_}));
    if (guest) {
        // A guest that claims more polls than the room has cannot be continued from there, so it
        // gets the stream from the start.
        catchUp(c, room, back.holds > room.polls ? 0 : back.holds);
        send(c, presenceMessage(room.maker != 0));
        if (room.maker != 0) send(connections_.at(room.maker), presenceMessage(true));
        return;
    }
    // A maker that lacks some of the stream (a page that reloaded) takes its game up from
    // it; one that holds more sends the rest itself.
    if (back.holds < room.polls) {
        for (const net::Polls& polls : net::pollsFrom(room.stream, back.holds)) send(c, bytesOf(net::encode(polls)));
    }
    // What the old connection may have lost, or what came while there was none.
    const std::uint64_t keysFrom = back.keys.value_or(room.keptKeys.heldFrom().value_or(room.guestKeys.next()));
    for (const Bytes& key : room.keptKeys.from(keysFrom)) send(c, key);
    room.keptKeys.letGo();
    send(c, presenceMessage(room.guest != 0));
    toViewers(room, presenceMessage(true), false);
}

// A signature proves a seat even when the room is not here. A maker with its seed brings the room
// back, a guest waits for that maker, and any other rejoin counts as a wrong guess.
void Rooms::unknownRoom(Connection& c, const online::Rejoin& back) {
    const std::optional<SignedSeat> seat = secrets_.signer ? secrets_.signer->check(back.code, back.token) : std::nullopt;
    if (seat && seat->role == Role::Maker && back.seed && !closing_ && !makingNoRooms_) return restore(c, back);
    if (seat && seat->role == Role::Guest && !closing_) {
        if (!c.awaitingSince) {
            c.awaitingSince = now_;
            note("room " + printable(back.code) + ": its guest waits for its maker to bring it back");
        }
        // The guest is held for a second at most, and tick() brings it here again through
        // rejoin(). With a grace of 60 seconds it is looked at about once a second until those
        // have passed since its first try.
        if (now_ - *c.awaitingSince < limits_.graceSeconds) {
            c.state = Connection::State::Held;
            // Encoded anew because tick() has moved the held bytes out before answering.
            c.held = online::encode(online::WireMessage(online::RoomMessage(back)));
            c.heldUntil = now_ + std::min(1.0, limits_.graceSeconds);
            c.awaitedRoom = back.code;
            return;
        }
        // Refused without counting a guess: the token was genuine, only the room did not return.
        return refuse(c, RoomGone::Why::NoSuchRoom, printable(back.code));
    }
    wrongGuess(c);
    refuse(c, RoomGone::Why::NoSuchRoom, printable(back.code));
}

// The maker of a room from before the relay restarted: the room is made again with its
// code, its seed and nothing of its stream, which the maker sends again, as one that holds
// more than its room does.
void Rooms::restore(Connection& c, const online::Rejoin& back) {
    // The same two limits as in makeRoom(), tested and counted in one locked step; a room brought
    // back gets no exemption from them.
    bool refused = false;
    {
        const Lock lock(tally_->mutex);
        Address& from = c.address->second;
        refused = tally_->rooms >= limits_.rooms || from.rooms >= limits_.roomsPerAddress;
        if (!refused) {
            ++from.rooms;
            ++tally_->rooms;
        }
    }
    if (refused) {
        note(c.address->first + ": refused room " + back.code + " back, too many are open");
        return gone(c, RoomGone::Why::Refused);
    }
    Room& room = rooms_[back.code];
    room.code = back.code;
    room.madeFrom = c.address->first;
    // The room lived, before the restart, as long as the game its maker holds took at the
    // fastest (up to a long game's hours): that game comes again at once, where a room
    // made now would take its polls at a game's pace only.
    room.made = now_ - std::min(static_cast<double>(back.holds) / limits_.pollsPerSecond, limits_.longestGameSeconds);
    room.seed = *back.seed;
    room.makerToken = secrets::SeatToken(back.token);
    // The guest's seat as given before: its holder comes back with its token, checked by
    // the key, and no new guest takes it meanwhile.
    room.guestToken = secrets::SeatToken::unknown();
    room.guestAway = now_;
    // The guest's keys go on from the first the maker has not had.
    room.guestKeys.restartAt(back.keys.value_or(0));
    room.maker = c.id;
    c.state = Connection::State::Seated;
    c.role = Role::Maker;
    c.room = &room;
    // The relay says it holds 0 polls, which is the point the maker has to send from: fromMaker()
    // takes only polls that begin where the room's stream ends.
    send(c, roomMessage(online::Seated{Role::Maker, room.code, room.makerToken.text(), room.seed, room.guestKeys.next(), 0, servesPage_}));
    send(c, presenceMessage(false));
    note("room " + room.code + " brought back by its maker from " + c.address->first);
    // Its guest, back first and held, is answered at the next tick rather than at its next
    // look, up to a second later.
    for (auto& [id, held] : connections_) {
        if (held.state == Connection::State::Held && held.awaitedRoom == room.code) held.heldUntil = now_;
    }
}

// Takes the maker's part of the game: polls, checks, the end and desyncs. Polls are tested in full
// before the room changes, so a refused message leaves no half of itself in the stream.
void Rooms::fromMaker(Connection& c, const net::Message& message, std::string_view bytes) {
    Room& room = *c.room;
    if (const auto* polls = std::get_if<net::Polls>(&message)) {
        if (room.end) return violation(c, "polls after the game's end");
        // Runs must join on without gap or overlap; the viewers' copies and room.polls rely on it.
        if (polls->from != room.polls) {
            return violation(c, "polls from " + std::to_string(polls->from) + " where the room holds " +
                                    std::to_string(room.polls));
        }
        // Each run is within kMostPolls, and a message holds a few thousand: no overflow.
        std::uint64_t added = 0;
        std::size_t keys = 0;
        for (const RecordedKey& run : polls->polls) {
            added += pollsIn(run);
            keys += run.key.empty() ? 0 : 1;
        }
        // Written as a subtraction because the sum could pass the bound. room.polls never exceeds
        // kMostPolls, thanks to this very check, so the difference cannot wrap.
        if (added > net::kMostPolls - room.polls) return violation(c, "more polls than a game holds");
        // At 60 polls a second with 2 seconds allowed ahead, a room 10 seconds old may hold (10 +
        // 2) * 60 = 720 polls.
        const double lived = now_ - room.made + limits_.pollsAheadSeconds;
        if (static_cast<double>(room.polls + added) > limits_.pollsPerSecond * lived) {
            return violation(c, "polls ahead of the time the room has lived");
        }
        if (room.stream.keys.size() + keys > limits_.streamKeys) return violation(c, "more keys than a room keeps");
        // What the stream takes: a run each key (two, as a vector grows), and a key's bytes
        // past what a string holds in itself.
        std::size_t cost = 0;
        // A key of 20 bytes costs two records and 20 bytes, one of 10 bytes just the two records,
        // and a run without a key nothing, so stretches without keys need no lock.
        for (const RecordedKey& run : polls->polls) {
            if (!run.key.empty()) cost += 2 * sizeof(RecordedKey) + (run.key.size() > 15 ? run.key.size() : 0);
        }
        if (cost != 0) {
            bool kept = false;
            {
                const Lock lock(tally_->mutex);
                // The entry is sure to exist: an address with a room counted is not forgotten.
                Address& from = tally_->addresses.at(room.madeFrom);
                kept = tally_->streamBytes + cost <= limits_.streamBytes &&
                       from.streamBytes + cost <= limits_.streamBytesPerAddress;
                if (kept) {
                    tally_->streamBytes += cost;
                    from.streamBytes += cost;
                }
            }
            if (!kept) {
                note(room.madeFrom + ": room " + room.code + " past the memory kept for games");
                return violation(c, "more of the game than the relay keeps");
            }
        }
        // Three sums follow the same cost: the tally's, this object's and the room's. The room's
        // own is what is given back when it ends, so they must grow together.
        streamBytes_ += cost;
        room.streamBytes += cost;
        for (const RecordedKey& run : polls->polls) room.stream.add(run);
        room.polls += added;
        // The maker's bytes are passed on as they came, without encoding them again.
        return toViewers(room, bytesOf(bytes), true);
    }
    if (const auto* check = std::get_if<net::Check>(&message)) {
        if (check->poll > room.polls) return violation(c, "a check of polls the room does not hold");
        // Only the latest check is kept, for viewers who come later.
        room.lastCheck = bytesOf(bytes);
        return toViewers(room, room.lastCheck, true);
    }
    if (const auto* end = std::get_if<net::End>(&message)) {
        if (room.end) {
            // A maker that came back may send its end again. The same bytes are ignored; different
            // ones would contradict what the viewers were told.
            if (*room.end != bytes) return violation(c, "a second, different end");
            return;
        }
        if (end->polls != room.polls) return violation(c, "an end after polls the room does not hold");
        room.end = bytesOf(bytes);
        room.endedAt = now_;
        note("room " + room.code + ": the game ended after " + std::to_string(room.polls) + " polls");
        return toViewers(room, room.end, true);
    }
    if (std::holds_alternative<net::Desync>(message)) {
        // Goes to the guest only and is dropped if that seat is empty; watchers do not see it.
        if (room.guest != 0) forward(room.guest, bytesOf(bytes));
        return;
    }
    violation(c, "a maker sends polls, checks, the end and desyncs");
}

// Takes the guest's keys, which must come in unbroken number order: one already taken is dropped
// quietly, one that leaves a gap closes the connection.
void Rooms::fromGuest(Connection& c, const net::Message& message, std::string_view bytes) {
    Room& room = *c.room;
    if (const auto* key = std::get_if<net::Key>(&message)) {
        if (room.guestKeys.seen(key->number)) return;  // sent again over a new connection: taken already
        if (room.guestKeys.skips(key->number)) {
            return violation(c, "key " + std::to_string(key->number) + " where the room expects " +
                                    std::to_string(room.guestKeys.next()));
        }
        // While the maker is away every key since it left is kept for its return, up to a
        // bound; otherwise the last few, for a connection that died with them.
        if (room.maker == 0 && room.keptKeys.heldFrom() && room.keptKeys.size() >= limits_.keysHeldAway) {
            return violation(c, "more keys than the room keeps while its maker is away");
        }
        room.guestKeys.take(key->number);
        const Bytes forwarded = bytesOf(bytes);
        if (room.maker == 0) room.keptKeys.holdFrom(key->number);
        // Kept before it is forwarded, and even with the maker present: if the maker's connection
        // dies with the key on the way, rejoin() sends it from here.
        room.keptKeys.keep(key->number, forwarded, limits_.keysHeld);
        if (room.maker != 0) forward(room.maker, forwarded);
        return;
    }
    if (std::holds_alternative<net::Desync>(message)) {
        if (room.maker != 0) forward(room.maker, bytesOf(bytes));
        return;
    }
    violation(c, "a guest sends keys and desyncs");
}

// Sends the stored game from the given poll on. The polls go first, as the check and the end speak
// of polls the viewer must have by then.
void Rooms::catchUp(Connection& c, const Room& room, std::uint64_t from) {
    for (const net::Polls& polls : net::pollsFrom(room.stream, from)) send(c, bytesOf(net::encode(polls)));
    if (room.lastCheck) send(c, room.lastCheck);
    if (room.end) send(c, room.end);
}

// The guest and the watchers get the same shared bytes. The flag separates a player's message
// passed on from one of the relay's own, which the outlet takes by different calls.
void Rooms::toViewers(Room& room, const Bytes& message, bool forwarded) {
    auto to = [&](ConnectionId id) {
        if (forwarded) {
            forward(id, message);
        } else {
            send(connections_.at(id), message);
        }
    };
    if (room.guest != 0) to(room.guest);
    for (const ConnectionId watcher : room.watchers) to(watcher);
}

// Noting the time here keeps tick() from sending a sign of life to a connection that has just had
// something else.
void Rooms::send(Connection& c, const Bytes& message) {
    c.lastSent = now_;
    outlet_.send(c.id, message);
}

// The receiver must still be in connections_, or at() throws; seats and watcher lists name only
// connections that are.
void Rooms::forward(ConnectionId to, const Bytes& message) {
    connections_.at(to).lastSent = now_;
    outlet_.forward(to, message);
}

// The reason is sent as a message before the close, since nothing more can follow the close.
// Without words of its own the close repeats the reason.
void Rooms::gone(Connection& c, RoomGone::Why why, Closing how, const std::string& words) {
    send(c, goneMessage(why));
    closeConnection(c, how, words.empty() ? online::whyInWords(why) : words);
}

void Rooms::refuse(Connection& c, RoomGone::Why why, const std::string& code) {
    note(c.address->first + ": refused" + (code.empty() ? "" : " room " + code) + ": " + online::whyInWords(why));
    gone(c, why);
}

// A broken rule is told in the close alone, with no room message before it.
void Rooms::violation(Connection& c, const std::string& why) {
    note(c.address->first + ": closed: " + why);
    closeConnection(c, Closing::Violation, why);
}

// A second call does nothing, so a close asked for twice reaches the outlet once. The state
// changes before leaveSeat(), which may end the room. The connection stays in the map until
// closed().
void Rooms::closeConnection(Connection& c, Closing how, const std::string& why) {
    if (c.state == Connection::State::Leaving) return;
    const bool seated = c.state == Connection::State::Seated;
    c.state = Connection::State::Leaving;
    c.held.clear();
    outlet_.close(c.id, how, why);
    if (seated) leaveSeat(c, why);
}

// Empties the seat and tells the others. The room may have ended on return, which is why c.room is
// cleared first.
void Rooms::leaveSeat(Connection& c, const std::string& why) {
    Room* room = c.room;
    c.room = nullptr;
    if (room == nullptr) return;
    // Indexed by the role's number, so the order must stay that of the enum: maker 1, guest 2,
    // watcher 3.
    static const char* const kRoles[] = {"", "the maker", "the guest", "a watcher"};
    note("room " + room->code + ": " + kRoles[static_cast<int>(c.role)] + " left (" + why + ")");
    switch (c.role) {
        case Role::Maker:
            room->maker = 0;
            room->makerAway = now_;
            // Nobody came: nobody waits for it to come back.
            if (room->guestToken.free() && room->watchers.empty()) return endRoom(*room, RoomGone::Why::Abandoned);
            toViewers(*room, presenceMessage(false), false);
            break;
        case Role::Guest:
            room->guest = 0;
            room->guestAway = now_;
            if (room->maker != 0) send(connections_.at(room->maker), presenceMessage(false));
            break;
        case Role::Watcher: std::erase(room->watchers, c.id); break;
    }
    // Ends the room at once where no waiting is left to do, as when the second player leaves a
    // finished game.
    review(*room);
}

// A player who leaves on purpose ends a running game without a grace period, unlike a lost
// connection.
void Rooms::leave(Connection& c) {
    Room& room = *c.room;
    // Only a watcher goes, or the game is over already: nothing ends with it.
    if (c.role == Role::Watcher || room.end) return closeConnection(c, Closing::Normal, "left the room");
    note("room " + room.code + ": the " + (c.role == Role::Maker ? "maker" : "guest") + " left (on purpose)");
    // The game is over for the others at once: they are told why, and the room ends.
    (c.role == Role::Maker ? room.maker : room.guest) = 0;
    c.state = Connection::State::Leaving;
    c.room = nullptr;
    outlet_.close(c.id, Closing::Normal, "left the room");
    endRoom(room, RoomGone::Why::Left);
}

// Decides whether a room's time is up, and erases it if so; the reference must not be used after
// this call.
void Rooms::review(Room& room) {
    if (room.end) {
        // Once its players have left, nobody is left to play it again.
        if ((room.maker == 0 && room.guest == 0) || now_ - room.endedAt >= limits_.endedSeconds) {
            endRoom(room, RoomGone::Why::Ended);
        }
        return;
    }
    const bool makerGone = room.maker == 0 && now_ - room.makerAway >= limits_.graceSeconds;
    // A seat never given is no absent guest, so a room waiting for its first guest is not ended
    // for lack of one.
    const bool guestGone = !room.guestToken.free() && room.guest == 0 && now_ - room.guestAway >= limits_.graceSeconds;
    if (makerGone || guestGone) endRoom(room, RoomGone::Why::Abandoned);
}

// Tells and cuts off the people in the room, gives back what the room counted, and erases it. The
// connections' pointers to the room are cleared before it goes.
void Rooms::endRoom(Room& room, RoomGone::Why why) {
    std::vector<ConnectionId> inRoom = room.watchers;
    if (room.maker != 0) inRoom.push_back(room.maker);
    if (room.guest != 0) inRoom.push_back(room.guest);
    for (const ConnectionId id : inRoom) {
        Connection& c = connections_.at(id);
        send(c, goneMessage(why));
        c.state = Connection::State::Leaving;
        c.room = nullptr;
        outlet_.close(id, Closing::Normal, online::whyInWords(why));
    }
    note("room " + room.code + " over: " + online::whyInWords(why));
    streamBytes_ -= room.streamBytes;
    {
        const Lock lock(tally_->mutex);
        // Uncounted first, as the maker's address can only be forgotten once this room no longer
        // counts for it.
        uncount(room);
        forgetIfUnused(room.madeFrom);
    }
    // Copied because room.code dies with the erased entry, and erase() should not be given a key
    // that it destroys.
    const std::string code = room.code;
    rooms_.erase(code);
}

// The caller holds the lock and removes the room right after; calling it twice for one room would
// make the counts wrap below zero.
void Rooms::uncount(const Room& room) {
    tally_->streamBytes -= room.streamBytes;
    --tally_->rooms;
    if (const auto from = tally_->addresses.find(room.madeFrom); from != tally_->addresses.end()) {
        --from->second.rooms;
        from->second.streamBytes -= room.streamBytes;
    }
}

// Forgets one guess for each full period since the clock was set, and returns those left; the
// caller holds the lock. With a period of 60 seconds, 150 seconds forget 2 and move the clock by
// 120, so the other 30 count towards the next.
std::size_t Rooms::guesses(Address& address) {
    if (address.guesses == 0) return 0;
    const double forgotten = std::floor((now_ - address.forgetting) / limits_.guessForgetSeconds);
    if (forgotten >= 1) {
        // Bounded before the cast, since a double too large for the integer type has no defined
        // result, and bounded again by the count, which is unsigned and must not pass below zero.
        address.guesses -= std::min(address.guesses, static_cast<std::size_t>(std::min(forgotten, 1e9)));
        address.forgetting += forgotten * limits_.guessForgetSeconds;
    }
    return address.guesses;
}

// Only looks, and counts no guess; rejoin() makes the real decision. Both tokens are compared
// before the results are joined, so the second comparison is not skipped.
bool Rooms::holdsSeat(const online::Rejoin& back) const {
    const auto at = rooms_.find(back.code);
    if (at == rooms_.end()) return false;
    const Room& room = at->second;
    const bool maker = room.makerToken.heldBy(back.token);
    const bool guest = room.guestToken.heldBy(back.token);
    return maker || guest;
}

void Rooms::wrongGuess(Connection& c) {
    if (c.guessCounted) {
        c.guessCounted = false;  // counted when it was held
        return;
    }
    countGuess(c);
}

void Rooms::countGuess(Connection& c) {
    std::size_t counted = 0;
    {
        const Lock lock(tally_->mutex);
        Address& address = c.address->second;
        // The first guess starts the clock. With an old time left in it, the next look could
        // forget the guess at once.
        if (guesses(address) == 0) address.forgetting = now_;
        counted = ++address.guesses;
    }
    if (counted >= limits_.freeGuesses) {
        note(c.address->first + ": " + std::to_string(counted) + " wrong room codes or seats");
    }
}

// The last call for a connection, which takes it out of the counts and the map. If it was still
// seated, the seat is emptied first, while the connection and its address can still be named in
// the log.
void Rooms::closed(ConnectionId id, Seconds now) {
    now_ = now;
    const auto at = connections_.find(id);
    if (at == connections_.end()) return;
    Connection& c = at->second;
    if (c.state == Connection::State::Seated) {
        c.state = Connection::State::Leaving;
        leaveSeat(c, "its connection closed");
    }
    {
        const Lock lock(tally_->mutex);
        --tally_->connections;
        // Has to come before the connection is erased, as it holds the pointer to the entry.
        release(*c.address);
    }
    connections_.erase(at);
}

// Takes out a connection without a seat for another loop. The tally is left alone on purpose: the
// connection stays counted on its way, which also keeps its address's entry alive for adopt().
std::optional<Rooms::Handover> Rooms::handOver(ConnectionId id) {
    const auto at = connections_.find(id);
    if (at == connections_.end() || at->second.state != Connection::State::Opening) return std::nullopt;
    const Connection& c = at->second;
    // Copied out before the erase. The allowances and times go along, so changing loops gives no
    // fresh burst and no longer handshake.
    Handover handover{c.address->first, c.opened, c.lastHeard, c.lastSent, c.messages, c.bytes};
    connections_.erase(at);
    return handover;
}

bool Rooms::adopt(ConnectionId id, const Handover& handover) {
    const Lock lock(tally_->mutex);
    // Counted there, and so still here.
    auto [at, fresh] = tally_->addresses.try_emplace(handover.address);
    if (fresh) ++at->second.connections;
    // An id already in use here cannot be taken, so the connection is lost to both loops and its
    // counts are given back.
    if (connections_.count(id) != 0) {
        --tally_->connections;
        release(*at);
        return false;
    }
    Connection& c = connections_[id];
    c.id = id;
    c.address = &*at;
    c.opened = handover.opened;
    c.lastHeard = handover.lastHeard;
    c.lastSent = handover.lastSent;
    c.messages = handover.messages;
    c.bytes = handover.bytes;
    return true;
}

// Rooms of the loops that share the tally, not of this one alone; the number may be out of date as
// soon as the lock is released.
std::size_t Rooms::roomsInAll() const {
    const Lock lock(tally_->mutex);
    return tally_->rooms;
}

// Moves on all that waits for time: connections first, then rooms, then addresses. Connections are
// closed here but not erased, so the first loop can walk the map directly.
void Rooms::tick(Seconds now) {
    now_ = now;
    using State = Connection::State;
    for (auto& [id, c] : connections_) {
        switch (c.state) {
            case State::Opening:
                if (now - c.opened >= limits_.handshakeSeconds) {
                    closeConnection(c, Closing::Violation, "no room asked for within " + seconds(limits_.handshakeSeconds));
                }
                break;
            case State::Held:
                if (now >= c.heldUntil) {
                    // Set back before answering, so that the answer finds an unseated connection
                    // and may hold it again, as unknownRoom() does for a waiting guest.
                    c.state = State::Opening;
                    c.awaitedRoom.clear();
                    const std::string held = std::move(c.held);
                    c.held = {};
                    // These bytes were decoded once before or encoded by the relay itself, so the
                    // result is used without a test.
                    answer(c, std::get<online::RoomMessage>(*online::decodeWire(held)));
                    // wrongGuess() clears the mark, so one still standing means that no wrong
                    // guess was found and the count made in advance is taken back.
                    if (c.guessCounted) {
                        // It was right after all.
                        c.guessCounted = false;
                        const Lock lock(tally_->mutex);
                        Address& address = c.address->second;
                        if (guesses(address) > 0) --address.guesses;
                    }
                }
                break;
            case State::Seated:
                if (now - c.lastHeard >= limits_.idleSeconds) {
                    closeConnection(c, Closing::Violation, "nothing heard for " + seconds(limits_.idleSeconds));
                } else if (now - c.lastSent >= limits_.aliveSeconds) {
                    send(c, aliveMessage());
                }
                break;
            case State::Leaving: break;
        }
    }
    for (auto at = rooms_.begin(); at != rooms_.end();) review((at++)->second);  // erases only its room
    // Taken only after the reviews, because endRoom() takes the same mutex itself.
    const Lock lock(tally_->mutex);
    // Entries with wrong guesses or spent requests outlive their last connection and room; once
    // those are forgotten, this sweep removes them.
    for (auto at = tally_->addresses.begin(); at != tally_->addresses.end();) {
        if (unused(at->second)) {
            at = tally_->addresses.erase(at);
        } else {
            ++at;
        }
    }
}

// Says goodbye to the connections and drops the rooms in one go, without grace periods. Later
// open() calls are refused, while the connections stay counted until closed() comes for each.
void Rooms::closeAll() {
    closing_ = true;
    for (auto& [id, c] : connections_) {
        if (c.state == Connection::State::Leaving) continue;
        send(c, goneMessage(RoomGone::Why::Closing));
        c.state = Connection::State::Leaving;
        c.room = nullptr;
        outlet_.close(id, Closing::GoingAway, online::whyInWords(RoomGone::Why::Closing));
    }
    {
        const Lock lock(tally_->mutex);
        for (const auto& [code, room] : rooms_) uncount(room);
    }
    rooms_.clear();
    streamBytes_ = 0;
}

// Recounts seats, bytes and addresses from the rooms and connections and compares them with the
// running totals. The tally must equal this object's own numbers, so it can only hold when no
// other loop has anything counted there.
bool Rooms::consistent() const {
    auto seatedIn = [&](ConnectionId id, const Room& room, Role role) {
        const auto at = connections_.find(id);
        return at != connections_.end() && at->second.state == Connection::State::Seated && at->second.room == &room &&
               at->second.role == role;
    };
    std::size_t seats = 0;
    std::size_t streamBytes = 0;
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> madeFrom;  // rooms, bytes
    for (const auto& [code, room] : rooms_) {
        if (code != room.code || room.polls != room.stream.polls()) return false;
        streamBytes += room.streamBytes;
        auto& [rooms, bytes] = madeFrom[room.madeFrom];
        ++rooms;
        bytes += room.streamBytes;
        if (room.maker != 0 && !seatedIn(room.maker, room, Role::Maker)) return false;
        if (room.guest != 0 && (room.guestToken.free() || !seatedIn(room.guest, room, Role::Guest))) return false;
        if (room.watchers.size() > limits_.watchersPerRoom) return false;
        for (const ConnectionId watcher : room.watchers) {
            if (!seatedIn(watcher, room, Role::Watcher)) return false;
        }
        seats += room.watchers.size() + (room.maker != 0) + (room.guest != 0);
    }
    std::unordered_map<const void*, std::size_t> perAddress;
    std::size_t seated = 0;
    for (const auto& [id, c] : connections_) {
        if (c.id != id || c.address == nullptr) return false;
        ++perAddress[c.address];
        if ((c.state == Connection::State::Seated) != (c.room != nullptr)) return false;
        seated += c.state == Connection::State::Seated;
    }
    // Each listed seat was matched to a seated connection above; equal totals also rule out a
    // connection that believes it is seated where no room lists it.
    if (seated != seats || connections_.size() > limits_.connections) return false;
    if (streamBytes != streamBytes_ || streamBytes_ > limits_.streamBytes) return false;
    const Lock lock(tally_->mutex);
    if (tally_->connections != connections_.size() || tally_->rooms != rooms_.size() ||
        tally_->streamBytes != streamBytes_) {
        return false;
    }
    for (const auto& entry : tally_->addresses) {
        const auto at = perAddress.find(&entry);
        const std::size_t counted = at == perAddress.end() ? 0 : at->second;
        if (counted != entry.second.connections || (entry.second.capped && counted > limits_.connectionsPerAddress)) {
            return false;
        }
        const auto made = madeFrom.find(entry.first);
        const auto [rooms, bytes] = made == madeFrom.end() ? std::pair<std::size_t, std::size_t>{} : made->second;
        if (rooms != entry.second.rooms || bytes != entry.second.streamBytes || rooms > limits_.roomsPerAddress ||
            bytes > limits_.streamBytesPerAddress) {
            return false;
        }
        // Matched names are struck off, so a name left at the end is a room whose address the
        // tally has lost.
        madeFrom.erase(entry.first);
    }
    return madeFrom.empty();
}

// An address may be forgotten when nothing is counted for it and forgetting it gives it no
// advantage. The caller holds the lock, and asking also lets old guesses lapse.
bool Rooms::unused(Address& address) {
    if (address.connections != 0 || address.rooms != 0 || guesses(address) != 0) return false;
    // Its web requests are forgotten once its allowance is whole again.
    const Allowance& requests = address.requests;
    // With a burst of 20 and 2 requests a second, an allowance left at 10 is whole after 5
    // seconds, and a new entry would then start no better.
    return requests.left < 0 || requests.left + (now_ - requests.at) * limits_.requestsPerSecond >= limits_.requestBurst;
}

// The caller holds the lock. An unknown name is ignored.
void Rooms::forgetIfUnused(const std::string& name) {
    const auto at = tally_->addresses.find(name);
    if (at != tally_->addresses.end() && unused(at->second)) {
        tally_->addresses.erase(at);
    }
}

void Rooms::note(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace tarven::relay
