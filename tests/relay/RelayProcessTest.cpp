// The real tarven-relay over real sockets on loopback: a scripted room, hostile clients
// beside a room that goes on, the web build's files, and the end on SIGTERM.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LiveRoom.h"
#include "RelayClient.h"
#include "RelayProcess.h"
#include "stream/RoomCode.h"
#include "TempFolder.h"

namespace tarven::relay::test {
namespace {

// A player who leaves says so and closes at once, as the programs do: the others are told
// at once, and the relay still stops cleanly when told to.
TEST(RelayProcess, APlayerWhoLeavesIsToldToTheOthersAtOnce) {
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    auto maker = connected(relay.port());
    auto guest = connected(relay.port());
    ASSERT_TRUE(maker && guest);
    maker->send(room(online::MakeRoom{kProtocol, "test", 4242}));
    // value_or turns a missing or different answer into an empty seat, so that a failure shows up
    // in the expectations that follow and not as a read of an empty optional.
    const online::Seated made = seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{});
    guest->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Guest}));
    EXPECT_EQ(seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Guest);
    EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
    EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{true}));
    // Leave and the close go out back to back. The guest must be told Why::Left, so the relay has
    // to handle the message before it treats the connection as merely dropped.
    maker->send(room(online::Leave{}));
    maker->close();
    EXPECT_EQ(guest->receiveNotAlive(5), room(RoomGone{Why::Left}));
    EXPECT_TRUE(guest->closedWithin(5));

    // After the game's end a player's Leave ends nothing: the room lasts until both went.
    auto second = connected(relay.port());
    auto other = connected(relay.port());
    second->send(room(online::MakeRoom{kProtocol, "test", 4242}));
    const online::Seated again = seatOf(second->receiveNotAlive(5)).value_or(online::Seated{});
    other->send(room(online::JoinRoom{kProtocol, "test", again.code, Role::Guest}));
    EXPECT_EQ(seatOf(other->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Guest);
    // The game ends at poll 0, since no polls were sent. The two Leaves that follow travel on
    // separate connections and may arrive in either order; both orders must let the connections
    // close and the relay stop with status 0.
    second->send(game(net::End{0}));
    second->send(room(online::Leave{}));
    second->close();
    other->send(room(online::Leave{}));
    other->close();
    EXPECT_TRUE(second->closedWithin(5) && other->closedWithin(5));
    EXPECT_EQ(relay.terminate(), 0) << relay.log();
}

