/*
 * Tests page loading through WebView: which load signals fire and in what order, what loadAndWait
 * returns, and how failures before commit, after commit and of subresources are told apart.
 * LoadRecorder collects the signals under a mutex, because they arrive on the reader thread, and
 * lets a test wait for a named event. Pages come from file fixtures or from the local
 * FixtureServer. The last user agent that server saw is checked against what the view and its
 * scripts report.
 */
#include "BrowserEnvironment.h"
#include "FixtureServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the web view's load signals as they are emitted (on the reader thread).
class LoadRecorder {
public:
    // Connect before loading so the first loadStarted is recorded.
    explicit LoadRecorder(WebView& view)
    {
        QObject::connect(&view, &WebView::loadStarted, [this] { add("started"); });
        QObject::connect(&view, &WebView::loadFinished, [this] { add("finished"); });
        // The failure is stored before the failed event is added, so a waiter woken by failed
        // already finds it in failures.
        QObject::connect(&view, &WebView::loadFailed, [this](const LoadFailure& f) {
            {
                std::lock_guard lock(mutex_);
                failures_.push_back(f);
            }
            add("failed");
        });
        // Resource failures add no event and are kept apart, so page-level failures stay empty
        // when only a subresource fails.
        QObject::connect(&view, &WebView::resourceLoadFailed, [this](const LoadFailure& f) {
            std::lock_guard lock(mutex_);
            resourceFailures_.push_back(f);
        });
    }
    bool waitFor(const std::string& event)
    {
        std::unique_lock lock(mutex_);
        // Waits up to 10 s for the event name to appear anywhere in the list. It returns false on
        // timeout, which callers turn into an assertion failure.
        return changed_.wait_for(lock, 10s, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
    }
    std::vector<std::string> events() { std::lock_guard lock(mutex_); return events_; }
    std::vector<LoadFailure> failures() { std::lock_guard lock(mutex_); return failures_; }
    std::vector<LoadFailure> resourceFailures() { std::lock_guard lock(mutex_); return resourceFailures_; }

private:
    void add(const std::string& e)
    {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(e);
        }
        // Notifying after the lock is released lets the woken waiter take the mutex at once.
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<LoadFailure> failures_;
    std::vector<LoadFailure> resourceFailures_;
};

FixtureServer& server()
{
    return fixtureServer();
}

// url is a function, so the fixture server is only reached when a test runs, not when the table is
// built.
struct LoadCase {
    const char* name;
    std::function<QUrl()> url;
    // Empty: the load succeeds.
    const char* errorText;
    // Title of the loaded page.
    const char* title;
};

// http404IsALoadedPage: an error status still delivers a document, so the load succeeds with that
// page's title. Only the refused port and the missing file fail.
const LoadCase kLoadCases[] = {
    {"file", [] { return fixtureUrl("bands.html"); }, "", "Bands"},
    {"http", [] { return server().url("bands.html"); }, "", "Bands"},
    {"http404IsALoadedPage", [] { return server().url("no-such-page.html"); }, "", "Not here"},
    {"refusedPort", [] { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(FixtureServer::closedPort())); },
     "net::ERR_CONNECTION_REFUSED", ""},
    {"missingFile", [] { return fixtureUrl("no-such-file.html"); }, "net::ERR_FILE_NOT_FOUND", ""},
};

class LoadOutcome : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadOutcome, ReportsFinishOrTheBrowsersError)
{
    const LoadCase& c = GetParam();
    auto view = newPage();
    ASSERT_TRUE(view);
    LoadRecorder recorder(*view);
    const QUrl url = c.url();
    const Status status = view->loadAndWait(url, 20s);
    EXPECT_FALSE(view->isLoading());
    // The main frame's URL must equal the requested one on success and on failure alike.
    EXPECT_EQ(view->mainFrameURL().toString().toStdString(), url.toString().toStdString());
    // An empty errorText marks success; then exactly started followed by finished must have been
    // recorded.
    if (*c.errorText == 0) {
        ASSERT_TRUE(status.ok()) << status.message().toStdString();
        EXPECT_EQ(recorder.events(), (std::vector<std::string>{"started", "finished"}));
        auto title = view->mainFrameTitle();
        ASSERT_TRUE(title.ok());
        EXPECT_EQ(title->toStdString(), c.title);
        return;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message().toStdString(), c.errorText);
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"started", "failed"}));
    ASSERT_EQ(recorder.failures().size(), 1u);
    const LoadFailure failure = recorder.failures().front();
    // A refused connection or a missing file fails before the document commits, hence Provisional.
    // The URL is compared in its fully encoded form.
    EXPECT_EQ(failure.kind, LoadFailure::Kind::Provisional);
    EXPECT_EQ(failure.url, url.toString(QUrl::FullyEncoded));
    EXPECT_EQ(failure.errorText.toStdString(), c.errorText);
}

