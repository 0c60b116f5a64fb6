#pragma once

#include "model/Bitmap.h"
#include "model/Result.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// PNG to and from the model's premultiplied RGBA bitmap. PNG stores straight
// (unpremultiplied) colour: this is the one place that converts.
class PngCodec {
public:
    static Result<BitmapPtr> decode(const uint8_t* data, std::size_t size);
    static Result<BitmapPtr> decode(const QByteArray& png)
    {
        return decode(reinterpret_cast<const uint8_t*>(png.constData()), std::size_t(png.size()));
    }
    // Decodes straight into `target`'s rows from `top` on, with no
    // image-sized buffer of its own: rows and columns that fall outside the
    // target are dropped, target pixels the image does not reach are kept.
    static Status decodeInto(const uint8_t* data, std::size_t size, Bitmap& target, int64_t top);
    static Result<QByteArray> encode(const Bitmap& bitmap);
};
