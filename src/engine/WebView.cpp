/*
 * Drives one browser page over its own protocol session. create makes the target, optionally in a
 * browser context of its own, attaches to it and runs setUp; the destructor closes both again.
 * Session events feed a PageLoadTracker and come out as Qt signals. Load state shared with waiting
 * callers is kept under stateMutex_, and each change is signalled through stateChanged_, while
 * pageMutex_ keeps the commands of page-driving calls from interleaving. Replies handled later go
 * through whileAlive, so none runs after the view is gone. Rendering chooses per rectangle between
 * tiled captures beyond the viewport and scrolling viewport-sized parts into view.
 */
#include "engine/WebView.h"

#include "model/Assert.h"
#include "engine/Base64.h"
#include "engine/Browser.h"
#include "engine/ConsoleLog.h"
#include "engine/Pacing.h"
#include "engine/PngCodec.h"
#include "engine/Resources.h"
#include "engine/UserAgent.h"

#include <QByteArray>

#include <QtGlobal>

#include <cmath>
#include <utility>

namespace {

// Every global the application puts into a page starts with this prefix,
// named here alone: the page scripts get the names they use as parameters
// (see pageScript).
const char* const kGlobalPrefix = "__ts_RxN4H_";
const QString kEngineObject = QLatin1String(kGlobalPrefix) + QLatin1String("engine");
const QString kConsoleBinding = QLatin1String(kGlobalPrefix) + QLatin1String("console");
// Chromium leaves parts of very large captures transparent; larger
// rectangles are rendered in tiles of at most this many device pixels high
// and this many in all. Every rendering beyond the viewport lays out and
// records the whole document, so the fewer tiles the better.
constexpr double kMaxTileDevicePixels = 32768;
// 16384 × 1024 = 16,777,216 device pixels per tile.
constexpr double kMaxTileArea = 16384.0 * 1024;
// What one rendering costs, in milliseconds, as a fixed part and a part per
// pixel of document height: a tile beyond the viewport (the browser lays out
// and records the whole document for it), and a viewport's worth after
// scrolling (the page is painted anew at each scroll, which costs more the
// longer the page). Measured on documentation pages 6,000 to 250,000 px
// tall.
constexpr double kInViewportRenderCost = 30;
constexpr double kInViewportCostPerPixel = 0.0007;
constexpr double kBeyondViewportRenderCost = 100;
constexpr double kBeyondViewportCostPerPixel = 0.005;

// The height in device pixels of the tiles a rendering this many device
// pixels wide is made of.
double tileDevicePixels(double width)
{
    // Example: 1024 device pixels wide gives floor(16777216 / 1024) = 16384 rows; 400 wide would
    // give 41943 and is capped at 32768. A zero width is taken as 1, so nothing is divided by
    // zero.
    return std::min(kMaxTileDevicePixels, std::floor(kMaxTileArea / std::max(1.0, width)));
}

// Text of a console call's arguments, joined by blanks.
QString consoleText(const Json& args)
{
    // Each argument is taken, in order of preference, from its serializable value (strings
    // unquoted, other values as JSON), its unserializableValue (such as NaN or Infinity), or its
    // description, else its type name.
    QStringList parts;
    for (const Json& arg : args) {
        if (auto v = arg.find("value"); v != arg.end())
            parts << (v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump()));
        else if (arg.contains("unserializableValue"))
            parts << QString::fromStdString(arg.value("unserializableValue", std::string()));
        else
            parts << QString::fromStdString(arg.value("description", arg.value("type", std::string())));
    }
    return parts.join(QLatin1Char(' '));
}

// A page script of our resources, given the names of the engine object
// (TESSARY_ENGINE) and of the console bridge (TESSARY_CONSOLE) it uses.
QString pageScript(const QString& name)
{
    // The resource's text becomes the body of an arrow function called at once with the two global
    // names as JSON string literals, so the script reaches them only through its parameters.
    // Resources::text throws when the script is missing.
    return QStringLiteral("((TESSARY_ENGINE, TESSARY_CONSOLE) => {\n%1\n})(%2, %3);")
        .arg(Resources::text(name, QStringLiteral("js")),
             QString::fromStdString(Json(kEngineObject.toStdString()).dump()),
             QString::fromStdString(Json(kConsoleBinding.toStdString()).dump()));
}

// A page script run in every new document before the page's own scripts,
// and at once in the current one.
Json newDocumentScript(const QString& name)
{
    return {{"source", pageScript(name).toStdString()}, {"runImmediately", true}};
}

// window[object][method].apply(window[object], arguments), every name and
// argument spelt as JSON, so nothing the caller passes can change the call.
std::string expressionFor(const PageFunction& function)
{
    // The arguments must be a JSON array, because their dump becomes apply's argument list.
    // Example: object "a", method "b", arguments [1,"x"] give window["a"]["b"].apply(window["a"],
    // [1,"x"]).
    TS_REQUIRE(function.arguments.is_array());
    const std::string object = std::string("window[").append(Json(function.object.toStdString()).dump()).append("]");
    const std::string method = std::string("[").append(Json(function.method.toStdString()).dump()).append("]");
    return object + method + ".apply(" + object + ", " + function.arguments.dump() + ")";
}

} // namespace

QString WebView::engineObjectName()
{
    return kEngineObject;
}

QString WebView::globalPrefix()
{
    return QLatin1String(kGlobalPrefix);
}

