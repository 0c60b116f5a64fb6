/*
 * Builds the documents that the third-party reader tests write and read back. Small hand-made
 * trees each cover one concern: a two-pixel document, nested groups with their own opacities, a
 * lone empty group, point and box text layers, a text layer with an odd-length block payload, and
 * awkward layer names. `largeDocument` generates bigger trees of many leaves in numbered sections.
 * `textRecordOf` returns a copy of a layer's text record so that the tests' expectations keep
 * their own record.
 */
#include "ReaderFixtures.h"

#include "TestDocuments.h"

namespace {

void attachText(const LayerPtr& layer, std::shared_ptr<TypeToolInfo> info)
{
    // Only the pointed-to record is handed to the layer; the shared pointer itself is not kept.
    layer->setEditableText(*info);
}

} // namespace

std::shared_ptr<const TypeToolInfo> textRecordOf(const TSLayer& layer)
{
    // Returns a new copy of the layer's record, or null when the layer has no editable text, so
    // `ExpectedLayer::text` also works as the "is a type layer" test.
    if (layer.editableText()) return std::make_shared<TypeToolInfo>(*layer.editableText());
    return nullptr;
}

ImagePtr twoByOneDocument()
{
    // The smallest case: one opaque 2 by 1 leaf that fills the document.
    auto root = std::make_shared<TSImage>(Size{2, 1});
    root->addLayer(solidBitmap(2, 1, {10, 20, 30, 255}), QStringLiteral("A"), {0, 0});
    return root;
}

ImagePtr nestedGroupsDocument()
{
    // Group opacities of 0.8, 0.6 and 0.7 stack three levels deep over leaves that have their own
    // opacities, so every reader must keep each level's opacity apart.
    auto root = std::make_shared<TSImage>(Size{64, 48});
    root->addLayer(patternBitmap(64, 48, 1), QStringLiteral("Base"), {0, 0});
    GroupPtr outer = root->addGroup(QStringLiteral("Outer"));
    outer->setOpacity(0.8f);
    outer->addLayer(patternBitmap(20, 10, 2, 40), QStringLiteral("outer leaf"), {5, 5})->setOpacity(0.9f);
    GroupPtr middle = outer->addGroup(QStringLiteral("Middle"));
    middle->setOpacity(0.6f);
    GroupPtr inner = middle->addGroup(QStringLiteral("Inner"));
    inner->setOpacity(0.7f);
    inner->addLayer(patternBitmap(30, 20, 3), QStringLiteral("deep a"), {10, 12});
    inner->addLayer(solidBitmap(16, 16, {100, 0, 50, 128}), QStringLiteral("deep b"), {30, 20})->setOpacity(0.5f);
    middle->addLayer(patternBitmap(8, 8, 4, 200), QStringLiteral("middle leaf"), {50, 30});
    // 0.33 opacity is expected as the byte int(0.33 * 255) = 84, truncated.
    root->addLayer(solidBitmap(10, 10, {0, 200, 0, 200}), QStringLiteral("Top"), {54, 38})->setOpacity(0.33f);
    return root;
}

ImagePtr emptyDocument()
{
    // The document holds only an empty group.
    auto root = std::make_shared<TSImage>(Size{7, 5});
    root->addGroup(QStringLiteral("nothing inside"));
    return root;
}

ImagePtr textLayersDocument()
{
    auto root = std::make_shared<TSImage>(Size{200, 120});
    root->addLayer(solidBitmap(200, 120, {240, 240, 240, 255}), QStringLiteral("Paper"), {0, 0});

    auto point = std::make_shared<TypeToolInfo>();
    // The text mixes parentheses, a backslash, CJK characters and a character outside the Basic
    // Multilingual Plane, which a QString holds as a surrogate pair.
    point->setText(QStringLiteral("Hello (world) \\ \u5C0F\u2829 \U0001F600"));
    point->setFontName(QStringLiteral("DejaVuSans"));
    point->setFontSize(16);
    point->setLineHeight(19.5f);
    point->setColor({0.2, 0.4, 0.6, 1.0});
    // Only a position is set, so this layer is expected to be point text; the box below sets
    // bounds instead.
    point->setPosition({10, 30});
    attachText(root->addLayer(solidBitmap(120, 20, {20, 40, 60, 255}), QStringLiteral("Point text"), {10, 14}), point);

    GroupPtr group = root->addGroup(QStringLiteral("Texts"));
    auto box = std::make_shared<TypeToolInfo>();
    // The '\r' is a paragraph break; ag-psd is expected to report it as '\n'.
    box->setText(QStringLiteral("Box text\rsecond line"));
    box->setFontName(QStringLiteral("LiberationSerif-Bold"));
    box->setFontSize(24.5f);
    box->setLineHeight(30);
    box->setColor({1.0, 0.0, 0.0, 0.5});
    // A non-empty bounds rectangle makes psd-tools expect shape type 1 with box bounds of 120 by
    // 40.
    box->setBounds({20, 50, 120, 40});
    attachText(group->addLayer(solidBitmap(120, 40, {128, 0, 0, 128}), QStringLiteral("Box text"), {20, 50}), box);

    auto odd = std::make_shared<TypeToolInfo>();
    // A single "(" in a group of its own, after the box text.
    odd->setText(QStringLiteral("("));
    odd->setPosition({150, 100});
    attachText(group->addLayer(solidBitmap(6, 12, {0, 0, 0, 255}), QStringLiteral("Paren"), {150, 88}), odd);
    return root;
}

