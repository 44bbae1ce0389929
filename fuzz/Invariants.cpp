/*
 * Holds a running game to its rules: the live state and the arguments of platform calls are
 * compared with the ranges they may take, and the first mismatch throws InvariantBroken. started()
 * keeps a pointer to the state and a first snapshot of both sides, called() checks the state
 * through that pointer, and ended() copies the final values before dropping it. The overridden
 * drawing, palette, text, sound and pause calls check their arguments and then pass them on
 * unchanged. The checks only read the game's state; what they remember lives in this object.
 */
#include "Invariants.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "platform/Screen.h"

namespace tarven::fuzz {

namespace {

static_assert(std::is_trivially_copyable_v<GameState>, "the checks compare and copy the state bytewise");

// The aim bounds 30 and 140 both lie 55 away from 85, so one limit of about 0.433 serves upward
// and downward shots.
constexpr float kSteepestSlope = 55.0f / 127.0f;

// Infinity equals its own floor, so the finite test is what keeps it out.
bool whole(float v) { return std::isfinite(v) && v == std::floor(v); }
bool wholeIn(float v, float low, float high) { return whole(v) && v >= low && v <= high; }
bool flag(float v) { return v == 0.0f || v == 1.0f; }

bool shopPrice(float v) {
    for (const ShopItemInfo& item : kShopItems) {
        if (v == item.price) return true;
    }
    return false;
}

// A slope the fire step can produce: (aimY - 85) / 127 in single precision, or the 0 of
// the edge rule.
bool fireSlope(float slope) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(slope >= -kSteepestSlope && slope <= kSteepestSlope)) return false;
    // Rounding to the nearest step and dividing again must give back the very same float. 10 / 127
    // does; 0.1 gives 12.7, rounds to 13, and 13 / 127 is about 0.102, so it is refused.
    const float steps = std::nearbyint(slope * 127.0f);
    return slope == steps / 127.0f;
}

// Under libFuzzer the comparison goes word by word: libFuzzer watches memcmp and would take
// the state's bytes for hints about the input. Both records are whole objects, so the
// loads need no address checks, which would make this the fuzzer's costliest line.
#ifdef TARVEN_FUZZING
__attribute__((no_sanitize("address"))) bool sameBytes(const GameState& a, const GameState& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    // Differences are gathered without an early exit: one differing bit in any word leaves this
    // nonzero to the end.
    std::uint64_t differ = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= sizeof(GameState); at += sizeof(std::uint64_t)) {
        std::uint64_t wa, wb;
        __builtin_memcpy(&wa, pa + at, sizeof wa);
        __builtin_memcpy(&wb, pb + at, sizeof wb);
        differ |= wa ^ wb;
    }
    // The tail shorter than a word, at most seven bytes, is compared byte by byte.
    for (; at < sizeof(GameState); ++at) differ |= static_cast<std::uint64_t>(pa[at] ^ pb[at]);
    return differ == 0;
}
#else
// Equal values with different bytes, such as 0.0 and -0.0, merely count as a change and cost
// another check.
bool sameBytes(const GameState& a, const GameState& b) { return std::memcmp(&a, &b, sizeof(GameState)) == 0; }
#endif

std::string show(float v) {
    std::ostringstream out;
    // Nine significant digits tell any two floats apart, so a value just outside its range doesn't
    // print as the bound itself.
    out.precision(9);
    out << v;
    return out.str();
}

}  // namespace

// The starting values become the first "seen" ones, and the latches are cleared, so the one-way
// rules don't carry over from an earlier program. The counts of calls, tones and bursts and the
// banner flag are not reset here and run on.
void CheckedPlatform::started(const GameState& state) {
    state_ = &state;
    seenYellow_ = state.side(Side::Yellow);
    seenGreen_ = state.side(Side::Green);
    shotFired_ = false;
    flown_ = false;
    checkedOnce_ = false;
}

void CheckedPlatform::ended() {
    // The state outlives this call by a moment: take its final values now.
    if (state_) final_ = *state_;
    // From here on called() skips the state check, as the pointer would soon refer to a state that
    // is gone.
    state_ = nullptr;
}

// The count goes up first, so the first call is reported as number 1. The state is checked before
// the hook, so a broken value stops the run before the driver presses keys for this call.
void CheckedPlatform::called(PlatformCall which) {
    ++calls_;
    if (state_) checkState();
    if (beforeCall) beforeCall(which);
}

