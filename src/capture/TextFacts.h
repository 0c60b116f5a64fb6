#pragma once

#include "model/Geometry.h"

#include <QString>

#include <vector>

// What the page reports about the text of a text wrapper, in page pixels.
struct TextFacts {
    QString text;
    std::vector<Rect> lines; // one rectangle per line box
    Rect box;                // the wrapper's bounding box
    QString color;           // computed "color"
    QString lineHeight;      // computed "line-height": "normal" or "<n>px"
    double fontSize = 0;     // computed font size in pixels
    QString fontFamily;      // computed "font-family"
    QString postScriptName;  // of the font the engine used for the text's start
    QString textAlign;       // computed "text-align", e.g. "start", "center", "justify"
    QString direction;       // computed "direction": "ltr" or "rtl"
    QString letterSpacing;   // computed "letter-spacing": "normal" or "<n>px"
    QString decorationLine;  // the lines the text draws: "none" or e.g. "underline line-through"
    QString textTransform;   // computed "text-transform"
    QString fontVariantCaps; // computed "font-variant-caps"
};
