/*
 * Helpers shared by the engine tests: pages taken from the shared browser, fixture files given as
 * paths, as file URLs or as URLs of one loopback server built on first use, and reading and
 * printing single pixels.
 */
#include "BrowserEnvironment.h"
#include "FixtureServer.h"

#include <gtest/gtest.h>

#include <QDir>

#include <ostream>

std::unique_ptr<WebView> newPage()
{
    auto page = sharedBrowser().newPage();
    if (!page) {
        ADD_FAILURE() << "no page: " << page.message().toStdString();
        return nullptr;
    }
    return std::move(*page);
}

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(TESSARY_FIXTURES)).filePath(name);
}

QUrl fixtureUrl(const QString& name)
{
    return QUrl::fromLocalFile(fixturePath(name));
}

FixtureServer& fixtureServer()
{
    // One server for the whole test binary, built on the first call and kept until the program
    // ends.
    static FixtureServer server(fixturePath(QString()));
    return server;
}

QUrl servedFixtureUrl(const QString& name)
{
    return fixtureServer().url(name);
}

Rgba pixelAt(const Bitmap& bitmap, int64_t x, int64_t y)
{
    // Each pixel is four bytes, so x = 2 starts at byte 8 of row y; the channels are returned
    // premultiplied, as stored.
    const uint8_t* p = bitmap.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "rgba(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
