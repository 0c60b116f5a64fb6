#pragma once

#include "model/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Bitmap;
using BitmapPtr = std::shared_ptr<Bitmap>;

// The whole pixel a drawing position lands on: the nearest, halves upward.
int64_t nearestPixel(double v);

// The one pixel buffer of the system: 8-bit RGBA with PREMULTIPLIED colour
// (every colour sample <= its alpha), one interleaved plane, rows top to
// bottom, exactly 4 * width bytes per row. Size in pixels equals size in
// drawing units. Owns its memory; shared between layers by BitmapPtr.
//
// A bitmap may keep rows that repeat the row above only once
// (shareRepeatedRows): a page's plain background thousands of pixels tall
// then takes a few rows of memory. Reading is the same (row); the first
// access for writing (row or bitmapData, not const) gives every row its own
// memory again.
class Bitmap {
    struct Key {};

public:
    // Use Bitmap::transparent.
    Bitmap(Key, int64_t width, int64_t height);

    // A transparent bitmap of the size truncated toward zero (10.7 x 3.2 gives
    // 10 x 3). A zero or negative side gives a bitmap without pixel memory
    // (a 0 x 5 bitmap keeps its height of 5).
    static BitmapPtr transparent(Size size);

    int64_t width() const { return width_; }
    int64_t height() const { return height_; }
    Size size() const { return {double(width_), double(height_)}; }
    std::size_t bytesPerRow() const { return std::size_t(width_) * 4; }
    // Bytes of all its rows, shared or not.
    std::size_t bytesPerPlane() const { return bytes_; }
    int numberOfPlanes() const { return 1; }
    int bitsPerPixel() const { return 32; }

    // Pixel memory, every row after the one above, or null when the bitmap
    // has no pixels. Only for a bitmap whose rows are not shared
    // (hasSharedRows); writing access ends the sharing first.
    uint8_t* bitmapData();
    const uint8_t* bitmapData() const;
    uint8_t* row(int64_t y)
    {
        if (!rowSlots_.empty()) unshareRows();
        return pixels_.get() + std::size_t(y) * bytesPerRow();
    }
    const uint8_t* row(int64_t y) const
    {
        return pixels_.get() + std::size_t(rowSlots_.empty() ? y : rowSlots_[std::size_t(y)]) * bytesPerRow();
    }

    // A bitmap of `size` with every part copied in at its place (whole
    // pixels), later parts over earlier ones, made row by row: rows that
    // repeat the row above are held once from the start (as after
    // shareRepeatedRows), so a page-tall plain layer never takes its whole
    // size in memory.
    struct Part {
        const Bitmap* bitmap = nullptr;
        Point at;
    };
    static BitmapPtr assembled(Size size, const std::vector<Part>& parts);

    // Keeps each row that repeats the row above only once, when that saves
    // at least half of the memory; otherwise leaves the bitmap as it is.
    void shareRepeatedRows();
    bool hasSharedRows() const { return !rowSlots_.empty(); }
    // Bytes of pixel memory the bitmap holds.
    std::size_t heldBytes() const { return rowSlots_.empty() ? bytes_ : heldRows_ * bytesPerRow(); }

    // Sets every byte to zero.
    void clear();
    // Fills a rectangle with opaque white, replacing what was there.
    void eraseRect(const Rect& rect);

    // Smallest rectangle holding every pixel whose alpha is not 0; the zero
    // rectangle when there is none.
    Rect boundingRect() const;
    // The same within a whole-number rectangle of this bitmap (its parts
    // outside are ignored), in this bitmap's coordinates.
    Rect boundingRect(const Rect& within) const;
    // Copy of the pixels under a whole-number rectangle (top-down pixel
    // coordinates); parts outside this bitmap stay transparent.
    BitmapPtr crop(const Rect& rect) const;

    // Draws all of source with its top-left corner at `at` (whole pixels,
    // fractions rounded to nearest), replacing the destination pixels.
    void drawCopy(const Bitmap& source, Point at);
    // Draws all of source at `at` with source-over compositing of premultiplied
    // colour, the source scaled by fraction (0.0 to 1.0).
    void drawSourceOver(const Bitmap& source, Point at, float fraction);

private:
    int64_t width_ = 0;
    int64_t height_ = 0;
    struct Free {
        void operator()(uint8_t* p) const;
    };
    // Zeroed memory from calloc: large buffers come straight from the
    // kernel already cleared, so a new bitmap costs no extra pass.
    std::unique_ptr<uint8_t[], Free> pixels_;
    std::size_t bytes_ = 0;
    // With shared rows: for every row, which of the rows held it shows.
    std::vector<uint32_t> rowSlots_;
    std::size_t heldRows_ = 0;

    void unshareRows();
};
