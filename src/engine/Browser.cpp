/*
 * Owns one headless Chromium. launch finds the program and starts its process with a throwaway
 * profile. It then opens a protocol connection on the process's pipe and sends Browser.getVersion
 * as the first command, which shows the browser answers and records its user agent and product.
 * Pages come from WebView::create with this browser. Destruction requests a close, kills the
 * process group, then closes the connection.
 */
#include "engine/Browser.h"

#include "engine/BrowserLocator.h"
#include "engine/BrowserProcess.h"
#include "engine/CdpConnection.h"
#include "engine/PipeTransport.h"
#include "engine/WebView.h"

#include <QDebug>

#include <unistd.h>

namespace {

QStringList browserArguments(const BrowserProgram& program, const BrowserOptions& options)
{
    QStringList args = {
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--hide-scrollbars"),
        // The machine may have no network: nothing may reach out on its own.
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--no-service-autorun"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider"),
    };
    // Only a full browser gets --headless; BrowserLocator leaves the switch off for headless-shell
    // builds.
    if (program.needsHeadlessSwitch) args.prepend(QStringLiteral("--headless"));
    if (options.unthrottledFrames) args << QStringLiteral("--disable-frame-rate-limit");
    // Chromium does not run as root with its sandbox, so the sandbox is switched off with a
    // warning rather than letting the launch fail.
    if (::geteuid() == 0) {
        qWarning().noquote() << "warning: running as root, so the browser runs without its sandbox";
        args << QStringLiteral("--no-sandbox");
    }
    // The blank page the browser first opens, placed after every switch.
    args << QStringLiteral("about:blank");
    return args;
}

} // namespace

Result<std::unique_ptr<Browser>> Browser::launch(const BrowserOptions& options)
{
    auto program = BrowserLocator().locate(options.program);
    if (!program) return program.error();

    std::unique_ptr<Browser> browser(new Browser);
    browser->options_ = options;
    browser->programPath_ = program->path;
    // BrowserProcess completes this prefix with a profile folder inside its own temporary folder
    // and puts it first among the arguments.
    auto process = BrowserProcess::start(program->path, browserArguments(*program, options), QStringLiteral("--user-data-dir="));
    if (!process) return process.error();
    browser->process_ = std::move(*process);
    // The process hands over its end of the socket pair, so from here the transport owns that
    // descriptor, not the process.
    browser->connection_ = std::make_unique<CdpConnection>(std::make_unique<PipeTransport>(browser->process_->takePipeFd()));

    // startTimeout rather than commandTimeout bounds this first call while the browser is still
    // starting. On failure the last lines of its log are appended to the message.
    auto version = browser->connection_->call("Browser.getVersion", Json::object(), "", options.startTimeout);
    if (!version) {
        const QString tail = browser->logTail();
        return Error::engine(QStringLiteral("could not start the browser %1: %2%3")
                               .arg(program->path, version.message(), tail.isEmpty() ? QString() : QStringLiteral("\n") + tail));
    }
    browser->userAgent_ = QString::fromStdString(version->value("userAgent", std::string()));
    browser->product_ = QString::fromStdString(version->value("product", std::string()));
    return browser;
}

Browser::~Browser()
{
    // Its profile is a temporary folder, thrown away with it: nothing of the
    // browser needs saving, so it is ended at once rather than given the
    // second or two its own shutting down takes.
    if (connection_) connection_->requestClose();
    if (process_) process_->kill();
    connection_.reset(); // the pipe is closed now: the reader ends
}

int Browser::processId() const
{
    return process_ ? int(process_->pid()) : -1;
}

void Browser::interrupt()
{
    if (process_) process_->terminate();
}

QString Browser::logTail() const
{
    return process_ ? process_->logTail() : QString();
}

Result<std::unique_ptr<WebView>> Browser::newPage()
{
    return WebView::create(*this);
}

Result<std::unique_ptr<WebView>> Browser::newIsolatedPage()
{
    return WebView::create(*this, WebView::Context::OwnContext);
}

bool Browser::isRunning() const
{
    return connection_ && !connection_->isClosed();
}
