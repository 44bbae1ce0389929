#pragma once
#include <vector>

#include "computer/ComputerChoice.h"
#include "model/GameState.h"

namespace tarven {

// What a side buys on a shop visit, in order; made once, at the visit's start, by the
// strength's way of shopping (Skill.h).
std::vector<ShopItem> planShopping(const SideState& side, Strength strength);

// Whether the side can buy `item` now: the money for it and room for it.
bool canBuy(const SideState& side, ShopItem item);

// Buys `item` on a record of the side, as the shop would.
void buyOn(SideState& side, ShopItem item);

int unitCount(const SideState& side);

}  // namespace tarven
