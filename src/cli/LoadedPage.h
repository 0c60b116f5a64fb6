#pragma once

#include "cli/PageOptions.h"
#include "engine/Browser.h"
#include "engine/WebView.h"
#include "capture/CapturePipeline.h"
#include "model/Result.h"

#include <chrono>
#include <memory>

// What a page command works on: a page of a browser of the command's own,
// loaded and prepared for capture. Fails before the browser starts when the
// output file (if named) could not be made. A SIGINT or SIGTERM ends its
// browser (Interruption). The pipeline's warnings go to `warnings` when
// given, else to standard error.
class LoadedPage {
public:
    // A browser for the command's pages, ended when SIGINT or SIGTERM arrives.
    [[nodiscard]] static Result<std::shared_ptr<Browser>> launchBrowser(const PageOptions& options);
    // The page in a fresh page of a browser of its own.
    [[nodiscard]] static Result<std::unique_ptr<LoadedPage>> open(const PageOptions& options, QStringList* warnings = nullptr);
    // The page in a fresh page of `browser` (one browser serves several
    // pages in turn), in a browser context of its own if asked.
    // `browserStart` (the time the browser took to start) is counted in the
    // page's timings.
    [[nodiscard]] static Result<std::unique_ptr<LoadedPage>> openIn(std::shared_ptr<Browser> browser, const PageOptions& options,
                                                                    QStringList* warnings = nullptr,
                                                                    std::chrono::steady_clock::duration browserStart = {},
                                                                    WebView::Context context = WebView::Context::Shared);

    // Made by open() only.
    class Key {
        friend class LoadedPage;
        Key() = default;
    };
    explicit LoadedPage(Key) {}

    CapturePipeline& pipeline() { return *pipeline_; }
    WebView& view() { return *view_; }

private:
    std::shared_ptr<Browser> browser_;
    std::unique_ptr<WebView> view_;
    std::unique_ptr<CapturePipeline> pipeline_;
};
