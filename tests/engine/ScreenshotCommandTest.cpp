/*
 * Runs the tessary program's screenshot subcommand as a child process and judges it by its exit
 * status, its error text and the PNG it writes. Bad arguments must end with status 2 and the usage
 * text. Failures while capturing must end with status 1, one complaint and no output file.
 * Successful runs are decoded with PngCodec, and their sizes and RGBA pixels are checked, in one
 * case against the browser's own --screenshot output. Fixtures are read from the TESSARY_FIXTURES
 * folder, or served over HTTP by FixtureServer when a test needs a real host.
 */
#include "engine/BrowserLocator.h"
#include "engine/PngCodec.h"

#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <array>
#include <cstdlib>
#include <unistd.h>

namespace {

QString fixture(const char* name)
{
    // Builds the path inside the fixtures folder named by the compile-time TESSARY_FIXTURES
    // define; the name is read as Latin-1.
    return QDir(QStringLiteral(TESSARY_FIXTURES)).filePath(QString::fromLatin1(name));
}

// What a tessary run left behind: its exit code and its standard error as a std::string, so tests
// can search it with find.
struct Outcome {
    int status = -1;
    std::string err;
};

Outcome tessary(const QStringList& arguments)
{
    // Every call puts the "screenshot" subcommand before the given arguments and allows the
    // process two minutes.
    const ProcessRun run = runProcess(QStringLiteral(TESSARY_PROGRAM), QStringList{QStringLiteral("screenshot")} + arguments,
                                      std::chrono::minutes(2));
    return {run.exitCode, run.err.toStdString()};
}

BitmapPtr readPng(const QString& path)
{
    QFile file(path);
    // Returns nullptr when the file cannot be opened or does not decode, so a caller can assert on
    // the pointer alone.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto bitmap = PngCodec::decode(file.readAll());
    return bitmap.ok() ? *bitmap : nullptr;
}

struct BadArguments {
    const char* name;
    QStringList arguments;
    const char* complaint;
};

// Makes gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const BadArguments& c, std::ostream* out) { *out << c.name; }

class ScreenshotArguments : public testing::TestWithParam<BadArguments> {};

// An argument error must give status 2 and must print both the row's specific complaint and the
// usage text.
TEST_P(ScreenshotArguments, AreRefusedWithUsage)
{
    const Outcome run = tessary(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: tessary screenshot"), std::string::npos) << run.err;
}

// Each row holds a test name suffix, the arguments after "screenshot", and a piece of text that
// must appear somewhere in standard error.
const BadArguments kBadArguments[] = {
    {"noPage", {"-o", "x.png"}, "expected one address or file, got 0"},
    {"twoPages", {"a.html", "b.html", "-o", "x.png"}, "expected one address or file, got 2"},
    {"noOutput", {"a.html"}, "missing -o FILE"},
    {"scaleThree", {"a.html", "-o", "x.png", "--scale", "3"}, "--scale must be 1 or 2"},
    {"heightWord", {"a.html", "-o", "x.png", "--height", "tall"}, "--height must be full or a whole number"},
    {"widthZero", {"a.html", "-o", "x.png", "--width", "0"}, "--width must be a whole number"},
    {"unknownOption", {"a.html", "-o", "x.png", "--colour"}, "Unknown option 'colour'"},
    {"unknownScheme", {"ftp://example.org/", "-o", "x.png"}, "unsupported address scheme: ftp"},
    {"unknownDevice", {"a.html", "-o", "x.png", "--size", "watch"}, "--size must be phone, tablet, laptop or desktop"},
    {"cookieWithoutValue", {"a.html", "-o", "x.png", "--cookie", "session"}, "--cookie 'session': no name=value"},
    {"cookieAttribute", {"a.html", "-o", "x.png", "--cookie", "a=b; Expires"}, "unknown or incomplete attribute Expires"},
    {"cookieSpace", {"a.html", "-o", "x.png", "--cookie", "a=b c"}, "the value may not hold spaces"},
    {"colourScheme", {"a.html", "-o", "x.png", "--color-scheme", "blue"}, "--color-scheme must be light or dark"},
    {"emptyAgent", {"a.html", "-o", "x.png", "--user-agent", " "}, "--user-agent must be one line of text"},
    {"styleTwice", {"a.html", "-o", "x.png", "--style", "a{}", "--style-file", "a.css"}, "--style and --style-file cannot be given together"},
    {"missingScriptFile", {"a.html", "-o", "x.png", "--script-file", "/no/such/script.js"}, "--script-file: cannot read /no/such/script.js"},
    {"delayWord", {"a.html", "-o", "x.png", "--delay", "soon"}, "--delay must be a number of seconds"},
};

// The row's name becomes the test name, so every name in the table must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cli, ScreenshotArguments, testing::ValuesIn(kBadArguments),
                         [](const testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.name); });

