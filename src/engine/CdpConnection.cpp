/*
 * Sends DevTools commands as JSON text over the transport and matches each reply to its callback
 * through pending_, a table keyed by command id. The constructor starts the reader thread. That
 * thread receives with a 100 ms poll, routes each message as a reply or an event, and after every
 * receive fails the commands whose deadline has passed. call() wraps sendAsync() in a promise and
 * waits on it from another thread. mutex_ guards the ids, pending_, deadSessions_ and closed_, and
 * callbacks always run after it is released, so they may send again. When the pipe closes,
 * everything pending fails and every handler hears kBrowserQuit.
 */
#include "engine/CdpConnection.h"

#include "model/Assert.h"
#include "engine/PipeTransport.h"

#include <cctype>
#include <cstring>
#include <future>
#include <vector>

namespace {

// Passed to receive() as its poll interval. Deadlines are checked only after receive returns, so a
// command can fail somewhat after its deadline.
constexpr int kPollMs = 100;

QString failure(const std::string& method, const QString& reason)
{
    // E.g. "Page.navigate failed: the page crashed".
    return QStringLiteral("%1 failed: %2").arg(QString::fromStdString(method), reason);
}

} // namespace

QString timeoutMessage(const std::string& method, std::chrono::milliseconds timeout)
{
    // 'g' with 3 significant digits: 30000 ms gives "30", 1500 ms gives "1.5", 123456 ms gives
    // "123".
    const double seconds = double(timeout.count()) / 1000.0;
    return QStringLiteral("%1 timed out after %2 s").arg(QString::fromStdString(method), QString::number(seconds, 'g', 3));
}

CdpConnection::CdpConnection(std::unique_ptr<PipeTransport> transport) : transport_(std::move(transport))
{
    // The thread starts in the body, after every member is constructed, because readLoop uses them
    // at once; readerId_ lets call() refuse to run on this thread.
    reader_ = std::thread([this] { readLoop(); });
    readerId_ = reader_.get_id();
}

CdpConnection::~CdpConnection()
{
    // join returns only once readLoop has ended, i.e. after the transport reported Closed and
    // every pending callback and quit notice has run.
    requestClose();
    if (reader_.joinable()) reader_.join();
}

void CdpConnection::requestClose()
{
    transport_->closeWrite();
}

bool CdpConnection::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

void CdpConnection::sendAsync(const std::string& method, Json params, const std::string& sessionId,
                              std::chrono::milliseconds timeout, ReplyCallback done)
{
    Json message = {{"method", method}, {"params", std::move(params)}};
    // An empty session id sends a browser-level command, without a sessionId field.
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    QString refusal;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            refusal = QStringLiteral("the browser quit");
        } else if (auto dead = deadSessions_.find(sessionId); dead != deadSessions_.end()) {
            refusal = dead->second;
        } else {
            // Ids count up from 1. The entry is stored before the message is written, so even an
            // immediate reply finds it.
            const int id = nextId_++;
            message["id"] = id;
            pending_[id] = Pending{method, sessionId, Clock::now() + timeout, timeout, std::move(done)};
        }
    }
    // A refusal runs `done` at once on the calling thread, outside the lock, and nothing is sent.
    if (!refusal.isEmpty()) {
        done(Error::engine(failure(method, refusal)));
        return;
    }
    // A failed write means the browser is gone; the reader sees the closed
    // pipe and fails this command with the others.
    transport_->send(message.dump());
}

Result<Json> CdpConnection::call(const std::string& method, Json params, const std::string& sessionId,
                                 std::chrono::milliseconds timeout)
{
    // On the reader thread the wait below could never end, because only that thread delivers the
    // reply.
    TS_REQUIRE(std::this_thread::get_id() != readerId_);
    // The promise is shared because std::function needs a copyable callable and the callback may
    // outlive this call if the wait below gives up.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    sendAsync(method, std::move(params), sessionId, timeout,
              [promise](Result<Json> result) { promise->set_value(std::move(result)); });
    // The reader fails the command at its deadline; the extra wait only
    // guards against a reader that stopped.
    if (future.wait_for(timeout + std::chrono::seconds(5)) != std::future_status::ready)
        return Error::engineTimeout(timeoutMessage(method, timeout));
    return future.get();
}

int CdpConnection::addEventHandler(const std::string& sessionId, EventHandler handler)
{
    std::lock_guard lock(handlerMutex_);
    // Handler ids count up from 1 and are never reused, so a stale id removes nothing.
    const int id = nextHandlerId_++;
    handlers_[id] = Handler{sessionId, std::move(handler)};
    return id;
}

void CdpConnection::removeEventHandler(int handlerId)
{
    std::lock_guard lock(handlerMutex_);
    // The same lock is held while handlers run on the reader thread, so this waits for a running
    // handler. Being recursive, it also lets a handler remove itself.
    handlers_.erase(handlerId);
}

