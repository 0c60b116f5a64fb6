#pragma once

#include "model/Bitmap.h"
#include "model/TSImage.h"
#include "psd/PsdFileFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Premultiplied RGBA of one pixel.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A bitmap of one colour (given premultiplied).
BitmapPtr solidBitmap(int width, int height, Pixel pixel);
// A bitmap whose pixels vary in colour and alpha (premultiplied, alpha from
// minAlpha to 255, some pixels fully transparent when minAlpha is 0).
BitmapPtr patternBitmap(int width, int height, uint32_t seed, uint8_t minAlpha = 0);
// The pixel at (x, y).
Pixel pixelAt(const Bitmap& bitmap, int x, int y);

// Writes the document and keeps the file under test-output/psd/<name>.psd.
// Fails the current test when writing or saving fails.
QByteArray writeAndKeep(TSImage& root, const QString& name, PsdWriteOptions options = {});
// Where kept files go.
QString keptPath(const QString& name);
