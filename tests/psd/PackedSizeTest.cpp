// The estimate of a layer's packed size against what the writer really packs.
#include "psd/PackedSize.h"
#include "psd/PsdFileFormat.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Vertical stripes `period` pixels wide, alternating two colours.
BitmapPtr stripes(int width, int height, int period)
{
    auto bitmap = Bitmap::transparent({double(width), double(height)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->row(y) + 4 * x;
            const uint8_t v = (x / period) % 2 ? 200 : 20;
            p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
        }
    return bitmap;
}

struct EstimateCase {
    const char* name;
    BitmapPtr (*make)();
    bool packsWell;
};

const EstimateCase estimateCases[] = {
    {"OneColour", [] { return solidBitmap(1000, 200, {250, 250, 250, 255}); }, true},
    {"Transparent", [] { return Bitmap::transparent({640, 480}); }, true},
    {"WideStripes", [] { return stripes(900, 50, 100); }, true},
    {"NarrowStripes", [] { return stripes(300, 50, 2); }, false},
    {"Noise", [] { return patternBitmap(200, 100, 3, 0); }, false},
};

class PackedSizeEstimate : public ::testing::TestWithParam<EstimateCase> {};

// Never under the packed channels' real size by more than a tenth, and over
// it by more than a tenth only where a channel repeats while the pixels do
// not (an opaque layer's alpha), and then not beyond the raw size; packed
// whatever the options exactly when that is at most an eighth of the raw size.
TEST_P(PackedSizeEstimate, IsCloseToThePackedChannels)
{
    const BitmapPtr bitmap = GetParam().make();
    QByteArray packed;
    const auto lengths = PsdFileFormat::appendPackedChannels(*bitmap, packed);
    int64_t real = 0;
    for (int64_t length : lengths) real += length;
    const int64_t estimate = PackedSize::estimate(*bitmap);
    EXPECT_GE(estimate, real * 9 / 10) << "real " << real;
    const int64_t raw = 4 * (bitmap->width() * bitmap->height() + 2);
    EXPECT_LE(estimate, std::max(real * 11 / 10, raw + raw / 50)) << "real " << real;
    EXPECT_EQ(PackedSize::packsWell(*bitmap), GetParam().packsWell);
    EXPECT_EQ(PackedSize::storedBytes(*bitmap), GetParam().packsWell ? estimate : raw);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, PackedSizeEstimate, ::testing::ValuesIn(estimateCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
