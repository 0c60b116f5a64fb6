/*
 * Estimates the PackBits size of a bitmap's four channels from runs of equal whole pixels. It then
 * compares that estimate with the raw channel size to decide whether the layer is stored packed or
 * raw.
 */
#include "psd/PackedSize.h"

#include <cstring>

namespace {

constexpr int kChannels = 4;
constexpr int64_t kLongestRun = 128; // bytes one PackBits header covers
// Runs of one or two pixels cost less as literals than as repeats.
constexpr int64_t kShortestRepeat = 3;

// Bytes of `count` packed as repeats: two for every full stretch of 128.
int64_t repeatBytes(int64_t count)
{
    // For example, 300 equal bytes need three repeat runs, so this returns 6.
    return 2 * ((count + kLongestRun - 1) / kLongestRun);
}

// Bytes of `count` packed as literals: a header for every stretch of 128.
int64_t literalBytes(int64_t count)
{
    // For example, 5 bytes take 5 data bytes plus 1 header, so this returns 6.
    return count + (count + kLongestRun - 1) / kLongestRun;
}

} // namespace

namespace PackedSize {

int64_t estimate(const Bitmap& image, bool large)
{
    const int64_t width = image.width();
    const int64_t height = image.height();
    int64_t perChannel = 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = image.row(y);
        const auto pixel = [row](int64_t x) {
            uint32_t value;
            std::memcpy(&value, row + 4 * x, sizeof value);
            return value;
        };
        int64_t literal = 0;
        for (int64_t x = 0; x < width;) {
            int64_t end = x + 1;
            const uint32_t value = pixel(x);
            while (end < width && pixel(end) == value) ++end;
            const int64_t run = end - x;
            // A repeat closes the literal stretch gathered so far, which is charged its headers
            // first.
            if (run >= kShortestRepeat) {
                if (literal) perChannel += literalBytes(literal);
                literal = 0;
                perChannel += repeatBytes(run);
            } else {
                // Short runs join one literal stretch, even when it spans several of them.
                literal += run;
            }
            x = end;
        }
        if (literal) perChannel += literalBytes(literal);
    }
    const int64_t rowTable = height * (large ? 4 : 2);
    // The 2 is each channel's compression code. A 100×100 single colour gives 4 × (2 + 200 + 200)
    // = 1608.
    return kChannels * (2 + rowTable + perChannel);
}

bool packsWell(const Bitmap& image)
{
    // Each raw channel is its samples plus a 2-byte compression code, so 100×100 gives 40008.
    const int64_t raw = kChannels * (image.width() * image.height() + 2);
    // The estimate uses the 2-byte row table, so 1608 × 8 = 12864 ≤ 40008 and the layer packs
    // well.
    return estimate(image) * 8 <= raw;
}

int64_t storedBytes(const Bitmap& image)
{
    const int64_t raw = kChannels * (image.width() * image.height() + 2);
    const int64_t packed = estimate(image);
    return packed * 8 <= raw ? packed : raw;
}

} // namespace PackedSize
