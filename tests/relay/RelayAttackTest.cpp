// A real tarven-relay under attack from strangers on loopback addresses of their own
// (127.0.0.2 and up), each case beside a room of three from 127.0.0.1 that must go on
// forwarding as fast as ever: nothing a stranger sends hurts another player.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveRoom.h"
#include "RawSocket.h"
#include "RelayProcess.h"
#include "TempFolder.h"

namespace tarven::relay::test {
namespace {

const std::string kStranger = "127.0.0.2";

// What the kernel holds unsent on the relay's sockets at `port` to the peers from 127.0.0.first
// up to 127.0.0.last, each: /proc/net/tcp's tx_queue.
std::vector<std::size_t> unsentTo(std::uint16_t port, int first, int last) {
    std::vector<std::size_t> unsent;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        // Addresses and ports are hexadecimal, so a local field ending in ":1F90" is port 8080.
        const unsigned localPort = std::stoul(local.substr(local.find(':') + 1), nullptr, 16);
        const unsigned remoteHost = std::stoul(remote.substr(0, remote.find(':')), nullptr, 16);
        const int lastByte = static_cast<int>(remoteHost >> 24);  // little-endian: 127.0.0.x is 0x..00007F
        if (localPort != port || lastByte < first || lastByte > last) continue;
        // The field is tx_queue:rx_queue in hexadecimal: "0000A000:00000000" means 40960 bytes
        // unsent.
        unsent.push_back(std::stoul(queues.substr(0, queues.find(':')), nullptr, 16));
    }
    return unsent;
}

// A failed connection fails the test and still returns null.
std::unique_ptr<RawSocket> raw(std::uint16_t port, const std::string& source = kStranger) {
    auto socket = RawSocket::open(port, source);
    EXPECT_TRUE(socket) << "no connection from " << source;
    return socket;
}

// A raw socket with the rooms' WebSocket open on it.
std::unique_ptr<RawSocket> rawWebSocket(std::uint16_t port, const std::string& source = kStranger) {
    auto socket = raw(port, source);
    if (!socket) return nullptr;
    socket->send(RawSocket::upgradeRequest());
    const std::string answer = socket->receive(5, "\r\n\r\n");
    // rfind with position 0 matches only at the very start, so this compares the status line's
    // beginning.
    EXPECT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
    return socket;
}

// A stranger's connection that the relay admits and seats as a watcher of `code`.
bool admitted(std::uint16_t port, const std::string& source, const std::string& code) {
    // Sets no expectation of its own: no connection, no answer within three seconds and a refusal
    // all come back as false for the caller to judge. The client goes when the function returns,
    // so its seat is not held.
    std::string error;
    auto client = RelayClient::open(port, error, source);
    if (!client) return false;
    client->send(room(online::JoinRoom{kProtocol, "test", code, Role::Watcher}));
    const auto seat = seatOf(client->receiveNotAlive(3));
    return seat && seat->role == Role::Watcher;
}

// A room made from `source`: its maker, and the seat it got (an empty code if refused).
struct MadeRoom {
    std::unique_ptr<RelayClient> maker;
    online::Seated seat;
    std::optional<online::WireMessage> refusal;
};
// Leaves the judgement to the caller: an answer that is no seat goes to `refusal`, and with no
// answer in five seconds both the code and `refusal` stay empty.
MadeRoom makeRoom(std::uint16_t port, const std::string& source) {
    MadeRoom made{connected(port, source), {}, {}};
    if (!made.maker) return made;
    made.maker->send(room(online::MakeRoom{kProtocol, "test", 7}));
    const auto answer = made.maker->receiveNotAlive(5);
    if (const auto seat = seatOf(answer)) {
        made.seat = *seat;
    } else {
        made.refusal = answer;
    }
    return made;
}

// Unlike admitted(), this fails the test when the seat is not given, and it returns the client so
// that the caller holds the seat.
std::unique_ptr<RelayClient> seated(std::uint16_t port, const std::string& source, const std::string& code, Role role) {
    auto client = connected(port, source);
    if (!client) return nullptr;
    client->send(room(online::JoinRoom{kProtocol, "test", code, role}));
    EXPECT_EQ(seatOf(client->receiveNotAlive(5)).value_or(online::Seated{}).role, role);
    return client;
}

// Keys as fast as the relay takes them, `each` to a message, until it closes the maker.
std::size_t keysUntilClosed(RelayClient& maker, LiveRoom& beside, std::uint64_t& polls, std::size_t each = 2000) {
    // Counts what was handed to the relay, the batch it closed for included, so it can be more
    // than the relay kept. At most 200 batches go out, 400,000 keys at the default size.
    std::size_t sent = 0;
    for (int i = 0; i < 200 && !maker.closed(); ++i) {
        net::Polls batch{polls, {}};
        for (std::size_t k = 0; k < each; ++k) batch.polls.push_back({0, "a"});
        maker.send(game(batch));
        // Each key here stands for one poll, so the next batch starts where this one stopped. The
        // caller's counter moves on with it and stays right after the call.
        polls += each;
        sent += each;
        // A short pause that also lets the client notice the relay's close, which ends the loop.
        maker.closedWithin(0.005);
        // Every eighth batch the room beside says it is alive, so that it is not closed for quiet
        // while this runs.
        if (i % 8 == 7) beside.tend();
    }
    return sent;
}

// The close has to carry the policy code, so a connection that merely broke does not pass for a
// refusal.
void expectClosed(RelayClient& client, LiveRoom& beside) {
    EXPECT_TRUE(closedBeside(client, beside));
    EXPECT_EQ(client.closeCode(), kPolicyViolation);
}

// One case: its name for the failure messages, relay options on top of those runAttacks gives, and
// what the stranger does.
struct Attack {
    const char* what;
    std::vector<std::string> options;
    std::function<void(std::uint16_t port, LiveRoom& beside)> act;
};

// Every case gets a relay process of its own, so counts, rooms and memory spent by one do not
// reach the next. The room beside is seated before the attack and has to forward both before and
// after it; then the relay must still run and end with status 0.
void runAttacks(const std::vector<Attack>& attacks) {
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        // Short timeouts, so that cases which wait for the relay to close a quiet connection
        // finish soon. The room beside needs tend() more often than every four seconds.
        std::vector<std::string> options = {"--handshake-timeout", "1", "--idle-timeout", "4"};
        options.insert(options.end(), a.options.begin(), a.options.end());
        RelayProcess relay(options);
        // A relay that did not start ends the whole loop, and the cases left are not run.
        ASSERT_NE(relay.port(), 0);
        LiveRoom beside(relay.port());
        beside.goesOn();
        a.act(relay.port(), beside);
        beside.goesOn();
        EXPECT_TRUE(relay.running());
        EXPECT_EQ(relay.terminate(), 0) << "the relay did not end on SIGTERM after " << a.what;
    }
}

