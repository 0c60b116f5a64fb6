/*
 * Implements the screenshot command. runScreenshotCommand answers --help, parses the shared page
 * options, turns layers off, and hands the options to screenshot(). screenshot() opens the loaded
 * page, renders one PNG through its pipeline and saves it to the output path. It stops at the
 * first failure, returning the status failure() gives for kName and the message.
 */
#include "cli/ScreenshotCommand.h"

#include "cli/Interruption.h"
#include "cli/LoadedPage.h"
#include "cli/PageOptions.h"
#include "psd/DocumentFile.h"

#include <cstdio>

namespace {

const char* const kName = "screenshot";
const char* const kUsage =
    "Usage: tessary screenshot <url|file> -o page.png [--width 1024] [--height 768|full] [--size DEVICE]\n"
    "                          [--scale 1|2] [--no-scroll] [--max-height PX] [--scroll-time S] [--browser PATH]\n"
    "                          [--timings] [--color-scheme light|dark] [--reduced-motion] [--user-agent TEXT]\n"
    "                          [--cookie COOKIE]... [--fail-http]\n"
    "       [--style CSS] [--script JS] [--wait-for-js EXPR] [--delay S]\n"
    "\n"
    "Loads a page and writes a PNG of it. Unpainted parts of the page stay transparent.\n"
    "\n"
    "  <url|file>        an address with a scheme (http://, https://, file://) or a file path\n"
    "  -o, --output FILE the PNG file to write\n"
    "  --width N         viewport width in CSS pixels (default 1024)\n"
    "  --height N|full   viewport height (default 768), or full for the whole page\n"
    "  --size DEVICE     a device's viewport: phone 390x844, tablet 768x1024, laptop 1440x900,\n"
    "                    desktop 1920x1080 (--width and --height replace either side)\n"
    "  --scale 1|2       pixels per CSS pixel: 2 lays the page out as a Retina display (default 1)\n"
    "  --no-scroll       with --height full, capture the page without scrolling through it first\n"
    "  --max-height PX   with --height full, stop scrolling a page that keeps growing here (default 30000)\n"
    "  --scroll-time S   with --height full, stop scrolling after this many seconds (default 60)\n"
    TESSARY_PAGE_SETUP_HELP
    "  --browser PATH    the Chromium to run (default: TESSARY_BROWSER, else chromium-headless-shell)\n"
    "  --timings         where the time went, phase by phase, as a table on standard error\n";

int fail(const QString& message)
{
    return failure(kName, message);
}

int screenshot(const PageOptions& options)
{
    auto page = LoadedPage::open(options);
    if (!page) return fail(page.message());
    auto png = (*page)->pipeline().renderPng();
    if (!png) return fail(png.message());
    // Checked after rendering and before saving, so a run interrupted while rendering writes no
    // file, even when rendering returned a PNG.
    if (Interruption::signal()) return fail(QStringLiteral("interrupted"));
    if (Status saved = DocumentFile::save(*png, options.output); !saved) return fail(saved.message());
    // Timings are printed only after the file is saved; every earlier failure returns before this
    // line.
    if (options.timings) std::fprintf(stderr, "%s\n", qPrintable((*page)->pipeline().timings().table()));
    return 0;
}

} // namespace

const Command kScreenshotCommand{kName, "write a PNG of a page", &runScreenshotCommand};

int runScreenshotCommand(const QStringList& arguments)
{
    if (printedHelp(arguments, kUsage)) return 0;
    PageOptions options;
    // A fresh parser with neither many pages nor many widths enabled, so exactly one address and
    // one width are taken; a parse error becomes a usage error that shows kUsage.
    if (auto error = PageOptionsParser().parse(arguments, options)) return usageError(kName, kUsage, *error);
    // Set after parsing, so no argument can change it: the page is rendered as one image rather
    // than captured in layers.
    options.layers = false;
    return screenshot(options);
}
