#include "TessaryRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>

namespace {

QString fixture(const QString& name)
{
    return QDir(QStringLiteral(TESSARY_BATCH_FIXTURES)).filePath(name);
}

bool isPsd(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("8BPS");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Whether the file is a whole document: its sections' lengths and the
// merged image (raw or run-length coded) add up to the file's size.
bool isWholePsd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    const auto u16 = [&](qint64 at) { return qint64(qFromBigEndian<quint16>(bytes.constData() + at)); };
    const auto u32 = [&](qint64 at) { return qint64(qFromBigEndian<quint32>(bytes.constData() + at)); };
    if (bytes.size() < 26 || !bytes.startsWith("8BPS")) return false;
    const qint64 channels = u16(12), height = u32(14), width = u32(18);
    qint64 at = 26;
    for (int section = 0; section < 3; ++section) {
        if (at + 4 > bytes.size()) return false;
        at += 4 + u32(at);
    }
    if (at + 2 > bytes.size()) return false;
    const qint64 compression = u16(at);
    at += 2;
    if (compression == 0) return at + channels * width * height == bytes.size();
    if (compression != 1 || at + 2 * channels * height > bytes.size()) return false;
    qint64 rows = 0;
    for (qint64 r = 0; r < channels * height; ++r) rows += u16(at + 2 * r);
    return at + 2 * channels * height + rows == bytes.size();
}

// Two programs at once: into one folder, the same page twice (each keeps
// its own document, never one over the other), and into one file, two
// pages (both finish; the file is one whole document); nothing else is
// left behind.
TEST(BatchCapture, TwoProgramsAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out") + "/";
    const QString file = dir.filePath("same.psd");
    const QList<QStringList> pairs[] = {
        {{"capture", fixture("alpha.html"), "-o", folder}, {"capture", fixture("alpha-again.html"), "-o", folder}},
        {{"capture", fixture("alpha.html"), "-o", file}, {"capture", fixture("beta.html"), "-o", file, "--compress"}},
    };
    for (const auto& pair : pairs) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QStringList& arguments : pair) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(QStringLiteral(TESSARY_BINARY), arguments);
        }
        for (auto& run : runs) {
            ASSERT_TRUE(run->waitForFinished(240000));
            EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
        }
    }
    const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(written, (QStringList{"Alpha page 2.psd", "Alpha page.psd"}));
    for (const QString& name : written) EXPECT_TRUE(isWholePsd(QDir(folder).filePath(name))) << name.toStdString();
    EXPECT_TRUE(isWholePsd(file));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"same.psd"});
}

// Two pages at a time into a folder that does not exist yet: every page gets
// its line, named after its title, the second "Alpha page" numbered; the
// missing page is reported and the others are written all the same.
TEST(BatchCapture, PagesGoIntoAFolderNamedAfterTheirTitles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out") + "/";
    const QString missing = fixture("no-such-page.html");
    const Outcome run = tessary({"capture", fixture("alpha.html"), missing, fixture("beta.html"), fixture("alpha-again.html"),
                                 "-o", folder, "--jobs", "2"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(fixture("alpha.html") + " -> " + folder + "Alpha page")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(missing + " -> not written: could not load")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], fixture("beta.html") + " -> " + folder + "Beta page.psd");
    EXPECT_TRUE(lines[3].startsWith(fixture("alpha-again.html") + " -> " + folder + "Alpha page")) << lines[3].toStdString();
    EXPECT_NE(lines[0].section(" -> ", 1), lines[3].section(" -> ", 1));
    EXPECT_EQ(lines[4], "3 of 4 pages written");
    // The progress names each page, by its title once it is known, and
    // counts the pages done.
    EXPECT_TRUE(run.err.contains("no-such-page.html: Loading... (")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Beta page: Capturing layer ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(": done (4 of 4 pages done)\n")) << run.err.toStdString();

    // Only the documents, no temporary files.
    const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(written, (QStringList{"Alpha page 2.psd", "Alpha page.psd", "Beta page.psd"}));
    for (const QString& name : written) EXPECT_TRUE(isPsd(QDir(folder).filePath(name))) << name.toStdString();
}

