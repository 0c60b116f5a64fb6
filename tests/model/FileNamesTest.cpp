/*
 * Tests the FileNames helpers that build a file name for a saved page. proposedFileName prefers
 * the title, falls back to the host and then to "page". sanitizeFilename removes a fixed set of
 * twelve characters, and truncateString shortens text without splitting a character. freeName
 * numbers a name until a caller's predicate reports it unused. Table-driven cases run as
 * parameterised suites named after each case's label.
 */
#include "model/FileNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace {

// One proposedFileName case; title is optional so that both a missing title (nullopt) and an empty
// one can be tried.
struct NameCase {
    const char* name;
    std::optional<QString> title;
    QString url;
    QString expected;
};

// GoogleTest prints a failing parameter through a PrintTo overload found beside its type; printing
// just the label keeps reports short.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProposedFileName : public testing::TestWithParam<NameCase> {};

TEST_P(ProposedFileName, ComesFromTitleHostOrPage)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FileNames::proposedFileName(c.title, c.url), c.expected);
}

// Fifty characters, the length a long title is cut to in the cases below.
const QString kFifty = QString(50, QLatin1Char('a'));

// Per these cases a two-character title falls back to the host while a three-character one is
// kept, and the host loses its dots. A file address, no address or a two-character host gives
// "page". A cut at fifty keeps a surrogate pair whole, here giving 49 + 2 = 51 UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    FileNames, ProposedFileName,
    testing::Values(
        NameCase{"title", QStringLiteral("News"), QStringLiteral("https://example.com/"), QStringLiteral("News")},
        NameCase{"short_title_gives_host", QStringLiteral("Hi"), QStringLiteral("https://example.com/a"), QStringLiteral("examplecom")},
        NameCase{"no_title_gives_host", std::nullopt, QStringLiteral("https://www.example.org/"), QStringLiteral("wwwexampleorg")},
        NameCase{"empty_title_gives_host", QString(), QStringLiteral("http://example.net/"), QStringLiteral("examplenet")},
        NameCase{"local_file_with_short_title", QStringLiteral("ab"), QStringLiteral("file:///tmp/a.html"), QStringLiteral("page")},
        NameCase{"short_title_without_address", QStringLiteral("ab"), QString(), QStringLiteral("page")},
        NameCase{"nothing_at_all", std::nullopt, QString(), QStringLiteral("page")},
        NameCase{"short_host", std::nullopt, QStringLiteral("http://ab/"), QStringLiteral("page")},
        NameCase{"unsafe_characters_removed", QStringLiteral("My Page: Home/Index.html"), QStringLiteral("https://example.com/"),
                 QStringLiteral("My Page HomeIndexhtml")},
        // Judged before removal: "a.b" is long enough, and gives "ab".
        NameCase{"length_judged_before_removal", QStringLiteral("a.b"), QStringLiteral("https://example.com/"), QStringLiteral("ab")},
        NameCase{"only_unsafe_characters", QStringLiteral("..."), QStringLiteral("https://example.com/"), QStringLiteral("page")},
        NameCase{"long_title_cut_at_fifty", kFifty + QStringLiteral("bbbb"), QStringLiteral("https://example.com/"), kFifty},
        NameCase{"cut_never_splits_a_pair", QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("zz"),
                 QStringLiteral("https://example.com/"), QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80")}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// --- File names ---------------------------------------------------------------------

struct TextCase {
    // The limit is in UTF-16 units, and the label also becomes the test name once its
    // non-alphanumeric characters are replaced.
    const char* name;
    QString input;
    int length;
    QString expected;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

// The second input is exactly the twelve removed characters, so nothing is left; the third shows
// that spaces, hyphens, underscores, brackets, '#' and non-ASCII letters survive.
TEST(FileNames, SanitizeFilenameRemovesTheTwelveCharacters)
{
    EXPECT_EQ(FileNames::sanitizeFilename(QStringLiteral("My Page: Home/Index.html")), QStringLiteral("My Page HomeIndexhtml"));
    EXPECT_EQ(FileNames::sanitizeFilename(QStringLiteral("/\\?%*|\"'<>:.")), QString());
    EXPECT_EQ(FileNames::sanitizeFilename(QStringLiteral("a-b_c (d) [e] #f é 日本")), QStringLiteral("a-b_c (d) [e] #f é 日本"));
}

class Truncate : public testing::TestWithParam<TextCase> {};

TEST_P(Truncate, KeepsComposedCharactersWhole)
{
    EXPECT_EQ(FileNames::truncateString(GetParam().input, GetParam().length), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, Truncate,
    testing::Values(
        TextCase{"short", QString(20, QLatin1Char('a')), 50, QString(20, QLatin1Char('a'))},
        TextCase{"long", QString(60, QLatin1Char('a')), 50, QString(50, QLatin1Char('a'))},
        TextCase{"negative", QStringLiteral("abc"), -1, QStringLiteral("abc")},
        TextCase{"zero", QStringLiteral("abc"), 0, QString()},
        // U+1F600 is two UTF-16 units; a cut after its first unit takes both.
        TextCase{"surrogate pair", QStringLiteral("ab\U0001F600cd"), 3, QStringLiteral("ab\U0001F600")},
        // e + combining acute accent.
        TextCase{"combining mark", QStringLiteral("abe\u0301cd"), 3, QStringLiteral("abe\u0301")},
        TextCase{"cut before a composed character", QStringLiteral("abe\u0301cd"), 2, QStringLiteral("ab")}),
    [](const testing::TestParamInfo<TextCase>& info) {
        // Parameter names may hold only letters, digits and underscores, so "surrogate pair"
        // becomes "surrogate_pair".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The bare name comes first, then " 2", " 3" and so on; each result is marked taken, so the next
// call must number past it, and " 1" is never produced here.
TEST(FileNames, FreeNameNumbersClashes)
{
    std::set<QString> taken;
    const auto isTaken = [&taken](const QString& name) { return taken.count(name) > 0; };
    EXPECT_EQ(FileNames::freeName(QStringLiteral("Title"), QStringLiteral(".psd"), isTaken), QStringLiteral("Title.psd"));
    taken.insert(QStringLiteral("Title.psd"));
    EXPECT_EQ(FileNames::freeName(QStringLiteral("Title"), QStringLiteral(".psd"), isTaken), QStringLiteral("Title 2.psd"));
    taken.insert(QStringLiteral("Title 2.psd"));
    EXPECT_EQ(FileNames::freeName(QStringLiteral("Title"), QStringLiteral(".psd"), isTaken), QStringLiteral("Title 3.psd"));
}

} // namespace
