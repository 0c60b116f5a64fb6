#pragma once

// A viewport size in CSS pixels, as the size drop-down's entries give it. A
// width or height is a number of pixels or one of the named values.
struct ViewportSize {
    // Width or height: the page view's current width or height.
    static constexpr double kCurrentSize = -1;
    // Height: the laid-out page's full height ("∞").
    static constexpr double kContentHeight = -2;
    // Width and height of the "Other..." entry, which shows the fields for a
    // custom size instead of sizing the view.
    static constexpr double kOther = -3;

    double width = 0;
    double height = 0;
    friend bool operator==(const ViewportSize&, const ViewportSize&) = default;
};