// One room from its making to its end, as a single script: each receive names the exact next
// message a client must get, so an extra, missing or reordered message fails here. The steps build
// on each other, as the counts of polls and keys from one part are expected again in the next.
TEST(RelayProcess, TwoPlayersAndAWatcherPlayARoomThroughTheRelay) {
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    auto maker = connected(relay.port());
    auto guest = connected(relay.port());
    auto watcher = connected(relay.port());
    ASSERT_TRUE(maker && guest && watcher);

    maker->send(room(online::MakeRoom{kProtocol, "test", 4242}));
    const online::Seated made = seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{});
    // The relay picks the code and the token, so they are compared with themselves and checked on
    // their own below. What this line pins down is the role, the seed 4242 sent back, and the two
    // counts at 0 for a new room.
    EXPECT_EQ(made, (online::Seated{Role::Maker, made.code, made.token, 4242, 0, 0}));
    EXPECT_EQ(made.code.size(), online::kCodeLength);
    // The parser must give the code back unchanged: what the relay hands out is already in the
    // form it looks codes up by.
    EXPECT_EQ(online::parseRoomCode(made.code), made.code);
    EXPECT_EQ(made.token.size(), net::kTokenLength);

    guest->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Guest}));
    const online::Seated seated = seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{});
    // The guest never sent a seed: the 4242 in its seat is the maker's, passed on by the relay so
    // that both sides start from the same one.
    EXPECT_EQ(seated, (online::Seated{Role::Guest, made.code, seated.token, 4242, 0, 0}));
    EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
    EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{true}));
    watcher->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Watcher}));
    // A watcher's seat has an empty token, while the guest's token is what lets it take its seat
    // again further down.
    EXPECT_EQ(watcher->receiveNotAlive(5), room(online::Seated{Role::Watcher, made.code, "", 4242, 0, 0}));
    EXPECT_EQ(watcher->receiveNotAlive(5), room(online::Presence{true}));

    // The game: the maker's polls to both, the guest's key to the maker.
    maker->send(game(net::Polls{0, {{5, ""}}}));
    // In Polls the first number is the index of the first poll, and each pair is a run of quiet
    // polls and the key that ends it, if any. {0, {{5, ""}}} is therefore polls 0 to 4, all quiet,
    // and the next message starts at 5.
    EXPECT_EQ(guest->receiveNotAlive(5), game(net::Polls{0, {{5, ""}}}));
    EXPECT_EQ(watcher->receiveNotAlive(5), game(net::Polls{0, {{5, ""}}}));
    guest->send(game(net::Key{0, "4"}));
    EXPECT_EQ(maker->receiveNotAlive(5), game(net::Key{0, "4"}));
    // Two quiet polls, 5 and 6, and then poll 7 that read "4": three polls from 5 on, which makes
    // 8 in all. That is why the Check after it stands at 8.
    maker->send(game(net::Polls{5, {{2, "4"}}}));
    maker->send(game(net::Check{8, 0xc0ffee}));
    for (RelayClient* viewer : {guest.get(), watcher.get()}) {
        EXPECT_EQ(viewer->receiveNotAlive(5), game(net::Polls{5, {{2, "4"}}}));
        EXPECT_EQ(viewer->receiveNotAlive(5), game(net::Check{8, 0xc0ffee}));
    }
    // A watcher that comes late catches up from the kept stream.
    auto late = connected(relay.port());
    late->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Watcher}));
    // The seat's last number is the count of polls so far, 8, so the late watcher knows how much
    // is coming before it catches up.
    EXPECT_EQ(late->receiveNotAlive(5), room(online::Seated{Role::Watcher, made.code, "", 4242, 0, 8}));
    // The kept stream comes as one message although it was sent as two: 5 quiet polls and 2 more
    // make a run of 7, ended by the "4", so 7 + 1 = 8 polls. The Check follows in its place after
    // them, and Presence comes only once the watcher has caught up.
    EXPECT_EQ(late->receiveNotAlive(5), game(net::Polls{0, {{7, "4"}}}));
    EXPECT_EQ(late->receiveNotAlive(5), game(net::Check{8, 0xc0ffee}));
    EXPECT_EQ(late->receiveNotAlive(5), room(online::Presence{true}));

    // The guest's link drops; it comes back with its token and what it holds.
    guest.reset();
    // No Leave was sent, so the relay keeps the seat and tells the maker only that the other
    // player is away.
    EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{false}));
    guest = connected(relay.port());
    // The guest says it holds 5 polls, so the relay sends again from poll 5 on and not from the
    // start. The two empty values are the ones a maker fills in when it brings a room back to a
    // relay that lost it.
    guest->send(room(online::Rejoin{kProtocol, made.code, seated.token, 5, std::nullopt, std::nullopt}));
    // The counts now read 1 and 8: one key of the guest's has been taken and 8 polls were made.
    // The 1 tells the guest that its next new key has number 1.
    EXPECT_EQ(guest->receiveNotAlive(5), room(online::Seated{Role::Guest, made.code, seated.token, 4242, 1, 8}));
    EXPECT_EQ(guest->receiveNotAlive(5), game(net::Polls{5, {{2, "4"}}}));
    EXPECT_EQ(guest->receiveNotAlive(5), game(net::Check{8, 0xc0ffee}));
    EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
    EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{true}));
    guest->send(game(net::Key{0, "4"}));  // sent again over the new connection: taken once
    guest->send(game(net::Key{1, "5"}));
    // Key 0 was taken before the link dropped, so its second copy is swallowed. Were it forwarded
    // again, the maker would receive it here in place of key 1, and the same key press would count
    // twice in the game.
    EXPECT_EQ(maker->receiveNotAlive(5), game(net::Key{1, "5"}));

    // The end; once both players have left, the room is over for its watchers too.
    maker->send(game(net::End{8}));
    // For the two watchers the end is the very next message: the guest's drop and return were told
    // to the maker but not to them.
    for (RelayClient* viewer : {guest.get(), watcher.get(), late.get()}) {
        EXPECT_EQ(viewer->receiveNotAlive(5), game(net::End{8}));
    }
    maker->close();
    guest->close();
    for (RelayClient* viewer : {watcher.get(), late.get()}) {
        // The watchers first hear that a player is gone and then that the room is over, and only
        // then are they closed, with the normal code and a full closing handshake. Had the
        // connections just dropped, a watcher could not tell a finished game from a lost link.
        EXPECT_EQ(viewer->receiveNotAlive(5), room(online::Presence{false}));
        EXPECT_EQ(viewer->receiveNotAlive(5), room(RoomGone{Why::Ended}));
        EXPECT_TRUE(viewer->closedWithin(5));
        EXPECT_TRUE(viewer->closedCleanly());
        EXPECT_EQ(viewer->closeCode(), kNormalClose);
    }
    auto after = connected(relay.port());
    after->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Watcher}));
    // The code dies with the room: a join after the end gets the same answer as a code that never
    // existed.
    EXPECT_EQ(after->receiveNotAlive(5), room(RoomGone{Why::NoSuchRoom}));
    EXPECT_TRUE(after->closedWithin(5));
    // The log tells who came, who left and who was refused, and why.
    const std::string log = relay.log();
    // Each entry is matched as a substring of the whole log, so time stamps or other text around
    // it do not matter. Where the entry stops at "(" or "over: ", the reason that follows is left
    // open, because the players' two closes may be noticed in either order.
    for (const std::string& line : {"room " + made.code + " made by 127.0.0.1 (test)",
                                    "room " + made.code + ": the guest joined from 127.0.0.1 (test)",
                                    "room " + made.code + ": a watcher joined (1 watching) from 127.0.0.1",
                                    "room " + made.code + ": the guest left (its connection closed)",
                                    "room " + made.code + ": the guest came back from 127.0.0.1",
                                    "room " + made.code + ": the maker left (", "room " + made.code + " over: ",
                                    "127.0.0.1: refused room " + made.code + ": there is no room with that code"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " is not in the log:\n" << log;
    }
    EXPECT_EQ(relay.terminate(), 0);
}