struct Failing {
    const char* name;
    QStringList arguments;
    const char* complaint;
};

void PrintTo(const Failing& c, std::ostream* out) { *out << c.name; }

class ScreenshotFailure : public testing::TestWithParam<Failing> {};

TEST_P(ScreenshotFailure, SaysWhatWentWrongOnOneLine)
{
    QTemporaryDir dir;
    QStringList arguments = GetParam().arguments;
    // The @DIR@ placeholder becomes this test's fresh temporary folder, so the absence check below
    // looks at the right place. Rows without the placeholder write somewhere else.
    arguments.replaceInStrings(QStringLiteral("@DIR@"), dir.path());
    const Outcome run = tessary(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
    // A failure after the arguments were accepted must not print the usage text.
    EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
    // A failed run must not leave a partial page.png behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("page.png"))));
}

const Failing kFailures[] = {
    {"missingFile", {"/no/such/page.html", "-o", "@DIR@/page.png"}, "could not load file:///no/such/page.html: net::ERR_FILE_NOT_FOUND"},
    {"unwritableFolder", {fixture("flat.html"), "-o", "/no/such/folder/page.png"}, "cannot write /no/such/folder/page.png"},
    {"missingBrowser", {fixture("flat.html"), "-o", "@DIR@/page.png", "--browser", "/no/such/chromium"}, "browser not found: /no/such/chromium"},
    {"scriptThrows", {fixture("flat.html"), "-o", "@DIR@/page.png", "--script", "null.x"}, "the script failed: TypeError"},
};

INSTANTIATE_TEST_SUITE_P(Cli, ScreenshotFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

TEST(Screenshot, MatchesTheBrowsersOwnScreenshot)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.png"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.png"));
    const Outcome run = tessary({fixture("flat.html"), "-o", ours, "--width", "400", "--height", "300"});
    // A successful run of tessary itself is required before the browser's own screenshot is taken
    // for comparison.
    ASSERT_EQ(run.status, 0) << run.err;

    // Both screenshots are made by the same located browser, so any difference comes from
    // tessary's capture path.
    auto browser = BrowserLocator().locate(QString());
    ASSERT_TRUE(browser.ok());
    QStringList arguments = {"--hide-scrollbars", "--screenshot=" + theirs, "--window-size=400,300"};
    // The headless switch is added only for browsers that report they need it.
    if (browser->needsHeadlessSwitch) arguments.prepend(QStringLiteral("--headless"));
    // Chromium refuses to run its sandbox as root, so a root test run turns the sandbox off.
    if (::geteuid() == 0) arguments << QStringLiteral("--no-sandbox");
    arguments << QUrl::fromLocalFile(fixture("flat.html")).toString();
    QProcess chromium;
    chromium.start(browser->path, arguments);
    // Only the finish within 60 s is asserted, not the exit code; the PNG it wrote is what gets
    // compared.
    ASSERT_TRUE(chromium.waitForFinished(60000));

    BitmapPtr a = readPng(ours), b = readPng(theirs);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), b->size());
    int worst = 0;
    int64_t worstX = 0, worstY = 0;
    // Each row is compared byte by byte over width*4 bytes, one byte per RGBA channel; for example
    // byte 1203 belongs to pixel column 1203/4 = 300.
    for (int64_t y = 0; y < a->height(); ++y) {
        for (int64_t x = 0; x < a->width() * 4; ++x) {
            const int d = std::abs(int(a->row(y)[x]) - int(b->row(y)[x]));
            if (d > worst) {
                worst = d;
                worstX = x / 4;
                worstY = y;
            }
        }
    }
    // Each channel may differ by at most 2 levels; the message names the pixel with the largest
    // difference.
    EXPECT_LE(worst, 2) << "largest difference " << worst << " at " << worstX << ", " << worstY;
}