Result<std::unique_ptr<WebView>> WebView::create(Browser& browser, Context context)
{
    // Each step needs the one before it, and a failing step undoes what the earlier steps made: a
    // failed target creation disposes the context, and a failed attach also closes the target.
    // flatten asks for a session carried over the browser's one connection, with its session id on
    // each message.
    CdpConnection& connection = browser.connection();
    const auto timeout = browser.commandTimeout();
    Json params = {{"url", "about:blank"}};
    std::string contextId;
    if (context == Context::OwnContext) {
        auto made = connection.call("Target.createBrowserContext", Json::object(), "", timeout);
        if (!made) return made.error();
        contextId = made->value("browserContextId", std::string());
        params["browserContextId"] = contextId;
    }
    // There is nothing to dispose for the shared context, and the disposal's own result is
    // ignored.
    const auto disposeContext = [&] {
        if (!contextId.empty()) connection.call("Target.disposeBrowserContext", {{"browserContextId", contextId}}, "", timeout);
    };
    auto target = connection.call("Target.createTarget", params, "", timeout);
    if (!target) {
        disposeContext();
        return target.error();
    }
    const std::string targetId = target->value("targetId", std::string());
    auto attached = connection.call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, "", timeout);
    if (!attached) {
        connection.call("Target.closeTarget", {{"targetId", targetId}}, "", timeout);
        disposeContext();
        return attached.error();
    }
    std::unique_ptr<WebView> view(new WebView(browser, targetId, attached->value("sessionId", std::string())));
    // Set before setUp, so that when setUp fails the view is destroyed on return and its
    // destructor disposes the context along with the target.
    view->contextId_ = contextId;
    if (Status ready = view->setUp(); !ready) return ready.error();
    return view;
}

WebView::WebView(Browser& browser, const std::string& targetId, const std::string& sessionId)
    : browser_(browser),
      targetId_(targetId),
      session_(std::make_unique<CdpSession>(browser.connection(), sessionId, browser.commandTimeout()))
{
    // Registered so that loadFailed and resourceLoadFailed can carry a LoadFailure across queued
    // connections.
    qRegisterMetaType<LoadFailure>();
    // Events may arrive from here on, before setUp has run; the handle is kept so the destructor
    // can remove the handler.
    pageHandler_ = session_->addEventHandler([this](const std::string& m, const Json& p) { handleEvent(m, p); });
}

WebView::~WebView()
{
    {
        // Marking the lifeline dead under its mutex waits out any whileAlive callback that is
        // running and keeps every later one from touching this object.
        std::lock_guard lock(lifeline_->mutex);
        lifeline_->alive = false;
    }
    session_->removeEventHandler(pageHandler_);
    // The target and any context of its own are closed with a short fixed bound, and their replies
    // are ignored.
    browser_.connection().call("Target.closeTarget", {{"targetId", targetId_}}, "", std::chrono::seconds(5));
    if (!contextId_.empty())
        browser_.connection().call("Target.disposeBrowserContext", {{"browserContextId", contextId_}}, "", std::chrono::seconds(5));
}

CdpConnection::ReplyCallback WebView::whileAlive(std::function<void(Result<Json>)> callback)
{
    // The wrapper holds its own copy of the lifeline, so it can still check it after the view is
    // destroyed; the callback runs with the lifeline's mutex held.
    return [lifeline = lifeline_, callback = std::move(callback)](Result<Json> reply) {
        std::lock_guard lock(lifeline->mutex);
        if (lifeline->alive) callback(std::move(reply));
    };
}

Status WebView::setUp()
{
    auto tree = session_->call("Page.getFrameTree");
    if (!tree) return tree.error();
    {
        std::lock_guard lock(stateMutex_);
        // The main frame's id is set under the lock because the event handler may already be
        // passing events to the tracker.
        tracker_.setMainFrameId(tree->value("frameTree", Json::object()).value("frame", Json::object()).value("id", std::string()));
    }
    // The default user agent is the browser's own followed by the application name built from it.
    userAgent_ = browser_.userAgent() + QLatin1Char(' ') + applicationNameForUserAgent(browser_.userAgent());
    // Zero buffer sizes ask the browser to keep no network payloads for this session.
    const Json noBuffers = {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}};
    const std::pair<const char*, Json> steps[] = {
        {"Page.enable", Json::object()},
        {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
        // Pages that forbid inline styles and scripts would refuse the
        // restyling a capture lives on.
        {"Page.setBypassCSP", {{"enabled", true}}},
        {"Runtime.enable", Json::object()},
        {"Network.enable", noBuffers},
        {"Runtime.addBinding", {{"name", kConsoleBinding.toStdString()}}},
        {"Page.addScriptToEvaluateOnNewDocument", newDocumentScript(QStringLiteral("render_guard"))},
        {"Page.addScriptToEvaluateOnNewDocument", newDocumentScript(QStringLiteral("dom_additions"))},
        {"Page.addScriptToEvaluateOnNewDocument", newDocumentScript(QStringLiteral("settle"))},
        {"Page.addScriptToEvaluateOnNewDocument", newDocumentScript(QStringLiteral("reveal"))},
        {"Emulation.setUserAgentOverride", {{"userAgent", userAgent_.toStdString()}}},
    };
    // Steps run in the listed order; the first that fails ends setUp with its error, and the steps
    // before it stay applied.
    for (const auto& [method, params] : steps)
        if (auto r = session_->call(method, params); !r) return r.error();
    // Applies the size and ratio the view currently holds to the fresh page.
    return setDeviceMetrics(bounds_, deviceScaleFactor_);
}

// --- Events ---------------------------------------------------------------

