/*
 * Turns each message into the bytes of one packet and back. encode() writes the kind and then the
 * fields in a fixed order, and decode() reads the same fields in the same order, so the two have
 * to change together. encode() cuts texts to the lengths decode() accepts. decode() gives nothing
 * when a field is bad or bytes are left over, except after a Hello of another version.
 */
#include "stream/NetMessages.h"

#include "stream/WireFormat.h"

namespace tarven::net {

namespace {

// These values are the packets' first bytes, from 1 to 8 in this order: a kind put in the middle
// would renumber those after it.
enum Kind : std::uint8_t { kHello = 1, kWelcome, kRefuse, kPolls, kCheck, kEnd, kKey, kDesync };

// A message must fill its packet exactly; one byte too many and it is refused.
template <typename T>
std::optional<Message> whole(Reader& in, T message) {
    if (!in.atEnd()) return std::nullopt;
    return Message(std::move(message));
}

}  // namespace

std::string encode(const Message& message) {
    struct Encode {
        std::string operator()(const Hello& m) {
            Writer w(kHello);
            w.fixed(m.protocol, 2).text(m.program.substr(0, 32));
            // A Hello of another version stops after the program, which is as far as decode()
            // reads one.
            if (m.protocol == kProtocolVersion) w.text(m.token.substr(0, kTokenLength)).varint(m.holds);
            return w.done();
        }
        std::string operator()(const Welcome& m) {
            return Writer(kWelcome)
                .fixed(m.protocol, 2)
                .fixed(m.seed, 8)
                .text(m.token.substr(0, kTokenLength))
                .varint(m.keys)
                .done();
        }
        std::string operator()(const Refuse& m) {
            return Writer(kRefuse).u8(static_cast<std::uint8_t>(m.why)).fixed(m.protocol, 2).done();
        }
        std::string operator()(const Polls& m) {
            Writer w(kPolls);
            w.varint(m.from);
            // No count is written: the runs go on to the packet's end. The batch is not split
            // here, so the caller keeps it within kLargestMessage, past which decode() gives
            // nothing.
            for (const RecordedKey& p : m.polls) w.varint(p.emptyPollsBefore).text(p.key.substr(0, kLongestKey));
            return w.done();
        }
        std::string operator()(const Check& m) { return Writer(kCheck).varint(m.poll).fixed(m.digest, 8).done(); }
        std::string operator()(const End& m) { return Writer(kEnd).varint(m.polls).done(); }
        std::string operator()(const Key& m) {
            return Writer(kKey).varint(m.number).text(m.key.substr(0, kLongestKey)).done();
        }
        std::string operator()(const Desync& m) { return Writer(kDesync).varint(m.poll).done(); }
    };
    return std::visit(Encode{}, message);
}

std::optional<Message> decode(std::string_view bytes) {
    // The test for empty also makes reading `bytes[0]` below valid.
    if (bytes.empty() || bytes.size() > kLargestMessage) return std::nullopt;
    Reader in(bytes.substr(1));
    switch (static_cast<std::uint8_t>(bytes[0])) {
        case kHello: {
            Hello m;
            if (!in.fixed(m.protocol) || !in.text(m.program, 32)) return std::nullopt;
            // Every version begins so; what another version says after it is its own, and
            // it is refused by its version.
            if (m.protocol != kProtocolVersion) return m;
            if (!in.text(m.token, kTokenLength) || !in.varint(m.holds)) return std::nullopt;
            return whole(in, m);
        }
        case kWelcome: {
            Welcome m;
            if (!in.fixed(m.protocol) || !in.fixed(m.seed) || !in.text(m.token, kTokenLength) || !in.varint(m.keys)) {
                return std::nullopt;
            }
            return whole(in, m);
        }
        case kRefuse: {
            Refuse m;
            std::uint8_t why = 0;
            // Checked before the cast, so that `why` holds only a value the enum names.
            if (!in.u8(why) || (why != 1 && why != 2) || !in.fixed(m.protocol)) return std::nullopt;
            m.why = static_cast<Refuse::Why>(why);
            return whole(in, m);
        }
        case kPolls: {
            Polls m;
            if (!in.varint(m.from)) return std::nullopt;
            while (!in.atEnd()) {
                RecordedKey p;
                if (!in.varint(p.emptyPollsBefore) || !in.text(p.key, kLongestKey)) return std::nullopt;
                // An entry has to stand for at least one poll: 3 with no key is three polls, 0
                // with a key is one, 0 with no key is none and spoils the whole batch.
                if (p.key.empty() && p.emptyPollsBefore == 0) return std::nullopt;
                m.polls.push_back(std::move(p));
            }
            if (m.polls.empty()) return std::nullopt;
            return m;
        }
        case kCheck: {
            Check m;
            if (!in.varint(m.poll) || !in.fixed(m.digest)) return std::nullopt;
            return whole(in, m);
        }
        case kEnd: {
            End m;
            if (!in.varint(m.polls)) return std::nullopt;
            return whole(in, m);
        }
        case kKey: {
            Key m;
            // An empty key means "no key" in a batch of polls, so a message that carries a press
            // may not have one.
            if (!in.varint(m.number) || !in.text(m.key, kLongestKey) || m.key.empty()) return std::nullopt;
            return whole(in, m);
        }
        case kDesync: {
            Desync m;
            if (!in.varint(m.poll)) return std::nullopt;
            return whole(in, m);
        }
        default: return std::nullopt;
    }
}

}  // namespace tarven::net
