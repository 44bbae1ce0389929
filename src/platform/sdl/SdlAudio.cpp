/*
 * A speaker that stays silent: opening it reports no device, and tones are dropped.
 */
#include "platform/sdl/SdlAudio.h"

namespace tarven {

SdlAudio::~SdlAudio() { close(); }
bool SdlAudio::open() { return false; }
void SdlAudio::close() {}
void SdlAudio::scheduleTone(float, double, double) {}

}  // namespace tarven
