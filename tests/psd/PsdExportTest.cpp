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
    BitmapPtr bitmap = Bitmap::bitmapRGBAWithSize({4, 3});
    std::fill(bitmap->bitmapData(), bitmap->bitmapData() + 4 * 3 * 4, uint8_t(255));
    root->addLayer(bitmap, QStringLiteral("White"), {0, 0});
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
        old.write("old contents");
    }
    auto root = oneLayerDocument();
    const Status result = PsdExport::write(*root, path);
    EXPECT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_TRUE(contents(path).startsWith("8BPS"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("News.psd")}) << "no temporary file left";
}

// The file is written as it is made, megabytes at a time, the merged image
// plane by plane: byte for byte what the document is in memory.
TEST(PsdExport, FileWrittenInPiecesHoldsTheWholeDocument)
{
    auto root = std::make_shared<TSImage>(Size{1500, 2400});
    auto group = root->addGroup(QStringLiteral("group"));
    for (int i = 0; i < 3; ++i) {
        BitmapPtr bitmap = Bitmap::bitmapRGBAWithSize({1400, 900});
        uint8_t* data = bitmap->bitmapData();
        for (std::size_t p = 0; p < std::size_t(1400 * 900); ++p) {
            const auto alpha = uint8_t((p * 7 + std::size_t(i) * 31) % 256);
            for (int c = 0; c < 3; ++c) data[4 * p + std::size_t(c)] = uint8_t(alpha * ((p + std::size_t(c) * 50) % 256) / 255);
            data[4 * p + 3] = alpha;
        }
        group->addLayer(bitmap, QStringLiteral("layer %1").arg(i), {double(40 * i), double(700 * i)});
    }
    QTemporaryDir folder;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "raw");
        const PsdWriteOptions options{.compress = compress};
        QByteArray whole;
        ASSERT_TRUE(PsdFileFormat::write(*root, whole, options).ok());
        const QString path = folder.filePath(QStringLiteral("pieces.psd"));
        const Status written = PsdExport::write(*root, path, options);
        ASSERT_TRUE(written.ok()) << written.message().toStdString();
        const QByteArray file = contents(path);
        ASSERT_EQ(file.size(), whole.size());
        EXPECT_TRUE(file == whole) << "the file differs from the document";
    }
}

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
    const QString path = folder.filePath(QStringLiteral("no such folder/News.psd"));
    auto root = oneLayerDocument();
    const Status result = PsdExport::write(*root, path);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(Error::OutputFileNotCreated));
    EXPECT_TRUE(result.message().startsWith(QStringLiteral("cannot write %1: ").arg(path))) << result.message().toStdString();
    EXPECT_EQ(PsdExport::notCreatedMessage(path), QStringLiteral("\"%1\" could not be created.").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
