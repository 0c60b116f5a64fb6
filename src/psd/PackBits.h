#pragma once

#include <cstddef>
#include <cstdint>

// PackBits run-length coding of one row of bytes. The packed row is a
// sequence of runs, each a header byte n and its data:
//   n in 0...127      n + 1 literal bytes follow;
//   n in -127...-1    one byte follows, repeated 1 - n times.
// Header -128 is never written. Runs never cross the end of the row.
class PackBits {
public:
    // The most bytes a row of `length` bytes can pack to: one header byte per
    // 128 literal bytes.
    static constexpr std::size_t maxPackedLength(std::size_t length) { return length + (length + 127) / 128; }

    // Packs `length` bytes from `row` into `out`, which must hold
    // maxPackedLength(length) bytes, and returns the number written (0 for an
    // empty row). Three or more equal bytes become a repeat run, as do two at
    // the start of a run; everything else becomes literal runs of at most 128.
    static std::size_t pack(const uint8_t* row, std::size_t length, uint8_t* out);
};
