#include "replay/ReplayControl.h"

#include <algorithm>
#include <cmath>

#include "menu/GameStatus.h"
#include "menu/KeptGameList.h"
#include "menu/MenuOverlay.h"
#include "platform/ProgramExit.h"

namespace tarven {

namespace {

constexpr int kSlowestStep = -2;  // ¼×
constexpr int kFastestStep = 4;   // 16×

// Thrown at the program's poll to end it for a jump back; caught by play().
struct StartAgain {};

// The first mark after `place`, or `otherwise`.
std::uint64_t nextMark(const std::vector<std::uint64_t>& marks, std::uint64_t place, std::uint64_t otherwise) {
    const auto it = std::upper_bound(marks.begin(), marks.end(), place);
    return it == marks.end() ? otherwise : *it;
}

// The last mark before `place`, or the start; a replay a moment past a mark goes back to
// the one before it, as a player pressing back at once expects.
std::uint64_t previousMark(const std::vector<std::uint64_t>& marks, std::uint64_t place) {
    constexpr std::uint64_t kMoment = static_cast<std::uint64_t>(kPassesPerSecond / 2);
    const std::uint64_t before = place > kMoment ? place - kMoment : 0;
    const auto it = std::lower_bound(marks.begin(), marks.end(), before);
    return it == marks.begin() ? 0 : *(it - 1);
}

}  // namespace

ReplayControl::ReplayControl(const Recording& recording, ReplayMarks marks, FramebufferPlatform& machine)
    : recording_(recording), marks_(std::move(marks)), machine_(machine) {}

GameEnd ReplayControl::play(bool escapeEnds, ProgramObserver& observer) {
    for (;;) {
        const ReplaySnapshot* from = from_;
        seek(from ? from->place : 0);
        restart_ = false;
        machine_.setSkipping(target_ > place_);
        SessionAsked asked = SessionAsked::replay(*this, recording_.seed, escapeEnds);
        GameSession session(machine_, asked, observer);
        GameEnd end;
        try {
            if (from) {
                machine_.restoreScreen(from->screen);
                session.setRandom(from->random);
                resumeProgram(session, observer, from->resume);
            }
            runProgram(session, observer);
        } catch (const StartAgain&) {
            continue;
        } catch (const ProgramExit& exit) {
            end.status = exit.status;
        }
        machine_.setSkipping(false);
        end.polls = place_;
        end.replay = session.replayEnd();
        return end;
    }
}

void ReplayControl::seek(std::uint64_t place) {
    place_ = place;
    nextRun_ = 0;
    readInRun_ = 0;
    for (; nextRun_ < recording_.keys.size() && place >= recording_.keys[nextRun_].emptyPollsBefore + 1; ++nextRun_) {
        place -= recording_.keys[nextRun_].emptyPollsBefore + 1;
    }
    readInRun_ = place;
}

std::optional<std::string> ReplayControl::nextPoll() {
    if (restart_) throw StartAgain{};
    std::optional<std::string> key;
    if (nextRun_ < recording_.keys.size()) {
        const RecordedKey& run = recording_.keys[nextRun_];
        if (readInRun_ < run.emptyPollsBefore) {
            ++readInRun_;
            key.emplace();
        } else {
            key = run.key;
            ++nextRun_;
            readInRun_ = 0;
        }
    } else if (readInRun_ < recording_.emptyPollsAfter) {
        ++readInRun_;
        key.emplace();
    }
    if (key) ++place_;
    if (place_ >= target_ && machine_.skipping()) {
        machine_.setSkipping(false);
        tell();
    } else if (!machine_.skipping() && place_ % static_cast<std::uint64_t>(kPassesPerSecond) == 0) {
        tell();  // the second shown
    }
    return key;
}

void ReplayControl::setTarget(std::uint64_t polls) {
    // The last poll is the one that ends the game: a jump lands before it, on the picture.
    const std::uint64_t last = marks_.polls > 0 ? marks_.polls - 1 : 0;
    target_ = std::min(polls, last);
    const ReplaySnapshot* from = marks_.snapshotFor(target_);
    const std::uint64_t fromPlace = from ? from->place : 0;
    // Taken up at the snapshot, unless the game is nearer already; the program runs on to
    // its next poll to end there, without waiting for it.
    restart_ = target_ < place_ || fromPlace > place_;
    if (restart_) from_ = from;
    machine_.setSkipping(target_ != place_);
    tell();
}

void ReplayControl::jumpTo(std::uint64_t polls) { setTarget(polls); }

void ReplayControl::jumpToFraction(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    setTarget(static_cast<std::uint64_t>(std::llround(clamped * static_cast<double>(marks_.polls))));
}

void ReplayControl::press(ReplayKey key) {
    // Where the replay is bound for counts, so that a key pressed twice goes two marks on.
    const std::uint64_t from = jumping() ? target_ : place_;
    switch (key) {
        case ReplayKey::PauseResume: paused_ = !paused_; break;
        case ReplayKey::Faster: speedStep_ = std::min(speedStep_ + 1, kFastestStep); break;
        case ReplayKey::Slower: speedStep_ = std::max(speedStep_ - 1, kSlowestStep); break;
        case ReplayKey::NextShot: setTarget(nextMark(marks_.shots, from, from)); break;
        case ReplayKey::PreviousShot: setTarget(previousMark(marks_.shots, from)); break;
        case ReplayKey::NextShop: setTarget(nextMark(marks_.shops, from, from)); break;
        case ReplayKey::PreviousShop: setTarget(previousMark(marks_.shops, from)); break;
        case ReplayKey::Start: setTarget(0); break;
        case ReplayKey::End:
            // The end is the banner's picture, held there to be seen.
            setTarget(marks_.polls);
            paused_ = true;
            break;
    }
    machine_.setSpeed(speed());
    tell();
}

double ReplayControl::speed() const { return std::ldexp(1.0, speedStep_); }

ReplayTimeline ReplayControl::timeline() const {
    ReplayTimeline line;
    const double whole = std::max<double>(1.0, static_cast<double>(marks_.polls));
    line.at = static_cast<double>(jumping() ? target_ : place_) / whole;
    for (std::uint64_t shop : marks_.shops) line.shops.push_back(static_cast<double>(shop) / whole);
    return line;
}

std::string ReplayControl::words() const {
    std::string text = "replay " + playLength(jumping() ? target_ : place_) + " of " + playLength(marks_.polls);
    if (speedStep_ != 0) {
        text += ", ";
        text += speedStep_ == -2 ? "1/4" : speedStep_ == -1 ? "1/2" : std::to_string(1 << speedStep_);
        text += "x";
    }
    if (paused_) text += ", paused";
    return text;
}

void ReplayControl::tell() {
    std::string now = words();
    if (now == lastWords_) return;
    lastWords_ = std::move(now);
    if (told_) told_(lastWords_);
}

GameEnd watchReplay(const Recording& recording, FramebufferPlatform& machine,
                    const std::function<void(ReplayScrubber*)>& scrubbedBy, GameStatus& status, MenuOverlay& menu,
                    ProgramObserver& observer) {
    ReplayControl control(recording, markReplay(recording), machine);
    control.onWords([&status](const std::string& words) { status.showReplay(words); });
    status.showReplay(control.words());
    scrubbedBy(&control);
    menu.setReplay(true);
    // However the replay ends, even by an exception, the machine and the menu forget it.
    struct Done {
        const std::function<void(ReplayScrubber*)>& scrubbedBy;
        MenuOverlay& menu;
        ~Done() {
            scrubbedBy(nullptr);
            menu.setReplay(false);
        }
    } done{scrubbedBy, menu};
    return control.play(true, observer);
}

}  // namespace tarven
