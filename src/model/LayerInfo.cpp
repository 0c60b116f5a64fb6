/*
 * Yields an entry's bytes: a stored block as is, a source's answer, or empty bytes for a null
 * source.
 */
#include "model/LayerInfo.h"

QByteArray layerInfoBytes(const LayerInfoEntry& entry)
{
    if (const auto* bytes = std::get_if<QByteArray>(&entry)) return *bytes;
    const auto& source = std::get<std::shared_ptr<const LayerInfoSource>>(entry);
    return source ? source->data() : QByteArray();
}
