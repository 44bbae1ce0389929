#include "session/NetStages.h"

#include <algorithm>

#include "input/KeyTable.h"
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
constexpr std::uint64_t kFramesPerSend = 2;
// With frames to show, a wait on the network is this short: the frame due is shown on time.
constexpr int kFramedNetworkWaitMs = 2;
// A guest this many polls (half a second) behind the host's stream is catching up: its
// game runs as fast as it can, without tones.
constexpr std::uint64_t kFarBehindPolls = 125;

// What the link has to tell the player, in the program's log.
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

std::uint64_t LinkStage::digestNow() const { return state_ ? stateDigest(*state_) : 0; }

// --- the host ---

HostStage::HostStage(SessionMachine& machine, HostLink& link, StatusLine status, LogLine log, Patience patience,
                     SecondsClock clock)
    : LinkStage(machine),
      link_(link),
      status_(std::move(status)),
      log_(std::move(log)),
      patience_(patience),
      clock_(std::move(clock)),
      resumed_(link.resumedStream()) {}

HostStage::~HostStage() {
    // Unwinding (a closed window, a signal): the guest hears at once rather than by timeout.
    if (link_.connected()) link_.close();
}

std::string HostStage::pass() {
    // Once the game began, a guest's key is read as it comes, not at the next frame.
    std::string key = began_ ? machine_.passOrWake([this] {
        link_.service(0);
        return !link_.incoming.empty();
    })
                             : machine_.pass();
    // What the game read goes out with the frames shown.
    const std::uint64_t shown = machine_.framesShown();
    if (began_ && !catchingUp()) {
        framesUnsent_ += shown - framesSeen_;
        if (framesUnsent_ >= kFramesPerSend) sendPolls();
    }
    framesSeen_ = shown;
    return key;
}

std::string HostStage::poll() {
    if (!began_) waitForGuest();
    if (catchingUp()) return resumedPoll();
    takeIncoming();
    const double now = clock_();
    if (now - lastCheck_ >= kCheckEverySeconds) {
        lastCheck_ = now;
        sendPolls();
        link_.send(Check{read_.polls(), digestNow()});
    }
    const std::string local = pass();
    // What woke the pass is this poll's, not the next's (whose pass would wait for a frame).
    if (!link_.incoming.empty()) takeIncoming();
    std::string key;
    if (!local.empty() && hostMayPress(local)) {
        key = local;
    } else if (!guestKeys_.empty()) {
        key = std::move(guestKeys_.front());
        guestKeys_.pop_front();
    }
    read_.poll(key);
    if (!key.empty() || (!machine_.framed() && clock_() - lastSend_ >= kSendEverySeconds)) sendPolls();
    return key;
}

// What was read of a game taken up again: the game goes that way once more, and none of
// it goes out, for the room has it. The players' keys wait meanwhile.
std::string HostStage::resumedPoll() {
    std::string key = resumed_.nextPoll().value_or(std::string());
    read_.poll(key);
    if (!catchingUp()) {
        for (const RecordedKey& run : read_.take()) sent_.add(run);
        sentPolls_ = read_.polls();
        machine_.setPaced(true);
        lastSend_ = lastCheck_ = clock_();
        // Taken up: the game goes on with the guest (or waits for it, as the link says next).
        status_(playingWith(link_));
    }
    return key;
}

// The polls before a wait go out before it, so that the guest can reach it too.
void HostStage::playTone(float frequencyHz, float ticks) {
    if (catchingUp()) return;  // heard when the game went this way first
    if (began_) sendPolls();
    machine_.platform().playTone(frequencyHz, ticks);
}

void HostStage::pauseOrKey(int seconds) {
    if (catchingUp()) return;
    if (began_) sendPolls();
    machine_.platform().pauseOrKey(seconds);
}

