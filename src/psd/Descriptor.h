#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

class ByteWriter;

// An action descriptor, built item by item: each item is its key, its
// type's four-character code and its value, in the order added. Keys and
// class IDs of up to four characters are written as four-character codes
// (padded with blanks), longer ones as length-prefixed names. The item
// count written is that of the items added.
class Descriptor {
public:
    // The version in front of a descriptor that stands on its own.
    static constexpr int version = 16;

    // How a class ID of four characters or fewer is written: as a
    // four-character code, as every key is, or with its length, as a name
    // (the warp descriptor's "warp").
    enum class ClassIdForm { Code, Name };

    explicit Descriptor(const QString& classId, ClassIdForm form = ClassIdForm::Code);

    // "TEXT": UTF-16 text with its length.
    Descriptor& addText(const QString& key, const QString& value);
    // "enum": an enumeration's type and its value.
    Descriptor& addEnum(const QString& key, const QString& type, const QString& value);
    // "doub": a double.
    Descriptor& addDouble(const QString& key, double value);
    // "UntF": a unit ("#Pxl", "#Prc", ...) and a double.
    Descriptor& addUnitFloat(const QString& key, QByteArrayView unit, double value);
    // "bool": one byte.
    Descriptor& addBool(const QString& key, bool value);
    // "long": a signed 32-bit integer.
    Descriptor& addLong(const QString& key, int32_t value);
    // "Objc": a nested descriptor.
    Descriptor& addObject(const QString& key, const Descriptor& value);
    // "VlLs": the number of values, then each nested descriptor as "Objc".
    Descriptor& addList(const QString& key, const std::vector<Descriptor>& values);
    // "tdta": raw bytes with their u32 length.
    Descriptor& addRawData(const QString& key, QByteArrayView value);

    // Appends the class name (always empty), the class ID, the item count
    // and the items.
    void appendTo(ByteWriter& w) const;

private:
    // Counts one more item and appends its key and type code to items_.
    ByteWriter startItem(const QString& key, QByteArrayView type);

    QString classId_;
    ClassIdForm classIdForm_;
    int64_t count_ = 0;
    QByteArray items_;
};
