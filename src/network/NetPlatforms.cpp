#include "network/NetPlatforms.h"

#include <cstdio>

#include "input/Bindings.h"
#include "input/KeyTable.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "recording/GameDigest.h"

namespace tarven::net {

namespace {

// A key goes out at once; a run of polls without one, this often.
constexpr double kSendEverySeconds = 0.05;
constexpr double kCheckEverySeconds = 2.0;
constexpr int kNetworkWaitMs = 10;

// What the session has to tell the player, on stderr.
void tellNotes(Session& session) {
    for (const std::string& note : session.notes) std::fprintf(stderr, "tarven: %s\n", note.c_str());
    session.notes.clear();
}

// Ends the program on this machine with one line; the other machine hears of it at once.
[[noreturn]] void stopGame(Session& session, const StatusLine& status, const std::string& why) {
    std::fprintf(stderr, "tarven: %s\n", why.c_str());
    status(why);
    session.close();
    throw ProgramExit{1};
}

std::uint64_t digestOf(const GameState* state) { return state ? stateDigest(*state) : 0; }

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

HostPlatform::HostPlatform(Platform& inner, HostSession& session, StatusLine status, SecondsClock clock)
    : ForwardingPlatform(inner), session_(session), status_(std::move(status)), clock_(std::move(clock)) {}

HostPlatform::~HostPlatform() {
    // Unwinding (a closed window, a signal): the guest hears at once rather than by timeout.
    if (session_.connected()) session_.close();
}

std::string HostPlatform::pollKey() {
    if (!began_) waitForGuest();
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
    if (!key.empty() || clock_() - lastSend_ >= kSendEverySeconds) sendPolls();
    return key;
}

// The polls before a wait go out before it, so that the guest can reach it too.
void HostPlatform::playTone(float frequencyHz, float ticks) {
    if (began_) sendPolls();
    ForwardingPlatform::playTone(frequencyHz, ticks);
}

void HostPlatform::pauseOrKey(int seconds) {
    if (began_) sendPolls();
    ForwardingPlatform::pauseOrKey(seconds);
}

void HostPlatform::waitForGuest() {
    status_("waiting for a player on port " + std::to_string(session_.port()));
    while (!session_.connected()) {
        session_.service(0);
        tellNotes(session_);
        // A pass on the screen while nobody has joined; only Escape means anything.
        if (ForwardingPlatform::pollKey() == escapeKey()) inner().endProgram();
    }
    began_ = true;
    lastSend_ = lastCheck_ = clock_();
    status_("playing with " + session_.peerName());
}

void HostPlatform::takeIncoming() {
    session_.service(0);
    tellNotes(session_);
    for (Message& message : session_.incoming) {
        if (auto* key = std::get_if<Key>(&message)) {
            if (guestMayPress(key->key)) guestKeys_.push_back(std::move(key->key));
        } else if (const auto* desync = std::get_if<Desync>(&message)) {
            stop("the other player's game went another way at poll " + std::to_string(desync->poll) +
                 "; the game stops here (both machines keep their recordings)");
        }
    }
    session_.incoming.clear();
    if (session_.lost()) stop("the connection to " + session_.peerName() + " was lost");
}

void HostPlatform::sendPolls() {
    if (std::vector<RecordedKey> runs = read_.take(); !runs.empty()) session_.send(Polls{batch_++, std::move(runs)});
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

void HostPlatform::stop(const std::string& why) { stopGame(session_, status_, why); }

// --- the guest ---

GuestPlatform::GuestPlatform(Platform& inner, GuestSession& session, StatusLine status)
    : ForwardingPlatform(inner), session_(session), status_(std::move(status)) {
    status_("playing with " + session_.peerName());
}

GuestPlatform::~GuestPlatform() {
    if (session_.connected()) session_.close();
}

std::string GuestPlatform::pollKey() {
    std::string key = ForwardingPlatform::pollKey();
    sendOwn(key);
    return key;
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
            session_.send(Desync{handed_});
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
    // Waiting on the network first costs the game's pace nothing: the passes it held up
    // run back to back once the polls are here, as far as the pacing makes up lost time.
    session_.service(kNetworkWaitMs);
    takeIncoming();
    if (pollWaits()) return;
    // Still nothing: a pass on the screen keeps the window alive and reads the player's keys.
    GuestPlatform::pollKey();
}

void GuestPlatform::takeIncoming() {
    tellNotes(session_);
    for (Message& message : session_.incoming) {
        if (const auto* polls = std::get_if<Polls>(&message)) {
            if (polls->batch != nextBatch_) {  // out of order: the checks will tell what it cost
                session_.countDropped();
                continue;
            }
            ++nextBatch_;
            for (const RecordedKey& run : polls->polls) {
                stream_.add(run);
                arrived_ += run.emptyPollsBefore + (run.key.empty() ? 0 : 1);
            }
        } else if (const auto* check = std::get_if<Check>(&message)) {
            checks_.push_back(*check);
        } else if (std::holds_alternative<End>(message)) {
            hostEnded_ = true;
        } else if (const auto* desync = std::get_if<Desync>(&message)) {
            stop("the host's game went another way at poll " + std::to_string(desync->poll) +
                 "; the game stops here (both machines keep their recordings)");
        }
    }
    session_.incoming.clear();
    if (session_.lost() && !pollWaits() && !hostEnded_) stop("the connection to " + session_.peerName() + " was lost");
}

void GuestPlatform::sendOwn(const std::string& key) {
    if (key.empty() || !guestMayPress(key)) return;
    session_.send(Key{key});
    session_.flush();
}

std::uint64_t GuestPlatform::digestNow() const { return digestOf(state_); }

void GuestPlatform::endProgram() {
    session_.close();
    ForwardingPlatform::endProgram();
}

void GuestPlatform::stop(const std::string& why) { stopGame(session_, status_, why); }

}  // namespace tarven::net
