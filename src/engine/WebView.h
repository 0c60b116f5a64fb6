#pragma once

#include "model/Bitmap.h"
#include "engine/CdpSession.h"
#include "model/Geometry.h"
#include "engine/LoadFailure.h"
#include "engine/PageLoadTracker.h"
#include "engine/PageSetup.h"
#include "model/Result.h"
#include "engine/ScriptValue.h"

#include <QObject>

#include <atomic>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Browser;
class LiveView;

// A function of the page-side code to call: window[object][method](...arguments).
struct PageFunction {
    QString object;
    QString method;
    nlohmann::json arguments = nlohmann::json::array();
};

// One page of the browser: the system's web view. Loads a document into its
// main frame, evaluates scripts in it, and renders rectangles of it into
// premultiplied RGBA bitmaps.
//
// Blocking calls (loading with a bound, scripts, rendering) may come from any
// one thread at a time, never from a slot running on the protocol's reader
// thread. Signals are emitted on the reader thread; connect with
// Qt::QueuedConnection (the default across threads) to get them on the main
// thread. Destroy every web view before its Browser.
class WebView : public QObject {
    Q_OBJECT

public:
    // Where a page keeps its cookies, storage and cache: with the browser's
    // other pages, or in a context of its own (an incognito profile of the
    // browser), made with it and thrown away with it, so that nothing of one
    // page reaches the next page the browser serves.
    enum class Context { Shared, OwnContext };
    // Makes a fresh page in `browser` with a 1024 x 768 viewport.
    static Result<std::unique_ptr<WebView>> create(Browser& browser, Context context = Context::Shared);
    ~WebView() override;

    // --- Loading ---------------------------------------------------------
    // Starts loading the URL (file, http, https) in the main frame and
    // returns without waiting; the outcome arrives as loadFinished or loadFailed.
    void load(const QUrl& url);
    // Loads the URL and waits until it finished or failed, at most `bound`.
    // An HTTP error page (404) is a loaded page, not a failure.
    Status loadAndWait(const QUrl& url, std::chrono::milliseconds bound);
    // The HTTP status of the main frame's document (0 for files, or before
    // the answer) and the text the server gave with it ("Not Found").
    std::pair<int, QString> documentStatus() const;
    // Shows the pages loaded from now on as `setup` says (colour scheme,
    // motion, user agent) and gives the browser its cookies; a cookie
    // without a domain goes to `pageUrl`'s host.
    Status applySetup(const PageSetup& setup, const QUrl& pageUrl);
    // The address the main frame shows (the failed one after a load error).
    QUrl mainFrameURL() const;
    Result<QString> mainFrameTitle();
    bool isLoading() const;
    // Counts the documents the page has shown: it changes when the page
    // goes on to another document by itself (a redirect, a refresh).
    int documentNumber() const;
    // Whether the page is showing, or loading, a document after the one
    // numbered `number`, waiting up to `bound` for it to begin: what broke a
    // call into the page may come before the news of the navigation.
    bool movedOnFrom(int number, std::chrono::milliseconds bound);
    // Waits until the page has stopped loading, up to `bound`.
    Status waitUntilLoaded(std::chrono::milliseconds bound);

    // --- Scripts ---------------------------------------------------------
    // Evaluates `script` in the main frame's window.
    Result<ScriptValue> runScript(const QString& script);
    // Evaluates our page scripts (resource <name>.js, given the names of
    // the globals it uses; "jquery" is our copy of jQuery as it is) in order,
    // as one script. A missing resource throws (see Resources::text).
    Status loadPageScripts(const QStringList& names);
    // The same without waiting: the page evaluates them before anything
    // asked of it later, while the caller goes on (waiting for the page to
    // settle, say).
    void loadPageScriptsInBackground(const QStringList& names);
    // Evaluates our copy of jQuery as it is.
    Status loadjQuery();
    // Replaces the page's console by the bridge to the application log
    // (ConsoleLog): log silent, info and error logged.
    Status installConsoleLog();
    // Calls a function of the page-side code with JSON arguments and gives
    // its JSON result; a promise is awaited. A function that throws gives
    // an error ("The page's script failed: ..."); `bound` limits the wait.
    Result<nlohmann::json> callPageFunction(const PageFunction& function);
    Result<nlohmann::json> callPageFunction(const PageFunction& function, std::chrono::milliseconds bound);
    // How long a command or script may take unless a caller allows more.
    std::chrono::milliseconds defaultTimeout() const;
    // The page-side helper object (style operations, scroll bars, render
    // guard, settling): window[engineObjectName()].addStyle(element, css) etc.
    // Every global the application puts into a page starts with globalPrefix().
    static QString engineObjectName();
    static QString globalPrefix();
    // Whether the main frame's document has been parsed (its load may still
    // be waiting for resources).
    bool hasDocument();

