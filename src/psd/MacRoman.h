#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Mac OS Roman character set, which PSD layer names and short descriptor
// keys use. Qt has no codec for it, so the table lives here.
class MacRoman {
public:
    // The string's bytes, or nothing when a character is outside the set.
    static std::optional<QByteArray> encode(const QString& string);
    // One byte per character: the character itself when the set has it, else
    // the base letter of its canonical decomposition (an accent dropped),
    // else '?'. Composed first, so "e" + combining acute becomes one byte.
    static QByteArray encodeLossy(const QString& string);
    // The byte for one code point, or nothing.
    static std::optional<char> byteFor(char32_t codePoint);
};
