#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <string>
#include <thread>

// A tiny HTTP server on 127.0.0.1 and an ephemeral port that serves the files
// of one folder: 200 with the file, 404 with a small page for anything else,
// and "truncated.html", a page whose connection closes halfway.
// It also remembers the User-Agent of the last request.
class FixtureServer {
public:
    explicit FixtureServer(QString folder);
    ~FixtureServer();

    QUrl url(const QString& path) const;
    std::string lastUserAgent() const;

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    void serve();
    void answer(int client);

    QString folder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::string lastUserAgent_;
    std::thread thread_;
};
