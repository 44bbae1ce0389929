#pragma once
#include "core/ProgramObserver.h"
#include "input/Bindings.h"
#include "model/Phase.h"
#include "platform/FramebufferPlatform.h"

namespace tarven {

// The players' own keys at the edge of their machine: each key the machine reads becomes
// the default key of the job it is bound to in the phase on screen (none when it is bound
// to nothing there), so that the game, the recording, the network and the computer see
// only default keys, the same on every machine whatever its settings. It follows the
// phase as one of the program's listeners, and reads the keys this way while it lives.
class PlayerKeys final : public ProgramListener {
public:
    PlayerKeys(FramebufferPlatform& machine, const Bindings& player);
    ~PlayerKeys() override;
    PlayerKeys(const PlayerKeys&) = delete;
    PlayerKeys& operator=(const PlayerKeys&) = delete;

    void entered(const ProgramPhase& phase) override { phase_ = phase.phase; }

private:
    FramebufferPlatform& machine_;
    Phase phase_ = Phase::Shop;
};

}  // namespace tarven
