#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "battle/Aiming.h"
#include "battle/ShotFlight.h"
#include "core/BattleResolution.h"
#include "placement/Placement.h"

namespace tarven::test {
namespace {

// What the game is doing while a frame is shown.
enum class Phase { Between, Placement, Aiming, FireSweep, Flight };

// Plays a placement and a few turns the way the phase sequence does, and checks every frame
// the window would show against the state of that moment: the moving unit complete in every
// placement frame, the marker in every aiming frame, the shell in every frame of its flight.
// Frames shown while the fire sweep plays (the marker already erased, the shell not yet
// drawn) must show neither; frames of a column whose hit tests made a burst are left out,
// because the burst's cross and square are drawn over the shell at that column.
class ShownFrames : public testing::Test {
protected:
    struct Placed {
        Side side;
        UnitSize size;
        int slot;
    };

    ScriptedMachine m;
    Phase phase = Phase::Between;
    Side turn = Side::Yellow;
    float burstColumn = -1.0f;
    std::vector<Placed> order;
    std::map<Phase, int> frames;
    int failures = 0;

    void SetUp() override {
        m.platform.onCall = [this](PlatformCall call) {
            if (phase == Phase::Aiming && call == PlatformCall::PlayTone) phase = Phase::FireSweep;
            if (phase == Phase::Flight && call == PlatformCall::DrawLine) burstColumn = m.state.shotX;
        };
        m.platform.onFrame = [this](const Screen& screen) { check(screen); };
    }

    void fail(const testing::AssertionResult& result, const char* what) {
        if (!result && ++failures <= 5) ADD_FAILURE() << what << " frame: " << result.message();
    }

    void check(const Screen& screen) {
        switch (phase) {
            case Phase::Placement:
                for (const Placed& unit : order) {
                    const UnitSlot& slot = m.state.unit(unit.size, unit.slot);
                    if (slot.alive == 1.0f) continue;
                    ++frames[phase];
                    fail(placementGlyphAt(screen, unit.side, unit.size, static_cast<int>(slot.x),
                                          static_cast<int>(slot.y)),
                         "placement");
                    return;
                }
                ADD_FAILURE() << "a placement frame after the last drop";
                return;
            case Phase::Aiming:
                ++frames[phase];
                fail(markerOf(screen, m.state, turn), "aiming");
                return;
            case Phase::FireSweep:
                ++frames[phase];
                fail(markerAt(screen, static_cast<int>(battleProfile(turn).markerX),
                              static_cast<int>(m.state.side(turn).aimY), 0, 0),
                     "fire sweep");
                return;
            case Phase::Flight:
                if (m.state.shotX == burstColumn) return;
                ++frames[phase];
                fail(shellAt(screen, m.state, m.state.side(turn).hasHeavyShell == 1.0f), "flight");
                return;
            case Phase::Between:
                ++frames[phase];
                return;
        }
    }

    void place(std::vector<std::string> keys) {
        m.platform.typeKeys(keys);
        setupBattleField(m.platform, m.state);
        phase = Phase::Placement;
        for (Side side : kSides) placeSideUnits(m.platform, m.state, side);
        phase = Phase::Between;
    }

    void playTurn(Side side, std::vector<std::string> keys) {
        turn = side;
        m.platform.typeKeys(keys);
        phase = Phase::Aiming;
        runAimingTurn(m.platform, m.state, side);
        phase = Phase::Flight;
        burstColumn = -1.0f;
        flyShot(m.platform, m.state, side);
        phase = Phase::Between;
        accountShot(m.platform, m.state, side);
    }
};

TEST_F(ShownFrames, EveryShownFrameIsACompleteState) {
    SideState& yellow = m.state.side(Side::Yellow);
    SideState& green = m.state.side(Side::Green);
    yellow.stock = {};
    green.stock = {};
    yellow.stockOf(UnitSize::Tiny) = 1;
    yellow.stockOf(UnitSize::Large) = 2;
    green.stockOf(UnitSize::Small) = 1;
    green.stockOf(UnitSize::Medium) = 1;
    green.hasHeavyShell = 1.0f;
    yellow.hasSteadyAim = 1.0f;
    order = {{Side::Yellow, UnitSize::Tiny, 1},  {Side::Yellow, UnitSize::Large, 1}, {Side::Yellow, UnitSize::Large, 2},
             {Side::Green, UnitSize::Small, 6}, {Side::Green, UnitSize::Medium, 6}};

    std::vector<std::string> keys;
    append(keys, "a", 10);  // Yellow's Tiny to (50, 85)
    append(keys, "");
    append(keys, "s");
    append(keys, "w", 25);  // a Large to (60, 60), moved there and back a little
    append(keys, "d", 3);
    append(keys, "a", 3);
    append(keys, "s");
    append(keys, "x", 30);  // the other Large to (80, 115)
    append(keys, "d", 20);
    append(keys, "s");
    append(keys, "6", 10);  // Green's Small to (270, 70)
    append(keys, "8", 15);
    append(keys, "5");
    append(keys, "2", 40);  // Green's Medium to (260, 125)
    append(keys, "5");
    place(keys);
    ASSERT_EQ(m.state.unit(UnitSize::Medium, 6).y, 125.0f);

    startBattle(m.platform, m.state);
    std::vector<std::string> aim(20, "");
    // Yellow aims up and down the line, then fires level: its own Tiny at (50, 85) goes first.
    aim.insert(aim.end(), {"w", "w", "q", "", "q", "z", "z", "x", "a", "", "", "d"});
    playTurn(Side::Yellow, aim);
    EXPECT_EQ(m.state.unit(UnitSize::Tiny, 1).alive, 0.0f);
    // Green's HeavyShell aimed at its own start row climbs past the Small at (270, 70) and on
    // across the field.
    playTurn(Side::Green, {"", "", "9", "", "8", "8", "", "", "", "", "", "", "", "", "", "4"});
    // Yellow keeps its aim and fires at once; then Green aims down hard.
    playTurn(Side::Yellow, {"d"});
    playTurn(Side::Green, {"3", "3", "3", "3", "3", "3", "", "", "", "", "", "4"});

    EXPECT_EQ(failures, 0);
    EXPECT_GT(frames[Phase::Placement], 20);
    EXPECT_GT(frames[Phase::Aiming], 5);
    EXPECT_GT(frames[Phase::FireSweep], 0);
    EXPECT_GT(frames[Phase::Flight], 200);
    EXPECT_EQ(m.platform.scriptLeft(), 0u);
}

}  // namespace
}  // namespace tarven::test
