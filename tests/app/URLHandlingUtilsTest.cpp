/*
 * Checks URLHandlingUtils, which picks the one URL to open from files opened or dropped, paths
 * typed in the address field, and drop or clipboard data, along with LoadErrorText's wording of
 * load error codes. File cases build their files and folders in a QTemporaryDir with touch and
 * compare against file URLs inside it. Drop cases fill a QMimeData with URLs and text. The cases
 * cover skipping missing paths, preferring an index page over other pages, falling back to the
 * first page, opening a folder through its index page, and accepting only http and https links.
 * Typed paths are checked with HOME pointed at the temporary folder.
 */
#include "app/URLHandlingUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

namespace {

void touch(const QString& path)
{
    // mkpath makes the parent folders first, so nested entries such as "site/Index.HTML" can be
    // created.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening for writing creates an empty file, and the QFile destructor closes it; an ASSERT
    // failure only leaves touch, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// --- Opening files and folders --------------------------------------------------

struct OpenCase {
    const char* name;
    std::vector<const char*> existing; // files made in the folder; "d/" makes a folder
    std::vector<const char*> opened;   // paths opened, relative to the folder
    const char* expected;              // relative to the folder; "" for none
};

// Google Test prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenFiles : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenFiles, GiveTheMainURL)
{
    const OpenCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* entry : c.existing) {
        const QString path = folder.filePath(QString::fromUtf8(entry));
        // A trailing slash marks an entry to be made as a folder rather than a file.
        if (path.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else
            touch(path);
    }
    QStringList paths;
    for (const char* opened : c.opened) paths << folder.filePath(QString::fromUtf8(opened));
    const QUrl result = URLHandlingUtils::mainURLForArray(URLHandlingUtils::URLArrayForArrayOfExistingFiles(paths));
    // An empty expected string means no URL should be chosen, compared as an empty QUrl.
    const QUrl expected = *c.expected ? QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(c.expected))) : QUrl();
    EXPECT_EQ(result, expected) << result.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    URLHandlingUtils, OpenFiles,
    testing::Values(
        OpenCase{"one picture", {"photo.png"}, {"photo.png"}, "photo.png"},
        OpenCase{"one text file", {"notes.txt"}, {"notes.txt"}, "notes.txt"},
        OpenCase{"one missing path", {}, {"missing.html"}, ""},
        OpenCase{"missing paths are skipped", {"b.html"}, {"a.html", "b.html"}, "b.html"},
        OpenCase{"index wins over an earlier page", {"about.html", "index.html"}, {"about.html", "index.html"}, "index.html"},
        OpenCase{"first index wins", {"index.htm", "index.html"}, {"index.htm", "index.html"}, "index.htm"},
        OpenCase{"first page without index", {"a.html", "b.html"}, {"a.html", "b.html"}, "a.html"},
        OpenCase{"xhtml and shtml count as pages", {"a.txt", "b.XHTML"}, {"a.txt", "b.XHTML"}, "b.XHTML"},
        OpenCase{"no page among several", {"a.txt", "b.png"}, {"a.txt", "b.png"}, ""},
        OpenCase{"folder with Index.HTML", {"site/Index.HTML", "site/about.html"}, {"site"}, "site/Index.HTML"},
        OpenCase{"folder with only index.htm", {"site/index.htm"}, {"site"}, ""},
        OpenCase{"folder with index.html.bak", {"site/index.html.bak"}, {"site"}, "site/index.html.bak"},
        OpenCase{"folder index name with a space", {"site/my index.html"}, {"site"}, ""},
        OpenCase{"empty folder", {"site/"}, {"site"}, ""}),
    [](const testing::TestParamInfo<OpenCase>& info) {
        // Generated test names may only hold letters, digits and underscores, so every other
        // character becomes '_', as in "one picture" → "one_picture".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(URLHandlingUtils, FolderURLsEndInASlash)
{
    QTemporaryDir folder;
    const QList<QUrl> urls = URLHandlingUtils::URLArrayForArrayOfExistingFiles({folder.path()});
    ASSERT_EQ(urls.size(), 1);
    // A folder's URL ends in '/', unlike a file's.
    EXPECT_TRUE(urls[0].path().endsWith(QLatin1Char('/')));
}

TEST(URLHandlingUtils, NoListGivesNone)
{
    EXPECT_TRUE(URLHandlingUtils::mainURLForArray({}).isEmpty());
}

// --- Paths typed in the address field -------------------------------------------------

// Runs with HOME set to another folder, and restores it.
class HomeFolder {
public:
    // Saves HOME before replacing it, and the destructor writes the saved value back, so the cases
    // that follow see the old HOME.
    explicit HomeFolder(const QString& path) : saved_(qgetenv("HOME")) { qputenv("HOME", path.toLocal8Bit()); }
    ~HomeFolder() { qputenv("HOME", saved_); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray saved_;
};

TEST(URLHandlingUtils, TypedPathsOfExistingFilesAndFoldersOpenAsTheirDropWould)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    touch(folder.filePath(QStringLiteral("page.html")));
    touch(folder.filePath(QStringLiteral("site/index.html")));
    QDir().mkpath(folder.filePath(QStringLiteral("empty")));
    const auto fileURL = [&](const char* name) { return QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(name))); };
    const auto typed = [](const QString& text) { return URLHandlingUtils::mainURLForTypedPath(text); };

