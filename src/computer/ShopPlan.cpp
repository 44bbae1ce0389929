#include "computer/ShopPlan.h"

#include <numeric>

#include "computer/Skill.h"

namespace tarven {

namespace {

// Item values start at 1 and the price table at 0.
float priceOf(ShopItem item) { return kShopItems[static_cast<int>(item) - 1].price; }

// Holds while the unit items come first in ShopItem, with Tiny the last of them; sizeOf further
// needs them in the order of UnitSize.
bool isUnit(ShopItem item) { return item <= ShopItem::Tiny; }
UnitSize sizeOf(ShopItem item) { return static_cast<UnitSize>(static_cast<int>(item) - 1); }

void buy(SideState& side, std::vector<ShopItem>& plan, ShopItem item) {
    buyOn(side, item);
    plan.push_back(item);
}

// The heavy shell once it leaves the price of a Tiny unit, then the dearest unit it can
// pay for again and again until it has too little for any: the smaller a unit, the
// harder it is to hit.
std::vector<ShopItem> dearestPlan(SideState side, bool heavyShell) {
    std::vector<ShopItem> plan;
    if (heavyShell && canBuy(side, ShopItem::HeavyShell) &&
        side.money - priceOf(ShopItem::HeavyShell) >= priceOf(ShopItem::Tiny)) {
        buy(side, plan, ShopItem::HeavyShell);
    }
    for (bool bought = true; bought;) {
        bought = false;
        for (ShopItem item : {ShopItem::Tiny, ShopItem::Small, ShopItem::Medium, ShopItem::Large}) {
            if (!canBuy(side, item)) continue;
            buy(side, plan, item);
            bought = true;
            break;
        }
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

std::vector<ShopItem> planShopping(const SideState& side, Strength strength) {
    return dearestPlan(side, skillOf(strength).heavyShell);
}

}  // namespace tarven
