#pragma once
#include <optional>
#include <string>

#include "core/ProgramObserver.h"
#include "model/Phase.h"
#include "platform/Overlay.h"

namespace tarven {

// F1 in a network game, which is never held (the other machine would wait on this one):
// the keys of this machine's own side for the phase on screen and what the screen shows,
// over a game that goes on beneath, and none of the menu. Tab shows the next phase's; a
// new phase on screen brings its own back. It follows the program to know the phase.
class KeysHelp final : public OverlayMenu, public ProgramListener {
public:
    // The side whose keys are listed; none (a watcher): both sides'.
    void setSide(std::optional<Side> side) { side_ = side; }

    void opened() override;
    OverlayText text(const MachineState& machine) const override;
    OverlayRequest press(OverlayKey key) override;
    void hover(int) override {}
    OverlayRequest click(int) override { return OverlayRequest::None; }
    std::string keysInWords() const override;
    bool holdsGame() const override { return false; }

    void entered(const ProgramPhase& phase) override;

private:
    std::optional<Side> side_;
    Phase shown_ = Phase::Shop;
    Phase onScreen_ = Phase::Shop;
};

}  // namespace tarven
