/*
 * Passes each platform call through to the wrapped machine with its arguments and result
 * unchanged, after reporting the kind of call to the called() hook. With nested wrappers the outer
 * hook therefore runs before the inner one. An override that does not call the base version skips
 * both the hook and the forwarding, so it must do itself whatever it still needs of them.
 */
#include "platform/ForwardingPlatform.h"

#include <exception>

namespace tarven {

void ForwardingPlatform::setGraphicsMode() {
    called(PlatformCall::SetGraphicsMode);
    inner_.setGraphicsMode();
}
void ForwardingPlatform::clearScreen() {
    called(PlatformCall::ClearScreen);
    inner_.clearScreen();
}
void ForwardingPlatform::setDrawColor(int index) {
    called(PlatformCall::SetDrawColor);
    inner_.setDrawColor(index);
}
void ForwardingPlatform::drawLine(float x1, float y1, float x2, float y2) {
    called(PlatformCall::DrawLine);
    inner_.drawLine(x1, y1, x2, y2);
}
void ForwardingPlatform::drawBox(float x1, float y1, float x2, float y2) {
    called(PlatformCall::DrawBox);
    inner_.drawBox(x1, y1, x2, y2);
}
void ForwardingPlatform::fillBox(float x1, float y1, float x2, float y2) {
    called(PlatformCall::FillBox);
    inner_.fillBox(x1, y1, x2, y2);
}
void ForwardingPlatform::drawCircle(float x, float y, int radius) {
    called(PlatformCall::DrawCircle);
    inner_.drawCircle(x, y, radius);
}
void ForwardingPlatform::setPaletteEntry(int index, int colourValue) {
    called(PlatformCall::SetPaletteEntry);
    inner_.setPaletteEntry(index, colourValue);
}
void ForwardingPlatform::printAt(int row, int column, const std::string& text) {
    called(PlatformCall::PrintAt);
    inner_.printAt(row, column, text);
}
// The hook runs before the key is read and cannot see it; a wrapper that needs the key has to
// override this method and look at the result.
std::string ForwardingPlatform::pollKey() {
    called(PlatformCall::PollKey);
    return inner_.pollKey();
}
void ForwardingPlatform::playTone(float frequencyHz, float ticks) {
    called(PlatformCall::PlayTone);
    inner_.playTone(frequencyHz, ticks);
}
void ForwardingPlatform::pauseOrKey(int seconds) {
    called(PlatformCall::PauseOrKey);
    inner_.pauseOrKey(seconds);
}
void ForwardingPlatform::seedRandom() {
    called(PlatformCall::SeedRandom);
    inner_.seedRandom();
}
// The number comes from the inner machine's generator, the one seedRandom() reaches, so a wrapper
// adds no random state of its own.
float ForwardingPlatform::randomUnit() {
    called(PlatformCall::RandomUnit);
    return inner_.randomUnit();
}
void ForwardingPlatform::endProgram() {
    called(PlatformCall::EndProgram);
    inner_.endProgram();
    std::terminate();  // not reached: the compiler does not carry [[noreturn]] through a virtual call
}

}  // namespace tarven
