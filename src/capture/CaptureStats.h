#pragma once

// Where the time of a capture went, for measuring, and how many of the boxes
// elements paint became shapes; filled on the main thread.
struct CaptureStats {
    int elements = 0;
    int screenshots = 0;
    double screenshotSeconds = 0; // rendering, transfer and decoding
    double pageCallSeconds = 0;   // showing elements and reading the page
    double setupSeconds = 0;      // reading the page's tree and planning, before the first layer
    int boxes = 0;                // elements whose own painting includes a box (with shapes)
    int boxShapes = 0;            // of them, those whose box became a shape layer
    int shapeLayers = 0;          // shape layers in the finished document (a border beside a background is one of its own)
};
