#pragma once
#include <array>

namespace tarven {

// Every number the game keeps is single precision, as the game has always stored them;
// all of them hold whole values except the shell's height and slope.

enum class Side { Yellow, Green };
constexpr std::array<Side, 2> kSides = {Side::Yellow, Side::Green};  // Yellow acts first

enum class UnitSize { Large, Medium, Small, Tiny };  // the shop lists them in this order
// Everything that visits all sizes of a slot or side goes the other way.
constexpr std::array<UnitSize, 4> kSizesSmallestFirst = {UnitSize::Tiny, UnitSize::Small, UnitSize::Medium,
                                                        UnitSize::Large};

struct SideInfo {
    int darkShade;
    int lightShade;
    int firstSlot;  // the side owns slots firstSlot .. firstSlot + 4
};
constexpr SideInfo kYellowInfo{6, 14, 1};
constexpr SideInfo kGreenInfo{2, 10, 6};
constexpr const SideInfo& sideInfo(Side side) { return side == Side::Yellow ? kYellowInfo : kGreenInfo; }
constexpr Side otherSide(Side side) { return side == Side::Yellow ? Side::Green : Side::Yellow; }

constexpr int kSlotsPerSide = 5;
constexpr int kMaxStock = 5;

struct UnitSizeInfo {
    int shopRow;
    float price;
    float outlineHalf;
    float fillHalf;
    float hitHalf;
    float rewardBase;
    float burstSize;
};

constexpr std::array<UnitSizeInfo, 4> kUnitSizeInfo = {{
    {1, 10.0f, 4.0f, 3.0f, 4.0f, 10.0f, 5.0f},  // Large
    {2, 20.0f, 3.0f, 2.0f, 3.0f, 25.0f, 4.0f},  // Medium
    {3, 30.0f, 2.0f, 1.0f, 2.0f, 35.0f, 3.0f},  // Small
    {4, 50.0f, 1.0f, 0.0f, 1.0f, 60.0f, 2.0f},  // Tiny
}};
constexpr const UnitSizeInfo& unitSizeInfo(UnitSize size) { return kUnitSizeInfo[static_cast<int>(size)]; }

// The seven shop rows, numbered from the top.
enum class ShopItem { Large = 1, Medium, Small, Tiny, SteadyAim, HeavyShell, Ready };
constexpr int kShopRows = 7;

struct ShopItemInfo {
    ShopItem item;
    float price;
};
constexpr std::array<ShopItemInfo, kShopRows> kShopItems = {{
    {ShopItem::Large, 10.0f},
    {ShopItem::Medium, 20.0f},
    {ShopItem::Small, 30.0f},
    {ShopItem::Tiny, 50.0f},
    {ShopItem::SteadyAim, 70.0f},
    {ShopItem::HeavyShell, 100.0f},
    {ShopItem::Ready, 1.0f},
}};
// The row of a cursor value 1-7.
constexpr const ShopItemInfo& shopItemAtRow(float row) { return kShopItems[static_cast<int>(row) - 1]; }

struct UnitSlot {
    float x = 0.0f;
    float y = 0.0f;
    float alive = 0.0f;
};

struct SideState {
    float money = 0.0f;
    std::array<float, 4> stock{};  // by UnitSize
    float hasSteadyAim = 0.0f;
    float hasHeavyShell = 0.0f;
    float shopRow = 0.0f;
    float shownPrice = 0.0f;
    float aimY = 0.0f;
    float shotMissed = 0.0f;

    float& stockOf(UnitSize size) { return stock[static_cast<int>(size)]; }
    float stockOf(UnitSize size) const { return stock[static_cast<int>(size)]; }
};

constexpr int kSlotCount = 10;
constexpr float kMoneyCap = 156.0f;
constexpr float kAimCentre = 85.0f;

struct GameState {
    std::array<SideState, 2> sides{};
    // For each UnitSize, slots 1-10 (entry 0 unused): 1-5 Yellow, 6-10 Green.
    std::array<std::array<UnitSlot, kSlotCount + 1>, 4> units{};
    float missCount = 0.0f;
    float shotX = 0.0f;
    float shotY = 0.0f;
    float shotSlope = 0.0f;

    SideState& side(Side s) { return sides[static_cast<int>(s)]; }
    const SideState& side(Side s) const { return sides[static_cast<int>(s)]; }
    UnitSlot& unit(UnitSize size, int slot) { return units[static_cast<int>(size)][slot]; }
    const UnitSlot& unit(UnitSize size, int slot) const { return units[static_cast<int>(size)][slot]; }
};

// The values a game starts with: 50 money, two Large and one Medium unit each.
GameState startingGameState();

// Whether any of the side's five slots holds an alive unit.
bool hasAliveUnit(const GameState& state, Side side);

}  // namespace tarven