INSTANTIATE_TEST_SUITE_P(Pages, LoadOutcome, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(Load, DocumentCutShortFailsAfterCommitting)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    LoadRecorder recorder(*view);
    // The expected error is a content length mismatch: the document commits and then fails, so the
    // failure is AfterCommit and the main frame keeps the new URL.
    const QUrl url = server().url("truncated.html");
    const Status status = view->loadAndWait(url, 20s);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message().toStdString(), "net::ERR_CONTENT_LENGTH_MISMATCH");
    ASSERT_EQ(recorder.failures().size(), 1u);
    EXPECT_EQ(recorder.failures().front().kind, LoadFailure::Kind::AfterCommit);
    EXPECT_EQ(view->mainFrameURL(), url);
}

TEST(Load, MissingSubResourceIsReportedWithoutFailingThePage)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    LoadRecorder recorder(*view);
    // The missing image is only a resource failure: the page load succeeds and failures stays
    // empty.
    ASSERT_TRUE(view->loadAndWait(fixtureUrl("missing-image.html"), 20s).ok());
    EXPECT_TRUE(recorder.failures().empty());
    ASSERT_EQ(recorder.resourceFailures().size(), 1u);
    const LoadFailure failure = recorder.resourceFailures().front();
    EXPECT_EQ(failure.kind, LoadFailure::Kind::Resource);
    EXPECT_TRUE(failure.url.endsWith(QLatin1String("/no-such-image.png"))) << failure.url.toStdString();
    // isFileURL holds because the page was loaded from a file fixture.
    EXPECT_TRUE(failure.isFileURL());
    EXPECT_EQ(failure.errorText.toStdString(), "net::ERR_FILE_NOT_FOUND");
}

TEST(Load, StartedWithoutWaitingAnnouncesItsEnd)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    LoadRecorder recorder(*view);
    // load returns at once, so only the signals tell when the load ends, and the recorder waits
    // for them.
    view->load(fixtureUrl("bands.html"));
    ASSERT_TRUE(recorder.waitFor("finished"));
    EXPECT_FALSE(view->isLoading());
    // The earlier finished event is still in the list, so this time the wait is for failed.
    view->load(fixtureUrl("gone.html"));
    ASSERT_TRUE(recorder.waitFor("failed"));
    ASSERT_EQ(recorder.failures().size(), 1u);
    EXPECT_EQ(recorder.failures().front().errorText.toStdString(), "net::ERR_FILE_NOT_FOUND");
}

TEST(Load, TitlesOfLoadedDocumentsAreAnnounced)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> titles;
    QObject::connect(view.get(), &WebView::titleChanged, [&](const QString& title) {
        {
            std::lock_guard lock(mutex);
            titles.push_back(title.toStdString());
        }
        changed.notify_all();
    });
    // After each load, wait until that many titles have arrived: one after the first page, two
    // after the second. A timeout is not checked here; the final comparison shows any missing
    // title.
    for (const char* page : {"bands.html", "guard.html"}) {
        ASSERT_TRUE(view->loadAndWait(fixtureUrl(page), 20s).ok());
        std::unique_lock lock(mutex);
        // page is a const char*, so it is compared through std::string rather than by pointer.
        changed.wait_for(lock, 10s, [&] { return titles.size() >= (page == std::string("bands.html") ? 1u : 2u); });
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(titles, (std::vector<std::string>{"Bands", "Guard"}));
}

TEST(Load, UserAgentCarriesTheApplicationName)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->loadAndWait(server().url("bands.html"), 20s).ok());
    // The user agent the server saw must equal three things: the view's, the shared browser's
    // followed by a fixed version suffix, and navigator.userAgent inside the page.
    const std::string sent = server().lastUserAgent();
    EXPECT_EQ(sent, view->userAgent().toStdString());
    EXPECT_EQ(sent, sharedBrowser().userAgent().toStdString() + " Version/7.0.6 Safari/537.36");
    auto seen = view->runScript(QStringLiteral("navigator.userAgent"));
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen->toString().toStdString(), sent);
}

} // namespace
