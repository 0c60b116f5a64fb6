#include "TessaryRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <string_view>

namespace {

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

struct OutcomeCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QString message; // contained in the last message line
    bool fileWritten;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class CaptureOutcome : public testing::TestWithParam<OutcomeCase> {};

// Each outcome's exit status and message; the document is written (a PSD
// file) or not, and nothing else is left behind: no temporary files.
TEST_P(CaptureOutcome, HasItsStatusMessageAndFile)
{
    const OutcomeCase& c = GetParam();
    QTemporaryDir dir;
    const QString output = dir.filePath(QString::fromLatin1(c.name) + ".psd");
    const Outcome run = tessary(QStringList{"capture"} + c.arguments + QStringList{QStringLiteral("-o"), output});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (!c.message.isEmpty()) {
        EXPECT_TRUE(lastMessage(run.err).contains(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(QFile::exists(output), c.fileWritten);
    if (c.fileWritten) {
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(4), QByteArray("8BPS"));
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, c.fileWritten ? QStringList{QFileInfo(output).fileName()} : QStringList{});
}

const OutcomeCase kOutcomes[] = {
    {"refusedPort", {"http://127.0.0.1:9/"}, 1, "could not load http://127.0.0.1:9/", false},
    {"missingFile", {fixture("no-such-page.html")}, 1, "could not load", false},
    {"frameset", {fixture("frameset.html")}, 1, "This page uses frames.", false},
    {"dialogs", {fixture("dialogs.html")}, 0, "Saving PSD", true},
    {"busyScript", {fixture("busy-script.html")}, 0, "Saving PSD", true},
    {"redirects", {fixture("navigates.html")}, 0, "Saving PSD", true},
    {"noLayers", {fixture("empty.html")}, 1, "No layers were found on this page.", false},
    {"sizeLimit", {fixture("names.html"), "--size-limit", "0.001"}, 3, "This page could not be fully captured with layers.", true},
    {"badScale", {fixture("names.html"), "--scale", "3"}, 2, "", false},
    {"badDepth", {fixture("names.html"), "--max-depth", "7"}, 2, "", false},
    {"neverReady", {fixture("names.html"), "--wait-for-js", "window.never", "--load-timeout", "1"}, 1,
     "window.never did not become true within 1 s", false},
};

INSTANTIATE_TEST_SUITE_P(CaptureCommand, CaptureOutcome, testing::ValuesIn(kOutcomes),
                         [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The same page with run-length coded channels is a smaller file; both are
// written whole, and nothing else is left behind.
TEST(CaptureCommand, CompressedChannelsMakeASmallerFile)
{
    QTemporaryDir dir;
    for (const char* name : {"captured", "compressed"}) {
        QStringList arguments{"capture", fixture("names.html"), "-o", dir.filePath(QString::fromLatin1(name) + ".psd")};
        if (name == std::string_view("compressed")) arguments << "--compress";
        const Outcome run = tessary(arguments);
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err.toStdString();
        EXPECT_TRUE(lastMessage(run.err).contains("Saving PSD")) << name << ": " << run.err.toStdString();
    }
    EXPECT_LT(QFileInfo(dir.filePath("compressed.psd")).size(), QFileInfo(dir.filePath("captured.psd")).size());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"captured.psd", "compressed.psd"}));
}

// A page that replaces itself (a refresh two seconds after loading) while
// it is made ready or captured: the page it settles on is what is written.
TEST(CaptureCommand, PageThatMovesOnIsCapturedWhereItSettles)
{
    QTemporaryDir dir;
    const Outcome run = tessary({"capture", fixture("refreshes.html"), "--one-at-a-time", "-o", dir.filePath("moved.psd"), "--print-tree"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("h1")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("div")) << run.out.toStdString();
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

// The processes whose parent is `parent` (from /proc/<pid>/stat).
QList<int> childrenOf(int parent)
{
    QList<int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent) children << entry.toInt();
    }
    return children;
}

// How many processes of process group `group` are alive (not zombies).
int livingMembersOf(int group)
{
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z") ++count;
    }
    return count;
}

// Whether `done` became true within `bound`; asked again every 50 ms.
bool becomes(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QThread::msleep(50);
    }
    return true;
}

