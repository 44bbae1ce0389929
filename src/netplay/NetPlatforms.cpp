#include "netplay/NetPlatforms.h"

#include <algorithm>

#include "input/Bindings.h"
#include "input/KeyTable.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "recording/GameDigest.h"
#include "stream/StreamCuts.h"

namespace tarven::net {

namespace {

// A key goes out at once; the polls without one with the frames shown (below), or, with no
// frames at hand, this often.
constexpr double kSendEverySeconds = 0.05;
constexpr double kCheckEverySeconds = 2.0;
constexpr int kNetworkWaitMs = 10;
// What the game read goes out every this many frames shown: each frame's own would double
// the packets each way (ENet acknowledges each), for a guest's picture that moves more
// smoothly while nobody presses a key; keys go out at once either way.
constexpr int kFramesPerSend = 2;
// With frames to show, a wait on the network is this short: the frame due is shown on time.
constexpr int kFramedNetworkWaitMs = 2;
// A guest this many polls (half a second) behind the host's stream is catching up: its
// game runs as fast as it can, without tones.
constexpr std::uint64_t kFarBehindPolls = 125;

// What the session has to tell the player, in the program's log.
void tellNotes(Link& session, const LogLine& log) {
    if (log) {
        for (const std::string& note : session.notes) log(note);
    }
    session.notes.clear();
}

// Ends the program on this machine with one line; the other machine hears of it at once.
// A game the other player left on purpose ends as a finished one.
[[noreturn]] void stopGame(Link& session, const StatusLine& status, const LogLine& log, const std::string& why) {
    if (log) log(why);
    status({why, true});
    session.close();
    throw ProgramExit{session.otherLeft() ? 0 : 1};
}

std::uint64_t digestOf(const GameState* state) { return state ? stateDigest(*state) : 0; }

Status waitingLine(const Link& link, double quietSeconds) {
    const std::string seconds = " (" + std::to_string(static_cast<int>(quietSeconds)) + " s)";
    if (link.relayUnreachable()) return {"cannot reach the relay, trying again" + seconds, true};
    return {"waiting for the other player" + seconds, true};
}

Status playingWith(const Link& session) { return {"playing with " + session.peerName(), false}; }

// A guest in the game; a watcher plays with nobody.
Status guestIn(const GuestLink& session) {
    return session.watching() ? Status{"watching " + session.peerName(), false} : playingWith(session);
}

}  // namespace

bool hostMayPress(const std::string& key) {
    const KeyOwners owners = ownersOf(key);
    return !owners.green || owners.yellow || owners.neither;
}

bool guestMayPress(const std::string& key) {
    const KeyOwners owners = ownersOf(key);
    return owners.green || owners.neither;
}

// --- the host ---

HostPlatform::HostPlatform(Platform& inner, HostLink& session, StatusLine status, FramebufferPlatform* frames,
                           Patience patience, SecondsClock clock)
    : ForwardingPlatform(inner),
      session_(session),
      status_(std::move(status)),
      frames_(frames),
      patience_(patience),
      clock_(std::move(clock)),
      resumed_(session.resumedStream()) {
    if (frames_) {
        frames_->onFrameShown([this] {
            if (began_ && !catchingUp() && ++framesUnsent_ >= kFramesPerSend) sendPolls();
        });
        // A guest's key is read as it comes, not at the next frame.
        frames_->wakeWhen([this] {
            if (!began_) return false;
            session_.service(0);
            return !session_.incoming.empty();
        });
    }
}

HostPlatform::~HostPlatform() {
    if (frames_) {
        frames_->onFrameShown({});
        frames_->wakeWhen({});
    }
    // Unwinding (a closed window, a signal): the guest hears at once rather than by timeout.
    if (session_.connected()) session_.close();
}

std::string HostPlatform::pollKey() {
    if (!began_) waitForGuest();
    if (catchingUp()) return resumedPoll();
    takeIncoming();
    const double now = clock_();
    if (now - lastCheck_ >= kCheckEverySeconds) {
        lastCheck_ = now;
        sendPolls();
        session_.send(Check{read_.polls(), digestNow()});
    }
    const std::string local = ForwardingPlatform::pollKey();
    std::string key;
    if (!local.empty() && hostMayPress(local)) {
        key = local;
    } else if (!guestKeys_.empty()) {
        key = std::move(guestKeys_.front());
        guestKeys_.pop_front();
    }
    read_.poll(key);
    if (!key.empty() || (!frames_ && clock_() - lastSend_ >= kSendEverySeconds)) sendPolls();
    return key;
}

// What was read of a game taken up again: the game goes that way once more, and none of
// it goes out, for the room has it. The players' keys wait meanwhile.
std::string HostPlatform::resumedPoll() {
    std::string key = resumed_.nextPoll().value_or(std::string());
    read_.poll(key);
    if (!catchingUp()) {
        for (const RecordedKey& run : read_.take()) sent_.add(run);
        sentPolls_ = read_.polls();
        if (frames_) frames_->setPaced(true);
        lastSend_ = lastCheck_ = clock_();
        // Taken up: the game goes on with the guest (or waits for it, as the link says next).
        status_(playingWith(session_));
    }
    return key;
}

// The polls before a wait go out before it, so that the guest can reach it too.
void HostPlatform::playTone(float frequencyHz, float ticks) {
    if (catchingUp()) return;  // heard when the game went this way first
    if (began_) sendPolls();
    ForwardingPlatform::playTone(frequencyHz, ticks);
}

void HostPlatform::pauseOrKey(int seconds) {
    if (catchingUp()) return;
    if (began_) sendPolls();
    ForwardingPlatform::pauseOrKey(seconds);
}

void HostPlatform::waitForGuest() {
    resumedPolls_ = session_.resumedStream().polls();
    if (catchingUp()) {
        if (frames_) frames_->setPaced(false);
        began_ = true;
        status_({"taking the game up again", true});
        return;
    }
    status_({session_.waitingLine(), true});
    while (!session_.connected()) {
        session_.service(0);
        tellNotes(session_, log_);
        if (const auto why = session_.gone()) stop(*why);
        // A pass on the screen while nobody has joined; only Escape means anything.
        if (ForwardingPlatform::pollKey() == escapeKey()) inner().endProgram();
    }
    session_.takeReturn();
    began_ = true;
    lastSend_ = lastCheck_ = clock_();
    status_(playingWith(session_));
}

void HostPlatform::takeIncoming() {
    session_.service(0);
    tellNotes(session_, log_);
    if (session_.distrusted()) stop(session_.gone().value_or(""));
    if (const std::optional<std::uint64_t> holds = session_.takeReturn()) sendFrom(*holds);
    for (Message& message : session_.incoming) {
        if (auto* key = std::get_if<Key>(&message)) {
            if (guestMayPress(key->key)) guestKeys_.push_back(std::move(key->key));
        } else if (const auto* desync = std::get_if<Desync>(&message)) {
            stop("the other player's game went another way at poll " + std::to_string(desync->poll) +
                 "; the game stops here (both machines keep their recordings)");
        }
    }
    session_.incoming.clear();
    if (const auto why = session_.gone()) stop(*why);
    if (!session_.connected() || session_.quietSeconds() >= patience_.quietSeconds) standStill();
}

void HostPlatform::standStill() {
    int shown = -1;
    while (!session_.connected() || session_.quietSeconds() >= patience_.quietSeconds) {
        const double quiet = session_.quietSeconds();
        if (const auto why = session_.gone()) stop(*why);
        if (quiet >= patience_.graceSeconds) stop("the connection to " + session_.peerName() + " was lost");
        if (static_cast<int>(quiet) != shown) {
            shown = static_cast<int>(quiet);
            status_(waitingLine(session_, quiet));
        }
        // A pass on the screen keeps the window alive; the players' keys mean nothing while
        // the game stands still.
        ForwardingPlatform::pollKey();
        session_.service(frames_ ? kFramedNetworkWaitMs : kNetworkWaitMs);
        tellNotes(session_, log_);
        if (const std::optional<std::uint64_t> holds = session_.takeReturn()) sendFrom(*holds);
    }
    status_(playingWith(session_));
}

void HostPlatform::sendPolls() {
    if (std::vector<RecordedKey> runs = read_.take(); !runs.empty()) {
        for (const RecordedKey& run : runs) sent_.add(run);
        session_.send(Polls{sentPolls_, std::move(runs)});
        sentPolls_ = read_.polls();
    }
    session_.flush();
    lastSend_ = clock_();
    framesUnsent_ = 0;
}

void HostPlatform::sendFrom(std::uint64_t holds) {
    for (const RecordedKey& run : read_.take()) sent_.add(run);
    sentPolls_ = read_.polls();
    // A guest that says it holds more than was ever sent is taken to hold nothing.
    for (const Polls& polls : pollsFrom(sent_, holds <= sentPolls_ ? holds : 0)) session_.send(polls);
    // A guest that starts again has none of the checks before.
    session_.send(Check{sentPolls_, digestNow()});
    session_.flush();
    lastSend_ = clock_();
}

std::uint64_t HostPlatform::digestNow() const { return digestOf(state_); }

void HostPlatform::endProgram() {
    sendPolls();
    session_.send(End{read_.polls()});
    session_.close();
    ForwardingPlatform::endProgram();
}

void HostPlatform::stop(const std::string& why) { stopGame(session_, status_, log_, why); }

// --- the guest ---

GuestPlatform::GuestPlatform(Platform& inner, GuestLink& session, StatusLine status, FramebufferPlatform* frames,
                             Patience patience)
    : ForwardingPlatform(inner),
      session_(session),
      status_(std::move(status)),
      frames_(frames),
      patience_(patience),
      keysSent_(session.keysTaken()) {  // a guest started again goes on from the host's count
    status_(guestIn(session_));
}

GuestPlatform::~GuestPlatform() {
    pace(true);
    if (session_.connected()) session_.close();
}

void GuestPlatform::pace(bool paced) {
    if (frames_) frames_->setPaced(paced);
}

bool GuestPlatform::farBehind() const { return arrived_ > handed_ + kFarBehindPolls; }

// A pass between polls waits for nothing: the game's pace is the host's stream.
std::string GuestPlatform::pollKey() {
    pace(false);
    std::string key = ForwardingPlatform::pollKey();
    sendOwn(key);
    return key;
}

// Where the game goes on without polls, the machine's pace holds, unless this game is
// behind the host's: then the host went that way already.
void GuestPlatform::setPaletteEntry(int index, int colourValue) {
    pace(!pollWaits());
    ForwardingPlatform::setPaletteEntry(index, colourValue);
}

void GuestPlatform::playTone(float frequencyHz, float ticks) {
    if (frames_ && farBehind()) return;  // catching up: the tones were heard at the host
    pace(true);
    ForwardingPlatform::playTone(frequencyHz, ticks);
}

std::optional<std::string> GuestPlatform::nextPoll() {
    session_.service(0);
    takeIncoming();
    while (!pollWaits()) {
        if (hostEnded_) {
            stop("this game went on past the end of the host's at poll " + std::to_string(handed_) +
                 "; the game stops here (both machines keep their recordings)");
        }
        waitingPass();
    }
    while (!checks_.empty() && checks_.front().poll <= handed_) {
        if (checks_.front().poll == handed_ && checks_.front().digest != digestNow()) {
            if (!session_.watching()) session_.send(Desync{handed_});
            stop("this game went another way than the host's at poll " + std::to_string(handed_) +
                 "; the game stops here (both machines keep their recordings)");
        }
        checks_.pop_front();
    }
    ++handed_;
    return unread_.nextPoll();
}

// The host's pause may have been cut short by a key its player pressed, which this
// machine's pause would not know of: it ends when the host's polls after it are here, or
// at its own length, whichever comes first. So a guest that has fallen behind catches up.
void GuestPlatform::pauseOrKey(int seconds) {
    if (seconds <= 0) return;
    const double until = steadySeconds() + pauseLength(seconds);
    takeIncoming();
    while (!pollWaits() && !hostEnded_ && steadySeconds() < until) waitingPass();
}

void GuestPlatform::waitingPass() {
    session_.service(0);
    takeIncoming();
    if (pollWaits()) return;
    // A pass on the screen keeps the window alive, shows the frame due and reads the
    // player's keys; then a wait on the network, which ends as the polls come.
    GuestPlatform::pollKey();
    session_.service(frames_ ? kFramedNetworkWaitMs : kNetworkWaitMs);
    takeIncoming();
    if (!pollWaits() && !hostEnded_) watchLink();
}

void GuestPlatform::resendKeys() {
    for (const Key& key : keysSent_.again(session_.keysTaken())) session_.send(key);
    session_.flush();
}

bool GuestPlatform::linkQuiet() const {
    return !session_.connected() || session_.quietSeconds() >= patience_.quietSeconds;
}

void GuestPlatform::watchLink() {
    if (!linkQuiet()) return;
    const double seconds = session_.quietSeconds();
    if (session_.refused()) stop("the host did not take this machine back: " + *session_.refused());
    if (const auto why = session_.gone()) stop(*why);
    if (seconds >= patience_.graceSeconds) stop("the connection to " + session_.peerName() + " was lost");
    if (static_cast<int>(seconds) != waitingShown_) {
        waitingShown_ = static_cast<int>(seconds);
        status_(waitingLine(session_, seconds));
    }
    if (session_.lost()) session_.reconnect(arrived_);
}

void GuestPlatform::takeIncoming() {
    tellNotes(session_, log_);
    // What such a relay sent is no game to play out, however much of it came.
    if (session_.distrusted()) stop(session_.gone().value_or(""));
    if (session_.takeReturn()) resendKeys();
    if (waitingShown_ >= 0 && !linkQuiet()) {
        waitingShown_ = -1;
        status_(guestIn(session_));
    }
    for (Message& message : session_.incoming) {
        if (const auto* polls = std::get_if<Polls>(&message)) {
            // Repeated after a new connection, or out of order: the checks tell what a
            // loss cost.
            if (polls->from != arrived_) {
                session_.countDropped();
                continue;
            }
            for (const RecordedKey& run : polls->polls) {
                stream_.add(run);
                arrived_ += pollsIn(run);
            }
        } else if (const auto* check = std::get_if<Check>(&message)) {
            if (check->poll >= handed_ && (checks_.empty() || check->poll >= checks_.back().poll)) {
                checks_.push_back(*check);
            }
        } else if (std::holds_alternative<End>(message)) {
            hostEnded_ = true;
        } else if (const auto* desync = std::get_if<Desync>(&message)) {
            stop("the host's game went another way at poll " + std::to_string(desync->poll) +
                 "; the game stops here (both machines keep their recordings)");
        }
    }
    session_.incoming.clear();
}

void GuestPlatform::sendOwn(const std::string& key) {
    // While the link is quiet the game stands still: a key pressed then is not the game's.
    if (key.empty() || !guestMayPress(key) || waitingShown_ >= 0 || session_.watching()) return;
    session_.send(keysSent_.number(key));
    session_.flush();
}

std::uint64_t GuestPlatform::digestNow() const { return digestOf(state_); }

void GuestPlatform::endProgram() {
    session_.close();
    ForwardingPlatform::endProgram();
}

void GuestPlatform::stop(const std::string& why) { stopGame(session_, status_, log_, why); }

}  // namespace tarven::net
