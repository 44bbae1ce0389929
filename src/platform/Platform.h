/*
 * Gives the game one abstract surface for drawing, keys, sound, pauses and random numbers, so that
 * backends and wrappers such as SeededPlatform can take each other's place behind a Platform
 * reference.
 */
#pragma once
#include <string>

namespace tarven {

class Platform {
public:
    virtual ~Platform() = default;

    virtual void setGraphicsMode() = 0;
    virtual void clearScreen() = 0;
    virtual void setDrawColor(int index) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawBox(float x1, float y1, float x2, float y2) = 0;
    virtual void fillBox(float x1, float y1, float x2, float y2) = 0;
    virtual void drawCircle(float x, float y, int radius) = 0;
    virtual void setPaletteEntry(int index, int colourValue) = 0;
    virtual void printAt(int row, int column, const std::string& text) = 0;
    virtual std::string pollKey() = 0;
    virtual void playTone(float frequencyHz, float ticks) = 0;
    virtual void pauseOrKey(int seconds) = 0;
    virtual void seedRandom() = 0;
    virtual float randomUnit() = 0;
    // An override must not return: it has to leave by an exception such as ProgramExit or end the
    // process.
    [[noreturn]] virtual void endProgram() = 0;
};

}  // namespace tarven
