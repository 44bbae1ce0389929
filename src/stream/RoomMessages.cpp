/*
 * Turns room messages into bytes and back, and sends network play's messages on to net::encode and
 * net::decode. Each encoder writes its fields in the order in which decodeWire's case for that
 * kind reads them, so the two must change together. Decoding chooses by the first byte, then
 * checks each field's range as it goes, and ends in whole(), so a message is accepted entirely or
 * not at all. The last two functions make text that can be shown to a player.
 */
#include "stream/RoomMessages.h"

#include "stream/WireFormat.h"
#include "stream/RoomCode.h"

namespace tarven::online {

namespace {

// Far from network play's kinds (1 to 8), so that either reader tells the two apart.
enum Kind : std::uint8_t { kMakeRoom = 0x40, kJoinRoom, kRejoin, kSeated, kPresence, kRoomGone, kAlive, kLeave };
// Encoding cuts a longer version to this length, because decoding refuses the whole message when
// the text is longer.
constexpr std::size_t kLongestProgram = 32;

// The last step of each room message's decoding: bytes left over after the last field make the
// message malformed.
template <typename T>
std::optional<WireMessage> whole(net::Reader& in, T message) {
    if (!in.atEnd()) return std::nullopt;
    return WireMessage(RoomMessage(std::move(message)));
}

// The range is checked before the cast, so a Role read here is one of the enum's named values; on
// failure `role` keeps what it had.
bool roleIn(net::Reader& in, Role& role) {
    std::uint8_t value = 0;
    if (!in.u8(value) || value < 1 || value > 3) return false;
    role = static_cast<Role>(value);
    return true;
}

}  // namespace

std::string encode(const RoomMessage& message) {
    using net::Writer;
    // std::visit picks the overload by the message's type, so a type added to RoomMessage without
    // one here does not compile.
    struct Encode {
        std::string operator()(const MakeRoom& m) {
            // The widths given to fixed() must equal the sizes of the fields, since Reader::fixed
            // takes its width from the type it fills.
            return Writer(kMakeRoom).fixed(m.protocol, 2).text(m.program.substr(0, kLongestProgram)).fixed(m.seed, 8).done();
        }
        std::string operator()(const JoinRoom& m) {
            return Writer(kJoinRoom)
                .fixed(m.protocol, 2)
                .text(m.program.substr(0, kLongestProgram))
                .text(m.code.substr(0, kCodeLength))
                .u8(static_cast<std::uint8_t>(m.role))
                .done();
        }
        std::string operator()(const Rejoin& m) {
            // `keys` goes out one higher, which frees 0 to mean that none was said: a next key of
            // 0 is sent as 1, and 5 as 6. The seed has a flag before it instead, as any 64-bit
            // value may be a seed, and its eight bytes are sent even when there is none.
            return Writer(kRejoin)
                .fixed(m.protocol, 2)
                .text(m.code.substr(0, kCodeLength))
                .text(m.token.substr(0, net::kTokenLength))
                .varint(m.holds)
                .varint(m.keys ? *m.keys + 1 : 0)  // 0: none said
                .u8(m.seed ? 1 : 0)
                .fixed(m.seed.value_or(0), 8)
                .done();
        }
        std::string operator()(const Seated& m) {
            return Writer(kSeated)
                .u8(static_cast<std::uint8_t>(m.role))
                .text(m.code.substr(0, kCodeLength))
                .text(m.token.substr(0, net::kTokenLength))
                .fixed(m.seed, 8)
                .varint(m.keys)
                .varint(m.polls)
                .u8(m.page ? 1 : 0)
                .done();
        }
        std::string operator()(const Presence& m) { return Writer(kPresence).u8(m.present ? 1 : 0).done(); }
        std::string operator()(const RoomGone& m) {
            return Writer(kRoomGone).u8(static_cast<std::uint8_t>(m.why)).done();
        }
        std::string operator()(const Alive&) { return Writer(kAlive).done(); }
        std::string operator()(const Leave&) { return Writer(kLeave).done(); }
    };
    return std::visit(Encode{}, message);
}

// A WireMessage that holds no RoomMessage holds a net::Message, so the std::get below finds its
// type.
std::string encode(const WireMessage& message) {
    if (const auto* room = std::get_if<RoomMessage>(&message)) return encode(*room);
    return net::encode(std::get<net::Message>(message));
}

std::optional<WireMessage> decodeWire(std::string_view bytes) {
    // The test for emptiness comes first because the kind is read from bytes[0].
    if (bytes.empty() || bytes.size() > net::kLargestMessage) return std::nullopt;
    const auto kind = static_cast<std::uint8_t>(bytes[0]);
    if (kind < kMakeRoom) {
        if (std::optional<net::Message> message = net::decode(bytes)) return WireMessage(std::move(*message));
        return std::nullopt;
    }
    net::Reader in(bytes.substr(1));
    switch (kind) {
        case kMakeRoom: {
            MakeRoom m;
            if (!in.fixed(m.protocol) || !in.text(m.program, kLongestProgram) || !in.fixed(m.seed)) return std::nullopt;
            return whole(in, m);
        }
        case kJoinRoom: {
            JoinRoom m;
            // roleIn accepts all three roles, so Maker has to be refused separately here.
            if (!in.fixed(m.protocol) || !in.text(m.program, kLongestProgram) || !in.text(m.code, kCodeLength) ||
                !roleIn(in, m.role) || m.role == Role::Maker) {
                return std::nullopt;
            }
            return whole(in, m);
        }
        case kRejoin: {
            Rejoin m;
            std::uint64_t keys = 0;
            std::uint8_t hasSeed = 0;
            std::uint64_t seed = 0;
            // The || chain reads the fields in wire order and stops at the first that fails.
            // varint() also refuses a number above kMostPolls, and a flag other than 0 or 1 is
            // malformed.
            if (!in.fixed(m.protocol) || !in.text(m.code, kCodeLength) || !in.text(m.token, net::kTokenLength) ||
                !in.varint(m.holds) || !in.varint(keys) || !in.u8(hasSeed) || hasSeed > 1 || !in.fixed(seed)) {
                return std::nullopt;
            }
            // Undoes the encoder's shift: 6 becomes key 5, 1 becomes key 0, and 0 leaves `keys`
            // empty.
            if (keys > 0) m.keys = keys - 1;
            // With the flag at 0 the seed's bytes have still been read, so that whole() finds the
            // end, but their value is dropped.
            if (hasSeed == 1) m.seed = seed;
            return whole(in, m);
        }
        case kSeated: {
            Seated m;
            std::uint8_t page = 0;
            if (!roleIn(in, m.role) || !in.text(m.code, kCodeLength) || !in.text(m.token, net::kTokenLength) ||
                !in.fixed(m.seed) || !in.varint(m.keys) || !in.varint(m.polls) || !in.u8(page) || page > 1) {
                return std::nullopt;
            }
            m.page = page == 1;
            return whole(in, m);
        }
        case kPresence: {
            std::uint8_t present = 0;
            if (!in.u8(present) || present > 1) return std::nullopt;
            return whole(in, Presence{present == 1});
        }
        case kRoomGone: {
            std::uint8_t why = 0;
            // These bounds are the first and last values of RoomGone::Why; a reason added to the
            // enum is refused here until the upper one is raised.
            if (!in.u8(why) || why < 1 || why > 9) return std::nullopt;
            return whole(in, RoomGone{static_cast<RoomGone::Why>(why)});
        }
        case kAlive: return whole(in, Alive{});
        case kLeave: return whole(in, Leave{});
        default: return std::nullopt;
    }
}

std::string printableText(std::string_view text) {
    std::string out;
    // Works byte by byte: a line break becomes one '?', and a two-byte UTF-8 character becomes
    // two. Bytes from 0x80 up fail one of the comparisons whether char is signed or not.
    for (const char c : text.substr(0, 200)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

std::string whyInWords(RoomGone::Why why) {
    switch (why) {
        case RoomGone::Why::NoSuchRoom: return "there is no room with that code (it may have ended)";
        case RoomGone::Why::Full: return "that room is full";
        case RoomGone::Why::Ended: return "that room's game has ended";
        case RoomGone::Why::Abandoned: return "the room ended: a player left and did not come back within 60 s";
        case RoomGone::Why::Refused: return "the relay refused the connection (too many, or too fast)";
        case RoomGone::Why::Closing: return "the relay is shutting down";
        case RoomGone::Why::Version: return "the relay speaks another version of online play";
        case RoomGone::Why::BadSeat: return "the relay does not know this seat any more";
        case RoomGone::Why::Left: return "the other player left";
    }
    // Reached only by a value outside the enum's names, since each named reason returns above.
    return "the room is gone";
}

}  // namespace tarven::online
