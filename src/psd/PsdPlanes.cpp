/*
 * Turns premultiplied, interleaved RGBA bitmaps into four separate un-premultiplied planes. Both
 * public calls walk the bitmap row by row and hand each row to convert, which writes alpha and
 * colour at the same offset in every plane. fill places whole planes behind zero prefixes in
 * either channel order; fillRows writes a band of rows with no prefixes. All divisions come from
 * one static table, built on first use.
 */
#include "psd/PsdPlanes.h"

#include <array>
#include <cstring>

namespace {

using Table = std::array<std::array<uint8_t, 256>, 256>;

// Undoes premultiplication for one sample. With a = 128, q is about 0.502, so c = 64 gives 127.5,
// which truncates to 127. Results past 255 clamp to 255, and zero alpha gives 0 instead of
// dividing by zero.
uint8_t divide(unsigned c, unsigned a)
{
    if (a == 0) return 0;
    const double q = a / 255.0;
    const double v = c / q;
    return v >= 255.0 ? 255 : uint8_t(v);
}

// table[a][c]: the same double division as divide(), computed once.
const Table& unpremultiplyTable()
{
    // A function-local static is initialised once, on the first call. The table is indexed by
    // alpha first, so one row serves all three colours of a pixel.
    static const Table table = [] {
        Table t{};
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) t[a][c] = divide(c, a);
        return t;
    }();
    return table;
}

// Un-premultiplies `pixels` interleaved RGBA pixels into four planes.
void convert(const uint8_t* src, std::size_t pixels, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    const Table& table = unpremultiplyTable();
    for (std::size_t i = 0; i < pixels; ++i, src += 4) {
        const uint8_t a = src[3];
        alpha[i] = a;
        // Opaque pixels are copied as they are. divide(c, 255) would return c anyway, so this
        // branch only skips the lookups.
        if (a == 255) {
            red[i] = src[0];
            green[i] = src[1];
            blue[i] = src[2];
        } else {
            const auto& row = table[a];
            red[i] = row[src[0]];
            green[i] = row[src[1]];
            blue[i] = row[src[2]];
        }
    }
}

} // namespace

void PsdPlanes::fill(const Bitmap& image, char* dst, int prefixZeros, bool swizzleChannels)
{
    const auto pixels = std::size_t(image.width() * image.height());
    const std::size_t planeSize = pixels + std::size_t(prefixZeros);
    auto* planes = reinterpret_cast<uint8_t*>(dst);
    // The prefixes are zeroed even for an empty bitmap, so every plane still starts with its
    // leading bytes.
    for (int p = 0; p < 4; ++p) std::memset(planes + p * planeSize, 0, std::size_t(prefixZeros));
    if (pixels == 0) return;

    // Each plane starts at its index times planeSize. With a 2 x 2 bitmap and prefixZeros 2,
    // planeSize is 6, so swizzled red starts at 6 + 2 = 8.
    uint8_t* alpha = planes + (swizzleChannels ? 0 : 3) * planeSize + prefixZeros;
    uint8_t* red = planes + (swizzleChannels ? 1 : 0) * planeSize + prefixZeros;
    uint8_t* green = planes + (swizzleChannels ? 2 : 1) * planeSize + prefixZeros;
    uint8_t* blue = planes + (swizzleChannels ? 3 : 2) * planeSize + prefixZeros;
    const auto width = std::size_t(image.width());
    for (int64_t y = 0; y < image.height(); ++y) {
        // The planes are tightly packed: row y starts width * y bytes in, whatever the bitmap's
        // own row layout.
        const std::size_t at = std::size_t(y) * width;
        convert(image.row(y), width, alpha + at, red + at, green + at, blue + at);
    }
}

void PsdPlanes::fillRows(const Bitmap& image, int64_t firstRow, int64_t rows, char* dst)
{
    // Each plane here holds rows * width bytes. Alpha goes last, at 3 * pixels; for example, 10
    // rows of a 100-wide image fill 1000 bytes per plane.
    const auto pixels = std::size_t(image.width() * rows);
    if (pixels == 0) return;
    auto* planes = reinterpret_cast<uint8_t*>(dst);
    const auto width = std::size_t(image.width());
    for (int64_t y = 0; y < rows; ++y) {
        const std::size_t at = std::size_t(y) * width;
        convert(image.row(firstRow + y), width, planes + 3 * pixels + at, planes + at, planes + pixels + at, planes + 2 * pixels + at);
    }
}
