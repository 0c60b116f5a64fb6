/*
 * Runs a small HTTP/1.0-style file server for tests on a loopback socket with an ephemeral port.
 * The constructor binds and listens, then starts a thread that polls the listener every 50 ms and
 * answers one connection at a time before closing it. The destructor sets stopping_, which the
 * loop sees on its next poll, joins the thread and only then closes the listener. lastUserAgent_
 * is written by the server thread and read by tests, so both sides take mutex_.
 */
#include "FixtureServer.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int boundSocket(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free ephemeral port, and getsockname then reads back the one it
    // chose.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

void writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // MSG_NOSIGNAL keeps a client that has hung up from raising SIGPIPE, and any error or
        // zero-byte send ends the write silently.
        const ssize_t n = ::send(fd, p, std::size_t(left), MSG_NOSIGNAL);
        if (n <= 0) return;
        p += n;
        left -= n;
    }
}

} // namespace

FixtureServer::FixtureServer(QString folder) : folder_(std::move(folder))
{
    listener_ = boundSocket(port_);
    ::listen(listener_, 16);
    // The port is already known before the thread starts, so url() works right after construction.
    thread_ = std::thread([this] { serve(); });
}

FixtureServer::~FixtureServer()
{
    stopping_ = true;
    // The thread must finish before the listener closes, so it never polls a closed descriptor.
    thread_.join();
    ::close(listener_);
}

int FixtureServer::closedPort()
{
    int port = 0;
    ::close(boundSocket(port));
    return port;
}

QUrl FixtureServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path));
}

std::string FixtureServer::lastUserAgent() const
{
    std::lock_guard lock(mutex_);
    return lastUserAgent_;
}

void FixtureServer::serve()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms timeout bounds how long the destructor waits for the loop to notice stopping_.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

void FixtureServer::answer(int client)
{
    QByteArray request;
    char buffer[4096];
    // Only the headers are read, up to the blank line; a request body is ignored, and a client
    // silent for 2 s or closing early gets no answer.
    while (!request.contains("\r\n\r\n")) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, n);
    }
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("user-agent:")) {
            std::lock_guard lock(mutex_);
            // The match ignores case, and mid(11) skips the eleven characters of "user-agent:"; if
            // the header repeats, the last one wins.
            lastUserAgent_ = line.mid(11).trimmed().toStdString();
        }
    }
    // The path is the second word of the request line with the query and the leading slash
    // removed, so "GET /img/a.png?x=1 HTTP/1.1" gives "img/a.png".
    const QString path = QString::fromUtf8(first.value(1)).section(QLatin1Char('?'), 0, 0).mid(1);
    if (path == QLatin1String("truncated.html")) {
        // Promises more than it sends: the page commits, then its load fails.
        writeAll(client, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
                         "<!doctype html><title>Cut short</title><p>The rest never comes");
        return;
    }
    QFile file(QDir(folder_).filePath(path));
    QByteArray status = "200 OK";
    QByteArray body;
    // Any path containing ".." is refused before it reaches the file system, as are empty paths
    // and files that cannot be opened.
    if (path.isEmpty() || path.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly)) {
        status = "404 Not Found";
        body = "<!doctype html><title>Not here</title><body style=\"background: rgb(255, 0, 255)\">no such page</body>";
    } else {
        body = file.readAll();
    }
    // The type follows the extension alone, so the 404 page is labelled HTML whatever was asked
    // for.
    const QByteArray type = path.endsWith(QLatin1String(".png")) ? "image/png" : "text/html; charset=utf-8";
    writeAll(client, "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}
