/*
 * Holds the four-byte codes the writer puts into the file as constexpr views, so they can be
 * passed wherever a QByteArrayView is taken and cost nothing at run time. Each code is exactly
 * four bytes, and the trailing spaces in some of them are part of the code.
 */
#pragma once

#include <QByteArrayView>

// Four-character codes and signatures of the PSD format and its descriptors.
namespace FourCC {
inline constexpr QByteArrayView fileSignature{"8BPS"};
// Written ahead of every layer information block, ahead of the blend key in a layer record, and
// ahead of the blend key in a closed folder's section divider.
inline constexpr QByteArrayView resourceSignature{"8BIM"};
// Blend mode keys, written into layer records and section dividers. A closed folder gets
// passThroughBlend when no key is given for it.
inline constexpr QByteArrayView normalBlend{"norm"};
inline constexpr QByteArrayView passThroughBlend{"pass"};
inline constexpr QByteArrayView multiplyBlend{"mul "};
inline constexpr QByteArrayView screenBlend{"scrn"};
inline constexpr QByteArrayView overlayBlend{"over"};
inline constexpr QByteArrayView darkenBlend{"dark"};
inline constexpr QByteArrayView lightenBlend{"lite"};
inline constexpr QByteArrayView colorDodgeBlend{"div "};
inline constexpr QByteArrayView colorBurnBlend{"idiv"};
inline constexpr QByteArrayView hardLightBlend{"hLit"};
inline constexpr QByteArrayView softLightBlend{"sLit"};
inline constexpr QByteArrayView differenceBlend{"diff"};
inline constexpr QByteArrayView exclusionBlend{"smud"};
inline constexpr QByteArrayView hueBlend{"hue "};
inline constexpr QByteArrayView saturationBlend{"sat "};
inline constexpr QByteArrayView colorBlend{"colr"};
inline constexpr QByteArrayView luminosityBlend{"lum "};
inline constexpr QByteArrayView linearDodgeBlend{"lddg"};
// Keys of the layer information blocks that follow a layer record.
inline constexpr QByteArrayView sectionDivider{"lsct"};
inline constexpr QByteArrayView unicodeName{"luni"};
inline constexpr QByteArrayView typeTool{"TySh"};
inline constexpr QByteArrayView solidColor{"SoCo"};
inline constexpr QByteArrayView gradientFill{"GdFl"};
inline constexpr QByteArrayView vectorMask{"vmsk"};
inline constexpr QByteArrayView vectorStrokeContent{"vscg"};
inline constexpr QByteArrayView vectorStroke{"vstk"};
inline constexpr QByteArrayView artboard{"artb"};

// Codes of descriptor value types.
inline constexpr QByteArrayView typeText{"TEXT"};
inline constexpr QByteArrayView typeEnum{"enum"};
inline constexpr QByteArrayView typeLong{"long"};
inline constexpr QByteArrayView typeDouble{"doub"};
inline constexpr QByteArrayView typeObject{"Objc"};
inline constexpr QByteArrayView typeBoolean{"bool"};
inline constexpr QByteArrayView typeUnitFloat{"UntF"};
inline constexpr QByteArrayView typeList{"VlLs"};
// Units that a unit float carries. GradientFill writes percent for the opacity, scale and offset,
// and angle for the angle.
inline constexpr QByteArrayView unitPixels{"#Pxl"};
inline constexpr QByteArrayView unitPoints{"#Pnt"};
inline constexpr QByteArrayView unitPercent{"#Prc"};
inline constexpr QByteArrayView unitAngle{"#Ang"};
inline constexpr QByteArrayView typeRawData{"tdta"};
} // namespace FourCC
