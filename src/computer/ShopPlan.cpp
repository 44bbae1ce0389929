/*
 * Plans a shop visit by playing it through on a copy of the side. Each purchase goes through
 * canBuy and then buyOn on that copy, so the next choice sees the money, stock and upgrades left
 * by the last, while the real side stays untouched. The resulting order matters, as the player
 * later buys from the front and tests canBuy again on the live side.
 */
#include "computer/ShopPlan.h"

#include <numeric>

namespace tarven {

namespace {

constexpr float kReserve = 10.0f;  // a Large unit: a side wiped out with this much is not beaten
constexpr int kEnoughUnits = 5;

// Item values start at 1 and the price table at 0.
float priceOf(ShopItem item) { return kShopItems[static_cast<int>(item) - 1].price; }

// Holds while the unit items come first in ShopItem, with Tiny the last of them; sizeOf further
// needs them in the order of UnitSize.
bool isUnit(ShopItem item) { return item <= ShopItem::Tiny; }
UnitSize sizeOf(ShopItem item) { return static_cast<UnitSize>(static_cast<int>(item) - 1); }

// Buys `item` while it leaves `keep` and the side has fewer than `upTo` units.
void buyWhile(SideState& side, std::vector<ShopItem>& plan, ShopItem item, float keep, int upTo) {
    // The reserve is tested against what remains after paying. At a price of 10 with 10 kept, 35
    // falls to 25 and then 15, and a third purchase is refused.
    while (unitCount(side) < upTo && canBuy(side, item) && side.money - priceOf(item) >= keep) {
        buyOn(side, item);
        plan.push_back(item);
    }
}

std::vector<ShopItem> hardPlan(SideState side) {
    std::vector<ShopItem> plan;
    if (canBuy(side, ShopItem::HeavyShell) && side.money - priceOf(ShopItem::HeavyShell) >= kReserve) {
        buyOn(side, ShopItem::HeavyShell);
        plan.push_back(ShopItem::HeavyShell);
    }
    buyWhile(side, plan, ShopItem::Large, kReserve, kEnoughUnits);
    // The limit counts units of every size, so Medium ones fill only the places up to seven that
    // are still free.
    buyWhile(side, plan, ShopItem::Medium, kReserve, kEnoughUnits + 2);
    return plan;
}

std::vector<ShopItem> normalPlan(SideState side, Dice& dice) {
    std::vector<ShopItem> plan;
    // The die is thrown before the money is looked at, so this step always uses one throw.
    if (dice.chance(0.5) && canBuy(side, ShopItem::HeavyShell)) {
        buyOn(side, ShopItem::HeavyShell);
        plan.push_back(ShopItem::HeavyShell);
    }
    while (unitCount(side) < kEnoughUnits) {
        const ShopItem item = dice.chance(0.5) ? ShopItem::Medium : ShopItem::Large;
        if (canBuy(side, item)) {
            buyOn(side, item);
            plan.push_back(item);
        } else if (canBuy(side, ShopItem::Large)) {
            buyOn(side, ShopItem::Large);
            plan.push_back(ShopItem::Large);
        } else {
            break;
        }
    }
    return plan;
}

std::vector<ShopItem> easyPlan(SideState side, Dice& dice) {
    std::vector<ShopItem> plan;
    // The chance to stop comes before each purchase, the first included, so the plan may be empty;
    // with money enough it averages nine purchases.
    while (!dice.chance(0.1)) {
        std::vector<ShopItem> affordable;
        for (const ShopItemInfo& info : kShopItems) {
            if (info.item != ShopItem::Ready && canBuy(side, info.item)) affordable.push_back(info.item);
        }
        if (affordable.empty()) break;
        const ShopItem item = affordable[static_cast<std::size_t>(dice.below(static_cast<int>(affordable.size())))];
        buyOn(side, item);
        plan.push_back(item);
    }
    return plan;
}

}  // namespace

int unitCount(const SideState& side) {
    return static_cast<int>(std::accumulate(side.stock.begin(), side.stock.end(), 0.0f));
}

bool canBuy(const SideState& side, ShopItem item) {
    if (item == ShopItem::Ready || side.money < priceOf(item)) return false;
    // Each upgrade can be owned once, while units are limited per size by kMaxStock.
    if (item == ShopItem::SteadyAim) return side.hasSteadyAim < 1.0f;
    if (item == ShopItem::HeavyShell) return side.hasHeavyShell < 1.0f;
    return side.stockOf(sizeOf(item)) < static_cast<float>(kMaxStock);
}

void buyOn(SideState& side, ShopItem item) {
    // Takes the price without checking it, so callers ask canBuy first or the money could go below
    // zero.
    side.money -= priceOf(item);
    if (item == ShopItem::SteadyAim) side.hasSteadyAim = 1.0f;
    else if (item == ShopItem::HeavyShell) side.hasHeavyShell = 1.0f;
    else if (isUnit(item)) side.stockOf(sizeOf(item)) += 1.0f;
}

std::vector<ShopItem> planShopping(const SideState& side, Strength strength, Dice& dice) {
    switch (strength) {
        // Hard throws no dice: the same side always gives the same plan.
        case Strength::Hard: return hardPlan(side);
        case Strength::Normal: return normalPlan(side, dice);
        case Strength::Easy: return easyPlan(side, dice);
    }
    return {};
}

}  // namespace tarven