TEST(RelayAttack, ConnectionSlotsComeBackWhateverEndedThem) {
    runAttacks({
        {"a frame the relay closes for and a close frame in one write, again and again", {"--per-address", "4"},
         [](std::uint16_t port, LiveRoom& beside) {
             const std::string make = RawSocket::binary(online::encode(room(online::MakeRoom{kProtocol, "x", 1})));
             const std::vector<std::string> closedFor = {
                 RawSocket::frame(1, "a text frame"),
                 make + make,  // a second MakeRoom
                 RawSocket::binary(bytes("\x41\x01\x00\x09")),  // malformed
                 RawSocket::binary(online::encode(game(net::Key{0, "4"}))),  // a game message before a seat
             };
             // Six rounds of each of the four openings. With four connections allowed to the
             // address, slots that were not given back would run out by the fifth round, and
             // rawWebSocket would fail.
             for (int i = 0; i < 24; ++i) {
                 auto socket = rawWebSocket(port);
                 if (!socket) break;
                 // One write puts the close frame right behind the bytes the relay closes for, so
                 // both reasons to end the connection meet.
                 socket->send(closedFor[static_cast<std::size_t>(i) % closedFor.size()] + RawSocket::closeFrame());
                 EXPECT_TRUE(socket->closedWithin(5));
                 beside.tend();
             }
             // The proof that the slots are free: the same address still gets a connection and a
             // seat.
             EXPECT_TRUE(admitted(port, kStranger, beside.made.code));
         }},
        {"a close frame at once, and one that comes as the relay closes for quiet", {"--per-address", "4"},
         [](std::uint16_t port, LiveRoom& beside) {
             for (int i = 0; i < 8; ++i) {
                 auto socket = rawWebSocket(port);
                 if (!socket) break;
                 // Even rounds close at once. Odd ones wait 0.9 seconds, just short of the one
                 // second of --handshake-timeout, so that the two closes come close together.
                 if (i % 2 == 0) {
                     socket->send(RawSocket::closeFrame());
                 } else {
                     // The relay closes it for no room asked for; its close frame crosses ours.
                     socket->receive(0.9);
                     socket->send(RawSocket::closeFrame());
                 }
                 EXPECT_TRUE(socket->closedWithin(5));
                 beside.tend();
             }
             EXPECT_TRUE(admitted(port, kStranger, beside.made.code));
         }},
    });
}

