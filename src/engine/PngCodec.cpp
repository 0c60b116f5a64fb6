/*
 * Converts between PNG data and premultiplied RGBA bitmaps through libspng. Decoding opens the
 * data, checks the header's size against the bitmap, decodes to straight RGBA8 and premultiplies
 * each row in place. decodeInto does the same row by row into part of an existing bitmap. Encoding
 * unpremultiplies into a separate buffer and writes an 8-bit RGBA PNG to memory. Each libspng
 * failure becomes an engine error that carries libspng's own text.
 */
#include "engine/PngCodec.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Exact a * b / 255, rounded.
inline uint8_t mulUn8(uint32_t a, uint32_t b)
{
    // Example: a=200, b=100 gives t = 20128, then (78 + 20128) >> 8 = 78, and 20000 / 255 = 78.4
    // also rounds to 78.
    const uint32_t t = a * b + 0x80;
    return uint8_t(((t >> 8) + t) >> 8);
}

void premultiplyRow(uint8_t* p, int64_t width)
{
    for (int64_t i = 0; i < width; ++i, p += 4) {
        const uint8_t a = p[3];
        // Opaque pixels keep their colour; fully transparent ones get zero colour, so each
        // transparent pixel ends with all four bytes zero.
        if (a == 255) continue;
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        p[0] = mulUn8(p[0], a);
        p[1] = mulUn8(p[1], a);
        p[2] = mulUn8(p[2], a);
    }
}

void unpremultiplyRow(uint8_t* dst, const uint8_t* src, int64_t width)
{
    for (int64_t i = 0; i < width; ++i, dst += 4, src += 4) {
        const uint32_t a = src[3];
        dst[3] = uint8_t(a);
        if (a == 255 || a == 0) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            continue;
        }
        // Rounded division by alpha, clamped to 255: colour 64 at alpha 128 gives (16320 + 64) /
        // 128 = 128. Pixels with alpha 0 or 255 were copied unchanged above.
        for (int c = 0; c < 3; ++c) dst[c] = uint8_t(std::min<uint32_t>(255, (src[c] * 255 + a / 2) / a));
    }
}

Error pngError(const char* what, int code)
{
    return Error::engine(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(spng_strerror(code))));
}

// A decoder over a PNG in memory, with its header read and the size of its
// image decoded to RGBA8.
struct OpenedPng {
    Context ctx;
    spng_ihdr ihdr{};
    std::size_t bytes = 0;
};

Result<OpenedPng> openPng(const uint8_t* data, std::size_t size)
{
    OpenedPng png{Context(spng_ctx_new(0))};
    if (!png.ctx) return Error::engine(QStringLiteral("PNG decoder could not be created"));
    // Screenshots are ours; their checksums need not be verified twice.
    spng_set_crc_action(png.ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    if (int rc = spng_set_png_buffer(png.ctx.get(), data, size)) return pngError("PNG could not be read", rc);
    if (int rc = spng_get_ihdr(png.ctx.get(), &png.ihdr)) return pngError("PNG header could not be read", rc);
    // bytes is the size of the whole image as RGBA8, four bytes for each pixel.
    if (int rc = spng_decoded_image_size(png.ctx.get(), SPNG_FMT_RGBA8, &png.bytes)) return pngError("PNG could not be sized", rc);
    return png;
}

} // namespace

Result<BitmapPtr> PngCodec::decode(const uint8_t* data, std::size_t size)
{
    auto opened = openPng(data, size);
    if (!opened) return opened.error();
    const auto& [ctx, ihdr, bytes] = *opened;
    BitmapPtr bitmap = Bitmap::transparent({double(ihdr.width), double(ihdr.height)});
    // spng_decode_image writes the image as one block into the bitmap's storage, so that storage
    // must be exactly the decoded size.
    if (bytes != bitmap->bytesPerPlane()) return Error::engine(QStringLiteral("PNG size does not match its header"));
    if (bytes == 0) return bitmap;
    if (int rc = spng_decode_image(ctx.get(), bitmap->bitmapData(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return pngError("PNG could not be decoded", rc);
    for (int64_t y = 0; y < bitmap->height(); ++y) premultiplyRow(bitmap->row(y), bitmap->width());
    return bitmap;
}

Status PngCodec::decodeInto(const uint8_t* data, std::size_t size, Bitmap& target, int64_t top)
{
    auto opened = openPng(data, size);
    if (!opened) return opened.error();
    const auto& [ctx, ihdr, bytes] = *opened;
    // With no pixels there is nothing to decode, and returning here keeps the division by the
    // height below from dividing by zero.
    if (bytes == 0 || ihdr.width == 0) return {};
    if (int rc = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return pngError("PNG could not be decoded", rc);
    // Example: a 1000 px wide image gives rows of 4000 bytes.
    const std::size_t rowBytes = bytes / ihdr.height;
    const int64_t width = std::min<int64_t>(ihdr.width, target.width());
    std::vector<uint8_t> row(rowBytes);
    for (int64_t y = 0; y < int64_t(ihdr.height); ++y) {
        const int64_t at = top + y;
        // A row goes straight into the target only when it lands inside it and the image is
        // exactly as wide as the target. Otherwise it is decoded into the scratch row. Rows above
        // or below the target are still decoded, since each call yields the next row, and are then
        // dropped. Columns beyond the target's width are cut off.
        const bool inside = at >= 0 && at < target.height() && width == target.width() && int64_t(rowBytes) == target.width() * 4;
        uint8_t* out = inside ? target.row(at) : row.data();
        // SPNG_EOI comes with the last row and counts as success.
        if (int rc = spng_decode_row(ctx.get(), out, rowBytes); rc != 0 && rc != SPNG_EOI) return pngError("PNG could not be decoded", rc);
        if (at < 0 || at >= target.height()) continue;
        if (!inside) std::copy_n(row.data(), std::size_t(width) * 4, target.row(at));
        // Only the image's columns are premultiplied; target pixels to the right of a narrower
        // image are left as they were.
        premultiplyRow(target.row(at), width);
    }
    return {};
}

Result<QByteArray> PngCodec::encode(const Bitmap& bitmap)
{
    if (bitmap.width() <= 0 || bitmap.height() <= 0) return Error::engine(QStringLiteral("an empty image cannot be written as PNG"));
    // Rows are placed at the bitmap's own row stride in the straight buffer.
    std::vector<uint8_t> straight(bitmap.bytesPerPlane());
    for (int64_t y = 0; y < bitmap.height(); ++y)
        unpremultiplyRow(straight.data() + std::size_t(y) * bitmap.bytesPerRow(), bitmap.row(y), bitmap.width());

    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return Error::engine(QStringLiteral("PNG encoder could not be created"));
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(bitmap.width());
    ihdr.height = uint32_t(bitmap.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return pngError("PNG header could not be written", rc);
    if (int rc = spng_encode_image(ctx.get(), straight.data(), straight.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return pngError("PNG could not be encoded", rc);
    std::size_t length = 0;
    int rc = 0;
    // libspng hands over the encoded buffer, which is freed with free once copied into the
    // QByteArray.
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) return pngError("PNG could not be encoded", rc);
    QByteArray png(static_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return png;
}
