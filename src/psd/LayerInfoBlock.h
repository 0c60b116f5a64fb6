#pragma once

#include "model/LayerText.h"
#include "psd/ByteWriter.h"
#include "psd/FourCC.h"
#include "psd/LengthField.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <concepts>

// The blocks that follow a layer record (additional layer information):
// "8BIM", a four-character key, a u32 length and the data. Data of odd
// length gets one zero byte, which the length counts, so that blocks always
// keep the layer section even.
class LayerInfoBlock {
public:
    // A block of the bytes that `body` writes.
    template <std::invocable<ByteWriter&> Body>
    static QByteArray block(QByteArrayView key, Body&& body)
    {
        QByteArray out;
        ByteWriter w(out);
        w.appendCString(FourCC::resourceSignature);
        w.appendCString(key);
        appendWithLength(w, 4, body, 2);
        return out;
    }
    // A block around the data.
    static QByteArray block(QByteArrayView key, QByteArrayView data);

    // Bounding section divider: the lower end of a group.
    static QByteArray startGroup();
    // Closed folder: the group itself, with the blend mode key of its
    // composite (pass-through unless given).
    static QByteArray endGroup(QByteArrayView blendKey = {});
    // A solid colour fill setting ("SoCo") of the colour's red, green and
    // blue (alpha is not part of it).
    static QByteArray solidColor(const TextColor& color);
    // The layer's name in UTF-16 ("luni"), which readers prefer to the
    // Mac OS Roman name field.
    static QByteArray unicodeName(const QString& name);
};