TEST(Screenshot, FullHeightAtScaleTwoCoversTheWholePage)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("bands.png"));
    // At --scale 2 each CSS pixel becomes 2×2 image pixels: width 200 gives 400, and the 2000 CSS
    // pixel tall page gives 4000 rows.
    const Outcome run = tessary({fixture("bands.html"), "-o", out, "--width", "200", "--height", "full", "--scale", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    BitmapPtr image = readPng(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 400);
    EXPECT_EQ(image->height(), 4000);
    // Row 3999 is the last row, so the two probes show that the page's first and last bands were
    // both captured.
    const uint8_t* top = image->row(0);
    const uint8_t* bottom = image->row(3999);
    // Bytes are in R, G, B, A order: opaque red at the top-left and opaque blue at the
    // bottom-left.
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}), (std::vector<int>{0, 0, 255, 255}));
}

struct DeviceCase {
    const char* name;
    QStringList arguments;
    int width;
    int height;
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotSize : public testing::TestWithParam<DeviceCase> {};

// bands.html is 2000 CSS pixels tall at any width.
TEST_P(ScreenshotSize, FollowsTheDeviceAndTheSidesGivenWithIt)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("device.png"));
    // The device options come after the fixture and -o, in the order the row lists them.
    const Outcome run = tessary(QStringList{fixture("bands.html"), "-o", out} + GetParam().arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    BitmapPtr image = readPng(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), GetParam().width);
    EXPECT_EQ(image->height(), GetParam().height);
}

// The four presets fix both sides. phoneFullHeight keeps the phone width but takes the page's 2000
// pixel height. tabletWider shows that a --width given before --size still wins over the preset
// width, while the tablet height stays.
const DeviceCase kDevices[] = {
    {"phone", {"--size", "phone"}, 390, 844},
    {"tablet", {"--size", "tablet"}, 768, 1024},
    {"laptop", {"--size", "laptop"}, 1440, 900},
    {"desktop", {"--size", "desktop"}, 1920, 1080},
    {"phoneFullHeight", {"--size", "phone", "--height", "full"}, 390, 2000},
    {"tabletWider", {"--width", "900", "--size", "tablet"}, 900, 1024},
};

