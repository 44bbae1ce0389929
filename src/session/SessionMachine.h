#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FramebufferPlatform.h"
#include "platform/Platform.h"
#include "session/LeaveQuestion.h"

namespace tarven {

// The machine below a game's session, as the session's stages use it: they ask it for a
// pass, read the frames it has shown and set its pace; it never calls them.
class SessionMachine {
public:
    SessionMachine(Platform& platform, FramebufferPlatform* frames, LeaveQuestion* leaving)
        : platform_(platform), frames_(frames), leaving_(leaving) {}

    Platform& platform() const { return platform_; }
    // One pass of the machine, its poll: the key its players pressed, through their
    // bindings, Escape in the shop asked first where it must be.
    std::string pass() { return local(platform_.pollKey()); }
    // The same, where the wait for the next frame ends early once `ready` says so: for
    // input other than keys. Without frames, a pass.
    std::string passOrWake(const std::function<bool()>& ready) {
        return frames_ ? local(frames_->pollKeyOrWake(ready)) : pass();
    }

    bool framed() const { return frames_ != nullptr; }
    std::uint64_t framesShown() const { return frames_ ? frames_->framesShown() : 0; }
    // Unpaced, passes run back to back (a game that follows the host's clock, or catches up).
    void setPaced(bool paced) {
        if (frames_) frames_->setPaced(paced);
    }

private:
    std::string local(std::string key) { return leaving_ ? leaving_->take(std::move(key)) : key; }

    Platform& platform_;
    FramebufferPlatform* frames_;
    LeaveQuestion* leaving_;
};

}  // namespace tarven
