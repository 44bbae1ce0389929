/*
 * Translates the machine's keys by the phase last entered, for as long as the object lives.
 */
#include "session/PlayerKeys.h"

namespace tarven {

PlayerKeys::PlayerKeys(FramebufferPlatform& machine, const Bindings& player) : machine_(machine) {
    // The bindings are captured by reference, so they must outlive this object.
    machine_.readKeysAs([this, &player](const std::string& key) { return gameKey(player, phase_, key); });
}

PlayerKeys::~PlayerKeys() { machine_.readKeysAs({}); }

}  // namespace tarven
