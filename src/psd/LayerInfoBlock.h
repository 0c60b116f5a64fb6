#pragma once

#include "model/LayerText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ByteWriter;

// Additional layer information blocks: "8BIM", a four-character key, a u32
// length and the data.
class LayerInfoBlock {
public:
    // Bounding section divider: the lower end of a group.
    static QByteArray startGroup();
    // Closed folder: the group itself, with the blend mode key of its
    // composite (pass-through unless given).
    static QByteArray endGroup(QByteArrayView blendKey = {});
    // A solid colour fill setting ("SoCo") of the colour's red, green and
    // blue (alpha is not part of it).
    static QByteArray solidColor(const TextColor& color);
    // The colour as a descriptor of class classID with one item, "Clr ", an
    // RGB colour object with components from 0 to 255: the content of fill
    // settings and strokes.
    static void appendColorContent(ByteWriter& w, const QString& classID, const TextColor& color);
    // The colour as an RGB colour object ("RGBC", red, green and blue from 0
    // to 255), without its key and type.
    static void appendRgbColor(ByteWriter& w, const TextColor& color);
    // The layer's name in UTF-16 ("luni"), which readers prefer to the
    // Mac OS Roman name field.
    static QByteArray unicodeName(const QString& name);

    // A block around the data. Data of odd length gets one zero byte, which
    // the length counts, so that blocks always keep the section even.
    static QByteArray block(QByteArrayView key, QByteArrayView data);
};
