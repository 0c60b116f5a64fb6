/*
 * Builds the artboard ("artb") layer info block by composing Descriptor objects instead of writing
 * bytes by hand. The callback handed to LayerInfoBlock::block writes the body: the descriptor
 * version, then an "artboard" descriptor. That descriptor holds the rectangle, an empty guide
 * list, an empty preset name, a white colour object and the background type.
 */
#include "psd/ArtboardInfo.h"

#include "psd/ByteWriter.h"
#include "psd/ColorDescriptor.h"
#include "psd/Descriptor.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

namespace {

constexpr int whiteBackground = 1;
// Every channel is 1; ColorDescriptor::rgb scales each by 255, so the colour object holds 255,
// 255, 255.
constexpr TextColor white{1, 1, 1, 1};

} // namespace

QByteArray ArtboardInfo::data() const
{
    const Rect& rect = artboard_.rect;
    // The rectangle is stored by its edges in the order Top, Left, Btom, Rght, not by origin and
    // size, so the bottom and right edges come from rect.bottom() and rect.right().
    return LayerInfoBlock::block(FourCC::artboard, [&](ByteWriter& w) {
        w.appendUInt32Big(Descriptor::version);
        Descriptor(QStringLiteral("artboard"))
            .addObject(QStringLiteral("artboardRect"), Descriptor(QStringLiteral("classFloatRect"))
                                                           .addDouble(QStringLiteral("Top "), rect.y)
                                                           .addDouble(QStringLiteral("Left"), rect.x)
                                                           .addDouble(QStringLiteral("Btom"), rect.bottom())
                                                           .addDouble(QStringLiteral("Rght"), rect.right()))
            .addList(QStringLiteral("guideIndeces"), {})
            .addText(QStringLiteral("artboardPresetName"), QString())
            .addObject(QStringLiteral("Clr "), ColorDescriptor::rgb(white))
            .addLong(QStringLiteral("artboardBackgroundType"), whiteBackground)
            .appendTo(w);
    });
}
