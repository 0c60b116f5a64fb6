/*
 * Writes a text layer's engine data. It emits the text, one paragraph run and one style run
 * spanning all of it, fixed grid and rendering settings, and the same resource set twice. Almost
 * every value is a fixed line; only the text, alignment, font name, size, leading, tracking,
 * capitals, underline, strikethrough, colour and bounds come from the TypeToolInfo. All helpers
 * write through one EngineDataWriter whose indentation follows openTag and closeTag, and each
 * openTag here is matched by a closeTag in order.
 */
#include "psd/EngineDataDocument.h"

#include "psd/EngineDataWriter.h"
#include "psd/TypeToolInfo.h"

#include <initializer_list>

namespace {

using Lines = std::initializer_list<const char*>;

// printf's %f: six decimals, a full stop whatever the locale.
QString fixed(double v)
{
    // Twelve becomes "12.000000"; QString::number ignores the locale, so no comma can appear.
    return QString::number(v, 'f', 6);
}

void lines(EngineDataWriter& w, Lines list)
{
    // Each literal becomes its own attribute line at the current indentation.
    for (const char* line : list) w.attr(QString::fromUtf8(line));
}

void closeArray(EngineDataWriter& w)
{
    // An array opened by a tag name ending in "[" closes with a bare "]" on its own line, after
    // the closeTag of its last element.
    w.nl();
    w.utf8(QStringLiteral("]"));
}

void colorDict(EngineDataWriter& w, const char* name, const QString& values)
{
    // Type 1 with four values; callers pass alpha first, then red, green and blue.
    w.openTag(QString::fromUtf8(name));
    w.attr(QStringLiteral("/Type 1"));
    w.attr(QStringLiteral("/Values [ %1 ]").arg(values));
    w.closeTag();
}

// The engine's paragraph justification: 0 left, 1 right, 2 centre, 3 every
// line justified but the last, which stays left.
int justification(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left: return 0;
    case TextAlignment::Right: return 1;
    case TextAlignment::Center: return 2;
    case TextAlignment::Justify: return 3;
    }
    // Reached only for a value outside the listed enumerators, which falls back to left.
    return 0;
}

// The engine's capitals: 0 as typed, 1 small capitals, 2 all capitals.
int fontCaps(TextCaps caps)
{
    switch (caps) {
    case TextCaps::Normal: return 0;
    case TextCaps::SmallCaps: return 1;
    case TextCaps::AllCaps: return 2;
    }
    // An out-of-range value falls back to capitals as typed.
    return 0;
}

QString flag(const char* name, bool value)
{
    return QString::fromUtf8(name) + (value ? QStringLiteral(" true") : QStringLiteral(" false"));
}

void paragraphProperties(EngineDataWriter& w, bool autoHyphenate, TextAlignment alignment)
{
    w.attr(QStringLiteral("/Justification %1").arg(justification(alignment)));
    lines(w, {"/FirstLineIndent 0.0", "/StartIndent 0.0", "/EndIndent 0.0",
              "/SpaceBefore 0.0", "/SpaceAfter 0.0"});
    // Only the normal paragraph sheet in the resource set hyphenates; the layer's own run passes
    // false.
    w.attr(autoHyphenate ? QStringLiteral("/AutoHyphenate true") : QStringLiteral("/AutoHyphenate false"));
    lines(w, {"/HyphenatedWordSize 6", "/PreHyphen 2", "/PostHyphen 2", "/ConsecutiveHyphens 8",
              "/Zone 36.0", "/WordSpacing [ .8 1.0 1.33 ]", "/LetterSpacing [ 0.0 0.0 0.0 ]",
              "/GlyphSpacing [ 1.0 1.0 1.0 ]", "/AutoLeading 1.2", "/LeadingType 0", "/Hanging false",
              "/Burasagari false", "/KinsokuOrder 0", "/EveryLineComposer false"});
}

