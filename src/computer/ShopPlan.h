#pragma once
#include <vector>

#include "computer/ComputerChoice.h"
#include "computer/Dice.h"
#include "model/GameState.h"

namespace tarven {

// What a side buys on a shop visit, in order; made once, at the visit's start.
//  - hard keeps the 10 that buy a Large unit after a wipe-out, so it can never lose; it
//    buys the heavy shell (which hits Tiny units wherever they stand) as soon as that
//    leaves the reserve, then cheap Large units up to a full line, then Medium ones;
//  - normal buys Large and Medium units up to five and, now and then, the heavy shell,
//    and keeps nothing back;
//  - easy buys whatever it can afford, upgrades included, until it runs dry or stops.
std::vector<ShopItem> planShopping(const SideState& side, Strength strength, Dice& dice);

// Whether the side can buy `item` now: the money for it and room for it.
bool canBuy(const SideState& side, ShopItem item);

// Buys `item` on a record of the side, as the shop would.
void buyOn(SideState& side, ShopItem item);

int unitCount(const SideState& side);

}  // namespace tarven
