#pragma once

#include "model/Geometry.h"

#include <QString>

#include <array>

// What the page reports about an element whose own painting includes a box:
// whether the box is plain (nothing else is known of one that is not) and,
// for a plain box, in page pixels: its border box, computed background colour and image
// (none, or one gradient), the one border width and colour of all its
// sides (or of its one bordered side, then named), the radii of its corners (top left, top right, bottom right,
// bottom left; horizontal, vertical), and whether it casts an outer shadow,
// which is rendered as a layer of its own.
struct BoxFacts {
    bool plain = true;
    Rect box;
    QString background;
    QString backgroundImage;
    double borderWidth = 0;
    QString borderColor;
    QString borderSide; // "top", "right", "bottom" or "left" when only that side has the border
    std::array<std::array<double, 2>, 4> radii{};
    bool shadow = false;
    bool picture = false; // background pictures, rendered as a layer of their own
};

// Which part of an element's box to paint: the box without its outer shadow
// and background pictures, that box without its border too (its background
// colour over the whole box), the border alone, the shadow alone, or the
// pictures alone.
enum class BoxPart { BoxAlone, FillAlone, BorderAlone, ShadowAlone, PictureAlone };