void WebView::handleEvent(const std::string& method, const Json& params)
{
    // Waiters are woken at once instead of running out their deadlines; the load and settle waits
    // test browserQuit_.
    if (method == CdpConnection::kBrowserQuit) {
        {
            std::lock_guard lock(stateMutex_);
            browserQuit_ = true;
        }
        stateChanged_.notify_all();
        return;
    }
    if (method == "Runtime.consoleAPICalled") {
        forwardConsole(params);
        return;
    }
    if (method == "Page.javascriptDialogOpening" && !userAnswersDialogs_) {
        // Nobody is there to answer: the dialog is dismissed and the page
        // goes on (a page that asks before it is left is left).
        const std::string type = params.value("type", std::string());
        qInfo("dismissed the page's %s dialog: %s", type.c_str(), params.value("message", std::string()).c_str());
        // Only a beforeunload dialog is accepted, which lets the page be left; alerts, confirms
        // and prompts are dismissed. The answer is sent without waiting, and its reply is ignored.
        session_->sendAsync("Page.handleJavaScriptDialog", {{"accept", type == "beforeunload"}}, whileAlive([](Result<Json>) {}));
        return;
    }
    if (method == "Runtime.bindingCalled") {
        // Only the application's console binding is handled. A payload that does not parse as a
        // JSON object is dropped, since parsing without exceptions yields a discarded value
        // instead of throwing.
        if (params.value("name", std::string()) != kConsoleBinding.toStdString()) return;
        const Json payload = Json::parse(params.value("payload", std::string()), nullptr, false);
        if (payload.is_object())
            ConsoleLog::message(QString::fromStdString(payload.value("level", std::string())),
                                QString::fromStdString(payload.value("message", std::string())));
        return;
    }
    // The title is known once the document is parsed, and final once loaded.
    if (method == "Page.domContentEventFired" || method == "Page.loadEventFired") readTitle();
    // Every other event goes to the tracker, whose notices are emitted as signals.
    updateAndAnnounce([&] { return tracker_.handleEvent(method, params); });
    // Settling watches the network.
    if (method.rfind("Network.", 0) == 0) stateChanged_.notify_all();
}

template <typename Update>
void WebView::updateAndAnnounce(Update update)
{
    // The tracker is changed under stateMutex_, but the signals go out after the lock is released,
    // so slots may call back into the view's locking getters. unannounced_ counts notices taken
    // but not yet emitted; loadAndWait and waitUntilLoaded wait for it to reach zero, so a caller
    // returns only after the signals for its outcome have gone out.
    std::vector<PageLoadTracker::Notice> notices;
    {
        std::lock_guard lock(stateMutex_);
        notices = update();
        if (notices.empty()) return;
        unannounced_ += int(notices.size());
    }
    announce(notices);
    {
        std::lock_guard lock(stateMutex_);
        unannounced_ -= int(notices.size());
    }
    // Waiters are woken only after the count has dropped, because their conditions test it.
    stateChanged_.notify_all();
}

void WebView::readTitle()
{
    // The title is requested without waiting. When the reply arrives, it updates title_ under the
    // lock, and titleChanged is emitted outside the lock, only when the title differs.
    session_->sendAsync("Runtime.evaluate", {{"expression", "document.title"}, {"returnByValue", true}},
                        whileAlive([this](Result<Json> reply) {
        if (!reply) return;
        const Json result = reply->value("result", Json::object());
        const QString title = QString::fromStdString(result.value("value", std::string()));
        {
            std::lock_guard lock(stateMutex_);
            if (title == title_) return;
            title_ = title;
        }
        emit titleChanged(title);
    }));
}

void WebView::announce(const std::vector<PageLoadTracker::Notice>& notices)
{
    using Kind = PageLoadTracker::Notice::Kind;
    // One signal per notice, in the order the tracker gave them.
    for (const auto& notice : notices) {
        switch (notice.kind) {
        case Kind::Started: emit loadStarted(); break;
        case Kind::Finished: emit loadFinished(); break;
        case Kind::Failed: emit loadFailed(notice.failure); break;
        case Kind::ResourceFailed: emit resourceLoadFailed(notice.failure); break;
        case Kind::Crashed: emit crashed(); break;
        }
    }
}

void WebView::forwardConsole(const Json& params)
{
    const std::string type = params.value("type", std::string());
    // The call's type (log, warning, error and so on) is passed on as the level.
    ConsoleLog::message(QString::fromStdString(type), consoleText(params.value("args", Json::array())));
}

// --- Loading --------------------------------------------------------------

std::pair<int, QString> WebView::documentStatus() const
{
    // Both are read under one lock, so the code and the text come from the same response.
    std::lock_guard lock(stateMutex_);
    return {tracker_.documentStatus(), tracker_.documentStatusText()};
}

Status WebView::applySetup(const PageSetup& setup, const QUrl& pageUrl)
{
    // Media features are set only when one is asked for, so an all-default setup leaves the
    // emulated media untouched.
    std::lock_guard pageLock(pageMutex_);
    Json features = Json::array();
    if (setup.colorScheme != PageSetup::ColorScheme::AsTheBrowser)
        features.push_back({{"name", "prefers-color-scheme"}, {"value", setup.colorScheme == PageSetup::ColorScheme::Dark ? "dark" : "light"}});
    if (setup.reducedMotion) features.push_back({{"name", "prefers-reduced-motion"}, {"value", "reduce"}});
    if (!features.empty())
        if (auto r = session_->call("Emulation.setEmulatedMedia", {{"features", features}}); !r) return r.error();
    if (!setup.userAgent.isEmpty()) {
        if (auto r = session_->call("Emulation.setUserAgentOverride", {{"userAgent", setup.userAgent.toStdString()}}); !r) return r.error();
        // userAgent_ follows the override and replaces the one set up at creation.
        userAgent_ = setup.userAgent;
    }
    for (const BrowserCookie& cookie : setup.cookies) {
        Json params = {{"name", cookie.name.toStdString()}, {"value", cookie.value.toStdString()}, {"secure", cookie.secure},
                       {"httpOnly", cookie.httpOnly}};
        // A cookie without a domain is tied to the page's URL, so it goes to that host only; an
        // empty path becomes "/".
        if (cookie.domain.isEmpty()) params["url"] = pageUrl.toString(QUrl::FullyEncoded).toStdString();
        else params["domain"] = cookie.domain.toStdString();
        params["path"] = cookie.path.isEmpty() ? std::string("/") : cookie.path.toStdString();
        auto set = session_->call("Network.setCookie", params);
        if (!set) return set.error();
        // A reply without a success field counts as success. Cookies set before a refused one stay
        // set.
        if (!set->value("success", true))
            return Error::engine(QStringLiteral("the browser refused the cookie %1").arg(cookie.name));
    }
    return {};
}