// Each hostile client comes from an address of its own (127.0.0.2), beside a room of three
// from 127.0.0.1, on a relay of its own with short waits.
struct Hostile {
    // Names the case in the failure output through SCOPED_TRACE.
    const char* what;
    // Added after the short waits every case starts with, so a case can replace one:
    // "--idle-timeout 1" comes after the common "--idle-timeout 4".
    std::vector<std::string> options;
    // Plays the hostile part against the relay at `port`. `beside` is the room that has to survive
    // it, lent for the length of the call, so an action must not keep a reference to it.
    std::function<void(std::uint16_t port, LiveRoom& beside)> act;
};

// The relay counts connections, rooms and guesses by address. From the address of the room beside,
// a hostile client would use up that room's allowance too, and the case would no longer show that
// others are left alone.
const char* const kHostileAddress = "127.0.0.2";

// Brings a client past the opening, so that what it does next is judged as a watcher's act and not
// as a bad first message. Only the seat is read here; anything the relay sends after it is still
// waiting in the client. Returns null if the connection fails.
std::unique_ptr<RelayClient> hostileWatcher(std::uint16_t port, const LiveRoom& beside) {
    auto client = connected(port, kHostileAddress);
    if (!client) return nullptr;
    client->send(room(online::JoinRoom{kProtocol, "hostile", beside.made.code, Role::Watcher}));
    EXPECT_EQ(seatOf(client->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Watcher);
    return client;
}

// Expects the relay to close the client with `code`. A reason in words is demanded only with the
// policy code; an oversize message, closed with kTooBig, passes without one.
void expectViolation(RelayClient& client, LiveRoom& beside, int code = kPolicyViolation) {
    EXPECT_TRUE(closedBeside(client, beside));
    EXPECT_EQ(client.closeCode(), code);
    if (code == kPolicyViolation) {
        EXPECT_FALSE(client.closeReason().empty());
    }
}

// A table of hostile acts, each run against a relay and a room of its own, so that what one case
// uses up of an address's connections or guesses does not reach the next. The room plays before
// and after each act.
TEST(RelayProcess, HostileClientsAreRefusedOrClosedAndTheRoomBesideGoesOn) {
    const std::vector<Hostile> cases = {
        {"a message over the size cap", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = hostileWatcher(port, beside);
             // One byte over the cap, the smallest message that must be refused. The size decides
             // here and not the content, hence a close code other than the policy one.
             client->sendBytes(std::string(net::kLargestMessage + 1, '\x04'));
             expectViolation(*client, beside, kTooBig);
         }},
        {"garbage bytes in no WebSocket frame", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = connected(port, kHostileAddress);
             // Sent past the client's own framing. There is no valid frame to answer, so only the
             // close is expected and no particular code.
             client->sendRaw(bytes("\xff\x7f\x00\x13garbage\r\n\x80\x81"));
             EXPECT_TRUE(closedBeside(*client, beside));
         }},
        {"garbage for an HTTP request", {},
         [](std::uint16_t port, LiveRoom&) {
             EXPECT_TRUE(plainConnectionClosed(port, bytes("\x16\x03\x01\x02\x00 garbage\r\n\r\n"), 3,
                                               kHostileAddress));
         }},
        {"an endless request header", {},
         [](std::uint16_t port, LiveRoom&) {
             // The blank line that ends a header never comes. Whether the relay gives up because
             // of the length or because of the half-second handshake wait, the connection must be
             // gone within 3 seconds.
             EXPECT_TRUE(plainConnectionClosed(port, "GET / HTTP/1.1\r\nX-Long: " + std::string(20000, 'a'), 3,
                                               kHostileAddress));
         }},
        {"a malformed message", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = connected(port, kHostileAddress);
             // Unlike the raw garbage, this goes out in a proper binary frame, so the frame is
             // accepted and it is decoding the message that fails.
             client->sendBytes(bytes("\x41\x01\x00\x09"));
             expectViolation(*client, beside);
         }},
        {"a text message", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = hostileWatcher(port, beside);
             // The bytes are a valid Alive message; the `false` sends them as text. Only the kind
             // of frame is wrong, and that alone must be enough for a close.
             client->sendBytes(online::encode(room(online::Alive{})), false);
             expectViolation(*client, beside);
         }},
        {"a watcher's key", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = hostileWatcher(port, beside);
             // The guest may send this very message: it is the sender's role that makes it a
             // violation.
             client->send(game(net::Key{0, "4"}));
             expectViolation(*client, beside);
         }},
        {"a guest's polls", {},
         [](std::uint16_t port, LiveRoom& beside) {
             // The room beside already has its guest, so this case needs a room of its own. Its
             // maker must still be connected at the end: the guest's offence costs only the guest
             // its connection.
             auto maker = connected(port, kHostileAddress);
             maker->send(room(online::MakeRoom{kProtocol, "hostile", 1}));
             const auto made = seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{});
             auto guest = connected(port, kHostileAddress);
             guest->send(room(online::JoinRoom{kProtocol, "hostile", made.code, Role::Guest}));
             EXPECT_EQ(seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Guest);
             guest->send(game(net::Polls{0, {{1, "a"}}}));
             expectViolation(*guest, beside);
             EXPECT_FALSE(maker->closed());
         }},
        {"a flood of messages", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = connected(port, kHostileAddress);
             // Alive is a message any client may send, so it is the number of them that counts.
             // The loop stops early once the close is seen; the refusal sent before it must still
             // be readable afterwards.
             for (int i = 0; i < 1000 && !client->closed(); ++i) client->send(room(online::Alive{}));
             EXPECT_EQ(client->receiveNotAlive(5), room(RoomGone{Why::Refused}));
             expectViolation(*client, beside);
         }},
        {"a flood of pings", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto client = connected(port, kHostileAddress);
             // Pings carry no relay message, but they cost the relay work all the same and must
             // fall under a limit as messages do.
             for (int i = 0; i < 1000 && !client->closed(); ++i) client->ping();
             EXPECT_EQ(client->receiveNotAlive(5), room(RoomGone{Why::Refused}));
             expectViolation(*client, beside);
         }},
        {"too many connections from one address", {"--per-address", "4", "--handshake-timeout", "5"},
         [](std::uint16_t port, LiveRoom& beside) {
             // The handshake wait is raised to 5 seconds for this case because the held
             // connections never name a room. With the common 0.5 they would be closed while the
             // fifth is tried, and their places would be free again.
             std::vector<std::unique_ptr<RelayClient>> held;
             for (int i = 0; i < 4; ++i) held.push_back(connected(port, kHostileAddress));
             std::string error;
             auto fifth = RelayClient::open(port, error, kHostileAddress);
             // Both ways of refusing pass: no WebSocket at all, or one that is opened and closed
             // soon after.
             EXPECT_TRUE(!fifth || fifth->closedWithin(3)) << "a fifth connection from one address stays open";
             // The 3 seconds allowed are fewer than the 5 of the handshake wait, so a close in
             // time can only come from the limit on connections.
             EXPECT_TRUE(plainConnectionClosed(port, "", 3, kHostileAddress));
             beside.goesOn();
             // Another address is not held back, and a place freed is taken again.
             EXPECT_TRUE(connected(port, "127.0.0.3"));
             held.pop_back();
             bool again = false;
             // The relay notices the closed connection in its own time, so a new one may be
             // refused for a while. Up to 50 tries are made, and one counts only if it is still
             // open after a tenth of a second.
             for (int tries = 0; tries < 50 && !again; ++tries) {
                 auto next = RelayClient::open(port, error, kHostileAddress);
                 again = next && !next->closedWithin(0.1);
             }
             EXPECT_TRUE(again);
         }},
        {"guessed codes", {"--guesses", "2", "--guesses-refused", "4", "--guess-delay", "0.4"},
         [](std::uint16_t port, LiveRoom& beside) {
             // One guess on a connection of its own, since the relay closes after each refusal.
             // The seconds run from just before the opening is sent until the close has been seen,
             // so any delay before the answer is part of them.
             auto guess = [&](const online::RoomMessage& opening) {
                 auto client = connected(port, kHostileAddress);
                 const auto start = Clock::now();
                 client->send(room(opening));
                 const auto answer = client->receiveNotAlive(5);
                 EXPECT_TRUE(client->closedWithin(3));
                 return std::make_pair(answer, std::chrono::duration<double>(Clock::now() - start).count());
             };
             const online::JoinRoom wrongCode{kProtocol, "hostile", "ZZZZZZZ", Role::Watcher};
             const online::Rejoin wrongToken{kProtocol, beside.made.code, std::string(32, 'f'), 0, std::nullopt, std::nullopt};
             // The limits of this case are two free guesses, a delay of 0.4 seconds after them,
             // and refusal from four on. A wrong code and a wrong token for a real room both
             // count, so these two lines use up the free ones.
             EXPECT_EQ(guess(wrongCode).first, room(RoomGone{Why::NoSuchRoom}));
             EXPECT_EQ(guess(wrongToken).first, room(RoomGone{Why::BadSeat}));
             for (int i = 0; i < 2; ++i) {
                 const auto [answer, seconds] = guess(wrongCode);
                 EXPECT_EQ(answer, room(RoomGone{Why::NoSuchRoom}));
                 // Guesses three and four. The bound is a little under the 0.4 seconds set, to
                 // leave room for the difference between the two processes' timers.
                 EXPECT_GE(seconds, 0.35) << "the answer to a guess after the free ones waits";
                 beside.tend();
             }
             // The code is right this time, yet the address has made its four guesses and gets
             // Refused. The answer no longer depends on the code, so further guessing learns
             // nothing from it.
             EXPECT_EQ(guess(online::JoinRoom{kProtocol, "hostile", beside.made.code, Role::Watcher}).first,
                       room(RoomGone{Why::Refused}));
             // Another address that knows the code watches.
             auto friendly = connected(port, "127.0.0.3");
             friendly->send(room(online::JoinRoom{kProtocol, "friend", beside.made.code, Role::Watcher}));
             EXPECT_EQ(seatOf(friendly->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Watcher);
         }},
        {"no handshake", {},
         [](std::uint16_t port, LiveRoom& beside) {
             // Two kinds of silence end by the same wait: a bare connection that never sends a
             // request, and a WebSocket that opens but never names a room. Only the second can be
             // given a close code.
             EXPECT_TRUE(plainConnectionClosed(port, "", 5, kHostileAddress));
             auto client = connected(port, kHostileAddress);
             expectViolation(*client, beside);
         }},
        {"a watcher that says nothing", {"--idle-timeout", "1"},
         [](std::uint16_t port, LiveRoom& beside) {
             // The client has its seat, so the handshake wait is behind it and the idle wait of 1
             // second is what closes it.
             auto client = hostileWatcher(port, beside);
             expectViolation(*client, beside);
         }},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        // The waits are kept short so that the silent cases end quickly, yet the idle wait of 4
        // seconds leaves the room beside time between its own messages.
        std::vector<std::string> options = {"--handshake-timeout", "0.5", "--idle-timeout", "4"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        RelayProcess relay(options);
        ASSERT_NE(relay.port(), 0);
        LiveRoom beside(relay.port());
        beside.goesOn();
        c.act(relay.port(), beside);
        beside.goesOn();
        // The room going on is not quite enough: the process itself must not have ended on what
        // the hostile client sent.
        EXPECT_TRUE(relay.running());
    }
}

