#include "ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome tessary(const QStringList& arguments)
{
    const ProcessRun run = runProcess(QStringLiteral(TESSARY_BINARY), arguments, std::chrono::minutes(4));
    return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

QString fixture(const QString& name)
{
    return QDir(QStringLiteral(TESSARY_CAPTURE_FIXTURES)).filePath(name);
}

// The last line of standard error that is not progress.
QString lastMessage(const QString& err)
{
    const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->endsWith('%') && !it->startsWith("warning:")) return *it;
    return {};
}

TEST(CaptureCommand, Outcomes)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString message; // contained in the last message line
        bool fileWritten;
    } cases[] = {
        {"captured", {fixture("names.html")}, 0, "Saving PSD", true},
        {"compressed", {fixture("names.html"), "--compress"}, 0, "Saving PSD", true},
        {"refusedPort", {"http://127.0.0.1:9/"}, 1, "could not load http://127.0.0.1:9/", false},
        {"missingFile", {fixture("no-such-page.html")}, 1, "could not load", false},
        {"frameset", {fixture("frameset.html")}, 1, "This page uses frames.", false},
        {"noLayers", {fixture("empty.html")}, 1, "No layers were found on this page.", false},
        {"sizeLimit", {fixture("names.html"), "--size-limit", "0.001"}, 3, "This page could not be fully captured with layers.", true},
        {"badScale", {fixture("names.html"), "--scale", "3"}, 2, "", false},
        {"badDepth", {fixture("names.html"), "--max-depth", "7"}, 2, "", false},
    };
    for (const auto& c : cases) {
        const QString output = dir.filePath(QString::fromLatin1(c.name) + ".psd");
        const Outcome run = tessary(QStringList{"capture"} + c.arguments + QStringList{QStringLiteral("-o"), output});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(lastMessage(run.err).contains(c.message)) << c.name << ": " << run.err.toStdString();
        }
        EXPECT_EQ(QFile::exists(output), c.fileWritten) << c.name;
        if (c.fileWritten) {
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.read(4), QByteArray("8BPS")) << c.name;
        }
    }
    // The same page, with compressed channels, is a smaller file.
    EXPECT_LT(QFileInfo(dir.filePath("compressed.psd")).size(), QFileInfo(dir.filePath("captured.psd")).size());
    // Nothing but the documents is left behind: no temporary files.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{"captured.psd", "compressed.psd", "sizeLimit.psd"}));
}

TEST(CaptureCommand, FailureKeepsAnExistingFile)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("page.psd");
    QFile existing(output);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    const Outcome run = tessary({"capture", fixture("frameset.html"), "-o", output});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

TEST(CaptureCommand, UnwritablePlaceFailsBeforeLoading)
{
    const Outcome run = tessary({"capture", fixture("names.html"), "-o", "/proc/no-such-folder/page.psd"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(lastMessage(run.err).startsWith("tessary capture: cannot write /proc/no-such-folder/page.psd"))
        << run.err.toStdString();
}

// A page still waiting for a resource when the time is up is captured as
// far as it has come, with a warning.
TEST(CaptureCommand, StalledPageIsCapturedAfterTheLoadTimeout)
{
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_TEST_SUPPORT "/slow_server.py"), QStringLiteral("100")});
    ASSERT_TRUE(server.waitForReadyRead(20000));
    const QString port = QString::fromUtf8(server.readLine()).trimmed();
    QTemporaryDir dir;
    const QString output = dir.filePath("stalled.psd");
    const Outcome run = tessary({"capture", "http://127.0.0.1:" + port + "/", "-o", output, "--load-timeout", "2"});
    server.kill();
    server.waitForFinished();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("warning: ")) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(output));
}

TEST(CaptureCommand, PrintsTheLayerTree)
{
    QTemporaryDir dir;
    const Outcome run = tessary({"capture", fixture("names.html"), "-o", dir.filePath("t.psd"), "--print-tree"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("- Image\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\t- intro\n")) << run.out.toStdString();
}

} // namespace
