/*
 * Counts durations in buckets of fixed widths, so memory stays constant however many are added and
 * histograms can be merged bucket by bucket. The buckets are allocated at the first add;
 * quantile() walks them up to the wanted rank, and report() formats the results.
 */
#include "relay/Latency.h"

#include <algorithm>
#include <cmath>

namespace tarven::relay {

namespace {

constexpr std::uint64_t kExactMicros = 10'000;
constexpr std::uint64_t kCoarseMicros = 1'000'000;
constexpr std::uint64_t kCoarseStep = 100;
constexpr std::size_t kBuckets = kExactMicros + (kCoarseMicros - kExactMicros) / kCoarseStep + 1;

std::size_t bucketOf(std::uint64_t micros) {
    if (micros < kExactMicros) return micros;
    // 12,345 µs goes to bucket 10,000 + 23 = 10,023, whose top by topOf() is 12,399 µs.
    if (micros < kCoarseMicros) return kExactMicros + (micros - kExactMicros) / kCoarseStep;
    return kBuckets - 1;
}

// The longest time a bucket holds, in microseconds.
std::uint64_t topOf(std::size_t bucket) {
    if (bucket < kExactMicros) return bucket;
    return kExactMicros + (bucket - kExactMicros + 1) * kCoarseStep - 1;
}

}  // namespace

void LatencyHistogram::add(double seconds) {
    if (buckets_.empty()) buckets_.assign(kBuckets, 0);
    seconds = std::max(0.0, seconds);
    ++buckets_[bucketOf(static_cast<std::uint64_t>(seconds * 1e6))];
    ++count_;
    longest_ = std::max(longest_, seconds);
}

void LatencyHistogram::add(const LatencyHistogram& other) {
    // An empty histogram may have no buckets at all, so the loop below must not index them.
    if (other.count_ == 0) return;
    if (buckets_.empty()) buckets_.assign(kBuckets, 0);
    for (std::size_t i = 0; i < kBuckets; ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
    longest_ = std::max(longest_, other.longest_);
}

double LatencyHistogram::quantile(double q) const {
    if (count_ == 0) return 0;
    // The rank counts from 1: q 0.5 of 5 times is the third. Below, rank 0 is raised to 1, or an
    // empty first bucket would satisfy it.
    const auto rank = static_cast<std::uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        seen += buckets_[i];
        if (seen >= std::max<std::uint64_t>(rank, 1)) {
            // The last bucket has no upper bound, so the longest time stands for it; elsewhere a
            // bucket's top is kept from exceeding that time.
            return i == kBuckets - 1 ? longest_ : std::min(longest_, static_cast<double>(topOf(i)) / 1e6);
        }
    }
    return longest_;
}

void LatencyHistogram::clear() {
    buckets_.clear();
    count_ = 0;
    longest_ = 0;
}

std::string LatencyHistogram::report() const {
    auto micros = [](double seconds) { return std::to_string(static_cast<std::uint64_t>(std::llround(seconds * 1e6))); };
    return "forward latency: " + std::to_string(count_) + " forwards, p50 " + micros(quantile(0.5)) + " us, p99 " +
           micros(quantile(0.99)) + " us, max " + micros(longest_) + " us";
}

}  // namespace tarven::relay
