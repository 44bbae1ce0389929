#pragma once
#include <chrono>

namespace tarven {

// Seconds on the monotonic clock that a backend's pacing and its audio share.
inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace tarven