void runCharacterStyle(EngineDataWriter& w, const TypeToolInfo& info)
{
    const TextColor c = info.color();
    // Font 0 is the first entry of the font set that resourceSet writes, the layer's own font.
    w.attr(QStringLiteral("/Font 0"));
    // Size and leading come from the info with six decimals; tracking is written by arg as given.
    w.attr(QStringLiteral("/FontSize ") + fixed(info.fontSize()));
    lines(w, {"/FauxBold false", "/FauxItalic false", "/AutoLeading false"});
    w.attr(QStringLiteral("/Leading ") + fixed(info.lineHeight()));
    lines(w, {"/HorizontalScale 1.0", "/VerticalScale 1.0"});
    w.attr(QStringLiteral("/Tracking %1").arg(info.tracking()));
    lines(w, {"/AutoKerning false", "/AutoKern 0", "/KernType 0", "/Kerning 0", "/BaselineShift 0.0",
              "/AutoKern 0"});
    w.attr(QStringLiteral("/FontCaps %1").arg(fontCaps(info.caps())));
    w.attr(QStringLiteral("/FontBaseline 0"));
    w.attr(flag("/Underline", info.underline()));
    w.attr(flag("/Strikethrough", info.strikethrough()));
    lines(w, {"/Ligatures true", "/DLigatures false", "/BaselineDirection 1", "/Tsume 0.0",
              "/StyleRunAlignment 2", "/Language 4", "/NoBreak false"});
    // Alpha first: opaque red is "1.000000 1.000000 0.000000 0.000000".
    colorDict(w, "/FillColor",
              QStringLiteral("%1 %2 %3 %4").arg(fixed(c.alpha), fixed(c.red), fixed(c.green), fixed(c.blue)));
    colorDict(w, "/StrokeColor", QStringLiteral("1.0 1.0 1.0 1.0"));
    lines(w, {"/FillFlag true", "/StrokeFlag false", "/FillFirst false", "/YUnderline 1",
              "/OutlineWidth 1.0", "/CharacterDirection 0", "/HindiNumbers false", "/Kashida 1",
              "/DiacriticPos 2"});
}

void normalCharacterStyle(EngineDataWriter& w)
{
    // Font 1 refers to the second entry of the font set, the first of the two fixed fonts.
    lines(w, {"/Font 1", "/FontSize 12.0", "/FauxBold false", "/FauxItalic false", "/AutoLeading true",
              "/Leading 0.0", "/HorizontalScale 1.0", "/VerticalScale 1.0", "/Tracking 0",
              "/AutoKerning false", "/AutoKern 0", "/KernType 0", "/Kerning 0", "/BaselineShift 0.0",
              "/FontCaps 0", "/FontBaseline 0", "/Underline false", "/Strikethrough false",
              "/Ligatures true", "/DLigatures false", "/BaselineDirection 2", "/Tsume 0.0",
              "/StyleRunAlignment 2", "/Language 0", "/NoBreak false"});
    // In the same alpha-first order this is opaque black, for the normal style sheet.
    colorDict(w, "/FillColor", QStringLiteral("1.0 0.0 0.0 0.0"));
    colorDict(w, "/StrokeColor", QStringLiteral("1.0 0.0 0.0 0.0"));
    lines(w, {"/FillFlag true", "/StrokeFlag false", "/FillFirst true", "/YUnderline 1",
              "/OutlineWidth 1.0", "/CharacterDirection 0", "/HindiNumbers false", "/Kashida 1",
              "/DiacriticPos 2"});
}

// The name is UTF-16 text; fontType is 1 for the layer's font and 0 for the two fixed fonts.
void fontEntry(EngineDataWriter& w, const QString& name, int fontType)
{
    w.attrUTF16(QStringLiteral("/Name"), name);
    w.attr(QStringLiteral("/Script 0"));
    w.attr(QStringLiteral("/FontType %1").arg(fontType));
    w.attr(QStringLiteral("/Synthetic 0"));
}

