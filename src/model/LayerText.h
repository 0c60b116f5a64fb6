#pragma once

#include "model/Geometry.h"

#include <QString>

// Text colour as device RGB with alpha, each component from 0 to 1.
struct TextColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const TextColor&, const TextColor&) = default;
};

// How the lines of a paragraph sit in its box. Justify stretches every line
// but the last, which stays at the left.
enum class TextAlignment { Left, Right, Center, Justify };

// Letters drawn as capitals: none, lower case as small capitals, or all.
enum class TextCaps { Normal, SmallCaps, AllCaps };

// The editable text of a layer, independent of any file format: its
// characters, font, size, leading and colour in document pixels, its
// alignment, tracking, lines and capitals, and its anchor. A zero-size bounds means point text anchored at the first
// baseline's left end; a non-zero size means box text anchored at the box's
// top-left corner. Point text that is centred or right-aligned is anchored at
// the baseline's centre or right end. A writer turns it into its format's text record.
class LayerText {
public:
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    TextColor color() const { return color_; }
    void setColor(const TextColor& color) { color_ = color; }
    QString fontName() const { return fontName_; }
    void setFontName(const QString& fontName) { fontName_ = fontName; }
    float fontSize() const { return fontSize_; }
    void setFontSize(float fontSize) { fontSize_ = fontSize; }
    float lineHeight() const { return lineHeight_; }
    void setLineHeight(float lineHeight) { lineHeight_ = lineHeight; }
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // Space added after every character, in thousandths of the font size.
    int tracking() const { return tracking_; }
    void setTracking(int tracking) { tracking_ = tracking; }
    bool underline() const { return underline_; }
    void setUnderline(bool underline) { underline_ = underline; }
    bool strikethrough() const { return strikethrough_; }
    void setStrikethrough(bool strikethrough) { strikethrough_ = strikethrough; }
    TextCaps caps() const { return caps_; }
    void setCaps(TextCaps caps) { caps_ = caps; }

    // The origin of bounds.
    Point position() const { return bounds_.origin(); }
    // Point text at that anchor: bounds becomes zero-sized.
    void setPosition(Point position) { bounds_ = {position.x, position.y, 0, 0}; }

private:
    QString text_;
    Rect bounds_;
    TextColor color_;
    QString fontName_ = QStringLiteral("Helvetica");
    float fontSize_ = 12.0f;
    float lineHeight_ = 14.0f;
    TextAlignment alignment_ = TextAlignment::Left;
    int tracking_ = 0;
    bool underline_ = false;
    bool strikethrough_ = false;
    TextCaps caps_ = TextCaps::Normal;
};