// One text layer whose block payload has an odd length (one escaped byte).
ImagePtr oddTextBlockDocument()
{
    auto root = std::make_shared<TSImage>(Size{40, 20});
    auto text = std::make_shared<TypeToolInfo>();
    text->setText(QStringLiteral("("));
    text->setPosition({4, 16});
    attachText(root->addLayer(solidBitmap(6, 14, {0, 0, 0, 255}), QStringLiteral("Paren"), {4, 3}), text);
    return root;
}

ImagePtr layerNamesDocument()
{
    auto root = std::make_shared<TSImage>(Size{16, 16});
    // The names cover 250 ASCII letters, 250 accented letters, 150 emoji (300 UTF-16 code units),
    // mixed scripts and an empty name; the expectations cut each one to
    // `PsdFileFormat::maxNameLength`.
    const QString names[] = {
        QString(250, QLatin1Char('n')),
        QStringLiteral("Caf\u00E9 \u2713"),
        QStringLiteral("Gr\u00FC\u00DFe"),
        QStringLiteral("\U0001F600 smile"),
        QString(250, QChar(0x00E9)),
        QStringLiteral("\U0001F600").repeated(150),
        QStringLiteral("\u65E5\u672C\u8A9E (\u5C0F)"),
        QString(),
    };
    int i = 0;
    for (const QString& name : names) {
        // Layer i sits at (2i, i) with red 30 * i, so each of the eight layers has its own place
        // and colour; at i = 7 red is 210, still within a byte.
        root->addLayer(solidBitmap(2, 2, {uint8_t(30 * i), 0, 0, 255}), name, {double(2 * i), double(i)});
        ++i;
    }
    GroupPtr group = root->addGroup(QStringLiteral("Gruppe \u00E4\u00F6\u00FC \U0001F4C1"));
    group->addLayer(solidBitmap(3, 3, {0, 0, 90, 255}), QStringLiteral("inside"), {10, 10});
    group->addLayer(solidBitmap(3, 3, {0, 90, 0, 255}), QStringLiteral("also inside"), {12, 12});
    return root;
}

ImagePtr largeDocument(int width, int height, int leaves)
{
    auto root = std::make_shared<TSImage>(Size{double(width), double(height)});
    // The background fills the document and is fully opaque, since a minimum alpha of 255 leaves
    // only 255.
    root->addLayer(patternBitmap(width, height, 7, 255), QStringLiteral("Background"), {0, 0});
    GroupPtr group;
    // Together with the background this gives `leaves` layers. At i = 1, since 1 % 10 == 1, a
    // group is made before the first use of `group`. A new section then starts every ten leaves (i
    // = 11, 21, ...). Sections starting at i = 1, 21, 41, ... are fully opaque and the rest are
    // 0.9.
    for (int i = 1; i < leaves; ++i) {
        if (i % 10 == 1) {
            group = root->addGroup(QStringLiteral("Section %1").arg(i / 10));
            group->setOpacity(i % 20 == 1 ? 1.0f : 0.9f);
        }
        // Sizes range over 40..439 by 30..329. For example i = 1 gives 77 by 83, placed at x = 131
        // % (600 - 77) = 131 and y = 197 % (900 - 83) = 197 in the 600 by 900 document.
        const int w = 40 + (i * 37) % 400;
        const int h = 30 + (i * 53) % 300;
        // When the leaf is wider than the document (77 > 60 in "Tall"), the divisor falls to 1, so
        // x is 0 and the leaf runs past the right edge.
        const double x = (i * 131) % std::max(1, width - w);
        const double y = (i * 197) % std::max(1, height - h);
        // Every third leaf is fully opaque; the others have alphas down to 0.
        group->addLayer(patternBitmap(w, h, uint32_t(i), i % 3 == 0 ? 255 : 0), QStringLiteral("Element %1").arg(i),
                        {x, y});
    }
    return root;
}
