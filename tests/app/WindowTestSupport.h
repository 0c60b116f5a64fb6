#pragma once

#include "app/MainController.h"
#include "app/MainWindowUi.h"
#include "SharedBrowser.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>

// A page of tests/fixtures/app.
QString fixture(const char* name);
// Whether a pixel is within 8 levels of a colour.
bool near(QRgb a, QColor b);
// The test's output folder, for pictures of what a failing test saw.
QString testOutput(const QString& name);

// A main window and its controller showing one fixture page.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture opened at launch; none gives the welcome page.
    virtual const char* page() const { return "input.html"; }

    bool waitForTitle(const QString& expected);
    // The window as it is on screen, cut to the page view.
    QImage shownPage();
    // shownPage() once the view shows a frame made at its own size (a frame
    // of an earlier size is drawn as it came); a null image when none comes.
    QImage settledPage();
    bool waitForPixel(QPoint p, QColor colour);

    MainWindowUi ui;
    std::unique_ptr<MainController> controller;
};