void HostStage::waitForGuest() {
    resumedPolls_ = link_.resumedStream().polls();
    if (catchingUp()) {
        machine_.setPaced(false);
        began_ = true;
        status_({"taking the game up again", true});
        return;
    }
    status_({link_.waitingLine(), true});
    while (!link_.connected()) {
        link_.service(0);
        tellNotes(link_, log_);
        if (const auto why = link_.gone()) stop(*why);
        // A pass on the screen while nobody has joined; only Escape means anything.
        if (pass() == escapeKey()) machine_.platform().endProgram();
    }
    link_.takeReturn();
    began_ = true;
    lastSend_ = lastCheck_ = clock_();
    status_(playingWith(link_));
}

void HostStage::takeIncoming() {
    link_.service(0);
    tellNotes(link_, log_);
    if (link_.distrusted()) stop(link_.gone().value_or(""));
    if (const std::optional<std::uint64_t> holds = link_.takeReturn()) sendFrom(*holds);
    for (Message& message : link_.incoming) {
        if (auto* key = std::get_if<Key>(&message)) {
            if (guestMayPress(key->key)) guestKeys_.push_back(std::move(key->key));
        } else if (const auto* desync = std::get_if<Desync>(&message)) {
            stop("the other player's game went another way at poll " + std::to_string(desync->poll) +
                 "; the game stops here (both machines keep their recordings)");
        }
    }
    link_.incoming.clear();
    if (const auto why = link_.gone()) stop(*why);
    if (!link_.connected() || link_.quietSeconds() >= patience_.quietSeconds) standStill();
}

void HostStage::standStill() {
    int shown = -1;
    while (!link_.connected() || link_.quietSeconds() >= patience_.quietSeconds) {
        const double quiet = link_.quietSeconds();
        if (const auto why = link_.gone()) stop(*why);
        if (quiet >= patience_.graceSeconds) stop("the connection to " + link_.peerName() + " was lost");
        if (static_cast<int>(quiet) != shown) {
            shown = static_cast<int>(quiet);
            status_(waitingLine(link_, quiet));
        }
        // A pass on the screen keeps the window alive; the players' keys mean nothing while
        // the game stands still.
        pass();
        link_.service(machine_.framed() ? kFramedNetworkWaitMs : kNetworkWaitMs);
        tellNotes(link_, log_);
        if (const std::optional<std::uint64_t> holds = link_.takeReturn()) sendFrom(*holds);
    }
    status_(playingWith(link_));
}

void HostStage::sendPolls() {
    if (std::vector<RecordedKey> runs = read_.take(); !runs.empty()) {
        for (const RecordedKey& run : runs) sent_.add(run);
        link_.send(Polls{sentPolls_, std::move(runs)});
        sentPolls_ = read_.polls();
    }
    link_.flush();
    lastSend_ = clock_();
    framesUnsent_ = 0;
}

void HostStage::sendFrom(std::uint64_t holds) {
    for (const RecordedKey& run : read_.take()) sent_.add(run);
    sentPolls_ = read_.polls();
    // A guest that says it holds more than was ever sent is taken to hold nothing.
    for (const Polls& polls : pollsFrom(sent_, holds <= sentPolls_ ? holds : 0)) link_.send(polls);
    // A guest that starts again has none of the checks before.
    link_.send(Check{sentPolls_, digestNow()});
    link_.flush();
    lastSend_ = clock_();
}

void HostStage::finish() {
    sendPolls();
    link_.send(End{read_.polls()});
    link_.close();
}

void HostStage::stop(const std::string& why) { stopGame(link_, status_, log_, why); }

// --- the guest ---

GuestStage::GuestStage(SessionMachine& machine, GuestLink& link, StatusLine status, LogLine log, Patience patience)
    : LinkStage(machine),
      link_(link),
      status_(std::move(status)),
      log_(std::move(log)),
      patience_(patience),
      keysSent_(link.keysTaken()) {  // a guest started again goes on from the host's count
    status_(guestIn(link_));
}

GuestStage::~GuestStage() {
    machine_.setPaced(true);
    if (link_.connected()) link_.close();
}

bool GuestStage::farBehind() const { return arrived_ > handed_ + kFarBehindPolls; }