    // --- Settling --------------------------------------------------------
    // Gives a loaded page a bounded time to become what a visitor sees: web
    // fonts and lazy images loaded, the short timers it had set run, then no
    // request in flight and a short spell without new ones.
    // A page that never settles is left as it is when the bound is reached
    // (Pacing::settleBound).
    void settle();

    // Brings the page to the state a reader who scrolled through it sees:
    // scrolls it from top to bottom in real steps (scroll handlers and
    // intersection observers reveal sections and swap in images), returns
    // to the top and waits until the page is at rest there. A page that
    // grows past the height limit (an endless feed) is left as far as it has
    // come, and the outcome says so; a page longer than the limit from the
    // start is walked through whole, until the time limit.
    struct RevealLimits {
        double maxHeight = 30000; // CSS pixels
        std::chrono::milliseconds maxTime = std::chrono::seconds(60);
    };
    struct RevealOutcome {
        double height = 0;     // the document's height afterwards; the limit when cut
        bool cut = false;      // the page grew past the height limit
        double unseenFrom = 0; // where the walk stopped when time ran out before the bottom, else 0
        int steps = 0;
    };
    Result<RevealOutcome> reveal(const RevealLimits& limits);
    // Waits (at most `bound`) until no transition or animation with an end
    // runs and the page asks for no more animation frames.
    void waitForRest(std::chrono::milliseconds bound = std::chrono::seconds(3));

    // --- Fonts -----------------------------------------------------------
    // The PostScript name (else the family) of the font that drew most of
    // the glyphs of the element that `element` returns; empty when the
    // engine cannot tell.
    QString platformFontName(const PageFunction& element);

    // --- Viewport and rendering ------------------------------------------
    // The layout viewport (window size) in CSS pixels; the device pixel
    // ratio stays as it is.
    Status setFrameSize(Size size);
    Size bounds() const;
    // The device pixel ratio the page sees (window.devicePixelRatio, srcset,
    // resolution media queries); 1 unless set. The web view alone owns the
    // page's device metrics: size and ratio are always sent together.
    Status setDeviceScaleFactor(double ratio);
    double deviceScaleFactor() const;
    // Both at once.
    Status setDeviceMetrics(Size size, double ratio);
    // The size of the whole document in CSS pixels (at least the viewport).
    Result<Size> documentSize();
    // Rewrites the overflow of every element whose computed overflow is
    // "scroll": the body gets "visible", every other element "hidden".
    Status disableScrollbars();
    // No frame of the page shows scroll bars (scrolling by script remains).
    Status disableScrollingForFrame();
    // Renders the rectangle (document coordinates in CSS pixels, y = 0 the
    // top of the page) into a bitmap of (width x scale) by (height x scale)
    // pixels. Without background, what the page does not paint stays
    // transparent. Parts beyond the viewport are rendered too, without the
    // page noticing (no resize, scroll or media query events).
    //
    // Rendering beyond the viewport costs more the taller the document is.
    // With `scrolling` MayScroll the page may instead be scrolled (unseen by
    // its scripts, and back afterwards) so that each part of the rectangle
    // is rendered inside the viewport, wherever that is cheaper. Only for
    // rectangles whose painting does not depend on the scroll position: no
    // fixed or sticky element, no fixed background.
    enum class Scrolling { Never, MayScroll };
    Result<BitmapPtr> imageForRect(const Rect& rect, bool withBackground, double scale, Scrolling scrolling = Scrolling::Never);

