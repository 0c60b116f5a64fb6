#pragma once

#include "model/TSImage.h"

#include <memory>

// The root of a page's layer tree: the document the capture makes, its size
// the captured area in document pixels. It holds only the tree; the page it
// came from is reached through PageScript while the capture runs.
class TSPage : public TSImage {
public:
    explicit TSPage(Size size) : TSImage(size) {}
};

using PagePtr = std::shared_ptr<TSPage>;