void resourceSet(EngineDataWriter& w, const TypeToolInfo& info)
{
    // Both default indices point to the first and only sheet in the arrays below.
    lines(w, {"/TheNormalStyleSheet 0", "/TheNormalParagraphSheet 0"});

    w.openTag(QStringLiteral("/ParagraphSheetSet ["));
    w.attrUTF16(QStringLiteral("/Name"), QStringLiteral("RGB - Normal"));
    w.attr(QStringLiteral("/DefaultStyleSheet 0"));
    w.openTag(QStringLiteral("/Properties"));
    paragraphProperties(w, true, TextAlignment::Left);
    w.closeTag();
    w.closeTag();
    closeArray(w);

    w.openTag(QStringLiteral("/StyleSheetSet ["));
    w.attrUTF16(QStringLiteral("/Name"), QStringLiteral("RGB - Normal"));
    w.openTag(QStringLiteral("/StyleSheetData"));
    normalCharacterStyle(w);
    w.closeTag();
    w.closeTag();
    closeArray(w);

    // Font order matters: the layer's font must stay at index 0 and the first fixed font at index
    // 1, as the character styles refer to them by index.
    w.openTag(QStringLiteral("/FontSet ["));
    fontEntry(w, info.fontName(), 1);
    w.closeTag();
    // An unnamed tag starts the next dictionary in the same array.
    w.openTag(std::nullopt);
    fontEntry(w, QStringLiteral("MyriadPro-Regular"), 0);
    w.closeTag();
    w.openTag(std::nullopt);
    fontEntry(w, QStringLiteral("AdobeInvisFont"), 0);
    w.closeTag();
    closeArray(w);

    lines(w, {"/SuperscriptSize .583", "/SuperscriptPosition .333", "/SubscriptSize .583",
              "/SubscriptPosition .333", "/SmallCapSize .7"});
}

void adjustments(EngineDataWriter& w)
{
    w.openTag(QStringLiteral("/Adjustments"));
    lines(w, {"/Axis [ 1.0 0.0 1.0 ]", "/XY [ 0.0 0.0 ]"});
    w.closeTag();
}

// One paragraph run spans runLength characters. Its default run data carry an empty property set,
// while the single run carries the layer's alignment.
void paragraphRun(EngineDataWriter& w, const TypeToolInfo& info, int runLength)
{
    w.openTag(QStringLiteral("/ParagraphRun"));
    w.openTag(QStringLiteral("/DefaultRunData"));
    w.openTag(QStringLiteral("/ParagraphSheet"));
    w.attr(QStringLiteral("/DefaultStyleSheet 0"));
    w.openTag(QStringLiteral("/Properties"));
    w.closeTag();
    w.closeTag();
    adjustments(w);
    w.closeTag();
    w.openTag(QStringLiteral("/RunArray ["));
    w.openTag(QStringLiteral("/ParagraphSheet"));
    w.attr(QStringLiteral("/DefaultStyleSheet 0"));
    w.openTag(QStringLiteral("/Properties"));
    paragraphProperties(w, false, info.alignment());
    w.closeTag();
    w.closeTag();
    adjustments(w);
    w.closeTag();
    closeArray(w);
    // The single run's length must equal the text's length, carriage return included, or the run
    // would not span the whole text.
    w.attr(QStringLiteral("/RunLengthArray [ %1 ]").arg(runLength));
    w.attr(QStringLiteral("/IsJoinable 1"));
    w.closeTag();
}

// Built like the paragraph run: empty default style data, then one run with the layer's character
// style over the whole text.
void styleRun(EngineDataWriter& w, const TypeToolInfo& info, int runLength)
{
    w.openTag(QStringLiteral("/StyleRun"));
    w.openTag(QStringLiteral("/DefaultRunData"));
    w.openTag(QStringLiteral("/StyleSheet"));
    w.openTag(QStringLiteral("/StyleSheetData"));
    w.closeTag();
    w.closeTag();
    w.closeTag();
    w.openTag(QStringLiteral("/RunArray ["));
    w.openTag(QStringLiteral("/StyleSheet"));
    w.openTag(QStringLiteral("/StyleSheetData"));
    runCharacterStyle(w, info);
    w.closeTag();
    w.closeTag();
    w.closeTag();
    closeArray(w);
    w.attr(QStringLiteral("/RunLengthArray [ %1 ]").arg(runLength));
    w.attr(QStringLiteral("/IsJoinable 2"));
    w.closeTag();
}

