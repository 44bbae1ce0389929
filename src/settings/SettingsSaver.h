#pragma once

namespace tarven {

// Decides when changed settings are written: once changes have rested for a while, so a
// run of volume steps writes the file once, and at exit only if something changed since.
// Times are seconds on any monotonic clock the caller likes.
class SettingsSaver {
public:
    static constexpr double kRestSeconds = 1.0;

    explicit SettingsSaver(double restSeconds = kRestSeconds) : rest_(restSeconds) {}

    void changed(double now) {
        dirty_ = true;
        lastChange_ = now;
    }

    // True once the latest change has rested for the rest time.
    bool due(double now) const { return dirty_ && now - lastChange_ >= rest_; }

    // Call after a save, whether or not it worked: a failed save is tried again at the
    // next change, not at every frame, so a full disk costs one message per change.
    void saved() { dirty_ = false; }

    // Whether anything changed since the last save: the file is written at exit only if so.
    bool dirty() const { return dirty_; }

private:
    double rest_;
    double lastChange_ = 0.0;
    bool dirty_ = false;
};

}  // namespace tarven
