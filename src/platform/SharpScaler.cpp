#include "platform/SharpScaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarven {

namespace {

static_assert(kScreenWidth % 64 == 0, "a row's pixels are kept as whole 64-bit words of bits");

// Changed pixels this close are drawn as one run: drawing the few between costs less
// than starting another region.
constexpr int kRunJoin = 4;
// More rectangles than this are reported as their bounds.
constexpr std::size_t kMostRectangles = 400;
// With more entries than this changed at once (a palette loaded anew), drawing all of
// the picture costs less than finding what changed.
constexpr int kMostRecolouredEntries = 32;

// a and b mixed, b by weight / 256, each channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const std::uint32_t alphaGreen = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight)) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

// Two rows mixed: the same sums as mix, eight channels at a time where SSE2 is there.
void mixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count, std::uint32_t weight) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    for (; i + 4 <= count; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), keep),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), take)), 8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), keep),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), take)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) out[i] = mix(a[i], b[i], weight);
}

// `count` copies of a colour, four at a time where SSE2 is there: up to three pixels
// past the span are written too.
constexpr int kSpanStore = 4;
inline void storeSpan(std::uint32_t* out, int count, std::uint32_t colour) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (int i = 0; i < count; i += kSpanStore) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
#else
    std::fill_n(out, count, colour);
#endif
}

std::uint64_t eightPixels(const std::uint8_t* pixels) {
    std::uint64_t bits;
    std::memcpy(&bits, pixels, sizeof bits);
    return bits;
}

// The first and last output pixel each source pixel reaches, from taps in order.
template <typename Tap>
void reach(const std::vector<Tap>& taps, int sourceSize, std::vector<int>& first, std::vector<int>& last) {
    const int outSize = static_cast<int>(taps.size());
    first.assign(sourceSize, outSize);
    last.assign(sourceSize, -1);
    // Neither a nor b falls as the output pixel moves on: s reaches from the first
    // pixel whose b is s to the last whose a is s.
    int x = 0;
    for (int s = 0; s < sourceSize; ++s) {
        while (x < outSize && taps[x].b < s) ++x;
        first[s] = x;
    }
    x = outSize - 1;
    for (int s = sourceSize - 1; s >= 0; --s) {
        while (x >= 0 && taps[x].a > s) --x;
        last[s] = x;
    }
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int outSize, int sourceSize, int factor) {
    // Output pixel x samples the blow-up (sourceSize * factor pixels) at
    // u = (x + 1/2) * big / outSize - 1/2, between its pixels floor(u) and floor(u) + 1,
    // as a linear filter does; in whole numbers over 2 * outSize.
    const long long big = static_cast<long long>(sourceSize) * factor;
    const long long denominator = 2LL * outSize;
    std::vector<Tap> result(outSize);
    for (int x = 0; x < outSize; ++x) {
        const long long numerator = (2LL * x + 1) * big - outSize;
        long long left = numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
        long long remainder = numerator - left * denominator;
        if (left < 0) left = 0, remainder = 0;
        if (left >= big - 1) left = big - 1, remainder = 0;
        const auto a = static_cast<std::uint16_t>(left / factor);
        const auto b = static_cast<std::uint16_t>(std::min(left + 1, big - 1) / factor);
        const auto weight = static_cast<std::uint16_t>((remainder * 256 + denominator / 2) / denominator);
        if (a == b || weight == 0) {
            result[x] = {a, a, 0};
        } else if (weight >= 256) {
            result[x] = {b, b, 0};
        } else {
            result[x] = {a, b, weight};
        }
    }
    return result;
}

void SharpScaler::report(const PixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    int& last = lastRectAt_[rect.x];
    if (last >= 0) {
        PixelRect& above = drawn_[last];
        if (above.width == rect.width && above.y + above.height >= rect.y) {
            above.height = std::max(above.height, rect.y + rect.height - above.y);
            return;
        }
    }
    last = static_cast<int>(drawn_.size());
    drawn_.push_back(rect);
}

void SharpScaler::addRun(int first, int last, int row) {
    if (first < 0) return;
    int& open = openRegionAt_[first];
    if (open >= 0) {
        Region& above = regions_[open];
        if (above.last == last && above.bottom == row - 1) {
            above.bottom = row;
            return;
        }
    }
    open = static_cast<int>(regions_.size());
    regions_.push_back({first, last, row, row});
}

