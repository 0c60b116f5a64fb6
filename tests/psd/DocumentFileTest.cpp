#include "psd/DocumentFile.h"
#include "TestDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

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

// Lowers this process's file size limit (RLIMIT_FSIZE) and ignores SIGXFSZ
// while it lives, so that a write past `bytes` into any file stops short and
// the next one fails with EFBIG: a full disk (a short write, then ENOSPC)
// made deterministic and without root. Pipes and the terminal are not files
// and are not limited, and each test runs in a process of its own; the soft
// limit goes back up to the unchanged hard limit at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

// A write the file system refuses half way (here: past the size limit) is
// reported with the system's reason, and leaves neither a partial document
// nor a temporary file; a file already at the path stays as it was.
TEST(DocumentFile, RefusedWriteGivesTheSystemsReasonAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.psd"));
    const QString existing = dir.filePath(QStringLiteral("existing.psd"));
    ASSERT_TRUE(DocumentFile::save("keep me", existing).ok());
    const QByteArray big(256 * 1024, 'x');
    Status savedFresh, savedExisting;
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        savedFresh = DocumentFile::save(big, fresh);
        savedExisting = DocumentFile::save(big, existing);
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto& [saved, path] : {std::pair{savedFresh, fresh}, std::pair{savedExisting, existing}}) {
        ASSERT_FALSE(saved.ok()) << path.toStdString();
        EXPECT_TRUE(saved.error().is(Error::OutputFileNotCreated));
        EXPECT_EQ(saved.message().toStdString(), QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
    EXPECT_EQ(contents(existing), "keep me");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("existing.psd")});
}

} // namespace