void gridInfo(EngineDataWriter& w)
{
    w.openTag(QStringLiteral("/GridInfo"));
    lines(w, {"/GridIsOn false", "/ShowGrid false", "/GridSize 18.0", "/GridLeading 22.0"});
    colorDict(w, "/GridColor", QStringLiteral("0.0 0.0 0.0 1.0"));
    colorDict(w, "/GridLeadingFillColor", QStringLiteral("0.0 0.0 0.0 1.0"));
    w.attr(QStringLiteral("/AlignLineHeightToGridFlags false"));
    w.closeTag();
}

void rendered(EngineDataWriter& w, const TypeToolInfo& info)
{
    const Rect bounds = info.bounds();
    // Either dimension being positive makes box text: bounds 200 × 0 still give "/BoxBounds [ 0.0
    // 0.0 200.000000 0.000000 ]". Only 0 × 0 gives point text with "/PointBase [ 0.0 0.0 ]" and
    // shape type 0.
    const bool box = bounds.height > 0 || bounds.width > 0;
    const QString shapeType = QStringLiteral("/ShapeType %1").arg(box ? 1 : 0);

    w.openTag(QStringLiteral("/Rendered"));
    w.attr(QStringLiteral("/Version 1"));
    w.openTag(QStringLiteral("/Shapes"));
    w.attr(QStringLiteral("/WritingDirection 0"));
    w.openTag(QStringLiteral("/Children ["));
    // The shape type is written twice, once in the child shape and once in the cookie below, and
    // both come from the same box test.
    w.attr(shapeType);
    w.attr(QStringLiteral("/Procession 0"));
    w.openTag(QStringLiteral("/Lines"));
    lines(w, {"/WritingDirection 0", "/Children [ ]"});
    w.closeTag();
    w.openTag(QStringLiteral("/Cookie"));
    w.openTag(QStringLiteral("/Photoshop"));
    w.attr(shapeType);
    if (box)
        w.attr(QStringLiteral("/BoxBounds [ 0.0 0.0 %1 %2 ]").arg(fixed(bounds.width), fixed(bounds.height)));
    else
        w.attr(QStringLiteral("/PointBase [ 0.0 0.0 ]"));
    w.openTag(QStringLiteral("/Base"));
    lines(w, {"/ShapeType 0", "/TransformPoint0 [ 1.0 0.0 ]", "/TransformPoint1 [ 0.0 1.0 ]",
              "/TransformPoint2 [ 0.0 0.0 ]"});
    w.closeTag();
    w.closeTag();
    w.closeTag();
    w.closeTag();
    closeArray(w);
    w.closeTag();
    w.closeTag();
}

} // namespace

void EngineDataDocument::write(EngineDataWriter& w, const TypeToolInfo& info)
{
    // The text ends with a carriage return, which the run lengths count.
    const QString text = info.text() + QChar(u'\r');
    // "Hi" becomes "Hi\r" with run length 3; QString::size counts UTF-16 code units, so a
    // character outside the BMP counts as 2.
    const int runLength = int(text.size());

    w.openTag(QString());
    w.openTag(QStringLiteral("/EngineDict"));
    w.openTag(QStringLiteral("/Editor"));
    w.attrUTF16(QStringLiteral("/Text"), text);
    w.closeTag();
    paragraphRun(w, info, runLength);
    styleRun(w, info, runLength);
    gridInfo(w);
    lines(w, {"/AntiAlias 3", "/UseFractionalGlyphWidths false"});
    rendered(w, info);
    w.closeTag();
    // The resource dictionary and the document resources get identical content from the same
    // resourceSet call.
    w.openTag(QStringLiteral("/ResourceDict"));
    resourceSet(w, info);
    w.closeTag();
    w.openTag(QStringLiteral("/DocumentResources"));
    resourceSet(w, info);
    w.closeTag();
    w.closeTag();
}
