#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarven::relay {

// How long forwards took, from a message's arrival to its forward's write: to the
// microsecond below 10 ms, to 100 µs up to a second, and all the longer ones together.
class LatencyHistogram {
public:
    void add(double seconds);
    // Another's, as if each of its times were added here.
    void add(const LatencyHistogram& other);
    std::uint64_t count() const { return count_; }
    // The time that a share `q` (0.5, 0.99) of them took at most, in seconds.
    double quantile(double q) const;
    double longest() const { return longest_; }
    void clear();
    // "forward latency: 1200 forwards, p50 41 us, p99 180 us, max 2040 us"
    std::string report() const;

private:
    std::vector<std::uint64_t> buckets_;
    std::uint64_t count_ = 0;
    double longest_ = 0;
};

}  // namespace tarven::relay
