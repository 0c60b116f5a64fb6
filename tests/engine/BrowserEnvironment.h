#pragma once

#include "engine/Browser.h"
#include "SharedBrowser.h"
#include "engine/WebView.h"

#include <QString>
#include <QUrl>

#include <memory>

// A fresh page for one test; fails the test when none can be made.
std::unique_ptr<WebView> newPage();
// file:// address of a fixture page in tests/fixtures/engine.
QUrl fixtureUrl(const QString& name);
QString fixturePath(const QString& name);
class FixtureServer;
// The loopback HTTP server of this binary, serving the same fixtures.
FixtureServer& fixtureServer();
QUrl servedFixtureUrl(const QString& name);

// Premultiplied RGBA of one pixel.
struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};
Rgba pixelAt(const Bitmap& bitmap, int64_t x, int64_t y);
std::ostream& operator<<(std::ostream& out, const Rgba& p);
