#include "model/Bitmap.h"
#include "psd/PsdExport.h"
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
