/*
 * Checks how the browser engine reports failures: a command that never answers, a crashed page, a
 * browser killed from outside or closed normally, a browser program that cannot start, and how the
 * browser executable is located. Most pages come from newPage and the shared environment. Tests
 * that kill or close a browser launch their own Browser, then use processesInGroup to scan /proc
 * for processes left in its group. Each failure is checked by its exact message text, and most
 * tests then check that the page or browser still works afterwards.
 */
#include "BrowserEnvironment.h"
#include "engine/BrowserLocator.h"
#include "engine/WebViewProtocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

TEST(Failure, CommandThatNeverAnswersTimesOutWithItsName)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    // The promise never settles, and awaitPromise makes the evaluation wait for it, so only the
    // 200 ms limit ends the call; the message gives that limit as 0.2 s.
    auto r = WebViewProtocol::session(*view).call("Runtime.evaluate", {{"expression", "new Promise(() => {})"}, {"awaitPromise", true}}, 200ms);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message().toStdString(), "Runtime.evaluate timed out after 0.2 s");
    // The page still answers afterwards.
    auto after = view->runScript(QStringLiteral("6 * 7"));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->value, 42);
}

TEST(Failure, CrashedPageFailsEveryCallInsteadOfHanging)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->loadAndWait(fixtureUrl("bands.html"), 20s).ok());
    // The flag is atomic so that setting it in the signal handler and reading it here is well
    // defined whichever thread emits crashed.
    std::atomic<bool> crashed{false};
    QObject::connect(view.get(), &WebView::crashed, [&] { crashed = true; });
    // Page.crash must answer with the crash message well within 20 s, not with a timeout.
    auto crash = WebViewProtocol::session(*view).call("Page.crash", Json::object(), 20s);
    ASSERT_FALSE(crash.ok());
    EXPECT_EQ(crash.message().toStdString(), "Page.crash failed: the page crashed");
    EXPECT_TRUE(crashed);
    // After the crash, each later call must fail at once with the same crash reason instead of
    // waiting for a page that cannot answer; imageForRect is checked too.
    auto script = view->runScript(QStringLiteral("1"));
    ASSERT_FALSE(script.ok());
    EXPECT_EQ(script.message().toStdString(), "Runtime.evaluate failed: the page crashed");
    auto image = view->imageForRect({0, 0, 10, 10}, false, 1);
    EXPECT_FALSE(image.ok());
    // The browser lives on.
    auto other = newPage();
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->loadAndWait(fixtureUrl("bands.html"), 20s).ok());
}