INSTANTIATE_TEST_SUITE_P(Cli, ScreenshotSize, testing::ValuesIn(kDevices),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// The page is loaded as the options say: with the cookie (for the page's own
// host), the user agent, the dark colour scheme and reduced motion; without
// them, as the browser shows it.
TEST(Screenshot, ThePageIsLoadedAsSetUp)
{
    // The server gives the fixture an HTTP address, so the cookie has a host to belong to.
    FixtureServer server(QStringLiteral(TESSARY_FIXTURES));
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    const QString setUp = dir.filePath(QStringLiteral("set-up.png"));
    const QString page = server.url(QStringLiteral("setup.html")).toString();
    // The first run has no options and is the baseline the second run is compared with.
    ASSERT_EQ(tessary({page, "-o", plain, "--width", "200", "--height", "200"}).status, 0);
    const Outcome run = tessary({page, "-o", setUp, "--width", "200", "--height", "200", "--cookie", "session=abc123",
                                 "--user-agent", "TessaryTestAgent/1.0", "--color-scheme", "dark", "--reduced-motion"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Reads the pixel at (x, y) from byte offset 4*x of row y and drops the alpha byte.
    const auto rgb = [](const BitmapPtr& image, int x, int y) {
        const uint8_t* p = image->row(y) + 4 * x;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, white{255, 255, 255}, black{0, 0, 0};
    const BitmapPtr before = readPng(plain);
    const BitmapPtr after = readPng(setUp);
    ASSERT_TRUE(before && after);
    // At x 30 each sampled row must turn from red to green once the options are given.
    for (const int y : {30, 80, 130}) {
        EXPECT_EQ(rgb(before, 30, y), red) << "row " << y;
        EXPECT_EQ(rgb(after, 30, y), green) << "row " << y;
    }
    // The point at (150, 100) turns from white to black between the plain and the set-up run.
    EXPECT_EQ(rgb(before, 150, 100), white);
    EXPECT_EQ(rgb(after, 150, 100), black);
}

// Once loaded, the page gets the style and the script, and the capture
// waits until the expression is true: all three boxes turn green.
TEST(Screenshot, StepsAfterLoadingAreTaken)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("after.png"));
    // The style and script are given inline; --wait-for-js holds the capture until window.lateDone
    // === true.
    const Outcome run = tessary({fixture("after-load.html"), "-o", out, "--width", "200", "--height", "200", "--style",
                                 "#styled { background: #00ff00 }", "--script",
                                 "document.getElementById('scripted').style.background = '#00ff00'", "--wait-for-js",
                                 "window.lateDone === true"});
    ASSERT_EQ(run.status, 0) << run.err;
    const BitmapPtr image = readPng(out);
    ASSERT_TRUE(image);
    // Each box is probed at x 30 on rows 30, 80 and 130, and every probe must be pure green.
    for (const int y : {30, 80, 130}) {
        const uint8_t* p = image->row(y) + 4 * 30;
        EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 255, 0})) << "row " << y;
    }
}

// A page the server answers with an error status is captured with a
// warning naming the status; with --fail-http it is an error and nothing is
// written.
TEST(Screenshot, AnErrorStatusWarnsOrFails)
{
    FixtureServer server(QStringLiteral(TESSARY_FIXTURES));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("missing.png"));
    const QString page = server.url(QStringLiteral("no-such-page.html")).toString();
    // Without --fail-http an error status still gives exit 0 and a written file, with a warning on
    // standard error.
    const Outcome warned = tessary({page, "-o", out});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.err.find("warning: the server answered 404 Not Found"), std::string::npos) << warned.err;
    EXPECT_TRUE(QFile::exists(out));
    // The file is removed so the absence check after the --fail-http run proves that nothing was
    // written.
    QFile::remove(out);
    const Outcome failed = tessary({page, "-o", out, "--fail-http"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("the server answered 404 Not Found"), std::string::npos) << failed.err;
    EXPECT_FALSE(QFile::exists(out));
}

TEST(Screenshot, UnpaintedPixelsStayTransparent)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("clear.png"));
    const Outcome run = tessary({fixture("transparency.html"), "-o", out, "--width", "200", "--height", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    BitmapPtr image = readPng(out);
    ASSERT_TRUE(image);
    // The pixel at (5, 5) must be fully transparent (alpha 0), while (30, 30) is fully opaque.
    EXPECT_EQ(image->row(5)[4 * 5 + 3], 0);
    EXPECT_EQ(image->row(30)[4 * 30 + 3], 255);
    // The pixel at (80, 30) must have alpha 128, give or take 1.
    EXPECT_NEAR(image->row(30)[4 * 80 + 3], 128, 1);
}

} // namespace