std::string GuestStage::poll() {
    pass();
    return nextPoll();
}

void GuestStage::pass() {
    machine_.setPaced(false);
    sendOwn(machine_.pass());
}

// Where the game goes on without polls, the machine's pace holds, unless this game is
// behind the host's: then the host went that way already.
void GuestStage::paletteChanging() { machine_.setPaced(!pollWaits()); }

void GuestStage::playTone(float frequencyHz, float ticks) {
    if (machine_.framed() && farBehind()) return;  // catching up: the tones were heard at the host
    machine_.setPaced(true);
    machine_.platform().playTone(frequencyHz, ticks);
}

std::string GuestStage::nextPoll() {
    link_.service(0);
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
            if (!link_.watching()) link_.send(Desync{handed_});
            stop("this game went another way than the host's at poll " + std::to_string(handed_) +
                 "; the game stops here (both machines keep their recordings)");
        }
        checks_.pop_front();
    }
    ++handed_;
    return unread_.nextPoll().value_or(std::string());
}

// The host's pause may have been cut short by a key its player pressed, which this
// machine's pause would not know of: it ends when the host's polls after it are here, or
// at its own length, whichever comes first. So a guest that has fallen behind catches up.
void GuestStage::pauseOrKey(int seconds) {
    if (seconds <= 0) return;
    const double until = steadySeconds() + pauseLength(seconds);
    takeIncoming();
    while (!pollWaits() && !hostEnded_ && steadySeconds() < until) waitingPass();
}

void GuestStage::waitingPass() {
    link_.service(0);
    takeIncoming();
    if (pollWaits()) return;
    // A pass on the screen keeps the window alive, shows the frame due and reads the
    // player's keys; then a wait on the network, which ends as the polls come.
    pass();
    link_.service(machine_.framed() ? kFramedNetworkWaitMs : kNetworkWaitMs);
    takeIncoming();
    if (!pollWaits() && !hostEnded_) watchLink();
}

void GuestStage::resendKeys() {
    for (const Key& key : keysSent_.again(link_.keysTaken())) link_.send(key);
    link_.flush();
}

bool GuestStage::linkQuiet() const {
    return !link_.connected() || link_.quietSeconds() >= patience_.quietSeconds;
}

void GuestStage::watchLink() {
    if (!linkQuiet()) return;
    const double seconds = link_.quietSeconds();
    if (link_.refused()) stop("the host did not take this machine back: " + *link_.refused());
    if (const auto why = link_.gone()) stop(*why);
    if (seconds >= patience_.graceSeconds) stop("the connection to " + link_.peerName() + " was lost");
    if (static_cast<int>(seconds) != waitingShown_) {
        waitingShown_ = static_cast<int>(seconds);
        status_(waitingLine(link_, seconds));
    }
    if (link_.lost()) link_.reconnect(arrived_);
}

void GuestStage::takeIncoming() {
    tellNotes(link_, log_);
    // What such a relay sent is no game to play out, however much of it came.
    if (link_.distrusted()) stop(link_.gone().value_or(""));
    if (link_.takeReturn()) resendKeys();
    if (waitingShown_ >= 0 && !linkQuiet()) {
        waitingShown_ = -1;
        status_(guestIn(link_));
    }
    for (Message& message : link_.incoming) {
        if (const auto* polls = std::get_if<Polls>(&message)) {
            // Repeated after a new connection, or out of order: the checks tell what a
            // loss cost.
            if (polls->from != arrived_) {
                link_.countDropped();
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
    link_.incoming.clear();
}

void GuestStage::sendOwn(const std::string& key) {
    // While the link is quiet the game stands still: a key pressed then is not the game's.
    if (key.empty() || !guestMayPress(key) || waitingShown_ >= 0 || link_.watching()) return;
    link_.send(keysSent_.number(key));
    link_.flush();
}

void GuestStage::finish() { link_.close(); }

void GuestStage::stop(const std::string& why) { stopGame(link_, status_, log_, why); }

}  // namespace tarven::net
