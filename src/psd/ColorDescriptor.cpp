/*
 * Turns a TextColor whose channels run from 0 to 1 into "RGBC" descriptors, scaling each channel
 * by 255 (0.5 becomes 127.5) and dropping alpha.
 */
#include "psd/ColorDescriptor.h"

namespace ColorDescriptor {

Descriptor rgb(const TextColor& color)
{
    return Descriptor(QStringLiteral("RGBC"))
        .addDouble(QStringLiteral("Rd  "), 255.0 * color.red)
        .addDouble(QStringLiteral("Grn "), 255.0 * color.green)
        .addDouble(QStringLiteral("Bl  "), 255.0 * color.blue);
}

Descriptor content(const QString& classId, const TextColor& color)
{
    return Descriptor(classId).addObject(QStringLiteral("Clr "), rgb(color));
}

} // namespace ColorDescriptor
