/*
 * Checks ExportPanel's file naming and its save panel, row for row as ExportDialog is checked. The
 * two static helpers are driven from a table. nameWithExtension appends the format's extension
 * only when no psd or png ending is present. nameForFormat exchanges such an ending for the chosen
 * format's. A real panel built over a temporary folder is then stepped through its first state,
 * format changes, entering a folder's name and accepting a file, and its options and URL are
 * checked.
 */
#include "app/ExportFormat.h"
#include "app/ExportPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace {

// typed is the entry, index an ExportFormat value, accepted and switched the results expected from
// the two helpers.
struct PanelNameCase {
    const char* name;
    const char* typed;
    int index;
    const char* accepted;   // after the format's extension is added
    const char* switched;   // after the format is chosen
};

// Gives GoogleTest the row's name to print instead of a byte dump.
void PrintTo(const PanelNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class PanelNames : public testing::TestWithParam<PanelNameCase> {};

TEST_P(PanelNames, KeepTheExtensionInStepWithTheFormat)
{
    const PanelNameCase& c = GetParam();
    EXPECT_EQ(ExportPanel::nameWithExtension(QString::fromUtf8(c.typed), c.index), QString::fromUtf8(c.accepted));
    // E.g. "PAGE.PNG" under Psd: accepting keeps it since PNG in capitals still counts, while
    // choosing Psd yields "PAGE.psd".
    EXPECT_EQ(ExportPanel::nameForFormat(QString::fromUtf8(c.typed), c.index), QString::fromUtf8(c.switched));
}

INSTANTIATE_TEST_SUITE_P(
    ExportPanel, PanelNames,
    testing::Values(
        PanelNameCase{"bare_name_psd", "News", ExportFormat::Psd, "News.psd", "News"},
        PanelNameCase{"bare_name_png", "News", ExportFormat::Png, "News.png", "News"},
        PanelNameCase{"compatible_psd", "News", ExportFormat::PsdMaximizeCompatibility, "News.psd", "News"},
        // A dot inside a name is not an extension to replace.
        PanelNameCase{"dotted_name_keeps_its_dots", "Node.js Home", ExportFormat::Psd, "Node.js Home.psd", "Node.js Home"},
        PanelNameCase{"other_extension_is_kept", "page.txt", ExportFormat::Png, "page.txt.png", "page.txt"},
        PanelNameCase{"psd_written_as_chosen", "page.psd", ExportFormat::Png, "page.psd", "page.png"},
        PanelNameCase{"png_written_as_chosen", "page.png", ExportFormat::Psd, "page.png", "page.psd"},
        PanelNameCase{"upper_case_extension", "PAGE.PNG", ExportFormat::Psd, "PAGE.PNG", "PAGE.psd"},
        PanelNameCase{"empty_stays_empty", "", ExportFormat::Psd, "", ""}),
    [](const testing::TestParamInfo<PanelNameCase>& info) { return std::string(info.param.name); });

TEST(ExportPanel, OffersTheFormatsTextLayersAndSmallerFileAndNamesTheFileItWrites)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Shots")));
    // The name comes without an extension; the panel starts on Psd and must append ".psd" while it
    // is built.
    ExportPanel panel(nullptr, folder.path(), QStringLiteral("Example Domain"));
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel.nameFilters().size(), 3);
    EXPECT_EQ(panel.formatIndex(), ExportFormat::Psd);
    EXPECT_EQ(panel.typedName(), QStringLiteral("Example Domain.psd"));
    EXPECT_FALSE(panel.textLayers());
    ASSERT_NE(panel.textLayersCheckBox(), nullptr);
    EXPECT_FALSE(panel.textLayersCheckBox()->text().isEmpty());
    EXPECT_FALSE(panel.shapeLayers());
    ASSERT_NE(panel.shapeLayersCheckBox(), nullptr);
    // isVisibleTo judges visibility relative to the panel, so this holds without the panel being
    // shown.
    EXPECT_TRUE(panel.shapeLayersCheckBox()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.smallerFile());
    ASSERT_NE(panel.smallerFileCheckBox(), nullptr);
    EXPECT_TRUE(panel.smallerFileCheckBox()->isVisibleTo(&panel));

    // Choosing a format swaps the extension, and back.
    panel.selectFormat(ExportFormat::Png);
    EXPECT_EQ(panel.formatIndex(), ExportFormat::Png);
    EXPECT_EQ(panel.typedName(), QStringLiteral("Example Domain.png"));
    // The compatible entry also writes psd, so ".png" is turned back into ".psd".
    panel.selectFormat(ExportFormat::PsdMaximizeCompatibility);
    EXPECT_EQ(panel.formatIndex(), ExportFormat::PsdMaximizeCompatibility);
    EXPECT_EQ(panel.typedName(), QStringLiteral("Example Domain.psd"));

    // A folder's name opens the folder rather than naming a file.
    panel.setTypedName(QStringLiteral("Shots"));
    // Accepting an existing subfolder's name leaves the result Rejected and enters that folder,
    // which is where the later file goes.
    panel.accept();
    EXPECT_EQ(panel.result(), QDialog::Rejected);
    EXPECT_EQ(QDir(panel.directory()).dirName(), QStringLiteral("Shots"));

    // A name without an export extension gets the format's.
    panel.textLayersCheckBox()->setChecked(true);
    // Options are checked right before the accept that must report them; the format is still
    // PsdMaximizeCompatibility.
    panel.smallerFileCheckBox()->setChecked(true);
    panel.shapeLayersCheckBox()->setChecked(true);
    // The dots in "v1.2 final" are not an export extension, so ".psd" is appended and nothing is
    // cut.
    panel.setTypedName(QStringLiteral("v1.2 final"));
    panel.accept();
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_TRUE(panel.textLayers());
    EXPECT_TRUE(panel.smallerFile());
    EXPECT_TRUE(panel.shapeLayers());
    // The folder reached by the earlier accept and the completed name make up the written file's
    // URL.
    EXPECT_EQ(panel.fileURL(), QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("Shots/v1.2 final.psd"))));
}

} // namespace
