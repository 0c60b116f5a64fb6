/*
 * Tests the page scripting offered by BrowserEnvironment's newPage views. Script results are
 * sorted into a JSON value, undefined, or an exception text. Libraries are loaded from resources,
 * and a missing one throws. Page console output is routed into the Qt log, which LogCapture
 * collects through a process-wide message handler, so a test can poll for a line.
 */
#include "BrowserEnvironment.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct ScriptCase {
    const char* name;
    const char* script;
    ScriptValue::Kind kind;
    // JSON of the value, or a part of the exception text.
    const char* expected;
};

// Values are compared with the JSON dump, and the object row shows its keys come out sorted:
// "list" was written first but "flag" is expected first.
const ScriptCase kScriptCases[] = {
    {"number", "1 + 2", ScriptValue::Kind::Value, "3"},
    {"string", "'a' + 'b'", ScriptValue::Kind::Value, "\"ab\""},
    {"object", "({list: [1, 'two', null], flag: true})", ScriptValue::Kind::Value, R"({"flag":true,"list":[1,"two",null]})"},
    {"undefined", "void 0", ScriptValue::Kind::Undefined, ""},
    {"exception", "throw new TypeError('broken on purpose')", ScriptValue::Kind::Exception, "TypeError: broken on purpose"},
    {"syntaxError", "1 +* 2", ScriptValue::Kind::Exception, "SyntaxError"},
};

class Evaluate : public testing::TestWithParam<ScriptCase> {};

TEST_P(Evaluate, GivesValueUndefinedOrException)
{
    const ScriptCase& c = GetParam();
    auto view = newPage();
    ASSERT_TRUE(view);
    auto result = view->runScript(QString::fromUtf8(c.script));
    // A script that throws still gives an ok result; the exception is reported through the kind,
    // not as a failed call.
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    ASSERT_EQ(result->kind, c.kind);
    if (c.kind == ScriptValue::Kind::Value) {
        EXPECT_EQ(result->value.dump(), c.expected);
    }
    if (c.kind == ScriptValue::Kind::Exception) {
        EXPECT_NE(result->exception.toStdString().find(c.expected), std::string::npos) << result->exception.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Evaluate, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(Libraries, JQueryComesFromTheResources)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->loadAndWait(fixtureUrl("bands.html"), 20s).ok());
    // jQuery is injected only after the page has finished loading; the page must have one element
    // with id top.
    ASSERT_TRUE(view->loadjQuery().ok());
    auto found = view->runScript(QStringLiteral("jQuery('#top').length + ' ' + typeof jQuery.fn.jquery"));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->toString().toStdString(), "1 string");
}

TEST(Libraries, MissingLibraryIsFatal)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    // A missing library throws std::runtime_error rather than returning an error result.
    try {
        (void)view->loadPageScripts({QStringLiteral("no_such_library")});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no_such_library not found!");
    }
}

// Collects the application log while a test runs.
class LogCapture {
public:
    // The previous handler is kept so the destructor can put it back.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture()
    {
        // After the handler is restored, the shared lines are cleared so the next capture starts
        // empty.
        qInstallMessageHandler(previous_);
        std::lock_guard lock(mutex());
        lines().clear();
    }
    // Waits until `line` was logged (or 5 s passed); returns all lines.
    std::vector<std::string> waitFor(const std::string& line)
    {
        // Polls 500 times with 10 ms sleeps, about 5 s in all; the lock is released before each
        // sleep so record can append meanwhile.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex());
                if (std::find(lines().begin(), lines().end(), line) != lines().end()) return lines();
            }
            std::this_thread::sleep_for(10ms);
        }
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    // Can be called from any thread that logs, hence the lock; the message type is ignored.
    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(mutex());
        lines().push_back(message.toStdString());
    }
    // Function-local statics, because a Qt message handler is a plain function pointer with no
    // object to hold the lines.
    static std::mutex& mutex() { static std::mutex m; return m; }
    static std::vector<std::string>& lines() { static std::vector<std::string> l; return l; }
    QtMessageHandler previous_ = nullptr;
};

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Console, PageConsoleReachesTheLog)
{
    LogCapture log;
    auto view = newPage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->loadAndWait(fixtureUrl("console.html"), 20s).ok());
    // Waiting for the error line leaves time for the earlier lines. Info arrives as plain text,
    // error with an "ERROR: " prefix, and log must not arrive at all.
    const auto lines = log.waitFor("ERROR: said by error");
    EXPECT_TRUE(contains(lines, "said by info"));
    EXPECT_TRUE(contains(lines, "ERROR: said by error"));
    EXPECT_FALSE(contains(lines, "said by log"));
}

TEST(Console, InstalledBridgeReachesTheLog)
{
    LogCapture log;
    auto view = newPage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->loadAndWait(fixtureUrl("bands.html"), 20s).ok());
    ASSERT_TRUE(view->installConsoleLog().ok());
    auto r = view->runScript(QStringLiteral(
        "console.log('bridge log'); console.info('bridge info'); console.error('bridge error'); typeof console.warn"));
    ASSERT_TRUE(r.ok());
    // console.warn must not exist after the bridge is installed.
    EXPECT_EQ(r->toString(), QStringLiteral("undefined")) << "the bridge offers only log, info and error";
    const auto lines = log.waitFor("ERROR: bridge error");
    EXPECT_TRUE(contains(lines, "bridge info"));
    EXPECT_TRUE(contains(lines, "ERROR: bridge error"));
    EXPECT_FALSE(contains(lines, "bridge log"));
}

} // namespace
