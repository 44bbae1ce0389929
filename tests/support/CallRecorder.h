#pragma once
#include <array>
#include <string>
#include <vector>

#include "model/GameState.h"
#include "drawing/Backdrop.h"
#include "HeadlessPlatform.h"

namespace tarven::test {

// One operation the game called, with its arguments and the drawing colour it drew in.
struct RecordedCall {
    PlatformCall kind;
    std::array<float, 4> args{};  // coordinates; index and value; frequency and ticks; a random value
    int colour = 0;               // the current drawing colour during the call
    std::string text;             // printAt's text, pollKey's result
};

// A machine that keeps a log of every drawing, palette, key, tone and random call in the
// order the game made them, with what each was given and gave back. Over the headless
// machine (RecordingPlatform) the log also holds the colour each call drew in; over any
// other machine (CallLog) that is left 0.
template <typename Base>
class CallLogging : public Base {
public:
    using Base::Base;

    std::vector<RecordedCall> calls;

    std::vector<RecordedCall> callsOf(PlatformCall kind) const {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : calls) {
            if (call.kind == kind) found.push_back(call);
        }
        return found;
    }

    void setGraphicsMode() override {
        Base::setGraphicsMode();
        log(PlatformCall::SetGraphicsMode);
    }
    void clearScreen() override {
        Base::clearScreen();
        log(PlatformCall::ClearScreen);
    }
    void setDrawColor(int index) override {
        Base::setDrawColor(index);
        log(PlatformCall::SetDrawColor, {static_cast<float>(index)});
    }
    void drawLine(float x1, float y1, float x2, float y2) override {
        Base::drawLine(x1, y1, x2, y2);
        log(PlatformCall::DrawLine, {x1, y1, x2, y2});
    }
    void drawBox(float x1, float y1, float x2, float y2) override {
        Base::drawBox(x1, y1, x2, y2);
        log(PlatformCall::DrawBox, {x1, y1, x2, y2});
    }
    void fillBox(float x1, float y1, float x2, float y2) override {
        Base::fillBox(x1, y1, x2, y2);
        log(PlatformCall::FillBox, {x1, y1, x2, y2});
    }
    void drawCircle(float x, float y, int radius) override {
        Base::drawCircle(x, y, radius);
        log(PlatformCall::DrawCircle, {x, y, static_cast<float>(radius)});
    }
    void setPaletteEntry(int index, int colourValue) override {
        Base::setPaletteEntry(index, colourValue);
        log(PlatformCall::SetPaletteEntry, {static_cast<float>(index), static_cast<float>(colourValue)});
    }
    void printAt(int row, int column, const std::string& text) override {
        Base::printAt(row, column, text);
        log(PlatformCall::PrintAt, {static_cast<float>(row), static_cast<float>(column)}, text);
    }
    std::string pollKey() override {
        std::string key = Base::pollKey();
        log(PlatformCall::PollKey, {}, key);
        return key;
    }
    void playTone(float frequencyHz, float ticks) override {
        Base::playTone(frequencyHz, ticks);
        log(PlatformCall::PlayTone, {frequencyHz, ticks});
    }
    void pauseOrKey(int seconds) override {
        Base::pauseOrKey(seconds);
        log(PlatformCall::PauseOrKey, {static_cast<float>(seconds)});
    }
    void seedRandom() override {
        Base::seedRandom();
        log(PlatformCall::SeedRandom);
    }
    float randomUnit() override {
        const float value = Base::randomUnit();
        log(PlatformCall::RandomUnit, {value});
        return value;
    }

private:
    void log(PlatformCall kind, std::array<float, 4> args = {}, std::string text = {}) {
        int colour = 0;
        if constexpr (requires(const Base& b) { b.screen(); }) colour = this->screen().color();
        calls.push_back({kind, args, colour, std::move(text)});
    }
};

using RecordingPlatform = CallLogging<HeadlessPlatform>;
using CallLog = CallLogging<ForwardingPlatform>;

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