void CdpConnection::readLoop()
{
    std::string text;
    for (;;) {
        // A timed-out receive is neither Closed nor Message; it only leads to the deadline check.
        const auto status = transport_->receive(text, kPollMs);
        if (status == PipeTransport::ReadStatus::Closed) break;
        if (status == PipeTransport::ReadStatus::Message) route(std::move(text));
        expireOverdue();
    }
    {
        // Marked closed before failing, so a concurrent sendAsync is refused instead of adding to
        // a table nobody will drain.
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    failAll(QStringLiteral("the browser quit"));
    std::lock_guard lock(handlerMutex_);
    // Handlers are copied first, so one that removes itself during the quit notice does not
    // disturb the iteration.
    std::vector<EventHandler> all;
    for (const auto& [id, h] : handlers_) all.push_back(h.handler);
    for (const auto& handler : all) handler(kBrowserQuit, Json::object());
}

// Parses a message. A screenshot's reply is one base64 string of many
// megabytes, which a JSON parser reads a character at a time. A reply that
// begins {"id":N,"result":{"data":" has its data string (base64 needs no
// escapes) cut out before parsing and put back after.
Json parseMessage(std::string text)
{
    constexpr std::size_t kLargeMessage = 256 * 1024;
    static const std::string kIdKey = "{\"id\":";
    static const std::string kDataKey = ",\"result\":{\"data\":\"";
    // Messages under 256 KiB, or not starting with the id key, take the ordinary path; parse
    // errors give a discarded value, not an exception.
    if (text.size() < kLargeMessage || text.compare(0, kIdKey.size(), kIdKey) != 0) return Json::parse(text, nullptr, false);
    std::size_t digitsEnd = kIdKey.size();
    while (digitsEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[digitsEnd]))) ++digitsEnd;
    if (text.compare(digitsEnd, kDataKey.size(), kDataKey) != 0) return Json::parse(text, nullptr, false);
    const std::size_t start = digitsEnd + kDataKey.size();
    // For {"id":7,"result":{"data":"AAAA","w":1}} start is the first A and end the closing quote.
    // rest becomes {"id":7,"result":{"data":"","w":1}}, with the data string empty.
    const std::size_t end = text.find('"', start);
    // An escape inside the string would need decoding, so such a message is parsed whole.
    if (end == std::string::npos || std::memchr(text.data() + start, '\\', end - start) != nullptr)
        return Json::parse(text, nullptr, false);
    std::string rest;
    rest.reserve(text.size() - (end - start));
    rest.append(text, 0, start).append(text, end, std::string::npos);
    Json message = Json::parse(rest, nullptr, false);
    if (message.is_discarded()) return message;
    // The data string keeps the message's storage: no second copy of it.
    text.resize(end);
    text.erase(0, start);
    message["result"]["data"] = std::move(text);
    return message;
}

void CdpConnection::route(std::string text)
{
    Json message = parseMessage(std::move(text));
    // Non-objects, discarded parses included, are dropped. A message with an id is treated as a
    // reply even if it also has a method.
    if (!message.is_object()) return;
    if (message.contains("id")) deliverReply(std::move(message));
    else if (message.contains("method")) deliverEvent(message);
}

void CdpConnection::deliverReply(Json message)
{
    const Json idField = message.value("id", Json());
    if (!idField.is_number_integer()) return; // not a reply of ours
    const int id = idField.get<int>();
    Pending entry;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        // The command already failed by timeout, crash or close, so its late reply is dropped.
        if (it == pending_.end()) return; // timed out before
        entry = std::move(it->second);
        pending_.erase(it);
    }
    if (auto error = message.find("error"); error != message.end()) {
        // The reported text goes after the command name, e.g. "DOM.focus failed: Node not found".
        const std::string text = error->value("message", std::string("unknown error"));
        entry.done(Error::engine(failure(entry.method, QString::fromStdString(text))));
        return;
    }
    // Moved, not copied: a page's records can make a reply of many megabytes.
    auto result = message.find("result");
    // A reply without a result gives an empty object.
    entry.done(result != message.end() ? std::move(*result) : Json::object());
}

void CdpConnection::deliverEvent(const Json& message)
{
    const std::string method = message.value("method", std::string());
    const std::string sessionId = message.value("sessionId", std::string());
    // The static empty object lets params be a reference into the message, so an event's params
    // are never copied.
    static const Json kNoParams = Json::object();
    const auto paramsIt = message.find("params");
    const Json& params = paramsIt != message.end() ? *paramsIt : kNoParams;

    {
        std::lock_guard lock(handlerMutex_);
        // Handlers run while handlerMutex_ is held, so removeEventHandler() on another thread
        // waits for them.
        std::vector<EventHandler> matching;
        for (const auto& [id, h] : handlers_)
            if (h.sessionId == sessionId) matching.push_back(h.handler);
        for (const auto& handler : matching) handler(method, params);
    }
    // The page's own handlers have seen the crash before its callers hear of it.
    if (method == "Inspector.targetCrashed") failSession(sessionId, QStringLiteral("the page crashed"));
    // The detach event names the detached session in its params, not in its own sessionId, so that
    // is the session failed.
    if (method == "Target.detachedFromTarget")
        failSession(params.value("sessionId", std::string()), QStringLiteral("the page was closed"));
}

void CdpConnection::expireOverdue()
{
    std::vector<Pending> overdue;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        // A deadline equal to now counts as overdue.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.deadline <= now) {
                overdue.push_back(std::move(it->second));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Callbacks run after mutex_ is released, because a callback calling sendAsync would otherwise
    // block on the same non-recursive mutex.
    for (auto& entry : overdue) entry.done(Error::engineTimeout(timeoutMessage(entry.method, entry.timeout)));
}

void CdpConnection::failSession(const std::string& sessionId, const QString& reason)
{
    std::vector<Pending> failed;
    {
        std::lock_guard lock(mutex_);
        // emplace keeps the first reason for a session, and the entry stays: every later command
        // on that session is refused with it.
        deadSessions_.emplace(sessionId, reason);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.sessionId == sessionId) {
                failed.push_back(std::move(it->second));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : failed) entry.done(Error::engine(failure(entry.method, reason)));
}

void CdpConnection::failAll(const QString& reason)
{
    std::map<int, Pending> failed;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // The swap empties pending_ in one step under the lock; the failed callbacks then run
        // unlocked.
        failed.swap(pending_);
    }
    for (auto& [id, entry] : failed) entry.done(Error::engine(failure(entry.method, reason)));
}
