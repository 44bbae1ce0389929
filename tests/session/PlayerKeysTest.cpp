// The players' own keys at the edge of the machine: a game played with rebound keys is
// the game of the default keys, in its recording, its state and its picture, wherever it
// is replayed and whatever the bindings there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "headless/HeadlessMachine.h"
#include "headless/HeadlessReplay.h"
#include "input/Bindings.h"
#include "input/KeyTable.h"
#include "session/GameSession.h"
#include "session/PlayerKeys.h"
#include "platform/ProgramExit.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"

namespace tarven {
namespace {

struct TextSink : RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

// The player's keyboard key for the job of the default key `key` in `phase`.
std::string playersKeyFor(Phase phase, const std::string& key) {
    const std::optional<Command> job = commandFor(phase, key);
    if (!job || key.size() != 1) return key;
    for (const Binding& b : playerBindings().all()) {
        if (b.phase == phase && b.command == *job && b.key.size() == 1) return b.key;
    }
    return key;
}

// A person who plays a kept game again, key for key at the same polls, on a keyboard of
// their own bindings: each recorded key becomes theirs for the same job in the phase.
struct KeptGamePlayer : ProgramListener {
    HeadlessMachine& machine;
    RecordingPolls polls;
    Phase phase = Phase::Shop;
    int rebound = 0;  // keys pressed other than as recorded
    int pollsPast = 0;
    KeptGamePlayer(HeadlessMachine& m, const Recording& kept) : machine(m), polls(kept) {}
    void entered(const ProgramPhase& p) override { phase = p.phase; }
    void polling(const GameState&) override {
        const std::optional<std::string> next = polls.nextPoll();
        // A game that went another way may never end: it is cut off a while after the kept
        // game's end.
        if (!next && ++pollsPast > 1000) throw ProgramExit{3};
        const std::string key = next.value_or("");
        if (key.empty()) return;
        const std::string mine = playersKeyFor(phase, key);
        rebound += !isKey(mine, key.size() == 1 ? key[0] : '\0') && mine != key;
        machine.press(mine);
    }
};

struct Played {
    std::uint64_t polls = 0;
    std::uint64_t digest = 0;
};

Played replayed(const Recording& recording) {
    const ReplayedEnd replayed = replayToEnd(recording);
    return {replayed.end.polls, replayed.digest};
}

Recording parsed(const std::string& text) {
    RecordingReader reader;
    EXPECT_TRUE(reader.feed(text) && reader.close()) << reader.error().value_or("");
    return reader.recording();
}

struct Rebinding {
    std::string_view name, key;
};

// Each kept game to the banner played with one rebinding of a shop, placement, battle or
// banner key: its recording holds the default keys, and replays, with the defaults, to
// the kept game's own end, state and picture.
TEST(PlayerKeys, AGamePlayedWithReboundKeysIsTheGameOfTheDefaultKeys) {
    const Rebinding rebindings[] = {
        {"shop.yellow.down", "k"},   {"shop.green.buy", "0"},      {"placement.yellow.drop", "k"},
        {"placement.green.right", "k"}, {"battle.yellow.fire", "f"}, {"battle.green.up", "7"},
        {"banner.continue", "enter"}};
    for (const char* name : {"whole-game-banner", "yellow-wins-banner"}) {
        const std::string path = std::string(TARVEN_REPLAYS) + "/" + name + ".tarven";
        const RecordingOrError kept = readRecordingFile(path);
        ASSERT_TRUE(kept.recording) << kept.error;
        const Played expected = replayed(*kept.recording);
        int rowsThatMattered = 0;
        for (const Rebinding& r : rebindings) {
            SCOPED_TRACE(std::string(name) + ": " + std::string(r.name) + " = " + std::string(r.key));
            ASSERT_EQ(playerBindings().rebind(r.name, r.key), std::nullopt);
            HeadlessMachine machine;
            machine.recordTones(false);
            KeptGamePlayer person(machine, *kept.recording);
            ProgramObserver observer;
            observer.add(person);
            TextSink sink;
            SessionAsked game = SessionAsked::local(kept.recording->seed);
            game.recording = &sink;
            game.playedAt(machine);
            const GameEnd end = playSession(machine, game, observer);
            playerBindings() = Bindings::defaults();  // the home without the rebinding
            rowsThatMattered += person.rebound > 0;
            EXPECT_EQ(end.status, 0);
            const Played again = replayed(parsed(sink.text));
            EXPECT_EQ(again.polls, expected.polls);
            EXPECT_EQ(again.digest, expected.digest);
        }
        EXPECT_GE(rowsThatMattered, 4) << "the kept game pressed too few of the rebound jobs";
    }
}

// Turned at the machine, phase by phase: a rebound key gives its job's default key, the
// key it replaced gives nothing there, and another phase keeps its own keys.
TEST(PlayerKeys, TurnsEachKeyIntoItsJobsDefaultKeyInThePhaseOnScreen) {
    Bindings player = Bindings::defaults();
    ASSERT_EQ(player.rebind("shop.yellow.down", "k"), std::nullopt);
    ASSERT_EQ(player.rebind("banner.continue", "enter"), std::nullopt);
    ASSERT_EQ(player.rebind("battle.green.fire", "0"), std::nullopt);
    struct Case {
        Phase phase;
        std::string pressed, read;
    };
    const Case cases[] = {
        {Phase::Shop, "k", "x"},         {Phase::Shop, "K", "x"},      {Phase::Shop, "x", ""},
        {Phase::Shop, "w", "w"},         {Phase::Shop, "W", "W"},      {Phase::Shop, "j", ""},
        {Phase::Placement, "x", "x"},    {Phase::Placement, "k", ""},  {Phase::Banner, "\r", " "},
        {Phase::Banner, " ", ""},        {Phase::Aiming, "0", "4"},    {Phase::Aiming, "4", ""},
        {Phase::Flight, "d", ""},        {Phase::Shop, padKey(Side::Green, PadButton::South), padKey(Side::Green, PadButton::South)},
        {Phase::Shop, std::string(1, kEscape), std::string(1, kEscape)},
    };
    HeadlessMachine machine;
    {
        PlayerKeys keys(machine, player);
        for (const Case& c : cases) {
            keys.entered({c.phase, std::nullopt, 0});
            machine.press(c.pressed);
            EXPECT_EQ(machine.pollKey(), c.read) << "'" << c.pressed << "' in phase " << static_cast<int>(c.phase);
        }
    }
    machine.press("k");
    EXPECT_EQ(machine.pollKey(), "k") << "gone with its PlayerKeys";
}

}  // namespace
}  // namespace tarven
