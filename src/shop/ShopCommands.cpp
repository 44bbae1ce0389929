/*
 * Runs one shop visit as a polling loop. Each pass draws the board, reads at most one key, acts on
 * the side that key belongs to, then shimmers the palette and draws the ready labels. The sides
 * share the loop but keep separate money, cursor and shown price in GameState. Erasing depends on
 * order: a bar is painted out at its old height before the value behind it changes.
 */
#include "shop/ShopCommands.h"

#include <algorithm>

#include "drawing/Backdrop.h"
#include "input/Bindings.h"
#include "shop/ShopBoard.h"

namespace tarven {

namespace {

void enterShop(Platform& platform, GameState& state) {
    platform.clearScreen();
    drawBackdrop(platform);
    for (Side side : kSides) {
        float& money = state.side(side).money;
        if (money > kMoneyCap) money = kMoneyCap;
    }
    drawShopFrame(platform);
}

// The price bar drawn at the start of this pass goes; the next pass draws the new one.
void moveCursor(Platform& platform, GameState& state, Side side, float step) {
    SideState& s = state.side(side);
    // The cursor stops at the ends instead of wrapping: Up on row 1 stays on row 1.
    s.shopRow = std::clamp(s.shopRow + step, 1.0f, static_cast<float>(kShopRows));
    fillBar(platform, shopLayout(side).priceBarLeft, s.shownPrice, 0);
}

// Takes the item under the cursor if the side has room for it; returns whether it did.
bool takeItem(SideState& side) {
    auto addUnit = [&side](UnitSize size) {
        if (side.stockOf(size) >= static_cast<float>(kMaxStock)) return false;
        side.stockOf(size) += 1.0f;
        return true;
    };
    // Upgrades are flags held as floats, so a second purchase is refused and costs nothing.
    auto addUpgrade = [](float& flag) {
        if (flag >= 1.0f) return false;
        flag = 1.0f;
        return true;
    };
    switch (shopItemAtRow(side.shopRow).item) {
        case ShopItem::Large: return addUnit(UnitSize::Large);
        case ShopItem::Medium: return addUnit(UnitSize::Medium);
        case ShopItem::Small: return addUnit(UnitSize::Small);
        case ShopItem::Tiny: return addUnit(UnitSize::Tiny);
        case ShopItem::SteadyAim: return addUpgrade(side.hasSteadyAim);
        case ShopItem::HeavyShell: return addUpgrade(side.hasHeavyShell);
        case ShopItem::Ready: break;
    }
    return false;
}

// Exact comparison works because cursors start at 1 and move by whole steps; Ready's enum value
// has to equal its row number.
bool bothOnReady(const GameState& state) {
    constexpr auto kReady = static_cast<float>(ShopItem::Ready);
    return state.side(Side::Yellow).shopRow == kReady && state.side(Side::Green).shopRow == kReady;
}

// A side's buy key. Returns true when it starts the battle.
bool buyAtCursor(Platform& platform, GameState& state, Side side) {
    platform.playTone(1700.0f, 0.5f);
    platform.playTone(1000.0f, 0.5f);
    // Tested before the money, so a side with too little left can still start the battle. The
    // tones have sounded by now, even for a purchase that is refused.
    if (bothOnReady(state)) return true;
    SideState& s = state.side(side);
    if (s.money < s.shownPrice) return false;
    // With 50 in hand and a price of 20, the bar is cleared at height 50 before the money drops to
    // 30; clearing afterwards would leave the top 20 standing.
    fillBar(platform, shopLayout(side).moneyBarLeft, s.money, 0);
    if (takeItem(s)) s.money -= s.shownPrice;
    return false;
}

}  // namespace

void runShop(Platform& platform, GameState& state) {
    enterShop(platform, state);
    for (Side side : kSides) state.side(side).shopRow = 1.0f;
    for (;;) {
        redrawShopBoard(platform, state);
        const std::optional<Command> command = commandFor(Phase::Shop, platform.pollKey());
        bool startBattle = false;
        if (command) {
            switch (command->action) {
                case Action::Up: moveCursor(platform, state, *command->side, -1.0f); break;
                case Action::Down: moveCursor(platform, state, *command->side, 1.0f); break;
                case Action::Buy: startBattle = buyAtCursor(platform, state, *command->side); break;
                case Action::Quit:
                    platform.clearScreen();
                    platform.endProgram();
                default: break;
            }
        }
        if (startBattle) return;
        shimmerPalette(platform);
        drawReadyLabels(platform, state);
    }
}

}  // namespace tarven
