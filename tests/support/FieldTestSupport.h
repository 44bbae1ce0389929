#pragma once
// Helpers for the placement, battle and whole-game tests: units put straight into the
// state, and checks of what a glyph, the aim marker or a shell looks like on screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/BattleProfile.h"
#include "model/GameState.h"
#include "TestSupport.h"
#include "platform/Screen.h"

namespace tarven::test {

// A machine whose key reader, once the script is used up, ends the test instead of
// answering "no key" for ever.
struct ScriptedMachine : Machine {
    ScriptedMachine() { platform.endWhenScriptDone(true); }
};

inline void putUnit(GameState& state, UnitSize size, int slot, float x, float y) {
    UnitSlot& unit = state.unit(size, slot);
    unit.x = x;
    unit.y = y;
    unit.alive = 1.0f;
}

inline int halfOf(UnitSize size) { return static_cast<int>(unitSizeInfo(size).outlineHalf); }

// The unit glyph at (x, y): the outline ring in the dark shade around a light interior.
inline testing::AssertionResult glyphAt(const Screen& screen, Side side, UnitSize size, int x, int y) {
    const int h = halfOf(size);
    for (int py = y - h; py <= y + h; ++py) {
        for (int px = x - h; px <= x + h; ++px) {
            const bool border = px == x - h || px == x + h || py == y - h || py == y + h;
            const int want = border ? sideInfo(side).darkShade : sideInfo(side).lightShade;
            if (screen.pixel(px, py) != want) {
                return testing::AssertionFailure() << "glyph pixel (" << px << "," << py << ") is "
                                                   << int(screen.pixel(px, py)) << ", not " << want;
            }
        }
    }
    return testing::AssertionSuccess();
}

// The moving unit of the placement: the glyph inside a black ring one pixel wide.
inline testing::AssertionResult placementGlyphAt(const Screen& screen, Side side, UnitSize size, int x, int y) {
    const int r = halfOf(size) + 1;
    for (int i = -r; i <= r; ++i) {
        for (const auto& [px, py] : {std::pair{x + i, y - r}, {x + i, y + r}, {x - r, y + i}, {x + r, y + i}}) {
            if (screen.pixel(px, py) != 0) {
                return testing::AssertionFailure() << "erase ring pixel (" << px << "," << py << ") is "
                                                   << int(screen.pixel(px, py));
            }
        }
    }
    return glyphAt(screen, side, size, x, y);
}

// The five pixels of the aim marker; with `ring` and `centre` 0, the erased marker.
inline testing::AssertionResult markerAt(const Screen& screen, int x, int y, int ring, int centre) {
    const std::pair<int, int> ringPixels[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& [px, py] : ringPixels) {
        if (screen.pixel(px, py) != ring) {
            return testing::AssertionFailure() << "marker ring pixel (" << px << "," << py << ") is "
                                               << int(screen.pixel(px, py)) << ", not " << ring;
        }
    }
    if (screen.pixel(x, y) != centre) {
        return testing::AssertionFailure() << "marker centre (" << x << "," << y << ") is "
                                           << int(screen.pixel(x, y)) << ", not " << centre;
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult markerOf(const Screen& screen, const GameState& state, Side side) {
    const BattleProfile& profile = battleProfile(side);
    return markerAt(screen, static_cast<int>(profile.markerX), static_cast<int>(state.side(side).aimY),
                    profile.ringColour, profile.centreColour);
}

// The shell as it stands at (shotX, shotY): the core in 13 and, with HeavyShell, the ring in 5.
inline testing::AssertionResult shellAt(const Screen& screen, const GameState& state, bool heavy) {
    const int x = roundToPixel(state.shotX), y = roundToPixel(state.shotY);
    if (screen.pixel(x, y) != 13) {
        return testing::AssertionFailure() << "shell core (" << x << "," << y << ") is " << int(screen.pixel(x, y));
    }
    if (heavy) {
        for (int py = y - 1; py <= y + 1; ++py) {
            for (int px = x - 1; px <= x + 1; ++px) {
                if ((px != x || py != y) && screen.pixel(px, py) != 5) {
                    return testing::AssertionFailure() << "shell ring pixel (" << px << "," << py << ") is "
                                                       << int(screen.pixel(px, py));
                }
            }
        }
    }
    return testing::AssertionSuccess();
}

// The pixels of the box (both corners included) that differ between two screens.
inline int differingPixels(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

// The slope of a shot fired at `aimY`: from the centre, 85, over the 127 columns between
// the first shell column and the marker.
inline float slopeFor(float aimY) { return (aimY - 85.0f) / 127.0f; }

// The shell's height column by column, accumulated in single precision with the rule
// that flattens the path once it has passed 30 or 140.
inline std::vector<float> floatPath(float slope, int columns) {
    std::vector<float> heights;
    float y = 85.0f;
    for (int i = 0; i < columns; ++i) {
        y = y + slope;
        heights.push_back(y);
        if (y < 30.0f) slope = 0.0f;
        if (y > 140.0f) slope = 0.0f;
    }
    return heights;
}

// Keys that take both shop cursors from row 1 to Ready and start the placement.
inline std::vector<std::string> shopStraightToReady() {
    std::vector<std::string> keys(6, "x");
    keys.insert(keys.end(), 6, "2");
    keys.push_back("a");
    return keys;
}

inline void append(std::vector<std::string>& keys, const std::string& key, int times = 1) {
    keys.insert(keys.end(), static_cast<std::size_t>(times), key);
}

}  // namespace tarven::test
