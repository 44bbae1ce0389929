#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stream/KeyNumbers.h"
#include "stream/RoomMessages.h"
#include "stream/RecordingFormat.h"
#include "relay/Limits.h"
#include "relay/SeatSigner.h"
#include "relay/Tally.h"
#include "secrets/SeatToken.h"

namespace tarven::relay {

// The relay's rooms, with no sockets in them: what each connection may say, what the
// relay answers and forwards, and when it closes what. The server hands every event in
// (a connection opened, a message, a close, the clock) and carries out what comes back
// through its Outlet. Nothing a client says is trusted.
using ConnectionId = std::uint64_t;  // 0 is no connection
using Bytes = std::shared_ptr<const std::string>;

// How a connection is closed, for the WebSocket close frame's code.
enum class Closing {
    Normal,     // the room said why first (RoomGone), or a new connection took the seat
    Violation,  // the client broke the protocol, or went quiet
    GoingAway,  // the relay shuts down
};

class Outlet {
public:
    virtual ~Outlet() = default;
    // The relay's own message to a connection.
    virtual void send(ConnectionId to, const Bytes& message) = 0;
    // A message on from the connection being heard, as it came.
    virtual void forward(ConnectionId to, const Bytes& message) = 0;
    // After what was sent to it, cleanly, with `why` in words. Nothing is sent to it after.
    virtual void close(ConnectionId connection, Closing how, std::string_view why) = 0;
};

// Where codes and tokens come from: the system's secure source, or a test's.
struct RoomSecrets {
    std::function<std::string()> code;
    std::function<std::string()> token;
    // Where given, it signs the seats' tokens instead: a relay that restarted with the same
    // key, or another of its fleet, knows them, and a maker can bring its room back.
    std::shared_ptr<const SeatSigner> signer = nullptr;
};
// With a key: its seats signed under it.
RoomSecrets secureSecrets(const std::string& key = {});

enum class Admission { Admitted, AddressFull, RelayFull };

class Rooms {
public:
    using Log = std::function<void(const std::string&)>;
    // `tally`: what the limits count, shared with the relay's other loops' Rooms; none: its own.
    Rooms(const Limits& limits, Outlet& outlet, RoomSecrets secrets = secureSecrets(), Log log = {},
          std::shared_ptr<Tally> tally = nullptr);
    ~Rooms();
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // A new connection from `address` (one per machine's address, or per IPv6 network).
    // Anything but Admitted: the caller closes it at once, and it is not known here.
    // Not `capped`: the address's cap does not apply (a trusted proxy's, whose connections
    // are each moved to their client's address once their request names it).
    Admission open(ConnectionId connection, const std::string& address, Seconds now, bool capped = true);
    // A connection that has not asked for a room yet counts from now on as one from
    // `address`. AddressFull: that address has its fill, and the caller closes it.
    Admission readdress(ConnectionId connection, const std::string& address, Seconds now);
    // A plain web request on a connection that is no WebSocket (yet): while its answer
    // goes out (a large file to a slow reader takes a while) the connection has no
    // deadline here; once it is out, it may stay open for another request as long as a
    // handshake takes. False when the address asked for more than it may (its requests
    // are counted as they start): the caller answers 429 and closes.
    bool serving(ConnectionId connection, bool answering, Seconds now);
    // One WebSocket message from the connection.
    void receive(ConnectionId connection, std::string_view message, Seconds now, bool binary = true);
    // A WebSocket ping or pong, which the server answers itself: it counts as a message
    // against the connection's rate, and says nothing else.
    void control(ConnectionId connection, std::size_t bytes, Seconds now);
    // The connection is gone, whichever end closed it.
    void closed(ConnectionId connection, Seconds now);
    // The timers: closes the quiet, answers the slowed, says Alive, ends rooms.
    void tick(Seconds now);
    // The relay shuts down: RoomGone{Closing} to every connection, each closed.
    void closeAll();
    // A connection that has not asked for a room yet, on its way to another loop's Rooms
    // (where the room it asks for lives): it is gone from here, and still counted.
    struct Handover {
        std::string address;
        Seconds opened = 0;
        Seconds lastHeard = 0;
        Seconds lastSent = 0;
        Allowance messages;
        Allowance bytes;
    };
    // None for a connection that has asked already, or is not known here.
    std::optional<Handover> handOver(ConnectionId connection);
    // The connection handed over, as it was there; false for one known here already. One
    // that comes while this relay shuts down is taken all the same, to be told so by
    // another closeAll() once it is there to hear it.
    bool adopt(ConnectionId connection, const Handover& handover);

    // The relay drains: a maker is refused from now on; the rooms there are play on.
    void makeNoRooms() { makingNoRooms_ = true; }

    // The relay serves the game's page at its own address: the seated are told, for the
    // links they give.
    void setServesPage(bool serves) { servesPage_ = serves; }

