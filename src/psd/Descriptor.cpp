/*
 * Each item is written into items_ as it is added, and count_ counts it, so appendTo can put the
 * count in front of the items. A nested object or list is serialised into the parent the moment it
 * is added, so later changes to that child never reach the parent. Every add method returns *this
 * so calls chain.
 */
#include "psd/Descriptor.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"

Descriptor::Descriptor(const QString& classId, ClassIdForm form)
    : classId_(classId), classIdForm_(form)
{
}

ByteWriter Descriptor::startItem(const QString& key, QByteArrayView type)
{
    // Every add method goes through here, which keeps count_ equal to the number of items written.
    ++count_;
    // The returned writer refers to items_, so whatever a caller appends through it lands right
    // after this key and type code.
    ByteWriter w(items_);
    w.appendIDString(key);
    w.appendCString(type);
    return w;
}

Descriptor& Descriptor::addText(const QString& key, const QString& value)
{
    startItem(key, FourCC::typeText).appendUnicode16StringWithLength(value);
    return *this;
}

Descriptor& Descriptor::addEnum(const QString& key, const QString& type, const QString& value)
{
    ByteWriter w = startItem(key, FourCC::typeEnum);
    w.appendIDString(type);
    w.appendIDString(value);
    return *this;
}

Descriptor& Descriptor::addDouble(const QString& key, double value)
{
    startItem(key, FourCC::typeDouble).appendDouble(value);
    return *this;
}

Descriptor& Descriptor::addUnitFloat(const QString& key, QByteArrayView unit, double value)
{
    ByteWriter w = startItem(key, FourCC::typeUnitFloat);
    w.appendCString(unit);
    w.appendDouble(value);
    return *this;
}

Descriptor& Descriptor::addBool(const QString& key, bool value)
{
    // Booleans take a single byte, 1 or 0, with no padding.
    startItem(key, FourCC::typeBoolean).appendByte(value ? 1 : 0);
    return *this;
}

Descriptor& Descriptor::addLong(const QString& key, int32_t value)
{
    // Negative values come out in two's complement: -2 writes FF FF FF FE.
    startItem(key, FourCC::typeLong).appendUInt32Big(value);
    return *this;
}

Descriptor& Descriptor::addObject(const QString& key, const Descriptor& value)
{
    ByteWriter w = startItem(key, FourCC::typeObject);
    value.appendTo(w);
    return *this;
}

Descriptor& Descriptor::addList(const QString& key, const std::vector<Descriptor>& values)
{
    ByteWriter w = startItem(key, FourCC::typeList);
    // The value count comes first, then each value prefixed by its own "Objc" type code.
    w.appendUInt32Big(int64_t(values.size()));
    for (const Descriptor& value : values) {
        w.appendCString(FourCC::typeObject);
        value.appendTo(w);
    }
    return *this;
}

Descriptor& Descriptor::addRawData(const QString& key, QByteArrayView value)
{
    ByteWriter w = startItem(key, FourCC::typeRawData);
    w.appendUInt32Big(value.size());
    w.appendData(value);
    return *this;
}

void Descriptor::appendTo(ByteWriter& w) const
{
    w.appendUnicode16StringWithLength(QString()); // class name
    // The Name form writes the class ID as UTF-8 with a u32 length even when it is short: "warp"
    // gives 4 and the four bytes, whereas the Code form gives a zero u32 and "warp".
    if (classIdForm_ == ClassIdForm::Name) w.appendUTF8String(classId_);
    else w.appendIDString(classId_);
    w.appendUInt32Big(count_);                    // item count
    w.appendData(items_);
}
