/*
 * Checks ExportDialog's file naming and its save dialog. A table drives the two static name
 * helpers. nameWithExtension appends the chosen format's extension unless the name already ends in
 * psd or png, in any case. nameForFormat swaps an existing psd or png ending for the chosen
 * format's and leaves other names alone. A second test builds a real dialog over a temporary
 * folder and walks it through its first state, format changes, typing a folder's name and
 * accepting a file name, then checks the options and URL it reports.
 */
#include "app/ExportDialog.h"
#include "app/ExportFormat.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace {

// One table row: typed is the entered text, index an ExportFormat value, and accepted and switched
// are what the two helpers must return for it.
struct DialogNameCase {
    const char* name;
    const char* typed;
    int index;
    const char* accepted;   // after the format's extension is added
    const char* switched;   // after the format is chosen
};

// Lets GoogleTest print a failing row by its name rather than as raw bytes of the struct.
void PrintTo(const DialogNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogNames : public testing::TestWithParam<DialogNameCase> {};

TEST_P(DialogNames, KeepTheExtensionInStepWithTheFormat)
{
    const DialogNameCase& c = GetParam();
    // Example: "page.psd" under Png is accepted unchanged because it already carries an export
    // extension, yet choosing Png rewrites it to "page.png"; an empty name stays empty in both.
    EXPECT_EQ(ExportDialog::nameWithExtension(QString::fromUtf8(c.typed), c.index), QString::fromUtf8(c.accepted));
    EXPECT_EQ(ExportDialog::nameForFormat(QString::fromUtf8(c.typed), c.index), QString::fromUtf8(c.switched));
}

INSTANTIATE_TEST_SUITE_P(
    ExportDialog, DialogNames,
    testing::Values(
        DialogNameCase{"bare_name_psd", "News", ExportFormat::Psd, "News.psd", "News"},
        DialogNameCase{"bare_name_png", "News", ExportFormat::Png, "News.png", "News"},
        DialogNameCase{"compatible_psd", "News", ExportFormat::PsdMaximizeCompatibility, "News.psd", "News"},
        // A dot inside a name is not an extension to replace.
        DialogNameCase{"dotted_name_keeps_its_dots", "Node.js Home", ExportFormat::Psd, "Node.js Home.psd", "Node.js Home"},
        DialogNameCase{"other_extension_is_kept", "page.txt", ExportFormat::Png, "page.txt.png", "page.txt"},
        DialogNameCase{"psd_written_as_chosen", "page.psd", ExportFormat::Png, "page.psd", "page.png"},
        DialogNameCase{"png_written_as_chosen", "page.png", ExportFormat::Psd, "page.png", "page.psd"},
        DialogNameCase{"upper_case_extension", "PAGE.PNG", ExportFormat::Psd, "PAGE.PNG", "PAGE.psd"},
        DialogNameCase{"empty_stays_empty", "", ExportFormat::Psd, "", ""}),
    [](const testing::TestParamInfo<DialogNameCase>& info) { return std::string(info.param.name); });

TEST(ExportDialog, OffersTheFormatsTextLayersAndSmallerFileAndNamesTheFileItWrites)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Shots")));
    // The default name is given bare; the dialog starts on Psd and must add ".psd" itself when it
    // is built.
    ExportDialog dialog(nullptr, folder.path(), QStringLiteral("Example Domain"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters().size(), 3);
    EXPECT_EQ(dialog.formatIndex(), ExportFormat::Psd);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("Example Domain.psd"));
    EXPECT_FALSE(dialog.textLayers());
    ASSERT_NE(dialog.textLayersCheckBox(), nullptr);
    EXPECT_FALSE(dialog.textLayersCheckBox()->text().isEmpty());
    EXPECT_FALSE(dialog.shapeLayers());
    ASSERT_NE(dialog.shapeLayersCheckBox(), nullptr);
    // isVisibleTo asks whether the box would show once the dialog does, so it holds although the
    // dialog is never shown.
    EXPECT_TRUE(dialog.shapeLayersCheckBox()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.smallerFile());
    ASSERT_NE(dialog.smallerFileCheckBox(), nullptr);
    EXPECT_TRUE(dialog.smallerFileCheckBox()->isVisibleTo(&dialog));

    // Choosing a format swaps the extension, and back.
    dialog.selectFormat(ExportFormat::Png);
    EXPECT_EQ(dialog.formatIndex(), ExportFormat::Png);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("Example Domain.png"));
    // Both Psd entries write psd, so moving to the compatible variant turns ".png" back into
    // ".psd".
    dialog.selectFormat(ExportFormat::PsdMaximizeCompatibility);
    EXPECT_EQ(dialog.formatIndex(), ExportFormat::PsdMaximizeCompatibility);
    EXPECT_EQ(dialog.typedName(), QStringLiteral("Example Domain.psd"));

    // A folder's name opens the folder rather than naming a file.
    dialog.setTypedName(QStringLiteral("Shots"));
    // Accepting the name of an existing subfolder must not accept the dialog; it moves into that
    // folder, so the file accepted later lands inside Shots.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QDir(dialog.directory()).dirName(), QStringLiteral("Shots"));

    // A name without an export extension gets the format's.
    dialog.textLayersCheckBox()->setChecked(true);
    // Options are set just before the accept that must carry them; the format is still
    // PsdMaximizeCompatibility here.
    dialog.smallerFileCheckBox()->setChecked(true);
    dialog.shapeLayersCheckBox()->setChecked(true);
    // ".2 final" is not an export extension, so nameWithExtension keeps the dots and appends
    // ".psd".
    dialog.setTypedName(QStringLiteral("v1.2 final"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.textLayers());
    EXPECT_TRUE(dialog.smallerFile());
    EXPECT_TRUE(dialog.shapeLayers());
    // The URL joins the folder entered at the earlier accept with the completed name.
    EXPECT_EQ(dialog.fileURL(), QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("Shots/v1.2 final.psd"))));
}

} // namespace
