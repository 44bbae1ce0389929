/*
 * Builds and takes apart the addresses by which players reach a room, and gives the game its two
 * ends of a room, the maker's and the guest's or watcher's. Each link owns one RoomConnection,
 * which does the talking to the relay, the retries and the bookkeeping. The static functions open
 * that connection first and wrap it only once the relay has given a seat, so a caller holds either
 * a seated link or none, with the error filled in. After that, service has to be called again and
 * again: messages arrive and dead links are replaced only there.
 */
#include "online/RoomLinks.h"

#include "online/RoomConnection.h"
#include "online/WebSocketUrl.h"

namespace tarven::online {

namespace {

// Sent when a room is made or joined. A watcher that connects again sends the same word, written
// out in RoomConnection::service, so a change here has to be made there too.
constexpr const char* kProgram = "tarven";

}  // namespace

namespace {

// The scheme and the host with its port as `url` writes them: "ws://host:port".
std::string originOf(const std::string& url) { return url.substr(0, url.find_first_of("/?#", url.find("://") + 3)); }

// A page's address read as the WebSocket address of the same host and port.
std::optional<WebSocketUrl> asWebSocket(const std::string& page) {
    if (page.starts_with("https://")) return parseWebSocketUrl("wss://" + page.substr(8));
    if (page.starts_with("http://")) return parseWebSocketUrl("ws://" + page.substr(7));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> playUrl(const std::string& server) {
    const std::optional<WebSocketUrl> url = parseWebSocketUrl(server);
    if (!url || (url->target != "/" && url->target != kPlayPath)) return std::nullopt;
    return originOf(server) + std::string(kPlayPath);
}

bool isPageAddress(const std::string& page) {
    const std::size_t hostAt = page.starts_with("https://") ? 8 : page.starts_with("http://") ? 7 : 0;
    // A '#' is refused because roomLink appends its query at the end, where it would fall into the
    // fragment.
    return hostAt != 0 && page.size() > hostAt && page.find_first_of(" \t\r\n#\"'<>") == std::string::npos &&
           page[hostAt] != '/';
}

std::string serverOf(const std::string& url) {
    if (url.ends_with(kPlayPath)) return url.substr(0, url.size() - kPlayPath.size());
    return url;
}

std::optional<std::string> roomLink(const std::string& url, const std::string& code, bool relayServesPage,
                                    const std::string& page) {
    const std::optional<WebSocketUrl> relay = parseWebSocketUrl(url);
    if (!relay) return std::nullopt;
    if (!page.empty()) {
        // The page's own relay is at its address, as the page finds it.
        const std::optional<WebSocketUrl> pageHost = asWebSocket(page);
        // The scheme counts as well as the host: a "ws" relay on the host of an "https" page is
        // still named in the link. A page that does not parse has the relay named too.
        const bool ownRelay = pageHost && pageHost->secure == relay->secure && pageHost->hostHeader == relay->hostHeader;
        return page + (page.find('?') == std::string::npos ? "?" : "&") + "room=" + code +
               (ownRelay ? "" : "&server=" + serverOf(url));
    }
    if (!relayServesPage) return std::nullopt;
    const std::string origin = originOf(url);
    return std::string(relay->secure ? "https://" : "http://") + origin.substr(origin.find("://") + 3) + "/?room=" + code;
}

// --- the maker ---

RoomHostLink::RoomHostLink(std::unique_ptr<RoomConnection> connection) : connection_(std::move(connection)) {}
// Defined here, where RoomConnection is complete: the header only declares it, and unique_ptr
// needs the whole type to delete it.
RoomHostLink::~RoomHostLink() = default;

std::unique_ptr<RoomHostLink> RoomHostLink::make(ChannelOpener opener, const std::string& url, std::uint64_t seed,
                                                 RoomError& error, RoomTimes times) {
    auto connection = std::make_unique<RoomConnection>(std::move(opener), url, times);
    // Blocks until the relay answers or answerSeconds have passed. The room's code is known only
    // afterwards, from the seat.
    if (!connection->open(RoomMessage(MakeRoom{kRoomProtocol, kProgram, seed}), error)) return nullptr;
    return std::unique_ptr<RoomHostLink>(new RoomHostLink(std::move(connection)));
}

std::unique_ptr<RoomHostLink> RoomHostLink::rejoin(ChannelOpener opener, const Seat& seat, RoomError& error,
                                                   RoomTimes times) {
    auto connection = std::make_unique<RoomConnection>(std::move(opener), seat.url, times);
    // The 0 says this machine holds nothing of the stream yet. The seed is not in the kept seat,
    // so none is sent; it comes back with the relay's answer.
    if (!connection->open(RoomMessage(Rejoin{kRoomProtocol, seat.code, seat.token, 0, std::nullopt, std::nullopt}), error)) return nullptr;
    // The role is the relay's word, not the caller's. Giving up here sends no Leave, which only
    // close does, so the room is not ended by it.
    if (connection->seat().role != Role::Maker) {
        error = {"that seat is not the room's maker's"};
        return nullptr;
    }
    // Wrapped before the stream is collected, because collectStream fills the link's own resumed_.
    // With 500 polls kept, parts from 0 and from 300 are joined until 500 are there; a room with
    // none is done at once.
    std::unique_ptr<RoomHostLink> link(new RoomHostLink(std::move(connection)));
    // The first seat is no return (open takes none): the room's stream is as long as the
    // relay said it kept.
    if (!link->connection_->collectStream(link->connection_->seatedPolls(), link->resumed_, error)) return nullptr;
    return link;
}

const Seat& RoomHostLink::seat() const { return connection_->seat(); }
std::uint64_t RoomHostLink::seed() const { return connection_->seed(); }
// The first call also hands on what came while the seat was being opened.
void RoomHostLink::service(int milliseconds) { connection_->service(milliseconds, incoming); }
bool RoomHostLink::connected() const { return connection_->connected(); }
bool RoomHostLink::lost() const { return false; }  // the link connects again by itself
double RoomHostLink::quietSeconds() const { return connection_->quietSeconds(); }
std::optional<std::string> RoomHostLink::gone() const { return connection_->gone(); }
bool RoomHostLink::distrusted() const { return connection_->distrusted(); }
bool RoomHostLink::relayUnreachable() const { return connection_->relayUnreachable(); }
bool RoomHostLink::otherLeft() const { return connection_->otherLeft(); }
bool RoomHostLink::servesPage() const { return connection_->servesPage(); }
const std::string& RoomHostLink::peerName() const { return connection_->peerName(); }
void RoomHostLink::countDropped() { connection_->countDropped(); }
void RoomHostLink::send(const net::Message& message) { connection_->send(message); }
void RoomHostLink::flush() { connection_->flush(); }
// May block for about a second while the channel closes. Nothing should call service afterwards:
// finding no channel, it would connect again unless the room is gone.
void RoomHostLink::close() { connection_->close(); }
std::string RoomHostLink::waitingLine() const { return "waiting for a player in room " + seat().code; }
std::optional<std::uint64_t> RoomHostLink::takeReturn() { return connection_->takeReturn(); }
const Recording& RoomHostLink::resumedStream() const { return resumed_; }

// --- the guest and the watchers ---

RoomGuestLink::RoomGuestLink(std::unique_ptr<RoomConnection> connection) : connection_(std::move(connection)) {}
RoomGuestLink::~RoomGuestLink() = default;

std::unique_ptr<RoomGuestLink> RoomGuestLink::join(ChannelOpener opener, const std::string& url,
                                                   const std::string& code, Role role, RoomError& error,
                                                   RoomTimes times) {
    auto connection = std::make_unique<RoomConnection>(std::move(opener), url, times);
    if (!connection->open(RoomMessage(JoinRoom{kRoomProtocol, kProgram, code, role}), error)) return nullptr;
    return std::unique_ptr<RoomGuestLink>(new RoomGuestLink(std::move(connection)));
}

std::unique_ptr<RoomGuestLink> RoomGuestLink::rejoin(ChannelOpener opener, const Seat& seat, RoomError& error,
                                                     RoomTimes times) {
    auto connection = std::make_unique<RoomConnection>(std::move(opener), seat.url, times);
    // Unlike the maker's, this stream is not collected here: it reaches the game through service,
    // from poll 0.
    if (!connection->open(RoomMessage(Rejoin{kRoomProtocol, seat.code, seat.token, 0, std::nullopt, std::nullopt}), error)) return nullptr;
    if (connection->seat().role != Role::Guest) {
        error = {"that seat is not the room's guest's"};
        return nullptr;
    }
    return std::unique_ptr<RoomGuestLink>(new RoomGuestLink(std::move(connection)));
}

const Seat& RoomGuestLink::seat() const { return connection_->seat(); }
void RoomGuestLink::service(int milliseconds) { connection_->service(milliseconds, incoming); }
bool RoomGuestLink::connected() const { return connection_->connected(); }
bool RoomGuestLink::lost() const { return false; }  // the link connects again by itself
double RoomGuestLink::quietSeconds() const { return connection_->quietSeconds(); }
std::optional<std::string> RoomGuestLink::gone() const { return connection_->gone(); }
bool RoomGuestLink::distrusted() const { return connection_->distrusted(); }
bool RoomGuestLink::relayUnreachable() const { return connection_->relayUnreachable(); }
bool RoomGuestLink::otherLeft() const { return connection_->otherLeft(); }
bool RoomGuestLink::servesPage() const { return connection_->servesPage(); }
const std::string& RoomGuestLink::peerName() const { return connection_->peerName(); }
void RoomGuestLink::countDropped() { connection_->countDropped(); }
void RoomGuestLink::send(const net::Message& message) { connection_->send(message); }
void RoomGuestLink::flush() { connection_->flush(); }
void RoomGuestLink::close() { connection_->close(); }
std::uint64_t RoomGuestLink::seed() const { return connection_->seed(); }
// The count passed in is not needed, as the connection keeps its own of the polls it has received.
void RoomGuestLink::reconnect(std::uint64_t) {}  // the link connects again by itself
// The count given with the latest seat; it does not grow as keys are sent.
std::uint64_t RoomGuestLink::keysTaken() const { return connection_->keys(); }
// Asking clears it, so one return is reported once.
bool RoomGuestLink::takeReturn() { return connection_->takeReturn().has_value(); }
const std::optional<std::string>& RoomGuestLink::refused() const {
    // Static because the caller gets a reference, which must outlive the call.
    static const std::optional<std::string> never;
    return never;  // a room's seat is kept until the room is gone
}
bool RoomGuestLink::watching() const { return seat().role == Role::Watcher; }

}  // namespace tarven::online