TEST(RelayAttack, OneAddressHoldsAShareOfTheRoomsAndOfTheMemory) {
    runAttacks({
        {"one address makes room after room", {},
         [](std::uint16_t port, LiveRoom& beside) {
             // Holds the makers, since a room whose maker leaves before anyone came would be over
             // and no longer count.
             std::vector<MadeRoom> held;
             for (int i = 0; i < 8; ++i) {
                 held.push_back(makeRoom(port, kStranger));
                 EXPECT_FALSE(held.back().seat.code.empty()) << "room " << i;
             }
             // Eight rooms are the address's share, so this one gets a refusal instead of a seat.
             MadeRoom ninth = makeRoom(port, kStranger);
             EXPECT_EQ(ninth.refusal, room(RoomGone{Why::Refused}));
             beside.tend();
             // Another address makes its room; a room its maker left before anyone came is
             // over at once, and its place is free again.
             EXPECT_FALSE(makeRoom(port, "127.0.0.3").seat.code.empty());
             const std::string left = held.back().seat.code;
             // Destroys the last maker and with it the connection, which leaves seven rooms held.
             held.pop_back();
             bool over = false;
             // The relay learns of the departure in its own time, so the join is repeated with a
             // new client until the room is unknown.
             for (int tries = 0; tries < 50 && !over; ++tries) {
                 auto client = connected(port, "127.0.0.3");
                 client->send(room(online::JoinRoom{kProtocol, "test", left, Role::Guest}));
                 over = client->receiveNotAlive(5) == room(RoomGone{Why::NoSuchRoom});
             }
             EXPECT_TRUE(over);
             // Seven rooms are held, so the same address that was refused can make one more.
             EXPECT_FALSE(makeRoom(port, kStranger).seat.code.empty());
         }},
        {"kept streams past an address's share and past the relay's",
         {"--stream-memory", "3", "--stream-memory-per-address", "1", "--stream-keys", "1000000", "--poll-rate",
          "1000000"},
         [](std::uint16_t port, LiveRoom& beside) {
             // The keys the relay kept, as its guest heard them.
             auto fill = [&](const std::string& source) {
                 MadeRoom made = makeRoom(port, source);
                 // The guest joins before the first key, so it hears the stream from its start.
                 auto guest = seated(port, source, made.seat.code, Role::Guest);
                 std::uint64_t polls = 0;
                 keysUntilClosed(*made.maker, beside, polls);
                 EXPECT_TRUE(made.maker->closedWithin(5));
                 EXPECT_EQ(made.maker->closeReason(), "more of the game than the relay keeps");
                 std::size_t kept = 0;
                 while (const auto heard = guest->receiveNotAlive(1)) {
                     if (const auto* message = std::get_if<net::Message>(&*heard)) {
                         // Counting what the guest heard rather than what the maker sent leaves
                         // out the batch the relay refused.
                         if (const auto* batch = std::get_if<net::Polls>(message)) kept += batch->polls.size();
                     }
                     // The maker's absence is the end of its stream; without it, a second of
                     // silence ends the count.
                     if (*heard == room(online::Presence{false})) break;
                 }
                 // The guest is handed back so that it stays in its room during the later fills,
                 // which count on the memory of the earlier ones being still in use.
                 return std::make_pair(kept, std::move(guest));
             };
             // About 80 bytes a key: a MiB holds some 13,000.
             const auto [first, guest] = fill(kStranger);
             // Wide bounds around the 13,000 or so keys of a one MiB share, as keys arrive in
             // batches of 2000 and the size of each is an estimate.
             EXPECT_GT(first, 8000u);
             EXPECT_LT(first, 16000u);
             const auto [second, guest2] = fill(kStranger);
             // 2000 is one batch, so at most a single one still found room.
             EXPECT_LE(second, 2000u) << "the address's share was spent";
             const auto [third, guest3] = fill("127.0.0.3");
             EXPECT_GT(third, 8000u) << "another address has a share of its own";
             const auto [fourth, guest4] = fill("127.0.0.4");
             // Two addresses have spent about two of the relay's three MiB, so this one gets the
             // remainder, which can be less than a full share. Hence the lower bound here.
             EXPECT_GT(fourth, 2000u);
             const auto [fifth, guest5] = fill("127.0.0.5");
             EXPECT_LE(fifth, 2000u) << "the relay's budget was spent";
         }},
    });
}