void WebView::load(const QUrl& url)
{
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    // Returns at once; the navigate reply later goes to the tracker, which may fail the navigation
    // on an error the reply names.
    session_->sendAsync("Page.navigate", {{"url", address}}, whileAlive([this, address](Result<Json> reply) {
        if (!reply) return; // the page crashed or the browser quit: already announced
        updateAndAnnounce([&] { return tracker_.navigationReplied(address, *reply); });
    }));
}

Status WebView::loadAndWait(const QUrl& url, std::chrono::milliseconds bound)
{
    std::lock_guard pageLock(pageMutex_);
    // The deadline is taken before navigating, so bound covers both the navigate reply and the
    // load that follows it.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    auto reply = session_->call("Page.navigate", {{"url", address}}, bound);
    if (!reply) return reply.error();
    updateAndAnnounce([&] { return tracker_.navigationReplied(address, *reply); });
    // The loader id names this navigation in the tracker's finished and failed records.
    const std::string loaderId = reply->value("loaderId", std::string());
    if (loaderId.empty()) return {}; // a jump within the document

    std::unique_lock lock(stateMutex_);
    // Done when the browser quit, or when every notice has been emitted and this navigation
    // finished, failed, or the page crashed.
    const auto outcome = [&] {
        return browserQuit_ ||
               (unannounced_ == 0 && (tracker_.hasFinished(loaderId) || tracker_.failureOf(loaderId) || tracker_.isCrashed()));
    };
    // Example: a bound of 30000 ms reads "did not finish loading within 30 s".
    if (!stateChanged_.wait_until(lock, deadline, outcome))
        return Error::engine(QStringLiteral("%1 did not finish loading within %2 s").arg(url.toString()).arg(bound.count() / 1000.0));
    // Outcomes are tested in order: a quit browser first, then this navigation's failure, then a
    // crash; otherwise the load finished.
    if (browserQuit_) return Error::engine(QStringLiteral("the browser quit while loading %1").arg(url.toString()));
    if (auto failure = tracker_.failureOf(loaderId)) return Error::engine(failure->errorText);
    if (tracker_.isCrashed()) return Error::engine(QStringLiteral("the page crashed while loading %1").arg(url.toString()));
    return {};
}

QUrl WebView::mainFrameURL() const
{
    std::lock_guard lock(stateMutex_);
    return QUrl(tracker_.url());
}

bool WebView::isLoading() const
{
    std::lock_guard lock(stateMutex_);
    return tracker_.isLoading();
}

int WebView::documentNumber() const
{
    std::lock_guard lock(stateMutex_);
    return tracker_.documentsCommitted();
}

bool WebView::movedOnFrom(int number, std::chrono::milliseconds bound)
{
    std::unique_lock lock(stateMutex_);
    // True as soon as the committed document count differs from number or a load is in progress;
    // false when bound passes first.
    return stateChanged_.wait_for(lock, bound, [&] { return tracker_.documentsCommitted() != number || tracker_.isLoading(); });
}

Status WebView::waitUntilLoaded(std::chrono::milliseconds bound)
{
    std::unique_lock lock(stateMutex_);
    // Unlike loadAndWait, this is tied to no navigation: it waits until no load at all is in
    // progress.
    const bool ended = stateChanged_.wait_for(lock, bound, [&] {
        return browserQuit_ || tracker_.isCrashed() || (unannounced_ == 0 && !tracker_.isLoading());
    });
    // A quit browser or a crash is reported as such even when the wait also timed out.
    if (browserQuit_) return Error::engine(QStringLiteral("the browser quit while loading %1").arg(tracker_.url()));
    if (tracker_.isCrashed()) return Error::engine(QStringLiteral("the page crashed while loading %1").arg(tracker_.url()));
    if (!ended) return Error::engine(QStringLiteral("%1 did not finish loading within %2 s").arg(tracker_.url()).arg(bound.count() / 1000.0));
    return {};
}

Result<QString> WebView::mainFrameTitle()
{
    // Read from the page now rather than from the title kept by readTitle.
    auto title = runScript(QStringLiteral("document.title"));
    if (!title) return title.error();
    return title->toString();
}

// --- Scripts --------------------------------------------------------------

Result<Json> WebView::evaluate(const Json& params, std::chrono::milliseconds bound)
{
    std::lock_guard pageLock(pageMutex_);
    auto reply = session_->call("Runtime.evaluate", params, bound);
    // Only a timeout gets the retry; success and other errors are returned as they are. The worst
    // case takes about twice bound plus five seconds.
    if (reply || !reply.error().isEngineTimeout()) return reply;
    // A page script that never yields holds every evaluation back: it is
    // stopped, and the evaluation is given one more chance.
    qWarning("the page's scripts did not answer in time; stopping them");
    session_->call("Runtime.terminateExecution", Json::object(), std::chrono::seconds(5));
    reply = session_->call("Runtime.evaluate", params, bound);
    // A second timeout gets its own message; any other outcome of the retry is returned unchanged.
    if (!reply && reply.error().isEngineTimeout()) return Error::engine(QStringLiteral("the page's scripts stopped responding"));
    return reply;
}

