/*
 * Starts a browser, registers it with Interruption, opens a view in it and runs the capture
 * pipeline's load and prepare steps, returning the ready page or the first error. open() checks
 * the output file and a pending signal before launching, so neither costs a browser start. It then
 * hands off to openIn(), which repeats those checks for callers that supply their own browser.
 */
#include "cli/LoadedPage.h"

#include "cli/Interruption.h"

#include "engine/Browser.h"
#include "engine/WebView.h"
#include "psd/DocumentFile.h"

#include <cstdio>

Result<std::shared_ptr<Browser>> LoadedPage::launchBrowser(const PageOptions& options)
{
    BrowserOptions browserOptions;
    browserOptions.program = options.browser;
    // Frames as fast as the browser can make them halve the time of every
    // screenshot; a capture pauses the page's animations, so an idle page
    // costs nothing for it.
    browserOptions.unthrottledFrames = true;
    auto launched = Browser::launch(browserOptions);
    if (!launched) return launched.error();
    Interruption::watch(launched->get());
    // The deleter unwatches before deleting, so the signal thread never interrupts a browser
    // already destroyed; every holder of this pointer shares that one deleter.
    return std::shared_ptr<Browser>(launched->release(), [](Browser* browser) {
        Interruption::unwatch(browser);
        std::default_delete<Browser>()(browser);
    });
}

Result<std::unique_ptr<LoadedPage>> LoadedPage::open(const PageOptions& options, QStringList* warnings)
{
    if (!options.output.isEmpty())
        if (Status writable = DocumentFile::checkWritable(options.output); !writable) return writable.error();
    if (Interruption::signal()) return Error::tessary(Error::Cancelled, QStringLiteral("interrupted"));
    const auto began = std::chrono::steady_clock::now();
    auto browser = launchBrowser(options);
    if (!browser) return browser.error();
    return openIn(std::move(*browser), options, warnings, std::chrono::steady_clock::now() - began);
}

Result<std::unique_ptr<LoadedPage>> LoadedPage::openIn(std::shared_ptr<Browser> browser, const PageOptions& options,
                                                       QStringList* warnings, std::chrono::steady_clock::duration browserStart,
                                                       WebView::Context context)
{
    const auto began = std::chrono::steady_clock::now();
    if (!options.output.isEmpty())
        if (Status writable = DocumentFile::checkWritable(options.output); !writable) return writable.error();
    if (Interruption::signal()) return Error::tessary(Error::Cancelled, QStringLiteral("interrupted"));
    // Key's constructor is private, so only LoadedPage can build one, yet make_unique can still
    // reach the public constructor.
    auto page = std::make_unique<LoadedPage>(Key());
    page->browser_ = std::move(browser);
    auto view = WebView::create(*page->browser_, context);
    if (!view) return view.error();
    page->view_ = std::move(*view);

    page->pipeline_ = std::make_unique<CapturePipeline>(*page->view_, options.capture);
    // BrowserStart covers the launch measured by open() plus the time spent here creating the
    // view.
    page->pipeline_->timings().add(PhaseTimings::Phase::BrowserStart, browserStart + (std::chrono::steady_clock::now() - began));
    page->pipeline_->setPreloadsPageScripts(options.layers);
    if (Status loaded = page->pipeline_->load(options.url); !loaded) return loaded.error();
    const Status prepared = page->pipeline_->prepare(true);
    // Warnings are passed on even when prepare() fails, before its error is returned; a failed
    // load returns without them.
    if (warnings)
        *warnings << page->pipeline_->warnings();
    else
        for (const QString& warning : page->pipeline_->warnings()) std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    if (!prepared) return prepared.error();
    return page;
}
