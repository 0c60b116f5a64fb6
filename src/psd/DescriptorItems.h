#pragma once

#include <QByteArrayView>
#include <QString>

class ByteWriter;

// Items of an action descriptor, each its key, its type's four-character
// code and its value.
namespace DescriptorItems {
void appendEnum(ByteWriter& w, const QString& key, const QString& type, const QString& value);
void appendBoolean(ByteWriter& w, const QString& key, bool value);
void appendUnitFloat(ByteWriter& w, const QString& key, QByteArrayView unit, double value);
void appendDouble(ByteWriter& w, const QString& key, double value);
void appendLong(ByteWriter& w, const QString& key, int32_t value);
} // namespace DescriptorItems
