#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

// Bytes from hex text such as "38 42 50 53"; white space is ignored.
QByteArray hexBytes(const char* text);

// Passes when both are equal; otherwise reports both lengths and the first
// differing offset with 16 bytes of each side in hex around it.
::testing::AssertionResult sameBytes(const QByteArray& actual, const QByteArray& expected);

// Big-endian numbers read back from a buffer.
uint16_t u16At(const QByteArray& bytes, qsizetype offset);
uint32_t u32At(const QByteArray& bytes, qsizetype offset);
double doubleAt(const QByteArray& bytes, qsizetype offset);