    // The user agent the page sends: the browser's own and the application name.
    const QString& userAgent() const { return userAgent_; }
    const std::string& targetId() const { return targetId_; }

signals:
    void loadStarted();
    void loadFinished();
    void loadFailed(const LoadFailure& failure);
    void resourceLoadFailed(const LoadFailure& failure);
    // The document's title, read when the document is parsed and loaded
    // (titles that scripts set later are not followed).
    void titleChanged(const QString& title);
    void crashed();

private:
    // The live view and the engine's own tests talk to the page directly.
    friend class LiveView;
    friend struct WebViewProtocol;

    WebView(Browser& browser, const std::string& targetId, const std::string& sessionId);

    CdpSession& session() { return *session_; }
    Browser& browser() { return browser_; }

    Status setUp();
    void handleEvent(const std::string& method, const Json& params);
    // Asks the page for its title and announces a change.
    void readTitle();
    // Takes the tracker's notices for an event (or a navigation reply) under
    // the state lock, emits them, then wakes the waiters.
    template <typename Update>
    void updateAndAnnounce(Update update);
    void announce(const std::vector<PageLoadTracker::Notice>& notices);
    void forwardConsole(const Json& params);
    Status setBackground(bool withBackground);
    // Runtime.evaluate, with a page whose scripts never yield stopped once.
    Result<Json> evaluate(const Json& params, std::chrono::milliseconds bound);
    // After new device metrics: waits (bounded) until the page has them and
    // has made frames at them, so that what is measured and rendered next
    // is the page at its new size.
    void waitUntilSized();
    // Renders `rect` into `target`'s rows from `top` on.
    Status captureTile(const Rect& rect, double scale, bool beyondViewport, Bitmap& target, int64_t top);
    // Renders `rect` in viewport-high parts, scrolling the page to each;
    // nothing when the page could not be scrolled there (the caller then
    // renders beyond the viewport).
    std::optional<Result<BitmapPtr>> imageByScrolling(const Rect& rect, double scale);
    // Renders again, scrolled into view, the parts of `rect` where frames of
    // other origins lie outside the viewport (the browser does not paint
    // them there), and draws them into `image`, which holds `rect`.
    Status renderFramesInView(const Rect& rect, double scale, Bitmap& image);
    // Whether scrolling to each viewport-high part of `rect` is cheaper than
    // rendering it in tiles beyond the viewport of a document
    // `documentHeight` high.
    bool scrollingIsCheaper(const Rect& rect, double scale, double documentHeight) const;

    // Replies to commands sent without waiting may arrive after this view is
    // gone; their callbacks run only while the view lives.
    struct Lifeline {
        std::mutex mutex;
        bool alive = true;
    };
    CdpConnection::ReplyCallback whileAlive(std::function<void(Result<Json>)> callback);

    Browser& browser_;
    std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>();
    std::string targetId_;
    std::string contextId_; // its own browser context, if it has one
    std::unique_ptr<CdpSession> session_;
    int pageHandler_ = 0;
    QString userAgent_;

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    PageLoadTracker tracker_;
    // Notices the tracker gave that are not yet announced; waiters for an
    // outcome wait for its announcement too.
    int unannounced_ = 0;
    // The browser's pipe has closed: nothing more will happen to the page.
    bool browserQuit_ = false;
    QString title_;

    // One page change or render at a time.
    std::recursive_mutex pageMutex_;
    Size bounds_{1024, 768};
    // Whether someone answers the page's dialogs (the live view while it
    // runs); otherwise they are dismissed at once.
    std::atomic<bool> userAnswersDialogs_{false};
    // Whether the page has shown a frame at the last device metrics sent.
    bool sizeSettled_ = true;
    double deviceScaleFactor_ = 1;
    bool fontsEnabled_ = false;
    int background_ = -1; // unknown, 0 transparent, 1 the page's default
    bool scrollbarsHidden_ = false;
};
