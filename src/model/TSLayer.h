#pragma once

#include "model/Bitmap.h"
#include "model/BlendMode.h"
#include "model/Geometry.h"
#include "model/LayerShape.h"
#include "model/LayerText.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TSLayer;
using LayerPtr = std::shared_ptr<TSLayer>;
using LayerList = std::vector<LayerPtr>;

// One bitmap layer of a document: name, premultiplied RGBA bitmap, position
// in document pixels (top-left of the bitmap), opacity, blend mode, and the
// text or shape an image editor can change.
//
// Thread safety: the stored image and the position may be read on one thread
// while another replaces them (a capture's size check runs while crops move
// layers); everything else is unsynchronised.
class TSLayer {
public:
    TSLayer() = default;
    explicit TSLayer(BitmapPtr image);
    virtual ~TSLayer() = default;
    TSLayer(const TSLayer&) = delete;
    TSLayer& operator=(const TSLayer&) = delete;

    // A layer is a group when it has a children list (TSLayerGroup and below).
    virtual bool isGroup() const { return false; }

    // No image, or an image narrower than 1 and lower than 1.
    bool empty() const;
    // Shrinks the bitmap to its visible pixels and moves the position by the
    // cut; a fully transparent bitmap leaves the layer without an image.
    void autocrop();

    // (position, image size); zero size without an image.
    virtual Rect contentRect() const;
    // Diagnostic label: name, rectangle when there is an image, and
    // "(alpha:N%)" below full opacity.
    virtual QString description() const;
    // Tab-indented dump of the subtree, one "- description" line per node.
    QString layerString() const;
    // Children back to front; null for a leaf.
    virtual const LayerList* children() const { return nullptr; }

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // The layer's pixels. A group answers with a fresh composite.
    virtual BitmapPtr image() const { return storedImage(); }
    void setImage(BitmapPtr image);
    // The stored bitmap field itself, never a composite.
    BitmapPtr storedImage() const;

    // Read and written as one pair. A group answers with its content origin.
    virtual Point position() const;
    void setPosition(Point position);

    // Text an image editor can change, kept beside the pixels; a writer
    // turns it into its format's text record.
    const LayerText* editableText() const { return text_.get(); }
    void setEditableText(std::optional<LayerText> text) { text_ = text ? std::make_unique<const LayerText>(std::move(*text)) : nullptr; }

    // A shape an image editor can change, kept beside the pixels (which show
    // the same box); a writer turns it into its format's vector records.
    const LayerShape* editableShape() const { return shape_.get(); }
    void setEditableShape(std::optional<LayerShape> shape) { shape_ = shape ? std::make_unique<const LayerShape>(std::move(*shape)) : nullptr; }

    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }

    // How the layer (a group: its composite) combines with what lies below.
    BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(BlendMode mode) { blendMode_ = mode; }

protected:
    // "name" or "name (alpha:N%)".
    QString withAlphaNote(const QString& label) const;

private:
    void appendLayerString(QString& out, int depth) const;

    QString name_;
    mutable std::mutex pixelsLock_;
    BitmapPtr image_;
    Point position_;
    // Few layers have either, and a page may have tens of thousands of
    // layers: kept apart so that the others do not carry their room.
    std::unique_ptr<const LayerText> text_;
    std::unique_ptr<const LayerShape> shape_;
    float opacity_ = 1.0f;
    BlendMode blendMode_ = BlendMode::Normal;
};