TEST(RelayAttack, AStreamAheadOfTheTimeItsRoomHasLivedIsRefusedBeforeAnyViewerSeesIt) {
    runAttacks({
        {"a trillion empty polls at once", {},
         [](std::uint16_t port, LiveRoom& beside) {
             MadeRoom made = makeRoom(port, kStranger);
             auto watcher = seated(port, "127.0.0.3", made.seat.code, Role::Watcher);
             EXPECT_EQ(watcher->receiveNotAlive(5), room(online::Presence{true}));
             // A count of polls with an empty key: 2000 polls in which nothing was pressed. They
             // start at 0, so the next batch starts at 2000.
             made.maker->send(game(net::Polls{0, {{2000, ""}}}));
             // A modest lead is accepted and forwarded, which shows that the refusal below is for
             // the size of the jump and not for empty polls.
             EXPECT_EQ(watcher->receiveNotAlive(5), game(net::Polls{0, {{2000, ""}}}));
             made.maker->send(game(net::Polls{2000, {{1'000'000'000'000ull, ""}}}));
             expectClosed(*made.maker, beside);
             EXPECT_EQ(made.maker->closeReason(), "polls ahead of the time the room has lived");
             // The next thing the watcher hears is the maker's absence, so the refused batch never
             // went out.
             EXPECT_EQ(watcher->receiveNotAlive(1), room(online::Presence{false}));
         }},
    });
}

TEST(RelayAttack, GuessesCountAsTheyComeAndARightTokenIsNeverRefused) {
    runAttacks({
        {"wrong codes side by side, then a player of that address comes back",
         {"--guesses", "2", "--guesses-refused", "6", "--guess-delay", "1", "--per-address", "64"},
         [](std::uint16_t port, LiveRoom& beside) {
             // A household's room: its guest, at the stranger's address, will come back.
             MadeRoom made = makeRoom(port, kStranger);
             auto guest = connected(port, kStranger);
             guest->send(room(online::JoinRoom{kProtocol, "test", made.seat.code, Role::Guest}));
             const online::Seated seat = seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{});
             ASSERT_EQ(seat.role, Role::Guest);
             // Kept open together, so all twenty guesses are pending before the first answer is
             // read. The limit of 64 connections leaves room for them beside the maker and the
             // guest.
             std::vector<std::unique_ptr<RelayClient>> guesses;
             for (int i = 0; i < 20; ++i) {
                 guesses.push_back(connected(port, kStranger));
                 guesses.back()->send(room(online::JoinRoom{kProtocol, "test", "ZZZZZZZ", Role::Watcher}));
             }
             int noSuchRoom = 0;
             int refused = 0;
             for (auto& client : guesses) {
                 const auto answer = client->receiveNotAlive(5);
                 noSuchRoom += answer == room(RoomGone{Why::NoSuchRoom});
                 refused += answer == room(RoomGone{Why::Refused});
                 beside.tend();
             }
             // Six of the twenty are answered, as --guesses-refused sets; the other fourteen are
             // refused.
             EXPECT_EQ(noSuchRoom, 6) << "the free guesses and those held before the refused ones";
             EXPECT_EQ(refused, 14);
             // Gives up the guest's connection first, so that the token is used to come back to a
             // seat left empty.
             guest.reset();
             auto back = connected(port, kStranger);
             back->send(room(online::Rejoin{kProtocol, made.seat.code, seat.token, 0, std::nullopt, std::nullopt}));
             // One second of waiting instead of the usual five, since an answer held back like a
             // guess must not pass.
             EXPECT_EQ(seatOf(back->receiveNotAlive(1)).value_or(online::Seated{}).role, Role::Guest)
                 << "a right token comes back at once, whatever its address guessed";
         }},
    });
}

