#pragma once

#include "model/Result.h"

#include <QString>

#include <chrono>
#include <memory>

class BrowserProcess;
class CdpConnection;
class WebView;

struct BrowserOptions {
    // Empty: found by BrowserLocator.
    QString program;
    // Bound on every protocol command unless a call names its own.
    std::chrono::milliseconds commandTimeout{30000};
    // Bound on the start of the browser.
    std::chrono::milliseconds startTimeout{30000};
    // Frames are made as fast as they are asked for, not at the display's
    // rate: a screenshot takes about half the time, but a page that animates
    // keeps a processor core busy.
    bool unthrottledFrames = false;
};

// One headless Chromium, started by us and driven over its debugging pipe.
// Pages (WebView) are made from it and must be destroyed before it.
class Browser {
public:
    // Starts the browser. It is killed when the thread that started it ends
    // (so a crashed program leaves none behind): launch from a thread that
    // lives as long as the browser, normally the main thread.
    static Result<std::unique_ptr<Browser>> launch(const BrowserOptions& options = {});
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // A new blank page in its own target.
    Result<std::unique_ptr<WebView>> newPage();
    // The same in a browser context of its own: cookies, storage and cache
    // are the page's alone and end with it.
    Result<std::unique_ptr<WebView>> newIsolatedPage();
    // Whether the browser still answers: its pipe is open.
    bool isRunning() const;

    // Chromium's own user agent string, as it sends it without changes.
    const QString& userAgent() const { return userAgent_; }
    const QString& product() const { return product_; }
    const QString& programPath() const { return programPath_; }
    // The browser's process, which leads the process group of all its helpers.
    int processId() const;
    CdpConnection& connection() { return *connection_; }
    std::chrono::milliseconds commandTimeout() const { return options_.commandTimeout; }
    // The last lines of the browser's output.
    QString logTail() const;
    // Ends the browser at once, from any thread (the object itself must stay
    // alive meanwhile): its process group gets SIGTERM, so every call waiting
    // for it fails and a load wait ends. The object is destroyed as usual.
    void interrupt();

private:
    Browser() = default;

    BrowserOptions options_;
    QString programPath_;
    QString userAgent_;
    QString product_;
    std::unique_ptr<BrowserProcess> process_;
    std::unique_ptr<CdpConnection> connection_;
};
