/*
 * Tests for PsdExport::write, which saves a document as a PSD file at a path. It replaces any
 * existing file, leaves no temporary file behind, and writes exactly the bytes that
 * PsdFileFormat::write produces in memory, whether compressed or raw. It chooses version 2 for a
 * .psb name in any case, or for a height above 30000 with a note. It reports failure without
 * creating a file for a page without layers or an unwritable folder. Small builders make the
 * one-layer and tall documents the tests share.
 */
#include "model/Bitmap.h"
#include "psd/PsdExport.h"
#include "psd/PsdFileFormat.h"
#include "model/TSImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

std::shared_ptr<TSImage> oneLayerDocument()
{
    auto root = std::make_shared<TSImage>(Size{4, 3});
    BitmapPtr bitmap = Bitmap::transparent({4, 3});
    // 4 by 3 pixels times 4 bytes gives 48 bytes, all set to 255: an opaque white layer.
    std::fill(bitmap->bitmapData(), bitmap->bitmapData() + 4 * 3 * 4, uint8_t(255));
    root->addLayer(bitmap, QStringLiteral("White"), {0, 0});
    return root;
}

// A narrow document `height` px tall, a layer at its top and one at its foot.
std::shared_ptr<TSImage> tallDocument(int height)
{
    auto root = std::make_shared<TSImage>(Size{40, double(height)});
    // Each layer is 3 px tall, so the second one ends exactly at the document's bottom edge.
    for (int y : {0, height - 3}) {
        BitmapPtr bitmap = Bitmap::transparent({40, 3});
        // Every fourth byte (alpha) is 255, and the other bytes follow i % 200, so the rows are
        // not uniform.
        for (std::size_t i = 0; i < std::size_t(40 * 3 * 4); ++i) bitmap->bitmapData()[i] = uint8_t(i % 4 == 3 ? 255 : i % 200);
        root->addLayer(bitmap, QStringLiteral("at %1").arg(y), {0, double(y)});
    }
    return root;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PsdExport, WritesTheDocumentOverAnExistingFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("News.psd"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // This content must be replaced in full, not kept as a prefix.
        old.write("old contents");
    }
    auto root = oneLayerDocument();
    const Status result = PsdExport::write(*root, path);
    EXPECT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_TRUE(contents(path).startsWith("8BPS"));
    // Only the document itself may remain in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("News.psd")}) << "no temporary file left";
}

// The file is written as it is made, megabytes at a time, the merged image
// plane by plane: byte for byte what the document is in memory.
TEST(PsdExport, FileWrittenInPiecesHoldsTheWholeDocument)
{
    auto root = std::make_shared<TSImage>(Size{1500, 2400});
    auto group = root->addGroup(QStringLiteral("group"));
    for (int i = 0; i < 3; ++i) {
        BitmapPtr bitmap = Bitmap::transparent({1400, 900});
        uint8_t* data = bitmap->bitmapData();
        for (std::size_t p = 0; p < std::size_t(1400 * 900); ++p) {
            const auto alpha = uint8_t((p * 7 + std::size_t(i) * 31) % 256);
            // Each colour byte is alpha scaled by a value of at most 255/255, so it never exceeds
            // alpha.
            for (int c = 0; c < 3; ++c) data[4 * p + std::size_t(c)] = uint8_t(alpha * ((p + std::size_t(c) * 50) % 256) / 255);
            data[4 * p + 3] = alpha;
        }
        // Layers step 700 px down, so the last one spans y 1400 to 2300 inside the 2400 px page.
        group->addLayer(bitmap, QStringLiteral("layer %1").arg(i), {double(40 * i), double(700 * i)});
    }
    QTemporaryDir folder;
    // Taller than a version 1 document: the large format's lengths.
    const auto tall = tallDocument(30500);
    for (const auto& document : {root, tall}) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << (compress ? "compressed " : "raw ") << document->height() << " px tall");
            const PsdWriteOptions options{.compress = compress};
            QByteArray whole;
            // The in-memory image is the reference the file must match.
            ASSERT_TRUE(PsdFileFormat::write(*document, whole, options).ok());
            const QString path = folder.filePath(QStringLiteral("pieces.psd"));
            const Status written = PsdExport::write(*document, path, options);
            ASSERT_TRUE(written.ok()) << written.message().toStdString();
            const QByteArray file = contents(path);
            // Sizes are checked first so that a length mismatch is reported on its own, without a
            // large content comparison.
            ASSERT_EQ(file.size(), whole.size());
            EXPECT_TRUE(file == whole) << "the file differs from the document";
        }
    }
}

// A name ending in .psb asks for the large format; a .psd too tall for
// version 1 gets it anyway, with a note that says so.
TEST(PsdExport, LargeFormatIsAskedForByNameOrNoted)
{
    struct Case {
        const char* name;
        int height;
        int version;
        bool noted;
    };
    // 30000 px still fits version 1. An upper-case .PSB still selects version 2. At 30001 px a
    // .psd is promoted and noted, while a .psb is not noted because it asked for version 2.
    const Case cases[] = {
        {"page.psd", 30000, 1, false},
        {"page.PSB", 3, 2, false},
        {"long page.psd", 30001, 2, true},
        {"long page.psb", 30001, 2, false},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = tallDocument(c.height);
        const QString path = folder.filePath(QLatin1String(c.name));
        ASSERT_TRUE(PsdExport::write(*root, path).ok());
        const QByteArray file = contents(path);
        ASSERT_GE(file.size(), 6);
        // Bytes 4 and 5 follow the "8BPS" signature and hold the version.
        EXPECT_EQ(file.mid(4, 2), QByteArray::fromHex(c.version == 2 ? "0002" : "0001"));
        const QString note = PsdExport::formatNote(*root, path);
        EXPECT_EQ(!note.isEmpty(), c.noted) << note.toStdString();
        if (c.noted) {
            EXPECT_TRUE(note.contains(QStringLiteral("%1 px").arg(c.height))) << note.toStdString();
            EXPECT_TRUE(note.contains(QStringLiteral("(PSB)"))) << note.toStdString();
            EXPECT_TRUE(note.contains(path)) << note.toStdString();
        }
    }
}

// A page with no layers fails with NoLayers and fixed wording, and no file is created.
TEST(PsdExport, PageWithoutLayersWritesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Empty.psd"));
    TSImage root(Size{10, 10});
    const Status result = PsdExport::write(root, path);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(Error::NoLayers));
    EXPECT_EQ(result.message(), QStringLiteral("No layers were found on this page."));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PsdExport, UnwritablePlaceSaysWhichFile)
{
    QTemporaryDir folder;
    // The parent folder does not exist, so the file cannot be opened.
    const QString path = folder.filePath(QStringLiteral("no such folder/News.psd"));
    auto root = oneLayerDocument();
    const Status result = PsdExport::write(*root, path);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(Error::OutputFileNotCreated));
    EXPECT_TRUE(result.message().startsWith(QStringLiteral("cannot write %1: ").arg(path))) << result.message().toStdString();
    // notCreatedMessage is a separate quoted wording, not the message that write returns.
    EXPECT_EQ(PsdExport::notCreatedMessage(path), QStringLiteral("\"%1\" could not be created.").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