Result<ScriptValue> WebView::runScript(const QString& script)
{
    auto reply = evaluate({{"expression", script.toStdString()}, {"returnByValue", true}}, session_->defaultTimeout());
    if (!reply) return reply.error();
    ScriptValue result;
    // A thrown exception is reported as a ScriptValue, not as an error, with the exception's
    // description or else the details' text.
    if (auto details = reply->find("exceptionDetails"); details != reply->end()) {
        result.kind = ScriptValue::Kind::Exception;
        const Json& exception = details->value("exception", Json::object());
        result.exception = QString::fromStdString(exception.value("description", details->value("text", std::string())));
        return result;
    }
    const Json object = reply->value("result", Json::object());
    // An undefined result keeps the default kind, Undefined.
    if (object.value("type", std::string()) == "undefined") return result;
    result.kind = ScriptValue::Kind::Value;
    // Values that JSON cannot hold (NaN, Infinity, -0, bigints) arrive as unserializableValue and
    // are kept as that string; a result with neither field stays JSON null.
    if (auto v = object.find("value"); v != object.end()) result.value = *v;
    else if (auto u = object.find("unserializableValue"); u != object.end()) result.value = *u;
    return result;
}

namespace {

// Our copy of jQuery as it is ("jquery"), else our page script of that name.
QString scriptSource(const QString& name)
{
    // jQuery is used verbatim, without the wrapper that passes in the global names.
    if (name == QLatin1String("jquery")) return Resources::text(QStringLiteral("jquery"), QStringLiteral("js"));
    return pageScript(name);
}

// The scripts named, in order, as one script.
std::string scriptsSource(const QStringList& names)
{
    QStringList sources;
    for (const QString& name : names) sources << scriptSource(name);
    // The ";\n" between scripts keeps one from running into the next: "a()" followed by "(b)()"
    // would otherwise read as a()(b)().
    return sources.join(QStringLiteral(";\n")).toStdString();
}

} // namespace

Status WebView::loadPageScripts(const QStringList& names)
{
    // All the named scripts run in one evaluation, so a throw in one stops those after it; the
    // value they give is ignored.
    auto result = runScript(QString::fromStdString(scriptsSource(names)));
    if (!result) return result.error();
    if (result->kind == ScriptValue::Kind::Exception)
        return Error::engine(QStringLiteral("The page's script failed: %1").arg(result->exception));
    return {};
}

void WebView::loadPageScriptsInBackground(const QStringList& names)
{
    // Goes straight to the session: no page lock, no wait and no retry after a timeout. Only a
    // failed call is logged, not an exception thrown by a script.
    session_->sendAsync("Runtime.evaluate", {{"expression", scriptsSource(names)}, {"returnByValue", true}},
                        whileAlive([](Result<Json> reply) {
        if (!reply) qInfo("page scripts not loaded ahead: %s", qPrintable(reply.message()));
    }));
}

Status WebView::loadjQuery()
{
    return loadPageScripts({QStringLiteral("jquery")});
}

Status WebView::installConsoleLog()
{
    return loadPageScripts({QStringLiteral("console_log")});
}

std::chrono::milliseconds WebView::defaultTimeout() const
{
    return session_->defaultTimeout();
}

Result<Json> WebView::callPageFunction(const PageFunction& function)
{
    return callPageFunction(function, session_->defaultTimeout());
}

Result<Json> WebView::callPageFunction(const PageFunction& function, std::chrono::milliseconds bound)
{
    // awaitPromise makes the call wait for an async page function to resolve and returns the
    // resolved value.
    auto reply = evaluate({{"expression", expressionFor(function)}, {"returnByValue", true}, {"awaitPromise", true}}, bound);
    if (!reply) return reply.error();
    if (const auto details = reply->find("exceptionDetails"); details != reply->end()) {
        const Json exception = details->value("exception", Json::object());
        const std::string text = exception.value("description", details->value("text", std::string()));
        // Unlike runScript, a thrown exception becomes an engine error here.
        return Error::engine(QStringLiteral("The page's script failed: %1").arg(QString::fromStdString(text)));
    }
    if (const auto result = reply->find("result"); result != reply->end())
        if (const auto value = result->find("value"); value != result->end()) return std::move(*value);
    // A function that returns nothing gives JSON null.
    return Json();
}

bool WebView::hasDocument()
{
    auto state = runScript(QStringLiteral("document.readyState"));
    // True once the document is interactive or complete; false when the evaluation fails or
    // throws.
    return state && state->isValue() && state->toString() != QLatin1String("loading");
}

// --- Settling -------------------------------------------------------------

void WebView::settle()
{
    // Best effort: a page that does not settle in time is captured as it is.
    const Pacing& pacing = Pacing::current();
    const auto begin = std::chrono::steady_clock::now();
    // The page-side settle gets half of settleBound as its own argument, while the call itself may
    // take all of it.
    auto settled = callPageFunction({engineObjectName(), QStringLiteral("settle"), Json::array({pacing.settleBound.count() / 2})},
                                    pacing.settleBound);
    if (!settled) qInfo("page not settled: %s", qPrintable(settled.message()));
    // Then the network: nothing in flight, and nothing new for a moment (a
    // response often starts the next request). A request that never ends
    // is waited for a few seconds at most.
    const auto giveUp = std::min(begin + pacing.settleBound, std::chrono::steady_clock::now() + pacing.longestRequestWait);
    // Example for giveUp: with settleBound 10 s, a page phase done after 3 s and
    // longestRequestWait 4 s, the wait gives up 7 s after begin, the earlier of 10 s and 3 s + 4
    // s.
    std::unique_lock lock(stateMutex_);
    for (;;) {
        if (browserQuit_ || tracker_.isCrashed()) return;
        const auto now = std::chrono::steady_clock::now();
        const auto quietFrom = tracker_.lastNetworkActivity() + pacing.quietWindow;
        // Settled means no request is open and quietWindow has passed since a request last started
        // or ended.
        if (tracker_.requestsInFlight() == 0 && now >= quietFrom) return;
        if (now >= giveUp) {
            qInfo("page not settled: %d requests still open", tracker_.requestsInFlight());
            return;
        }
        // With nothing in flight, the wait runs until the quiet window would close; otherwise it
        // runs until giving up. Network events and other state changes wake it to test again.
        stateChanged_.wait_until(lock, tracker_.requestsInFlight() == 0 ? std::min(quietFrom, giveUp) : giveUp);
    }
}