void CheckedPlatform::fail(const std::string& what) const {
    std::ostringstream out;
    out << "platform call " << calls_ << ": " << what;
    throw InvariantBroken{out.str()};
}

// Compares a side with its last checked values and then makes the new ones the reference. The
// update has to come last, or the one-way checks would compare the side with itself.
void CheckedPlatform::checkSide(const SideState& now, SideState& seen, const char* name) {
    const auto failWith = [name, this](const char* field, float value) {
        fail(std::string(name) + " " + field + " " + show(value));
    };
    if (!(whole(now.money) && now.money >= 0.0f)) failWith("money", now.money);
    for (float count : now.stock) {
        if (!wholeIn(count, 0.0f, static_cast<float>(kMaxStock))) failWith("stock", count);
    }
    // An upgrade may go from 0 to 1 but not back: a 0 after a seen 1 fails the second test.
    if (!flag(now.hasSteadyAim) || now.hasSteadyAim < seen.hasSteadyAim) failWith("hasSteadyAim", now.hasSteadyAim);
    if (!flag(now.hasHeavyShell) || now.hasHeavyShell < seen.hasHeavyShell) {
        failWith("hasHeavyShell", now.hasHeavyShell);
    }
    // The cursor rows and the aim start at 0 and, once the shop or a battle has set them,
    // stay in range for good.
    if (!(now.shopRow == 0.0f && seen.shopRow == 0.0f) && !wholeIn(now.shopRow, 1.0f, kShopRows)) {
        failWith("shopRow", now.shopRow);
    }
    if (!(now.shownPrice == 0.0f && seen.shownPrice == 0.0f) && !shopPrice(now.shownPrice)) {
        failWith("shownPrice", now.shownPrice);
    }
    if (!(now.aimY == 0.0f && seen.aimY == 0.0f) && !wholeIn(now.aimY, 30.0f, 140.0f)) failWith("aimY", now.aimY);
    if (!flag(now.shotMissed)) failWith("shotMissed", now.shotMissed);
    seen = now;
}

void CheckedPlatform::checkState() {
    const GameState& s = *state_;
    // Most calls change nothing; the checks of an unchanged state come out as before.
    if (checkedOnce_ && sameBytes(s, lastChecked_)) return;
    checkSide(s.side(Side::Yellow), seenYellow_, "Yellow");
    checkSide(s.side(Side::Green), seenGreen_, "Green");
    if (!wholeIn(s.missCount, 0.0f, 10.0f)) fail("missCount " + show(s.missCount));

    for (UnitSize size : kSizesSmallestFirst) {
        // The loop includes slot 0, which belongs to neither side: it must stay dead and at 0, 0.
        for (int slot = 0; slot <= kSlotCount; ++slot) {
            const UnitSlot& unit = s.unit(size, slot);
            const auto failWith = [&](const std::string& what) {
                fail("unit of size " + std::to_string(static_cast<int>(size)) + " in slot " + std::to_string(slot) +
                     " " + what);
            };
            if (!flag(unit.alive) || (slot == 0 && unit.alive != 0.0f)) failWith("alive " + show(unit.alive));
            // A slot that was ever placed keeps a position inside its side's half.
            if (unit.x == 0.0f && unit.y == 0.0f) {
                // A position of 0, 0 stands for a slot not placed yet, so a living unit there is
                // an error and a dead one needs no range check.
                if (unit.alive != 0.0f) failWith("alive but never placed");
                continue;
            }
            // Slots 1 to kSlotsPerSide are Yellow's and the higher ones Green's. Both halves
            // include the middle column 160.
            const bool yellow = slot <= kSlotsPerSide;
            const float minX = yellow ? 30.0f : 160.0f, maxX = yellow ? 160.0f : 290.0f;
            if (slot == 0 || !wholeIn(unit.x, minX, maxX) || !wholeIn(unit.y, 30.0f, 140.0f)) {
                failWith("at " + show(unit.x) + ", " + show(unit.y));
            }
        }
    }

    // The shell fields are 0 until the first shot; from then on the shell stays inside
    // the field, at most one slope step beyond the aim bounds.
    if (s.shotX != 0.0f) flown_ = true;
    // flown_ stays set, so a later return to 0 is caught as outside 23 to 297. NaN also sets it,
    // since it is unequal to 0, and then fails here.
    if (flown_ && !wholeIn(s.shotX, 23.0f, 297.0f)) fail("shotX " + show(s.shotX));
    if (s.shotY != 0.0f) shotFired_ = true;
    // The aim ends at 30 and 140 and one step moves the shell by at most 0.433, so half a pixel
    // beyond the bounds is enough room.
    if (shotFired_ && !(s.shotY >= 29.5f && s.shotY <= 140.5f)) fail("shotY " + show(s.shotY));
    if (!fireSlope(s.shotSlope)) fail("shotSlope " + show(s.shotSlope));
    // Reached only when every check has passed, so a broken state is not remembered as a checked
    // one.
    lastChecked_ = s;
    checkedOnce_ = true;
}

