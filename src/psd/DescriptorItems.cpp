/*
 * Writes single descriptor items straight into a ByteWriter as key, type code and value, in the
 * same layouts as Descriptor's add methods. Nothing here counts items, so the caller writes the
 * descriptor's header and item count and must keep that count equal to the items appended.
 */
#include "psd/DescriptorItems.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"

namespace DescriptorItems {

void appendEnum(ByteWriter& w, const QString& key, const QString& type, const QString& value)
{
    // Key, type code, then the enumeration's type and value, each as an ID string.
    w.appendIDString(key);
    w.appendCString(FourCC::typeEnum);
    w.appendIDString(type);
    w.appendIDString(value);
}

void appendBoolean(ByteWriter& w, const QString& key, bool value)
{
    w.appendIDString(key);
    w.appendCString(FourCC::typeBoolean);
    w.appendByte(value ? 1 : 0);
}

void appendUnitFloat(ByteWriter& w, const QString& key, QByteArrayView unit, double value)
{
    w.appendIDString(key);
    w.appendCString(FourCC::typeUnitFloat);
    w.appendCString(unit);
    w.appendDouble(value);
}

void appendDouble(ByteWriter& w, const QString& key, double value)
{
    w.appendIDString(key);
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(value);
}

void appendLong(ByteWriter& w, const QString& key, int32_t value)
{
    w.appendIDString(key);
    w.appendCString(FourCC::typeLong);
    // The unsigned cast wraps negatives: -1 writes FF FF FF FF.
    w.appendUInt32Big(uint32_t(value));
}

} // namespace DescriptorItems