Result<WebView::RevealOutcome> WebView::reveal(const RevealLimits& limits)
{
    // The walk runs at the size the page is to be captured at.
    waitUntilSized();
    const Json arguments = Json::array({{{"maxHeight", limits.maxHeight}, {"maxMilliseconds", limits.maxTime.count()}}});
    // The page's own time limit ends the walk; the bound leaves room for
    // the rest that follows it.
    auto outcome = callPageFunction({engineObjectName(), QStringLiteral("reveal"), arguments}, limits.maxTime + std::chrono::seconds(15));
    if (!outcome) return outcome.error();
    if (!outcome->is_object()) return Error::engine(QStringLiteral("The page gave no account of its scrolling."));
    RevealOutcome result;
    // Fields the page leaves out default to zero or false.
    result.height = outcome->value("height", 0.0);
    result.cut = outcome->value("cut", false);
    result.unseenFrom = outcome->value("unseenFrom", 0.0);
    result.steps = outcome->value("steps", 0);
    return result;
}

void WebView::waitForRest(std::chrono::milliseconds bound)
{
    // At rest at the size it is to be captured at, not the one before.
    waitUntilSized();
    // The page gets bound as its own limit, and the call itself waits five seconds longer; a
    // failure is only logged.
    auto rested = callPageFunction({engineObjectName(), QStringLiteral("rest"), Json::array({bound.count()})}, bound + std::chrono::seconds(5));
    if (!rested) qInfo("page not at rest: %s", qPrintable(rested.message()));
}

// --- Fonts ----------------------------------------------------------------

QString WebView::platformFontName(const PageFunction& element)
{
    std::lock_guard pageLock(pageMutex_);
    // Evaluated without returnByValue, so the reply holds a remote object id for the element; a
    // function that gives no object has none, and an empty name results.
    auto found = session_->call("Runtime.evaluate", {{"expression", expressionFor(element)}});
    if (!found) return {};
    const std::string objectId = found->value("result", Json::object()).value("objectId", std::string());
    if (objectId.empty()) return {};
    // The DOM and CSS domains are enabled on first use; the flag is set only after both succeed.
    if (!fontsEnabled_) {
        if (!session_->call("DOM.enable") || !session_->call("CSS.enable")) return {};
        fontsEnabled_ = true;
    }
    // depth 0 keeps the document reply to its root node.
    if (!session_->call("DOM.getDocument", {{"depth", 0}})) return {};
    auto node = session_->call("DOM.requestNode", {{"objectId", objectId}});
    // The remote object is released whether or not the node was found; a failed release is only
    // logged.
    if (auto released = session_->call("Runtime.releaseObject", {{"objectId", objectId}}); !released)
        qInfo("element not released: %s", qPrintable(released.message()));
    if (!node) return {};
    auto fonts = session_->call("CSS.getPlatformFontsForNode", {{"nodeId", node->value("nodeId", 0)}});
    if (!fonts) return {};
    const Json list = fonts->value("fonts", Json::array());
    if (list.empty()) return {};
    // The font that drew the most glyphs is the element's own font.
    const Json* best = &list.front();
    // The comparison is strictly greater, so among equal glyph counts the first listed font wins.
    for (const Json& f : list)
        if (f.value("glyphCount", 0) > best->value("glyphCount", 0)) best = &f;
    const std::string ps = best->value("postScriptName", std::string());
    // The PostScript name is preferred; the family name stands in when it is empty.
    return QString::fromStdString(!ps.empty() ? ps : best->value("familyName", std::string()));
}

// --- Viewport and rendering -----------------------------------------------

Status WebView::setFrameSize(Size size)
{
    return setDeviceMetrics(size, deviceScaleFactor_);
}

Size WebView::bounds() const
{
    return bounds_;
}

Status WebView::setDeviceScaleFactor(double ratio)
{
    return setDeviceMetrics(bounds_, ratio);
}

double WebView::deviceScaleFactor() const
{
    return deviceScaleFactor_;
}

Status WebView::setDeviceMetrics(Size size, double ratio)
{
    TS_REQUIRE(ratio > 0);
    std::lock_guard pageLock(pageMutex_);
    // Sizes are cut to whole CSS pixels: 1280.7 × 800.2 becomes 1280 × 800, and bounds_ records
    // that whole size.
    const Size whole{std::floor(size.width), std::floor(size.height)};
    auto r = session_->call("Emulation.setDeviceMetricsOverride",
                            {{"width", int(whole.width)}, {"height", int(whole.height)}, {"deviceScaleFactor", ratio}, {"mobile", false}});
    if (!r) return r.error();
    if (whole != bounds_) {
        // The page's window follows, so that the browser never scales a
        // viewport of one size into a surface of another.
        auto window = browser_.connection().call("Browser.getWindowForTarget", {{"targetId", targetId_}}, "", std::chrono::seconds(5));
        // A reply without a window id skips the resize. A failed resize is only logged, and
        // bounds_ still takes the new size.
        if (window && window->contains("windowId")) {
            const Json bounds = {{"width", int(whole.width)}, {"height", int(whole.height)}};
            auto resized = browser_.connection().call("Browser.setWindowBounds", {{"windowId", window->value("windowId", 0)}, {"bounds", bounds}},
                                                      "", std::chrono::seconds(5));
            if (!resized) qInfo("the page's window keeps its size: %s", qPrintable(resized.message()));
        }
    }
    // Any change of size or ratio makes the next waitUntilSized ask the page again.
    if (whole != bounds_ || ratio != deviceScaleFactor_) sizeSettled_ = false;
    bounds_ = whole;
    deviceScaleFactor_ = ratio;
    return {};
}

