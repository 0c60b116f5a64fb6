/*
 * Builds premultiplied RGBA test bitmaps and writes documents for the tests, keeping each file on
 * disk under a fixed output directory so that external readers can open it by path. Bitmaps are
 * made from a transparent bitmap of the given size whose bytes are then overwritten. A given seed
 * always yields the same pattern.
 */
#include "TestDocuments.h"

#include "psd/DocumentFile.h"
#include "psd/PsdFileFormat.h"

#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>

BitmapPtr solidBitmap(int width, int height, Pixel pixel)
{
    BitmapPtr bitmap = Bitmap::transparent({double(width), double(height)});
    uint8_t* p = bitmap->bitmapData();
    // Writes width * height consecutive 4-byte pixels from the start of `bitmapData`, in r, g, b,
    // a order.
    for (int i = 0; i < width * height; ++i, p += 4) {
        p[0] = pixel.r;
        p[1] = pixel.g;
        p[2] = pixel.b;
        p[3] = pixel.a;
    }
    return bitmap;
}

BitmapPtr patternBitmap(int width, int height, uint32_t seed, uint8_t minAlpha)
{
    BitmapPtr bitmap = Bitmap::transparent({double(width), double(height)});
    // The state depends only on the seed, so the same arguments always give the same pixels.
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bitmap->row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            state = state * 1664525u + 1013904223u;
            // With minAlpha 255 the span is 1, so alpha is always 255; with 0 it is 256 and alpha
            // covers 0..255.
            const unsigned span = 256u - minAlpha;
            const auto a = uint8_t(minAlpha + (state >> 24) % span);
            // Smooth colour across the bitmap so that composites stay readable.
            const unsigned r = (x * 255u) / std::max(1, width - 1);
            const unsigned g = (y * 255u) / std::max(1, height - 1);
            const unsigned b = (seed * 37u) % 256u;
            // Colours are premultiplied by truncating; for example r = 255 at a = 128 stores 128.
            p[0] = uint8_t(r * a / 255u);
            p[1] = uint8_t(g * a / 255u);
            p[2] = uint8_t(b * a / 255u);
            p[3] = a;
        }
    }
    return bitmap;
}

Pixel pixelAt(const Bitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

QString keptPath(const QString& name)
{
    const QString dir = QStringLiteral(TESSARY_PSD_TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".psd");
}

QByteArray writeAndKeep(TSImage& root, const QString& name, PsdWriteOptions options)
{
    QByteArray bytes;
    const Status written = PsdFileFormat::write(root, bytes, options);
    // EXPECT rather than ASSERT, so the file is still saved and the bytes returned after a failed
    // write.
    EXPECT_TRUE(written.ok()) << (written ? "" : written.message().toStdString());
    const Status saved = DocumentFile::save(bytes, keptPath(name));
    EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.message().toStdString());
    return bytes;
}
