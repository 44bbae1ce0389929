#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerChoice.h"
#include "computer/Dice.h"
#include "computer/Pace.h"
#include "computer/PlacementPlan.h"
#include "input/Bindings.h"
#include "model/GameState.h"
#include "model/Phase.h"

namespace tarven {

struct ComputerStats {
    int shots = 0;
    int shotsThatHit = 0;  // shots that burst at least one enemy unit
    int nearMisses = 0;    // shots that burst none where an aim two steps off or nearer would have
};

// One side played by the computer: at each key poll it looks at the state and the phase,
// as a player at the screen sees them, and says which of its side's keys it presses, if
// any. It never writes the state.
class ComputerPlayer {
public:
    ComputerPlayer(Side side, Strength strength, Pace pace, std::uint64_t seed);

    // At every key poll, before any player is asked for a key. `poll` counts the
    // machine's key polls: the player's clock.
    void look(std::uint64_t poll, const GameState& state, const ProgramPhase& phase);
    // The key the player presses at this poll, if any.
    std::optional<std::string> keyAt(std::uint64_t poll, const GameState& state, const ProgramPhase& phase);

    // Against a person (false): on OK the computer leaves the buy that starts the battle to
    // the person, whose cursor may come to OK only on its way to another row.
    void setStartsBattle(bool starts) { startsBattle_ = starts; }

    Side side() const { return side_; }
    Strength strength() const { return strength_; }
    const ComputerStats& stats() const { return stats_; }

private:
    void begin(std::uint64_t poll, const GameState& state, const ProgramPhase& phase);
    std::optional<Action> wanted(std::uint64_t poll, const GameState& state, Phase stage);
    std::optional<Action> shopAction(const GameState& state);
    std::optional<Action> placementAction(std::uint64_t poll, const GameState& state);
    std::optional<Action> aimAction(const GameState& state) const;
    std::uint64_t earliestFor(Action action) const;
    void pressed(std::uint64_t poll, const GameState& state, Action action);
    int enemyUnitsAlive(const GameState& state) const;

    Side side_;
    Strength strength_;
    Pace pace_;
    Dice dice_;
    ComputerStats stats_;

    bool startsBattle_ = true;

    std::optional<ProgramPhase> seen_;
    std::uint64_t quietUntil_ = 0;  // thinking: no key before this poll
    std::optional<Action> lastAction_;
    std::uint64_t lastKeyAt_ = 0;

    std::vector<ShopItem> shopping_;
    std::vector<PlacedUnit> placing_;
    int movingUnit_ = -1;
    int aimTarget_ = 0;
    std::optional<int> enemyUnitsAtFire_;
};

}  // namespace tarven