void WebView::waitUntilSized()
{
    if (sizeSettled_) return;
    // The flag is set before asking, so a wait that fails or times out is not repeated until the
    // size or ratio changes again.
    sizeSettled_ = true;
    // Pages without the page-side helper (error pages) are rendered as they are.
    const Json arguments = Json::array({bounds_.width, bounds_.height, deviceScaleFactor_, 2000});
    auto sized = callPageFunction({engineObjectName(), QStringLiteral("whenSized"), arguments}, std::chrono::seconds(5));
    if (!sized || !sized->is_boolean() || !sized->get<bool>())
        qInfo("the page did not take its new size in time: %s", sized ? "" : qPrintable(sized.message()));
}

Result<Size> WebView::documentSize()
{
    waitUntilSized();
    auto metrics = session_->call("Page.getLayoutMetrics");
    if (!metrics) return metrics.error();
    const Json content = metrics->value("cssContentSize", Json::object());
    // Never smaller than the viewport in either dimension: a 1280 × 800 viewport with content 1280
    // × 600 gives 1280 × 800, and with content 1280 × 5000 gives 1280 × 5000.
    return Size{std::max(bounds_.width, content.value("width", 0.0)), std::max(bounds_.height, content.value("height", 0.0))};
}

Status WebView::disableScrollbars()
{
    // Removes the scroll bars in the page itself through the engine object, whereas
    // disableScrollingForFrame hides them through browser emulation.
    auto r = callPageFunction({engineObjectName(), QStringLiteral("disableScrollbars")});
    if (!r) return Error::engine(QStringLiteral("scroll bars could not be removed: %1").arg(r.message()));
    return {};
}

Status WebView::disableScrollingForFrame()
{
    std::lock_guard pageLock(pageMutex_);
    // Hidden once per view; later calls send nothing.
    if (scrollbarsHidden_) return {};
    auto r = session_->call("Emulation.setScrollbarsHidden", {{"hidden", true}});
    if (!r) return r.error();
    scrollbarsHidden_ = true;
    return {};
}

Status WebView::setBackground(bool withBackground)
{
    // background_ caches the last state sent as 0 or 1, and the command goes out only on a change.
    if (background_ == int(withBackground)) return {};
    Json params = Json::object();
    // Without background the override is transparent black; with background the parameters are
    // empty, which clears the override.
    if (!withBackground) params["color"] = {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}};
    auto r = session_->call("Emulation.setDefaultBackgroundColorOverride", params);
    if (!r) return r.error();
    background_ = int(withBackground);
    return {};
}

Status WebView::captureTile(const Rect& rect, double scale, bool beyondViewport, Bitmap& target, int64_t top)
{
    const Json clip = {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}, {"scale", scale}};
    auto reply = session_->call("Page.captureScreenshot", {{"format", "png"},
                                                           {"clip", clip},
                                                           {"fromSurface", true},
                                                           {"captureBeyondViewport", beyondViewport},
                                                           {"optimizeForSpeed", true}});
    if (!reply) return reply.error();
    const auto data = reply->find("data");
    if (data == reply->end() || !data->is_string()) return Error::engine(QStringLiteral("Page.captureScreenshot gave no image"));
    // The text goes as soon as it is decoded: only the image file and the
    // band are in memory while the pixels are decoded.
    const auto png = decodeBase64(std::exchange(data->get_ref<std::string&>(), std::string()));
    if (!png) return Error::engine(QStringLiteral("Page.captureScreenshot gave an image that is not base64"));
    // The decoded rows go into target from row top on, clipped to its bounds.
    return PngCodec::decodeInto(png->data(), png->size(), target, top);
}

bool WebView::scrollingIsCheaper(const Rect& rect, double scale, double documentHeight) const
{
    // Scrolling is considered only when the rectangle fits within the viewport's width and the
    // viewport is at least one pixel high.
    if (rect.width > bounds_.width || bounds_.height < 1) return false;
    const double parts = std::ceil(rect.height / bounds_.height);
    const double tiles = std::ceil(rect.height * scale / tileDevicePixels(rect.width * scale));
    // Example at scale 1 with a 1000 × 800 viewport in a 20000 px document: a 1000 × 20000 rect
    // costs 25 × 44 = 1100 ms by scrolling and 2 × 200 = 400 ms in tiles, so tiles win; an 800 px
    // high rect costs 44 against 200, so scrolling wins.
    return parts * (kInViewportRenderCost + kInViewportCostPerPixel * documentHeight)
           < tiles * (kBeyondViewportRenderCost + kBeyondViewportCostPerPixel * documentHeight);
}

std::optional<Result<BitmapPtr>> WebView::imageByScrolling(const Rect& rect, double scale)
{
    // Returns nullopt when some part cannot be brought wholly into view, so the caller can fall
    // back to tiles; returns an error when a call fails; otherwise returns the finished image.
    BitmapPtr image = Bitmap::transparent({rect.width * scale, rect.height * scale});
    // The browser multiplies the clip scale by the device scale factor, so that factor is divided
    // out here: scale 2 at ratio 2 gives a clip scale of 1.
    const double clipScale = scale / deviceScaleFactor_;
    // A part is at most one viewport high and at most one tile in device pixels, but at least one
    // CSS pixel.
    const double partHeight = std::max(1.0, std::min(bounds_.height, std::floor(tileDevicePixels(rect.width * scale) / scale)));
    for (double top = 0; top < rect.height; top += partHeight) {
        const Rect part{rect.x, rect.y + top, rect.width, std::min(partHeight, rect.height - top)};
        auto viewport = callPageFunction({engineObjectName(), QStringLiteral("scrollForRender"),
                                          Json::array({part.x, part.y, part.width, part.height})});
        if (!viewport) return Result<BitmapPtr>(viewport.error());
        const Rect shown{viewport->value("x", 0.0), viewport->value("y", 0.0), viewport->value("width", 0.0), viewport->value("height", 0.0)};
        // Snapping or a page that cannot scroll may leave the part outside.
        if (shown.intersected(part) != part) return std::nullopt;
        // Each part is captured within the viewport and placed at its top in image rows: top 800
        // at scale 2 lands on row 1600.
        if (Status drawn = captureTile(part, clipScale, false, *image, int64_t(std::round(top * scale))); !drawn)
            return Result<BitmapPtr>(drawn.error());
    }
    return Result<BitmapPtr>(image);
}

