#include "psd/DocumentFile.h"
#include "TestDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DocumentFile, ReplacesTheFileAsAWhole)
{
    const QString path = keptPath(QStringLiteral("document-file"));
    ASSERT_TRUE(DocumentFile::save("first version", path).ok());
    ASSERT_TRUE(DocumentFile::save("second", path).ok());
    EXPECT_EQ(contents(path), "second");
    const QStringList leftovers = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + QStringLiteral(".*")});
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
}

// A folder that does not exist: the message names the file, nothing is made.
TEST(DocumentFile, FailureIsAMessageNamingTheFile)
{
    const QString path = keptPath(QStringLiteral("no-such-folder/x"));
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    const Status saved = DocumentFile::save("bytes", path);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().is(Error::OutputFileNotCreated));
    EXPECT_TRUE(saved.message().contains(path)) << saved.message().toStdString();
    EXPECT_FALSE(DocumentFile::checkWritable(path).ok());
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