    std::size_t roomCount() const { return rooms_.size(); }
    // Those of every Rooms that shares the tally.
    std::size_t roomsInAll() const;
    // What the kept streams of its rooms take, as counted against the budget.
    std::size_t streamBytes() const { return streamBytes_; }
    std::size_t connectionCount() const { return connections_.size(); }
    // Every seat and every room agree with each other, and with the tally where it has that
    // to itself: for tests and the fuzzer.
    bool consistent() const;

private:
    using Address = AddressCounts;
    using AddressEntry = std::pair<const std::string, Address>;  // a node of the tally's addresses
    using Lock = std::lock_guard<std::mutex>;
    struct Room {
        std::string code;
        std::string madeFrom;  // the maker's address, which its room counts against
        Seconds made = 0;
        std::size_t streamBytes = 0;  // what the kept stream takes, as counted
        std::uint64_t seed = 0;
        secrets::SeatToken makerToken;
        secrets::SeatToken guestToken;  // free until the guest's seat is given out
        std::uint8_t guestGivings = 0;  // how often the guest's seat was given out, for its signature
        ConnectionId maker = 0;
        ConnectionId guest = 0;
        std::vector<ConnectionId> watchers;
        Seconds makerAway = 0;  // since when the seat has been empty
        Seconds guestAway = 0;
        Recording stream;  // the maker's polls, as the room keeps them
        std::uint64_t polls = 0;
        Bytes lastCheck;
        Bytes end;  // the game's End, once it ended
        Seconds endedAt = 0;
        net::KeysTaken guestKeys;  // the guest's keys, each taken once
        // The guest's last keys forwarded: sent again to a maker that comes back without
        // them; all of them since the maker went away, while it is.
        net::KeptKeys<Bytes> keptKeys;
    };
    struct Connection {
        enum class State { Opening, Held, Seated, Leaving };
        ConnectionId id = 0;
        AddressEntry* address = nullptr;
        State state = State::Opening;
        online::Role role = online::Role::Guest;
        Room* room = nullptr;
        Seconds opened = 0;
        Seconds lastHeard = 0;
        Seconds lastSent = 0;
        Allowance messages;
        Allowance bytes;
        std::string held;  // the opening message of a slowed address, answered at `heldUntil`
        bool guessCounted = false;  // held: counted as a wrong guess until it proves right
        Seconds heldUntil = 0;
        // A guest whose seat is signed, in a room this relay knows not (yet): held, and asked
        // again, until the room's maker brings it back or the grace is over.
        std::optional<Seconds> awaitingSince;
        std::string awaitedRoom;  // that room's code, while it is held for it
    };

    // False, and the connection refused, when it sends faster than it may.
    bool withinRate(Connection& c, std::size_t bytes);
    void opening(Connection& c, const online::RoomMessage& message, std::string_view bytes);
    void answer(Connection& c, const online::RoomMessage& message);
    void makeRoom(Connection& c, const online::MakeRoom& make);
    void join(Connection& c, const online::JoinRoom& join);
    void rejoin(Connection& c, const online::Rejoin& rejoin);
    // A seat this relay never gave, signed by its key: a room from before a restart.
    void unknownRoom(Connection& c, const online::Rejoin& rejoin);
    void restore(Connection& c, const online::Rejoin& rejoin);
    std::string seatToken(Room& room, online::Role role);
    void fromMaker(Connection& c, const net::Message& message, std::string_view bytes);
    void fromGuest(Connection& c, const net::Message& message, std::string_view bytes);
    void catchUp(Connection& c, const Room& room, std::uint64_t from);
    // To the guest and the watchers, those that are there.
    void toViewers(Room& room, const Bytes& message, bool forwarded);

    void send(Connection& c, const Bytes& message);
    void forward(ConnectionId to, const Bytes& message);
    // Says why (RoomGone), then closes.
    void gone(Connection& c, online::RoomGone::Why why, Closing how = Closing::Normal, const std::string& words = {});
    // Says why (RoomGone) and logs it: no seat for this connection in room `code`.
    void refuse(Connection& c, online::RoomGone::Why why, const std::string& code);
    void violation(Connection& c, const std::string& why);
    void closeConnection(Connection& c, Closing how, const std::string& why);
    // Out of its seat: the other player hears of it, and the room may end.
    void leaveSeat(Connection& c, const std::string& why);
    // The player says it leaves: the room ends for the others.
    void leave(Connection& c);
    void review(Room& room);
    void endRoom(Room& room, online::RoomGone::Why why);
    // A connection from it fewer; forgotten when nothing is left of it. These and the
    // others that take an Address are called with the tally's lock held.
    void release(AddressEntry& address);
    // Its counts off the tally: the room is over.
    void uncount(const Room& room);
    std::size_t guesses(Address& address);
    void wrongGuess(Connection& c);
    void countGuess(Connection& c);
    // The token holds a seat in the room the rejoin names.
    bool holdsSeat(const online::Rejoin& back) const;
    void note(const std::string& line) const;
    // Forgets an address that nothing counts against any more.
    void forgetIfUnused(const std::string& address);
    bool unused(Address& address);

    Limits limits_;
    Outlet& outlet_;
    RoomSecrets secrets_;
    Log log_;
    Seconds now_ = 0;  // the time of the event being handled
    bool closing_ = false;
    bool makingNoRooms_ = false;
    std::size_t streamBytes_ = 0;
    bool servesPage_ = false;
    std::shared_ptr<Tally> tally_;
    std::unordered_map<std::string, Room> rooms_;
    std::unordered_map<ConnectionId, Connection> connections_;
};

}  // namespace tarven::relay