// A page taller than a PSD file may be is written in the large document
// format and named for it; a short one beside it stays a .psd.
// One browser serves the pages of a run in turn, each in a context of its
// own: what one page keeps in the browser's storage, the next does not see
// (every visit is the first).
TEST(BatchCapture, PagesDoNotShareTheBrowsersStorage)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out/");
    const Outcome run = tessary({"capture", fixture("visits.html"), fixture("visits.html"), fixture("visits.html"), "-o", folder,
                                 "--jobs", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(isPsd(folder + "Visit 1.psd"));
    EXPECT_TRUE(isPsd(folder + "Visit 1 2.psd"));
    EXPECT_TRUE(isPsd(folder + "Visit 1 3.psd"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Visit 2.psd")) << run.out.toStdString();
}

TEST(BatchCapture, TallPageIsNamedForTheLargeFormat)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out") + "/";
    const Outcome run = tessary({"capture", fixture("tall.html"), fixture("beta.html"), "-o", folder, "--height", "full",
                                 "--no-scroll", "--jobs", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(fixture("tall.html") + " -> " + folder + "Tall page.psb\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(fixture("beta.html") + " -> " + folder + "Beta page.psd\n")) << run.out.toStdString();
    EXPECT_FALSE(run.err.contains("(PSB)")) << "the name already says so: " << run.err.toStdString();
    QFile tall(folder + "Tall page.psb");
    ASSERT_TRUE(tall.open(QIODevice::ReadOnly));
    const QByteArray header = tall.read(26);
    EXPECT_EQ(header.mid(0, 6), QByteArray("8BPS\x00\x02", 6));
    EXPECT_GT(qFromBigEndian<quint32>(header.constData() + 14), 30000u);
    EXPECT_TRUE(isWholePsd(folder + "Beta page.psd"));
}

// A list of pages (with comments and blank lines) and a page on the command
// line, one at a time, into an existing folder: a file already there keeps
// its name and contents, the new document gets the next free name.
TEST(BatchCapture, ListAndExistingFolderKeepWhatIsThere)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("pages.txt");
    writeFile(list, ("# pages to capture\n\n" + fixture("beta.html") + "\n   \n  # " + fixture("alpha.html") + "\n").toUtf8());
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(QDir(folder).filePath("Beta page.psd"), "keep me");

    const Outcome run = tessary({"capture", fixture("alpha.html"), "--list", list, "-o", folder, "--jobs", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines[0], fixture("alpha.html") + " -> " + QDir(folder).filePath("Alpha page.psd"));
    EXPECT_EQ(lines[1], fixture("beta.html") + " -> " + QDir(folder).filePath("Beta page 2.psd"));
    EXPECT_EQ(lines[2], "2 of 2 pages written");
    QFile kept(QDir(folder).filePath("Beta page.psd"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(isPsd(QDir(folder).filePath("Beta page 2.psd")));
}

// Arguments that cannot work are refused before any browser starts.
TEST(BatchCapture, BadArgumentsAreRefused)
{
    QTemporaryDir dir;
    const QString badList = dir.filePath("bad.txt");
    writeFile(badList, ("# one good, one not\n" + fixture("alpha.html") + "\nftp://example.com/\n").toUtf8());
    const struct {
        const char* name;
        QStringList arguments;
        QString message;
    } cases[] = {
        {"severalPagesIntoAFile", {fixture("alpha.html"), fixture("beta.html"), "-o", dir.filePath("one.psd")}, "several pages go into a folder"},
        {"missingList", {"--list", dir.filePath("no-such-list.txt"), "-o", dir.filePath("out/")}, "cannot read"},
        {"badLine", {"--list", badList, "-o", dir.filePath("out/")}, "bad.txt, line 3: unsupported address scheme: ftp"},
        {"noPages", {"-o", dir.filePath("out/")}, "expected an address or file"},
        {"noJobs", {fixture("alpha.html"), "-o", dir.filePath("out/"), "--jobs", "0"}, "--jobs must be"},
        {"treeOfMany", {fixture("alpha.html"), "-o", dir.filePath("out/"), "--print-tree"}, "--print-tree takes one page"},
    };
    for (const auto& c : cases) {
        const Outcome run = tessary(QStringList{"capture"} + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << c.name << ": " << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("one.psd")));
}

// The JSON report of a reader script of tests/readers.
QJsonObject readerReport(const QString& program, const QStringList& arguments)
{
    const ProcessRun run = runProcess(program, arguments, std::chrono::minutes(2));
    EXPECT_TRUE(run.failure.isEmpty() && run.exitCode == 0) << run.describe(program).toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// Several widths of one page: one document with an artboard per width, side
// by side 100 px apart, as tall as the tallest, that psd-tools and ag-psd
// read as artboards.
TEST(BatchCapture, SeveralWidthsBecomeArtboards)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("site.psd");
    const Outcome run = tessary({"capture", fixture("alpha.html"), "--width", "200,320", "--height", "300", "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("320 \u00d7 300: Capturing layer")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("(2 of 2 widths done)")) << run.err.toStdString();

    const QJsonObject tools = readerReport(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), output});
    EXPECT_EQ(tools["width"].toInt(), 620);
    EXPECT_EQ(tools["height"].toInt(), 300);
    const QJsonArray layers = tools["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0].toObject()["kind"].toString(), "artboard");
    EXPECT_EQ(layers[0].toObject()["name"].toString(), QStringLiteral("200 \u00d7 300"));
    EXPECT_EQ(layers[0].toObject()["bbox"].toArray(), (QJsonArray{0, 0, 200, 300}));
    EXPECT_EQ(layers[1].toObject()["kind"].toString(), "artboard");
    EXPECT_EQ(layers[1].toObject()["name"].toString(), QStringLiteral("320 \u00d7 300"));
    EXPECT_EQ(layers[1].toObject()["bbox"].toArray(), (QJsonArray{300, 0, 620, 300}));
    // The second width's layers are at its place.
    for (const QJsonValue& child : layers[1].toObject()["children"].toArray())
        EXPECT_GE(child.toObject()["bbox"].toArray()[0].toInt(), 300) << child.toObject()["name"].toString().toStdString();

    const QJsonObject ag = readerReport(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), output});
    const QJsonArray agLayers = ag["layers"].toArray();
    ASSERT_EQ(agLayers.size(), 2);
    const QJsonObject rect = agLayers[1].toObject()["artboard"].toObject()["rect"].toObject();
    EXPECT_EQ(rect["left"].toInt(-1), 300);
    EXPECT_EQ(rect["right"].toInt(-1), 620);
    EXPECT_EQ(rect["bottom"].toInt(-1), 300);
}

// The full height names the artboard with infinity; a list of widths
// needs one page and a file.
TEST(BatchCapture, SeveralWidthsArguments)
{
    QTemporaryDir dir;
    const Outcome many = tessary({"capture", fixture("alpha.html"), fixture("beta.html"), "--width", "200,320", "-o", dir.filePath("out/")});
    EXPECT_EQ(many.exitCode, 2);
    EXPECT_TRUE(many.err.contains("several widths take one page")) << many.err.toStdString();
    const Outcome twice = tessary({"capture", fixture("alpha.html"), "--width", "200,200", "-o", dir.filePath("a.psd")});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(twice.err.contains("--width names 200 twice")) << twice.err.toStdString();
    const Outcome screenshot = tessary({"screenshot", fixture("alpha.html"), "--width", "200,320", "-o", dir.filePath("a.png")});
    EXPECT_EQ(screenshot.exitCode, 2);

    const QString output = dir.filePath("full.psd");
    const Outcome run = tessary({"capture", fixture("alpha.html"), "--width", "200,320", "--height", "full", "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject tools = readerReport(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), output});
    const QJsonArray layers = tools["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0].toObject()["name"].toString(), QStringLiteral("200 \u00d7 \u221e"));
    EXPECT_EQ(layers[1].toObject()["name"].toString(), QStringLiteral("320 \u00d7 \u221e"));
}

} // namespace
