/*
 * Builds a document root of whole-pixel size, named "Image".
 */
#include "model/TSImage.h"

TSImage::TSImage(Size size)
    : width_(int32_t(size.width))
    , height_(int32_t(size.height))
{
    setName(QStringLiteral("Image"));
}