TEST(RelayAttack, AReaderThatStopsReadingIsCutOffBeforeItPinsMuch) {
    runAttacks({
        {"watchers that never read a stream of megabytes",
         {"--byte-rate", "100000000", "--byte-burst", "100000000", "--rate", "100000", "--burst", "100000",
          "--poll-rate", "100000000", "--stream-keys", "10000000", "--stream-memory-per-address", "64"},
         [](std::uint16_t port, LiveRoom& beside) {
             // The rates above are set far beyond what the maker sends, so that the relay has no
             // cause to close the maker and only the readers' standstill counts.
             MadeRoom made = makeRoom(port, "127.0.0.3");
             std::vector<std::unique_ptr<RawSocket>> stuck;
             // The stuck watchers go on sending this, so that they are cut off for not reading and
             // not for being quiet.
             const std::string alive = RawSocket::binary(online::encode(room(online::Alive{})));
             for (int i = 0; i < 4; ++i) {
                 auto socket = RawSocket::open(port, "127.0.0." + std::to_string(10 + i));
                 ASSERT_TRUE(socket);
                 // Before the upgrade, so that the small buffer holds from the stream's first
                 // byte.
                 socket->shrinkReceiveBuffer();
                 socket->send(RawSocket::upgradeRequest());
                 EXPECT_EQ(socket->receive(5, "\r\n\r\n").rfind("HTTP/1.1 101", 0), 0u);
                 socket->send(RawSocket::binary(
                     online::encode(room(online::JoinRoom{kProtocol, "x", made.seat.code, Role::Watcher}))));
                 // The last read until the end of the test. The seat carries the room's code, so
                 // finding it in the raw bytes shows the watcher is in.
                 EXPECT_NE(socket->receive(5, made.seat.code).find(made.seat.code), std::string::npos) << "seated";
                 stuck.push_back(std::move(socket));
             }
             // 4 MB of the game, which a watcher's queue (1 MB) and the kernel's buffers must
             // not hold between them: the relay cuts it off. Before that, the kernel holds
             // little of it.
             std::uint64_t polls = 0;
             std::size_t sent = 0;
             for (int i = 0; i < 300; ++i) {
                 // Measured once, part of the way through, while the readers should still be
                 // connected and their queues filling.
                 if (i == 60) {
                     // Some 900 kB sent: what the kernel holds of it for each, for a while.
                     std::size_t most = 0;
                     const auto until = Clock::now() + std::chrono::seconds(1);
                     while (Clock::now() < until) {
                         // Addresses 10 to 13 are the four stuck watchers. The largest single
                         // queue seen in the second is kept, so the limit below is for each
                         // connection, not their sum.
                         for (const std::size_t bytes : unsentTo(port, 10, 13)) most = std::max(most, bytes);
                         beside.tend();
                     }
                     EXPECT_LE(most, 140'000u) << "kernel bytes a reader that stopped pins";
                 }
                 net::Polls batch{polls, {}};
                 for (int k = 0; k < 1300; ++k) batch.polls.push_back({0, "ArrowLeft"});
                 const std::string bytes = net::encode(batch);
                 // Encoded here and sent as bytes, so that the size of what went out can be added
                 // up.
                 made.maker->sendBytes(bytes);
                 sent += bytes.size();
                 polls += 1300;
                 if (i % 10 == 0) {
                     // Every tenth batch everyone says it is alive: the stuck watchers, the maker
                     // and the room beside.
                     for (auto& socket : stuck) socket->send(alive);
                     made.maker->send(room(online::Alive{}));
                     beside.tend();
                 }
             }
             // Makes sure the stream was long enough for the checks below to mean something: 300
             // batches of 1300 keys.
             EXPECT_GT(sent, 4'000'000u);
             for (auto& socket : stuck) {
                 // This reads at last, and what was still on its way is counted in received().
                 // Less than 1.5 MB of over 4 MB shows that the relay stopped sending well before
                 // the end.
                 EXPECT_TRUE(socket->closedWithin(5)) << "a watcher that never reads";
                 EXPECT_LT(socket->received(), 1'500'000u) << "what a reader that stopped was sent";
             }
             // Cutting off watchers must not cost the maker its room.
             EXPECT_FALSE(made.maker->closed());
         }},
    });
}

TEST(RelayAttack, TheSmallerOnes) {
    runAttacks({
        {"a frame right behind the upgrade, in the same write", {},
         [](std::uint16_t port, LiveRoom& beside) {
             auto socket = raw(port);
             // A single write, so the join can reach the relay together with the upgrade, before
             // its answer has gone out.
             socket->send(RawSocket::upgradeRequest() +
                          RawSocket::binary(online::encode(
                              room(online::JoinRoom{kProtocol, "x", beside.made.code, Role::Watcher}))));
             // The answer to the upgrade and the seat may come in one read or in several; waiting
             // for the code covers both.
             EXPECT_NE(socket->receive(5, beside.made.code).find(beside.made.code), std::string::npos)
                 << "the pipelined join was answered";
         }},
        {"a guest's keys while its maker is away", {},
         [](std::uint16_t port, LiveRoom& beside) {
             MadeRoom made = makeRoom(port, "127.0.0.3");
             auto guest = seated(port, "127.0.0.3", made.seat.code, Role::Guest);
             // From here to the Rejoin nobody plays the maker, so the relay has to keep the
             // hundred keys.
             made.maker->close();
             for (std::uint64_t k = 0; k < 100; ++k) guest->send(game(net::Key{k, "4"}));
             guest->send(room(online::Alive{}));
             guest->receiveNotAlive(1);  // the maker's absence
             beside.tend();
             auto back = connected(port, "127.0.0.3");
             // The token from the first seat gives the maker its place back.
             back->send(room(online::Rejoin{kProtocol, made.seat.code, made.seat.token, 0, std::uint64_t{0}}));
             // Those kept for it first, then any still on their way, all in order.
             std::uint64_t next = 0;
             while (next < 100) {
                 const auto heard = back->receiveNotAlive(5);
                 // Five seconds of silence end the loop, and the count below then tells how many
                 // keys came.
                 if (!heard) break;
                 const auto* message = std::get_if<net::Message>(&*heard);
                 const auto* key = message ? std::get_if<net::Key>(message) : nullptr;
                 if (key) {
                     // Numbers must rise by one from 0, so a lost, doubled or swapped key fails
                     // here. Other messages, such as the seat, are passed over.
                     EXPECT_EQ(key->number, next++);
                 }
             }
             EXPECT_EQ(next, 100u) << "the keys the maker got back";
         }},
        {"one address takes every watcher's seat", {},
         [](std::uint16_t port, LiveRoom& beside) {
             std::vector<std::unique_ptr<RelayClient>> watchers;
             // All four seats go to one address, in a room that already has a watcher from
             // 127.0.0.1.
             for (int i = 0; i < 4; ++i) watchers.push_back(seated(port, kStranger, beside.made.code, Role::Watcher));
             auto fifth = connected(port, kStranger);
             fifth->send(room(online::JoinRoom{kProtocol, "x", beside.made.code, Role::Watcher}));
             EXPECT_EQ(fifth->receiveNotAlive(5), room(RoomGone{Why::Full}));
             // The room itself still has a place, so the refusal above was for the address's
             // share.
             EXPECT_TRUE(seated(port, "127.0.0.3", beside.made.code, Role::Watcher));
         }},
        {"requests that cannot be read are answered", {},
         [](std::uint16_t port, LiveRoom& beside) {
             // Each request with the status line it must get: a target or a header of 9000 bytes
             // is too long, and the rest break the form of a request.
             const std::vector<std::pair<std::string, std::string>> requests = {
                 {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
                 {"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
                 {"GET /\r\n\r\n", "HTTP/1.1 400"},
                 {"GET / HTTP/1.1\nHost: x\n\n", "HTTP/1.1 400"},
                 {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400"},
             };
             for (const auto& [request, status] : requests) {
                 auto socket = raw(port);
                 socket->send(request);
                 EXPECT_EQ(socket->receive(5, "\r\n").rfind(status, 0), 0u) << request.substr(0, 40);
                 // After such a request the relay cannot tell where the next one starts, so the
                 // connection has to end as well.
                 EXPECT_TRUE(socket->closedWithin(5));
                 beside.tend();
             }
         }},
    });
}

TEST(RelayAttack, DownloadsNeverHoldARoomBack) {
    tarven::test::TempFolder temp;
    // Generated noise hardly compresses, so the full 5 MB have to cross the socket, and the fixed
    // seed gives the same file in every run.
    std::string noise(5 * 1024 * 1024, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        // The top byte, because the low bits of such a generator repeat after few steps.
        c = static_cast<char>(x >> 24);
    }
    std::ofstream(temp.path() / "big.wasm", std::ios::binary) << noise;
    std::ofstream(temp.path() / "index.html") << "<!doctype html>";
    runAttacks({
        {"fast readers of a 5 MB file, from addresses of their own", {"--web", temp.path().string()},
         [](std::uint16_t port, LiveRoom& beside) {
             std::atomic<bool> stop{false};
             // Added to by all the readers, hence atomic.
             std::atomic<std::size_t> read{0};
             std::vector<std::thread> readers;
             for (int i = 0; i < 24; ++i) {
                 // `i` is captured by value because it changes while the threads start; the rest
                 // by reference, which holds because they are joined before this function returns.
                 readers.emplace_back([&, i] {
                     const std::string from = "127.0.0." + std::to_string(20 + i);
                     while (!stop) {
                         auto socket = RawSocket::open(port, from);
                         if (!socket) return;
                         socket->send("GET /big.wasm HTTP/1.1\r\nHost: x\r\n\r\n");
                         // closedWithin(0) only asks whether the end was seen; the reading is done
                         // in the loop. A whole file, the relay's close or `stop` ends it.
                         while (!stop && socket->received() < 5 * 1024 * 1024 && !socket->closedWithin(0)) {
                             socket->receive(0.05);
                         }
                         // Downloads cut short by `stop` count too, with the headers.
                         read += socket->received();
                     }
                 });
             }
             // A room's forwards beside them come as they would alone, near enough.
             for (int i = 0; i < 20; ++i) {
                 // One second for a forward instead of the default five.
                 beside.goesOn(1.0);
                 beside.tend();
             }
             stop = true;
             for (std::thread& reader : readers) reader.join();
             // Four whole files' worth at least, so the forwards above were really timed against a
             // load.
             EXPECT_GT(read.load(), 20u * 1024 * 1024) << "the files went out meanwhile";
         }},
        {"one address asking for the page again and again", {"--web", temp.path().string()},
         [](std::uint16_t port, LiveRoom& beside) {
             int tooMany = 0;
             // Stops at the first 429, so tooMany ends as 0 or 1; 200 requests without one fail
             // the check below.
             for (int i = 0; i < 200 && tooMany == 0; ++i) {
                 auto socket = raw(port);
                 socket->send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
                 // The comparison is 1 only when the answer starts with the 429 status line.
                 tooMany += socket->receive(5, "\r\n").rfind("HTTP/1.1 429", 0) == 0;
                 if (i % 20 == 0) beside.tend();
             }
             EXPECT_EQ(tooMany, 1) << "the address was told it asks too often";
             auto other = RawSocket::open(port, "127.0.0.3");
             other->send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
             // The limit has to hold for the asking address alone, not for the page.
             EXPECT_EQ(other->receive(5, "\r\n").rfind("HTTP/1.1 200", 0), 0u) << "another address is served";
         }},
    });
}

}  // namespace
}  // namespace tarven::relay::test