// Behind a reverse proxy every connection comes from the proxy: the relay counts each
// against the client the proxy names in X-Forwarded-For, but only a proxy it trusts (both
// of those given, one each time) names anyone. Each case opens three WebSockets from
// `source`, the n-th saying X-Forwarded-For: forwarded[n], and holds them; with two an
// address at most, the third of one client is refused.
TEST(RelayProcess, TheLimitsPerAddressAreTheClientsATrustedProxyNamesAndNobodyElses) {
    // Entry n of `forwarded` and of `admitted` belongs to connection n, so the two lists must have
    // the same length.
    struct Case {
        const char* what;
        const char* source;
        std::vector<std::vector<std::string>> forwarded;  // the header's lines, none for no header
        std::vector<bool> admitted;
    };
    const std::vector<Case> cases = {
        {"a stranger naming others", "127.0.0.3", {{"198.51.100.1"}, {"198.51.100.2"}, {"198.51.100.3"}},
         {true, true, false}},
        {"a trusted proxy for three clients", "127.0.0.2", {{"198.51.100.1"}, {"198.51.100.2"}, {"198.51.100.3"}},
         {true, true, true}},
        {"a trusted proxy for one client, whatever it wrote itself", "127.0.0.2",
         {{"198.51.100.1"}, {"203.0.113.9, 198.51.100.1"}, {"203.0.113.8", "198.51.100.1"}}, {true, true, false}},
        {"the other trusted proxy, for one client through the first", "127.0.0.4",
         {{"198.51.100.1, 127.0.0.2"}, {"198.51.100.1"}, {"198.51.100.1,127.0.0.2"}}, {true, true, false}},
        {"a trusted proxy that names nobody", "127.0.0.2", {{}, {}, {}}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayProcess relay({"--per-address", "2", "--trust-proxy", "127.0.0.2", "--trust-proxy", "127.0.0.4"});
        ASSERT_NE(relay.port(), 0);
        std::vector<std::unique_ptr<RelayClient>> held;
        for (std::size_t i = 0; i < c.forwarded.size(); ++i) {
            std::vector<std::pair<std::string, std::string>> headers;
            // Each entry becomes a header line of its own, so the case with two entries really
            // sends the header twice and the relay has to read them as one list.
            for (const std::string& line : c.forwarded[i]) headers.emplace_back("X-Forwarded-For", line);
            std::string error;
            auto client = RelayClient::open(relay.port(), error, c.source, "/play", headers);
            // A refusal may come as a failed opening or as a close just after it, so a connection
            // counts as admitted only if it is still open after 0.3 seconds.
            const bool open = client && !client->closedWithin(0.3);
            EXPECT_EQ(open, c.admitted[i]) << "connection " << i + 1 << ": " << error;
            // Kept even when null or closed: the earlier connections must stay open, since
            // destroying one would free its place before the third is tried.
            held.push_back(std::move(client));
        }
        // Those admitted are in the relay: a room made on one of them.
        if (held.front()) {
            held.front()->send(room(online::MakeRoom{kProtocol, "proxied", 1}));
            EXPECT_EQ(seatOf(held.front()->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Maker);
        }
    }
}

TEST(RelayProcess, SigtermTellsEveryConnectionTheRelayClosesAndEndsWithStatusZero) {
    RelayProcess relay({"--handshake-timeout", "3"});
    ASSERT_NE(relay.port(), 0);
    LiveRoom open(relay.port());
    // This one never names a room, so the signal has to reach the relay within the 3 seconds of
    // the handshake wait, or the connection would be closed for its silence instead.
    auto opening = connected(relay.port());
    open.goesOn();
    relay.signal(SIGTERM);
    // The connection without a room is told like the three in one. Each gets the message first and
    // then a full closing handshake with the "going away" code, so a client can tell a stopping
    // relay from a broken link.
    for (RelayClient* client : {open.maker.get(), open.guest.get(), open.watcher.get(), opening.get()}) {
        EXPECT_EQ(client->receiveNotAlive(5), room(RoomGone{Why::Closing}));
        EXPECT_TRUE(client->closedWithin(5));
        EXPECT_TRUE(client->closedCleanly());
        EXPECT_EQ(client->closeCode(), kGoingAway);
    }
    // wait() and not terminate(): the signal was already sent, and a second one would blur what is
    // tested.
    EXPECT_EQ(relay.wait(10), 0);
}

// Unpacks a gzip body to compare it with the file. A stream that is cut short or is no gzip gives
// "(not gzip)", which matches none of the served files, so the comparison fails visibly.
std::string gunzip(const std::string& packed) {
    z_stream z{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header and trailer in
    // place of its own format.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out;
    char chunk[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    // Runs until zlib reports the end or an error. On truncated input inflate() can make no
    // progress and returns Z_BUF_ERROR, which ends the loop as well.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        // avail_out is what was left unused in the chunk. For 100000 bytes unpacked, the first
        // full round adds 65536 and the last 34464.
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("(not gzip)");
}

TEST(RelayProcess, TheWebBuildsFilesAreServedFromTheirFolderAndNothingOutsideIt) {
    tarven::test::TempFolder temp;
    const std::filesystem::path web = temp.path() / "web";
    std::filesystem::create_directories(web / "sub");
    std::filesystem::create_directories(web / ".git");
    auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    std::string page = "<!doctype html><title>Tarven</title>";
    // The repeated line makes the page long and easy to pack, which the later demand for a gzip
    // answer relies on.
    for (int i = 0; i < 200; ++i) page += "<p>the page, long enough to be worth packing</p>\n";
    std::string wasm = "\0asm";
    // 7919 is 138 modulo the prime 251, so the bytes pass through every value from 0 to 250 before
    // they repeat. The body thus holds zeros, line ends and bytes above 127, which a copy made as
    // text would damage.
    for (int i = 0; i < 4000; ++i) wasm += static_cast<char>((i * 7919) % 251);
    write(web / "index.html", page);
    write(web / "tarven.js", "console.log('tarven');\n" + std::string(3000, ';'));
    write(web / "tarven.wasm", wasm);
    write(web / "tarven.webmanifest", "{\"name\": \"Tarven\"}\n");
    write(web / "sub" / "style.css", "body { margin: 0 }\n");
    // Every file that must stay out of reach holds the word "secret", which the requests further
    // down look for in the answers.
    write(web / ".git" / "config", "secret");
    write(web / ".hidden", "secret");
    write(temp.path() / "secret.txt", "secret");
    // Links are judged by where they lead. This one leaves the folder and must not be followed;
    // inside.css stays within it and is served; the last two have ordinary names but lead to
    // hidden files, so they must be refused like those files.
    std::filesystem::create_symlink(temp.path() / "secret.txt", web / "outside.txt");
    std::filesystem::create_symlink(web / "sub" / "style.css", web / "inside.css");
    std::filesystem::create_symlink(web / ".hidden", web / "hidden.txt");
    std::filesystem::create_symlink(web / ".git" / "config", web / "config.txt");

    RelayProcess relay({"--web", web.string()});
    ASSERT_NE(relay.port(), 0);
    const std::uint16_t port = relay.port();
    struct Served {
        // A null type marks a target that must answer 404.
        const char* target;
        std::string body;
        const char* type;
    };
    for (const Served& s : std::vector<Served>{
             {"/", page, "text/html; charset=utf-8"},
             {"/?room=K7M3PQX", page, "text/html; charset=utf-8"},
             {"/index.html", page, "text/html; charset=utf-8"},
             {"/tarven.js", "console.log('tarven');\n" + std::string(3000, ';'), "text/javascript; charset=utf-8"},
             {"/tarven.wasm", wasm, "application/wasm"},
             {"/tarven.webmanifest", "{\"name\": \"Tarven\"}\n", "application/manifest+json"},
             {"/sub/style.css", "body { margin: 0 }\n", "text/css; charset=utf-8"},
             {"/sub/", "", nullptr},
             {"/inside.css", "body { margin: 0 }\n", "text/css; charset=utf-8"},
         }) {
        SCOPED_TRACE(s.target);
        auto plain = httpRequest(port, s.target);
        ASSERT_TRUE(plain);
        // A folder without an index page is not listed: it answers as if it were not there.
        if (s.type == nullptr) {
            EXPECT_EQ(plain->status, 404);
            continue;
        }
        EXPECT_EQ(plain->status, 200);
        EXPECT_EQ(plain->body, s.body);
        EXPECT_EQ(plain->headers["content-type"], s.type);
        // count() is used because operator[] would add the missing header to the map as an empty
        // one.
        EXPECT_EQ(plain->headers.count("content-encoding"), 0u);
        auto packed = httpRequest(port, s.target, {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_TRUE(packed);
        // The relay may leave a file unpacked even when the client takes gzip, as packing may not
        // pay for a short one. If it does pack, the result must be smaller than the file and
        // unpack to exactly the same bytes.
        if (packed->headers["content-encoding"] == "gzip") {
            EXPECT_LT(packed->body.size(), s.body.size());
            EXPECT_EQ(gunzip(packed->body), s.body);
        } else {
            EXPECT_EQ(packed->body, s.body);
        }
    }
    // The loop accepts either form, so this line makes sure that packing happens at all, on the
    // page that surely gains from it.
    EXPECT_EQ(httpRequest(port, "/", {{"Accept-Encoding", "gzip"}})->headers["content-encoding"], "gzip");
    // A weight of 0 means that gzip is refused. The others are no valid weights, which run from 0
    // to 1, and must not be taken as consent; a number parser that accepts "nan" or "1e9" would
    // let them through.
    for (const char* none : {"gzip;q=0, identity", "gzip;q=nan", "gzip;q=-1", "gzip;q=0.000", "gzip;q=1e9"}) {
        EXPECT_EQ(httpRequest(port, "/", {{"Accept-Encoding", none}})->headers.count("content-encoding"), 0u) << none;
    }
    auto head = httpRequest(port, "/", {}, "HEAD");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD announces the length that GET would send, here the page's size, but sends no body.
    EXPECT_EQ(head->headers["content-length"], std::to_string(page.size()));
    EXPECT_TRUE(head->body.empty());

    // The ways out of the folder that are tried: plain and percent-encoded dots, encoded and
    // doubled slashes, links, and hidden names. An encoded zero byte and a broken escape are added
    // because they could make the checked name differ from the opened one.
    for (const char* outside : {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/outside.txt",
                                "/.hidden", "/.git/config", "/hidden.txt", "/config.txt", "/%2Fetc%2Fpasswd", "//etc/passwd", "/nothing.js",
                                "/index.html%00", "/%zz"}) {
        const auto answer = httpRequest(port, outside);
        ASSERT_TRUE(answer) << outside;
        // All of them get the answer of a file that does not exist, so the status does not give
        // away which ones are really there.
        EXPECT_EQ(answer->status, 404) << outside;
        EXPECT_EQ(answer->body.find("secret"), std::string::npos) << outside;
    }
    EXPECT_EQ(httpRequest(port, "/", {}, "POST")->status, 405);
    // /play is where the WebSockets go, so a plain request there is told to upgrade and is not
    // looked up as a file.
    EXPECT_EQ(httpRequest(port, "/play")->status, 426);
    // The rooms are on the same port.
    LiveRoom beside(port);
    beside.goesOn();
}

TEST(RelayProcess, ItListensOnEveryAddressOfBothKindsOrOnTheOneItIsGiven) {
    // An empty bind leaves out "--bind" altogether, so this tests the relay's own default and not
    // an address given to it.
    RelayProcess all({}, "");
    ASSERT_NE(all.port(), 0);
    // The default is one IPv6 socket on every address. The room made next must reach it over IPv4,
    // which works only if that socket takes both kinds.
    EXPECT_EQ(all.address(), "[::]:" + std::to_string(all.port()));
    LiveRoom overIpv4(all.port());
    overIpv4.goesOn();
    // Without the web build, the page's address says where the rooms are.
    const auto answer = httpRequest(all.port(), "/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_NE(answer->body.find("/play"), std::string::npos);

    RelayProcess ipv6({}, "::1");
    ASSERT_NE(ipv6.port(), 0);
    EXPECT_EQ(ipv6.address(), "[::1]:" + std::to_string(ipv6.port()));
    EXPECT_EQ(ipv6.terminate(), 0);
}

// Killed and started again with its key, on its port: the maker brings its room back, the
// guest takes its seat again with its token, and the game goes on.
TEST(RelayProcess, AKilledRelayStartedAgainWithItsKeyTakesItsRoomBackFromItsMaker) {
    tarven::test::TempFolder folder;
    // The folder is new, so the first relay finds no key at this path. The second is given the
    // same path, and the seat tokens from before the kill are good only if both work with the same
    // key.
    const std::string key = (folder.path() / "seat.key").string();
    auto relay = std::make_unique<RelayProcess>(std::vector<std::string>{"--key", key});
    ASSERT_NE(relay->port(), 0);
    // Remembered because the second relay must be asked for this very port: players come back to
    // the address they know.
    const std::uint16_t port = relay->port();
    online::Seated made, seated;
    {
        auto maker = connected(port), guest = connected(port);
        ASSERT_TRUE(maker && guest);
        maker->send(room(online::MakeRoom{kProtocol, "test", 555}));
        made = seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{});
        guest->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Guest}));
        seated = seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{});
        maker->send(game(net::Polls{0, {{4, "a"}}}));
        EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
        EXPECT_EQ(guest->receiveNotAlive(5), game(net::Polls{0, {{4, "a"}}}));
        // SIGKILL leaves the relay no moment to save anything or to tell the players. wait() then
        // reaps it, so the process is gone and its port given up before the next one starts.
        relay->signal(SIGKILL);
        relay->wait(5);
    }
    // The old object is destroyed only after the new relay has started. It has no process left to
    // kill by then, since wait() set its pid_ to -1.
    relay = std::make_unique<RelayProcess>(std::vector<std::string>{"--key", key, "--port", std::to_string(port)});
    ASSERT_EQ(relay->port(), port);
    auto maker = connected(port), guest = connected(port);
    ASSERT_TRUE(maker && guest);
    // The guest asks first, when the new relay may not know the room yet, so it must not be turned
    // away for good before the maker is back. Which request arrives first is not fixed, as they
    // use separate connections.
    guest->send(room(online::Rejoin{kProtocol, made.code, seated.token, 5, std::nullopt, std::nullopt}));
    // Besides the 5 polls it made, the maker sends the two values a guest leaves empty, the last
    // being the seed 555. The relay has lost them and cannot set the room up again without them.
    maker->send(room(online::Rejoin{kProtocol, made.code, made.token, 5, 0, std::uint64_t{555}}));
    EXPECT_EQ(seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{}).seed, 555u);
    // The maker sends its stream again from poll 0, because the new relay holds none of it: 4
    // quiet polls and the "a" make 5, then 1 quiet and the "b" bring it to 7, where the next
    // message starts.
    maker->send(game(net::Polls{0, {{4, "a"}}}));
    maker->send(game(net::Polls{5, {{1, "b"}}}));
    const online::Seated back = seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{});
    // back.polls is compared with itself: the guest may be seated before or after the maker's
    // polls arrive, so that count is not fixed. The role, code, token, seed and key count are.
    EXPECT_EQ(back, (online::Seated{Role::Guest, made.code, seated.token, 555, 0, back.polls}));
    // From here on the game goes on as before: the next polls reach the guest.
    maker->send(game(net::Polls{7, {{0, "c"}}}));
    bool reached = false;
    // Presence and the polls sent again may come before the awaited message, in an order that
    // depends on who was seated first. So up to 10 messages are read, with 2 seconds for each,
    // until it turns up.
    for (int i = 0; i < 10 && !reached; ++i) {
        const auto heard = guest->receiveNotAlive(2);
        reached = heard == game(net::Polls{7, {{0, "c"}}});
    }
    EXPECT_TRUE(reached) << relay->log();
}

}  // namespace
}  // namespace tarven::relay::test