void SharpScaler::resize(PixelSize area) {
    if (area == area_) return;
    valid_ = false;
    area_ = area;
    lastRectAt_.assign(area.width > 0 ? area.width : 0, -1);
    columns_.clear();
    rows_.clear();
    if (area.width <= 0 || area.height <= 0) return;
    const PixelSize big = upscaleSize(area, {});
    columns_ = taps(area.width, kScreenWidth, big.width / kScreenWidth);
    rows_ = taps(area.height, kScreenHeight, big.height / kScreenHeight);
    reach(columns_, kScreenWidth, firstX_, lastX_);
    spanStart_.assign(kScreenWidth, 0);
    spanLength_.assign(kScreenWidth, 0);
    mixedColumns_.clear();
    firstMixedFrom_.assign(columns_.size() + 1, 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const Tap& tap = columns_[x];
        if (tap.weight != 0) {
            mixedColumns_.push_back(static_cast<int>(x));
        } else if (spanLength_[tap.a]++ == 0) {
            spanStart_[tap.a] = static_cast<int>(x);
        }
    }
    for (int x = static_cast<int>(columns_.size()), next = static_cast<int>(mixedColumns_.size()); x >= 0; --x) {
        while (next > 0 && mixedColumns_[next - 1] >= x) --next;
        firstMixedFrom_[x] = next;
    }
    reach(rows_, kScreenHeight, firstY_, lastY_);
}

void SharpScaler::drawRegion(int column0, int column1, int row0, int row1, std::uint32_t* target, int pitch) {
    const int x0 = firstX_[column0], x1 = lastX_[column1];
    const int y0 = firstY_[row0], y1 = lastY_[row1];
    if (x0 > x1 || y0 > y1) return;
    const int width = x1 - x0 + 1;
    const int sourceTop = rows_[y0].a, sourceBottom = rows_[y1].b;
    const int left = columns_[x0].a, right = columns_[x1].b;
    // Rows of the scratch have room past their end: spans are stored four pixels at once.
    const std::size_t stride = static_cast<std::size_t>(width) + kSpanStore;
    // Only ever grown: a resize that shrinks and grows again would clear it each time.
    const std::size_t needed = static_cast<std::size_t>(sourceBottom - sourceTop + 1) * stride;
    if (scratch_.size() < needed) scratch_.resize(needed);

    // Each source row the region needs, stretched across once: every source pixel fills
    // its span, then the few output pixels that mix two are put right. Spans go left to
    // right, so what a store writes past its span the next span or a mix overwrites.
    const int mixedBegin = firstMixedFrom_[x0], mixedEnd = firstMixedFrom_[x1 + 1];
    for (int s = sourceTop; s <= sourceBottom; ++s) {
        const std::uint8_t* source = indices_.data() + static_cast<std::size_t>(s) * kScreenWidth;
        std::uint32_t* out = scratch_.data() + static_cast<std::size_t>(s - sourceTop) * stride;
        for (int c = left; c <= right; ++c) {
            const int begin = std::max(spanStart_[c], x0);
            const int end = std::min(spanStart_[c] + spanLength_[c], x1 + 1);
            if (begin < end) storeSpan(out + (begin - x0), end - begin, colours_[source[c]]);
        }
        for (int m = mixedBegin; m < mixedEnd; ++m) {
            const int x = mixedColumns_[m];
            const Tap& tap = columns_[x];
            out[x - x0] = mix(colours_[source[tap.a]], colours_[source[tap.b]], tap.weight);
        }
    }
    // ...then every output row is one of them, or two mixed.
    for (int y = y0; y <= y1; ++y) {
        const Tap& tap = rows_[y];
        std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * pitch + x0;
        const std::uint32_t* upper = scratch_.data() + static_cast<std::size_t>(tap.a - sourceTop) * stride;
        if (tap.weight == 0) {
            std::memcpy(out, upper, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        } else {
            const std::uint32_t* lower = scratch_.data() + static_cast<std::size_t>(tap.b - sourceTop) * stride;
            mixRows(upper, lower, out, width, tap.weight);
        }
    }
    drawnPixels_ += static_cast<long long>(width) * (y1 - y0 + 1);
}

void SharpScaler::rebuildMasks() {
    for (auto& mask : masks_) {
        if (mask) mask->fill(0);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) maskOf(indices_[static_cast<std::size_t>(y) * kScreenWidth + x])[wordOf(x, y)] |= bitOf(x);
    }
}

