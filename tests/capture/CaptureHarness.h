#pragma once

#include "model/Bitmap.h"
#include "engine/Browser.h"
#include "capture/CaptureJob.h"
#include "jobs/ProgressHandler.h"
#include "SharedBrowser.h"
#include "engine/WebView.h"
#include "FixtureServer.h"
#include "PsdTools.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Captures fixture pages of tests/fixtures/capture with the one browser of
// the test binary, the way the capture command does, and checks the written
// documents with third-party readers. Every document is kept under
// test-output/psd/capture.

struct CaptureSettings {
    int width = 1024;
    int height = 768;
    bool fullHeight = false;
    float scale = 1;
    bool textLayers = false;
    bool shapes = false;
    int maxDepth = 10;
    bool oneAtATime = false;
    bool scrollThrough = true;
    double scrollMaxHeight = 30000;
    // Added to the fixture's address ("reader" loads "name?reader").
    QString query;
    // Serves the fixture over HTTP instead of from its file.
    const FixtureServer* server = nullptr;
    // Runs on the page after the capture, before it is closed.
    std::function<void(WebView&)> afterCapture;
    // Receives the capture's progress.
    std::shared_ptr<ProgressHandler> progress;
    // The elements are rendered on a serial queue of the page's own instead
    // of the main thread, as when several pages are captured at once.
    bool ownPageQueue = false;
    // Chromium's rendering of the page is taken too, from the page as it
    // was loaded and prepared for the capture, just before it.
    bool withReference = false;
};

struct CaptureResult {
    std::optional<Error> error;
    PagePtr page;           // the finished layer tree
    QString psdPath;        // where the document was written (empty without one)
    bool sizeLimitReached = false;
    QStringList warnings;   // what the capture said about the page
    Size captureSize;       // the area captured, in CSS pixels
    CaptureStats stats;     // what the capture counted
    BitmapPtr reference;    // with CaptureSettings::withReference
};

QString fixturePath(const QString& name);

// Loads the fixture in a fresh page, captures it, writes the document.
CaptureResult captureFixture(const QString& name, const CaptureSettings& settings = {});
// Chromium's own rendering of the fixture on white, transitions off.
BitmapPtr referenceScreenshot(const QString& name, const CaptureSettings& settings = {});
// The fixture loaded, prepared and rendered flat, as `tessary screenshot`
// renders a page.
BitmapPtr screenshotFixture(const QString& name, const CaptureSettings& settings = {});
// The share of pixels whose red, green and blue lie within 2 levels, both
// pictures laid on white; 0 when their sizes differ.
double shareWithin2(const Bitmap& a, const Bitmap& b);
// Writes a bitmap as a PNG under test-output/psd/capture; returns its path.
QString savePng(const Bitmap& bitmap, const QString& fileName);

// Runs a reader script of tests/readers and parses the JSON it prints
// (psd-tools' are asked through PsdTools, which loads Python once).
QJsonObject runReader(const QString& program, const QStringList& arguments);

// A capture judged against Chromium's rendering of its fixture (taken with
// `referenceSettings`): the reader's comparison, its share of pixels within
// 2 levels (0 without a reference) and where the differences are drawn.
struct Likeness {
    QJsonObject comparison;
    double within2 = 0;
    QString diffPng;
};
Likeness likenessToReference(const CaptureResult& capture, const QString& name, const CaptureSettings& referenceSettings);
// The same against a reference already taken (CaptureResult::reference);
// with `merged`, psd-tools also compares the document's merged image with
// the layers' composite (compositeWithin2, compositeMeanDiff).
Likeness likenessTo(const CaptureResult& capture, const Bitmap& reference, bool merged = false);
