#pragma once

#include "model/TSImage.h"
#include "psd/TypeToolInfo.h"

#include <functional>
#include <ostream>
#include <memory>

// Documents that the third-party reader tests write and read back.
struct ReaderFixture {
    const char* name;
    std::function<ImagePtr()> build;
    // Largest difference allowed between psd-tools' composite of the layers
    // and the merged image; negative: not composited (slow for big documents).
    int compositeTolerance;
};

inline void PrintTo(const ReaderFixture& fixture, std::ostream* os) { *os << fixture.name; }

ImagePtr twoByOneDocument();
ImagePtr nestedGroupsDocument();
ImagePtr emptyDocument();
ImagePtr textLayersDocument();
ImagePtr layerNamesDocument();
ImagePtr oddTextBlockDocument();
ImagePtr largeDocument(int width, int height, int leaves);

// The text record attached to a layer, if any.
std::shared_ptr<const TypeToolInfo> textRecordOf(const TSLayer& layer);