void CheckedPlatform::checkPoint(float x, float y, const char* what) {
    // Tested before the rounding, since NaN and infinity have no pixel to round to.
    if (!std::isfinite(x) || !std::isfinite(y)) fail(std::string(what) + " at a point that is not finite");
    const int px = roundToPixel(x), py = roundToPixel(y);
    // The rounded pixel decides, not the coordinate, so a point slightly outside an edge passes if
    // it rounds onto the screen.
    if (px < 0 || px >= kScreenWidth || py < 0 || py >= kScreenHeight) {
        fail(std::string(what) + " off the screen at " + show(x) + ", " + show(y));
    }
}

void CheckedPlatform::setDrawColor(int index) {
    if (index < 0 || index > 255) fail("colour index " + std::to_string(index));
    ForwardingPlatform::setDrawColor(index);
}

void CheckedPlatform::drawLine(float x1, float y1, float x2, float y2) {
    checkPoint(x1, y1, "line");
    checkPoint(x2, y2, "line");
    ForwardingPlatform::drawLine(x1, y1, x2, y2);
}

void CheckedPlatform::drawBox(float x1, float y1, float x2, float y2) {
    checkPoint(x1, y1, "box");
    checkPoint(x2, y2, "box");
    ForwardingPlatform::drawBox(x1, y1, x2, y2);
}

void CheckedPlatform::fillBox(float x1, float y1, float x2, float y2) {
    checkPoint(x1, y1, "filled box");
    checkPoint(x2, y2, "filled box");
    ForwardingPlatform::fillBox(x1, y1, x2, y2);
}

void CheckedPlatform::drawCircle(float x, float y, int radius) {
    if (radius != 0 && radius != 1) fail("circle of radius " + std::to_string(radius));
    // The two corners of the enclosing square stand for the whole circle: at x 0 a radius of 1
    // fails for its left edge at -1.
    checkPoint(x - static_cast<float>(radius), y - static_cast<float>(radius), "circle");
    checkPoint(x + static_cast<float>(radius), y + static_cast<float>(radius), "circle");
    ForwardingPlatform::drawCircle(x, y, radius);
}

void CheckedPlatform::setPaletteEntry(int index, int colourValue) {
    // Only the backdrop's entries ever change, and only to pure reds.
    if (index < 100 || index > 163) fail("palette entry " + std::to_string(index) + " changed");
    if (colourValue < 0 || colourValue > 63) {
        fail("palette entry " + std::to_string(index) + " set to " + std::to_string(colourValue));
    }
    ForwardingPlatform::setPaletteEntry(index, colourValue);
}

void CheckedPlatform::printAt(int row, int column, const std::string& text) {
    // The last character may reach column 40 but not pass it: 20 characters starting in column 21
    // end at 21 + 20 - 1 = 40.
    if (row < 1 || row > 25 || column < 1 || text.empty() || column + static_cast<int>(text.size()) - 1 > 40) {
        fail("text \"" + text + "\" at row " + std::to_string(row) + ", column " + std::to_string(column));
    }
    if (text == "IGRA TARVEN ZAVRSENA") bannerShown_ = true;
    ForwardingPlatform::printAt(row, column, text);
}

void CheckedPlatform::playTone(float frequencyHz, float ticks) {
    if (!(frequencyHz >= 37.0f && frequencyHz <= 32767.0f)) fail("tone of " + show(frequencyHz) + " Hz");
    if (ticks != 0.1f && ticks != 0.5f && ticks != 2.0f) fail("tone of " + show(ticks) + " ticks");
    // shots() divides this count by ten, so a sweep cut short is not a shot: 25 such tones make 2.
    if (ticks == 0.1f) ++sweepTones_;
    if (frequencyHz == 37.0f) ++bursts_;
    ForwardingPlatform::playTone(frequencyHz, ticks);
}

void CheckedPlatform::pauseOrKey(int seconds) {
    if (seconds != 1) fail("pause of " + std::to_string(seconds) + " s");
    ForwardingPlatform::pauseOrKey(seconds);
}

}  // namespace tarven::fuzz
