#pragma once

#include <QByteArray>

#include <memory>
#include <variant>

// Something that yields an additional layer information block on request
// ("8BIM" + key + length + data), such as an editable text layer record.
class LayerInfoSource {
public:
    virtual ~LayerInfoSource() = default;
    virtual QByteArray data() const = 0;
};

// One entry of a layer's additional layer information: a finished block, or
// a source asked for its block when the layer is written.
using LayerInfoEntry = std::variant<QByteArray, std::shared_ptr<const LayerInfoSource>>;

// The bytes of an entry (a source is asked once per call).
QByteArray layerInfoBytes(const LayerInfoEntry& entry);
