#pragma once

#include "cli/CliProgress.h"
#include "cli/PageOptions.h"
#include "psd/PsdFileFormat.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

// Many pages in one run: every page is loaded by a browser of its own and
// captured through its CapturePipeline, `jobs` pages at a time (each on a
// thread of its own), and written into one folder under the name the window
// proposes for it (its title, else its host, else "page"). A name that is
// taken, by a file already in the folder or a page of the same run, gets a
// number: "Title.psd", "Title 2.psd", ... A page that fails leaves the others
// going; after SIGINT or SIGTERM no page is started and those under way end.
struct BatchOptions {
    // The capture options and the browser for every page; `urls` the pages.
    PageOptions page;
    PsdWriteOptions write;
    QString folder;
    int jobs = 1;
};

// What became of one page: the file written, or why there is none.
struct PageResult {
    QUrl url;
    QString path;
    QString error;
    // Written, but without every layer: the page was beyond the size limit.
    bool cut = false;
    QStringList warnings;

    bool written() const { return !path.isEmpty(); }
};

// Captures every page of `options`; the results in the order of the pages.
// `progress` (optional) gets a page of its own for every page.
std::vector<PageResult> captureAll(const BatchOptions& options, const std::shared_ptr<CliProgress>& progress = nullptr);