// Process ids whose process group is `group`.
std::vector<int> processesInGroup(int group)
{
    std::vector<int> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = ::readdir(proc)) {
        // Every numeric entry under /proc is a process; other entries give atoi 0 and are skipped.
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        // If a process exits between readdir and this read, the line is empty and the rfind check
        // below skips it.
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may itself contain spaces or ')', so fields are taken
        // after the last ')'. For "1234 (a (b)) S 1 1234 ...", close + 2 starts at "S", giving
        // state S, parent 1 and process group 1234.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        // Zombies are left out, so a process that has been killed but not yet reaped does not
        // count as left over.
        if (pgrp == group && state != "Z") found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

TEST(Failure, BrowserThatQuitsFailsPendingCallsAndLeavesNoProcesses)
{
    auto launched = Browser::launch();
    ASSERT_TRUE(launched.ok()) << launched.message().toStdString();
    std::unique_ptr<Browser> browser = std::move(*launched);
    // The browser's process id doubles as the group id scanned below; the check a few lines on
    // shows the group has processes while the browser runs.
    const int group = browser->processId();
    auto page = browser->newPage();
    ASSERT_TRUE(page.ok());
    EXPECT_FALSE(processesInGroup(group).empty());

    ::kill(group, SIGKILL);
    // A never-settling promise would hang if the dead connection went unnoticed. Instead, this
    // call and the next must both fail with the browser-quit message.
    auto r = (*page)->runScript(QStringLiteral("new Promise(() => {})"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message().toStdString(), "Runtime.evaluate failed: the browser quit");
    auto next = (*page)->runScript(QStringLiteral("1"));
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.message().toStdString(), "Runtime.evaluate failed: the browser quit");

    // The page is released before the browser that made it. Only after both are gone must the
    // group hold no live process.
    page->reset();
    browser.reset();
    EXPECT_TRUE(processesInGroup(group).empty());
}

TEST(Failure, ClosedBrowserLeavesNoProcesses)
{
    auto launched = Browser::launch();
    ASSERT_TRUE(launched.ok());
    const int group = (*launched)->processId();
    {
        auto page = (*launched)->newPage();
        ASSERT_TRUE(page.ok());
        ASSERT_TRUE((*page)->loadAndWait(fixtureUrl("bands.html"), 20s).ok());
    }
    // The page was destroyed at the end of the block above; reset now destroys the Browser, after
    // which no process of its group may remain.
    launched->reset();
    EXPECT_TRUE(processesInGroup(group).empty());
}

TEST(Launch, BrowserThatDoesNotStartShowsItsLastOutput)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("fake-browser"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This shell script is launched as the browser program: it prints one line to each stream and
    // exits with status 3. The launch error must name the program, the failed first command and
    // the standard-error output.
    file.write("#!/bin/sh\necho 'first line'\necho 'fatal: no display here' >&2\nexit 3\n");
    file.close();
    // Owner read, write and execute bits let the script be run by its path.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    BrowserOptions options;
    options.program = script;
    auto launched = Browser::launch(options);
    ASSERT_FALSE(launched.ok());
    const std::string message = launched.message().toStdString();
    EXPECT_NE(message.find("could not start the browser " + script.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("Browser.getVersion failed: the browser quit"), std::string::npos) << message;
    EXPECT_NE(message.find("fatal: no display here"), std::string::npos) << message;
}

// One locator case. requested is the path asked for, where empty means search. packageInstalled
// puts an executable at the package location. errorPart is text the error must contain when
// expectedFile is null.
struct LocateCase {
    const char* name;
    const char* requested;
    bool packageInstalled;
    const char* onPath; // executable put on the search path, or null
    const char* expectedFile; // file name found, or null
    bool needsHeadless;
    const char* errorPart;
};

// packageFirst expects the package binary even when chromium is also on the search path.
// fullChromiumNeedsHeadless expects a plain chromium found on the path to come back with
// needsHeadlessSwitch set.
const LocateCase kLocateCases[] = {
    {"nothingInstalled", "", false, nullptr, nullptr, false, "install the Debian package chromium-headless-shell"},
    {"explicitMissing", "/no/such/chromium", true, nullptr, nullptr, false, "browser not found: /no/such/chromium"},
    {"packageFirst", "", true, "chromium", "chromium-headless-shell", false, ""},
    {"headlessShellOnPath", "", false, "chromium-headless-shell", "chromium-headless-shell", false, ""},
    {"fullChromiumNeedsHeadless", "", false, "chromium", "chromium", true, ""},
};

class Locate : public testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsTheBrowserOrSaysWhatToInstall)
{
    const LocateCase& c = GetParam();
    QTemporaryDir package, bin;
    // Each created executable is only a shell header with owner read and execute bits.
    auto makeExecutable = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    };
    const QString packageBinary = package.filePath(QStringLiteral("chromium-headless-shell"));
    if (c.packageInstalled) makeExecutable(packageBinary);
    if (c.onPath) makeExecutable(bin.filePath(QString::fromLatin1(c.onPath)));
    // The variable is cleared so every case starts from the same environment.
    qunsetenv("TESSARY_BROWSER");
    // The locator gets the one package path and the temporary bin directory as its search path, so
    // only the files made above can be found.
    auto found = BrowserLocator({packageBinary}, bin.path()).locate(QString::fromLatin1(c.requested));
    if (!c.expectedFile) {
        ASSERT_FALSE(found.ok());
        EXPECT_NE(found.message().toStdString().find(c.errorPart), std::string::npos) << found.message().toStdString();
        return;
    }
    ASSERT_TRUE(found.ok()) << found.message().toStdString();
    // Only the file name is compared, since the directories are temporary.
    EXPECT_EQ(QFileInfo(found->path).fileName().toStdString(), c.expectedFile);
    EXPECT_EQ(found->needsHeadlessSwitch, c.needsHeadless);
}

INSTANTIATE_TEST_SUITE_P(Places, Locate, testing::ValuesIn(kLocateCases),
                         [](const testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

} // namespace
