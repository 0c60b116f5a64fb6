#pragma once

#include "model/TSLayerGroup.h"

// The root of a document: a group with a fixed size in pixels whose image is
// the whole document composited on opaque white.
class TSImage : public TSLayerGroup {
public:
    // Width and height are the size truncated toward zero; the name is "Image".
    explicit TSImage(Size size);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void setWidth(int32_t width) { width_ = width; }
    void setHeight(int32_t height) { height_ = height; }

    Rect contentRect() const override { return {0, 0, double(width_), double(height_)}; }
    BitmapPtr image() const override { return imageWithWhiteBackground(true); }
    BitmapPtr compositedImage() const { return image(); }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

using ImagePtr = std::shared_ptr<TSImage>;