// A page of 3000 boxes: rendered one at a time, its capture takes long
// enough to be interrupted half way.
const char* const kManyBoxesPage =
    "<!DOCTYPE html><html><body style='margin:0'><script>"
    "for (let i = 0; i < 3000; ++i) {"
    "  const d = document.createElement('div');"
    "  d.style.cssText = `position:absolute;left:${(i % 60) * 16}px;top:${Math.floor(i / 60) * 14}px;"
    "width:12px;height:10px;background:hsl(${i % 360},70%,50%)`;"
    "  document.body.appendChild(d);"
    "}</script></body></html>";

// SIGTERM or SIGINT in the middle of a capture: the program ends within
// seconds with 128 + the signal's number and says so, its browser (the
// process group its child leads) ends with it, and it leaves no file behind,
// neither in the output folder nor in its temporary folder (the browser's
// profile). Interrupted while waiting for a page that never finishes loading
// (the slow server has been asked for the late image), and while rendering
// layers (progress is on standard error).
TEST(CaptureCommand, SignalEndsTheCaptureAndItsBrowserAndLeavesNoFiles)
{
    const struct {
        const char* name;
        int signal;
        bool stalledPage; // else the page of many boxes, one at a time
    } cases[] = {
        {"terminatedWhileLoading", SIGTERM, true},
        {"interruptedWhileCapturing", SIGINT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir output, temporary;
        QProcess server;
        QStringList arguments{"capture", "-o", output.filePath("page.psd")};
        if (c.stalledPage) {
            server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_TEST_SUPPORT "/slow_server.py"), QStringLiteral("100")});
            ASSERT_TRUE(server.waitForReadyRead(20000));
            arguments << "http://127.0.0.1:" + QString::fromUtf8(server.readLine()).trimmed() + "/";
        } else {
            QFile page(temporary.filePath("boxes.html"));
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
            page.write(kManyBoxesPage);
            page.close();
            arguments << page.fileName() << "--one-at-a-time";
        }
        QProcess tessary;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        tessary.setProcessEnvironment(environment);
        tessary.setReadChannel(QProcess::StandardError);
        tessary.start(QStringLiteral(TESSARY_BINARY), arguments);
        ASSERT_TRUE(tessary.waitForStarted());

        // Under way: the page asked for its late image, or layers are being captured.
        QByteArray err, served;
        const bool underWay = becomes([&] {
            if (c.stalledPage && server.waitForReadyRead(0)) served += server.readAll();
            if (tessary.waitForReadyRead(0)) err += tessary.readAllStandardError();
            return c.stalledPage ? served.contains("late image requested") : err.contains("Capturing layer");
        }, std::chrono::seconds(60));
        ASSERT_TRUE(underWay) << err.toStdString();
        const QList<int> browsers = childrenOf(int(tessary.processId()));
        ASSERT_EQ(browsers.size(), 1);
        ASSERT_EQ(::kill(pid_t(tessary.processId()), c.signal), 0);

        ASSERT_TRUE(tessary.waitForFinished(10000)) << "still running 10 s after the signal";
        err += tessary.readAllStandardError();
        EXPECT_EQ(tessary.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tessary.exitCode(), 128 + c.signal) << err.toStdString();
        EXPECT_TRUE(lastMessage(QString::fromUtf8(err)) == "tessary capture: interrupted") << err.toStdString();
        EXPECT_TRUE(becomes([&] { return livingMembersOf(browsers[0]) == 0; }, std::chrono::seconds(10)))
            << "the browser's processes outlived the program";
        EXPECT_EQ(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QStringList left = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll("boxes.html");
        EXPECT_EQ(left, QStringList());
        server.kill();
        server.waitForFinished();
    }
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