    // std::nullopt means the text is to be treated as an address; a URL means it named an existing
    // file or folder, with a folder opened through its index page.
    EXPECT_EQ(typed(folder.filePath(QStringLiteral("page.html"))), std::optional<QUrl>(fileURL("page.html")));
    EXPECT_EQ(typed(folder.filePath(QStringLiteral("site"))), std::optional<QUrl>(fileURL("site/index.html")));
    EXPECT_EQ(typed(folder.filePath(QStringLiteral("site/"))), std::optional<QUrl>(fileURL("site/index.html")));
    // An existing folder with no page gives an empty URL rather than std::nullopt, so the text is
    // not taken as an address either.
    EXPECT_EQ(typed(folder.filePath(QStringLiteral("empty"))), std::optional<QUrl>(QUrl())) << "a folder without a page opens nothing";

    // From here "~/" expands to the temporary folder.
    const HomeFolder home(folder.path());
    EXPECT_EQ(typed(QStringLiteral("~/page.html")), std::optional<QUrl>(fileURL("page.html")));
    EXPECT_EQ(typed(QStringLiteral("~/site")), std::optional<QUrl>(fileURL("site/index.html")));

    // Not the path of anything that exists: the address rule applies.
    EXPECT_EQ(typed(folder.filePath(QStringLiteral("missing.html"))), std::nullopt);
    EXPECT_EQ(typed(QStringLiteral("~/missing.html")), std::nullopt);
    EXPECT_EQ(typed(QStringLiteral("page.html")), std::nullopt) << "a relative path is an address";
    EXPECT_EQ(typed(QStringLiteral("~page.html")), std::nullopt);
    EXPECT_EQ(typed(QStringLiteral("example.com/")), std::nullopt);
    EXPECT_EQ(typed(QStringLiteral("file://") + folder.filePath(QStringLiteral("page.html"))), std::nullopt);
    EXPECT_EQ(typed(QString()), std::nullopt);
}

// --- Drops and the clipboard -------------------------------------------------------

struct DropCase {
    const char* name;
    std::vector<const char*> urls;
    const char* text; // nullptr: no text
    const char* expected;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

class Drops : public testing::TestWithParam<DropCase> {};

TEST_P(Drops, GiveTheMainURL)
{
    const DropCase& c = GetParam();
    QMimeData data;
    QList<QUrl> urls;
    for (const char* url : c.urls) urls << QUrl(QString::fromUtf8(url));
    if (!urls.isEmpty()) data.setUrls(urls);
    if (c.text) data.setText(QString::fromUtf8(c.text));
    // The chosen URL is compared as a string, so an expected "" means no URL.
    EXPECT_EQ(URLHandlingUtils::mainURLForPasteboard(&data).toString().toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    URLHandlingUtils, Drops,
    testing::Values(
        DropCase{"https link", {"https://example.com/a/b?c=d"}, nullptr, "https://example.com/a/b?c=d"},
        DropCase{"http text", {}, "http://example.com/page", "http://example.com/page"},
        DropCase{"text keeps its case", {}, "HTTP://Example.com/Page", "http://example.com/Page"},
        DropCase{"text without scheme", {}, "example.com/page", ""},
        DropCase{"ftp text", {}, "ftp://example.com/file", ""},
        DropCase{"mailto text", {}, "mailto:someone@example.com", ""},
        DropCase{"ftp link", {"ftp://example.com/file"}, nullptr, ""},
        DropCase{"file text that is no URL", {}, "file name with spaces.html", ""},
        DropCase{"plain words", {}, "hello world", ""},
        DropCase{"same link as URL and text counts once", {"https://example.com/"}, "https://example.com/", "https://example.com/"},
        DropCase{"link and text of two pages", {"https://example.com/a.html"}, "https://example.com/index.html", "https://example.com/index.html"},
        DropCase{"nothing", {}, nullptr, ""}),
    [](const testing::TestParamInfo<DropCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(URLHandlingUtils, DroppedFileOfAMissingPathGivesNone)
{
    QMimeData data;
    // A dropped local path that does not exist gives no URL.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/tessary/page.html"))});
    EXPECT_TRUE(URLHandlingUtils::mainURLForPasteboard(&data).isEmpty());
}

TEST(URLHandlingUtils, DroppedFolderGivesItsIndexPage)
{
    QTemporaryDir folder;
    touch(folder.filePath(QStringLiteral("index.html")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.path())}); // no trailing slash, as file managers send it
    EXPECT_EQ(URLHandlingUtils::mainURLForPasteboard(&data), QUrl::fromLocalFile(folder.filePath(QStringLiteral("index.html"))));
}

} // namespace

#include "app/LoadErrorText.h"

namespace {

// Known codes become a sentence, a newline and the code itself; "net::ERR_CERT" is only the start
// of a known code and stays unchanged, so matching is on the whole code, and empty text stays
// empty.
TEST(LoadErrorText, CommonCodesGetASentenceAndKeepTheCode)
{
    const struct {
        const char* code;
        const char* sentence;
    } cases[] = {
        {"net::ERR_NAME_NOT_RESOLVED", "The server's address could not be found."},
        {"net::ERR_CONNECTION_REFUSED", "The server refused the connection."},
        {"net::ERR_CERT_AUTHORITY_INVALID", "The server's certificate is not trusted."},
        {"net::ERR_BLOCKED_BY_RESPONSE", "The page was blocked."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadErrorText::describe(QLatin1String(c.code)), QLatin1String(c.sentence) + QLatin1Char('\n') + QLatin1String(c.code));
    // Codes without a sentence, and texts that are no codes, stay as they are.
    EXPECT_EQ(LoadErrorText::describe(QStringLiteral("net::ERR_SOMETHING_NEW")), QStringLiteral("net::ERR_SOMETHING_NEW"));
    EXPECT_EQ(LoadErrorText::describe(QStringLiteral("net::ERR_CERT")), QStringLiteral("net::ERR_CERT"));
    EXPECT_EQ(LoadErrorText::describe(QString()), QString());
}

} // namespace
