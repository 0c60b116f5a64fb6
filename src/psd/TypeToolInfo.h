#pragma once

#include "model/LayerText.h"

#include <QByteArray>
#include <QString>

// The record of one editable text layer and its "TySh" block (type tool
// object setting), which turns a bitmap layer into a text layer in an image
// editor: a layer's text (LayerText) in the format's terms. Every call builds
// its bytes afresh from the current values.
class TypeToolInfo : public LayerText {
public:
    TypeToolInfo() = default;
    explicit TypeToolInfo(const LayerText& text) : LayerText(text) {}

    // The text engine data document.
    QByteArray textRawData() const;
    // The block's payload: transform, text descriptor, warp descriptor.
    QByteArray textData() const;
    // The whole block: "8BIM", "TySh", u32 length, payload (an odd payload
    // gets one zero byte, counted in the length).
    QByteArray data() const;
};