Status WebView::renderFramesInView(const Rect& rect, double scale, Bitmap& image)
{
    // The page names the parts of rect to be rendered again by scrolling; when it names none, the
    // image stays as it is.
    auto parts = callPageFunction({engineObjectName(), QStringLiteral("framesOutOfView"), Json::array({rect.x, rect.y, rect.width, rect.height})});
    if (!parts) return parts.error();
    if (!parts->is_array() || parts->empty()) return {};
    // hidePinned runs before the parts are scrolled, and showPinned runs after them even when a
    // part fails.
    if (auto hidden = callPageFunction({engineObjectName(), QStringLiteral("hidePinned")}); !hidden) return hidden.error();
    Status status;
    for (const Json& p : *parts) {
        const Rect part{p.value("x", 0.0), p.value("y", 0.0), p.value("width", 0.0), p.value("height", 0.0)};
        auto scrolled = imageByScrolling(part, scale);
        // A frame that cannot be scrolled into view keeps what the rendering gave.
        if (!scrolled) continue;
        if (!*scrolled) {
            status = scrolled->error();
            break;
        }
        // Each part is drawn over the image at its offset from rect, scaled: a part at y 1500 in a
        // rect starting at y 1000, at scale 2, lands at y 1000.
        image.drawCopy(***scrolled, {(part.x - rect.x) * scale, (part.y - rect.y) * scale});
    }
    // A failed showPinned is reported only when nothing failed before it.
    if (auto shown = callPageFunction({engineObjectName(), QStringLiteral("showPinned")}); !shown && status) return shown.error();
    return status;
}

Result<BitmapPtr> WebView::imageForRect(const Rect& rect, bool withBackground, double scale, Scrolling scrolling)
{
    TS_REQUIRE(scale > 0);
    std::lock_guard pageLock(pageMutex_);
    // A rect under one device pixel in either dimension yields an empty transparent bitmap, and no
    // command is sent to the page.
    if (rect.width * scale < 1 || rect.height * scale < 1) return Bitmap::transparent({rect.width * scale, rect.height * scale});
    // Background, scroll bars and size are all settled before beginRender, so the page is measured
    // and rendered as it will be captured.
    if (Status s = setBackground(withBackground); !s) return s.error();
    if (Status s = disableScrollingForFrame(); !s) return s.error();
    waitUntilSized();

    // A page without the guard (an error page) is rendered beyond its
    // viewport unguarded.
    auto begin = callPageFunction({engineObjectName(), QStringLiteral("beginRender"), Json::array({rect.x, rect.y, rect.width, rect.height})});
    // beginRender's boolean says whether the capture must reach beyond the viewport; any other
    // reply marks an unguarded page, which is always captured beyond it.
    const bool guarded = begin.ok() && begin->is_boolean();
    const bool beyond = !guarded || begin->get<bool>();

    // Scrolling is tried only on a guarded page that needs more than the viewport, when the caller
    // allows it and the cost model prefers it.
    if (beyond && guarded && scrolling == Scrolling::MayScroll) {
        auto document = documentSize();
        std::optional<Result<BitmapPtr>> scrolled;
        if (document && scrollingIsCheaper(rect, scale, document->height)) scrolled = imageByScrolling(rect, scale);
        // After a failed scroll, endRender still runs, but the scrolling error is returned and
        // endRender's result is ignored; a scroll that could not show every part (nullopt) falls
        // through to tiles.
        if (scrolled && !*scrolled) {
            callPageFunction({engineObjectName(), QStringLiteral("endRender")});
            return *scrolled;
        }
        if (scrolled) {
            if (auto ended = callPageFunction({engineObjectName(), QStringLiteral("endRender")}); !ended) return ended.error();
            return *scrolled;
        }
    }

    // The browser renders at the page's device pixel ratio times the clip's
    // scale. The image is made only now: a rendering by scrolling has its own.
    BitmapPtr image = Bitmap::transparent({rect.width * scale, rect.height * scale});
    const double clipScale = scale / deviceScaleFactor_;
    // Example: a rect 1000 wide at scale 2 is 2000 device pixels wide, so a tile holds
    // floor(16777216 / 2000) = 8388 device rows, or 4194 CSS pixels. A 10000 high rect then takes
    // three tiles at tops 0, 4194 and 8388, placed at rows 0, 8388 and 16776.
    const double tileHeight = std::max(1.0, std::floor(tileDevicePixels(rect.width * scale) / scale));
    Result<BitmapPtr> outcome = image;
    for (double top = 0; top < rect.height; top += tileHeight) {
        const Rect tile{rect.x, rect.y + top, rect.width, std::min(tileHeight, rect.height - top)};
        if (Status drawn = captureTile(tile, clipScale, beyond, *image, int64_t(std::round(top * scale))); !drawn) {
            outcome = drawn.error();
            break;
        }
    }
    // Frames are rendered again only after every tile was captured.
    if (beyond && guarded && outcome) {
        if (Status framed = renderFramesInView(rect, scale, *image); !framed) outcome = framed.error();
    }
    if (beyond && guarded) {
        auto ended = callPageFunction({engineObjectName(), QStringLiteral("endRender")});
        // endRender runs after any guarded capture beyond the viewport; its failure replaces only
        // a success.
        if (!ended && outcome) return ended.error();
    }
    return outcome;
}