SharpScaler::RowBits& SharpScaler::maskOf(int entry) {
    auto& mask = masks_[static_cast<std::size_t>(entry)];
    if (!mask) mask = std::make_unique<RowBits>();  // zeroed
    return *mask;
}

void SharpScaler::findRepainted(const Screen& screen) {
    const std::uint8_t* now = screen.pixels().data();
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t top = static_cast<std::size_t>(y) * kScreenWidth;
        // Most frames repaint nothing: one comparison settles a whole row.
        if (std::memcmp(now + top, indices_.data() + top, kScreenWidth) == 0) continue;
        for (int x0 = 0; x0 < kScreenWidth; x0 += 8) {
            if (eightPixels(now + top + x0) == eightPixels(indices_.data() + top + x0)) continue;
            for (int x = x0; x < x0 + 8; ++x) {
                std::uint8_t& was = indices_[top + x];
                const std::uint8_t is = now[top + x];
                if (was == is) continue;
                const std::size_t word = wordOf(x, y);
                const std::uint64_t bit = bitOf(x);
                maskOf(was)[word] &= ~bit;
                maskOf(is)[word] |= bit;
                was = is;
                changed_[word] |= bit;
            }
        }
    }
}

const std::vector<PixelRect>& SharpScaler::render(const Screen& screen, std::uint32_t* target, int pitch) {
    drawn_.clear();
    drawnPixels_ = 0;
    if (columns_.empty() || rows_.empty()) return drawn_;
    std::array<std::uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i) {
        const Rgb6& c = screen.palette()[i];
        const std::uint32_t red = level6To8(c.red), green = level6To8(c.green), blue = level6To8(c.blue);
        colours[i] = channels_ == Channels::Argb ? 0xFF000000u | red << 16 | green << 8 | blue
                                                 : 0xFF000000u | blue << 16 | green << 8 | red;
    }

    int recoloured = 0;
    std::array<std::uint8_t, 256> recolouredEntries;
    for (int i = 0; i < 256; ++i) {
        if (colours[i] != colours_[i]) recolouredEntries[static_cast<std::size_t>(recoloured++)] = static_cast<std::uint8_t>(i);
    }
    colours_ = colours;
    if (!valid_ || recoloured > kMostRecolouredEntries) {
        indices_ = screen.pixels();
        rebuildMasks();
        drawRegion(0, kScreenWidth - 1, 0, kScreenHeight - 1, target, pitch);
        drawn_.push_back({0, 0, area_.width, area_.height});
        valid_ = true;
        return drawn_;
    }

    // The pixels to draw: those painted anew, and those in entries that changed colour.
    changed_.fill(0);
    findRepainted(screen);
    for (int i = 0; i < recoloured; ++i) {
        const auto& mask = masks_[recolouredEntries[static_cast<std::size_t>(i)]];
        if (!mask) continue;
        for (std::size_t w = 0; w < changed_.size(); ++w) changed_[w] |= (*mask)[w];
    }

    // Each row's runs of changed pixels, runs a few pixels apart taken as one; a run
    // right below one with the same columns extends its region, so that a tile's rows
    // make one region, stretched and drawn in one go.
    regions_.clear();
    for (int row = 0; row < kScreenHeight; ++row) {
        int runFirst = -1, runLast = -1;
        for (int word = 0; word < kRowWords; ++word) {
            for (std::uint64_t w = changed_[wordOf(word * 64, row)]; w != 0; w &= w - 1) {
                const int x = word * 64 + std::countr_zero(w);
                if (runFirst >= 0 && x - runLast <= kRunJoin) {
                    runLast = x;
                } else {
                    addRun(runFirst, runLast, row);
                    runFirst = runLast = x;
                }
            }
        }
        addRun(runFirst, runLast, row);
    }
    for (const Region& r : regions_) {
        openRegionAt_[r.first] = -1;
        drawRegion(r.first, r.last, r.top, r.bottom, target, pitch);
        report({firstX_[r.first], firstY_[r.top], lastX_[r.last] - firstX_[r.first] + 1,
                lastY_[r.bottom] - firstY_[r.top] + 1});
    }
    for (const PixelRect& r : drawn_) lastRectAt_[r.x] = -1;
    if (drawn_.size() > kMostRectangles) {
        // Changes all over: one update of their bounds beats a flood of small ones.
        PixelRect bounds = drawn_.front();
        for (const PixelRect& r : drawn_) bounds = unite(bounds, r);
        drawn_.assign(1, bounds);
    }
    return drawn_;
}

}  // namespace tarven
