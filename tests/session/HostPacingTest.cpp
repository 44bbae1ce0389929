// The host's end of a game over a link, on a machine with frames: what the game read goes
// out with the frames shown, and a guest's key is read as it comes, not at the next frame;
// the session reads the machine's frame count and asks its passes to wake, and the machine
// calls nothing up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless/HeadlessMachine.h"
#include "platform/ProgramExit.h"
#include "session/GameSession.h"

namespace tarven::net {
namespace {

// A guest that is there from the start and presses its keys at set times of the host's
// clock; what the host sends is kept, with the time it went.
class TimedGuest final : public HostLink {
public:
    TimedGuest(const HeadlessMachine& machine, std::vector<double> keysAt) : machine_(machine), keysAt_(std::move(keysAt)) {}
    void service(int) override {
        while (next_ < keysAt_.size() && machine_.clock() >= keysAt_[next_]) {
            incoming.push_back(Key{next_, "2"});  // Green's cursor down
            ++next_;
        }
    }
    bool connected() const override { return true; }
    bool lost() const override { return false; }
    double quietSeconds() const override { return 0.0; }
    const std::string& peerName() const override { return name_; }
    void countDropped() override {}
    void send(const Message& message) override {
        if (const auto* polls = std::get_if<Polls>(&message)) sent.push_back({*polls, machine_.clock()});
    }
    void flush() override {}
    void close() override {}
    std::string waitingLine() const override { return "waiting"; }
    std::optional<std::uint64_t> takeReturn() override { return std::nullopt; }

    struct Sent {
        Polls polls;
        double at;
    };
    std::vector<Sent> sent;

private:
    const HeadlessMachine& machine_;
    std::vector<double> keysAt_;
    std::uint64_t next_ = 0;
    std::string name_ = "the guest";
};

// Ends the program once the machine's clock has passed `seconds`.
class EndAfter final : public ProgramListener {
public:
    EndAfter(const HeadlessMachine& machine, double seconds) : machine_(machine), seconds_(seconds) {}
    void polling(const GameState&) override {
        if (machine_.clock() >= seconds_) throw ProgramExit{0};
    }

private:
    const HeadlessMachine& machine_;
    double seconds_;
};

struct HostedGame {
    HeadlessMachine machine;
    TimedGuest guest;
    std::uint64_t frames = 0;

    explicit HostedGame(std::vector<double> keysAt) : guest(machine, std::move(keysAt)) {
        machine.recordTones(false);
        EndAfter end(machine, 2.0);
        ProgramObserver observer;
        observer.add(end);
        SessionAsked asked = SessionAsked::host(guest, 7);
        asked.clock = [this] { return machine.clock(); };
        playSession(machine, asked, observer);
        frames = machine.framesShown();
    }
};

TEST(HostPacing, WhatTheGameReadGoesOutEverySecondFrameShown) {
    const HostedGame game({});
    // Every second frame of the two seconds, not every 50 ms (which would be 40 sends).
    EXPECT_NEAR(static_cast<double>(game.guest.sent.size()), static_cast<double>(game.frames) / 2, 3);
    EXPECT_GT(game.frames, 100u);
    std::uint64_t from = 0;
    for (const TimedGuest::Sent& sent : game.guest.sent) {
        EXPECT_EQ(sent.polls.from, from) << "the stream goes out whole and in order";
        for (const RecordedKey& run : sent.polls.polls) from += pollsIn(run);
    }
}

TEST(HostPacing, AGuestsKeyIsReadAsItComesNotAtTheNextFrame) {
    // Keys at points all over a frame's interval, once the shop's opening tones are over
    // (a tone's wait is no pass: it ends when the tone does, key or none).
    std::vector<double> keysAt;
    for (int i = 0; i < 8; ++i) keysAt.push_back(1.0 + 0.1 * i + 0.0037 * i);
    const HostedGame game(keysAt);
    std::vector<double> readAt;
    for (const TimedGuest::Sent& sent : game.guest.sent) {
        for (const RecordedKey& run : sent.polls.polls) {
            if (run.key == "2") readAt.push_back(sent.at);
        }
    }
    ASSERT_EQ(readAt.size(), keysAt.size());
    double slowest = 0.0;
    for (std::size_t i = 0; i < keysAt.size(); ++i) slowest = std::max(slowest, readAt[i] - keysAt[i]);
    // Within two passes of its coming, where the frame's wait would take up to a frame.
    EXPECT_LT(slowest, 2.0 / kPassesPerSecond + 0.003);
}

}  // namespace
}  // namespace tarven::net
