#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/GameState.h"
#include "drawing/Backdrop.h"
#include "platform/headless/HeadlessPlatform.h"

namespace tarven::test {

// One operation the game called, with its arguments and the drawing colour it drew in.
struct RecordedCall {
    PlatformCall kind;
    std::array<float, 4> args{};  // coordinates; index and value; frequency and ticks; a random value
    int colour = 0;               // the current drawing colour during the call
    std::string text;             // printAt's text, pollKey's result
};

// The headless machine that also keeps a log of every drawing, palette, key, tone and
// random call in the order the game made them.
class RecordingPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;

    std::vector<RecordedCall> calls;

    std::vector<RecordedCall> callsOf(PlatformCall kind) const {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : calls) {
            if (call.kind == kind) found.push_back(call);
        }
        return found;
    }

    void setGraphicsMode() override {
        HeadlessPlatform::setGraphicsMode();
        log(PlatformCall::SetGraphicsMode);
    }
    void clearScreen() override {
        HeadlessPlatform::clearScreen();
        log(PlatformCall::ClearScreen);
    }
    void setDrawColor(int index) override {
        HeadlessPlatform::setDrawColor(index);
        log(PlatformCall::SetDrawColor, {static_cast<float>(index)});
    }
    void drawLine(float x1, float y1, float x2, float y2) override {
        HeadlessPlatform::drawLine(x1, y1, x2, y2);
        log(PlatformCall::DrawLine, {x1, y1, x2, y2});
    }
    void drawBox(float x1, float y1, float x2, float y2) override {
        HeadlessPlatform::drawBox(x1, y1, x2, y2);
        log(PlatformCall::DrawBox, {x1, y1, x2, y2});
    }
    void fillBox(float x1, float y1, float x2, float y2) override {
        HeadlessPlatform::fillBox(x1, y1, x2, y2);
        log(PlatformCall::FillBox, {x1, y1, x2, y2});
    }
    void drawCircle(float x, float y, int radius) override {
        HeadlessPlatform::drawCircle(x, y, radius);
        log(PlatformCall::DrawCircle, {x, y, static_cast<float>(radius)});
    }
    void setPaletteEntry(int index, int colourValue) override {
        HeadlessPlatform::setPaletteEntry(index, colourValue);
        log(PlatformCall::SetPaletteEntry, {static_cast<float>(index), static_cast<float>(colourValue)});
    }
    void printAt(int row, int column, const std::string& text) override {
        HeadlessPlatform::printAt(row, column, text);
        log(PlatformCall::PrintAt, {static_cast<float>(row), static_cast<float>(column)}, text);
    }
    std::string pollKey() override {
        std::string key = HeadlessPlatform::pollKey();
        log(PlatformCall::PollKey, {}, key);
        return key;
    }
    void playTone(float frequencyHz, float ticks) override {
        HeadlessPlatform::playTone(frequencyHz, ticks);
        log(PlatformCall::PlayTone, {frequencyHz, ticks});
    }
    void pauseOrKey(int seconds) override {
        HeadlessPlatform::pauseOrKey(seconds);
        log(PlatformCall::PauseOrKey, {static_cast<float>(seconds)});
    }
    void seedRandom() override {
        HeadlessPlatform::seedRandom();
        log(PlatformCall::SeedRandom);
    }
    float randomUnit() override {
        const float value = HeadlessPlatform::randomUnit();
        log(PlatformCall::RandomUnit, {value});
        return value;
    }

private:
    void log(PlatformCall kind, std::array<float, 4> args = {}, std::string text = {}) {
        calls.push_back({kind, args, screen().color(), std::move(text)});
    }
};

// Like Machine, on a recording platform whose log starts empty after the set-up.
struct RecordingMachine {
    RecordingPlatform platform;
    GameState state = startingGameState();
    RecordingMachine() {
        platform.seedRandom();
        platform.setGraphicsMode();
        setupRedRamp(platform);
        platform.calls.clear();
    }
    std::uint8_t pixel(int x, int y) const { return platform.screen().pixel(x, y); }
};

}  // namespace tarven::test
