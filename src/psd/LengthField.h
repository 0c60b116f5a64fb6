#pragma once

#include "psd/ByteWriter.h"

#include <QByteArray>

#include <concepts>
#include <cstdint>

// Appends a length field of `width` bytes (2, 4 or 8), big endian.
void appendLength(ByteWriter& w, int width, int64_t length);

// Appends what `body` writes, preceded by its length in a field of `width`
// bytes. The body is written into a buffer of its own first, so the length
// is the measured size of what follows it. With `multipleOf` above 1, zero
// bytes follow the body up to the next multiple of that many bytes, and the
// length counts them.
template <std::invocable<ByteWriter&> Body>
void appendWithLength(ByteWriter& w, int width, Body&& body, int multipleOf = 1)
{
    QByteArray bytes;
    ByteWriter bodyWriter(bytes);
    body(bodyWriter);
    bodyWriter.increaseLengthBy((multipleOf - bytes.size() % multipleOf) % multipleOf);
    appendLength(w, width, bytes.size());
    w.appendData(bytes);
}
