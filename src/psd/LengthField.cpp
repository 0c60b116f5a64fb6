/*
 * Writes a length as a big-endian field of 2, 4 or 8 bytes.
 */
#include "psd/LengthField.h"

#include "model/Assert.h"

void appendLength(ByteWriter& w, int width, int64_t length)
{
    TS_REQUIRE(width == 2 || width == 4 || width == 8);
    if (width == 2) w.appendUInt16Big(length);
    else if (width == 4) w.appendUInt32Big(length);
    else w.appendLong(length);
}
