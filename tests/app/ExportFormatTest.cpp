/*
 * Checks the static ExportFormat helpers that decide which file a chosen format entry writes.
 * fileURLForFormat keeps a psd or png ending already present, in any case. It replaces any other
 * ending and appends one where there is none. isPngFile then judges the result by its extension. A
 * second test pins the file types each entry offers and the two layer depth limits.
 */
#include "app/ExportFormat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row: the chosen path, the format index, the path expected to be written, and whether that
// path must count as PNG.
struct ExtensionCase {
    const char* name;
    const char* chosen;
    int index;
    const char* written;
    bool png;
};

void PrintTo(const ExtensionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SavedFile : public testing::TestWithParam<ExtensionCase> {};

TEST_P(SavedFile, GetsTheFormatsExtensionUnlessItHasOneOfOurs)
{
    const ExtensionCase& c = GetParam();
    // Both sides go through QUrl::fromLocalFile, so local-file URLs are compared rather than raw
    // strings.
    const QUrl written = ExportFormat::fileURLForFormat(QUrl::fromLocalFile(QString::fromUtf8(c.chosen)), c.index);
    EXPECT_EQ(written, QUrl::fromLocalFile(QString::fromUtf8(c.written)));
    EXPECT_EQ(ExportFormat::isPngFile(written), c.png);
}

// Unlike the dialog's name helpers, a foreign ending such as ".jpg" is replaced here, not kept; a
// dot in a folder name such as "/tmp/v1.2" is not taken as the file's extension.
INSTANTIATE_TEST_SUITE_P(
    ExportFormat, SavedFile,
    testing::Values(
        ExtensionCase{"psd_entry_no_extension", "/tmp/News", ExportFormat::Psd, "/tmp/News.psd", false},
        ExtensionCase{"compatible_entry_no_extension", "/tmp/News", ExportFormat::PsdMaximizeCompatibility, "/tmp/News.psd", false},
        ExtensionCase{"png_entry_no_extension", "/tmp/News", ExportFormat::Png, "/tmp/News.png", true},
        ExtensionCase{"other_extension_replaced_by_psd", "/tmp/News.jpg", ExportFormat::Psd, "/tmp/News.psd", false},
        ExtensionCase{"other_extension_replaced_by_png", "/tmp/News.jpg", ExportFormat::Png, "/tmp/News.png", true},
        ExtensionCase{"png_kept_with_psd_entry", "/tmp/News.png", ExportFormat::Psd, "/tmp/News.png", true},
        ExtensionCase{"psd_kept_with_png_entry", "/tmp/News.psd", ExportFormat::Png, "/tmp/News.psd", false},
        ExtensionCase{"upper_case_png_is_png", "/tmp/News.PNG", ExportFormat::Psd, "/tmp/News.PNG", true},
        ExtensionCase{"upper_case_psd_kept", "/tmp/News.PSD", ExportFormat::Png, "/tmp/News.PSD", false},
        ExtensionCase{"dots_in_folder_names_stay", "/tmp/v1.2/News", ExportFormat::Png, "/tmp/v1.2/News.png", true}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

TEST(ExportFormat, EntriesOfferTheirTypesAndDepth)
{
    // Each entry lists its own extension first and the other export type second.
    EXPECT_EQ(ExportFormat::allowedFileTypes(ExportFormat::Psd), (QStringList{QStringLiteral("psd"), QStringLiteral("png")}));
    EXPECT_EQ(ExportFormat::allowedFileTypes(ExportFormat::PsdMaximizeCompatibility), (QStringList{QStringLiteral("psd"), QStringLiteral("png")}));
    EXPECT_EQ(ExportFormat::allowedFileTypes(ExportFormat::Png), (QStringList{QStringLiteral("png"), QStringLiteral("psd")}));
    EXPECT_FALSE(ExportFormat::maximizeCompatibility(ExportFormat::Psd));
    EXPECT_TRUE(ExportFormat::maximizeCompatibility(ExportFormat::PsdMaximizeCompatibility));
    EXPECT_FALSE(ExportFormat::maximizeCompatibility(ExportFormat::Png));
    // The argument is the compatibility flag: 5 levels with it, 10 without.
    EXPECT_EQ(ExportFormat::maxLayerDepth(true), 5);
    EXPECT_EQ(ExportFormat::maxLayerDepth(false), 10);
}

} // namespace
