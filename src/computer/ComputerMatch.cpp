/*
 * Plays one game of computer against computer on a machine without a screen and gathers the
 * winner, the battles and both sides' shot counts. A hook on the inner machine's key polls follows
 * the phase that the computer platform reports, which it knows only because it joins the observer
 * before the run starts.
 */
#include "computer/ComputerMatch.h"

#include "computer/ComputerPlatform.h"
#include "headless/HeadlessPlatform.h"

namespace tarven {

MatchResult playMatch(Strength yellow, Strength green, std::uint64_t seed, std::uint64_t maxPolls) {
    HeadlessPlatform machine(seed);
    machine.recordTones(false);
    ComputerPlatform computer(machine, {{Side::Yellow, yellow}, {Side::Green, green}}, seed, Pace::instant());
    MatchResult result;
    bool placing = false;
    machine.onCall = [&](PlatformCall call) {
        if (call != PlatformCall::PollKey) return;
        const ProgramPhase* phase = computer.phase();
        // With a winner recorded, later polls of the banner press no second Space.
        if (phase && phase->phase == Phase::Banner && !result.winner) {
            result.winner = phase->side;
            machine.press(" ");
        }
        const bool nowPlacing = phase && phase->phase == Phase::Placement;
        // Counts only the step into placement, so two sides placing back to back make one battle,
        // not two.
        if (nowPlacing && !placing) ++result.battles;
        placing = nowPlacing;
        if (machine.polls() >= maxPolls) machine.endWhenScriptDone(true);
    };
    ProgramObserver observer;
    observer.add(computer);
    runHeadless(computer, observer);
    result.yellow = computer.player(Side::Yellow)->stats();
    result.green = computer.player(Side::Green)->stats();
    return result;
}

}  // namespace tarven
