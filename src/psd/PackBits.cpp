#include "psd/PackBits.h"

#include <algorithm>

namespace {

constexpr std::size_t maxRun = 128;

// How many bytes from `at` equal row[at], counting at most maxRun.
std::size_t repeatLength(const uint8_t* row, std::size_t at, std::size_t length)
{
    const std::size_t end = std::min(length, at + maxRun);
    std::size_t i = at + 1;
    while (i < end && row[i] == row[at]) ++i;
    return i - at;
}

} // namespace

std::size_t PackBits::pack(const uint8_t* row, std::size_t length, uint8_t* out)
{
    uint8_t* const start = out;
    std::size_t i = 0;
    while (i < length) {
        const std::size_t repeat = repeatLength(row, i, length);
        if (repeat >= 2) {
            *out++ = uint8_t(257 - repeat); // 1 - repeat as a signed byte
            *out++ = row[i];
            i += repeat;
            continue;
        }
        // A literal run ends where three equal bytes begin, after maxRun
        // bytes, or at the end of the row.
        std::size_t end = i + 1;
        const std::size_t limit = std::min(length, i + maxRun);
        while (end < limit && !(end + 2 < length && row[end] == row[end + 1] && row[end] == row[end + 2])) ++end;
        *out++ = uint8_t(end - i - 1);
        out = std::copy(row + i, row + end, out);
        i = end;
    }
    return std::size_t(out - start);
}
