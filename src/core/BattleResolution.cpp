/*
 * Settles what a shot did to the battle and the game. Units and misses are brought up to date
 * first, then the wipe-out rule reads the units alive and each side's money from the same
 * GameState and chooses between another turn, a new round and a won game. The banner comes last,
 * as it does not return.
 */
#include "core/BattleResolution.h"

#include "drawing/Backdrop.h"
#include "drawing/UnitGlyphs.h"
#include "drawing/Widgets.h"
#include "input/Bindings.h"

namespace tarven {

namespace {

struct BannerLine {
    const char* text;
    int row;
    int column;
};
struct Banner {
    BannerLine winner;
    BannerLine reason;
};
constexpr BannerLine kBannerHeading{"IGRA TARVEN ZAVRSENA", 6, 11};
constexpr Banner kGreenWinsBanner{{" Pobjedio je zeleni igrac", 9, 8}, {"jer je zuti ostao bez para", 10, 8}};
constexpr Banner kYellowWinsBanner{{"  Pobjedio je zuti igrac", 9, 8}, {"jer je zeleni ostao bez para", 10, 7}};

void print(Platform& platform, const BannerLine& line) { platform.printAt(line.row, line.column, line.text); }

}  // namespace

bool accountShot(Platform& platform, GameState& state, Side shooter) {
    redrawUnits(platform, state);
    // shotMissed is added as a number, so the shot must have set it before this call. Both sides
    // add to the one missCount: at 9, a miss of 1 by either side makes 10 and ends the battle.
    state.missCount = state.missCount + state.side(shooter).shotMissed;
    drawMissMeter(platform, state.missCount);
    return state.missCount >= kMissesToEndBattle;
}

WipeOutOutcome resolveWipeOut(GameState& state) {
    const bool yellowOut = !hasAliveUnit(state, Side::Yellow);
    const bool greenOut = !hasAliveUnit(state, Side::Green);
    SideState& yellow = state.side(Side::Yellow);
    SideState& green = state.side(Side::Green);
    // Tested before the losing cases, so that neither side loses when both are wiped out: with 0
    // money each, both go on with 30.
    if (yellowOut && greenOut) {
        green.money += kSurvivorBonus;
        yellow.money += kSurvivorBonus;
        return WipeOutOutcome::RoundEntry;
    }
    // Money is tested before any bonus is paid. Yellow without units loses with 9, but with 10 it
    // can still buy one, so the game goes on and Green gets its 30.
    if (yellowOut && yellow.money < kCheapestUnitPrice) return WipeOutOutcome::GreenWins;
    if (greenOut && green.money < kCheapestUnitPrice) return WipeOutOutcome::YellowWins;
    if (greenOut) {
        yellow.money += kSurvivorBonus;
        return WipeOutOutcome::RoundEntry;
    }
    if (yellowOut) {
        green.money += kSurvivorBonus;
        return WipeOutOutcome::RoundEntry;
    }
    return WipeOutOutcome::NextTurn;
}

void showGameOver(Platform& platform, Side winner) {
    platform.clearScreen();
    drawBackdrop(platform);
    platform.setDrawColor(0);
    platform.fillBox(40, 30, 280, 90);
    platform.setDrawColor(15);
    platform.drawBox(40, 30, 280, 90);
    const Banner& banner = winner == Side::Green ? kGreenWinsBanner : kYellowWinsBanner;
    print(platform, kBannerHeading);
    print(platform, banner.winner);
    print(platform, banner.reason);
    // The loop has no break, because the function is declared noreturn. The palette moves one step
    // after each poll that brings no Continue.
    for (;;) {
        const std::optional<Command> command = commandFor(Phase::Banner, platform.pollKey());
        if (command && command->action == Action::Continue) {
            platform.clearScreen();
            platform.endProgram();
        }
        shimmerPalette(platform);
    }
}

}  // namespace tarven
