/*
 * Drives the relay's Rooms through a fake outlet and a clock that moves only when a test moves it,
 * and checks what each connection is told, in what order, and how it is closed. A test speaks for
 * a connection with say(), which hands encoded bytes to Rooms, and reads the answers back,
 * decoded, with told(). After each step the fixture checks that the rooms are consistent and
 * reports closed connections as gone, as a server would. Limits and the signer must be set before
 * the first connection, since Rooms is built from them at its first use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "stream/StreamCuts.h"
#include "relay/Rooms.h"

namespace tarven::relay {
namespace {

using online::Role;
using online::RoomGone;
using Why = RoomGone::Why;

// What the rooms told each connection, as a server would have carried it out.
class FakeOutlet : public Outlet {
public:
    // One connection's side of the story. messages holds what has arrived since told() last
    // emptied it, while the other fields last until restart() clears the map. Looking up an id
    // that was never told anything creates an entry that is open and has no messages.
    struct Heard {
        std::vector<online::WireMessage> messages;
        std::size_t forwards = 0;
        bool closed = false;
        Closing how = Closing::Normal;
        std::string why;
    };
    void send(ConnectionId to, const Bytes& message) override { take(to, *message); }
    // Counted apart from send(), so that a test can tell a message passed on live from one the
    // relay sent itself, such as a catch-up or a presence.
    void forward(ConnectionId to, const Bytes& message) override {
        take(to, *message);
        ++heard[to].forwards;
    }
    // Closing is recorded but not acted on: the id goes on justClosed, and Rooms still counts the
    // connection until settle() reports it gone. The reason is copied into a string because a view
    // need not outlive the call. A second close of the same connection fails the test.
    void close(ConnectionId connection, Closing how, std::string_view why) override {
        Heard& h = heard[connection];
        EXPECT_FALSE(h.closed) << "closed twice: " << connection;
        h.closed = true;
        h.how = how;
        h.why = why;
        justClosed.push_back(connection);
    }
    std::map<ConnectionId, Heard> heard;
    std::vector<ConnectionId> justClosed;  // for the server to report gone

private:
    // Both ways of sending end here, so each message is held to the same two rules: nothing
    // follows a close, and the bytes decode. Keeping the decoded value lets tests compare whole
    // messages with ==. The ASSERT leaves just this function, so an undecodable message is left
    // out of the list.
    void take(ConnectionId to, const std::string& bytes) {
        Heard& h = heard[to];
        EXPECT_FALSE(h.closed) << "a message after the close to " << to;
        const std::optional<online::WireMessage> message = online::decodeWire(bytes);
        ASSERT_TRUE(message) << "the relay sent what does not decode";
        h.messages.push_back(*message);
    }
};

online::WireMessage room(online::RoomMessage message) { return online::WireMessage(std::move(message)); }
online::WireMessage game(net::Message message) { return online::WireMessage(std::move(message)); }
// Each run is a number of empty polls followed by a key, and an empty key means the run ends
// without one. So {9, "a"} is 10 polls, {3, ""} is 3, and from is the number of polls that came
// before the first run.
net::Polls polls(std::uint64_t from, std::vector<RecordedKey> runs) { return net::Polls{from, std::move(runs)}; }

class RoomsTest : public ::testing::Test {
protected:
    RoomsTest() { limits.watchersPerRoom = 3; }
    // Where a test gives one, the seats are signed by it (a relay's --key).
    std::shared_ptr<const SeatSigner> signer;

    // Builds Rooms at the first call and not in the constructor, so a test can still change limits
    // or set signer in its first lines. After restart() the next call builds a fresh one from the
    // same limits and signer.
    Rooms& rooms() {
        if (!rooms_) {
            // Codes and tokens a test can tell apart; the secure ones are Secrets' own.
            RoomSecrets secrets{[this] { return "ROOM" + std::to_string(100 + codes_++); },
                                [this] { return "token-" + std::to_string(1000 + tokens_++) + std::string(22, 'x'); },
                                signer};
            rooms_ = std::make_unique<Rooms>(limits, outlet, secrets);
        }
        return *rooms_;
    }
    // Ids count up from 1. Tests that call open() themselves pick numbers well above those in use,
    // such as 99 or 200, to stay clear of them. Unless a test gives an address, its connections
    // share one and count together against the limits per address.
    ConnectionId connect(const std::string& address = "192.0.2.1") {
        const ConnectionId id = nextId_++;
        EXPECT_EQ(rooms().open(id, address, now), Admission::Admitted);
        return id;
    }
    void say(ConnectionId from, const online::WireMessage& message) { sayBytes(from, online::encode(message)); }
    // Takes raw bytes so that a test can send what encode() would never produce: garbage, a
    // message cut short, or a text message. The clock stands still here, so a run of calls without
    // later() arrives at a single instant, which matters for the rate limits.
    void sayBytes(ConnectionId from, const std::string& bytes, bool binary = true) {
        rooms().receive(from, bytes, now, binary);
        settle();
    }
    // However long the step, the rooms get a single tick at its end. A test that needs connections
    // to stay alive over a long time uses alive(), which goes second by second.
    void later(double seconds) {
        now += seconds;
        rooms().tick(now);
        settle();
    }
    // As a server does: the connections the rooms closed are gone once their close is out.
    void settle() {
        EXPECT_TRUE(rooms().consistent());
        while (!outlet.justClosed.empty()) {
            const ConnectionId id = outlet.justClosed.back();
            outlet.justClosed.pop_back();
            rooms().closed(id, now);
            EXPECT_TRUE(rooms().consistent());
        }
    }
    // Passes `seconds` with everyone of `ids` saying it is alive each second.
    void alive(int seconds, const std::vector<ConnectionId>& ids) {
        for (int s = 0; s < seconds; ++s) {
            later(1);
            for (const ConnectionId id : ids) {
                if (!closed(id)) say(id, room(online::Alive{}));
            }
        }
    }
    // The connection dies by itself: Rooms learns of it without having asked for a close, so
    // closed(id) stays false for it in the tests.
    void drop(ConnectionId id) {
        rooms().closed(id, now);
        EXPECT_TRUE(rooms().consistent());
    }
    // What the connection was told since the last look.
    std::vector<online::WireMessage> told(ConnectionId id) {
        FakeOutlet::Heard& h = outlet.heard[id];
        std::vector<online::WireMessage> all;
        all.swap(h.messages);
        return all;
    }
    bool closed(ConnectionId id) { return outlet.heard[id].closed; }

    // Expects the seat and nothing more, as a new room has no stream to catch up with and nobody
    // to report present. The seed of 77 turns up again in the Seated messages that later tests
    // compare.
    online::Seated make(ConnectionId maker, std::uint64_t seed = 77) {
        say(maker, room(online::MakeRoom{online::kRoomProtocol, "test", seed}));
        const auto heard = told(maker);
        EXPECT_EQ(heard.size(), 1u);
        return std::get<online::Seated>(std::get<online::RoomMessage>(heard.at(0)));
    }
    // Returns the seat and discards what came with it: the catch-up and the presence are emptied
    // out by the same told(). A test that checks those sends JoinRoom itself. If the answer is a
    // RoomGone, std::get throws and the test fails, so a bare call to join() is also a check that
    // a seat was given.
    online::Seated join(ConnectionId id, const std::string& code, Role role = Role::Guest) {
        say(id, room(online::JoinRoom{online::kRoomProtocol, "test", code, role}));
        const auto heard = told(id);
        EXPECT_FALSE(heard.empty());
        return std::get<online::Seated>(std::get<online::RoomMessage>(heard.at(0)));
    }
    // A room with a maker, its guest and its stream begun: 10 polls, the last a key.
    struct Room {
        ConnectionId maker, guest;
        online::Seated made, seated;
    };
    // Members in braces are initialised from left to right, so the maker has the lower id. The
    // maker's poll run comes before the guest joins, which makes it part of the guest's catch-up.
    // The last told() removes the guest's arrival from the maker's messages, so both players start
    // a test with nothing unread.
    Room playing() {
        Room r{connect(), connect(), {}, {}};
        r.made = make(r.maker);
        say(r.maker, game(polls(0, {{9, "a"}})));
        r.seated = join(r.guest, r.made.code);
        told(r.maker);
        return r;
    }

    // The relay starts again: none of its rooms or connections are left.
    void restart() {
        rooms_.reset();
        outlet.heard.clear();
    }

    Limits limits;
    // Declared before rooms_, and so destroyed after it: Rooms writes to this very object and must
    // not outlive it.
    FakeOutlet outlet;
    double now = 1000;

private:
    std::unique_ptr<Rooms> rooms_;
    ConnectionId nextId_ = 1;
    int codes_ = 0;
    int tokens_ = 0;
};

TEST_F(RoomsTest, AMakerIsSeatedAndItsGuestCatchesUpThenEachHearsTheOther) {
    const ConnectionId maker = connect();
    const online::Seated made = make(maker, 4242);
    EXPECT_EQ(made.role, Role::Maker);
    EXPECT_EQ(made.seed, 4242u);
    EXPECT_EQ(made.polls, 0u);
    EXPECT_FALSE(made.token.empty());
    // 5 empty polls and a key make 6, and 3 more empty ones make 9. That is the count the check
    // names, the count in the guest's seat below, and the place where the maker's next polls must
    // begin.
    say(maker, game(polls(0, {{5, "a"}, {3, ""}})));
    say(maker, game(net::Check{9, 0xfeed}));

    const ConnectionId guest = connect();
    const online::Seated seated = join(guest, made.code);
    EXPECT_EQ(seated, (online::Seated{Role::Guest, made.code, seated.token, 4242, 0, 9}));
    EXPECT_NE(seated.token, made.token);
    // The catch-up came after the seat, then whether the maker is there.
    say(guest, room(online::Alive{}));
    EXPECT_EQ(told(guest), (std::vector<online::WireMessage>{room(online::Alive{})}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{room(online::Presence{true})}));

    say(maker, game(polls(9, {{2, "b"}})));
    say(guest, game(net::Key{0, "4"}));
    EXPECT_EQ(told(guest), (std::vector<online::WireMessage>{game(polls(9, {{2, "b"}}))}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{game(net::Key{0, "4"})}));
    // The polls were passed on with forward(), while the seat, the catch-up and the answer to
    // Alive went through send(). One forward therefore means that just the live message took that
    // way.
    EXPECT_EQ(outlet.heard[guest].forwards, 1u);
}

TEST_F(RoomsTest, TheJoinAfterASeatedGuestHearsTheCatchUpInOrder) {
    const ConnectionId maker = connect();
    const online::Seated made = make(maker);
    say(maker, game(polls(0, {{5, "a"}, {3, ""}})));
    say(maker, game(net::Check{9, 0xfeed}));
    const ConnectionId guest = connect();
    say(guest, room(online::JoinRoom{online::kRoomProtocol, "test", made.code, Role::Guest}));
    const auto heard = told(guest);
    // Order matters to a client: the seat first, which says how long the stream is, then the
    // polls, then the check of the state after them, and the maker's presence last. A check sent
    // before its polls would name a point the guest has not reached.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[1], game(polls(0, {{5, "a"}, {3, ""}})));
    EXPECT_EQ(heard[2], game(net::Check{9, 0xfeed}));
    EXPECT_EQ(heard[3], room(online::Presence{true}));
}

TEST_F(RoomsTest, AnOpeningThatFindsNoSeatIsToldWhyAndClosed) {
    const ConnectionId maker = connect();
    const online::Seated made = make(maker);
    const ConnectionId guest = connect();
    join(guest, made.code);
    struct Case {
        const char* what;
        online::RoomMessage opening;
        Why why;
    };
    // Each opening is wrong in one respect. With a code the relay knows, a false token gives
    // BadSeat; with an unknown code, even a token that is good elsewhere gives NoSuchRoom. The
    // watcher's join with another protocol uses a real code, so nothing but the version can be
    // what refuses it.
    const std::vector<Case> cases = {
        {"no such room", online::JoinRoom{online::kRoomProtocol, "t", "NOROOM7", Role::Guest}, Why::NoSuchRoom},
        {"the guest's seat is taken", online::JoinRoom{online::kRoomProtocol, "t", made.code, Role::Guest}, Why::Full},
        {"another protocol", online::MakeRoom{online::kRoomProtocol + 1, "t", 1}, Why::Version},
        {"another protocol's join", online::JoinRoom{online::kRoomProtocol + 1, "t", made.code, Role::Watcher}, Why::Version},
        {"a token of no seat", online::Rejoin{online::kRoomProtocol, made.code, std::string(32, 'z'), 0, std::nullopt, std::nullopt}, Why::BadSeat},
        {"an empty token", online::Rejoin{online::kRoomProtocol, made.code, "", 0, std::nullopt, std::nullopt}, Why::BadSeat},
        {"a token in another room", online::Rejoin{online::kRoomProtocol, "ROOM999", made.token, 0, std::nullopt, std::nullopt}, Why::NoSuchRoom},
    };
    for (const Case& c : cases) {
        const ConnectionId id = connect();
        say(id, room(c.opening));
        EXPECT_EQ(told(id), (std::vector<online::WireMessage>{room(RoomGone{c.why})})) << c.what;
        EXPECT_TRUE(closed(id)) << c.what;
        // Finding no seat is an ordinary outcome, so the close is Normal; Violation is kept for
        // connections that break the protocol.
        EXPECT_EQ(outlet.heard[id].how, Closing::Normal) << c.what;
    }
    EXPECT_FALSE(closed(maker));
    EXPECT_FALSE(closed(guest));
}

TEST_F(RoomsTest, WatchersUpToTheLimitCatchUpAndHearTheMakersPresence) {
    const ConnectionId maker = connect();
    const online::Seated made = make(maker);
    say(maker, game(polls(0, {{3, "a"}})));
    std::vector<ConnectionId> watchers;
    for (std::size_t i = 0; i < limits.watchersPerRoom; ++i) {
        watchers.push_back(connect());
        say(watchers.back(), room(online::JoinRoom{online::kRoomProtocol, "w", made.code, Role::Watcher}));
        // Three empty polls and a key make the 4 in the seat. The token is empty: a watcher gets
        // nothing to rejoin with, and one that lost its connection joins again by the code.
        EXPECT_EQ(told(watchers.back()),
                  (std::vector<online::WireMessage>{room(online::Seated{Role::Watcher, made.code, "", 77, 0, 4}),
                                                    game(polls(0, {{3, "a"}})), room(online::Presence{true})}));
    }
    const ConnectionId oneTooMany = connect();
    say(oneTooMany, room(online::JoinRoom{online::kRoomProtocol, "w", made.code, Role::Watcher}));
    EXPECT_EQ(told(oneTooMany), (std::vector<online::WireMessage>{room(RoomGone{Why::Full})}));
    // The guest's seat is not a watcher's.
    const online::Seated guest = join(connect(), made.code);
    EXPECT_EQ(guest.role, Role::Guest);
    // A watcher that leaves makes room for another.
    drop(watchers[0]);
    join(connect(), made.code, Role::Watcher);

    drop(maker);
    // Exactly one message is expected, which also shows that watchers were told nothing when the
    // guest sat down or when another watcher left or joined. The loop starts at 1 because the
    // first watcher is gone.
    for (std::size_t i = 1; i < watchers.size(); ++i) {
        EXPECT_EQ(told(watchers[i]), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    }
}

TEST_F(RoomsTest, AKeySentAgainIsDroppedAndOneAheadClosesTheGuestButNotTheRoom) {
    Room r = playing();
    // Keys carry a number counted from 0, and the room takes just the next one. After 0 and 1 it
    // expects 2: a lower number is a repeat and is dropped without harm, while 5 would leave a gap
    // that nothing could fill, so it is a violation.
    say(r.guest, game(net::Key{0, "4"}));
    say(r.guest, game(net::Key{1, "5"}));
    say(r.guest, game(net::Key{0, "4"}));  // again, as after a new connection
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{game(net::Key{0, "4"}), game(net::Key{1, "5"})}));
    say(r.guest, game(net::Key{5, "6"}));
    EXPECT_TRUE(closed(r.guest));
    EXPECT_EQ(outlet.heard[r.guest].how, Closing::Violation);
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    EXPECT_FALSE(closed(r.maker));
    // Its seat is still its own: it comes back and goes on from the relay's count.
    const ConnectionId back = connect();
    // A Rejoin gives, after the token, the number of polls the client holds, then two optional
    // values: the number of keys it has and the seed to bring a room back with. A guest returning
    // to a living room leaves both out.
    say(back, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 10, std::nullopt, std::nullopt}));
    const auto heard = told(back);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::get<online::Seated>(std::get<online::RoomMessage>(heard[0])).keys, 2u);
}

TEST_F(RoomsTest, AMessageOutsideItsSendersRoleClosesThatConnectionAndTheRoomGoesOn) {
    struct Case {
        const char* what;
        Role who;
        std::string bytes;
        bool binary = true;
    };
    limits.connectionsPerAddress = 1000;  // the rooms of every case stay
    limits.roomsPerAddress = 1000;
    // The role or the position is what is wrong in many of these, not the content: polls from 10
    // or key 0 would be right from the proper sender, since a room from playing() stands at 10
    // polls and no keys. The garbage has its length written out because it begins with a zero
    // byte, which would otherwise end the string at once.
    const std::vector<Case> cases = {
        {"a watcher's key", Role::Watcher, net::encode(net::Key{0, "4"})},
        {"a watcher's desync", Role::Watcher, net::encode(net::Desync{3})},
        {"a guest's polls", Role::Guest, net::encode(polls(10, {{1, "x"}}))},
        {"a guest's check", Role::Guest, net::encode(net::Check{1, 2})},
        {"a guest's end", Role::Guest, net::encode(net::End{10})},
        {"a maker's key", Role::Maker, net::encode(net::Key{0, "a"})},
        {"network play's hello", Role::Guest, net::encode(net::Hello{})},
        {"a seat claimed by a client", Role::Maker, online::encode(room(online::Seated{}))},
        {"a second room", Role::Maker, online::encode(room(online::MakeRoom{}))},
        {"a join from a seat", Role::Watcher, online::encode(room(online::JoinRoom{1, "t", "ROOM100", Role::Guest}))},
        {"garbage", Role::Guest, std::string("\x00\xff\x13garbage", 10)},
        {"a room message cut short", Role::Maker, online::encode(room(online::MakeRoom{})).substr(0, 5)},
        {"a text message", Role::Watcher, online::encode(room(online::Alive{})), false},
        {"an empty message", Role::Guest, ""},
        {"polls that skip ahead", Role::Maker, net::encode(polls(11, {{1, "x"}}))},
        {"polls that go back", Role::Maker, net::encode(polls(3, {{1, "x"}}))},
        {"a check of polls not sent", Role::Maker, net::encode(net::Check{11, 5})},
        {"an end of polls not sent", Role::Maker, net::encode(net::End{12})},
    };
    for (const Case& c : cases) {
        Room r = playing();
        const ConnectionId watcher = connect();
        join(watcher, r.made.code, Role::Watcher);
        const ConnectionId sender = c.who == Role::Maker ? r.maker : c.who == Role::Guest ? r.guest : watcher;
        sayBytes(sender, c.bytes, c.binary);
        EXPECT_TRUE(closed(sender)) << c.what;
        EXPECT_EQ(outlet.heard[sender].how, Closing::Violation) << c.what;
        EXPECT_FALSE(outlet.heard[sender].why.empty()) << c.what;
        // The others are still in the room, and it still forwards.
        for (const ConnectionId other : {r.maker, r.guest, watcher}) {
            if (other != sender) {
                EXPECT_FALSE(closed(other)) << c.what;
            }
        }
        // The one who watches must be someone other than the sender. If the maker is still there,
        // its next polls, from 10, must reach the onlooker, which shows that the bad message did
        // not move the room's count. If the maker was the sender, the onlooker's last news is that
        // it has gone.
        const ConnectionId onlooker = sender == watcher ? r.guest : watcher;
        if (c.who != Role::Maker) {
            say(r.maker, game(polls(10, {{1, "z"}})));
            EXPECT_EQ(told(onlooker).back(), game(polls(10, {{1, "z"}}))) << c.what;
        } else {
            EXPECT_EQ(told(onlooker).back(), room(online::Presence{false})) << c.what;
        }
    }
}

TEST_F(RoomsTest, APlayerBackWithItsTokenTakesItsSeatAndCatchesUpFromWhatItHolds) {
    Room r = playing();
    const ConnectionId watcher = connect();
    join(watcher, r.made.code, Role::Watcher);
    say(r.maker, game(polls(10, {{4, "b"}, {6, ""}})));  // 21 polls
    say(r.maker, game(net::Check{21, 99}));
    drop(r.guest);
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{false})}));

    const ConnectionId guest = connect();
    // The guest holds 12 polls. The room has 10 from the start, then 4 empty ones and "b" (polls
    // 10 to 14), then 6 empty ones, 21 in all. Polls 10 and 11 are held already, so the run is cut
    // to 2 empty polls and "b", and the rest follows whole.
    say(guest, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 12, std::nullopt, std::nullopt}));
    EXPECT_EQ(told(guest), (std::vector<online::WireMessage>{
                               room(online::Seated{Role::Guest, r.made.code, r.seated.token, 77, 0, 21}),
                               game(polls(12, {{2, "b"}, {6, ""}})), game(net::Check{21, 99}),
                               room(online::Presence{true})}));
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{true})}));

    // A guest that holds more than the room (another game's count) starts again from 0.
    const ConnectionId again = connect();
    // 500 is more than the 21 the room has, so the number cannot belong to this stream and nothing
    // the guest holds can be built on. The seat is still granted, as the token is right.
    say(again, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 500, std::nullopt, std::nullopt}));
    const auto heard = told(again);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[1], game(polls(0, {{9, "a"}, {4, "b"}, {6, ""}})));
    // That rejoin took the seat from the connection before, which is closed, quietly.
    EXPECT_TRUE(closed(guest));
    EXPECT_EQ(outlet.heard[guest].how, Closing::Normal);
}

// A guest that never comes back with its token (another browser, a seat kept nowhere):
// past a few seconds its seat goes to whoever joins with the room's code, as the first
// join did, and the old token holds nothing any more.
TEST_F(RoomsTest, AGuestsSeatEmptyPastAFewSecondsGoesToTheNextThatJoins) {
    Room r = playing();
    say(r.guest, game(net::Key{0, "4"}));
    told(r.maker);
    drop(r.guest);
    told(r.maker);
    // The seat was emptied at this same instant, so it is still kept for its owner, and a join by
    // code is told Full, just as if the guest were there.
    const ConnectionId early = connect();
    say(early, room(online::JoinRoom{online::kRoomProtocol, "test", r.made.code, Role::Guest}));
    EXPECT_EQ(told(early), (std::vector<online::WireMessage>{room(RoomGone{Why::Full})}));

    alive(static_cast<int>(limits.freeSeatSeconds), {r.maker});
    told(r.maker);
    const ConnectionId next = connect();
    const online::Seated seated = join(next, r.made.code);
    EXPECT_EQ(seated.role, Role::Guest);
    EXPECT_NE(seated.token, r.seated.token);
    // The first guest sent key 0, so the next key the room takes is number 1. A new guest that
    // began again at 0 would have its first key dropped as a repeat.
    EXPECT_EQ(seated.keys, 1u) << "the new guest's keys go on from the room's count";
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{true})}));

    const ConnectionId old = connect();
    // Giving the seat away also ends the old token, so its holder gets BadSeat and cannot push the
    // new guest out, as a Rejoin with a good token would.
    say(old, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(told(old), (std::vector<online::WireMessage>{room(RoomGone{Why::BadSeat})}));
    EXPECT_FALSE(closed(next));
}

// A player who leaves says so: the others' game is over at once, the room with it. A
// watcher who leaves, or a player after the game's end, ends nothing.
TEST_F(RoomsTest, APlayerWhoLeavesEndsTheRoomForTheOthersAtOnce) {
    // Two watchers are seated so that one can leave first and show that nobody else is affected.
    // The other stays to hear, with the remaining player, that the room is over. Each pass must
    // end with no rooms at all, which shows that the room was removed at once and did not wait for
    // a grace.
    for (const Role leaver : {Role::Maker, Role::Guest}) {
        Room r = playing();
        const ConnectionId watcher = connect();
        const ConnectionId watcher2 = connect();
        join(watcher, r.made.code, Role::Watcher);
        join(watcher2, r.made.code, Role::Watcher);
        told(r.maker);
        told(r.guest);
        say(watcher2, room(online::Leave{}));
        EXPECT_TRUE(closed(watcher2));
        EXPECT_FALSE(closed(r.maker) || closed(r.guest) || closed(watcher));

        const ConnectionId gone = leaver == Role::Maker ? r.maker : r.guest;
        const ConnectionId other = leaver == Role::Maker ? r.guest : r.maker;
        say(gone, room(online::Leave{}));
        EXPECT_TRUE(closed(gone));
        EXPECT_EQ(outlet.heard[gone].how, Closing::Normal);
        for (const ConnectionId id : {other, watcher}) {
            const auto heard = told(id);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back(), room(RoomGone{Why::Left}));
            EXPECT_TRUE(closed(id));
        }
        EXPECT_EQ(rooms().roomCount(), 0u);
    }
    Room r = playing();
    say(r.maker, game(net::End{10}));
    told(r.guest);
    say(r.maker, room(online::Leave{}));
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{room(online::Presence{false})}))
        << "the game had ended: nobody left it";
    EXPECT_FALSE(closed(r.guest));
}

TEST_F(RoomsTest, AMakerBackGetsTheStreamItLacksAndTheKeysThatCameMeanwhile) {
    Room r = playing();
    const ConnectionId watcher = connect();
    join(watcher, r.made.code, Role::Watcher);
    told(watcher);
    drop(r.maker);
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    EXPECT_EQ(told(watcher), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    say(r.guest, game(net::Key{0, "4"}));  // pressed as the maker went

    // A page that reloaded holds nothing: the stream from 0, then the key.
    const ConnectionId maker = connect();
    // Without a count of keys, the maker is sent those that came while its seat was empty. Its
    // seat reads 1 key and 10 polls, the room's own counts; the page holds 0 polls, so it gets the
    // full 10 and then the key.
    say(maker, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.made.token, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{
                               room(online::Seated{Role::Maker, r.made.code, r.made.token, 77, 1, 10}),
                               game(polls(0, {{9, "a"}})), game(net::Key{0, "4"}), room(online::Presence{true})}));
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{room(online::Presence{true})}));
    EXPECT_EQ(told(watcher), (std::vector<online::WireMessage>{room(online::Presence{true})}));

    // A program that holds all it sent, and more, is sent nothing and sends the rest.
    const ConnectionId program = connect();
    // A maker that claims 14 where the room has 10 is not restarted from 0 as a guest would be,
    // since the stream is its own and the 4 extra polls are ones the room still lacks. Key 0
    // already went to the connection before, and with no key count given it is not sent again.
    say(program, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.made.token, 14, std::nullopt, std::nullopt}));
    EXPECT_EQ(told(program), (std::vector<online::WireMessage>{
                                 room(online::Seated{Role::Maker, r.made.code, r.made.token, 77, 1, 10}),
                                 room(online::Presence{true})}));
    EXPECT_TRUE(closed(maker));
    say(program, game(polls(10, {{3, "c"}})));
    // Presence{true} arrives without a false before it: the new connection took the seat while the
    // old one still held it, so the seat was never empty. The 3 empty polls and "c" bring the room
    // to the 14 the program spoke of.
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{room(online::Presence{true}), game(polls(10, {{3, "c"}}))}));
}

// Keys forwarded into a maker's connection that then died went nowhere: a maker back
// with its game says which it had, and gets the rest again.
TEST_F(RoomsTest, AMakerBackWithItsGameGetsTheKeysItSaysItLacks) {
    Room r = playing();
    for (std::uint64_t n = 0; n < 3; ++n) say(r.guest, game(net::Key{n, "4"}));
    told(r.maker);
    drop(r.maker);
    told(r.guest);
    const ConnectionId maker = connect();
    // The 1 after the poll count says the maker has one key, number 0, so keys 1 and 2 are sent
    // again although the relay had passed them on before. It holds all 10 polls and gets none of
    // those.
    say(maker, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.made.token, 10, 1, std::nullopt}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{
                               room(online::Seated{Role::Maker, r.made.code, r.made.token, 77, 3, 10}),
                               game(net::Key{1, "4"}), game(net::Key{2, "4"}), room(online::Presence{true})}));
}

TEST_F(RoomsTest, TheCatchUpFromAnyPollIsTheKeptStreamFromThere) {
    // A stream long enough for several messages of polls.
    limits.messageBurst = 1e6;
    const ConnectionId maker = connect();
    const online::Seated made = make(maker);
    Recording sent;
    std::uint64_t at = 0;
    // Each message carries one run of 0 to 6 empty polls and a letter, so at grows by 1 to 7 a
    // step and ends at 5195. The same runs go into sent, from which the expected catch-up is cut.
    for (int i = 0; i < 1300; ++i) {
        const net::Polls p = polls(at, {{static_cast<std::uint64_t>(i % 7), std::string(1, static_cast<char>('a' + i % 26))}});
        say(maker, game(p));
        sent.add(p.polls[0]);
        at += p.polls[0].emptyPollsBefore + 1;
    }
    const online::Seated seated = join(connect(), made.code);
    // The starts take in the edges: the whole stream, one poll into it, the middle at 2597, the
    // last poll alone and nothing at all. Each Rejoin uses the same token and so takes the seat
    // from the one before.
    for (const std::uint64_t from : {std::uint64_t{0}, std::uint64_t{1}, at / 2, at - 1, at}) {
        const ConnectionId guest = connect();
        say(guest, room(online::Rejoin{online::kRoomProtocol, made.code, seated.token, from, std::nullopt, std::nullopt}));
        std::vector<online::WireMessage> heard = told(guest);
        heard.erase(heard.begin());
        heard.pop_back();  // the maker's presence
        std::vector<online::WireMessage> expected;
        for (const net::Polls& p : net::pollsFrom(sent, from)) expected.push_back(game(p));
        EXPECT_EQ(heard, expected) << "from " << from;
        // 1300 runs at 500 a message make messages of 500, 500 and 300, hence 3 from the
        // beginning. A guest that holds the whole stream is sent no polls, not an empty message.
        EXPECT_EQ(expected.size(), from == 0 ? 3u : from == at ? 0u : expected.size());  // 500 runs a message
    }
}

TEST_F(RoomsTest, TheMakersComingAndGoingIsToldAndTheGuestsToTheMaker) {
    Room r = playing();
    drop(r.guest);
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    const ConnectionId guest = connect();
    say(guest, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 10, std::nullopt, std::nullopt}));
    // Presence means the other player: to a guest or a watcher it is the maker, and to the maker
    // it is the guest.
    EXPECT_EQ(told(guest).back(), room(online::Presence{true}));
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Presence{true})}));
    drop(r.maker);
    EXPECT_EQ(told(guest), (std::vector<online::WireMessage>{room(online::Presence{false})}));
    // A guest that joins a room whose maker is away hears so.
    const Room other = playing();
    drop(other.maker);
    const ConnectionId watcher = connect();
    say(watcher, room(online::JoinRoom{online::kRoomProtocol, "w", other.made.code, Role::Watcher}));
    EXPECT_EQ(told(watcher).back(), room(online::Presence{false}));
}

TEST_F(RoomsTest, ASeatEmptyForTheGraceEndsTheRoomForEveryoneInIt) {
    limits.graceSeconds = 60;
    for (const bool makerLeaves : {true, false}) {
        Room r = playing();
        const ConnectionId watcher = connect();
        join(watcher, r.made.code, Role::Watcher);
        const ConnectionId stays = makerLeaves ? r.guest : r.maker;
        drop(makerLeaves ? r.maker : r.guest);
        told(stays);
        told(watcher);
        // The seat empties at the start of these seconds. At 59 the room must still stand, and the
        // one second after reaches the grace of 60 exactly, which is enough to end it. Those who
        // stay keep saying Alive, so what closes them is the empty seat and not their own silence.
        alive(59, {stays, watcher});
        EXPECT_FALSE(closed(stays));
        alive(1, {stays, watcher});
        for (const ConnectionId id : {stays, watcher}) {
            EXPECT_EQ(told(id).back(), room(RoomGone{Why::Abandoned}));
            EXPECT_TRUE(closed(id));
        }
        const ConnectionId late = connect();
        say(late, room(online::JoinRoom{online::kRoomProtocol, "w", r.made.code, Role::Watcher}));
        EXPECT_EQ(told(late), (std::vector<online::WireMessage>{room(RoomGone{Why::NoSuchRoom})}));
    }
}

TEST_F(RoomsTest, AMakerWaitingForItsGuestKeepsItsRoomAsLongAsItIsThere) {
    const ConnectionId maker = connect();
    const online::Seated made = make(maker);
    // The guest's seat has never been taken, and such a seat does not start the grace. If it did,
    // a maker could not wait long for somebody to use its code.
    alive(300, {maker});
    EXPECT_EQ(rooms().roomCount(), 1u);
    EXPECT_EQ(join(connect(), made.code).role, Role::Guest);
}

TEST_F(RoomsTest, ARoomWhoseGameEndedLastsUntilItsPlayersLeftOrTheGraceAfterTheEnd) {
    Room r = playing();
    say(r.maker, game(net::End{10}));
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{game(net::End{10})}));
    // The room still exists, so a newcomer is told Ended and not NoSuchRoom. A player with a token
    // may still come back, as the guest does next; it holds all 10 polls, so the end follows right
    // after its seat.
    const ConnectionId late = connect();
    say(late, room(online::JoinRoom{online::kRoomProtocol, "w", r.made.code, Role::Watcher}));
    EXPECT_EQ(told(late), (std::vector<online::WireMessage>{room(RoomGone{Why::Ended})}));
    // A guest back in time hears the end.
    drop(r.guest);
    const ConnectionId guest = connect();
    say(guest, room(online::Rejoin{online::kRoomProtocol, r.made.code, r.seated.token, 10, std::nullopt, std::nullopt}));
    auto heard = told(guest);
    EXPECT_EQ(heard.at(1), game(net::End{10}));
    drop(r.maker);
    EXPECT_EQ(rooms().roomCount(), 1u);
    drop(guest);
    EXPECT_EQ(rooms().roomCount(), 0u);

    // One whose players stay is over a grace after its end.
    Room stays = playing();
    const ConnectionId watcher = connect();
    join(watcher, stays.made.code, Role::Watcher);
    say(stays.maker, game(net::End{10}));
    // graceSeconds is left at its default here, and the 59 and 1 seconds count on that being 60.
    // The watcher has to join before the End, since a join after it is refused.
    alive(59, {stays.maker, stays.guest, watcher});
    EXPECT_FALSE(closed(watcher));
    alive(1, {stays.maker, stays.guest, watcher});
    for (const ConnectionId id : {stays.maker, stays.guest, watcher}) {
        EXPECT_EQ(told(id).back(), room(RoomGone{Why::Ended}));
        EXPECT_TRUE(closed(id));
    }
}

TEST_F(RoomsTest, TheQuietAreClosedTheSilentRelaySaysAliveAndAliveIsAnswered) {
    limits.handshakeSeconds = 5;
    limits.idleSeconds = 10;
    limits.aliveSeconds = 1;
    const ConnectionId opening = connect();
    Room r = playing();
    later(0.5);
    say(r.guest, room(online::Alive{}));
    EXPECT_EQ(told(r.guest), (std::vector<online::WireMessage>{room(online::Alive{})}));
    // The clock is now 1.1 seconds on. The maker last heard something at 0, when the guest
    // arrived, which is past aliveSeconds; the guest was answered at 0.5 and is not yet due.
    later(0.6);
    // The maker heard nothing for over a second: the relay says Alive.
    EXPECT_EQ(told(r.maker), (std::vector<online::WireMessage>{room(online::Alive{})}));
    // 5.1 seconds after it opened, a connection that has said nothing is past the handshake's 5.
    // The two seated players are held to idleSeconds instead.
    later(4);
    EXPECT_TRUE(closed(opening));
    EXPECT_EQ(outlet.heard[opening].how, Closing::Violation);
    // The maker speaks before each tick and stays. The guest last spoke at 0.5, so it passes ten
    // seconds during this loop. The maker has by then also heard Alive several times, which is why
    // its messages are searched for the presence instead of compared as a list.
    for (int s = 0; s < 10; ++s) {
        say(r.maker, room(online::Alive{}));
        later(1);
    }
    // The guest said nothing for ten seconds.
    EXPECT_TRUE(closed(r.guest));
    EXPECT_FALSE(closed(r.maker));
    const auto heard = told(r.maker);
    EXPECT_NE(std::find(heard.begin(), heard.end(), room(online::Presence{false})), heard.end());
}

TEST_F(RoomsTest, AWebRequestsAnswerHasNoDeadlineAndTheConnectionThenAHandshakesTime) {
    limits.handshakeSeconds = 5;
    const ConnectionId web = connect();
    rooms().serving(web, true, now);
    later(100);  // a large file to a slow reader
    EXPECT_FALSE(closed(web));
    // The handshake's time runs from here and not from the opening, which was 100 seconds ago: at
    // 4 seconds the connection is open, and at 5.1 it is closed.
    rooms().serving(web, false, now);
    later(4);
    EXPECT_FALSE(closed(web));
    later(1.1);
    EXPECT_TRUE(closed(web));
}

TEST_F(RoomsTest, ConnectionsAndRoomsAreCappedPerAddressAndInAll) {
    limits.connectionsPerAddress = 3;
    limits.connections = 5;
    limits.rooms = 2;
    // These take ids 1 to 3 and fill their address while the relay has 3 of its 5 places taken, so
    // the refusal below is the address's. Two more from elsewhere fill the relay itself, and then
    // even a new address is refused.
    for (int i = 0; i < 3; ++i) connect("198.51.100.1");
    EXPECT_EQ(rooms().open(100, "198.51.100.1", now), Admission::AddressFull);
    const ConnectionId other = connect("198.51.100.2");
    const ConnectionId third = connect("198.51.100.3");
    EXPECT_EQ(rooms().open(101, "198.51.100.4", now), Admission::RelayFull);
    // Rooms: two, then no more.
    make(other);
    make(third);
    // Frees a place both at the address and in the whole relay, so the next connection is admitted
    // and it is the limit of two rooms that refuses its MakeRoom.
    drop(1);
    const ConnectionId maker = connect("198.51.100.1");
    say(maker, room(online::MakeRoom{online::kRoomProtocol, "t", 1}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{room(RoomGone{Why::Refused})}));
    EXPECT_TRUE(closed(maker));
}

// A trusted proxy's connections are not held to its address's cap; each counts against
// its client's once moved there, and frees its place there when it goes.
TEST_F(RoomsTest, AProxysConnectionsCountAgainstTheAddressesTheyAreMovedTo) {
    limits.connectionsPerAddress = 2;
    std::vector<ConnectionId> proxied;
    for (ConnectionId id = 200; id < 205; ++id) {
        // The last argument, false, keeps the connection from counting against the address it
        // opens with, so five are admitted where the cap is 2.
        EXPECT_EQ(rooms().open(id, "proxy 127.0.0.1", now, false), Admission::Admitted);
        proxied.push_back(id);
    }
    EXPECT_EQ(rooms().readdress(proxied[0], "198.51.100.1", now), Admission::Admitted);
    EXPECT_EQ(rooms().readdress(proxied[1], "198.51.100.1", now), Admission::Admitted);
    EXPECT_EQ(rooms().readdress(proxied[2], "198.51.100.1", now), Admission::AddressFull);
    EXPECT_EQ(rooms().open(300, "198.51.100.1", now), Admission::AddressFull);
    EXPECT_EQ(rooms().readdress(proxied[2], "198.51.100.2", now), Admission::Admitted);
    EXPECT_TRUE(rooms().consistent());
    // Its own address again is no move; another for the same connection moves it on.
    EXPECT_EQ(rooms().readdress(proxied[0], "198.51.100.1", now), Admission::Admitted);
    EXPECT_EQ(rooms().readdress(proxied[0], "198.51.100.3", now), Admission::Admitted);
    EXPECT_EQ(rooms().readdress(proxied[3], "198.51.100.1", now), Admission::Admitted);
    drop(proxied[1]);
    EXPECT_EQ(rooms().readdress(proxied[4], "198.51.100.1", now), Admission::Admitted);
    EXPECT_TRUE(rooms().consistent());
    // Seated, it stays where it was.
    make(proxied[2]);
    // The answer is Admitted although that address is full, because nothing moves. The two lines
    // below prove it: the seated connection still counts at its own address, so one more fits
    // there and the second is refused.
    EXPECT_EQ(rooms().readdress(proxied[2], "198.51.100.1", now), Admission::Admitted);
    EXPECT_EQ(rooms().open(301, "198.51.100.2", now), Admission::Admitted);
    EXPECT_EQ(rooms().open(302, "198.51.100.2", now), Admission::AddressFull);
    EXPECT_TRUE(rooms().consistent());
}

TEST_F(RoomsTest, AFloodIsRefusedAndClosedWhileTheRoomGoesOn) {
    limits.messagesPerSecond = 10;
    limits.messageBurst = 20;
    Room r = playing();
    const ConnectionId watcher = connect();
    join(watcher, r.made.code, Role::Watcher);
    // With the join that is 16 messages, within the burst of 20. The second that follows gives
    // back 10, enough for the next 10, and the 30 after them, sent at one instant, are more than
    // can be left. That last loop stops at the close so as not to speak for a closed connection.
    for (int i = 0; i < 15; ++i) say(watcher, room(online::Alive{}));
    later(1);
    for (int i = 0; i < 10; ++i) say(watcher, room(online::Alive{}));
    EXPECT_FALSE(closed(watcher));  // within the rate and the burst
    for (int i = 0; i < 30 && !closed(watcher); ++i) say(watcher, room(online::Alive{}));
    EXPECT_TRUE(closed(watcher));
    EXPECT_EQ(told(watcher).back(), room(RoomGone{Why::Refused}));
    say(r.maker, game(polls(10, {{1, "z"}})));
    EXPECT_EQ(told(r.guest).back(), game(polls(10, {{1, "z"}})));
}

TEST_F(RoomsTest, WrongCodesFromOneAddressAreSlowedThenRefusedAndForgottenInTime) {
    limits.freeGuesses = 3;
    limits.refusedGuesses = 6;
    limits.guessDelaySeconds = 1;
    limits.guessForgetSeconds = 1000;
    const ConnectionId maker = connect("203.0.113.9");
    const online::Seated made = make(maker);
    // Each guess comes on a new connection from one address, so what slows them has to be counted
    // by address. The room's maker sits at a different one and takes no part in the count.
    auto guess = [&](const std::string& code) {
        const ConnectionId id = connect("203.0.113.7");
        say(id, room(online::JoinRoom{online::kRoomProtocol, "g", code, Role::Watcher}));
        return id;
    };
    const std::vector<online::WireMessage> noSuchRoom = {room(RoomGone{Why::NoSuchRoom})};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(told(guess("WRONG" + std::to_string(i))), noSuchRoom);
    // Slowed: each answer waits, for a wrong code and the right one alike.
    const ConnectionId slowed = guess("WRONG3");
    EXPECT_TRUE(told(slowed).empty());
    say(slowed, room(online::Alive{}));
    EXPECT_EQ(told(slowed), (std::vector<online::WireMessage>{room(online::Alive{})}));
    later(0.5);
    EXPECT_TRUE(told(slowed).empty());
    later(0.6);
    EXPECT_EQ(told(slowed), noSuchRoom);
    // If a right code were answered at once, the speed of the answer would tell it from a wrong
    // one. It does not add to the wrong guesses, which stand at 4; the two more below bring them
    // to the 6 at which the address is refused.
    const ConnectionId right = guess(made.code);
    EXPECT_TRUE(told(right).empty());
    later(1.1);
    EXPECT_EQ(std::get<online::Seated>(std::get<online::RoomMessage>(told(right).at(0))).role, Role::Watcher);
    // Another address is not slowed.
    const ConnectionId elsewhere = connect("203.0.113.8");
    say(elsewhere, room(online::JoinRoom{online::kRoomProtocol, "g", "WRONG4", Role::Watcher}));
    EXPECT_EQ(told(elsewhere), noSuchRoom);
    for (int i = 0; i < 2; ++i) {
        const ConnectionId id = guess("WRONGER");
        later(1.1);
        EXPECT_EQ(told(id), noSuchRoom);
    }
    // Refused at once, even the right code.
    EXPECT_EQ(told(guess(made.code)), (std::vector<online::WireMessage>{room(RoomGone{Why::Refused})}));
    // In time the wrong guesses are forgotten.
    later(limits.guessForgetSeconds * limits.refusedGuesses);
    EXPECT_EQ(told(guess("WRONG9")), noSuchRoom);
}

TEST_F(RoomsTest, ClosingTellsEveryConnectionAndTakesNoMore) {
    Room r = playing();
    const ConnectionId opening = connect();
    // Called without settle(), so the closes are still waiting to be reported while the checks
    // run. A connection that has not yet taken a seat is told as well, and once settle() has
    // reported them none may be left.
    rooms().closeAll();
    for (const ConnectionId id : {r.maker, r.guest, opening}) {
        EXPECT_EQ(told(id).back(), room(RoomGone{Why::Closing}));
        EXPECT_EQ(outlet.heard[id].how, Closing::GoingAway);
    }
    EXPECT_EQ(rooms().open(99, "192.0.2.1", now), Admission::RelayFull);
    settle();
    EXPECT_EQ(rooms().connectionCount(), 0u);
}

// A relay started again with its key: the maker brings its room back with its seed and
// its game, the guest waits for it with its signed seat, and a stranger's token is no seat.
TEST_F(RoomsTest, ARoomComesBackWithItsMakerAfterARestart) {
    signer = std::make_shared<const SeatSigner>(std::string(32, 'k'));
    Room before = playing();
    EXPECT_EQ(signer->check(before.made.code, before.seated.token), (SignedSeat{Role::Guest, 0}));
    restart();

    // The guest is back first: held, asked again each second, until its room is.
    const ConnectionId guest = connect();
    say(guest, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.seated.token, 10, std::nullopt,
                                   std::nullopt}));
    later(1.5);
    EXPECT_TRUE(told(guest).empty());
    const ConnectionId stranger = connect();
    say(stranger, room(online::Rejoin{online::kRoomProtocol, before.made.code, std::string(32, 'a'), 0, std::nullopt,
                                      std::uint64_t{77}}));
    EXPECT_EQ(told(stranger), (std::vector<online::WireMessage>{room(RoomGone{Why::NoSuchRoom})}));

    const ConnectionId maker = connect();
    // The seed in the last place lets the maker's signed token make the room anew. The room begins
    // empty, so its seat reads 0 polls although the maker says it holds 10, and the maker has to
    // send its game from 0. The waiting guest is not seated yet, hence Presence{false}.
    say(maker, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.made.token, 10, 0,
                                   std::uint64_t{77}}));
    EXPECT_EQ(told(maker), (std::vector<online::WireMessage>{
                               room(online::Seated{Role::Maker, before.made.code, before.made.token, 77, 0, 0}),
                               room(online::Presence{false})}));
    // The guest held is answered at the next tick, not at its next look.
    later(limits.tickSeconds());
    const auto back = told(guest);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front(), room(online::Seated{Role::Guest, before.made.code, before.seated.token, 77, 0, 0}));
    EXPECT_EQ(told(maker).back(), room(online::Presence{true}));
    // The maker sends its game again; the room keeps it and the game goes on.
    say(maker, game(polls(0, {{9, "a"}})));
    say(maker, game(polls(10, {{2, "b"}})));
    const ConnectionId watcher = connect();
    const online::Seated watching = join(watcher, before.made.code, Role::Watcher);
    EXPECT_EQ(watching.seed, 77u);
    EXPECT_EQ(watching.polls, 13u);
    // A second copy of the room is no room: the maker's token takes its seat, as any return.
    const ConnectionId again = connect();
    // The seed of 99 is ignored: the room exists, so this is an ordinary return and the room keeps
    // its 77.
    say(again, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.made.token, 13, 0,
                                   std::uint64_t{99}}));
    EXPECT_EQ(std::get<online::Seated>(std::get<online::RoomMessage>(told(again).at(0))).seed, 77u);
}

// A brought-back room takes the game its maker holds at once, as a game of that length
// would have made it, but no more: a maker that says it holds more gains a long game's at most.
TEST_F(RoomsTest, ABroughtBackRoomTakesItsMakersLongGameAtOnceAndNoMore) {
    signer = std::make_shared<const SeatSigner>(std::string(32, 'k'));
    // The amount taken at once is bounded by what the maker said it holds and also by a ceiling of
    // the relay's own. The second case breaks the first bound, 300,000 sent against 150,000
    // claimed; the third stays far under its own claim, so nothing but the ceiling can stop it.
    const struct {
        const char* what;
        std::uint64_t holds;  // what the maker says it holds
        std::uint64_t sends;  // and sends at once
        bool taken;
    } cases[] = {
        {"ten minutes of a game", 150'000, 150'000, true},
        {"more than the maker said", 150'000, 300'000, false},
        {"a claim of far more than a long game", 1'000'000'000'000ull, 1'000'000'000, false},
    };
    for (const auto& c : cases) {
        Room before = playing();
        restart();
        const ConnectionId maker = connect();
        say(maker, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.made.token, c.holds, 0,
                                       std::uint64_t{77}}));
        ASSERT_FALSE(told(maker).empty()) << c.what;
        // One run of empty polls carries the whole length, so the game arrives in a single message
        // and the clock has not moved since the room came back.
        say(maker, game(polls(0, {{c.sends, ""}})));
        EXPECT_EQ(!closed(maker), c.taken) << c.what;
        if (c.taken) {
            const ConnectionId watcher = connect();
            EXPECT_EQ(join(watcher, before.made.code, Role::Watcher).polls, c.sends) << c.what;
        }
    }
}

// A brought-back room's guest seat waits for the token its guest holds: no other word,
// whatever it is, takes it meanwhile.
TEST_F(RoomsTest, ABroughtBackRoomsGuestSeatIsHeldByItsOwnTokenAlone) {
    signer = std::make_shared<const SeatSigner>(std::string(32, 'k'));
    Room before = playing();
    restart();
    const ConnectionId maker = connect();
    say(maker, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.made.token, 10, 0,
                                   std::uint64_t{77}}));
    ASSERT_FALSE(told(maker).empty());
    for (const std::string& token : {std::string("?"), std::string(), std::string(32, 'a')}) {
        // The token's length, 1, 0 or 32, serves as the end of the address, so each stranger comes
        // from its own and no wrong try counts against another.
        const ConnectionId stranger = connect("198.51.100." + std::to_string(token.size()));
        say(stranger, room(online::Rejoin{online::kRoomProtocol, before.made.code, token, 0, std::nullopt, std::nullopt}));
        EXPECT_EQ(told(stranger), (std::vector<online::WireMessage>{room(RoomGone{Why::BadSeat})})) << '"' << token << '"';
    }
    const ConnectionId guest = connect();
    say(guest, room(online::Rejoin{online::kRoomProtocol, before.made.code, before.seated.token, 10, std::nullopt,
                                   std::nullopt}));
    const auto back = told(guest);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front(), room(online::Seated{Role::Guest, before.made.code, before.seated.token, 77, 0, 0}));
}

// Without the maker the guest's wait ends with the grace.
TEST_F(RoomsTest, AGuestWaitsForItsRoomNoLongerThanTheGrace) {
    signer = std::make_shared<const SeatSigner>(std::string(32, 'k'));
    limits.graceSeconds = 5;
    const std::string code = "ROOM100";
    const ConnectionId guest = connect();
    // The token is signed here for a room this relay never had, which shows that the signature
    // alone earns the wait. After 4 seconds of the 5 the guest is still held, and by 6 it has been
    // told that there is no such room.
    say(guest, room(online::Rejoin{online::kRoomProtocol, code, signer->token(code, {Role::Guest, 0}), 0,
                                   std::nullopt, std::nullopt}));
    alive(4, {guest});
    EXPECT_FALSE(closed(guest));
    alive(2, {guest});
    EXPECT_EQ(told(guest).back(), room(RoomGone{Why::NoSuchRoom}));
    EXPECT_TRUE(closed(guest));
}

}  // namespace
}  // namespace tarven::relay
