/*
 * Checks FileButton, which finds a free file name in a folder and passes it to a FileExporter when
 * a drag is dropped. freeFileURL is tested against real files in a temporary folder. A free name
 * is kept as it is. A taken one gets the lowest free two-digit number before its extension. The
 * drop tests use a recording exporter to show that prepareDrop reports the numbered name, that
 * finishDrop exports at most once, and that an undropped drag or a disabled button exports
 * nothing.
 */
#include "app/FileButton.h"
#include "app/FileExporter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>
#include <vector>

namespace {

// existing names files made before the call; expected is the name freeFileURL must return.
struct FreeNameCase {
    const char* name;
    std::vector<const char*> existing;
    const char* filename;
    const char* expected;
};

void PrintTo(const FreeNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class FreeName : public testing::TestWithParam<FreeNameCase> {};

TEST_P(FreeName, IsTheFirstNameNotTaken)
{
    const FreeNameCase& c = GetParam();
    QTemporaryDir folder;
    // Opening each QFile for writing creates an empty file, enough for the name to count as taken;
    // it closes as the loop scope ends.
    for (const char* name : c.existing) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QUrl result = FileButton::freeFileURL(QUrl::fromLocalFile(folder.path()), QString::fromUtf8(c.filename));
    EXPECT_EQ(result, QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(c.expected))));
}

// Gaps are reused: with "News 02.psd" present and "News 01.psd" absent, 01 is chosen; a file
// differing only in extension does not take the name.
INSTANTIATE_TEST_SUITE_P(
    FileButton, FreeName,
    testing::Values(
        FreeNameCase{"free", {}, "News.psd", "News.psd"},
        FreeNameCase{"taken once", {"Page.png"}, "Page.png", "Page 01.png"},
        FreeNameCase{"taken twice", {"News.psd", "News 01.psd"}, "News.psd", "News 02.psd"},
        FreeNameCase{"gap is filled", {"News.psd", "News 02.psd"}, "News.psd", "News 01.psd"},
        FreeNameCase{"other extension does not count", {"News.png"}, "News.psd", "News.psd"},
        FreeNameCase{"dots in the name", {"v1.2 notes.psd"}, "v1.2 notes.psd", "v1.2 notes 01.psd"}),
    [](const testing::TestParamInfo<FreeNameCase>& info) {
        // GoogleTest parameter names allow only letters, digits and underscores, so "taken once"
        // becomes "taken_once".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(FileButton, NumbersGoPastNinetyNine)
{
    QTemporaryDir folder;
    QStringList names = {QStringLiteral("P.psd")};
    // Creates "P 01.psd" to "P 99.psd", so the next number is 100; two digits are a minimum width,
    // not a limit.
    for (int n = 1; n <= 99; ++n) names << QStringLiteral("P %1.psd").arg(n, 2, 10, QLatin1Char('0'));
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FileButton::freeFileURL(QUrl::fromLocalFile(folder.path()), QStringLiteral("P.psd")).fileName(), QStringLiteral("P 100.psd"));
}

// Records each URL instead of writing, so the tests can count exports.
struct RecordingExporter : FileExporter {
    std::vector<QUrl> files;
    void exportToFile(const QUrl& fileUrl) override { files.push_back(fileUrl); }
};

TEST(FileButton, DropHandsTheNumberedFileToTheExporterOnce)
{
    QTemporaryDir folder;
    QFile taken(folder.filePath(QStringLiteral("News.psd")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    RecordingExporter exporter;
    FileButton button;
    button.setFilename(QStringLiteral("News.psd"));
    button.setExporter(&exporter);
    // prepareDrop is given the drop folder and returns the names it will create there.
    const QStringList names = button.prepareDrop(QUrl::fromLocalFile(folder.path()));
    EXPECT_EQ(names, QStringList{QStringLiteral("News 01.psd")});
    button.finishDrop();
    // The second finishDrop must not export again.
    button.finishDrop();
    ASSERT_EQ(exporter.files.size(), 1u);
    EXPECT_EQ(exporter.files[0], QUrl::fromLocalFile(folder.filePath(QStringLiteral("News 01.psd"))));
}

TEST(FileButton, DragNeverDroppedCreatesNothing)
{
    RecordingExporter exporter;
    FileButton button;
    button.setFilename(QStringLiteral("News.psd"));
    button.setExporter(&exporter);
    // finishDrop with no prepareDrop before it must export nothing.
    button.finishDrop();
    EXPECT_TRUE(exporter.files.empty());
}

TEST(FileButton, DisabledButtonIgnoresTheClick)
{
    RecordingExporter exporter;
    FileButton button;
    button.setFilename(QStringLiteral("News.psd"));
    button.setExporter(&exporter);
    button.setEnabled(false);
    bool started = false;
    QObject::connect(&button, &FileButton::dragStarted, [&] { started = true; });
    button.show();
    // Qt does not deliver mouse presses to a disabled widget, so neither a drag nor an export may
    // follow.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(started);
    EXPECT_TRUE(exporter.files.empty());
}

} // namespace
