#pragma once

#include "cli/PageOptions.h"
#include "engine/Browser.h"
#include "engine/WebView.h"
#include "jobs/CapturePipeline.h"
#include "model/Result.h"

#include <memory>

// What a page command works on: its own browser with the page loaded and
// prepared for capture. Fails before the browser starts when the output
// file could not be made. A SIGINT or SIGTERM ends its browser (Interruption).
class LoadedPage {
public:
    [[nodiscard]] static Result<std::unique_ptr<LoadedPage>> open(const PageOptions& options);

    // Made by open() only.
    class Key {
        friend class LoadedPage;
        Key() = default;
    };
    explicit LoadedPage(Key) {}
    ~LoadedPage();

    CapturePipeline& pipeline() { return *pipeline_; }

private:
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<WebView> view_;
    std::unique_ptr<CapturePipeline> pipeline_;
};
