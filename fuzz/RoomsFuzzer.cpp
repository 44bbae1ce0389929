// libFuzzer target: the relay's rooms fed a script of events, as a server would hand them
// in: connections opening and closing, messages (made from the input, well formed or not,
// with the codes and tokens the rooms gave out), the clock moving on. After every event the
// rooms must agree with themselves, and what they tell the connections must make sense:
// every message decodes, nothing goes to a connection after its close, none is closed twice.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "stream/RoomMessages.h"
#include "relay/Rooms.h"

namespace {

using namespace tarven;
using namespace tarven::relay;

// Aborting is what makes libFuzzer report the input as a crash and keep it; a plain return would
// count as a pass.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "rooms fuzzer: %s\n", what);
    std::abort();
}

// Reads the script front to back. Once it is used up, byte() gives 0, so an event cut off by the
// end is still completed, with zeros for the bytes it lacks.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A first byte below 0xf0 is the number itself, 0 to 239. From 0xf0 up, two more bytes make a
    // 16-bit value, shifted left by the first byte's low four bits: f3 01 01 gives 257 << 3 =
    // 2056. The largest is 0xffff << 15, so small numbers are cheap and large ones still come up.
    std::uint64_t number() {
        const std::uint8_t b = byte();
        return b < 0xf0 ? b : (static_cast<std::uint64_t>(byte()) << 8 | byte()) << (b & 0x0f);
    }
    // The length is itself a byte of the input, taken modulo most + 1: with most = 64, a length
    // byte of 70 asks for 5 bytes.
    std::string bytes(std::size_t most) {
        const std::size_t n = std::min<std::size_t>(byte() % (most + 1), size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What the rooms did, checked as it comes.
class Checker : public Outlet {
public:
    void send(ConnectionId to, const Bytes& message) override { heard(to, *message); }
    void forward(ConnectionId to, const Bytes& message) override { heard(to, *message); }
    // The connection goes into closing but stays in open until gone() reports it closed to the
    // rooms. In between, a message to it or a second close aborts the run.
    void close(ConnectionId connection, Closing, std::string_view why) override {
        if (!open.count(connection) || closing.count(connection)) broken("a close of a connection not open");
        if (why.empty()) broken("a close without a reason");
        closing.insert(connection);
    }
    std::set<ConnectionId> open;
    std::set<ConnectionId> closing;  // closed by the rooms, not yet gone
    // The first code and the first token are there before the rooms give out any, so the modulo
    // that picks one never divides by zero.
    std::vector<std::string> codes{"NOROOM7"};
    std::vector<std::string> tokens{std::string(32, '0')};
    std::map<ConnectionId, std::uint64_t> polls;  // what each maker would send from

private:
    // Besides checking the message, it learns from it: codes and tokens in a Seated are kept for
    // later events to send back, and a maker's poll count is set to the one the rooms state.
    void heard(ConnectionId to, const std::string& bytes) {
        if (!open.count(to) || closing.count(to)) broken("a message to a connection not open");
        const std::optional<online::WireMessage> message = online::decodeWire(bytes);
        if (!message) broken("a message that does not decode");
        if (const auto* room = std::get_if<online::RoomMessage>(&*message)) {
            if (const auto* seated = std::get_if<online::Seated>(room)) {
                codes.push_back(seated->code);
                if (!seated->token.empty()) tokens.push_back(seated->token);
                if (seated->role == online::Role::Maker) polls[to] = seated->polls;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Limits this small can be reached by a short input.
    Limits limits;
    limits.watchersPerRoom = 2;
    limits.connectionsPerAddress = 6;
    limits.connections = 12;
    limits.rooms = 3;
    limits.messageBurst = 40;
    limits.streamKeys = 64;
    limits.keysHeld = 4;
    limits.freeGuesses = 3;
    limits.refusedGuesses = 6;
    Checker checker;
    // One counter feeds both makers, so a given input replays identically. Codes repeat, R100000
    // to R100003, so a new room can draw a code already in use; tokens differ each time because
    // they carry the whole counter.
    int secrets = 0;
    RoomSecrets counted{[&] { return "R" + std::to_string(100000 + secrets++ % 4); },
                        [&] { return std::to_string(secrets++) + std::string(24, 't'); }, nullptr};
    Rooms rooms(limits, checker, counted);
    double now = 0;
    // Ids start at 1 because pick() returns 0 for no connection.
    ConnectionId next = 1;
    std::vector<ConnectionId> known;
    auto pick = [&]() -> ConnectionId { return known.empty() ? 0 : known[in.byte() % known.size()]; };
    // The rooms are told first, while the checker still lists the connection, and then every trace
    // of it goes, so no later event can pick it.
    auto gone = [&](ConnectionId id) {
        rooms.closed(id, now);
        checker.open.erase(id);
        checker.closing.erase(id);
        checker.polls.erase(id);
        std::erase(known, id);
    };

    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        switch (op % 8) {
            case 0: {
                // The id is used up even when the rooms refuse the connection, so no id comes
                // twice. It enters open only after an admission.
                const ConnectionId id = next++;
                if (rooms.open(id, "10.0.0." + std::to_string(in.byte() % 3), now) == Admission::Admitted) {
                    checker.open.insert(id);
                    known.push_back(id);
                }
                break;
            }
            case 1:
                if (const ConnectionId id = pick()) gone(id);
                break;
            case 2:
                // Time moves on by 0 to 63.75 in steps of a quarter, and never back.
                now += static_cast<double>(in.byte()) * 0.25;
                rooms.tick(now);
                break;
            case 3:
                if (const ConnectionId id = pick()) rooms.receive(id, in.bytes(64), now, (op & 0x80) == 0);
                break;
            case 4: {
                const ConnectionId id = pick();
                const std::uint8_t kind = in.byte();
                const std::uint16_t protocol = (kind & 0x80) ? 0 : online::kRoomProtocol;
                // This refers into checker.codes, which a Seated sent during receive() may grow
                // and move, so it must not be used after that call.
                const std::string& code = checker.codes[in.byte() % checker.codes.size()];
                online::RoomMessage message = online::Alive{};
                switch (kind % 4) {
                    case 0: message = online::MakeRoom{protocol, "fuzz", in.number()}; break;
                    case 1:
                        message = online::JoinRoom{protocol, "fuzz", code,
                                                   (kind & 0x10) ? online::Role::Watcher : online::Role::Guest};
                        break;
                    case 2:
                        message = online::Rejoin{protocol, code, checker.tokens[in.byte() % checker.tokens.size()],
                                                 in.number(),
                                                 (kind & 0x10) ? std::optional<std::uint64_t>(in.number()) : std::nullopt, std::nullopt};
                        break;
                    // Without bit 0x20 the message stays the Alive it began as.
                    default:
                        if (kind & 0x20) message = online::Leave{};
                        break;
                }
                if (id) rooms.receive(id, online::encode(message), now);
                break;
            }
            case 5: {
                const ConnectionId id = pick();
                const std::uint8_t kind = in.byte();
                // A maker's message normally starts at the poll the checker expects next; bit 0x80
                // of kind takes any number from the input instead.
                const std::uint64_t at = checker.polls.count(id) ? checker.polls[id] : 0;
                const std::uint64_t near = (kind & 0x80) ? in.number() : at;
                net::Message message = net::Desync{near};
                switch (kind % 5) {
                    case 0: {
                        net::Polls polls{near, {}};
                        for (int runs = 1 + in.byte() % 3; runs > 0; --runs) {
                            RecordedKey run{in.number(), in.bytes(3)};
                            // A run with neither a key nor empty polls is given one empty poll.
                            if (run.key.empty() && run.emptyPollsBefore == 0) run.emptyPollsBefore = 1;
                            polls.polls.push_back(run);
                        }
                        message = polls;
                        break;
                    }
                    case 1: message = net::Check{near, in.number()}; break;
                    case 2: message = net::End{near}; break;
                    case 3: message = net::Key{in.number() % 8, "k"}; break;
                    default: break;
                }
                if (id) {
                    rooms.receive(id, net::encode(message), now);
                    // Moves the maker's place on by what was just sent: from 10, polls counting 5
                    // make the next message start at 15.
                    if (const auto* polls = std::get_if<net::Polls>(&message); polls && checker.polls.count(id)) {
                        checker.polls[id] += net::pollsIn(*polls);
                    }
                }
                break;
            }
            case 6:
                // Of the 32 op values that land here only 0xfe closes everything; the rest do
                // nothing.
                if (op == 0xfe) rooms.closeAll();
                break;
            default:
                // As a server does: what the rooms closed is gone once its close is out.
                for (const ConnectionId id : std::vector<ConnectionId>(checker.closing.begin(), checker.closing.end())) {
                    // The loop walks a copy, since gone() erases from closing.
                    gone(id);
                }
                break;
        }
        if (!rooms.consistent()) broken("the rooms disagree with themselves");
        // Connections the rooms have closed still count on both sides until closed() is called for
        // them.
        if (rooms.connectionCount() != checker.open.size()) broken("the rooms count other connections");
    }
    return 0;
}
